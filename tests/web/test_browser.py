#!/usr/bin/python3
"""The game's web page in a real browser: headless chromium, driven over its
DevTools protocol, loads the page from a local server and plays the demo.
The title it shows must be the replay's title, pixel for pixel; a click on
the first button reaches the first page, the replay's too (its text within
one level); Alt+Enter makes the page full screen and back; the page is
saved to slot 1; after a reload of the page, taps on "continue" and slot 1
load the same page, pixel for pixel; a long press opens the menu.

Every wait is for something the test caused: a state of the page, a picture
the game presents, a write of the player's files reaching the browser's
storage. The test skips, saying so, only where chromium cannot start.

    test_browser.py --site DIR --replay VELMORA_REPLAY --game DEMO_DIR
"""
import argparse
import base64
import functools
import http.server
import json
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import zlib

import websocket

# Every wait gives up after this, as a failure: the longest any step takes
# on a busy machine is a few seconds.
PATIENCE_S = 25

# The buttons of the demo's screens (the title's first two, the menu's save
# and load, slot 1 of the save and load screens).
TITLE_START = (90, 318)
TITLE_CONTINUE = (90, 378)
MENU_SAVE = (600, 209)
SLOT_1 = (270, 197)


def png_rgb(path):
    """The RGB bytes of an 8-bit RGB or RGBA PNG, rows top-down."""
    data = open(path, "rb").read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", path
    pos, idat, width, height, channels = 8, b"", 0, 0, 3
    while pos < len(data):
        length = int.from_bytes(data[pos:pos + 4], "big")
        kind, body = data[pos + 4:pos + 8], data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            width, height = int.from_bytes(body[0:4], "big"), int.from_bytes(body[4:8], "big")
            assert body[8] == 8 and body[9] in (2, 6) and body[12] == 0, "an 8-bit RGB(A) PNG without interlace"
            channels = 3 if body[9] == 2 else 4
        elif kind == b"IDAT":
            idat += body
    raw, stride = zlib.decompress(idat), width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = previous[i]
            c = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line))
        previous = line
    pixels = b"".join(rows)
    if channels == 4:
        pixels = b"".join(pixels[i:i + 3] for i in range(0, len(pixels), 4))
    return width, height, pixels


def replay_shots(replay, game, work):
    """The replay's pictures of the screens the test goes through."""
    shots = {}
    runs = {
        "first": "until title_screen_open 20000\nshot title.png\nclick %d %d\nuntil message_waiting 20000\n"
                 "shot page.png\nrclick 400 300\nrun 1000\nshot menu.png\nclick %d %d\nrun 1500\nshot save.png\n"
                 % (TITLE_START + MENU_SAVE),
        "continue": "until title_screen_open 20000\nclick %d %d\nrun 1500\nshot load.png\n" % TITLE_CONTINUE,
    }
    for name, events in runs.items():
        out = os.path.join(work, "replay-" + name)
        os.makedirs(out)
        with open(os.path.join(out, "events"), "w") as f:
            f.write(events)
        subprocess.run([replay, "--game", game, "--events", os.path.join(out, "events"), "--out", out], check=True,
                       stdout=subprocess.DEVNULL, env=dict(os.environ, ASAN_OPTIONS="detect_leaks=0"))
        for shot in sorted(os.listdir(out)):
            if shot.endswith(".png"):
                shots[shot[:-4]] = png_rgb(os.path.join(out, shot))[2]
    return shots


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def serve(site):
    """A server of the page's folder on a free port of the loopback."""
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(QuietHandler, directory=site))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def find_chromium():
    for name in (os.environ.get("VELMORA_CHROMIUM"), "chromium", "chromium-browser", "google-chrome"):
        if name and shutil.which(name):
            return shutil.which(name)
    return None


class Browser:
    """Headless chromium and one page of it, over the DevTools protocol."""

    def __init__(self, executable, profile):
        flags = ["--headless=new", "--disable-gpu", "--disable-quic", "--no-first-run", "--no-default-browser-check",
                 "--disable-background-networking", "--disable-component-update", "--disable-sync", "--mute-audio",
                 "--remote-debugging-port=0", "--user-data-dir=" + profile, "--window-size=800,600",
                 "about:blank"]
        # Chromium refuses to run as root inside its sandbox.
        if hasattr(os, "geteuid") and os.geteuid() == 0:
            flags.insert(0, "--no-sandbox")
        self.process = subprocess.Popen([executable] + flags, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.PIPE, text=True)
        self.endpoint, self.lines = None, []
        found = threading.Event()

        def read_stderr():
            for line in self.process.stderr:
                self.lines.append(line)
                if line.startswith("DevTools listening on "):
                    self.endpoint = line.split(" ", 3)[3].strip()
                    found.set()
            found.set()  # chromium ended, or closed its error output

        threading.Thread(target=read_stderr, daemon=True).start()
        found.wait(PATIENCE_S)
        self.ws, self.next_id, self.session, self.events = None, 0, None, []
        if self.endpoint:
            self.ws = websocket.create_connection(self.endpoint, timeout=PATIENCE_S, suppress_origin=True)

    def call(self, method, params=None, session=True):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params or {}}
        if session and self.session:
            message["sessionId"] = self.session
        self.ws.send(json.dumps(message))
        while True:
            answer = json.loads(self.ws.recv())
            if "method" in answer:
                self.events.append(answer["method"])
            if answer.get("id") == self.next_id:
                if "error" in answer:
                    raise RuntimeError("%s: %s" % (method, answer["error"]))
                return answer.get("result", {})

    def open_page(self):
        target = self.call("Target.createTarget", {"url": "about:blank"}, session=False)["targetId"]
        self.session = self.call("Target.attachToTarget", {"targetId": target, "flatten": True},
                                 session=False)["sessionId"]
        self.call("Page.enable")
        self.call("Emulation.setDeviceMetricsOverride",
                  {"width": 800, "height": 600, "deviceScaleFactor": 1, "mobile": False})

    def load(self, method, params):
        """Navigates (Page.navigate, Page.reload) and waits for the new document's load event."""
        self.events.clear()
        self.call(method, params)
        while "Page.loadEventFired" not in self.events:
            message = json.loads(self.ws.recv())
            if "method" in message:
                self.events.append(message["method"])
        self.evaluate(PAGE_HELPERS)

    def evaluate(self, expression):
        """The value of an expression, a promise's once it settles (at most PATIENCE_S)."""
        result = self.call("Runtime.evaluate", {"expression": expression, "awaitPromise": True,
                                                "returnByValue": True, "timeout": PATIENCE_S * 1000})
        if "exceptionDetails" in result:
            raise RuntimeError(json.dumps(result["exceptionDetails"])[:2000])
        return result["result"].get("value")

    def click(self, x, y, button="left"):
        for kind in ("mouseMoved", "mousePressed", "mouseReleased"):
            params = {"type": kind, "x": x, "y": y, "button": button if kind != "mouseMoved" else "none"}
            if kind != "mouseMoved":
                params["clickCount"] = 1
            self.call("Input.dispatchMouseEvent", params)

    def touch(self, x, y, fingers=1, until=None):
        """A tap with one or more fingers at x, y; with `until`, the finger is held
        until that expression (a wait of the page's) settles, then lifted."""
        points = [{"x": x + 20 * i, "y": y} for i in range(fingers)]
        self.call("Input.dispatchTouchEvent", {"type": "touchStart", "touchPoints": points})
        if until:
            self.evaluate(until)
        self.call("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": []})

    def alt_enter(self):
        """Alt pressed, Enter pressed and released, Alt released, as a player types it."""
        self.call("Input.dispatchKeyEvent", {"type": "rawKeyDown", "key": "Alt", "code": "AltLeft",
                                             "windowsVirtualKeyCode": 18, "modifiers": 1})
        for kind in ("rawKeyDown", "keyUp"):
            self.call("Input.dispatchKeyEvent", {"type": kind, "key": "Enter", "code": "Enter",
                                                 "windowsVirtualKeyCode": 13, "modifiers": 1})
        self.call("Input.dispatchKeyEvent", {"type": "keyUp", "key": "Alt", "code": "AltLeft",
                                             "windowsVirtualKeyCode": 18, "modifiers": 0})

    def key(self, name, code):
        for kind in ("rawKeyDown", "keyUp"):
            self.call("Input.dispatchKeyEvent",
                      {"type": kind, "key": name, "code": name, "windowsVirtualKeyCode": code})

    def close(self):
        if self.ws:
            try:
                self.call("Browser.close", session=False)
            except Exception:
                pass
            self.ws.close()
        if self.process.poll() is None:
            self.process.terminate()
        self.process.wait()


# In-page waits: each resolves when what it waits for is there, watching the
# page's own signals (the body's data attributes, the game's presents); past
# the patience it rejects, which fails the step.
PAGE_HELPERS = r"""
window.velmoraTest = window.velmoraTest || {
  patience: PATIENCE_MS,
  until(check, subscribe) {
    return new Promise((resolve, reject) => {
      if (check()) return resolve(true);
      const timer = setTimeout(() => { stop(); reject(new Error('not reached: ' + check)); }, this.patience);
      const stop = subscribe(() => { if (check()) { clearTimeout(timer); stop(); resolve(true); } });
    });
  },
  onBody(handler) {
    const o = new MutationObserver(handler);
    o.observe(document.body, {attributes: true});
    return () => o.disconnect();
  },
  onPresent(handler) {
    const canvas = document.getElementById('canvas');
    canvas.addEventListener('velmorapresent', handler);
    return () => canvas.removeEventListener('velmorapresent', handler);
  },
  fullScreen(on) {
    return this.until(() => !!document.fullscreenElement === on, h => {
      document.addEventListener('fullscreenchange', h);
      return () => document.removeEventListener('fullscreenchange', h);
    });
  },
  body(name, value) { return this.until(() => document.body.dataset[name] === value, h => this.onBody(h)); },
  // Whether a file of this name is among the player's files (below /player).
  holds(name, folder = '/player') {
    return FS.readdir(folder).some(entry => {
      if (entry === '.' || entry === '..') return false;
      const path = folder + '/' + entry;
      return entry === name || (FS.isDir(FS.stat(path).mode) && this.holds(name, path));
    });
  },
  // The file is there and every write asked for so far, its own among them,
  // has reached the browser's storage.
  kept(name) {
    const done = () => this.holds(name) && document.body.dataset.kept === document.body.dataset.writes;
    return this.until(done, h => this.onBody(h));
  },
  rgb() {
    const c = document.getElementById('canvas');
    const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    const out = new Uint8Array(c.width * c.height * 3);
    for (let i = 0, j = 0; i < d.length; i += 4, j += 3) { out[j] = d[i]; out[j + 1] = d[i + 1]; out[j + 2] = d[i + 2]; }
    return out;
  },
  expect(base64) {
    const text = atob(base64);
    this.expected = new Uint8Array(text.length);
    for (let i = 0; i < text.length; ++i) this.expected[i] = text.charCodeAt(i);
    return true;
  },
  // Whether the canvas shows the expected picture, each channel within
  // `tolerance`, the pixels of the rectangle `ignored` ([left, top, right,
  // bottom]) left out.
  near(tolerance, ignored) {
    const shown = this.rgb(), expected = this.expected;
    if (shown.length !== expected.length) return false;
    for (let i = 0; i < shown.length; ++i) {
      const d = shown[i] - expected[i];
      if (d > tolerance || d < -tolerance) {
        const pixel = Math.floor(i / 3), x = pixel % 800, y = Math.floor(pixel / 800);
        if (!ignored || x < ignored[0] || x >= ignored[2] || y < ignored[1] || y >= ignored[3]) return false;
      }
    }
    return true;
  },
  picture(tolerance, ignored) {
    return this.until(() => this.near(tolerance, ignored), h => this.onPresent(h));
  },
  // What the canvas shows, as base64 RGB, for a failure's report.
  shown() {
    const b = this.rgb();
    let s = '';
    for (let i = 0; i < b.length; i += 8192) s += String.fromCharCode.apply(null, b.subarray(i, i + 8192));
    return btoa(s);
  },
};
true
""".replace("PATIENCE_MS", str(PATIENCE_S * 1000))


class Run:
    def __init__(self, browser, url, work):
        self.browser, self.url, self.work, self.failures = browser, url, work, []

    def step(self, what, expression):
        try:
            self.browser.evaluate(expression)
            print("web: %s" % what)
            return True
        except RuntimeError as error:
            self.failures.append(what)
            print("web: FAILED %s: %s" % (what, str(error)[:300]))
            return False

    def picture(self, what, rgb, tolerance=0, ignored=None):
        """Waits for the canvas to show rgb (within tolerance, less the ignored rectangle)."""
        self.browser.evaluate("velmoraTest.expect('%s')" % base64.b64encode(rgb).decode())
        if self.step(what, "velmoraTest.picture(%d, %s)" % (tolerance, json.dumps(ignored))):
            # Input is given only to a game that waits for it.
            return self.step("... and the game waits for input", "velmoraTest.body('waiting', 'input')")
        shown = self.shown()
        differing = sum(1 for i in range(0, min(len(shown), len(rgb)), 3)
                        if max(abs(a - b) for a, b in zip(shown[i:i + 3], rgb[i:i + 3])) > tolerance)
        path = os.path.join(self.work, what.replace(" ", "-") + ".rgb")
        open(path, "wb").write(shown)
        print("web:   %d of %d pixels differ; the canvas's RGB is in %s" % (differing, len(rgb) // 3, path))
        return False

    def shown(self):
        return base64.b64decode(self.browser.evaluate("velmoraTest.shown()"))

    def start(self):
        """Waits for the page's game to load, clicks the start overlay, waits for the title."""
        return (self.step("the page loads its game", "velmoraTest.body('state', 'ready')") and
                self.browser.click(400, 300) is None and
                self.step("the game starts at the click", "velmoraTest.body('state', 'running')") and
                self.picture("the title, as the replay's", self.shots["title"]))


# The first page's text is drawn by FreeType, which on the browser's 32-bit
# target rounds a few edge pixels of a glyph one level apart from the
# 64-bit desktop: the replay's pictures with text are matched within one
# level. The title and the page before and after the reload match exactly.
TEXT_TOLERANCE = 1
# Slot 1's button on the load screen: it shows the save's date.
SLOT_1_BUTTON = [176, 178, 378, 216]


def play(run, browser, shots):
    run.shots = shots
    if not run.start():
        return
    browser.click(*TITLE_START)
    if not run.picture("the first page", shots["page"], TEXT_TOLERANCE):
        return
    page = run.shown()
    # Alt+Enter switches the page to the browser's full screen and back.
    browser.alt_enter()
    if not run.step("Alt+Enter makes the page full screen", "velmoraTest.fullScreen(true)"):
        return
    browser.alt_enter()
    if not run.step("... and Alt+Enter again leaves it", "velmoraTest.fullScreen(false)"):
        return
    browser.click(400, 300, "right")
    if not run.picture("the menu", shots["menu"], TEXT_TOLERANCE):
        return
    browser.click(*MENU_SAVE)
    if not run.picture("the save screen", shots["save"], TEXT_TOLERANCE):
        return
    browser.click(*SLOT_1)
    if not run.step("the save's question", "velmoraTest.body('box', 'open')"):
        return
    browser.key("Enter", 13)
    if not (run.step("the question answered", "velmoraTest.body('box', 'none')") and
            run.step("the save reaches the browser's storage", "velmoraTest.kept('SAVE01.kvo')")):
        return
    browser.load("Page.reload", {"ignoreCache": False})
    if not run.start():
        return
    # A tap is a left click.
    browser.touch(*TITLE_CONTINUE)
    if not run.picture("the load screen, at a tap", shots["load"], TEXT_TOLERANCE, SLOT_1_BUTTON):
        return
    browser.touch(*SLOT_1)
    if not run.step("the load's question", "velmoraTest.body('box', 'open')"):
        return
    browser.key("Enter", 13)
    if not run.picture("the page loaded from slot 1, as it was saved", page):
        return
    # A long press is a right click.
    run.browser.evaluate("velmoraTest.expect('%s')" % base64.b64encode(shots["menu"]).decode())
    browser.touch(400, 300, until="velmoraTest.picture(%d, null)" % TEXT_TOLERANCE)
    print("web: the menu, at a long press")
    run.step("... and the game waits for input", "velmoraTest.body('waiting', 'input')")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--site", required=True)
    parser.add_argument("--replay", required=True)
    parser.add_argument("--game", required=True)
    args = parser.parse_args()

    chromium = find_chromium()
    if not chromium:
        print("web: skipped: no chromium on PATH (set VELMORA_CHROMIUM)")
        print("0 passed, 0 failed, 1 skipped")
        return 0
    work = tempfile.mkdtemp(prefix="velmora-web-test-")
    shots = replay_shots(args.replay, args.game, work)
    server = serve(args.site)
    browser = Browser(chromium, os.path.join(work, "profile"))
    if not browser.ws:
        print("web: skipped: chromium did not start: %s" % "".join(browser.lines[-5:]).strip())
        print("0 passed, 0 failed, 1 skipped")
        browser.close()
        return 0
    url = "http://127.0.0.1:%d/index.html" % server.server_address[1]
    run = Run(browser, url, work)
    try:
        browser.open_page()
        browser.load("Page.navigate", {"url": url})
        play(run, browser, shots)
    finally:
        browser.close()
        server.shutdown()
    passed = 0 if run.failures else 1
    print("%d passed, %d failed" % (passed, 1 - passed))
    if not run.failures:
        shutil.rmtree(work, ignore_errors=True)
    return 0 if passed else 1


if __name__ == "__main__":
    sys.exit(main())
