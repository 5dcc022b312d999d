// The OPL2 FM chip, synthesised in the page from the register writes the session sends, and
// the player that turns the session's stream of writes into sound at the device's rate.
//
// The chip as its documentation describes it: 18 operators in 9 channels, each operator a
// phase generator (F-number, block, multiple, vibrato), an envelope generator (attack, decay,
// sustain, release, key scale rate, sustained or percussive) and a waveform read through a
// quarter-wave log-sine table and an exponential table, so that the envelope, the total level,
// the key scale level and the tremolo add up as attenuation before the one conversion back to
// a linear sample, at the chip's own rate (3.579545 MHz / 72). The rhythm mode's five drums
// from the operators of channels 6, 7 and 8 and a noise generator.
//
// Plain script: the page loads it with a <script> element, the AudioWorklet as a module (it
// then sets the global the processor reads), and Node with require() for the tests; each loads
// page_constants.js first, for the chip's rate.
'use strict';

(function () {
  const chipRate = globalThis.KwzConstants.opl2RateHz;

  // -log2(sin) over a quarter wave, in 1/256 of an octave; 2^(-x/256) back to 12 bits.
  const logSine = new Uint16Array(256);
  const exponent = new Uint16Array(256);
  for (let i = 0; i < 256; i++) {
    logSine[i] = Math.round(-Math.log2(Math.sin((i + 0.5) * Math.PI / 512)) * 256);
    exponent[i] = Math.round(4095 * Math.pow(2, -i / 256));
  }
  const silentAttenuation = 0x1FFF;

  // The multiple's factor, doubled (0 is a half).
  const multipleTimesTwo = [1, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 20, 24, 24, 30, 30];
  // Key scale level at block 7, in 0.375 dB, by the F-number's top four bits; 3 dB less a block.
  const keyScaleTable = [0, 24, 32, 37, 40, 43, 45, 47, 48, 50, 51, 52, 53, 54, 55, 56];
  // The register's two bits as a shift of that table into envelope steps (0.1875 dB): none,
  // 3 dB an octave, 1.5 dB an octave, 6 dB an octave.
  const keyScaleShift = [-1, 1, 0, 2];
  // Vibrato: eight steps of 1024 samples (6.1 Hz), as a share of the F-number's deviation.
  const vibratoSteps = [0, 0.5, 1, 0.5, 0, -0.5, -1, -0.5];
  const vibratoStepSamples = 1024;
  // Tremolo: a triangle of 13440 samples (3.7 Hz), 4.8 dB deep or 1 dB.
  const tremoloPeriod = 13440;
  const envelopeStepDb = 0.1875;
  const tremoloDeep = 4.8 / envelopeStepDb, tremoloShallow = 1.0 / envelopeStepDb;

  // Envelope times at the slowest rate (1, no key scaling): attack 0 to full in 2826.24 ms,
  // decay and release over the whole 96 dB (512 steps) in 39280.64 ms; each rate step of four
  // halves the time, the key scale offset shortens it by quarters in between.
  const decayStepsPerSample = 512 / (39.28064 * chipRate) / 2;
  // The attack approaches full level as the chip's does: each step takes a share of the
  // attenuation left plus a little; the constant makes the whole climb take its time.
  const attackBias = 8;
  const attackSharePerSample = Math.log((511 + attackBias) / attackBias) / (2.82624 * chipRate) / 2;

  const stage = { off: 0, attack: 1, decay: 2, sustain: 3, release: 4 };

  function rateSpeed(rate) {  // 2^(rate/4), the quarters linear, saturating at 60
    if (rate >= 60) return 32768;
    return Math.pow(2, rate >> 2) * (1 + (rate & 3) / 4);
  }

  function Operator() {
    this.am = false; this.vibrato = false; this.sustained = false; this.keyScaleRate = false;
    this.multiple = 1; this.keyScaleLevel = 0; this.totalLevel = 0;
    this.attack = 0; this.decay = 0; this.sustainLevel = 0; this.release = 0; this.waveform = 0;
    this.phase = 0; this.envelope = 511; this.stage = stage.off; this.keyed = false;
    this.keyScale = 0;      // attenuation from the key scale level, envelope steps
    this.rateOffset = 0;    // the key scale rate's addition to each rate
    this.attackShare = 0; this.decayStep = 0; this.releaseStep = 0;
    this.out = 0; this.previous = 0;  // the last two outputs (the modulator's feedback)
  }

  function Chip() {
    this.operators = [];
    for (let i = 0; i < 18; i++) this.operators.push(new Operator());
    this.fnumber = new Uint16Array(9);
    this.block = new Uint8Array(9);
    this.keyOn = new Uint8Array(9);
    this.feedback = new Uint8Array(9);
    this.additive = new Uint8Array(9);
    this.reset();
  }

  // The operator numbers of a channel: modulator, carrier.
  function modulatorOf(channel) { return Math.floor(channel / 3) * 6 + (channel % 3); }

  // The operator an operator register's offset addresses, or -1 (0x06, 0x07, 0x0E, 0x0F...).
  function operatorAt(offset) {
    const group = offset >> 3, at = offset & 7;
    if (group > 2 || at > 5) return -1;
    return group * 6 + at;
  }
  function channelOfOperator(n) { return Math.floor(n / 6) * 3 + (n % 6) % 3; }

  Chip.prototype.reset = function () {
    for (let i = 0; i < 18; i++) this.operators[i] = new Operator();
    this.fnumber.fill(0); this.block.fill(0); this.keyOn.fill(0);
    this.feedback.fill(0); this.additive.fill(0);
    this.waveformSelect = false; this.noteSelect = false;
    this.deepTremolo = false; this.deepVibrato = false; this.rhythm = false; this.drums = 0;
    this.sample = 0;     // samples made since the reset: the tremolo's and vibrato's clock
    this.noise = 1;      // a 23-bit shift register
    for (let n = 0; n < 18; n++) this.operatorChanged(n);
  };

  Chip.prototype.operatorChanged = function (n) {
    const op = this.operators[n], channel = channelOfOperator(n);
    const fnumber = this.fnumber[channel], block = this.block[channel];
    const keyScaleNumber = (block << 1) | ((fnumber >> (this.noteSelect ? 8 : 9)) & 1);
    op.rateOffset = op.keyScaleRate ? keyScaleNumber : keyScaleNumber >> 2;
    const rate = (r) => (r === 0 ? 0 : Math.min(63, 4 * r + op.rateOffset));
    op.attackRate = rate(op.attack);
    op.attackShare = op.attackRate === 0 ? 0 : attackSharePerSample * rateSpeed(op.attackRate);
    op.decayStep = op.decay === 0 ? 0 : decayStepsPerSample * rateSpeed(rate(op.decay));
    op.releaseStep = op.release === 0 ? 0 : decayStepsPerSample * rateSpeed(rate(op.release));
    const shift = keyScaleShift[op.keyScaleLevel];
    let level = keyScaleTable[fnumber >> 6] - 8 * (7 - block);
    if (level < 0 || shift < 0) level = 0;
    op.keyScale = level << shift;
    op.base = op.totalLevel * 4 + op.keyScale;
  };

  function keyOperator(op, on) {
    if (on === op.keyed) return;
    op.keyed = on;
    if (on) {
      op.phase = 0;
      op.stage = stage.attack;
      if (op.attackRate >= 60) {
        op.envelope = 0;
        op.stage = stage.decay;
      }
    } else if (op.stage !== stage.off) {
      op.stage = stage.release;
    }
  }

  Chip.prototype.keyChannel = function (channel) {
    const m = modulatorOf(channel);
    let modOn = this.keyOn[channel] !== 0, carOn = modOn;
    if (this.rhythm) {
      const d = this.drums;
      if (channel === 6) { modOn = modOn || (d & 0x10) !== 0; carOn = modOn; }
      if (channel === 7) { modOn = modOn || (d & 0x01) !== 0; carOn = carOn || (d & 0x08) !== 0; }
      if (channel === 8) { modOn = modOn || (d & 0x04) !== 0; carOn = carOn || (d & 0x02) !== 0; }
    }
    keyOperator(this.operators[m], modOn);
    keyOperator(this.operators[m + 3], carOn);
  };

  Chip.prototype.write = function (reg, value) {
    reg &= 0xFF;
    value &= 0xFF;
    if (reg === 0x01) {
      this.waveformSelect = (value & 0x20) !== 0;
      return;
    }
    if (reg === 0x08) {
      this.noteSelect = (value & 0x40) !== 0;
      for (let n = 0; n < 18; n++) this.operatorChanged(n);
      return;
    }
    if (reg === 0xBD) {
      this.deepTremolo = (value & 0x80) !== 0;
      this.deepVibrato = (value & 0x40) !== 0;
      this.rhythm = (value & 0x20) !== 0;
      this.drums = value & 0x1F;
      for (let c = 6; c < 9; c++) this.keyChannel(c);
      return;
    }
    const high = reg & 0xE0;
    if (high >= 0x20 && high <= 0x80 || high === 0xE0) {
      const n = operatorAt(reg & 0x1F);
      if (n < 0) return;
      const op = this.operators[n];
      switch (high) {
        case 0x20:
          op.am = (value & 0x80) !== 0;
          op.vibrato = (value & 0x40) !== 0;
          op.sustained = (value & 0x20) !== 0;
          op.keyScaleRate = (value & 0x10) !== 0;
          op.multiple = value & 15;
          break;
        case 0x40:
          op.keyScaleLevel = value >> 6;
          op.totalLevel = value & 63;
          break;
        case 0x60:
          op.attack = value >> 4;
          op.decay = value & 15;
          break;
        case 0x80:
          op.sustainLevel = value >> 4;
          op.release = value & 15;
          break;
        case 0xE0:
          op.waveform = value & 3;
          break;
        default: break;
      }
      this.operatorChanged(n);
      return;
    }
    const channel = reg & 0x0F;
    if (channel > 8) return;
    if (high === 0xA0 && (reg & 0xF0) === 0xA0) {
      this.fnumber[channel] = (this.fnumber[channel] & 0x300) | value;
    } else if ((reg & 0xF0) === 0xB0) {
      this.fnumber[channel] = (this.fnumber[channel] & 0xFF) | ((value & 3) << 8);
      this.block[channel] = (value >> 2) & 7;
      this.keyOn[channel] = (value >> 5) & 1;
      this.keyChannel(channel);
    } else if ((reg & 0xF0) === 0xC0) {
      this.feedback[channel] = (value >> 1) & 7;
      this.additive[channel] = value & 1;
      return;
    } else {
      return;
    }
    const m = modulatorOf(channel);
    this.operatorChanged(m);
    this.operatorChanged(m + 3);
  };

  // The envelope one sample on; its attenuation in steps of 0.1875 dB.
  function stepEnvelope(op) {
    switch (op.stage) {
      case stage.attack:
        op.envelope -= (op.envelope + attackBias) * op.attackShare;
        if (op.envelope <= 0) {
          op.envelope = 0;
          op.stage = stage.decay;
        }
        break;
      case stage.decay: {
        const floor = op.sustainLevel === 15 ? 496 : op.sustainLevel * 16;
        if (op.envelope >= floor) {
          op.stage = op.sustained ? stage.sustain : stage.release;
        } else {
          op.envelope = Math.min(floor, op.envelope + op.decayStep);
        }
        break;
      }
      case stage.sustain: break;
      case stage.release:
        op.envelope += op.releaseStep;
        if (op.envelope >= 511) {
          op.envelope = 511;
          op.stage = stage.off;
        }
        break;
      default: break;
    }
  }

  // An operator's output at a phase (in 1/1024 of a cycle) and an attenuation (envelope steps).
  function wave(waveform, phase, attenuation) {
    phase &= 1023;
    const quarter = phase & 255;
    let index = (phase & 256) !== 0 ? 255 - quarter : quarter;
    let negative = (phase & 512) !== 0;
    switch (waveform) {
      case 1: if (negative) return 0; break;
      case 2: negative = false; break;
      case 3:
        if ((phase & 256) !== 0) return 0;
        index = quarter;
        negative = false;
        break;
      default: break;
    }
    const total = logSine[index] + (attenuation << 3);
    if (total >= silentAttenuation) return 0;
    const value = exponent[total & 255] >> (total >> 8);
    return negative ? -value : value;
  }

  Chip.prototype.attenuation = function (op, tremolo) {
    let a = (op.envelope | 0) + op.base + (op.am ? tremolo : 0);
    return a > 511 ? 511 : a;
  };

  Chip.prototype.advancePhase = function (op, channel, vibrato) {
    let f = this.fnumber[channel];
    if (op.vibrato) f += f * vibrato;
    op.phase = (op.phase + ((f * (1 << this.block[channel])) * multipleTimesTwo[op.multiple])) % 2097152;
    return Math.floor(op.phase / 2048);
  };

  // One operator pair as a melodic channel: the modulator with its feedback, then the carrier.
  Chip.prototype.melodic = function (channel, tremolo, vibrato) {
    const m = modulatorOf(channel);
    const mod = this.operators[m], car = this.operators[m + 3];
    const fb = this.feedback[channel];
    const modPhase = this.advancePhase(mod, channel, vibrato);
    const carPhase = this.advancePhase(car, channel, vibrato);
    if (mod.stage === stage.off && car.stage === stage.off) {
      mod.previous = mod.out = 0;
      return 0;
    }
    const feedback = fb === 0 ? 0 : (mod.out + mod.previous) >> (9 - fb);
    const modOut = this.waveOf(mod, modPhase + feedback, tremolo);
    mod.previous = mod.out;
    mod.out = modOut;
    if (this.additive[channel]) return modOut + this.waveOf(car, carPhase, tremolo);
    return this.waveOf(car, carPhase + modOut, tremolo);
  };

  Chip.prototype.waveOf = function (op, phase, tremolo) {
    if (op.stage === stage.off) return 0;
    return wave(this.waveformSelect ? op.waveform : 0, phase, this.attenuation(op, tremolo));
  };

  // The rhythm mode's channels 6..8: the bass drum a melodic pair, the tom a lone operator;
  // the hi-hat, snare and cymbal sound their envelopes at the waveform's peak, the sign from a
  // square of the two metallic operators' phases and the noise.
  Chip.prototype.drumChannels = function (tremolo, vibrato) {
    let sum = 2 * this.melodic(6, tremolo, vibrato);
    const hat = this.operators[13], tom = this.operators[14];
    const snare = this.operators[16], cymbal = this.operators[17];
    const p7 = this.advancePhase(hat, 7, vibrato);
    this.advancePhase(snare, 7, vibrato);
    const tomPhase = this.advancePhase(tom, 8, vibrato);
    const p8 = this.advancePhase(cymbal, 8, vibrato);
    const noise = this.noise & 1;
    // The metallic square: high bits of the hi-hat's and the cymbal's phases combined.
    const metal = ((((p7 >> 2) ^ (p7 >> 7)) | (p7 >> 3) | ((p8 >> 3) ^ (p8 >> 5))) & 1);
    sum += 2 * this.waveOf(tom, tomPhase, tremolo);
    sum += 2 * this.waveOf(hat, (metal ^ noise) ? 0x300 : 0x100, tremolo);
    sum += 2 * this.waveOf(snare, (((p7 >> 8) & 1) ^ noise) ? 0x300 : 0x100, tremolo);
    sum += 2 * this.waveOf(cymbal, metal ? 0x300 : 0x100, tremolo);
    return sum;
  };

  // The chip's next sample: the nine channels summed as its accumulator does, clipped to 16 bits.
  Chip.prototype.next = function () {
    const t = this.sample % tremoloPeriod;
    const triangle = t < tremoloPeriod / 2 ? t / (tremoloPeriod / 2) : 2 - t / (tremoloPeriod / 2);
    const tremolo = Math.floor(triangle * (this.deepTremolo ? tremoloDeep : tremoloShallow));
    const vibrato = vibratoSteps[Math.floor(this.sample / vibratoStepSamples) & 7] / (this.deepVibrato ? 128 : 256);
    let sum = 0;
    const melodicChannels = this.rhythm ? 6 : 9;
    for (let c = 0; c < melodicChannels; c++) sum += this.melodic(c, tremolo, vibrato);
    if (this.rhythm) sum += this.drumChannels(tremolo, vibrato);
    for (let n = 0; n < 18; n++) {
      const op = this.operators[n];
      if (op.stage !== stage.off) stepEnvelope(op);
    }
    const bit = ((this.noise >> 22) ^ (this.noise >> 8)) & 1;
    this.noise = ((this.noise << 1) | bit) & 0x7FFFFF;
    this.sample++;
    return sum > 32767 ? 32767 : (sum < -32768 ? -32768 : sum);
  };

  // The session's stream as the page receives it: groups of writes, each a u32 sample of the
  // session's chip clock, a u8 count and that many (register, value) pairs; register 0, which
  // the chip lacks, stands for the chip's reset. Calls take(sample, register, value) for each.
  function readRegisterMessage(bytes, from, take) {
    let o = from;
    while (o + 5 <= bytes.length) {
      const sample = (bytes[o] | (bytes[o + 1] << 8) | (bytes[o + 2] << 16) | (bytes[o + 3] << 24)) >>> 0;
      const count = bytes[o + 4];
      o += 5;
      if (o + 2 * count > bytes.length) break;
      for (let i = 0; i < count; i++, o += 2) take(sample, bytes[o], bytes[o + 1]);
    }
  }

  // The player: the chip run on the session's clock, a little behind it, its writes applied at
  // their samples, resampled to the device's rate (cubic interpolation), with the sound card's
  // coupling (a high-pass of 5 Hz) as the program's own output has it.
  //
  // The session's clock is known from the writes themselves: each group is sent as it happens,
  // so a group's sample is the session's present when it arrives. The player keeps the chip a
  // jitter buffer behind the latest that has arrived: the lead it sees, smoothed, steers the
  // chip's speed by at most 0.3 % (5 cents, below what an ear hears in a tune), enough for two
  // clocks that drift apart; a lead lost (writes come late) or far too long (a tab put to
  // sleep) starts the chip again a jitter buffer behind the latest.
  function Player(deviceRate, jitterSeconds) {
    this.chip = new Chip();
    this.deviceRate = deviceRate;
    this.step = chipRate / deviceRate;
    this.jitter = jitterSeconds * chipRate;
    this.events = [];      // [sample, register, value] in order
    this.eventAt = 0;
    this.position = -1;    // the session's sample the chip makes next; -1 before the first write
    this.fraction = 0;
    this.history = new Float64Array(4);  // the last four chip samples, oldest first
    this.lead = null;      // the smoothed lead of the latest arrival over the chip
    this.speed = 1;
    this.couplingPole = Math.exp(-2 * Math.PI * 5 / chipRate);
    this.couplingIn = 0;
    this.couplingOut = 0;
    this.followClock = true;
    this.restarts = 0;
  }

  Player.prototype.take = function (bytes, from) {
    let latest = -1;
    readRegisterMessage(bytes, from, (sample, reg, value) => {
      this.events.push([sample, reg, value]);
      latest = sample;
    });
    if (latest < 0) return;
    if (this.position < 0) {
      this.position = this.followClock ? Math.max(0, latest - this.jitter) : 0;
      return;
    }
    if (!this.followClock) return;
    const lead = latest - this.position;
    if (lead < 0 || lead > 4 * this.jitter) {
      this.position = Math.max(0, latest - this.jitter);
      this.lead = null;
      this.speed = 1;
      this.restarts++;
      return;
    }
    this.lead = this.lead === null ? lead : this.lead + (lead - this.lead) * 0.1;
    const error = (this.lead - this.jitter) / (5 * chipRate);  // made up over five seconds
    this.speed = 1 + Math.max(-0.003, Math.min(0.003, error));
  };

  Player.prototype.chipSample = function () {
    const chip = this.chip;
    const events = this.events;
    while (this.eventAt < events.length && events[this.eventAt][0] <= this.position) {
      const e = events[this.eventAt++];
      if (e[1] === 0) chip.reset();
      else chip.write(e[1], e[2]);
    }
    if (this.eventAt > 4096) {
      events.splice(0, this.eventAt);
      this.eventAt = 0;
    }
    this.position++;
    const x = chip.next();
    const y = x - this.couplingIn + this.couplingPole * this.couplingOut;
    this.couplingIn = x;
    this.couplingOut = y;
    return y;
  };

  // Fills out (a Float32Array) with the next samples at the device's rate, in -1..1.
  Player.prototype.render = function (out, n) {
    const h = this.history;
    if (this.position < 0) {
      out.fill(0, 0, n);
      return;
    }
    const step = this.step * this.speed;
    for (let i = 0; i < n; i++) {
      while (this.fraction >= 1) {
        h[0] = h[1]; h[1] = h[2]; h[2] = h[3];
        h[3] = this.chipSample();
        this.fraction -= 1;
      }
      // Catmull-Rom between h[1] and h[2].
      const t = this.fraction;
      const a = h[0], b = h[1], c = h[2], d = h[3];
      const v = b + 0.5 * t * (c - a + t * (2 * a - 5 * b + 4 * c - d + t * (3 * (b - c) + d - a)));
      out[i] = (v > 32767 ? 32767 : (v < -32768 ? -32768 : v)) / 32768;
      this.fraction += step;
    }
  };

  const api = { chipRate, Chip, Player, readRegisterMessage };
  if (typeof module !== 'undefined' && module.exports) module.exports = api;
  else globalThis.KwzOpl2 = api;
})();
