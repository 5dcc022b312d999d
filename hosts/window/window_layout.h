// Where the 720x400 picture lies in a window of any size: scaled by the largest whole factor
// that fits (fractional scales would blur the 9x16 glyphs), optionally stretched to 4:3 as a
// monitor showed the text mode, centred, the rest black. A window too small for one picture
// (a tiling window manager, full screen on a small display) gets it shrunk to fit, still in
// proportion, rather than cut.
#pragma once

struct WindowLayout {
  int scale;            // whole factor, at least 1
  int x, y, w, h;       // the picture inside the window's output, in pixels
};

// The layout for an output of output_w by output_h pixels.
WindowLayout window_layout(int output_w, int output_h, bool aspect);

// The whole factor a new window opens with: the largest whose window fits in the usable
// bounds of the desktop, at least 1.
int initial_window_scale(int usable_w, int usable_h, bool aspect);
