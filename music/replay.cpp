// The HSC replay: the order list, the rows, the tracker's notes and effects, the fade. Every
// chip write goes through opl2_write; the level registers pass the fade on their way.
#include "music/replay.h"

#include <cstring>

#include "machine/opl2.h"

MusicPlayer music_player;

namespace {

// The operator offsets of the nine channels (modulator; the carrier is 3 above).
constexpr uint8_t operator_offset[hsc_channels] = {0x00, 0x01, 0x02, 0x08, 0x09,
                                                   0x0A, 0x10, 0x11, 0x12};

// The tracker's F-numbers for C .. B within a block.
constexpr uint16_t note_fnumber[12] = {363, 385, 408, 432, 458, 485,
                                       514, 544, 577, 611, 647, 686};

constexpr uint8_t note_key_off = 0x7F;
constexpr uint8_t note_instrument = 0x80;
constexpr uint8_t key_on = 0x20;

// Bytes of an instrument, in the order the module keeps them.
enum InstrumentByte {
  carrier_character, modulator_character, carrier_level, modulator_level,
  carrier_attack_decay, modulator_attack_decay, carrier_sustain_release,
  modulator_sustain_release, feedback_connection, carrier_wave, modulator_wave, fine_tune
};

const uint8_t* instrument_data(int number) {
  return music_player.module->data + (number & 0x7F) * hsc_instrument_bytes;
}

// An instrument byte as the chip takes it. The module keeps the key scale level's two bits so
// that bit 7 reads as the exclusive or of the chip's two; the fine-tune is the high nibble.
uint8_t instrument_byte(int number, InstrumentByte which) {
  const uint8_t b = instrument_data(number)[which];
  if (which == carrier_level || which == modulator_level) return b ^ ((b & 0x40) << 1);
  if (which == fine_tune) return b >> 4;
  return b;
}

uint8_t faded_level(uint8_t value) {
  const int level = value & 63;
  const int faded = level + (63 - level) * music_player.fade_level / fade_level_max;
  return static_cast<uint8_t>((value & 0xC0) | faded);
}

void write_level(uint8_t reg, uint8_t value) {
  music_player.levels[reg - 0x40] = value;
  opl2_write(reg, faded_level(value));
}

void rewrite_levels() {
  for (uint8_t offset : operator_offset) {
    opl2_write(0x40 + offset, faded_level(music_player.levels[offset]));
    opl2_write(0x43 + offset, faded_level(music_player.levels[offset + 3]));
  }
}

// The tracker's volume setting: the carrier's level as given; the modulator's as given only
// when it sounds too (additive connection), else the instrument's own.
void set_volume(int chan, int carrier, int modulator) {
  const int ins = music_player.channels[chan].instrument;
  const uint8_t op = operator_offset[chan];
  write_level(0x43 + op, carrier | (instrument_byte(ins, carrier_level) & 0xC0));
  if (instrument_byte(ins, feedback_connection) & 1)
    write_level(0x40 + op, modulator | (instrument_byte(ins, modulator_level) & 0xC0));
  else
    write_level(0x40 + op, instrument_byte(ins, modulator_level));
}

void load_instrument(int chan, int number) {
  const uint8_t op = operator_offset[chan];
  music_player.channels[chan].instrument = static_cast<uint8_t>(number & 0x7F);
  opl2_write(0xB0 + chan, 0);
  opl2_write(0xC0 + chan, instrument_byte(number, feedback_connection));
  opl2_write(0x23 + op, instrument_byte(number, carrier_character));
  opl2_write(0x20 + op, instrument_byte(number, modulator_character));
  opl2_write(0x63 + op, instrument_byte(number, carrier_attack_decay));
  opl2_write(0x60 + op, instrument_byte(number, modulator_attack_decay));
  opl2_write(0x83 + op, instrument_byte(number, carrier_sustain_release));
  opl2_write(0x80 + op, instrument_byte(number, modulator_sustain_release));
  opl2_write(0xE3 + op, instrument_byte(number, carrier_wave));
  opl2_write(0xE0 + op, instrument_byte(number, modulator_wave));
  set_volume(chan, instrument_byte(number, carrier_level) & 63,
             instrument_byte(number, modulator_level) & 63);
}

void set_frequency(int chan, uint16_t freq) {
  ReplayChannel& c = music_player.channels[chan];
  c.key_block = static_cast<uint8_t>((c.key_block & ~3) | (freq >> 8));
  opl2_write(0xA0 + chan, freq & 0xFF);
  opl2_write(0xB0 + chan, c.key_block);
}

int pattern_count() {
  const uint32_t size = music_player.module->size;
  if (size < static_cast<uint32_t>(hsc_pattern_offset)) return 0;
  return static_cast<int>((size - hsc_pattern_offset) / hsc_pattern_bytes);
}

// The pattern to play at the present position, after the order list's jumps: 0x80 + n goes on
// at position n (n from 49 up as 0), and 0xFF, the song's end, is such a jump to 0. A list that
// leads nowhere, or a pattern the module does not hold, gives -1: nothing is played.
int current_pattern() {
  const uint8_t* order = music_player.module->data + hsc_order_offset;
  for (int hop = 0; hop <= hsc_positions; ++hop) {
    const uint8_t entry = order[music_player.position];
    if (entry < 0x80) return entry < pattern_count() ? entry : -1;
    int target = entry & 0x7F;
    if (target >= 49) target = 0;
    music_player.position = target;
    music_player.row = 0;
  }
  return -1;
}

void play_note(int chan, uint8_t note) {
  ReplayChannel& c = music_player.channels[chan];
  const int n = note - 1;
  if (note == note_key_off || n / 12 > 7) {
    c.key_block &= ~key_on;
    opl2_write(0xB0 + chan, c.key_block);
    return;
  }
  const uint8_t block = static_cast<uint8_t>((n / 12) << 2);
  const uint16_t freq = static_cast<uint16_t>(note_fnumber[n % 12] +
                                              instrument_byte(c.instrument, fine_tune) + c.slide);
  c.freq = freq;
  // In the rhythm mode channels 6..8 are struck through register BD, never keyed on.
  const bool drum = music_player.six_voice && chan >= 6;
  c.key_block = drum ? block : block | key_on;
  opl2_write(0xB0 + chan, 0);
  set_frequency(chan, freq);
  if (!music_player.six_voice) return;
  uint8_t& bd = music_player.rhythm;
  if (chan == 6) {
    opl2_write(0xBD, bd & ~0x10);
    bd |= 0x30;
  } else if (chan == 7) {
    opl2_write(0xBD, bd & ~0x01);
    bd |= 0x21;
  } else if (chan == 8) {
    opl2_write(0xBD, bd & ~0x02);
    bd |= 0x22;
  }
  opl2_write(0xBD, bd);
}

void play_effect(int chan, uint8_t note, uint8_t effect) {
  ReplayChannel& c = music_player.channels[chan];
  const int ins = c.instrument;
  const uint8_t op = operator_offset[chan];
  const uint8_t value = effect & 0x0F;
  switch (effect & 0xF0) {
    case 0x00:
      if (value == 1) music_player.pattern_break = true;
      if (value == 3) music_player.fade_in = 31;
      if (value == 5) music_player.six_voice = true;
      if (value == 6) music_player.six_voice = false;
      break;
    case 0x10:
    case 0x20: {
      const int step = (effect & 0x10) ? value : -value;
      c.freq = static_cast<uint16_t>(c.freq + step);
      c.slide = static_cast<int8_t>(c.slide + step);
      if (note == 0) set_frequency(chan, c.freq);
      break;
    }
    case 0x60:
      opl2_write(0xC0 + chan, (instrument_byte(ins, feedback_connection) & 1) + (value << 1));
      break;
    case 0xA0:
      write_level(0x43 + op, (value << 2) | (instrument_byte(ins, carrier_level) & 0xC0));
      break;
    case 0xB0:
      write_level(0x40 + op, (value << 2) | (instrument_byte(ins, modulator_level) & 0xC0));
      break;
    case 0xC0:
      write_level(0x43 + op, (value << 2) | (instrument_byte(ins, carrier_level) & 0xC0));
      if (instrument_byte(ins, feedback_connection) & 1)
        write_level(0x40 + op, (value << 2) | (instrument_byte(ins, modulator_level) & 0xC0));
      break;
    case 0xD0:
      music_player.pattern_break = true;
      music_player.position = value;
      break;
    case 0xF0:
      music_player.speed = value + 1;
      music_player.ticks_left = music_player.speed;
      break;
  }
}

void play_row() {
  if (music_player.fade_in > 0) --music_player.fade_in;
  const int pattern = current_pattern();
  if (pattern >= 0) {
    const uint8_t* cells = music_player.module->data + hsc_pattern_offset +
                           pattern * hsc_pattern_bytes + music_player.row * hsc_channels * 2;
    for (int chan = 0; chan < hsc_channels; ++chan) {
      const uint8_t note = cells[2 * chan];
      const uint8_t effect = cells[2 * chan + 1];
      if (note & note_instrument) {
        load_instrument(chan, effect & 0x7F);
        continue;
      }
      if (note != 0) music_player.channels[chan].slide = 0;
      play_effect(chan, note, effect);
      if (music_player.fade_in > 0)
        set_volume(chan, music_player.fade_in * 2, music_player.fade_in * 2);
      if (note != 0) play_note(chan, note);
    }
  }
  music_player.ticks_left = music_player.speed;
  if (music_player.pattern_break) {
    music_player.pattern_break = false;
    music_player.row = 0;
    music_player.position = (music_player.position + 1) % 50;
  } else {
    music_player.row = (music_player.row + 1) % hsc_rows;
    if (music_player.row == 0) music_player.position = (music_player.position + 1) % 50;
  }
}

}  // namespace

void replay_start(const HscModule& module) {
  std::memset(&music_player, 0, sizeof music_player);
  music_player.module = &module;
  music_player.speed = 2;
  music_player.ticks_left = 1;  // the first row plays on the first tick
  opl2_reset();
  opl2_write(0x01, 0x20);  // waveform select on
  opl2_write(0x08, 0x80);  // as the tracker sets it (bit 7 matters only with timer A running)
  opl2_write(0xBD, 0x00);
  for (int chan = 0; chan < hsc_channels; ++chan) load_instrument(chan, chan);
  music_player.running = true;
}

void replay_tick() {
  if (!music_player.running) return;
  if (music_player.fading && music_player.fade_level < fade_level_max) {
    ++music_player.fade_level;
    rewrite_levels();
  }
  if (--music_player.ticks_left > 0) return;
  play_row();
}

void replay_fade() { music_player.fading = true; }

void replay_silence() {
  if (music_player.module == nullptr) return;
  for (int chan = 0; chan < hsc_channels; ++chan) {
    const uint8_t op = operator_offset[chan];
    opl2_write(0x80 + op, opl2.registers[0x80 + op] | 0x0F);
    opl2_write(0x83 + op, opl2.registers[0x83 + op] | 0x0F);
    music_player.channels[chan].key_block &= ~key_on;
    opl2_write(0xB0 + chan, music_player.channels[chan].key_block);
  }
  music_player.rhythm &= 0xE0;
  opl2_write(0xBD, music_player.rhythm);
  music_player.running = false;
}
