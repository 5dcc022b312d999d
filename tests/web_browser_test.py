#!/usr/bin/python3
# The programs on the web in a real browser: Debian's Chromium, headless, driven through
# chromedriver by selenium, against the real server (--web) and its session processes. The
# canvas after the first fade against the headless PNG of the same clock, pixel for pixel; a
# form typed and saved in the browser against the headless run's file; a closed tab's session
# gone within a second; two browsers with a session each; --max-sessions; the
# sound Chromium plays over a name that is no secure context and over localhost, recorded from
# a PulseAudio null sink with parec, against the headless run's WAV.
# The page at desktop and phone sizes (Chromium's mobile emulation, touch, text inserted as an
# on-screen keyboard inserts it), the saved form's download, Start again after an end, and the
# words of a refusal; screenshots of each go to BUILD_DIR/web-shots.
# Firefox ESR, where it is installed, over its own Marionette protocol (tests/firefox_driver.py);
# the page and a visitor of another address through Debian's nginx with the README's block.
# Usage: web_browser_test.py BUILD_DIR  (exit 77, ctest's skip, when Chromium cannot start)
import glob
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
import zlib

BUILD = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else os.path.abspath('build')
CLOCK = '1996-03-05T10:00:00.00'
SKIP = 77


def read_png(path_or_bytes):
    """The pixels of an 8-bit RGB or RGBA PNG, as rows of (r, g, b) bytes: width, height, bytes."""
    data = path_or_bytes
    if not isinstance(data, bytes):
        with open(path_or_bytes, 'rb') as f:
            data = f.read()
    assert data[:8] == b'\x89PNG\r\n\x1a\n', 'not a PNG'
    at, idat, width, height, channels = 8, b'', 0, 0, 0
    while at < len(data):
        length = int.from_bytes(data[at:at + 4], 'big')
        kind = data[at + 4:at + 8]
        body = data[at + 8:at + 8 + length]
        at += 12 + length
        if kind == b'IHDR':
            width, height = int.from_bytes(body[0:4], 'big'), int.from_bytes(body[4:8], 'big')
            assert body[8] == 8 and body[12] == 0, 'only 8-bit, not interlaced'
            channels = {2: 3, 6: 4}[body[9]]
        elif kind == b'IDAT':
            idat += body
    raw = zlib.decompress(idat)
    stride = width * channels
    out = bytearray()
    previous = bytearray(stride)
    for y in range(height):
        line = raw[y * (stride + 1):(y + 1) * (stride + 1)]
        kind, row = line[0], bytearray(line[1:])
        for i in range(stride):
            a = row[i - channels] if i >= channels else 0
            b = previous[i]
            c = previous[i - channels] if i >= channels else 0
            if kind == 1:
                row[i] = (row[i] + a) & 255
            elif kind == 2:
                row[i] = (row[i] + b) & 255
            elif kind == 3:
                row[i] = (row[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                row[i] = (row[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        previous = row
        for x in range(width):
            out += row[x * channels:x * channels + 3]
    return width, height, bytes(out)


def write_png(path, width, height, rgb):
    """An 8-bit RGB PNG of the pixels, to look at what a failing case saw."""
    def chunk(kind, body):
        return len(body).to_bytes(4, 'big') + kind + body + zlib.crc32(kind + body).to_bytes(4, 'big')
    raw = b''.join(b'\0' + rgb[y * width * 3:(y + 1) * width * 3] for y in range(height))
    header = width.to_bytes(4, 'big') + height.to_bytes(4, 'big') + bytes([8, 2, 0, 0, 0])
    with open(path, 'wb') as f:
        f.write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', header) + chunk(b'IDAT', zlib.compress(raw)) + chunk(b'IEND', b''))


def headless(program, folder, keys='', idle_ms=4000, screen=None, wav=None):
    args = [os.path.join(BUILD, program), '--headless', '--clock', CLOCK, '--idle-limit', str(idle_ms)]
    if keys:
        args += ['--keys', keys]
    if screen:
        args += ['--screen-out', screen]
    if wav:
        args += ['--wav', wav]
    subprocess.run(args, cwd=folder, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)


class WebServer:
    """appform --web on a free port of localhost, its output folder a fresh one."""

    def __init__(self, program='appform', extra=()):
        self.folder = tempfile.mkdtemp(prefix='kwz-web-')
        self.output = os.path.join(self.folder, 'out')
        os.mkdir(self.output)
        self.process = subprocess.Popen(
            [os.path.join(BUILD, program), '--web', '127.0.0.1:0', '--output-dir', self.output, '--clock', CLOCK,
             *extra], cwd=self.folder, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        line = self.process.stdout.readline()
        if 'listening on' not in line:
            raise RuntimeError('the server did not start: ' + line)
        self.url = 'http://127.0.0.1:%s/' % line.strip().rsplit(':', 1)[1]

    def sessions(self):
        """The session processes alive now (the server's children that are not zombies)."""
        found = []
        for stat in glob.glob('/proc/[0-9]*/stat'):
            try:
                with open(stat) as f:
                    text = f.read()
            except OSError:
                continue
            fields = text[text.rindex(')') + 2:].split()
            if int(fields[1]) == self.process.pid and fields[0] != 'Z':
                found.append(int(stat.split('/')[2]))
        return found

    def session_folders(self):
        return sorted(p for p in glob.glob(os.path.join(self.output, 'session-*')) if os.path.isdir(p))

    def log_lines(self):
        path = os.path.join(self.output, 'door.log')
        if not os.path.exists(path):
            return []
        with open(path) as f:
            return f.read().splitlines()

    def close(self):
        self.process.terminate()
        try:
            self.process.wait(10)
        except subprocess.TimeoutExpired:
            self.process.kill()
        self.process.stdout.close()
        shutil.rmtree(self.folder, ignore_errors=True)


def browser(extra=()):
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
    options = webdriver.ChromeOptions()
    options.binary_location = '/usr/bin/chromium'
    for a in ('--headless=new', '--no-sandbox', '--disable-gpu', '--window-size=1500,1000',
              '--autoplay-policy=no-user-gesture-required', '--force-device-scale-factor=1', *extra):
        options.add_argument(a)
    return webdriver.Chrome(service=Service('/usr/bin/chromedriver'), options=options)


def wait_for(condition, timeout_s, what):
    deadline = time.monotonic() + timeout_s
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(0.05)
    raise AssertionError('timed out waiting for ' + what)


def start_page(driver, url):
    from selenium.webdriver.common.by import By
    driver.get(url)
    driver.find_element(By.ID, 'start').click()
    wait_for(lambda: driver.execute_script('return window.kwz.drawn') > 0, 10, 'the first picture')


# The canvas's pixels as RGB bytes, read at its own size (720x400) whatever the page's scale.
CANVAS_RGB = """
const c = document.getElementById('vga');
const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
let s = '';
for (let i = 0; i < d.length; i += 4) s += String.fromCharCode(d[i], d[i + 1], d[i + 2]);
return [c.width, c.height, btoa(s)];
"""


def canvas_rgb(driver):
    import base64
    width, height, data = driver.execute_script(CANVAS_RGB)
    return width, height, base64.b64decode(data)


def first_difference(a, b, width):
    for i in range(min(len(a), len(b)) // 3):
        if a[i * 3:i * 3 + 3] != b[i * 3:i * 3 + 3]:
            return 'first difference at x=%d y=%d: page %s, headless %s' % (
                i % width, i // width, tuple(a[i * 3:i * 3 + 3]), tuple(b[i * 3:i * 3 + 3]))
    return 'sizes differ'


PASTE = '\0paste:'
PASTE_EVENT = """
const data = new DataTransfer();
data.setData('text', arguments[0]);
document.dispatchEvent(new ClipboardEvent('paste', {clipboardData: data, bubbles: true}));
"""


def type_keys(driver, keys, pause_s=0.15):
    """Types the keys into the page one at a time; a number in the list is a pause in seconds,
    a text that starts with PASTE is pasted, a pair (modifier, key) is the key with the
    modifier held."""
    from selenium.webdriver.common.action_chains import ActionChains
    for key in keys:
        if isinstance(key, (int, float)):
            time.sleep(key)
            continue
        if isinstance(key, tuple):
            ActionChains(driver).key_down(key[0]).send_keys(key[1]).key_up(key[0]).perform()
            time.sleep(pause_s)
            continue
        if key.startswith(PASTE):
            driver.execute_script(PASTE_EVENT, key[len(PASTE):])
            time.sleep(pause_s)
            continue
        ActionChains(driver).send_keys(key).perform()
        time.sleep(pause_s)


def retrace_end_ms(frame):
    """The moment frame number `frame` is shown, rounded up to the millisecond (machine/pc.cpp)."""
    us = ((frame * 449 + 2) * 1000000 + 31469 - 1) // 31469
    return (us + 999) // 1000


class Picture(unittest.TestCase):
    def test_first_screen_after_the_fade_is_the_headless_png(self):
        for program in ('appform', 'reqform'):
            with self.subTest(program=program):
                folder = tempfile.mkdtemp(prefix='kwz-png-')
                server = WebServer(program)
                driver = browser()
                try:
                    start_page(driver, server.url)
                    time.sleep(6)  # past the first fade; reqform's spinner still turns
                    frame, w, h, data = driver.execute_script('return [window.kwz.frame].concat((function () {' +
                                                              CANVAS_RGB + '})())')
                    import base64
                    shown = base64.b64decode(data)
                    # The headless run of the same clock, stopped at the moment of the page's frame.
                    headless(program, folder, idle_ms=retrace_end_ms(frame), screen=os.path.join(folder, 'first.png'))
                    width, height, expected = read_png(os.path.join(folder, 'first.png'))
                    self.assertEqual((w, h), (width, height))
                    if shown != expected:
                        write_png(program + '-page.png', w, h, shown)
                    self.assertTrue(shown == expected, 'frame %d: %s' % (frame, first_difference(shown, expected, width)))
                finally:
                    driver.quit()
                    server.close()
                    shutil.rmtree(folder, ignore_errors=True)


class Form(unittest.TestCase):
    def test_a_form_typed_in_the_browser_saves_the_headless_file(self):
        from selenium.webdriver.common.keys import Keys
        # Open the form, fill three fields (two of them by a paste, whose line ends are Enter),
        # go back a field with Shift+Tab and on with Tab, save with F10; the pauses let the
        # fades pass.
        browser_keys = [3, Keys.ENTER, 3, PASTE + 'Zed\r\nzed@example.org\n', 1, *'Tallinn',
                        (Keys.SHIFT, Keys.TAB), 'x', Keys.TAB, Keys.ARROW_UP, Keys.ARROW_DOWN, Keys.BACKSPACE, 'n',
                        Keys.F10, 4]
        script = '<Enter>Zed<Enter>zed@example.org<Enter>Tallinn<S-Tab>x<Tab><Up><Down><BS>n<F10>'
        folder = tempfile.mkdtemp(prefix='kwz-form-')
        server = WebServer()
        driver = browser()
        try:
            headless('appform', folder, keys=script, idle_ms=3000)
            saved = [f for f in os.listdir(folder) if f.endswith('.kwz')]
            self.assertEqual(len(saved), 1, 'the headless run saved one file')
            # Shift+Tab went back to the abbreviation, which took the x (a plain Tab would not).
            self.assertTrue(saved[0].startswith('zx-'), saved)
            start_page(driver, server.url)
            type_keys(driver, browser_keys)
            sessions = server.session_folders()
            self.assertEqual(len(sessions), 1)
            self.assertEqual(sorted(os.listdir(sessions[0])), saved)
            with open(os.path.join(folder, saved[0]), 'rb') as f:
                expected = f.read()
            with open(os.path.join(sessions[0], saved[0]), 'rb') as f:
                got = f.read()
            self.assertEqual(got, expected)
            driver.get('about:blank')
            wait_for(lambda: not server.sessions(), 5, 'the session to end')
            self.assertIn('saved ' + saved[0], server.log_lines()[-1])
        finally:
            driver.quit()
            server.close()
            shutil.rmtree(folder, ignore_errors=True)


class Sessions(unittest.TestCase):
    def test_a_closed_tab_ends_its_session_within_a_second(self):
        server = WebServer()
        driver = browser()
        try:
            first = driver.current_window_handle
            driver.switch_to.new_window('tab')
            start_page(driver, server.url)
            [pid] = wait_for(server.sessions, 5, 'a session process')
            closed_at = time.monotonic()
            driver.close()
            driver.switch_to.window(first)
            while pid in server.sessions():
                self.assertLess(time.monotonic() - closed_at, 1.0, 'the session outlived its tab by a second')
                time.sleep(0.01)
            wait_for(lambda: server.log_lines(), 2, 'the log line')
            self.assertTrue(server.log_lines()[-1].endswith(' left'), server.log_lines()[-1])
        finally:
            driver.quit()
            server.close()

    def test_two_browsers_at_once_get_a_session_each(self):
        server = WebServer()
        drivers = [browser(), browser()]
        try:
            for d in drivers:
                start_page(d, server.url)
            self.assertEqual(len(wait_for(lambda: len(server.sessions()) == 2 and server.sessions(), 5,
                                          'two sessions')), 2)
            self.assertEqual(server.session_folders(), [], 'a folder is made only for a saved form')
            # Each page is drawn by its own session: a key in one moves only that one's menu.
            from selenium.webdriver.common.action_chains import ActionChains
            from selenium.webdriver.common.keys import Keys
            time.sleep(3)
            before = [canvas_rgb(d)[2] for d in drivers]
            ActionChains(drivers[0]).send_keys(Keys.ARROW_DOWN).perform()
            time.sleep(1.5)
            after = [canvas_rgb(d)[2] for d in drivers]
            self.assertNotEqual(before[0], after[0], 'the first page did not follow its key')
            self.assertEqual(before[1], after[1], "the second page moved with the first one's key")
        finally:
            for d in drivers:
                d.quit()
            server.close()

    def test_max_sessions_holds(self):
        from selenium.webdriver.common.by import By
        server = WebServer(extra=('--max-sessions', '1'))
        drivers = [browser(), browser()]
        try:
            drivers[1].get(server.url)  # loaded while a line is free
            start_page(drivers[0], server.url)
            wait_for(lambda: len(server.sessions()) == 1, 5, 'the first session')
            drivers[1].find_element(By.ID, 'start').click()
            ended = wait_for(lambda: drivers[1].execute_script('return window.kwz.ended'), 5, 'the refusal')
            self.assertIn('full', ended)
            # The end's number for a full board (the session's SessionEnd) asks the visitor to try again.
            self.assertEqual(drivers[1].find_element(By.ID, 'start').text, 'Try again')
            drivers[1].get(server.url)
            self.assertIn('The board is full', drivers[1].page_source)
            self.assertEqual(len(server.sessions()), 1)
            # The line taken is given back when its visitor leaves.
            drivers[0].get('about:blank')
            wait_for(lambda: not server.sessions(), 3, 'the first session to end')
            start_page(drivers[1], server.url)
            self.assertEqual(len(wait_for(server.sessions, 5, 'the second session')), 1)
        finally:
            for d in drivers:
                d.quit()
            server.close()


class PulseNullSink:
    """A private PulseAudio server whose only sink is a null one, for Chromium to play into and
    parec to record from its monitor."""

    def __init__(self):
        self.folder = tempfile.mkdtemp(prefix='kwz-pulse-')
        self.socket = os.path.join(self.folder, 'native')
        env = dict(os.environ, XDG_RUNTIME_DIR=self.folder, HOME=self.folder)
        self.process = subprocess.Popen(
            ['pulseaudio', '-n', '--daemonize=no', '--exit-idle-time=-1', '--use-pid-file=no',
             '--load=module-native-protocol-unix socket=%s auth-anonymous=1' % self.socket,
             '--load=module-null-sink sink_name=kwz rate=48000 channels=1'],
            env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.server = 'unix:' + self.socket
        wait_for(lambda: subprocess.run(['pactl', '--server', self.server, 'info'], stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL).returncode == 0, 10, 'PulseAudio')

    def record(self, path):
        with open(path, 'wb') as out:
            return subprocess.Popen(['parec', '--server', self.server, '-d', 'kwz.monitor', '--format=s16le',
                                     '--rate=48000', '--channels=1', '--latency-msec=20'], stdout=out)

    def close(self):
        self.process.terminate()
        self.process.wait(10)
        shutil.rmtree(self.folder, ignore_errors=True)


def loudness_db(x, rate, window_s=0.02):
    import numpy as np
    k = int(rate * window_s)
    m = len(x) // k
    return 10 * np.log10(np.mean(x[:m * k].reshape(m, k) ** 2, axis=1) + 1e-10)


def band_profile_db(x, rate):
    """Third-octave bands from 31.5 Hz to 16 kHz of Welch's spectrum (Hann, 8192, half overlap)."""
    import numpy as np
    n = 8192
    window = np.hanning(n)
    power = sum(np.abs(np.fft.rfft(x[a:a + n] * window)) ** 2 for a in range(0, len(x) - n, n // 2))
    f = np.fft.rfftfreq(n, 1 / rate)
    bands = []
    for b in range(-15, 13):
        centre = 1000 * 2 ** (b / 3)
        bands.append(10 * np.log10(power[(f >= centre * 2 ** (-1 / 6)) & (f < centre * 2 ** (1 / 6))].sum() + 1e-20))
    return np.array(bands)


def sound_missing():
    for tool in ('pulseaudio', 'parec', 'pactl'):
        if not shutil.which(tool):
            return tool + ' is not installed (pulseaudio, pulseaudio-utils)'
    try:
        import numpy  # noqa: F401
    except ImportError:
        return 'python3-numpy is not installed'
    return None


class Sound(unittest.TestCase):
    """What the browser plays, recorded from a null sink, against the headless run's WAV of the
    same clock: over a name that is no secure context (no AudioWorklet there: the scheduled
    buffers) and over localhost (the worklet); a browser without Web Audio."""

    def test_a_browser_without_web_audio_says_so_and_gets_no_writes(self):
        server = WebServer()
        d = browser()
        try:
            d.execute_cdp_cmd('Page.addScriptToEvaluateOnNewDocument',
                              {'source': 'delete window.AudioContext; delete window.webkitAudioContext;'})
            start_page(d, server.url)
            time.sleep(1)  # what the session sent before the page's word reached it
            before = d.execute_script('return window.kwz.soundPackets')
            time.sleep(3)
            note, hidden, packets = d.execute_script(
                'const n = document.getElementById("sound-note");'
                'return [n.textContent, n.hidden || n.offsetHeight === 0, window.kwz.soundPackets];')
        finally:
            d.quit()
            server.close()
        self.assertIn('cannot make sound', note)
        self.assertFalse(hidden, 'the line is shown')
        self.assertEqual(packets, before, 'the session sent the chip\'s writes all the same')

    def test_the_browser_plays_the_headless_runs_tune_over_plain_http_and_on_localhost(self):
        import numpy as np
        why = sound_missing()
        if why:
            self.skipTest(why)
        folder = tempfile.mkdtemp(prefix='kwz-sound-')
        headless('appform', folder, idle_ms=14000, wav=os.path.join(folder, 'native.wav'))
        with open(os.path.join(folder, 'native.wav'), 'rb') as f:
            data = f.read()
        native = np.frombuffer(data[44:], dtype='<i2').astype(float) / 32768
        native_rate = int.from_bytes(data[24:28], 'little')
        pulse = PulseNullSink()
        saved = os.environ.get('PULSE_SERVER')
        os.environ['PULSE_SERVER'] = pulse.server  # Chromium plays into the null sink
        try:
            for host, secure, path in (('kwz.test', False, 'buffers'), ('127.0.0.1', True, 'worklet')):
                with self.subTest(host=host):
                    server = WebServer()
                    d = browser(['--host-resolver-rules=MAP kwz.test 127.0.0.1'])
                    recording = os.path.join(folder, host + '.raw')
                    try:
                        parec = pulse.record(recording)
                        time.sleep(0.5)
                        start_page(d, server.url.replace('127.0.0.1', host))
                        time.sleep(9)
                        parec.terminate()
                        parec.wait(10)
                        self.assertEqual(d.execute_script('return window.isSecureContext'), secure)
                        sound = d.execute_script('return window.kwz.sound')
                    finally:
                        d.quit()
                        server.close()
                    self.assertEqual(sound['path'], path)
                    heard = np.fromfile(recording, dtype='<i2').astype(float) / 32768
                    self.assertGreater(len(heard), 48000 * 8, 'eight seconds recorded')
                    # Where the native tune's seconds 2 to 6 are in the recording: its loudness
                    # over time in 20 ms windows, correlated at each lag.
                    a, b = loudness_db(native, native_rate), loudness_db(heard, 48000)
                    best, lag = -2, 0
                    for k in range(-50, len(b) - 300):
                        if 100 + k < 0:
                            continue
                        c = np.corrcoef(b[100 + k:300 + k], a[100:300])[0, 1]
                        if c > best:
                            best, lag = c, k
                    at = (2 + lag * 0.02)
                    n = native[2 * native_rate:6 * native_rate]
                    h = heard[int(at * 48000):int((at + 4) * 48000)]
                    level = 20 * np.log10(np.sqrt(np.mean(h ** 2)) / np.sqrt(np.mean(n ** 2)))
                    bands = np.corrcoef(band_profile_db(n, native_rate), band_profile_db(h, 48000))[0, 1]
                    gaps = int(np.sum((b[100 + lag:300 + lag] < -50) & (a[100:300] > -35)))
                    print('%s (%s): loudness r %.3f at %.2f s, level %+.2f dB, bands r %.3f, peak %.2f, gaps %d'
                          % (host, path, best, at - 2, level, bands, np.abs(heard).max(), gaps))
                    self.assertGreater(best, 0.6, 'the tune over time')
                    self.assertLess(abs(level), 1.0, 'the level')
                    self.assertGreater(bands, 0.95, 'the tone')
                    self.assertLess(np.abs(heard).max(), 0.999, 'no clipping')
                    self.assertEqual(gaps, 0, 'silences where the tune sounds')
        finally:
            if saved is None:
                os.environ.pop('PULSE_SERVER', None)
            else:
                os.environ['PULSE_SERVER'] = saved
            pulse.close()
            shutil.rmtree(folder, ignore_errors=True)


# Screenshots of the page at desktop and phone sizes, to look at.
SHOTS = os.path.join(BUILD, 'web-shots')


def phone(width, height, ratio):
    """Chromium emulating a phone: its screen, pixel ratio and touch events."""
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
    options = webdriver.ChromeOptions()
    options.binary_location = '/usr/bin/chromium'
    for a in ('--headless=new', '--no-sandbox', '--disable-gpu', '--autoplay-policy=no-user-gesture-required'):
        options.add_argument(a)
    options.add_experimental_option('mobileEmulation', {
        'deviceMetrics': {'width': width, 'height': height, 'pixelRatio': ratio, 'touch': True},
        'userAgent': 'Mozilla/5.0 (Linux; Android 14) AppleWebKit/537.36 (KHTML, like Gecko) Mobile Safari/537.36'})
    return webdriver.Chrome(service=Service('/usr/bin/chromedriver'), options=options)


def tap(driver, element_id, dx=None, dy=None):
    """A touch on the element (at its centre, or dx, dy into it), as a finger makes it."""
    r = driver.find_element('id', element_id).rect
    x = r['x'] + (r['width'] / 2 if dx is None else dx)
    y = r['y'] + (r['height'] / 2 if dy is None else dy)
    driver.execute_cdp_cmd('Input.dispatchTouchEvent', {'type': 'touchStart', 'touchPoints': [{'x': x, 'y': y}]})
    driver.execute_cdp_cmd('Input.dispatchTouchEvent', {'type': 'touchEnd', 'touchPoints': []})


def shot(driver, name):
    os.makedirs(SHOTS, exist_ok=True)
    driver.save_screenshot(os.path.join(SHOTS, name + '.png'))


LAYOUT = """
const c = document.getElementById('vga').getBoundingClientRect();
const below = document.getElementById('bar').offsetHeight +
  (document.getElementById('keys').hidden ? 0 : document.getElementById('keys').offsetHeight);
return {width: c.width, height: c.height, left: c.left, right: c.right, bottom: c.bottom,
        page: document.documentElement.scrollWidth, screen: window.innerWidth, room: window.innerHeight - below,
        ratio: window.devicePixelRatio, keys: !document.getElementById('keys').hidden};
"""

def assert_fits(test, at, upright):
    """The picture's fit, from LAYOUT's figures: never wider than the page; a whole number of device
    pixels for every pixel of the picture where 720x400 fits, else the full width held upright and
    the full height held sideways. Gives the whole factor where there is one, else None."""
    test.assertLessEqual(at['page'], at['screen'], 'no sideways scrolling: %s' % at)
    device_width = at['width'] * at['ratio']
    if at['screen'] >= 720 and at['room'] >= 400:
        test.assertAlmostEqual(device_width / 720, round(device_width / 720), delta=0.01, msg=at)
        return round(device_width / 720)
    if upright:
        test.assertAlmostEqual(at['width'], at['screen'], delta=1, msg='the full width: %s' % at)
    else:
        test.assertAlmostEqual(at['height'], at['room'], delta=1, msg='the full height: %s' % at)
    return None


class Screens(unittest.TestCase):
    def test_the_picture_fits_every_screen(self):
        # name, width, height, pixel ratio, None for a desktop browser
        cases = [('desktop', 1500, 1000, None), ('phone-portrait-3x', 390, 844, 3), ('phone-portrait-1x', 390, 844, 1),
                 ('phone-landscape-3x', 844, 390, 3), ('tablet-portrait-2x', 768, 1024, 2)]
        server = WebServer(extra=('--mute',))
        try:
            for name, width, height, ratio in cases:
                with self.subTest(screen=name):
                    driver = browser() if ratio is None else phone(width, height, ratio)
                    try:
                        driver.get(server.url)
                        if ratio is None:
                            start_page(driver, server.url)
                        else:
                            tap(driver, 'start')
                            wait_for(lambda: driver.execute_script('return window.kwz.drawn') > 0, 10, 'the picture')
                        time.sleep(2)
                        shot(driver, name)
                        at = driver.execute_script(LAYOUT)
                        self.assertGreaterEqual(at['left'], -0.5, at)
                        self.assertLessEqual(at['right'], at['screen'] + 0.5, at)
                        self.assertEqual(at['keys'], ratio is not None, 'the key row on touch screens only')
                        factor = assert_fits(self, at, upright=width < height)
                        if factor is not None:
                            self.assertGreaterEqual(factor, at['ratio'], at)
                    finally:
                        driver.quit()
        finally:
            server.close()


class Phone(unittest.TestCase):
    def test_a_phone_types_through_its_keyboard_and_gets_its_saved_form(self):
        folder = tempfile.mkdtemp(prefix='kwz-phone-')
        server = WebServer(extra=('--mute',))
        driver = phone(390, 844, 3)
        try:
            headless('appform', folder, keys='<Enter>kf<Enter>Zed<Enter>Ab<BS>c<F10>', idle_ms=3000)
            [saved] = [f for f in os.listdir(folder) if f.endswith('.kwz')]
            with open(os.path.join(folder, saved), 'rb') as f:
                expected = f.read()
            driver.get(server.url)
            labels = driver.execute_script(
                "return Array.from(document.querySelectorAll('#keys button')).map(b => b.getAttribute('aria-label'))")
            self.assertEqual(labels, ['Esc', 'Tab', 'Enter', 'Up', 'Down', 'Left', 'Right', 'Backspace', 'F10'])
            tap(driver, 'start')
            wait_for(lambda: driver.execute_script('return window.kwz.drawn') > 0, 10, 'the picture')
            # A tap on the picture puts the focus in the text field that brings up the keyboard.
            tap(driver, 'vga', 100, 40)
            self.assertEqual(driver.execute_script('return document.activeElement.id'), 'typing')
            time.sleep(3)

            def key(name):
                driver.find_element('css selector', '#keys button[aria-label="%s"]' % name).click()
                time.sleep(0.3)

            def insert(text):
                # As an Android keyboard types: a key event that names no key ("Unidentified",
                # code 229), then the text inserted as input.
                for kind in ('rawKeyDown', 'keyUp'):
                    if kind == 'keyUp':
                        driver.execute_cdp_cmd('Input.insertText', {'text': text})
                    driver.execute_cdp_cmd('Input.dispatchKeyEvent', {'type': kind, 'key': 'Unidentified',
                                                                      'windowsVirtualKeyCode': 229})
                time.sleep(0.3)

            key('Enter')
            time.sleep(3)
            insert('kf')
            key('Enter')
            insert('Zed')
            insert('\n')
            insert('A')
            insert('b')
            key('Backspace')
            insert('c')
            shot(driver, 'phone-form-typed')
            self.assertEqual(driver.execute_script('return document.activeElement.id'), 'typing',
                             'the keyboard stays up while the key row is used')
            key('F10')
            saved_at = wait_for(lambda: driver.execute_script('return window.kwz.saved'), 10, 'the saved message')
            self.assertEqual(saved_at['name'], saved)
            link = driver.find_element('css selector', '#saved a')
            self.assertEqual(link.get_attribute('download'), saved)
            self.assertIn(saved, driver.find_element('id', 'saved').text)
            time.sleep(2)
            shot(driver, 'phone-saved')
            # The download is the file the headless run of the same keys wrote, byte for byte.
            got = driver.execute_async_script("""
                const done = arguments[arguments.length - 1];
                fetch(arguments[0]).then(r => r.arrayBuffer()).then(b => {
                  done(btoa(String.fromCharCode.apply(null, new Uint8Array(b))));
                }, e => done('failed: ' + e));""", link.get_attribute('href'))
            import base64
            self.assertEqual(base64.b64decode(got), expected)
        finally:
            driver.quit()
            server.close()
            shutil.rmtree(folder, ignore_errors=True)


class Ends(unittest.TestCase):
    def test_start_again_after_an_end_and_a_refusal_the_page_names(self):
        from selenium.webdriver.common.by import By
        server = WebServer(extra=('--mute', '--idle-minutes', '0.05', '--max-sessions-per-address', '1'))
        drivers = [browser(), browser()]
        try:
            first, second = drivers
            start_page(first, server.url)
            wait_for(lambda: len(server.sessions()) == 1, 5, 'the first session')
            # A second session from the same address is refused with a 503; the page says so.
            second.get(server.url)
            second.find_element(By.ID, 'start').click()
            refused = wait_for(lambda: second.find_element(By.ID, 'note').text, 10, "the refusal's words")
            self.assertIn('did not take the connection', refused)
            self.assertTrue(second.find_element(By.ID, 'start').is_displayed())
            shot(second, 'desktop-refused')
            # The idle limit ends the first: its words, and a button that starts again.
            ended = wait_for(lambda: first.execute_script('return window.kwz.ended'), 20, 'the idle end')
            self.assertIn('without a key', ended)
            button = first.find_element(By.ID, 'start')
            self.assertTrue(button.is_displayed())
            self.assertEqual(button.text, 'Start again')
            self.assertIn('without a key', first.find_element(By.ID, 'note').text)
            shot(first, 'desktop-idle-end')
            wait_for(lambda: not server.sessions(), 5, 'the idle session to end')
            drawn = first.execute_script('return window.kwz.drawn')
            button.click()
            wait_for(lambda: len(server.sessions()) == 1, 5, 'a new session without a reload')
            wait_for(lambda: first.execute_script('return window.kwz.drawn') > drawn + 10, 10, 'the new pictures')
            self.assertEqual(first.execute_script('return window.kwz.sessions'), 2)
            self.assertFalse(first.find_element(By.ID, 'overlay').is_displayed())
        finally:
            for d in drivers:
                d.quit()
            server.close()


def firefox_missing():
    import firefox_driver
    return None if os.path.exists(firefox_driver.FIREFOX) else 'Debian firefox-esr is not installed'


class Firefox(unittest.TestCase):
    """The same page in Firefox ESR: its fit at desktop and phone sizes, a form typed and saved,
    and the saved form's download."""

    def setUp(self):
        why = firefox_missing()
        if why:
            self.skipTest(why)
        sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
        import firefox_driver
        self.driver_class = firefox_driver.Firefox

    def test_the_picture_fits_in_firefox_too(self):
        # Firefox keeps a window at least 500 CSS pixels wide: that is its phone held upright.
        cases = [('firefox-desktop', 1500, 1000, 1), ('firefox-portrait-3x', 500, 844, 3),
                 ('firefox-landscape-3x', 844, 390, 3)]
        server = WebServer(extra=('--mute',))
        try:
            for name, width, height, ratio in cases:
                with self.subTest(screen=name):
                    f = self.driver_class(width, height, ratio)
                    try:
                        f.get(server.url)
                        f.click('#start')
                        wait_for(lambda: f.script('return window.kwz.drawn') > 0, 10, 'the picture')
                        time.sleep(2)
                        os.makedirs(SHOTS, exist_ok=True)
                        f.screenshot(os.path.join(SHOTS, name + '.png'))
                        at = f.script(LAYOUT)
                        self.assertEqual((at['screen'], at['ratio']), (width, ratio), at)
                        assert_fits(self, at, upright=width < height)
                    finally:
                        f.quit()
        finally:
            server.close()

    def test_a_form_typed_in_firefox_is_saved_and_downloaded(self):
        folder = tempfile.mkdtemp(prefix='kwz-ff-form-')
        server = WebServer(extra=('--mute',))
        f = self.driver_class(1200, 800)
        try:
            headless('appform', folder, keys='<Enter>fx<Enter>Ffx<F10>', idle_ms=3000)
            [saved] = [n for n in os.listdir(folder) if n.endswith('.kwz')]
            with open(os.path.join(folder, saved), 'rb') as file:
                expected = file.read()
            f.get(server.url)
            f.click('#start')
            wait_for(lambda: f.script('return window.kwz.drawn') > 0, 10, 'the picture')
            time.sleep(3)
            enter, f10 = '\ue007', '\ue03a'
            for keys in (enter, 3, 'fx', enter, 'Ffx', f10):
                if isinstance(keys, int):
                    time.sleep(keys)
                    continue
                f.keys('#vga', keys)
                time.sleep(0.3)
            saved_at = wait_for(lambda: f.script('return window.kwz.saved'), 10, 'the saved message')
            self.assertEqual(saved_at['name'], saved)
            self.assertEqual(f.script("return document.querySelector('#saved a').getAttribute('download')"), saved)
            got = f.command('WebDriver:ExecuteAsyncScript', {'script': """
                const done = arguments[arguments.length - 1];
                fetch(arguments[0]).then(r => r.arrayBuffer()).then(b => {
                  done(btoa(String.fromCharCode.apply(null, new Uint8Array(b))));
                }, e => done('failed: ' + e));""", 'args': [saved_at['address']]})['value']
            import base64
            self.assertEqual(base64.b64decode(got), expected)
            time.sleep(2)
            f.screenshot(os.path.join(SHOTS, 'firefox-saved.png'))
        finally:
            f.quit()
            server.close()
            shutil.rmtree(folder, ignore_errors=True)


NGINX = '/usr/sbin/nginx'


def readme_nginx_block(port):
    """The README's nginx location block, aimed at the board's port."""
    with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'README.md')) as f:
        text = f.read()
    block = text[text.index('\nlocation / {') + 1:]
    block = block[:block.index('\n}') + 2]
    return block.replace('127.0.0.1:8023', '127.0.0.1:%d' % port)


def free_port():
    import socket
    with socket.socket() as s:
        s.bind(('127.0.0.1', 0))
        return s.getsockname()[1]


class Nginx:
    """Debian's nginx in the foreground with a private prefix, on a free port of localhost, in
    front of the board with the README's block."""

    def __init__(self, board_url):
        self.prefix = tempfile.mkdtemp(prefix='kwz-nginx-')
        os.chmod(self.prefix, 0o755)
        board_port = int(board_url.rstrip('/').rsplit(':', 1)[1])
        for attempt in range(5):
            self.port = free_port()
            with open(os.path.join(self.prefix, 'nginx.conf'), 'w') as f:
                f.write('pid %s/nginx.pid;\nerror_log %s/error.log;\nevents {}\nhttp {\n'
                        '  access_log off;\n  client_body_temp_path %s/body;\n  proxy_temp_path %s/proxy;\n'
                        '  server {\n    listen 127.0.0.1:%d;\n%s\n  }\n}\n' % (
                            self.prefix, self.prefix, self.prefix, self.prefix, self.port, readme_nginx_block(board_port)))
            self.process = subprocess.Popen([NGINX, '-p', self.prefix, '-c', 'nginx.conf', '-g', 'daemon off;'],
                                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            if self.wait_listening():
                self.url = 'http://127.0.0.1:%d/' % self.port
                return
            self.process.kill()
            self.process.wait()
        raise RuntimeError('nginx did not start: ' + open(os.path.join(self.prefix, 'error.log')).read())

    def wait_listening(self):
        import socket
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline and self.process.poll() is None:
            try:
                socket.create_connection(('127.0.0.1', self.port), timeout=1).close()
                return True
            except OSError:
                time.sleep(0.05)
        return False

    def close(self):
        self.process.terminate()
        try:
            self.process.wait(10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        shutil.rmtree(self.prefix, ignore_errors=True)


def upgrade_from(address, port, extra=''):
    """A WebSocket upgrade sent from the loopback address given; the status line of the answer."""
    import socket
    with socket.socket() as s:
        s.bind((address, 0))
        s.settimeout(5)
        s.connect(('127.0.0.1', port))
        s.sendall(('GET /session HTTP/1.1\r\nHost: 127.0.0.1:%d\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n'
                   'Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n%s\r\n' % (port, extra)).encode())
        reply = b''
        while b'\r\n' not in reply:
            chunk = s.recv(4096)
            if not chunk:
                break
            reply += chunk
        return reply.split(b'\r\n', 1)[0].decode()


class BehindNginx(unittest.TestCase):
    def setUp(self):
        if not os.path.exists(NGINX):
            self.skipTest('Debian nginx is not installed')

    def test_the_page_behind_nginx_and_the_visitors_address_it_names(self):
        server = WebServer(extra=('--mute', '--trusted-proxy', '127.0.0.1'))
        proxy = Nginx(server.url)
        driver = browser()
        try:
            # The page and its socket through the proxy: the origin still the page's own.
            start_page(driver, proxy.url)
            wait_for(lambda: len(server.sessions()) == 1, 5, 'a session through nginx')
            driver.get('about:blank')
            wait_for(lambda: not server.sessions(), 5, 'the session to end')
            # A visitor of another address: the log names them, not the proxy, and what they
            # write in X-Forwarded-For themselves does not get through.
            self.assertEqual(upgrade_from('127.0.0.5', proxy.port, 'X-Forwarded-For: 198.51.100.1\r\n'),
                             'HTTP/1.1 101 Switching Protocols')
            self.assertEqual(upgrade_from('127.0.0.5', proxy.port, 'Origin: https://evil.example\r\n'),
                             'HTTP/1.1 403 Forbidden')
            wait_for(lambda: len(server.log_lines()) >= 2, 10, 'the log lines')
            lines = server.log_lines()
            self.assertTrue(lines[0].endswith(' -@127.0.0.1 appform left'), lines)
            self.assertIn(' -@127.0.0.5 appform ', lines[1])
            self.assertNotIn('198.51.100.1', '\n'.join(lines))
        finally:
            driver.quit()
            proxy.close()
            server.close()


def chromium_starts():
    if not (os.path.exists('/usr/bin/chromium') and os.path.exists('/usr/bin/chromedriver')):
        return 'Debian chromium and chromium-driver are not installed'
    try:
        import selenium  # noqa: F401
    except ImportError:
        return 'python3-selenium is not installed'
    try:
        browser().quit()
    except Exception as e:  # whatever keeps Chromium from starting here
        return 'Chromium cannot start: %s' % str(e).splitlines()[0]
    return None


if __name__ == '__main__':
    why = chromium_starts()
    if why:
        print('SKIPPED: ' + why)
        sys.exit(SKIP)
    result = unittest.main(argv=[sys.argv[0]] + sys.argv[2:], exit=False, verbosity=2).result
    sys.exit(0 if result.wasSuccessful() else 1)
