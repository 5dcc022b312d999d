// The page's OPL2 synthesiser (web/page/opl2.js) against the program's own sound: each tune in
// the tree rendered by tune_render to a WAV file and, from the same run, to the register
// stream a web session sends its page; the page's player makes the sound from that stream at a
// device's 48 kHz, and the two are compared: the RMS level within 1 dB, the third-octave band
// profile (dB) correlated at 0.95 or better, the semitone profile at 0.9, the loudness over time (20 ms windows) correlated
// at 0.9 or better, and no sample of the page's at full scale.
//
// Beside the programs' tunes, fixture tunes (compiled by tune_compiler) play what those may
// leave out: tremolo, key scale rate and levels, all four waveforms, the additive connection,
// slides, the rhythm mode's drums.
//
//   node opl2_fidelity_test.js TUNE_RENDER SOURCE_DIR SCRATCH_DIR PAGE_CONSTANTS [TUNE_COMPILER FIXTURE.tune...]
// (PAGE_CONSTANTS: the build's page_constants.js, which the page loads before opl2.js)
'use strict';

const fs = require('fs');
const path = require('path');
const { execFileSync } = require('child_process');

const [tuneRender, sourceDir, scratchBase, pageConstants, tuneCompiler, ...fixtures] = process.argv.slice(2);
if (!tuneRender || !sourceDir || !scratchBase || !pageConstants) {
  console.error('usage: node opl2_fidelity_test.js TUNE_RENDER SOURCE_DIR SCRATCH_DIR PAGE_CONSTANTS');
  process.exit(2);
}
require(path.resolve(pageConstants));
const { Player, chipRate } = require(path.resolve(sourceDir, 'web/page/opl2.js'));
const deviceRate = 48000;
const seconds = 50, fadeAt = 44;

function readWav(file) {
  const b = fs.readFileSync(file);
  if (b.toString('latin1', 0, 4) !== 'RIFF' || b.readUInt16LE(22) !== 1 || b.readUInt32LE(24) !== chipRate)
    throw new Error(file + ': not the mono 16-bit WAV of the chip\'s rate');
  const n = b.readUInt32LE(40) / 2;
  const out = new Float32Array(n);
  for (let i = 0; i < n; i++) out[i] = b.readInt16LE(44 + 2 * i) / 32768;
  return out;
}

function playStream(file, samples) {
  const b = fs.readFileSync(file);
  const player = new Player(deviceRate, 0.08);
  player.followClock = false;  // the whole run's stream is here at once: the chip keeps its time
  let messages = 0;
  for (let o = 0; o + 4 <= b.length;) {
    const n = b.readUInt32LE(o);
    const bytes = new Uint8Array(b.buffer, b.byteOffset + o + 4, n);
    if (bytes[0] !== globalThis.KwzConstants.pageMessage.sound) throw new Error('not a sound message');
    player.take(bytes, 1);
    messages++;
    o += 4 + n;
  }
  const out = new Float32Array(samples);
  player.render(out, samples);
  return { out, messages, bytes: b.length - 4 * messages };
}

function rms(x) {
  let s = 0;
  for (let i = 0; i < x.length; i++) s += x[i] * x[i];
  return Math.sqrt(s / x.length);
}

function fft(re, im) {
  const n = re.length;
  for (let i = 1, j = 0; i < n; i++) {
    let bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) {
      [re[i], re[j]] = [re[j], re[i]];
      [im[i], im[j]] = [im[j], im[i]];
    }
  }
  for (let len = 2; len <= n; len <<= 1) {
    const a = -2 * Math.PI / len, wr = Math.cos(a), wi = Math.sin(a);
    for (let i = 0; i < n; i += len) {
      let cr = 1, ci = 0;
      for (let k = 0; k < len / 2; k++) {
        const ur = re[i + k], ui = im[i + k];
        const vr = re[i + k + len / 2] * cr - im[i + k + len / 2] * ci;
        const vi = re[i + k + len / 2] * ci + im[i + k + len / 2] * cr;
        re[i + k] = ur + vr; im[i + k] = ui + vi;
        re[i + k + len / 2] = ur - vr; im[i + k + len / 2] = ui - vi;
        const t = cr * wr - ci * wi;
        ci = cr * wi + ci * wr;
        cr = t;
      }
    }
  }
}

// Welch's power spectrum (Hann windows of 8192, half overlapped) summed into bands of 1/perOctave
// of an octave from 2^lowest kHz to 16 kHz, in dB: third octaves from 31.5 Hz as the measure
// of the tone's colour, semitones from 250 Hz (where a band holds a few of the bins) as a check
// of the pitches.
function bandProfile(x, rate, perOctave, lowest) {
  const n = 8192;
  const power = new Float64Array(n / 2);
  const re = new Float64Array(n), im = new Float64Array(n);
  let segments = 0;
  for (let at = 0; at + n <= x.length; at += n / 2, segments++) {
    for (let i = 0; i < n; i++) {
      re[i] = x[at + i] * (0.5 - 0.5 * Math.cos(2 * Math.PI * i / n));
      im[i] = 0;
    }
    fft(re, im);
    for (let k = 0; k < n / 2; k++) power[k] += re[k] * re[k] + im[k] * im[k];
  }
  const bands = [];
  for (let b = lowest * perOctave; b <= 4 * perOctave; b++) {
    const centre = 1000 * Math.pow(2, b / perOctave);
    const lo = centre * Math.pow(2, -0.5 / perOctave), hi = centre * Math.pow(2, 0.5 / perOctave);
    let sum = 0;
    for (let k = Math.ceil(lo * n / rate); k < hi * n / rate && k < n / 2; k++) sum += power[k];
    bands.push(10 * Math.log10(sum / segments / n + 1e-20));
  }
  return bands;
}

function correlation(a, b) {
  const n = Math.min(a.length, b.length);
  let ma = 0, mb = 0;
  for (let i = 0; i < n; i++) { ma += a[i]; mb += b[i]; }
  ma /= n; mb /= n;
  let ab = 0, aa = 0, bb = 0;
  for (let i = 0; i < n; i++) {
    ab += (a[i] - ma) * (b[i] - mb);
    aa += (a[i] - ma) * (a[i] - ma);
    bb += (b[i] - mb) * (b[i] - mb);
  }
  return aa > 0 && bb > 0 ? ab / Math.sqrt(aa * bb) : 0;
}

// RMS in windows of 20 ms, in dB (floored at -80).
function loudness(x, rate) {
  const w = Math.round(rate * 0.02), out = [];
  for (let at = 0; at + w <= x.length; at += w) {
    let s = 0;
    for (let i = at; i < at + w; i++) s += x[i] * x[i];
    out.push(Math.max(-80, 10 * Math.log10(s / w + 1e-20)));
  }
  return out;
}

const db = (v) => 20 * Math.log10(v);
const scratch = fs.mkdtempSync(path.join(scratchBase, 'opl2-fidelity-'));
const tunes = execFileSync(tuneRender, ['--list']).toString().split('\n').filter((t) => t);
for (const f of fixtures) {
  const hsc = path.join(scratch, path.basename(f, '.tune') + '.hsc');
  execFileSync(tuneCompiler, [f, hsc]);
  tunes.push(hsc);
}
let failures = 0;
function check(ok, what) {
  if (!ok) {
    console.log('FAILED: ' + what);
    failures++;
  }
}
if (tunes.length === 0) check(false, 'tune_render names no tunes');

console.log('tune        native RMS   page RMS   diff    bands r  semitones r  loudness r   peak     stream');
for (const tune of tunes) {
  const name = path.basename(tune, '.hsc');
  const wav = path.join(scratch, name + '.wav'), reg = path.join(scratch, name + '.reg');
  execFileSync(tuneRender, [tune, wav, String(seconds), String(fadeAt), '--registers', reg]);
  const native = readWav(wav);
  const page = playStream(reg, Math.floor(native.length * deviceRate / chipRate));
  const nativeRms = rms(native), pageRms = rms(page.out);
  const bands = correlation(bandProfile(native, chipRate, 3, -5), bandProfile(page.out, deviceRate, 3, -5));
  const notes = correlation(bandProfile(native, chipRate, 12, -2), bandProfile(page.out, deviceRate, 12, -2));
  // Over the same moments: the page's windows are of the device's rate, the native's of the chip's.
  const loud = correlation(loudness(native, chipRate), loudness(page.out, deviceRate));
  let peak = 0;
  for (let i = 0; i < page.out.length; i++) peak = Math.max(peak, Math.abs(page.out[i]));
  const rate = page.bytes / seconds;
  console.log(`${name.slice(0, 10).padEnd(10)} ${db(nativeRms).toFixed(2).padStart(8)} dB ${db(pageRms).toFixed(2).padStart(8)} dB ` +
              `${(db(pageRms) - db(nativeRms)).toFixed(2).padStart(6)}  ${bands.toFixed(3).padStart(8)} ${notes.toFixed(3).padStart(11)} ` +
              `${loud.toFixed(3).padStart(11)}  ${db(peak).toFixed(2).padStart(6)} dB  ${rate.toFixed(0)} B/s`);
  check(nativeRms > 0.01, name + ': the native render is nearly silent');
  check(Math.abs(db(pageRms) - db(nativeRms)) <= 1, name + ': RMS level differs by more than 1 dB');
  check(bands >= 0.95, name + ': band profile correlation under 0.95');
  check(notes >= 0.9, name + ': semitone band profile correlation under 0.9 (a pitch astray)');
  check(loud >= 0.9, name + ': loudness over time correlation under 0.9');
  check(peak < 32767 / 32768, name + ': the page\'s sound clips');
  check(page.messages > seconds * 5, name + ': too few sound messages for a tune');
}
fs.rmSync(scratch, { recursive: true, force: true });
process.exit(failures === 0 ? 0 : 1);
