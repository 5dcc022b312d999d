// The four tunes of kwz-forms, as composed: three for appform, one for reqform. Note names
// are the tracker's (its C sounds a little under concert C sharp); each pattern is four bars
// of sixteen rows. Every tune loops to its theme, never to its intro.
#include "tools/tune_composer.h"

namespace {

// The drum kit the tunes share; each tune tunes it its own way in its groove.
const Instrument kick_drum = {6, "kick", "mult=1 level=10 attack=15 decay=10 sustain=15 release=12",
                              "mult=1 level=0 attack=15 decay=8 sustain=15 release=10",
                              "feedback=5 fm"};
const Instrument snare_drum = {7, "snare", "mult=3 level=0 attack=15 decay=8 sustain=15 release=9",
                               "mult=1 level=2 attack=15 decay=8 sustain=15 release=9",
                               "feedback=7 fm"};
const Instrument hihat = {8, "hihat", "mult=15 level=0 attack=15 decay=11 sustain=15 release=11",
                          "mult=15 level=4 attack=15 decay=12 sustain=15 release=12",
                          "feedback=7 fm"};

// The three chord channels play one instrument, loaded into each of them at the start.
std::vector<Instrument> kit(Instrument bass, Instrument lead, Instrument arp, const char* chord_modulator,
                            const char* chord_carrier, const char* chord_channel) {
  return {bass, lead, arp,
          {3, "chord_low", chord_modulator, chord_carrier, chord_channel},
          {4, "chord_mid", chord_modulator, chord_carrier, chord_channel},
          {5, "chord_high", chord_modulator, chord_carrier, chord_channel},
          kick_drum, snare_drum, hihat};
}

// appform 0: bright electro in A minor, 136 beats a minute. Octave bass, four on the floor,
// an arpeggio running in sixteenths over held chords; the theme over Am F C G, a bridge that
// climbs to E major, a breakdown without drums before the theme comes back.
TunePlan neon_boulevard() {
  TunePlan t;
  t.file = "appform/tunes/appform_0.tune";
  t.title = "neon.boulevard -- kwz appform tune 0";
  t.about = "Bright electro in A minor: octave bass, four on the floor, running arpeggio.";
  t.groove = {2,
              "R.O.R.O.R.O.R.O.", 2,
              "0123", 5,
              "", 3,
              "x...x...x...x...", "....x.......x...", "....x...x.x.xxxx", "o.x.o.x.o.x.o.x.",
              "A-1", "C-4", "C-5", 2, 7};
  t.instruments = kit(
      {0, "bass", "mult=1 level=18 attack=15 decay=6 sustain=6 release=8 hold",
       "mult=1 level=0 attack=15 decay=4 sustain=4 release=8 hold", "feedback=6 fm"},
      {1, "lead", "mult=1 level=24 attack=15 decay=3 sustain=3 release=6 hold vib",
       "mult=1 level=1 attack=15 decay=2 sustain=1 release=7 hold vib", "feedback=6 fm"},
      {2, "arp", "mult=2 level=30 attack=15 decay=6 sustain=8 release=8",
       "mult=1 level=9 attack=15 decay=6 sustain=10 release=8 wave=1", "feedback=3 fm"},
      "mult=1 level=34 attack=5 decay=2 sustain=3 release=5 hold vib",
      "mult=1 level=13 attack=4 decay=1 sustain=2 release=5 hold vib", "feedback=2 fm");
  t.patterns = {
      {"Am F C G", "r:64", with_bass | with_chords | with_kick | with_hat},
      {"Am F C G",
       "E-4:2 A-4:2 B-4:2 C-5:4 B-4:2 A-4:2 E-4:2 "
       "F-4:2 A-4:2 C-5:4 D-5:2 C-5:2 A-4:4 "
       "G-4:2 C-5:2 E-5:4 D-5:2 C-5:2 E-5:2 G-5:2 "
       "D-5:6 B-4:2 G-4:4 r:4",
       all_parts},
      {"Am F C G",
       "E-5:4 D-5:2 C-5:2 B-4:2 C-5:2 A-4:4 "
       "A-4:2 C-5:2 F-5:4 E-5:2 C-5:2 A-4:4 "
       "G-4:2 E-4:2 G-4:2 C-5:4 E-5:2 D-5:2 C-5:2 "
       "B-4:4 D-5:4 B-4:2 G-4:2 A-4:4",
       all_parts | with_fill},
      {"Dm G C Am",
       "D-5:4 F-5:2 E-5:2 D-5:2 C-5:2 A-4:4 "
       "B-4:2 D-5:2 G-5:4 F-5:2 D-5:2 B-4:4 "
       "C-5:2 E-5:2 G-5:4 E-5:2 G-5:2 C-5:4 "
       "A-4:8 r:2 C-5:2 B-4:2 A-4:2",
       all_parts},
      {"F G E E",
       "A-4:2 C-5:2 F-5:4 E-5:2 D-5:2 C-5:4 "
       "B-4:2 D-5:2 G-5:4 F-5:2 E-5:2 D-5:4 "
       "G#4:4 B-4:4 E-5:4 D-5:2 B-4:2 "
       "G#4:8 B-4:4 D-5:2 C-5:2",
       all_parts | with_fill},
      {"Am F C G",
       "E-5:12 D-5:2 C-5:2 C-5:12 A-4:4 G-4:8 C-5:4 E-5:4 D-5:12 r:4",
       with_lead | with_arp | with_chords | with_hat},
  };
  t.order = {0, 1, 2, 3, 4, 5, 1, 2};
  t.loop = 1;
  return t;
}

// appform 1: a slow, moody groove in D minor, 91 beats a minute. A syncopated bass, soft
// sixteenth hats with ghost notes, an electric-piano arpeggio and sparse phrases over
// Dm7 Bbmaj7 Gm7 A7; the bridge turns to Gm7 Am7 Bbmaj7 A7.
TunePlan midnight_modem() {
  TunePlan t;
  t.file = "appform/tunes/appform_1.tune";
  t.title = "midnight.modem -- kwz appform tune 1";
  t.about = "A slow, moody groove in D minor: syncopated bass, ghost-note hats, sparse phrases.";
  t.groove = {3,
              "R..R..O.R..R.F.-", 2,
              "0.1.2.3.4.3.2.1.", 4,
              "", 3,
              "x.....x...x.....", "....x.......x...", "....x.......x.xx", "x.oox.oox.oox.oo",
              "A-1", "C-4", "C-5", 3, 9};
  t.instruments = kit(
      {0, "bass", "mult=1 level=26 attack=15 decay=5 sustain=5 release=7 hold",
       "mult=1 level=0 attack=15 decay=3 sustain=3 release=7 hold", "feedback=4 fm"},
      {1, "lead", "mult=1 level=28 attack=12 decay=3 sustain=3 release=5 hold vib",
       "mult=1 level=2 attack=11 decay=2 sustain=2 release=5 hold vib", "feedback=4 fm"},
      {2, "epiano", "mult=1 level=30 attack=15 decay=7 sustain=9 release=6",
       "mult=1 level=8 attack=15 decay=4 sustain=6 release=6", "feedback=2 fm"},
      "mult=1 level=40 attack=4 decay=2 sustain=2 release=4 hold vib",
      "mult=1 level=14 attack=3 decay=1 sustain=2 release=4 hold vib", "feedback=1 fm");
  t.patterns = {
      {"Dm7 Bbmaj7 Gm7 A7", "r:64", with_chords | with_arp | with_hat},
      {"Dm7 Bbmaj7 Gm7 A7",
       "r:2 A-4:2 C-5:2 D-5:6 C-5:2 A-4:2 "
       "A-4:8 F-4:4 G-4:4 "
       "r:2 G-4:2 A#4:2 D-5:6 C-5:2 A#4:2 "
       "A-4:8 C#5:4 E-5:4",
       all_parts},
      {"Dm7 Bbmaj7 Gm7 A7",
       "F-5:6 E-5:2 D-5:4 C-5:4 "
       "D-5:6 C-5:2 A#4:4 A-4:4 "
       "A#4:4 A-4:2 G-4:2 F-4:4 G-4:4 "
       "E-4:4 G-4:4 A-4:8",
       all_parts | with_fill},
      {"Gm7 Am7 Bbmaj7 A7",
       "D-5:4 A#4:4 G-4:4 A#4:4 "
       "C-5:4 A-4:4 E-4:4 A-4:4 "
       "D-5:6 F-5:2 E-5:4 D-5:4 "
       "C#5:8 r:4 E-5:4",
       all_parts},
      {"Gm7 Am7 Bbmaj7 A7",
       "G-5:6 F-5:2 D-5:4 A#4:4 "
       "C-5:6 A-4:2 G-4:4 E-4:4 "
       "F-4:4 A-4:4 D-5:4 F-5:4 "
       "E-5:6 C#5:2 A-4:4 G-4:4",
       all_parts | with_fill},
  };
  t.order = {0, 1, 2, 3, 4, 2};
  t.loop = 1;
  return t;
}

// appform 2: a fast chiptune in G minor, 136 beats a minute and busy: a galloping octave
// bass, hi-hats in sixteenths, a bright arpeggio and a running lead over Gm Eb F D, with a
// bridge through Cm and a return to D before the theme.
TunePlan pixel_rush() {
  TunePlan t;
  t.file = "appform/tunes/appform_2.tune";
  t.title = "pixel.rush -- kwz appform tune 2";
  t.about = "A fast chiptune in G minor: galloping bass, sixteenth hats, running lead.";
  t.groove = {2,
              "R.ROR.ROR.ROR.RO", 2,
              "0123", 5,
              "", 4,
              "x.......x.x.....", "....x.......x...", "....x..x..x.xxxx", "xoxoxoxoxoxoxoxo",
              "A-1", "C-4", "C-5", 3, 8};
  // The bass's feedback stays below 7: at 7 a modulator this loud settles into a cycle of three
  // samples, a whistle at a third of the chip's rate (16.6 kHz) under every note; 6 keeps the buzz.
  t.instruments = kit(
      {0, "bass", "mult=1 level=16 attack=15 decay=5 sustain=7 release=9",
       "mult=1 level=0 attack=15 decay=4 sustain=5 release=9 hold", "feedback=6 fm"},
      {1, "lead", "mult=1 level=18 attack=15 decay=2 sustain=2 release=5 hold wave=1",
       "mult=1 level=3 attack=15 decay=1 sustain=1 release=6 hold wave=2", "feedback=6 fm"},
      {2, "arp", "mult=1 level=24 attack=15 decay=4 sustain=6 release=8 wave=1",
       "mult=1 level=10 attack=15 decay=4 sustain=6 release=8 wave=2", "feedback=5 fm"},
      "mult=1 level=32 attack=10 decay=2 sustain=4 release=6 hold",
      "mult=1 level=17 attack=10 decay=1 sustain=2 release=6 hold wave=1", "feedback=4 fm");
  t.patterns = {
      {"Gm Eb F D", "r:64", with_bass | with_arp | with_kick | with_hat},
      {"Gm Eb F D",
       "G-4:2 A#4:2 D-5:2 G-5:2 F-5:2 D-5:2 A#4:2 D-5:2 "
       "D#5:4 D-5:2 A#4:2 G-4:4 A#4:4 "
       "A-4:2 C-5:2 F-5:2 A-5:2 G-5:2 F-5:2 C-5:2 A-4:2 "
       "F#5:6 D-5:2 A-4:4 r:4",
       all_parts},
      {"Gm Eb F D",
       "D-5:4 A#4:2 G-4:2 D-5:2 G-5:2 A#5:4 "
       "G-5:4 D#5:2 A#4:2 G-5:2 F-5:2 D#5:4 "
       "F-5:4 C-5:2 A-4:2 C-5:2 F-5:2 A-5:4 "
       "F#5:2 A-5:2 F#5:2 D-5:2 A-4:4 F#4:4",
       all_parts | with_fill},
      {"Cm Gm Eb F",
       "C-5:4 D#5:2 G-5:2 D#5:2 C-5:2 G-4:4 "
       "A#4:4 D-5:2 G-5:2 D-5:2 A#4:2 G-4:4 "
       "G-4:2 A#4:2 D#5:2 G-5:2 A#5:4 G-5:4 "
       "A-5:4 F-5:2 C-5:2 A-4:4 C-5:4",
       all_parts},
      {"Cm Gm D D",
       "D#5:2 D-5:2 C-5:2 G-4:2 C-5:4 D#5:4 "
       "D-5:2 A#4:2 G-4:2 D-5:2 G-5:4 F-5:4 "
       "F#5:4 A-5:4 F#5:2 D-5:2 A-4:4 "
       "D-5:2 C-5:2 A#4:2 A-4:2 F#4:8",
       all_parts | with_fill},
      {"Gm Eb F D",
       "G-5:8 F-5:4 D-5:4 D#5:8 D-5:4 A#4:4 C-5:8 F-5:4 A-5:4 F#5:12 r:4",
       all_parts | with_fill},
  };
  t.order = {0, 1, 2, 3, 4, 5, 1, 2};
  t.loop = 1;
  return t;
}

// reqform: a funky vamp in E dorian, 91 beats a minute. A slap bass with octave pops and
// short notes, clavinet stabs on the off-beats, a hook over Em7 A7; the bridge walks
// Cmaj7 D7 Bm7 Em7 and Am7 D7 Gmaj7 B7 back to the vamp.
TunePlan funk_request() {
  TunePlan t;
  t.file = "reqform/tunes/reqform.tune";
  t.title = "funk.request -- kwz reqform tune";
  t.about = "A funky vamp in E dorian: slap bass, off-beat clavinet stabs, a brassy hook.";
  t.groove = {3,
              "R.-RO-R.R-RO-fO-", 2,
              "..0...1...0...2.", 4,
              ".x.-..x-.x.-..x-", 4,
              "x.....x...x..x..", "....x.......x...", "....x..x.x.xxxxx", "xoxoxoxoxoxoxoxo",
              "A-1", "C-4", "C-5", 3, 9};
  t.instruments = kit(
      {0, "slapbass", "mult=2 level=20 attack=15 decay=8 sustain=10 release=9",
       "mult=1 level=0 attack=15 decay=5 sustain=6 release=10", "feedback=5 fm"},
      {1, "brass", "mult=1 level=22 attack=12 decay=4 sustain=3 release=7 hold vib",
       "mult=1 level=1 attack=13 decay=2 sustain=1 release=7 hold vib", "feedback=5 fm"},
      {2, "guitar", "mult=3 level=26 attack=15 decay=9 sustain=12 release=12",
       "mult=1 level=7 attack=15 decay=8 sustain=12 release=12", "feedback=4 fm"},
      "mult=3 level=24 attack=15 decay=7 sustain=10 release=10",
      "mult=1 level=11 attack=15 decay=6 sustain=8 release=12 wave=1", "feedback=5 fm");
  t.patterns = {
      {"Em7 A7 Em7 A7", "r:64",
       with_bass | with_chords | with_kick | with_snare | with_hat},
      {"Em7 A7 Em7 A7",
       "r:2 E-4:2 G-4:2 A-4:2 B-4:2 r:2 D-5:2 B-4:2 "
       "C#5:4 B-4:2 A-4:2 G-4:4 E-4:4 "
       "r:2 E-4:2 G-4:2 A-4:2 B-4:2 D-5:2 E-5:4 "
       "C#5:2 E-5:2 C#5:2 B-4:2 A-4:4 r:4",
       all_parts},
      {"Em7 A7 Em7 A7",
       "E-5:2 r:2 D-5:2 B-4:2 D-5:2 E-5:2 G-5:4 "
       "F#5:4 E-5:2 C#5:2 A-4:4 B-4:4 "
       "G-4:2 A-4:2 B-4:2 D-5:2 B-4:2 A-4:2 G-4:2 E-4:2 "
       "A-4:6 C#5:2 E-5:4 r:4",
       all_parts | with_fill},
      {"Cmaj7 D7 Bm7 Em7",
       "G-4:4 B-4:4 E-5:6 D-5:2 "
       "C-5:4 A-4:2 F#4:2 A-4:4 D-5:4 "
       "B-4:6 A-4:2 F#4:4 D-4:4 "
       "E-4:8 r:4 G-4:2 A-4:2",
       all_parts},
      {"Am7 D7 Gmaj7 B7",
       "A-4:4 C-5:4 E-5:4 G-5:4 "
       "F#5:6 E-5:2 D-5:4 C-5:4 "
       "B-4:6 D-5:2 F#5:4 D-5:4 "
       "D#5:4 F#5:4 A-5:4 F#5:4",
       all_parts | with_fill},
  };
  t.order = {0, 1, 2, 3, 4, 2};
  t.loop = 1;
  return t;
}

}  // namespace

std::vector<TunePlan> compositions() {
  return {neon_boulevard(), midnight_modem(), pixel_rush(), funk_request()};
}
