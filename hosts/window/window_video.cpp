// The window, its renderer and the texture a frame is written into. A 4:3 picture is 1.35
// times as tall as the text mode's 400 lines, which no whole factor gives: the frame is first
// copied by nearest neighbour to the next whole factor above, then smoothed down, so that a
// glyph's edges blur by at most one pixel of the window.
#include "hosts/window/window_video.h"

#include "machine/scan_out.h"

namespace {

int picture_height(bool aspect) { return aspect ? frame_aspect_height : frame_height; }

}  // namespace

bool WindowVideo::open(const char* title, bool aspect, int scale, std::string* why) {
  aspect_ = aspect;
  if (scale <= 0) {
    SDL_Rect usable{0, 0, frame_width, picture_height(aspect)};
    SDL_GetDisplayUsableBounds(0, &usable);
    scale = initial_window_scale(usable.w, usable.h, aspect);
  }
  window_ = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, frame_width * scale,
                             picture_height(aspect) * scale, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (window_ == nullptr) {
    *why = std::string("cannot open a window: ") + SDL_GetError();
    return false;
  }
  SDL_SetWindowMinimumSize(window_, frame_width, picture_height(aspect));
  renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
  if (renderer_ == nullptr) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  if (renderer_ != nullptr)
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                 frame_width, frame_height);
  if (texture_ == nullptr) {
    *why = std::string("cannot draw in a window: ") + SDL_GetError();
    close();
    return false;
  }
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer_, &info) == 0) renderer_name_ = info.name;
  relayout();
  return true;
}

void WindowVideo::close() {
  if (prescaled_ != nullptr) SDL_DestroyTexture(prescaled_);
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  prescaled_ = nullptr;
  texture_ = nullptr;
  renderer_ = nullptr;
  window_ = nullptr;
}

bool WindowVideo::full_screen() const {
  return window_ != nullptr && (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
}

void WindowVideo::toggle_full_screen() {
  const bool leaving = full_screen();
  if (!leaving) SDL_GetWindowSize(window_, &windowed_w_, &windowed_h_);
  if (SDL_SetWindowFullscreen(window_, leaving ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) return;
  // The window manager gives the old size back; where there is none, the window asks for it.
  if (leaving && windowed_w_ > 0) SDL_SetWindowSize(window_, windowed_w_, windowed_h_);
  // A text screen has no use for the mouse pointer over it.
  SDL_ShowCursor(leaving ? SDL_ENABLE : SDL_DISABLE);
  relayout();
  redraw();
}

void WindowVideo::relayout() {
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(renderer_, &w, &h);
  const WindowLayout next = window_layout(w, h, aspect_);
  const bool new_scale = next.scale != layout_.scale || prescaled_ == nullptr;
  layout_ = next;
  // Shrunk to less than a window pixel per picture pixel, nearest neighbour would drop whole
  // scan lines.
  const bool shrunk = layout_.w < frame_width;
  SDL_SetTextureScaleMode(texture_, shrunk && !aspect_ ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
  if (!aspect_ || !new_scale) return;
  if (prescaled_ != nullptr) SDL_DestroyTexture(prescaled_);
  prescaled_ = nullptr;
  if (!SDL_RenderTargetSupported(renderer_)) return;  // then nearest neighbour straight to 4:3
  const int vertical = (frame_aspect_height * layout_.scale + frame_height - 1) / frame_height;
  prescaled_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET,
                                 frame_width * layout_.scale, frame_height * vertical);
  if (prescaled_ != nullptr) SDL_SetTextureScaleMode(prescaled_, SDL_ScaleModeLinear);
}

uint32_t* WindowVideo::begin_frame(int* pitch_pixels) {
  void* pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(texture_, nullptr, &pixels, &pitch) != 0) return nullptr;
  *pitch_pixels = pitch / 4;
  return static_cast<uint32_t*>(pixels);
}

void WindowVideo::end_frame() {
  SDL_UnlockTexture(texture_);
  redraw();
}

void WindowVideo::redraw() {
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  const SDL_Rect dest{layout_.x, layout_.y, layout_.w, layout_.h};
  if (prescaled_ != nullptr) {
    SDL_SetRenderTarget(renderer_, prescaled_);
    SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
    SDL_SetRenderTarget(renderer_, nullptr);
    SDL_RenderCopy(renderer_, prescaled_, nullptr, &dest);
  } else {
    SDL_RenderCopy(renderer_, texture_, nullptr, &dest);
  }
  SDL_RenderPresent(renderer_);
}
