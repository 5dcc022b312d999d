// A private X server for the window tests and benchmark: Xvfb started on a free display
// (it names it on a pipe), the process pointed at it, and the few X requests a test needs:
// find a program's window, read its pixels, resize it, ask it to close, type on it (xdotool);
// and, for what only a window manager does (full screen), a small one started on it.
#pragma once
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

class Xvfb {
 public:
  // Starts Xvfb with a screen of width x height; false (with why) when it cannot start.
  bool start(int width, int height, std::string* why) {
    int fds[2];
    if (pipe(fds) != 0) {
      *why = "no pipe";
      return false;
    }
    const std::string fd = std::to_string(fds[1]);
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    const char* argv[] = {"Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(),
                          "-nolisten", "tcp", "-noreset", nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const int spawned = posix_spawnp(&pid_, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (spawned != 0) {
      close(fds[0]);
      pid_ = 0;
      *why = "Xvfb is not installed (Debian's package xvfb)";
      return false;
    }
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    char c;
    while (poll(&p, 1, 10000) == 1 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (number.empty()) {
      stop();
      *why = "Xvfb did not start";
      return false;
    }
    display_ = ":" + number;
    setenv("DISPLAY", display_.c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    setenv("SDL_VIDEODRIVER", "x11", 1);
    // A window that has gone between two requests is not an error here.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    x_ = XOpenDisplay(display_.c_str());
    if (x_ == nullptr) {
      stop();
      *why = "cannot connect to Xvfb";
      return false;
    }
    return true;
  }

  // Starts Debian's evilwm on the display, which honours a window's request for full screen;
  // false (with why) when it cannot start or does not take the display over.
  bool start_window_manager(std::string* why) {
    const char* argv[] = {"evilwm", nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const int spawned = posix_spawnp(&wm_pid_, "evilwm", &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
      wm_pid_ = 0;
      *why = "evilwm is not installed (Debian's package evilwm)";
      return false;
    }
    // A window manager is in charge once it redirects the root window's structure requests.
    for (int waited = 0; waited < 5000; waited += 20) {
      XWindowAttributes a;
      if (XGetWindowAttributes(x_, DefaultRootWindow(x_), &a) != 0 &&
          (a.all_event_masks & SubstructureRedirectMask) != 0)
        return true;
      usleep(20000);
    }
    *why = "evilwm did not take the display";
    return false;
  }

  void stop() {
    if (wm_pid_ > 0) {
      kill(wm_pid_, SIGTERM);
      waitpid(wm_pid_, nullptr, 0);
    }
    wm_pid_ = 0;
    if (x_ != nullptr) XCloseDisplay(x_);
    x_ = nullptr;
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    pid_ = 0;
  }

  ~Xvfb() { stop(); }

  const std::string& display() const { return display_; }
  Display* x() const { return x_; }

  // The viewable top-level window with this name, or 0; under a window manager, the window
  // inside its frame.
  Window find_window(const char* name) const { return find_below(DefaultRootWindow(x_), name, 2); }

  // Waits up to timeout_ms for the window to be viewable.
  Window wait_for_window(const char* name, int timeout_ms) const {
    for (int waited = 0; waited < timeout_ms; waited += 20) {
      if (Window w = find_window(name)) return w;
      usleep(20000);
    }
    return 0;
  }

  // The window's pixels as 0x00RRGGBB, row after row; its size in *w, *h.
  std::vector<uint32_t> grab(Window window, int* w, int* h) const {
    XWindowAttributes a;
    std::vector<uint32_t> pixels;
    *w = *h = 0;
    if (XGetWindowAttributes(x_, window, &a) == 0) return pixels;
    XImage* image = XGetImage(x_, window, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
    if (image == nullptr) return pixels;
    *w = a.width;
    *h = a.height;
    pixels.resize(static_cast<size_t>(a.width) * a.height);
    const bool direct = image->bits_per_pixel == 32 && image->byte_order == LSBFirst;
    for (int y = 0; y < a.height; ++y) {
      uint32_t* out = &pixels[static_cast<size_t>(y) * a.width];
      if (direct) {
        std::memcpy(out, image->data + static_cast<size_t>(y) * image->bytes_per_line, a.width * 4u);
        for (int x = 0; x < a.width; ++x) out[x] &= 0xFFFFFF;
      } else {
        for (int x = 0; x < a.width; ++x) out[x] = static_cast<uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFF;
      }
    }
    XDestroyImage(image);
    return pixels;
  }

  // Resizes the window, its top left put at the screen's, so that all of it can be read back.
  void resize(Window window, int w, int h) const {
    XMoveResizeWindow(x_, window, 0, 0, w, h);
    XSync(x_, False);
  }

  // What a window manager sends when the user closes the window.
  void ask_to_close(Window window) const {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = XInternAtom(x_, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(x_, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(x_, window, False, NoEventMask, &e);
    XSync(x_, False);
  }

  // xdotool with these arguments, typing into the focused window through XTEST; its status.
  int xdotool(const std::vector<std::string>& args) const {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>("xdotool"));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid;
    if (posix_spawnp(&pid, "xdotool", nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // Gives the window the keyboard (there is no window manager to do it).
  void focus(Window window) const {
    XSetInputFocus(x_, window, RevertToPointerRoot, CurrentTime);
    XSync(x_, False);
  }

 private:
  Window find_below(Window top, const char* name, int depth) const {
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (XQueryTree(x_, top, &root, &parent, &children, &count) == 0) return 0;
    for (unsigned i = 0; i < count && found == 0; ++i) {
      XWindowAttributes a;
      char* title = nullptr;
      if (XGetWindowAttributes(x_, children[i], &a) == 0 || a.map_state != IsViewable) continue;
      if (XFetchName(x_, children[i], &title) != 0 && title != nullptr) {
        if (std::strcmp(title, name) == 0) found = children[i];
        XFree(title);
      }
      if (found == 0 && depth > 1) found = find_below(children[i], name, depth - 1);
    }
    if (children != nullptr) XFree(children);
    return found;
  }

  pid_t pid_ = 0;
  pid_t wm_pid_ = 0;
  std::string display_;
  Display* x_ = nullptr;
};
