// An independent reader of the two report files, for the fuzz programs: it splits a file at
// CR LF and takes every line as one of the five kinds (header, separator, section header,
// label, trailer), in the order the files are built, with the request file's last empty line
// and the application file's metadata tail after the trailer. It knows each file's labels and
// which of them stand only under a condition, and it reads back the values.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

enum class ReportKind { application, request };

struct ReportValue {
  std::string label;  // the label literal, e.g. ".handle.:\x1b[36m"
  std::string value;  // the answer's bytes as written
};

struct ReportReading {
  std::vector<ReportValue> values;  // in file order
  size_t text_size = 0;             // bytes up to the trailer's line end
  std::string error;                // why the file does not parse; empty when it does
};

// Reads a whole file. `date_digits` (CCYYMMDD) is the date the application file's tail must
// carry; empty to take any date.
ReportReading read_report(const std::string& bytes, ReportKind kind,
                          const std::string& date_digits = "");

// The value written after the label literal, or null when the file has no such line.
const std::string* report_value(const ReportReading& reading, const std::string& label);
