// A virtual terminal for the terminal tests: libvterm's screen, fed the bytes a back end
// sends, read back cell by cell, with the cursor's visibility and the lines it scrolled into
// its history.
#pragma once
#include <vterm.h>

#include <string>

class VirtualTerminal {
 public:
  explicit VirtualTerminal(int rows = 25, int columns = 80) {
    vt_ = vterm_new(rows, columns);
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    callbacks_.settermprop = [](VTermProp prop, VTermValue* val, void* user) {
      if (prop == VTERM_PROP_CURSORVISIBLE) static_cast<VirtualTerminal*>(user)->cursor_visible = val->boolean != 0;
      return 1;
    };
    callbacks_.sb_pushline = [](int, const VTermScreenCell*, void* user) {
      ++static_cast<VirtualTerminal*>(user)->lines_to_scrollback;
      return 1;
    };
    vterm_screen_set_callbacks(screen_, &callbacks_, this);
    vterm_screen_reset(screen_, 1);
  }
  ~VirtualTerminal() { vterm_free(vt_); }

  void feed(const std::string& bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }
  VTermScreenCell cell(int row, int column) const {
    VTermScreenCell c;
    vterm_screen_get_cell(screen_, VTermPos{row, column}, &c);
    return c;
  }
  std::string row_text(int row) const {
    char buf[1024];
    int rows, columns;
    vterm_get_size(vt_, &rows, &columns);
    const size_t n = vterm_screen_get_text(screen_, buf, sizeof buf, VTermRect{row, row + 1, 0, columns});
    return std::string(buf, n);
  }
  VTermPos cursor() const {
    VTermPos p;
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &p);
    return p;
  }

  bool cursor_visible = true;
  int lines_to_scrollback = 0;

 private:
  VTerm* vt_;
  VTermScreen* screen_;
  VTermScreenCallbacks callbacks_{};
};
