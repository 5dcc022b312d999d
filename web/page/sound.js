// The page's sound: the session's stream of the chip's writes played by the page's own OPL2
// player (opl2.js) into Web Audio at the device's rate. Where the browser has an AudioWorklet
// the player runs on the audio thread; where it has not (older browsers, and pages served
// over plain http from an address other than this machine's, which browsers give no
// worklet) it runs here and its sound goes out in AudioBufferSourceNodes scheduled one after
// another a little ahead of the clock. The chip plays a jitter buffer of 80 ms behind the
// session's clock in the worklet (about 120 ms in buffers), in step with the picture.
'use strict';

(function () {
  const jitterSeconds = 0.08;
  // Without a worklet the chip is made a buffer at a time, up to aheadSeconds before it is
  // heard: it then runs only leadSeconds behind the session, and plays that much and the
  // schedule's length behind it (about 120 ms in all).
  const chunkFrames = 1024;
  const aheadSeconds = 0.06;
  const leadSeconds = 0.05;
  const Context = window.AudioContext || window.webkitAudioContext;

  let context = null, output = null, node = null, player = null, timer = 0;
  let pending = [];            // messages that came while the worklet was loading
  let playAt = 0;
  const state = { path: '', messages: 0, buffers: 0, restarts: 0 };

  // Fills the schedule up to aheadSeconds past the clock (no worklet).
  function schedule() {
    if (context === null || player === null || context.state !== 'running') return;
    const now = context.currentTime;
    if (playAt < now) playAt = now + 0.01;  // after a stall (a tab in the background): start again
    while (playAt < now + aheadSeconds) {
      const buffer = context.createBuffer(1, chunkFrames, context.sampleRate);
      player.render(buffer.getChannelData(0), chunkFrames);
      const source = context.createBufferSource();
      source.buffer = buffer;
      source.connect(output);
      source.start(playAt);
      playAt += buffer.duration;
      state.buffers++;
      state.restarts = player.restarts;
    }
  }

  function startScheduled() {
    player = new KwzOpl2.Player(context.sampleRate, leadSeconds);
    state.path = 'buffers';
    for (const m of pending) player.take(m, 0);
    pending = [];
    timer = setInterval(schedule, 10);
  }

  function startWorklet() {
    context.audioWorklet.addModule('page_constants.js')
      .then(() => context.audioWorklet.addModule('opl2.js'))
      .then(() => context.audioWorklet.addModule('opl2_worklet.js'))
      .then(() => {
        node = new AudioWorkletNode(context, 'kwz-opl2', {
          numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [1],
          processorOptions: { jitterSeconds },
        });
        node.connect(output);
        state.path = 'worklet';
        for (const m of pending) node.port.postMessage(m.buffer, [m.buffer]);
        pending = [];
      })
      .catch(() => startScheduled());
  }

  // Starts the sound (from a click or a key, so that the browser lets it play); false when this
  // browser has no Web Audio at all.
  function start() {
    if (context !== null) return true;
    if (!Context || typeof KwzOpl2 === 'undefined') return false;
    try {
      context = new Context({ latencyHint: 'interactive' });
    } catch (e) {
      return false;
    }
    output = context.createGain();
    output.connect(context.destination);
    if (context.state !== 'running') context.resume();
    if (context.audioWorklet && typeof AudioWorkletNode !== 'undefined') startWorklet();
    else startScheduled();
    return true;
  }

  // A sound message from the session (its first byte the message's type).
  function take(bytes) {
    if (context === null) return;
    state.messages++;
    const groups = bytes.slice(1);
    if (node !== null) node.port.postMessage(groups.buffer, [groups.buffer]);
    else if (player !== null) player.take(groups, 0);
    else pending.push(groups);
  }

  // Sound off: silence at once, and a fresh clock for the whole chip the session sends when it
  // comes on again.
  function setOn(on) {
    if (context === null) return;
    if (on) {
      context.resume();
      return;
    }
    context.suspend();
    pending = [];
    if (node !== null) node.port.postMessage('restart');
    if (player !== null) player = new KwzOpl2.Player(context.sampleRate, leadSeconds);
    playAt = 0;
  }

  function bell() {
    if (context === null) return;
    const tone = context.createOscillator();
    const level = context.createGain();
    tone.type = 'square';
    tone.frequency.value = 800;
    level.gain.value = 0.1;
    tone.connect(level);
    level.connect(output);
    tone.start();
    tone.stop(context.currentTime + 0.12);
  }

  function stop() {
    if (timer !== 0) clearInterval(timer);
    timer = 0;
  }

  window.KwzSound = { start, take, setOn, bell, stop, state };
})();
