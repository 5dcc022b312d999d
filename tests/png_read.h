// A PNG file read back as 0x00RRGGBB pixels, row after row, for the tests that hold a written
// picture against what it should show.
#pragma once
#include <png.h>

#include <cstdint>
#include <cstring>
#include <vector>

// Empty when the file cannot be read as a PNG; its size in *width and *height when given.
inline std::vector<uint32_t> read_png(const char* path, int* width = nullptr, int* height = nullptr) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path)) return {};
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return {};
  std::vector<uint32_t> pixels(static_cast<size_t>(image.width) * image.height);
  for (size_t i = 0; i < pixels.size(); ++i)
    pixels[i] = (uint32_t{rgb[i * 3]} << 16) | (uint32_t{rgb[i * 3 + 1]} << 8) | rgb[i * 3 + 2];
  if (width != nullptr) *width = static_cast<int>(image.width);
  if (height != nullptr) *height = static_cast<int>(image.height);
  return pixels;
}
