// The wall clock of the emulated PC: the date and time of day at the run's start, moved on by
// the run's own time (virtual in headless runs, real otherwise). DOS reads its date and time
// of day from it.
#pragma once
#include <cstdint>
#include <string>

struct DateTime {
  int year, month, day, day_of_week;  // day_of_week 0 = Sunday
  int hour, minute, second, hundredths;
  bool operator==(const DateTime&) const = default;
};

// Parses YYYY-MM-DDTHH:MM:SS.hh (a real calendar date, year 1980..2099 as DOS keeps it).
bool parse_clock(const std::string& text, DateTime* out);
// The host's local time now.
DateTime host_local_time();
// Sets the clock's value at time 0 of the run (kept in the PC: a reset of the PC sets it back
// to 1970-01-01 00:00, so it is set after the reset).
void set_start_clock(const DateTime& start);
// The date and time at the run's present moment.
DateTime pc_date_time();
