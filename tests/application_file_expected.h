// The application file as the product defines it, built here from its line table and the
// tail's field table (not from the writer's own constants), so that a test compares bytes
// against an independent picture of the file.
#pragma once
#include <string>

// The answers as the file shows them (after the defaults and the choice words).
struct WrittenAnswers {
  std::string handle, abbreviation, real_name, street, zip_and_state, country, phone_number,
      age, sex, artist, coder, writer, vga_artist, diztside, headquarter, modem_speed,
      years_of_bbsing, has_board, board_name, board_number, board_reference_1,
      board_reference_2, board_reference_3;
};

// Every field left empty: the abbreviation "XX", "female?!", six "o", "nopez".
inline WrittenAnswers empty_form_answers() {
  WrittenAnswers w;
  w.abbreviation = "XX";
  w.sex = "female?!";
  w.artist = w.coder = w.writer = w.vga_artist = w.diztside = w.headquarter = "o";
  w.has_board = "nopez";
  return w;
}

// The separator: 77 characters of line drawing, here from its glyphs (─ 196, · 250, - 45).
inline std::string separator_line() {
  const std::string glyphs =
      "──·─-───·-──·────--·─·-───·─-──·─-─-──·─·─-·-───-·─-─-·-──--───·--─·──-─-·──-";
  std::string bytes;
  for (size_t i = 0; i < glyphs.size();) {
    if (glyphs.compare(i, 3, "─") == 0) bytes += '\xC4', i += 3;
    else if (glyphs.compare(i, 2, "·") == 0) bytes += '\xFA', i += 2;
    else bytes += glyphs[i++];
  }
  return bytes;
}

inline std::string expected_text(const WrittenAnswers& w, int* line_count = nullptr) {
  const std::string esc = "\x1b";
  const std::string cyan = esc + "[36m", reset = esc + "[0m", green = esc + "[1;32m";
  std::string text;
  int lines = 0;
  auto line = [&](const std::string& s) {
    text += s + "\r\n";
    ++lines;
  };
  auto label = [&](const std::string& key, const std::string& value) {
    line("." + key + ".:" + cyan + value + reset + ":.");
  };
  auto section = [&](const std::string& word) {
    line(separator_line());
    line("%" + green + word + reset + "!" + green + "information" + reset + "%");
    line(separator_line());
  };
  line(".. .:" + green + "kwzapplicationform" + reset + ":.  .");
  section("general");
  label("handle", w.handle);
  label("abbreviation", w.abbreviation);
  label("name", w.real_name);
  label("street", w.street);
  label("state", w.zip_and_state);
  label("country", w.country);
  label("phonenumber", w.phone_number);
  label("age", w.age);
  label("sex", w.sex);
  section("apply");
  label("artist", w.artist);
  label("coder", w.coder);
  label("writer", w.writer);
  label("vga.artizt", w.vga_artist);
  label("diztside", w.diztside);
  label("headquarter", w.headquarter);
  section("modem");
  label("modemspeed", w.modem_speed);
  label("yearz.of.bbsing", w.years_of_bbsing);
  label("are.you.zyzking.somewhere", w.has_board);
  if (w.has_board == "yep") {
    label("boardnamed", w.board_name);
    label("boardnumber", w.board_number);
  }
  line(".board.reference%1%" + cyan + w.board_reference_1 + reset + ".");
  line(".board.reference%2%" + cyan + w.board_reference_2 + reset + ".");
  line(".board.reference%3%" + cyan + w.board_reference_3 + reset + ".");
  line(separator_line());
  line(".thiz.file.was.made.by.the.zedizevazudovudedoze.1.2.done.by.grelkin.vexlor.");
  if (line_count != nullptr) *line_count = lines;
  return text;
}

// The metadata tail, field by field: colour reset, end-of-file mark, id, version, title (35),
// author (20), group (20), date (CCYYMMDD), the size as decimal text, data and file type, CR LF.
inline std::string expected_tail(const std::string& date, size_t text_size) {
  std::string title = ".pleaz%pleaz%i%wanna%apply.";
  title.resize(35, ' ');
  return std::string("\x1b[0m") + '\x1a' + "SAUCE" + "00" + title + std::string(20, ' ') +
         std::string(20, ' ') + date + std::to_string(text_size) + '\x01' + '\x01' + "\r\n";
}
