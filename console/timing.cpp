// Delays, random numbers and the date. A delay is a wait on the emulated PC's clock (the
// host sleeps through it); the generator is the 32-bit linear congruential one, its result
// scaled by the upper half of a 64-bit product.
#include "console/console.h"
#include "machine/clock.h"
#include "machine/pc.h"

void delay_ms(uint16_t ms) {
  if (ms == 0) return;
  pc_wait_until(pc.now_us + int64_t{ms} * 1000);
}

void randomize() {
  const DateTime t = pc_date_time();
  console.random_seed = static_cast<uint32_t>((t.second * 256 + t.hundredths) * 65536u +
                                              static_cast<uint32_t>(t.hour * 256 + t.minute));
}

uint16_t random_below(uint16_t n) {
  console.random_seed = console.random_seed * 134775813u + 1u;
  return static_cast<uint16_t>((static_cast<uint64_t>(console.random_seed) * n) >> 32);
}

void get_date(uint16_t* year, uint16_t* month, uint16_t* day, uint16_t* day_of_week) {
  const DateTime t = pc_date_time();
  *year = static_cast<uint16_t>(t.year);
  *month = static_cast<uint16_t>(t.month);
  *day = static_cast<uint16_t>(t.day);
  *day_of_week = static_cast<uint16_t>(t.day_of_week);
}
