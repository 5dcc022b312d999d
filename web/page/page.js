// The page of kwz on the web: draws the session's VGA text mode on a 720x400 canvas exactly as
// the program's window does (machine/scan_out.cpp: the start address, the preset row scan, the
// cursor on its scan lines, both blinks, the DAC's 6-bit colours), sends the keys, hands the
// chip's writes to the sound (sound.js). The picture fits any screen; keys come from a keyboard,
// from a phone's on-screen keyboard through a text field, and from a row of buttons on touch
// screens. The messages are those of hosts/web/page_protocol.h; a change of their layout there
// is a change here. The numbers (the geometry, the attribute map, the named keys, the messages'
// numbers) come from page_constants.js, which the build writes from the C++.
'use strict';

(function () {
  const facts = KwzConstants;
  const width = facts.frameWidth, height = facts.frameHeight, aspectHeight = facts.aspectHeight;
  const columns = facts.columns, cellWidth = facts.glyphWidth, cellHeight = facts.glyphHeight;
  const memoryCells = facts.textMemoryCells;  // where the scan-out wraps
  const glyphCount = facts.glyphCount, dacComponents = facts.dacComponents;
  const attributeToDac = facts.attributeToDac;
  const namedKeys = facts.namedKeys;  // by the browser's name of the key
  const message = facts.pageMessage, toSession = facts.visitorMessage, part = facts.framePart;
  const modifier = facts.keyModifier;
  const dacMax = facts.dacLevels.length - 1;  // 63: a component has 6 bits

  const canvas = document.getElementById('vga');
  canvas.width = width;
  canvas.height = height;
  const context = canvas.getContext('2d', { alpha: false });
  const image = context.createImageData(width, height);
  const pixels = new Uint32Array(image.data.buffer);
  const overlay = document.getElementById('overlay');
  const startButton = document.getElementById('start');
  const note = document.getElementById('note');
  const soundButton = document.getElementById('sound');
  const aspectBox = document.getElementById('aspect');
  const status = document.getElementById('status');
  const soundNote = document.getElementById('sound-note');
  const typing = document.getElementById('typing');
  const keyRow = document.getElementById('keys');
  const savedLine = document.getElementById('saved');

  // What the session has sent: screen memory, the DAC, the CRT controller, the glyphs.
  const memory = new Uint8Array(memoryCells * 2);
  const dac = new Uint8Array(dacComponents);
  const dacBefore = new Uint8Array(dacComponents);
  const dacStep = new Int8Array(dacComponents);  // each component's change in the last frame that changed the DAC
  const glyphs = new Uint16Array(glyphCount * cellHeight);
  const colours = new Uint32Array(dacComponents / 3);
  const crt = { start: 0, preset: 0, cursor: 0, cursorStart: 32, cursorEnd: 0, frame: 0 };
  let haveGlyphs = false, drawPending = false, drawn = 0;
  let socket = null, started = false, ended = false, opened = false;

  // For tests and the curious: what the page has drawn and heard.
  const state = {
    frame: -1, drawn: 0, soundPackets: 0, ended: '', program: '', sound: KwzSound.state, sessions: 0,
    saved: null, scale: 0,
  };
  window.kwz = state;

  // The DAC's converter: a 6-bit component to 8 bits.
  function widen(v) {
    return facts.dacLevels[v & dacMax];
  }

  function draw() {
    drawPending = false;
    if (!haveGlyphs) return;
    for (let i = 0; i < colours.length; i++)  // ImageData's bytes are R, G, B, A: little-endian 0xAABBGGRR
      colours[i] = (0xFF000000 | (widen(dac[i * 3 + 2]) << 16) | (widen(dac[i * 3 + 1]) << 8) | widen(dac[i * 3])) >>> 0;
    const preset = crt.preset % cellHeight;  // the row scan counter's four bits in a 16-line mode
    const cursorShown = crt.cursorStart <= crt.cursorEnd && (crt.frame & facts.cursorBlinkBit) === 0;
    const blinkOn = (crt.frame & facts.characterBlinkBit) === 0;
    const cursorBits = (1 << cellWidth) - 1, leftmost = 1 << (cellWidth - 1);
    let p = 0;
    for (let y = 0; y < height; y++) {
      const line = preset + y;
      const glyphLine = line % cellHeight;
      const rowAddress = crt.start + Math.floor(line / cellHeight) * columns;
      const cursorLine = cursorShown && glyphLine >= crt.cursorStart && glyphLine <= crt.cursorEnd;
      for (let column = 0; column < columns; column++) {
        const address = (rowAddress + column) % memoryCells;
        const code = memory[address * 2], attribute = memory[address * 2 + 1];
        const fg = colours[attributeToDac[attribute & 15]];
        const bg = colours[attributeToDac[(attribute >> 4) & 7]];
        let bits = glyphs[code * cellHeight + glyphLine];
        if ((attribute & 0x80) !== 0 && !blinkOn) bits = 0;
        if (cursorLine && address === crt.cursor) bits = cursorBits;
        for (let x = 0; x < cellWidth; x++) pixels[p++] = (bits & (leftmost >> x)) !== 0 ? fg : bg;
      }
    }
    context.putImageData(image, 0, 0);
    state.frame = crt.frame;
    state.drawn = ++drawn;
  }

  function drawSoon() {
    if (drawPending) return;
    drawPending = true;
    requestAnimationFrame(draw);
  }

  // The hello: the cell's width and height, the glyphs' rows, the program's name.
  function takeHello(bytes, view) {
    for (let i = 0; i < glyphs.length; i++) glyphs[i] = view.getUint16(3 + i * 2, true);
    haveGlyphs = true;
    state.program = new TextDecoder().decode(bytes.subarray(3 + glyphs.length * 2));
    if (state.program) document.title = state.program + ' (kwz)';
  }

  function takeFrame(bytes, view) {
    let o = 1;
    crt.frame = view.getUint32(o, true);
    const parts = view.getUint8(o + 4);
    o += 5;
    if (parts & part.crtc) {
      crt.start = view.getUint16(o, true);
      crt.preset = view.getUint8(o + 2);
      o += 3;
    }
    if (parts & part.cursor) {
      crt.cursor = view.getUint16(o, true);
      crt.cursorStart = view.getUint8(o + 2);
      crt.cursorEnd = view.getUint8(o + 3);
      o += 4;
    }
    const dacChanges = part.dac | part.dacStep;
    if (parts & dacChanges) dacBefore.set(dac);
    if (parts & part.dacStep) {  // the last step again, then the components that do otherwise
      for (let i = 0; i < dacComponents; i++) dac[i] = Math.max(0, Math.min(dacMax, dac[i] + dacStep[i]));
      let others = view.getUint16(o, true);
      o += 2;
      for (; others > 0; others--, o += 3) dac[view.getUint16(o, true)] = bytes[o + 2];
    }
    if (parts & part.dac) {
      let runs = view.getUint16(o, true);
      o += 2;
      while (runs-- > 0) {
        const first = view.getUint8(o), n = view.getUint16(o + 1, true);
        o += 3;
        dac.set(bytes.subarray(o, o + n * 3), first * 3);
        o += n * 3;
      }
    }
    if (parts & dacChanges) for (let i = 0; i < dacComponents; i++) dacStep[i] = dac[i] - dacBefore[i];
    if (parts & part.cells) {
      let runs = view.getUint16(o, true);
      o += 2;
      while (runs-- > 0) {
        const first = view.getUint16(o, true), n = view.getUint16(o + 2, true);
        o += 4;
        memory.set(bytes.subarray(o, o + n * 2), first * 2);
        o += n * 2;
      }
    }
    drawSoon();
  }

  let soundOn = true;

  // Sound: the page's own synthesiser (sound.js, opl2.js). A browser without Web Audio says so,
  // and the session is asked to send no writes.
  function startSound() {
    if (KwzSound.start()) return;
    soundOn = false;
    soundButton.disabled = true;
    soundButton.textContent = 'Sound: none';
    soundNote.textContent = 'This browser cannot make sound (it has no Web Audio): the music is off.';
    soundNote.hidden = false;
  }

  function send(bytes) {
    if (socket !== null && socket.readyState === WebSocket.OPEN) socket.send(bytes);
  }

  function setSound(on) {
    soundOn = on;
    soundButton.textContent = on ? 'Sound: on' : 'Sound: off';
    send(new Uint8Array([toSession.sound, on ? 1 : 0]));
    KwzSound.setOn(on);
  }

  // After any end the picture stays as it was left, under the end's words and a button that
  // starts a new session.
  function offerStart(text, label) {
    started = false;
    note.textContent = text;
    status.textContent = text;
    startButton.textContent = label;
    overlay.classList.remove('hidden');
    typing.blur();
  }

  function takeEnd(bytes) {
    ended = true;
    state.ended = new TextDecoder().decode(bytes.subarray(2));
    offerStart(state.ended, bytes[1] === facts.sessionEnd.full ? 'Try again' : 'Start again');
  }

  // A saved form: its real name, and the file itself from the session's own address.
  function takeSaved(bytes) {
    const n = bytes[1];
    const address = new TextDecoder().decode(bytes.subarray(2, 2 + n));
    const name = new TextDecoder().decode(bytes.subarray(2 + n));
    state.saved = { name, address };
    const link = document.createElement('a');
    link.href = address;
    link.download = name;
    link.textContent = 'Download ' + name;
    savedLine.replaceChildren('Your form is saved as ' + name + ': ', link);
    savedLine.hidden = false;
  }

  function connect() {
    const url = new URL('session', window.location.href);
    url.protocol = url.protocol === 'https:' ? 'wss:' : 'ws:';
    socket = new WebSocket(url.href);
    socket.binaryType = 'arraybuffer';
    status.textContent = 'Connecting...';
    socket.onopen = () => {
      opened = true;
      status.textContent = 'Connected.';
      if (!soundOn) send(new Uint8Array([toSession.sound, 0]));
    };
    socket.onmessage = (event) => {
      const bytes = new Uint8Array(event.data);
      const view = new DataView(event.data);
      try {
        switch (bytes[0]) {
          case message.hello: takeHello(bytes, view); break;
          case message.frame: takeFrame(bytes, view); break;
          case message.sound:
            state.soundPackets++;
            if (soundOn) KwzSound.take(bytes);
            break;
          case message.bell: if (soundOn) KwzSound.bell(); break;
          case message.end: takeEnd(bytes); break;
          case message.saved: takeSaved(bytes); break;
          default: break;
        }
      } catch (e) {
        status.textContent = 'A message from the board could not be read.';
      }
    };
    socket.onclose = () => {
      socket = null;
      if (ended) return;
      ended = true;
      // Refused before it opened: a foreign page (403), or the board or this address at its
      // limit (503); the browser tells the page no more than that.
      offerStart(opened ? 'The connection has closed.'
        : 'The board did not take the connection: it may be full, or this address may have as many sessions as it may. Please try again in a little while.',
      opened ? 'Start again' : 'Try again');
    };
  }

  function start() {
    if (started) return;
    if (socket !== null) {  // the last session's socket, closing
      socket.onclose = null;
      socket.close();
      socket = null;
    }
    started = true;
    ended = false;
    opened = false;
    state.ended = '';
    state.sessions++;
    note.textContent = '';
    overlay.classList.add('hidden');
    memory.fill(0);
    if (state.sessions > 1 && soundOn) {  // a fresh chip and clock for the new session's sound
      KwzSound.setOn(false);
      KwzSound.setOn(true);
    }
    startSound();
    focusInput();
    connect();
  }

  // On a touch screen the text field takes the focus, which brings up the keyboard; elsewhere
  // the canvas does.
  function focusInput() {
    if (touchScreen) typing.focus({ preventScroll: true });
    else canvas.focus();
  }

  // Keys: the PC's keys as (named key, modifiers, character); the browser keeps F11, F12 and
  // what the visitor types with the Meta key, and Ctrl+V stays a paste.
  function sendKey(named, modifiers, character) {
    const record = new Uint8Array(1 + facts.keyRecordBytes);
    record[0] = toSession.keys;
    record[1] = named;
    record[2] = modifiers;
    new DataView(record.buffer).setUint32(3, character, true);
    send(record);
  }

  document.addEventListener('keydown', (event) => {
    if (!started) {
      const control = event.target instanceof HTMLButtonElement || event.target instanceof HTMLInputElement;
      if ((event.key === 'Enter' || event.key === ' ') && !control) {
        event.preventDefault();
        start();
      }
      return;
    }
    // A phone's keyboard ("Unidentified", key code 229) and a composition come as input.
    if (event.metaKey || event.isComposing || event.keyCode === 229) return;
    const altGraph = event.getModifierState && event.getModifierState('AltGraph');
    const ctrl = event.ctrlKey && !altGraph, alt = event.altKey && !altGraph;
    if (ctrl && (event.key === 'v' || event.key === 'V')) return;
    let named = namedKeys[event.key] || 0;
    let character = 0;
    if (named === 0) {
      const chars = Array.from(event.key);
      if (chars.length !== 1) return;  // Shift, Control, Dead, Unidentified (typed as input)...
      character = chars[0].codePointAt(0);
    }
    if (event.target.closest && event.target.closest('#bar') && (named === namedKeys.Enter || character === 32)) return;
    const modifiers = (event.shiftKey && named !== 0 ? modifier.shift : 0) | (ctrl ? modifier.ctrl : 0) |
      (alt ? modifier.alt : 0);
    event.preventDefault();
    sendKey(named, modifiers, character);
  });

  // Text the text field takes (an on-screen keyboard's letters, its predictions, a word it
  // completes, a dictation) goes out as keys in its order; the field is emptied each time.
  function typeText(text) {
    for (const c of Array.from(text)) {
      if (c === '\n' || c === '\r') sendKey(namedKeys.Enter, 0, 0);
      else if (c === '\t') sendKey(namedKeys.Tab, 0, 0);
      else sendKey(0, 0, c.codePointAt(0));
    }
  }

  typing.addEventListener('input', (event) => {
    if (!started || event.isComposing) return;
    const kind = event.inputType || 'insertText';
    if (kind === 'insertLineBreak' || kind === 'insertParagraph') sendKey(namedKeys.Enter, 0, 0);
    else if (kind === 'deleteContentBackward') sendKey(namedKeys.Backspace, 0, 0);
    else if (kind === 'deleteContentForward') sendKey(namedKeys.Delete, 0, 0);
    else if (kind.startsWith('insert') && kind !== 'insertFromPaste') typeText(event.data !== null ? event.data : typing.value);
    typing.value = '';
  });
  typing.addEventListener('compositionend', (event) => {
    if (started && event.data) typeText(event.data);
    typing.value = '';
  });

  // The keys a phone keyboard lacks: each button is the key it names.
  const touchScreen = (navigator.maxTouchPoints || 0) > 0 || 'ontouchstart' in window;
  keyRow.hidden = !touchScreen;
  for (const button of keyRow.querySelectorAll('button')) {
    // Pressed without taking the focus, so the keyboard stays up.
    button.addEventListener('pointerdown', (event) => event.preventDefault());
    button.addEventListener('mousedown', (event) => event.preventDefault());
    button.addEventListener('click', () => {
      if (!started) return;
      sendKey(namedKeys[button.dataset.key], 0, 0);
    });
  }
  canvas.addEventListener('click', () => {
    if (started) focusInput();
  });
  canvas.addEventListener('touchend', (event) => {
    if (!started) return;
    event.preventDefault();
    typing.focus({ preventScroll: true });
  });

  document.addEventListener('paste', (event) => {
    if (!started) return;
    const text = event.clipboardData ? event.clipboardData.getData('text') : '';
    event.preventDefault();
    if (!text) return;
    const utf8 = new TextEncoder().encode(text.slice(0, 4000));
    const bytes = new Uint8Array(utf8.length + 1);
    bytes[0] = toSession.paste;
    bytes.set(utf8, 1);
    send(bytes.subarray(0, Math.min(bytes.length, facts.visitorMessageMaxBytes)));
  });

  // The picture's size: where it fits at its own size or larger, the largest whole number of
  // device pixels a pixel (crisp); where it does not (a phone held upright, or sideways under
  // its bars), as large as the room allows at a fractional scale, the browser sampling the
  // nearest pixel. The room is the screen's, not the page's, which a wide picture would widen.
  function fit() {
    const ratio = window.devicePixelRatio || 1;
    const pictureHeight = aspectBox.checked ? aspectHeight : height;
    const below = document.getElementById('bar').offsetHeight + (keyRow.hidden ? 0 : keyRow.offsetHeight);
    const roomWidth = Math.min(window.innerWidth, document.documentElement.clientWidth || window.innerWidth);
    const roomHeight = Math.max(1, window.innerHeight - below);
    const fits = Math.min(roomWidth / width, roomHeight / pictureHeight);
    let cssWidth, cssHeight;
    if (fits >= 1) {
      const scale = Math.floor(fits * ratio + 1e-6);
      cssWidth = width * scale / ratio;
      cssHeight = pictureHeight * scale / ratio;
    } else {
      cssWidth = Math.floor(width * fits * ratio) / ratio;
      cssHeight = Math.floor(pictureHeight * fits * ratio) / ratio;
    }
    canvas.style.width = cssWidth + 'px';
    canvas.style.height = cssHeight + 'px';
    state.scale = cssWidth / width;
  }

  try {
    aspectBox.checked = window.localStorage.getItem('kwz-aspect') === '1';
  } catch (e) { /* storage refused: the default */ }
  aspectBox.addEventListener('change', () => {
    try { window.localStorage.setItem('kwz-aspect', aspectBox.checked ? '1' : '0'); } catch (e) { /* kept for this visit */ }
    fit();
    canvas.focus();
  });
  soundButton.addEventListener('click', () => {
    setSound(!soundOn);
    canvas.focus();
  });
  startButton.addEventListener('click', start);
  // A visitor who goes elsewhere has left: the session ends now, not when the page is dropped
  // from the browser's cache of pages.
  window.addEventListener('pagehide', () => {
    if (socket !== null) socket.close();
  });
  window.addEventListener('resize', fit);
  fit();
  context.fillRect(0, 0, width, height);
})();
