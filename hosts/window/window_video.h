// The SDL window the text mode is shown in: a 720x400 streaming texture of 0x00RRGGBB pixels,
// scaled by a whole factor with nearest-neighbour sampling (or to 4:3 through a whole-factor
// copy and one smooth vertical step), letterboxed in black, in a window of any size or full
// screen. No vertical sync: the emulated PC's own frame clock paces the frames.
#pragma once
#include <SDL.h>

#include <cstdint>
#include <string>

#include "hosts/window/window_layout.h"

class WindowVideo {
 public:
  WindowVideo() = default;
  WindowVideo(const WindowVideo&) = delete;
  WindowVideo& operator=(const WindowVideo&) = delete;
  ~WindowVideo() { close(); }

  // Opens the window at the given whole scale (0: the largest that fits the desktop).
  bool open(const char* title, bool aspect, int scale, std::string* why);
  void close();

  // The texture's pixels for a new frame (frame_height rows of *pitch_pixels), then shown.
  uint32_t* begin_frame(int* pitch_pixels);
  void end_frame();
  // Shows the last frame again (after the window was resized or uncovered).
  void redraw();
  // The window's size changed: a new layout.
  void relayout();
  // Full screen on the window's display, or back to the window's size before it.
  void toggle_full_screen();
  bool full_screen() const;

  SDL_Window* window() const { return window_; }
  const WindowLayout& layout() const { return layout_; }
  const char* renderer_name() const { return renderer_name_; }

 private:
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  SDL_Texture* prescaled_ = nullptr;  // the whole-factor copy of a 4:3 picture
  bool aspect_ = false;
  WindowLayout layout_{};
  const char* renderer_name_ = "";
  int windowed_w_ = 0, windowed_h_ = 0;  // the window's size before full screen
};
