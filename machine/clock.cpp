// Calendar arithmetic on day numbers (days since 1970-01-01), so that a run that passes
// midnight moves the date on as DOS would.
#include "machine/clock.h"

#include <sys/time.h>

#include <cstdio>
#include <ctime>

#include "machine/pc.h"

namespace {

int64_t days_from_civil(int64_t y, int m, int d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void civil_from_days(int64_t z, int* y, int* m, int* d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  *d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  *m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  *y = static_cast<int>(yoe + era * 400 + (*m <= 2));
}

}  // namespace

bool parse_clock(const std::string& text, DateTime* out) {
  int y, mo, d, h, mi, s, hs;
  char tail;
  if (text.size() != 22) return false;
  if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d.%2d%c", &y, &mo, &d, &h, &mi, &s, &hs,
                  &tail) != 7)
    return false;
  for (size_t i = 0; i < text.size(); ++i) {
    const bool separator = i == 4 || i == 7 || i == 10 || i == 13 || i == 16 || i == 19;
    const char want = i == 4 || i == 7 ? '-' : i == 10 ? 'T' : i == 19 ? '.' : ':';
    if (separator ? text[i] != want : (text[i] < '0' || text[i] > '9')) return false;
  }
  if (y < 1980 || y > 2099 || mo < 1 || mo > 12 || d < 1 || h > 23 || mi > 59 || s > 59) return false;
  int cy, cm, cd;
  civil_from_days(days_from_civil(y, mo, d), &cy, &cm, &cd);
  if (cd != d || cm != mo) return false;  // 31 April and the like
  *out = {y, mo, d, 0, h, mi, s, hs};
  return true;
}

DateTime host_local_time() {
  timeval tv;
  gettimeofday(&tv, nullptr);
  tm local;
  localtime_r(&tv.tv_sec, &local);
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_wday,
          local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(tv.tv_usec / 10000)};
}

void set_start_clock(const DateTime& start) {
  pc.clock_start.day = days_from_civil(start.year, start.month, start.day);
  pc.clock_start.us_of_day =
      ((start.hour * 60 + start.minute) * 60 + start.second) * int64_t{1000000} +
      start.hundredths * int64_t{10000};
}

DateTime pc_date_time() {
  const int64_t total = pc.clock_start.us_of_day + pc.now_us;
  const int64_t day = pc.clock_start.day + total / 86400000000;
  const int64_t us = total % 86400000000;
  DateTime t;
  civil_from_days(day, &t.year, &t.month, &t.day);
  t.day_of_week = static_cast<int>(((day % 7) + 11) % 7);  // 1970-01-01 was a Thursday
  t.hour = static_cast<int>(us / 3600000000);
  t.minute = static_cast<int>(us / 60000000 % 60);
  t.second = static_cast<int>(us / 1000000 % 60);
  t.hundredths = static_cast<int>(us / 10000 % 100);
  return t;
}
