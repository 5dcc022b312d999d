// The window's geometry as plain arithmetic, so that a test can walk sizes without a display.
#include "hosts/window/window_layout.h"

#include <algorithm>
#include <cstdint>

#include "machine/scan_out.h"

namespace {

int picture_height(bool aspect) { return aspect ? frame_aspect_height : frame_height; }

int largest_scale(int w, int h, bool aspect) {
  return std::max(1, std::min(w / frame_width, h / picture_height(aspect)));
}

}  // namespace

WindowLayout window_layout(int output_w, int output_h, bool aspect) {
  WindowLayout l{};
  l.scale = largest_scale(output_w, output_h, aspect);
  l.w = frame_width * l.scale;
  l.h = picture_height(aspect) * l.scale;
  if (output_w < l.w || output_h < l.h) {
    // The side that is shorter in proportion sets the size; the other follows, rounded.
    if (static_cast<int64_t>(output_w) * l.h <= static_cast<int64_t>(output_h) * l.w) {
      l.h = std::max(1, static_cast<int>((static_cast<int64_t>(output_w) * l.h * 2 + l.w) / (2 * l.w)));
      l.w = std::max(1, output_w);
    } else {
      l.w = std::max(1, static_cast<int>((static_cast<int64_t>(output_h) * l.w * 2 + l.h) / (2 * l.h)));
      l.h = std::max(1, output_h);
    }
  }
  l.x = (output_w - l.w) / 2;
  l.y = (output_h - l.h) / 2;
  return l;
}

int initial_window_scale(int usable_w, int usable_h, bool aspect) {
  // Room for the window manager's frame and title bar.
  constexpr int decoration_w = 16;
  constexpr int decoration_h = 64;
  return largest_scale(usable_w - decoration_w, usable_h - decoration_h, aspect);
}
