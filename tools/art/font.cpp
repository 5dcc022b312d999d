// The block font and the logo renderer. Every letter is drawn once here as rows of pixels;
// everything else (size, slant, colours, edges, shadow) is applied to the word's mask, so a
// logo never needs letters of its own. The renderer sorts each pixel into a role (face, lit
// or dark edge, outline, shadow), colours the roles, and lets pixels.cpp choose the cells,
// except inside the face and the shadow, where whole cells of shades read better.
#include "tools/art/font.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "machine/cp437.h"

namespace {

constexpr Letter letters[] = {
    // clang-format off
    {U'a', {"......", "......", ".####.", "....##", ".#####", "##..##", "##..##", ".#####", "......", "......"}},
    {U'b', {"##....", "##....", "#####.", "##..##", "##..##", "##..##", "##..##", "#####.", "......", "......"}},
    {U'c', {"......", "......", ".####.", "##..##", "##....", "##....", "##..##", ".####.", "......", "......"}},
    {U'd', {"....##", "....##", ".#####", "##..##", "##..##", "##..##", "##..##", ".#####", "......", "......"}},
    {U'e', {"......", "......", ".####.", "##..##", "######", "##....", "##..##", ".####.", "......", "......"}},
    {U'f', {"..###", ".##..", "####.", ".##..", ".##..", ".##..", ".##..", ".##..", ".....", "....."}},
    {U'g', {"......", "......", ".#####", "##..##", "##..##", "##..##", "##..##", ".#####", "....##", ".####."}},
    {U'h', {"##....", "##....", "#####.", "##..##", "##..##", "##..##", "##..##", "##..##", "......", "......"}},
    {U'i', {"##", "..", "##", "##", "##", "##", "##", "##", "..", ".."}},
    // The i of logos that must keep to the height of small letters: its dot set into the body.
    {U'ı', {"..", "..", "##", "..", "##", "##", "##", "##", "..", ".."}},
    {U'j', {"..##", "....", "..##", "..##", "..##", "..##", "..##", "..##", "..##", "###."}},
    {U'k', {"##....", "##....", "##..##", "##.##.", "####..", "##.##.", "##..##", "##..##", "......", "......"}},
    {U'l', {"##.", "##.", "##.", "##.", "##.", "##.", "##.", ".##", "...", "..."}},
    {U'm', {"..........", "..........", "#########.", "##..##..##", "##..##..##", "##..##..##", "##..##..##", "##..##..##", "..........", ".........."}},
    {U'n', {"......", "......", "#####.", "##..##", "##..##", "##..##", "##..##", "##..##", "......", "......"}},
    {U'o', {"......", "......", ".####.", "##..##", "##..##", "##..##", "##..##", ".####.", "......", "......"}},
    {U'p', {"......", "......", "#####.", "##..##", "##..##", "##..##", "##..##", "#####.", "##....", "##...."}},
    {U'q', {"......", "......", ".#####", "##..##", "##..##", "##..##", "##..##", ".#####", "....##", "....##"}},
    {U'r', {".....", ".....", "#####", "##..#", "##...", "##...", "##...", "##...", ".....", "....."}},
    {U's', {"......", "......", ".#####", "##....", ".###..", "...###", "....##", "#####.", "......", "......"}},
    {U't', {".##..", ".##..", "#####", ".##..", ".##..", ".##..", ".##..", "..###", ".....", "....."}},
    {U'u', {"......", "......", "##..##", "##..##", "##..##", "##..##", "##..##", ".#####", "......", "......"}},
    {U'v', {"......", "......", "##..##", "##..##", "##..##", "##..##", ".####.", "..##..", "......", "......"}},
    {U'w', {"..........", "..........", "##......##", "##......##", "##..##..##", "##..##..##", "##..##..##", ".###..###.", "..........", ".........."}},
    {U'x', {"......", "......", "##..##", ".####.", "..##..", ".####.", "##..##", "##..##", "......", "......"}},
    {U'y', {"......", "......", "##..##", "##..##", "##..##", "##..##", "##..##", ".#####", "....##", "#####."}},
    {U'z', {"......", "......", "######", "....##", "..###.", ".##...", "##....", "######", "......", "......"}},
    {U'0', {".####.", "##..##", "##..##", "##.###", "###.##", "##..##", "##..##", ".####.", "......", "......"}},
    {U'1', {".##.", "###.", ".##.", ".##.", ".##.", ".##.", ".##.", "####", "....", "...."}},
    {U'2', {".####.", "##..##", "....##", "...##.", "..##..", ".##...", "##....", "######", "......", "......"}},
    {U'3', {".####.", "##..##", "....##", "..###.", "....##", "....##", "##..##", ".####.", "......", "......"}},
    {U'4', {"...###", "..####", ".##.##", "##..##", "######", "....##", "....##", "....##", "......", "......"}},
    {U'5', {"######", "##....", "##....", "#####.", "....##", "....##", "##..##", ".####.", "......", "......"}},
    {U'6', {".####.", "##....", "##....", "#####.", "##..##", "##..##", "##..##", ".####.", "......", "......"}},
    {U'7', {"######", "....##", "....##", "...##.", "..##..", "..##..", "..##..", "..##..", "......", "......"}},
    {U'8', {".####.", "##..##", "##..##", ".####.", "##..##", "##..##", "##..##", ".####.", "......", "......"}},
    {U'9', {".####.", "##..##", "##..##", "##..##", ".#####", "....##", "....##", ".####.", "......", "......"}},
    {U'.', {"..", "..", "..", "..", "..", "..", "##", "##", "..", ".."}},
    {U'!', {"##", "##", "##", "##", "##", "..", "##", "##", "..", ".."}},
    {U'?', {".####.", "##..##", "....##", "...##.", "..##..", "......", "..##..", "..##..", "......", "......"}},
    {U'-', {"....", "....", "....", "....", "####", "....", "....", "....", "....", "...."}},
    {U':', {"..", "..", "..", "##", "##", "..", "##", "##", "..", ".."}},
    {U'%', {"##...#", "##..##", "...##.", "..##..", ".##...", "##..##", "#...##", "......", "......", "......"}},
    {U'\'', {"##", "##", ".#", "..", "..", "..", "..", "..", "..", ".."}},
    {U' ', {"...", "...", "...", "...", "...", "...", "...", "...", "...", "..."}},
    // clang-format on
};

const Letter& letter_for(const Font& font, char32_t c) {
  for (int i = 0; i < font.count; ++i)
    if (font.letters[i].character == c) return font.letters[i];
  art_fail("the block font has no letter U+" + std::to_string(static_cast<unsigned>(c)));
}

int letter_width(const Letter& letter) {
  const int width = static_cast<int>(std::strlen(letter.rows[0]));
  for (const char* row : letter.rows)
    if (static_cast<int>(std::strlen(row)) != width)
      art_fail("the rows of a letter differ in width");
  return width;
}

std::u32string decode(std::string_view utf8) {
  std::u32string out;
  size_t at = 0;
  while (at < utf8.size()) {
    char32_t cp;
    const size_t n = utf8_decode(utf8.data() + at, utf8.size() - at, &cp);
    if (n == 0) art_fail("malformed UTF-8 in a logo text");
    out += cp;
    at += n;
  }
  return out;
}

}  // namespace

const Font block_font = {letters, static_cast<int>(sizeof letters / sizeof letters[0]), 1};

Mask word_mask(const Font& font, std::string_view text, int scale_x, int scale_y) {
  const std::u32string word = decode(text);
  int width = 0;
  for (size_t i = 0; i < word.size(); ++i)
    width += letter_width(letter_for(font, word[i])) + (i + 1 < word.size() ? font.gap : 0);
  int top = font_rows, bottom = -1;
  for (char32_t c : word) {
    const Letter& letter = letter_for(font, c);
    for (int y = 0; y < font_rows; ++y)
      if (std::strchr(letter.rows[y], '#') != nullptr) {
        if (y < top) top = y;
        if (y > bottom) bottom = y;
      }
  }
  if (bottom < 0) art_fail("a logo text without a set pixel");
  Mask mask = make_mask(width * scale_x, (bottom - top + 1) * scale_y);
  int x0 = 0;
  for (char32_t c : word) {
    const Letter& letter = letter_for(font, c);
    const int w = letter_width(letter);
    for (int y = top; y <= bottom; ++y)
      for (int x = 0; x < w; ++x)
        if (letter.rows[y][x] == '#')
          for (int j = 0; j < scale_y; ++j)
            for (int i = 0; i < scale_x; ++i)
              mask.set((x0 + x) * scale_x + i, (y - top) * scale_y + j);
    x0 += w + font.gap;
  }
  return mask;
}

int mask_columns(const Mask& mask) { return (mask.width + 1) / 2; }
int mask_rows(const Mask& mask) { return (mask.height + 1) / 2; }

LogoStyle small_logo_style(const Ramp& face, int outline) {
  LogoStyle style;
  style.face = face;
  style.highlight = 15;
  style.highlight_reach = 0.3;
  style.outline = outline;
  style.shadow = 8;
  style.shadow_glyph = glyph::medium_shade;
  style.shadow_in_holes = false;
  return style;
}

namespace {

enum class Role : uint8_t { none, face, lit_edge, dark_edge, depth, outline, shadow };

}  // namespace

int draw_logo(Canvas& canvas, int column, int row, const Mask& mask, const LogoStyle& style) {
  // Room for the outline on every side and the shadow to the right and below.
  const int pad_x = style.outline >= 0 ? style.outline_dx : 0;
  const int pad_y = style.outline >= 0 ? style.outline_dy : 0;
  const int depth_x = style.depth * std::max(style.depth_dx, 0);
  const int depth_y = style.depth * std::max(style.depth_dy, 0);
  const int grow_x = depth_x + (style.shadow >= 0 ? std::max(style.shadow_dx, 0) : 0);
  const int grow_y = depth_y + (style.shadow >= 0 ? std::max(style.shadow_dy, 0) : 0);
  const int width = mask.width + 2 * pad_x + grow_x;
  const int height = mask.height + 2 * pad_y + grow_y;
  // The picture starts pad pixels before the mask; an odd pad would put the mask between
  // cells, so the picture starts one cell earlier and the mask keeps its place.
  const int left_cells = (pad_x + 1) / 2, top_cells = (pad_y + 1) / 2;
  const int ox = left_cells * 2, oy = top_cells * 2;  // the mask's pixel (0, 0) in the picture
  const int pw = width + ox - pad_x, ph = height + oy - pad_y;

  std::vector<Role> roles(static_cast<size_t>(pw) * ph, Role::none);
  auto role = [&](int x, int y) -> Role& { return roles[static_cast<size_t>(y) * pw + x]; };
  auto in_mask = [&](int x, int y) { return mask.at(x - ox, y - oy); };
  // The step of the extrusion behind a pixel outside the face: 1 right behind it, 0 none.
  auto depth_step = [&](int x, int y) {
    for (int k = 1; k <= style.depth; ++k)
      if (in_mask(x - k * style.depth_dx, y - k * style.depth_dy)) return k;
    return 0;
  };
  // The solid body: the face and its depth; the outline and the shadow go round it.
  auto in_body = [&](int x, int y) { return in_mask(x, y) || depth_step(x, y) > 0; };
  // A pixel the outline round the body reaches (or the body itself).
  auto near_body = [&](int x, int y) {
    for (int j = -style.outline_dy; j <= style.outline_dy; ++j)
      for (int i = -style.outline_dx; i <= style.outline_dx; ++i)
        if (in_body(x + i, y + j)) return true;
    return false;
  };

  // The holes of the letters: the pixels outside the body that no path round the body reaches
  // from the picture's edge.
  // A gap at most twice the outline's width across, between body on both sides: only the
  // outline along its first side is kept, at least one pixel of it.
  auto keeps_outline = [&](int x, int y, int step_x, int step_y, int reach) {
    int before = 0, after = 0;
    while (before <= 2 * reach && !in_body(x - (before + 1) * step_x, y - (before + 1) * step_y))
      ++before;
    while (after <= 2 * reach && !in_body(x + (after + 1) * step_x, y + (after + 1) * step_y))
      ++after;
    const int across = before + after + 1;
    const bool closed = before < 2 * reach && after < 2 * reach &&
                        in_body(x - (before + 1) * step_x, y - (before + 1) * step_y) &&
                        in_body(x + (after + 1) * step_x, y + (after + 1) * step_y);
    return !closed || across > 2 * reach || before < std::max(1, across - reach);
  };
  auto outline_in_gap = [&](int x, int y) {
    return keeps_outline(x, y, 0, 1, style.outline_dy) && keeps_outline(x, y, 1, 0, style.outline_dx);
  };

  std::vector<uint8_t> outside(static_cast<size_t>(pw) * ph, 0);
  if (!style.shadow_in_holes) {
    std::vector<int> todo;
    auto reach = [&](int x, int y) {
      if (x < 0 || y < 0 || x >= pw || y >= ph) return;
      const size_t at = static_cast<size_t>(y) * pw + x;
      if (outside[at] || in_body(x, y)) return;
      outside[at] = 1;
      todo.push_back(static_cast<int>(at));
    };
    for (int x = 0; x < pw; ++x) reach(x, 0), reach(x, ph - 1);
    for (int y = 0; y < ph; ++y) reach(0, y), reach(pw - 1, y);
    while (!todo.empty()) {
      const int at = todo.back();
      todo.pop_back();
      const int x = at % pw, y = at / pw;
      reach(x - 1, y), reach(x + 1, y), reach(x, y - 1), reach(x, y + 1);
    }
  }
  auto in_hole = [&](int x, int y) {
    return !style.shadow_in_holes && !outside[static_cast<size_t>(y) * pw + x];
  };

  for (int y = 0; y < ph; ++y)
    for (int x = 0; x < pw; ++x) {
      if (in_mask(x, y)) {
        Role r = Role::face;
        // The edges that face the light, and those turned away from it: the one side the light
        // comes from, and the top whenever it comes from the left or the right.
        const bool open_top = !in_mask(x, y - 1), open_bottom = !in_mask(x, y + 1);
        const bool open_left = !in_mask(x - 1, y), open_right = !in_mask(x + 1, y);
        bool lit = false, away = false;
        switch (style.light) {
          case Light::top: lit = open_top; away = open_bottom || open_right; break;
          case Light::left: lit = open_top || open_left; away = open_bottom || open_right; break;
          case Light::bottom: lit = open_bottom; away = open_top || open_right; break;
          case Light::right: lit = open_top || open_right; away = open_bottom || open_left; break;
        }
        const bool bevel = style.edge_shift > 0;
        if (lit && style.highlight_reach < 1) {
          const double down = static_cast<double>(y - oy) / std::max(mask.height, 1);
          const double across = static_cast<double>(x - ox) / std::max(mask.width, 1);
          const double t = style.light == Light::top      ? down
                           : style.light == Light::bottom ? 1 - down
                           : style.light == Light::left   ? across
                                                          : 1 - across;
          lit = t <= style.highlight_reach;
        }
        if ((style.highlight >= 0 || bevel) && lit) r = Role::lit_edge;
        else if ((style.dark_edge >= 0 || bevel) && away) r = Role::dark_edge;
        role(x, y) = r;
        continue;
      }
      if (depth_step(x, y) > 0) {
        role(x, y) = Role::depth;
        continue;
      }
      bool near = style.outline >= 0 && near_body(x, y);
      // A pixel of a narrow gap left without outline lies in the shade of the stroke beside it.
      const bool opened = near && style.open_narrow_gaps && !outline_in_gap(x, y);
      if (opened) near = false;
      if (near) role(x, y) = Role::outline;
      else if (style.shadow >= 0 && !in_hole(x, y) &&
               (opened || in_body(x - style.shadow_dx, y - style.shadow_dy) ||
                (style.shadow_of_outline && style.outline >= 0 &&
                 near_body(x - style.shadow_dx, y - style.shadow_dy))))
        role(x, y) = Role::shadow;
    }

  // The rise of the lit colours in a column of cells: 0 or one cell, in tongues of a few
  // columns each.
  auto tongue = [&](double x) {
    if (!style.face_tongues) return 0.0;
    const double c = std::floor(x / 2);
    return std::sin(c * 0.33) + 0.5 * std::sin(c * 0.9 + 2.0) > 0.2 ? 2.0 : 0.0;
  };
  // Position along the face's ramp, 0 at the lit side.
  auto face_t = [&](double x, double y) {
    const double rise = tongue(x);
    if (style.light == Light::top) y -= rise;
    if (style.light == Light::bottom) y += rise;
    const double down = y / std::max(mask.height, 1), across = x / std::max(mask.width, 1);
    switch (style.light) {
      case Light::top: return down;
      case Light::left: return across;
      case Light::bottom: return 1 - down;
      case Light::right: return 1 - across;
    }
    return down;
  };
  // The face's colour at a pixel, its ramp moved by shift toward the far side.
  auto face_colour = [&](int x, int y, double shift) {
    return ramp_at(style.face, face_t(x - ox + 0.5, y - oy + 0.5) + shift).main_colour;
  };
  Pixels pixels = make_pixels(pw, ph);
  for (int y = 0; y < ph; ++y)
    for (int x = 0; x < pw; ++x) {
      switch (role(x, y)) {
        case Role::none: break;
        case Role::face: pixels.set(x, y, face_colour(x, y, 0)); break;
        case Role::lit_edge:
          pixels.set(x, y, style.highlight >= 0 ? style.highlight : face_colour(x, y, -style.edge_shift));
          break;
        case Role::dark_edge:
          pixels.set(x, y, style.dark_edge >= 0 ? style.dark_edge : face_colour(x, y, style.edge_shift));
          break;
        case Role::depth: {
          const int k = depth_step(x, y);
          const double t = style.depth > 1 ? static_cast<double>(k - 1) / (style.depth - 1) : 0;
          pixels.set(x, y, ramp_at(style.depth_ramp, t).main_colour);
          break;
        }
        case Role::outline: pixels.set(x, y, style.outline); break;
        case Role::shadow: pixels.set(x, y, style.shadow); break;
      }
    }
  const int first_column = column - left_cells, first_row = row - top_cells;
  draw_pixels(canvas, first_column, first_row, pixels);

  // Whole cells of face get the ramp's shades; whole cells of shadow its texture.
  for (int cy = 0; cy * 2 < ph; ++cy)
    for (int cx = 0; cx * 2 < pw; ++cx) {
      int faces = 0, shadows = 0, others = 0;
      for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 2; ++i) {
          const int x = cx * 2 + i, y = cy * 2 + j;
          const Role r = (x < pw && y < ph) ? role(x, y) : Role::none;
          faces += r == Role::face;
          shadows += r == Role::shadow;
          others += r != Role::none && r != Role::face && r != Role::shadow;
        }
      Cell& cell = cell_at(canvas, first_column + cx, first_row + cy);
      if (faces == 4 && style.shaded) {
        cell = ramp_at(style.face, face_t(cx * 2 + 1 - ox, cy * 2 + 1 - oy)).cell;
      } else if (faces == 0 && others == 0 && shadows > 0 && style.shadow_glyph != glyph::full_block) {
        cell = shadows >= 2 ? Cell{style.shadow_glyph, static_cast<uint8_t>(style.shadow), 0}
                            : Cell{' ', 7, 0};
      }
    }
  return (pw + 1) / 2;
}

void glint_tops(Canvas& canvas, int column, int row, const Mask& logo, int colour) {
  Pixels glint = make_pixels(logo.width, logo.height + 2);
  for (int x = 0; x < logo.width; ++x)
    for (int y = 0; y < logo.height; ++y)
      if (logo.at(x, y)) {
        glint.set(x, y + 1, colour);
        break;
      }
  Canvas lit = make_canvas();
  draw_pixels(lit, column, row - 1, glint);
  for (int r = std::max(1, row - 1); r <= std::min(canvas.rows, row + mask_rows(logo)); ++r)
    for (int col = column; col <= std::min(80, column + mask_columns(logo)); ++col)
      if (cell_at(lit, col, r).glyph != ' ' && cell_at(canvas, col, r).glyph == ' ')
        cell_at(canvas, col, r) = cell_at(lit, col, r);
}
