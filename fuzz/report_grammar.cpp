// The report files read line by line against their build order. The literals are written out
// here once more, apart from the writers, so that a writer that drifts is caught rather than
// copied; each label carries the longest value its field or default can give.
#include "fuzz/report_grammar.h"

#include <cstdint>
#include <cstring>

namespace {

const char* const separator =
    "\xC4\xC4\xFA\xC4-\xC4\xC4\xC4\xFA-\xC4\xC4\xFA\xC4\xC4\xC4\xC4--\xFA\xC4\xFA-\xC4\xC4\xC4"
    "\xFA\xC4-\xC4\xC4\xFA\xC4-\xC4-\xC4\xC4\xFA\xC4\xFA\xC4-\xFA-\xC4\xC4\xC4-\xFA\xC4-\xC4-"
    "\xFA-\xC4\xC4--\xC4\xC4\xC4\xFA--\xC4\xFA\xC4\xC4-\xC4-\xFA\xC4\xC4-";

enum class When { always, has_board, lit_ticked, intro_chosen };

struct Label {
  const char* literal;
  const char* closing;
  size_t max_length;
  bool never_empty;      // a default or a choice word stands in for an empty answer
  const char* choice_a;  // when set, the value is one of these two words
  const char* choice_b;
  When when;
};

struct Section {
  const char* word;
  const Label* labels;
  size_t count;
};

constexpr const char* close = "\x1b[0m:.";

const Label app_general[] = {
    {".handle.:\x1b[36m", close, 21, false, nullptr, nullptr, When::always},
    {".abbreviation.:\x1b[36m", close, 2, true, nullptr, nullptr, When::always},
    {".name.:\x1b[36m", close, 21, false, nullptr, nullptr, When::always},
    {".street.:\x1b[36m", close, 21, false, nullptr, nullptr, When::always},
    {".state.:\x1b[36m", close, 21, false, nullptr, nullptr, When::always},
    {".country.:\x1b[36m", close, 21, false, nullptr, nullptr, When::always},
    {".phonenumber.:\x1b[36m", close, 21, false, nullptr, nullptr, When::always},
    {".age.:\x1b[36m", close, 2, false, nullptr, nullptr, When::always},
    {".sex.:\x1b[36m", close, 8, true, "male", "female?!", When::always},
};
const Label app_apply[] = {
    {".artist.:\x1b[36m", close, 1, true, nullptr, nullptr, When::always},
    {".coder.:\x1b[36m", close, 1, true, nullptr, nullptr, When::always},
    {".writer.:\x1b[36m", close, 1, true, nullptr, nullptr, When::always},
    {".vga.artizt.:\x1b[36m", close, 1, true, nullptr, nullptr, When::always},
    {".diztside.:\x1b[36m", close, 1, true, nullptr, nullptr, When::always},
    {".headquarter.:\x1b[36m", close, 1, true, nullptr, nullptr, When::always},
};
const Label app_modem[] = {
    {".modemspeed.:\x1b[36m", close, 5, false, nullptr, nullptr, When::always},
    {".yearz.of.bbsing.:\x1b[36m", close, 2, false, nullptr, nullptr, When::always},
    {".are.you.zyzking.somewhere.:\x1b[36m", close, 5, true, "yep", "nopez", When::always},
    {".boardnamed.:\x1b[36m", close, 32, false, nullptr, nullptr, When::has_board},
    {".boardnumber.:\x1b[36m", close, 32, false, nullptr, nullptr, When::has_board},
    {".board.reference%1%\x1b[36m", "\x1b[0m.", 32, false, nullptr, nullptr, When::always},
    {".board.reference%2%\x1b[36m", "\x1b[0m.", 32, false, nullptr, nullptr, When::always},
    {".board.reference%3%\x1b[36m", "\x1b[0m.", 32, false, nullptr, nullptr, When::always},
};
const Section app_sections[] = {
    {"general", app_general, sizeof app_general / sizeof app_general[0]},
    {"apply", app_apply, sizeof app_apply / sizeof app_apply[0]},
    {"modem", app_modem, sizeof app_modem / sizeof app_modem[0]},
};

// The type list's longest fixed text is 25 characters; its free text takes 18.
const Label req_general[] = {
    {".handle.:\x1b[36m", close, 18, true, nullptr, nullptr, When::always},
    {".phonenumber.:\x1b[36m", close, 18, true, nullptr, nullptr, When::always},
    {".board!name.:\x1b[36m", close, 18, true, nullptr, nullptr, When::always},
    {".board!number.:\x1b[36m", close, 18, true, nullptr, nullptr, When::always},
};
const Label req_anzi[] = {
    {".anzi!sort.:\x1b[36m", close, 25, true, nullptr, nullptr, When::always},
    {".anzi!logo.:\x1b[36m", close, 5, true, "yep", "nopez", When::always},
    {".anzi!drawing.:\x1b[36m", close, 5, true, "yep", "nopez", When::always},
    {".anzi!lit.:\x1b[36m", close, 5, true, "yep", "nopez", When::always},
    {".anzi!ascii.:\x1b[36m", close, 5, true, "yep", "nopez", When::always},
    {".anzi!length.:\x1b[36m", "\x1b[0m:.linez.", 3, true, nullptr, nullptr, When::always},
    {".anzi!artist.:\x1b[36m", close, 17, true, nullptr, nullptr, When::always},
    {".anzi!writer.:\x1b[36m", close, 17, true, nullptr, nullptr, When::lit_ticked},
    {".anzi!coder.:\x1b[36m", close, 17, true, nullptr, nullptr, When::intro_chosen},
};
const Label req_more[] = {
    {".comment!1.:\x1b[36m", close, 34, true, nullptr, nullptr, When::always},
    {".comment!2.:\x1b[36m", close, 34, true, nullptr, nullptr, When::always},
    {".comment!3.:\x1b[36m", close, 34, true, nullptr, nullptr, When::always},
    {".comment!4.:\x1b[36m", close, 34, true, nullptr, nullptr, When::always},
    {".comment!5.:\x1b[36m", close, 34, true, nullptr, nullptr, When::always},
    {".comment!6.:\x1b[36m", close, 34, true, nullptr, nullptr, When::always},
    {".comment!7.:\x1b[36m", close, 34, true, nullptr, nullptr, When::always},
    {".comment!8.:\x1b[36m", close, 34, true, nullptr, nullptr, When::always},
    {".comment!9.:\x1b[36m", close, 34, true, nullptr, nullptr, When::always},
    {".comment!10.:\x1b[36m", close, 34, true, nullptr, nullptr, When::always},
    {".comment!11.:\x1b[36m", close, 34, true, nullptr, nullptr, When::always},
    {".comment!12.:\x1b[36m", close, 34, true, nullptr, nullptr, When::always},
};
const Section req_sections[] = {
    {"general", req_general, sizeof req_general / sizeof req_general[0]},
    {"anzi", req_anzi, sizeof req_anzi / sizeof req_anzi[0]},
    {"more", req_more, sizeof req_more / sizeof req_more[0]},
};

const char* const app_trailer =
    ".thiz.file.was.made.by.the.zedizevazudovudedoze.1.2.done.by.grelkin.vexlor.";
const char* const req_trailer =
    ".. .thiz.file.was.made.by.the.dozizurovezu.v2.done.by.grelkin.vexlor.";

std::string header_of(const char* title) {
  return std::string(".. .:\x1b[1;32m") + title + "\x1b[0m:.  .";
}

std::string section_header_of(const char* word) {
  return std::string("%\x1b[1;32m") + word + "\x1b[0m!\x1b[1;32minformation\x1b[0m%";
}

// What kind a line is, for a message that says what stood where another kind was due.
std::string kind_of(const std::string& line, ReportKind kind) {
  if (line.rfind(".. .:\x1b[1;32m", 0) == 0) return "a header line";
  if (line == separator) return "a separator line";
  if (line.rfind("%\x1b[1;32m", 0) == 0) return "a section header line";
  if (line == (kind == ReportKind::application ? app_trailer : req_trailer))
    return "the trailer line";
  if (line.empty()) return "an empty line";
  if (line[0] == '.' && line.find("\x1b[36m") != std::string::npos) return "a label line";
  return "a line of no kind";
}

// No value holds an escape character, since Esc ends an edit; but an Esc in the type list's
// free text leaves the abort's three characters "\e[a" at its end while the page goes on, and
// the page can then be left with a save, that text the request type.
bool escapes_well(const Label& l, const std::string& value) {
  const size_t at = value.find('\x1b');
  if (at == std::string::npos) return true;
  return std::strcmp(l.literal, ".anzi!sort.:\x1b[36m") == 0 && at + 3 == value.size() &&
         value.compare(at, 3, "\x1b[a") == 0;
}

class Reader {
 public:
  Reader(const std::string& bytes, ReportKind kind, ReportReading* out)
      : bytes_(bytes), kind_(kind), out_(out) {}

  bool line(std::string* text) {
    const size_t end = bytes_.find("\r\n", pos_);
    if (end == std::string::npos) return fail("bytes after the last line end where a line was due");
    *text = bytes_.substr(pos_, end - pos_);
    pos_ = end + 2;
    ++number_;
    return true;
  }

  bool fixed(const std::string& expected, const char* what) {
    std::string text;
    if (!line(&text)) return false;
    if (text != expected)
      return fail(std::string("expected ") + what + ", found " + kind_of(text, kind_));
    return true;
  }

  bool label(const Label& l) {
    std::string text;
    if (!line(&text)) return false;
    const size_t literal_length = std::strlen(l.literal);
    const size_t closing_length = std::strlen(l.closing);
    if (text.compare(0, literal_length, l.literal) != 0 ||
        text.size() < literal_length + closing_length ||
        text.compare(text.size() - closing_length, closing_length, l.closing) != 0)
      return fail(std::string("expected the label line ") + printable(l.literal) + ", found " +
                  kind_of(text, kind_));
    const std::string value =
        text.substr(literal_length, text.size() - literal_length - closing_length);
    if (!escapes_well(l, value)) return fail("an escape character inside a value");
    if (value.find('\r') != std::string::npos) return fail("a carriage return inside a value");
    if (value.size() > l.max_length)
      return fail("a value longer than its field: " + printable(value));
    if (l.never_empty && value.empty())
      return fail("an empty value where a default or a word was due");
    if (l.choice_a != nullptr && value != l.choice_a && value != l.choice_b)
      return fail("a value that is not one of its two words: " + printable(value));
    out_->values.push_back({l.literal, value});
    return true;
  }

  bool holds(When when) const {
    switch (when) {
      case When::always: return true;
      case When::has_board: return value_is(".are.you.zyzking.somewhere.:\x1b[36m", "yep");
      case When::lit_ticked: return value_is(".anzi!lit.:\x1b[36m", "yep");
      case When::intro_chosen: return value_is(".anzi!sort.:\x1b[36m", "a C00L aNZi-iNTRo!");
    }
    return false;
  }

  bool fail(const std::string& why) {
    if (out_->error.empty()) out_->error = "line " + std::to_string(number_) + ": " + why;
    return false;
  }

  size_t position() const { return pos_; }

 private:
  bool value_is(const char* label, const char* word) const {
    const std::string* v = report_value(*out_, label);
    return v != nullptr && *v == word;
  }

  static std::string printable(const std::string& s) {
    std::string out;
    for (const char c : s) out += c == '\x1b' ? std::string("\\e") : std::string(1, c);
    return out;
  }

  const std::string& bytes_;
  ReportKind kind_;
  ReportReading* out_;
  size_t pos_ = 0;
  int number_ = 0;
};

bool all_digits(const std::string& s) {
  for (const char c : s)
    if (c < '0' || c > '9') return false;
  return !s.empty();
}

// "\e[0m", byte 26, "SAUCE00", a title of 35, author and group of 20 blanks each, the date,
// the size of the text in decimal, the two type bytes, CR LF; nothing after it.
std::string tail_error(const std::string& tail, size_t text_size, const std::string& date_digits) {
  const std::string head =
      std::string("\x1b[0m\x1aSAUCE00.pleaz%pleaz%i%wanna%apply.") + std::string(48, ' ');
  if (tail.compare(0, head.size(), head) != 0)
    return "the tail does not start with its record and blanks";
  const std::string end = "\x01\x01\r\n";
  if (tail.size() < head.size() + 8 + 1 + end.size() ||
      tail.compare(tail.size() - end.size(), end.size(), end) != 0)
    return "the tail does not end with bytes 1, 1 and CR LF";
  const std::string date = tail.substr(head.size(), 8);
  const std::string size = tail.substr(head.size() + 8, tail.size() - head.size() - 8 - end.size());
  if (!all_digits(date)) return "the tail's date is not 8 digits";
  if (!date_digits.empty() && date != date_digits)
    return "the tail's date " + date + " is not " + date_digits;
  if (!all_digits(size) || (size.size() > 1 && size[0] == '0'))
    return "the tail's size is not plain digits";
  if (size != std::to_string(text_size))
    return "the tail's size " + size + " is not the text's " + std::to_string(text_size);
  return "";
}

}  // namespace

const std::string* report_value(const ReportReading& reading, const std::string& label) {
  for (const ReportValue& v : reading.values)
    if (v.label == label) return &v.value;
  return nullptr;
}

ReportReading read_report(const std::string& bytes, ReportKind kind,
                          const std::string& date_digits) {
  ReportReading out;
  Reader r(bytes, kind, &out);
  const bool application = kind == ReportKind::application;
  if (!r.fixed(header_of(application ? "kwzapplicationform" : "kwzrequestform"), "the header line"))
    return out;
  for (const Section& s : application ? app_sections : req_sections) {
    if (!r.fixed(separator, "a separator line") ||
        !r.fixed(section_header_of(s.word), "a section header line") ||
        !r.fixed(separator, "a separator line"))
      return out;
    for (size_t i = 0; i < s.count; ++i)
      if (r.holds(s.labels[i].when) && !r.label(s.labels[i])) return out;
  }
  if (!r.fixed(separator, "a separator line") ||
      !r.fixed(application ? app_trailer : req_trailer, "the trailer line"))
    return out;
  out.text_size = r.position();
  if (application) {
    const std::string error = tail_error(bytes.substr(r.position()), out.text_size, date_digits);
    if (!error.empty()) r.fail(error);
    return out;
  }
  if (!r.fixed("", "the empty last line")) return out;
  if (r.position() != bytes.size()) r.fail("bytes after the empty last line");
  return out;
}
