// How a text colour of the VGA leaves the machine: a DAC component as the DAC's converter
// widens it, and a colour's number in the order of the ANSI (SGR) colours. The screen dumps,
// the picture writers and the hosts all take them from here.
#pragma once
#include <cstdint>

// A 6-bit DAC component at 8 bits: the top bits repeated below, as the converter does it, so
// that 0 stays 0 and 63 is 255.
constexpr uint8_t dac_widen(uint8_t component) {
  return static_cast<uint8_t>(((component & 63) << 2) | ((component & 63) >> 4));
}

// The SGR number (0..7, before 30, 40, 90 or 100 is added) of the low three bits of a text
// colour: the VGA numbers blue, green, red from bit 0; ANSI red, green, blue.
constexpr int ansi_colour_number(int colour) {
  return ((colour & 1) << 2) | (colour & 2) | ((colour & 4) >> 2);
}
