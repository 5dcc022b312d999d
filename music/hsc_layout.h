// The layout of an HSC-Tracker module as the tracker saves it and the replay reads it in place:
// 128 instruments of 12 bytes, an order list of 51 bytes, then up to 50 patterns of 64 rows of
// 9 channels, each cell 2 bytes. The replay, the tune compiler and the checks of tunes all
// take it from here.
#pragma once

constexpr int hsc_instruments = 128;
constexpr int hsc_instrument_bytes = 12;
constexpr int hsc_order_offset = hsc_instruments * hsc_instrument_bytes;  // 0x600
constexpr int hsc_positions = 51;                                         // order list entries
constexpr int hsc_pattern_offset = hsc_order_offset + hsc_positions;      // 0x633
constexpr int hsc_rows = 64;
constexpr int hsc_channels = 9;
constexpr int hsc_cell_bytes = 2;
constexpr int hsc_pattern_bytes = hsc_rows * hsc_channels * hsc_cell_bytes;  // 1152
constexpr int hsc_max_patterns = 50;
