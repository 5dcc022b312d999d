#!/usr/bin/python3
# The group's inbox in a real browser: Debian's Chromium, headless, through selenium, against
# the real server (--web --inbox --on-save), started under umask 000 as a careless service
# might be. A web visitor saves a form in the browser and a board caller saves one through the
# standard-I/O door; the group logs in with the page's password field and sees both, a third
# form arrives while the list is open, one opens as a picture and downloads byte for byte (as
# Chromium's own download), as UTF-8 text and as PNG. A wrong password, no cookie, a guessed
# address and a forged cross-site POST (from a page of another origin, with the right password)
# get nothing; many wrong passwords are slowed. The hook got each file; what strangers wrote is
# private. Screenshots at desktop and phone sizes go to BUILD_DIR/inbox-screens.
# Usage: inbox_browser_test.py BUILD_DIR  (exit 77, ctest's skip, when Chromium cannot start)
import base64
import http.server
import os
import shutil
import stat
import subprocess
import sys
import tempfile
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.dont_write_bytecode = True  # the source tree is no place for a compiled copy of it
import web_browser_test as web  # noqa: E402  (its server, browser and key helpers)

BUILD = web.BUILD
PASSWORD = 'kwz rulez 1996'
SCREENS = os.path.join(BUILD, 'inbox-screens')
HOOK = 'printf "%s|%s|%s|%s\\n" "$KWZ_FILE" "$KWZ_PROGRAM" "${KWZ_CALLER-}" "${KWZ_ADDRESS-}" >> "$KWZ_HOOK_LOG"'


def private_umask():
    os.umask(0)


def set_password(folder):
    path = os.path.join(folder, 'inbox.hash')
    done = subprocess.run([os.path.join(BUILD, 'appform'), '--set-inbox-password', path],
                          input=PASSWORD + '\n', text=True, capture_output=True, check=False)
    assert done.returncode == 0, done.stderr
    return path


class InboxServer(web.WebServer):
    """appform --web with the inbox and the hook, under umask 000."""

    def __init__(self):
        self.folder = tempfile.mkdtemp(prefix='kwz-inbox-')
        self.output = os.path.join(self.folder, 'out')
        os.mkdir(self.output)
        self.hook_log = os.path.join(self.folder, 'hook.txt')
        env = dict(os.environ, KWZ_HOOK_LOG=self.hook_log)
        self.process = subprocess.Popen(
            [os.path.join(BUILD, 'appform'), '--web', '127.0.0.1:0', '--output-dir', self.output, '--clock', web.CLOCK,
             '--inbox', set_password(self.folder), '--on-save', HOOK],
            cwd=self.folder, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, env=env,
            preexec_fn=private_umask)
        line = self.process.stdout.readline()
        if 'listening on' not in line:
            raise RuntimeError('the server did not start: ' + line)
        self.url = 'http://127.0.0.1:%s/' % line.strip().rsplit(':', 1)[1]

    def hook_lines(self):
        if not os.path.exists(self.hook_log):
            return []
        with open(self.hook_log) as f:
            return f.read().splitlines()


def board_caller(server, caller, handle_keys):
    """A caller through the standard-I/O door into the same output folder: the form, a handle, F10."""
    env = dict(os.environ, KWZ_HOOK_LOG=server.hook_log)
    door = subprocess.Popen([os.path.join(BUILD, 'appform'), '--door-stdio', '--output-dir', server.output,
                             '--caller', caller, '--on-save', HOOK], stdin=subprocess.PIPE,
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, env=env, preexec_fn=private_umask)
    for keys, pause in ((b'', 3), (b'\r', 3), (handle_keys, 0.5), (b'\r', 0.3), (b'bb', 0.3), (b'\x1b[21~', 3)):
        door.stdin.write(keys)
        door.stdin.flush()
        time.sleep(pause)
    door.stdin.close()
    assert door.wait(10) == 0, door.stderr.read()
    door.stderr.close()


class EvilSite:
    """A page of another origin whose form posts to the inbox by itself."""

    def __init__(self, action, password):
        page = ('<!DOCTYPE html><form id="f" method="post" action="%s"><input name="password" value="%s"></form>'
                '<script>document.getElementById("f").submit()</script>' % (action, password)).encode()

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                self.send_response(200)
                self.send_header('Content-Type', 'text/html')
                self.send_header('Content-Length', str(len(page)))
                self.end_headers()
                self.wfile.write(page)

            def log_message(self, *args):
                pass

        self.server = http.server.HTTPServer(('127.0.0.1', 0), Handler)
        # localhost and 127.0.0.1 are different origins, and different sites.
        self.url = 'http://localhost:%d/' % self.server.server_address[1]
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def close(self):
        self.server.shutdown()
        self.server.server_close()


def browser_downloading_to(folder):
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
    options = webdriver.ChromeOptions()
    options.binary_location = '/usr/bin/chromium'
    for a in ('--headless=new', '--no-sandbox', '--disable-gpu', '--window-size=1500,1000',
              '--force-device-scale-factor=1'):
        options.add_argument(a)
    options.add_experimental_option('prefs', {'download.default_directory': folder,
                                              'download.prompt_for_download': False})
    return webdriver.Chrome(service=Service('/usr/bin/chromedriver'), options=options)


def log_in(driver, url, password):
    """The login page's form filled and sent; returns once its answer (a note or the list) is shown."""
    from selenium.webdriver.common.by import By
    driver.get(url + 'inbox')
    field = driver.find_element(By.CSS_SELECTOR, 'input[type=password]')
    field.send_keys(password)
    driver.find_element(By.ID, 'login').click()
    web.wait_for(lambda: driver.find_elements(By.ID, 'note') or driver.find_elements(By.ID, 'rows'), 10,
                 "the login's answer")


def file_bytes(path):
    if not os.path.exists(path):
        return None
    with open(path, 'rb') as f:
        return f.read()


def shot(driver, name):
    os.makedirs(SCREENS, exist_ok=True)
    driver.save_screenshot(os.path.join(SCREENS, name + '.png'))


def page_text(driver):
    return driver.execute_script('return document.body.innerText')


def cp437_text(data):
    """What the inbox's text download should be: the file up to its end mark, sequences out."""
    import re
    data = data.split(b'\x1a')[0]
    data = re.sub(rb'\x1b\[[0-9;]*[A-Za-z]', b'', data).replace(b'\r', b'')
    return data.decode('cp437')


FETCH_BYTES = """
const done = arguments[arguments.length - 1];
fetch(arguments[0], {credentials: 'same-origin'}).then(r => r.arrayBuffer()).then(b => {
  let s = '';
  for (const x of new Uint8Array(b)) s += String.fromCharCode(x);
  done(btoa(s));
}).catch(e => done('error ' + e));
"""


class Inbox(unittest.TestCase):
    def test_the_group_sees_a_visitors_and_a_callers_forms_and_strangers_see_nothing(self):
        from selenium.webdriver.common.by import By
        from selenium.webdriver.common.keys import Keys
        downloads = tempfile.mkdtemp(prefix='kwz-downloads-')
        server = InboxServer()
        visitor = web.browser()
        group = browser_downloading_to(downloads)
        stranger = web.browser()
        evil = None
        try:
            # A web visitor saves an application in the browser; a board caller one through the door.
            web.start_page(visitor, server.url)
            web.type_keys(visitor, [3, Keys.ENTER, 3, *'Zed', Keys.ENTER, *'zd', Keys.F10, 4])
            visitor.get('about:blank')
            board_caller(server, 'bob', b'Bob Board')
            [session] = server.session_folders()
            web_name = os.listdir(session)[0]
            forms = {'visitor': os.path.join(session, web_name), 'caller': os.path.join(server.output, 'bob', 'bb-apply.kwz')}
            self.assertEqual(web_name, 'zd-apply.kwz')
            # Private whatever the umask: 0600 files in 0700 folders, the web's and the door's alike.
            for who, path in forms.items():
                self.assertEqual(stat.S_IMODE(os.stat(path).st_mode), 0o600, who)
                self.assertEqual(stat.S_IMODE(os.stat(os.path.dirname(path)).st_mode), 0o700, who)
            self.assertEqual(stat.S_IMODE(os.stat(os.path.join(server.output, 'door.log')).st_mode), 0o600)

            # The hook got each file with its facts.
            lines = web.wait_for(lambda: len(server.hook_lines()) == 2 and server.hook_lines(), 20, 'both hooks')
            self.assertIn('%s|appform|%s|127.0.0.1' % (forms['visitor'], os.path.basename(session)), lines)
            self.assertIn('%s|appform|bob|' % forms['caller'], lines)

            # A wrong password gets the login page again and no cookie.
            log_in(group, server.url, 'kwz rulez 1997')
            self.assertIn('That is not the password.', page_text(group))
            self.assertEqual(group.get_cookies(), [])
            log_in(group, server.url, PASSWORD)
            [cookie] = group.get_cookies()
            self.assertTrue(cookie['httpOnly'])
            self.assertEqual(cookie['sameSite'], 'Strict')
            rows = [r.text for r in group.find_elements(By.CSS_SELECTOR, '#rows tr')]
            self.assertEqual(len(rows), 2, rows)
            self.assertIn('bb-apply.kwz appform bob.board', rows[0], 'the newest first')
            self.assertIn('zd-apply.kwz appform zed', rows[1])
            self.assertIn('(127.0.0.1)', rows[1])
            shot(group, 'list-desktop')

            # A form saved while the list is open shows without a reload.
            board_caller(server, 'carol', b'Carol')
            web.wait_for(lambda: len(group.find_elements(By.CSS_SELECTOR, '#rows tr')) == 3, 10, 'the third row')
            self.assertIn('carol', group.find_elements(By.CSS_SELECTOR, '#rows tr')[0].text)

            # The visitor's form as a picture, and its downloads.
            group.find_element(By.LINK_TEXT, 'zd-apply.kwz').click()
            picture = web.wait_for(lambda: group.execute_script(
                'const i = document.getElementById("picture"); return i && i.complete && i.naturalWidth ? '
                '[i.naturalWidth, i.naturalHeight] : null'), 10, 'the picture')
            self.assertEqual(picture[0], 720)
            shot(group, 'form-desktop')
            png = base64.b64decode(group.execute_async_script(FETCH_BYTES, group.find_element(By.ID, 'picture').get_attribute('src')))
            width, height, rgb = web.read_png(png)
            self.assertEqual((width, height), tuple(picture))
            colours = {rgb[i:i + 3] for i in range(0, len(rgb), 3)}
            for colour in (b'\x55\xff\x55', b'\x00\xaa\xaa', b'\xaa\xaa\xaa', b'\x00\x00\x00'):
                self.assertIn(colour, colours, 'the headings bright green, the answers cyan, the labels grey on black')
            with open(forms['visitor'], 'rb') as f:
                original = f.read()
            link = group.find_element(By.ID, 'download-file')
            self.assertEqual(link.get_attribute('download'), 'zd-apply.kwz')
            link.click()
            saved = os.path.join(downloads, 'zd-apply.kwz')
            web.wait_for(lambda: file_bytes(saved) == original, 10,
                         'the download, byte for byte')
            text = base64.b64decode(group.execute_async_script(FETCH_BYTES, group.find_element(By.ID, 'download-text').get_attribute('href')))
            self.assertEqual(text.decode('utf-8'), cp437_text(original))
            self.assertEqual(group.find_element(By.ID, 'download-png').get_attribute('download'), 'zd-apply.kwz.png')
            view_url = group.current_url
            file_url = link.get_attribute('href')

            # At a phone's size the list and the picture fit the screen.
            group.set_window_size(390, 844)
            shot(group, 'form-phone')
            self.assertLessEqual(group.execute_script('return document.documentElement.scrollWidth'),
                                 group.execute_script('return window.innerWidth'))
            group.find_element(By.ID, 'back').click()
            web.wait_for(lambda: group.find_elements(By.ID, 'rows'), 5, 'the list')
            shot(group, 'list-phone')
            group.set_window_size(1500, 1000)

            # No cookie, a guessed address: nothing of a form.
            for url in (view_url, file_url, file_url.replace('zd-apply', 'bb-apply'), server.url + 'inbox'):
                stranger.get(url)
                body = page_text(stranger)
                self.assertNotIn('zd-apply', body, url)
                self.assertNotIn('zed', body, url)
                self.assertFalse(stranger.find_elements(By.ID, 'picture'), url)
            self.assertTrue(stranger.find_elements(By.CSS_SELECTOR, 'input[type=password]'))

            # A page of another site posting the right password gets no login; one posting a
            # logout ends none.
            evil = EvilSite(server.url + 'inbox/login', PASSWORD)
            stranger.get(evil.url)
            web.wait_for(lambda: "inbox's own page" in page_text(stranger), 10, 'the refusal')
            stranger.get(server.url + 'inbox')
            self.assertEqual(stranger.get_cookies(), [])
            self.assertFalse(stranger.find_elements(By.ID, 'rows'))
            evil.close()
            evil = EvilSite(server.url + 'inbox/logout', '')
            group.get(evil.url)
            time.sleep(1)
            group.get(server.url + 'inbox')
            self.assertEqual(len(group.find_elements(By.CSS_SELECTOR, '#rows tr')), 3, 'still logged in')

            # The logout ends the login.
            group.find_element(By.ID, 'logout').click()
            web.wait_for(lambda: group.find_elements(By.CSS_SELECTOR, 'input[type=password]'), 5, 'the login page')
            group.get(file_url)
            self.assertNotIn('kwzapplicationform', page_text(group))

            # Many wrong passwords: after a few, the page says to wait, and the right one waits too.
            for attempt in range(3):
                log_in(stranger, server.url, 'guess %d' % attempt)
                self.assertIn('That is not the password.', page_text(stranger))
            log_in(stranger, server.url, 'guess 4')
            self.assertIn('Too many wrong passwords', page_text(stranger))
            log_in(stranger, server.url, PASSWORD)
            self.assertIn('Too many wrong passwords', page_text(stranger))
            shot(stranger, 'slowed')
            self.assertEqual(stranger.get_cookies(), [])
        finally:
            for d in (visitor, group, stranger):
                d.quit()
            if evil:
                evil.close()
            server.close()
            shutil.rmtree(downloads, ignore_errors=True)


if __name__ == '__main__':
    why = web.chromium_starts()
    if why:
        print('SKIPPED: ' + why)
        sys.exit(web.SKIP)
    result = unittest.main(argv=[sys.argv[0]] + sys.argv[2:], exit=False, verbosity=2).result
    sys.exit(0 if result.wasSuccessful() else 1)
