// The info page: the group's member list as a 100-row page that the menu scrolls smoothly
// from top to bottom and back. A logo and a banner at the top, then a framed section for each
// part of the group (founder, staff, artists, coders, couriers, hotline, web page, boards),
// set off by ornaments, and a call to apply at the bottom. Rows 1-2 and 97-100 stay blank.
#include <algorithm>
#include <string>
#include <vector>

#include "tools/art/canvas.h"
#include "tools/art/font.h"
#include "tools/art/generators.h"
#include "tools/art/house_style.h"

namespace {

// One line of a section: a name, and what the name is or does, joined by dot leaders.
struct Entry {
  const char* name;
  const char* what;
};

struct Section {
  const char* title;
  std::vector<Entry> entries;
  std::vector<const char*> lines;  // text of the section's body, after its entries
};

const Section founder = {
    ".the.founder.",
    {{"zabblox", "founder%organizer%world.hq.sysop"}},
    {"founded kwz in '94 with a 2400 baud modem and a borrowed 386,",
     "on a phone line his parents never knew about. reads every form."}};

const Section staff = {
    ".the.staff.",
    {{"zabblox", "organizer%applicationz"},
     {"morvane", "senior.staff%pack.editor"},
     {"quillex", "member.relationz%news"},
     {"drebbin", "distro%board.relationz"}},
    {}};

const Entry artists[] = {
    {"vantrix", "ansi%ascii"}, {"drazzle", "ansi"},     {"fennik", "ascii"},
    {"mauvrel", "vga"},        {"skorpa", "ansi"},      {"lumenkaz", "ansi%vga"},
    {"oxyn", "vga"},           {"tarvik", "lit"},       {"brindle", "ansi"},
    {"pellmore", "ascii%lit"}, {"kryzz", "ansi"},       {"nemeth", "vga"},
};

const Section coders = {
    ".coderz.",
    {{"grelkin.vexlor", "formz%toolz"}, {"tafflok", "viewerz%introz"}, {"byteknot", "muzak%introz"}},
    {}};

const Section couriers = {
    ".courierz.",
    {{"ruzzo", "euro"}, {"hexspan", "usa"}, {"k9-lurk", "scandinavia"}, {"zeppo", "local"}},
    {}};

const Section hotline = {
    ".hotline.",
    {{"board", "the.frozen.carrier"}, {"numba", "+49-30-5550-1996"}, {"speed", "28.8k%2.nodez"}},
    {}};

const Section web_page = {
    ".web.page.",
    {{"url", "http://www.kwz.org/~kwz/"}, {"got", "packz%memberlist%formz"},
     {"new", "every.full.moon"}},
    {}};

struct Board {
  const char* name;
  const char* role;
  const char* number;
  const char* sysop;
};
const Board boards[] = {
    {"the.frozen.carrier", "world.hq", "+49-30-5550-1996", "zabblox"},
    {"nocturnal.node", "euro.hq", "+31-20-5550-0417", "morvane"},
    {"pixel.gulag", "usa.hq", "+1-503-555-0142", "skorpa"},
    {"the.rusty.handshake", "member.board", "+46-8-5550-2323", "fennik"},
    {"cold.solder.joint", "member.board", "+43-1-5550-7788", "hexspan"},
    {"blocky.horizonz", "member.board", "+44-171-555-0199", "ruzzo"},
    {"zero.wait.state", "distro.site", "+49-89-5550-3141", "tafflok"},
    {"the.buffered.uart", "courier.site", "+1-212-555-0186", "k9-lurk"},
};

const HouseColours name_colours = {15, 8, 11};
const HouseColours what_colours = {7, 8, 3};
const HouseColours title_colours = {11, 3, 15};

// "name ....... what", the leaders running from after the name to the column before `what_at`.
void put_entry(Canvas& canvas, int column, int row, int what_at, const Entry& entry) {
  const int after = put_house_text(canvas, column, row, entry.name, name_colours);
  for (int c = after + 1; c < what_at - 1; ++c) put_glyph(canvas, c, row, '.', 8);
  put_house_text(canvas, what_at, row, entry.what, what_colours);
}

// A framed box with its title in the top edge; returns the first row of its body (one blank
// row of padding inside the frame, top and bottom).
// The box is lit from the top left, as the logos are: its top and left edges in the line's
// colour with a bright corner, its bottom and right edges in dark blue, and a shadow of light
// shade falling one cell right and down.
int put_box(Canvas& canvas, int column, int row, int width, int body_rows, const char* title,
            int line_fg) {
  frame(canvas, column, row, width, body_rows + 4, Lines::double_horizontal, line_fg);
  light_frame(canvas, column, row, width, body_rows + 4, 15, 11, 1);
  put_frame_title(canvas, column + 3, row, title, line_fg, title_colours);
  return row + 2;
}

// A section's box with its entries and lines; returns the row below the box.
int put_section(Canvas& canvas, int column, int row, int width, const Section& section,
                int line_fg, int what_at) {
  const int body_rows = static_cast<int>(section.entries.size() + section.lines.size());
  int r = put_box(canvas, column, row, width, body_rows, section.title, line_fg);
  for (const Entry& entry : section.entries) put_entry(canvas, column + 3, r++, what_at, entry);
  for (const char* line : section.lines) put_text(canvas, column + 3, r++, line, 7);
  return r + 2;
}

// Two sections side by side, their boxes as high as the taller one's, each with its own column
// for what its entries are; returns the row below.
int put_section_pair(Canvas& canvas, int row, const Section& left, const Section& right,
                     int line_fg, int left_what_offset, int right_what_offset) {
  const int body_rows = static_cast<int>(
      std::max(left.entries.size() + left.lines.size(), right.entries.size() + right.lines.size()));
  const Section* const pair[] = {&left, &right};
  for (int i = 0; i < 2; ++i) {
    const int column = i == 0 ? 3 : 42;
    int r = put_box(canvas, column, row, 37, body_rows, pair[i]->title, line_fg);
    for (const Entry& entry : pair[i]->entries)
      put_entry(canvas, column + 3, r++,
                column + 3 + (i == 0 ? left_what_offset : right_what_offset), entry);
    for (const char* line : pair[i]->lines) put_text(canvas, column + 3, r++, line, 7);
  }
  return row + body_rows + 4;
}

// An ornament between sections: a bar of shades that swells toward the middle of the row, its
// right half the mirror of its left, cell for cell, about the two squares at its middle.
void put_ornament(Canvas& canvas, int row, const Ramp& ramp) {
  gradient_across(canvas, 21, row, 19, ramp);
  put_glyph(canvas, 40, row, glyph::small_square, ramp.back());
  put_glyph(canvas, 41, row, glyph::small_square, ramp.back());
  for (int i = 0; i < 19; ++i) cell_at(canvas, 42 + i, row) = cell_at(canvas, 39 - i, row);
}

void write_info_page(const std::string& root) {
  Canvas canvas = make_canvas(100);

  // Title, logo and banner.
  const char* title = "kwz memberlist .. december 1996";
  const int title_column = 41 - text_length(title) / 2;
  horizontal_line(canvas, 4, 3, title_column - 6, false, 1);
  put_text_ramp(canvas, title_column, 3, title, {9, 11, 15}, true);
  horizontal_line(canvas, title_column + text_length(title) + 2, 3, title_column - 6, false, 1);

  // The logo as the closing screens draw theirs, with strokes as broad as the title screens'
  // (three columns): lit from above, its top edges white, standing on a blue extrusion.
  LogoStyle style;
  style.face = {11, 3};
  style.highlight = 15;
  style.highlight_reach = 0.3;
  style.depth = 1;
  style.depth_ramp = {1};
  const Mask logo = word_mask(block_font, "kwz", 3, 2);
  const int logo_column = 41 - mask_columns(logo) / 2;
  draw_logo(canvas, logo_column, 5, logo, style);
  // The w's middle stem starts lower than the other stems; it gets their white cap too.
  touch_up(canvas, 39, 9, U'▐', Cell{glyph::right_half, 15, 0});
  for (int column = 40; column <= 41; ++column)
    touch_up(canvas, column, 9, U'▒', Cell{glyph::full_block, 15, 0});
  touch_up(canvas, 42, 9, U'▌', Cell{glyph::left_half, 15, 0});
  // Speed lines beside the logo, longest at the middle.
  const int logo_right = logo_column + mask_columns(logo) + 2;
  for (int i = 0; i < 3; ++i) {
    const int length = i == 1 ? 16 : 10;
    gradient_across(canvas, logo_column - 3 - length, 8 + i * 2, length, {0, 1, 9, 11});
    gradient_across(canvas, logo_right + 1, 8 + i * 2, length, {11, 9, 1, 0});
  }
  put_house_text(canvas, logo_column + mask_columns(logo) + 2, 13, ".gv.", {7, 8, 3});

  const char* banner = "kwz .. kolor.wizardz .. ansi%ascii%vga%lit.since.1994";
  const int banner_column = 41 - text_length(banner) / 2;
  put_text(canvas, banner_column - 4, 15, "·─═", 9);
  put_house_text(canvas, banner_column, 15, banner, {15, 3, 11});
  put_text(canvas, banner_column + text_length(banner) + 1, 15, "═─·", 9);

  // The sections, each followed by an ornament.
  const Ramp ornament = {0, 1, 9, 11};
  int row = put_section(canvas, 3, 17, 76, founder, 9, 20);
  put_ornament(canvas, row + 1, ornament);
  row = put_section(canvas, 3, row + 3, 76, staff, 9, 20);
  put_ornament(canvas, row + 1, ornament);

  const int artists_row = put_box(canvas, 3, row + 3, 76, 6, ".artizts.", 9);
  for (int i = 0; i < 12; ++i)
    put_entry(canvas, i % 2 == 0 ? 6 : 43, artists_row + i / 2, i % 2 == 0 ? 20 : 57,
              artists[i]);
  row = artists_row + 6 + 2;
  put_ornament(canvas, row + 1, ornament);
  row = put_section_pair(canvas, row + 3, coders, couriers, 3, 18, 12);
  put_ornament(canvas, row + 1, ornament);
  row = put_section_pair(canvas, row + 3, hotline, web_page, 3, 9, 7);
  put_ornament(canvas, row + 1, ornament);

  row = put_box(canvas, 3, row + 3, 76, 9, ".member.boardz.", 9);
  const int columns[] = {6, 28, 44, 63};
  const char* const heads[] = {"board", "role", "numba", "sysop"};
  for (int i = 0; i < 4; ++i) put_house_text(canvas, columns[i], row, heads[i], {3, 1, 3});
  for (const Board& b : boards) {
    ++row;
    put_house_text(canvas, columns[0], row, b.name, name_colours);
    put_house_text(canvas, columns[1], row, b.role, what_colours);
    put_text(canvas, columns[2], row, b.number, 11);
    put_house_text(canvas, columns[3], row, b.sysop, what_colours);
  }
  const int sections_end = row + 2;

  // A call to apply in the colours of the logo at the page's top: light cyan over cyan in
  // solid bands (shades are too busy at this size), its top edges white, on a blue extrusion
  // with a light shadow; a row of air above it and below its descenders.
  LogoStyle apply_style;
  apply_style.face = {11, 3};
  apply_style.highlight = 15;
  apply_style.highlight_reach = 0.3;
  apply_style.shaded = false;
  apply_style.depth = 1;
  apply_style.depth_ramp = {1};
  apply_style.shadow = 8;
  apply_style.shadow_dx = 2;
  apply_style.shadow_dy = 1;
  apply_style.shadow_glyph = glyph::light_shade;
  const Mask apply = word_mask(block_font, "apply!", 2, 1);
  draw_logo(canvas, 41 - mask_columns(apply) / 2, sections_end + 3, apply, apply_style);
  put_centred(canvas, sections_end + 10, "your board wants to be listed here? call the world hq and ask zabblox.", 7);
  put_house_text(canvas, 70, sections_end + 12, "-gv/kwz", {15, 8, 11});

  write_screen_source(canvas, screen_path(root, "appform", "info_page"),
                      "The info page: the member list, 100 rows.");
}

const bool registered = register_writer("info_page", write_info_page);

}  // namespace
