// The last screen of a window run, printed to the terminal that started the program, so that
// it stays visible after the window has gone, as it would on the PC's own screen: the rows
// shown, as UTF-8 with SGR colours, one line each, followed by the shell's prompt.
#pragma once
#include <cstdint>
#include <string>

// The text that prints the 25 rows displayed from start_address (in cells). With true_colour
// the colours are the DAC's as 24-bit SGR; otherwise the 16 standard SGR colours by attribute.
// Blank cells on black at the ends of rows, and blank rows at the bottom, are left out.
std::string last_screen_text(const uint8_t* text_memory, uint16_t start_address, const uint8_t* dac,
                             bool true_colour);
