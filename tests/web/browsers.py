"""The two browsers the page is tested in, driven the same way: Debian's
Chromium over its DevTools pipe and Firefox ESR over its built-in WebDriver
BiDi, both headless, each in a profile of its own that is removed after.
Plain Python: the system's, with nothing but its standard library."""

import base64
import json
import math
import os
import shutil
import socket
import struct
import subprocess
import tempfile
import time
import zlib

TIMEOUT = 60


class BrowserError(Exception):
    pass


def wait_until(condition, what, timeout=TIMEOUT):
    """Polls condition until it holds; a busy machine gets the whole timeout."""
    end = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > end:
            raise BrowserError("timed out waiting for " + what)
        time.sleep(0.02)


def end_browser(process, ask_to_close, profile):
    """Asks the browser to close, ends it if it will not, removes its profile."""
    try:
        ask_to_close()
    except (BrowserError, OSError):
        pass
    try:
        process.wait(timeout=30)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()
    shutil.rmtree(profile, ignore_errors=True)


class Chromium:
    """Headless Chromium at a device scale factor and a default zoom, spoken
    to over --remote-debugging-pipe: NUL-terminated JSON on fds 3 and 4.
    Not headless, it opens a window on the display for a user's keys."""

    def __init__(self, ratio, zoom=1.0, window=(1000, 800), headless=True):
        self.profile = tempfile.mkdtemp(prefix="kvr305-chromium-")
        if zoom != 1.0:
            # The browser's zoom as the user's default: a zoom level is a power of 1.2.
            os.makedirs(os.path.join(self.profile, "Default"))
            with open(os.path.join(self.profile, "Default", "Preferences"), "w") as prefs:
                json.dump({"partition": {"default_zoom_level": {"x": math.log(zoom) / math.log(1.2)}}}, prefs)
        to_browser_read, self.to_browser = os.pipe()
        self.from_browser, from_browser_write = os.pipe()
        command = ["chromium", "--remote-debugging-pipe", "--user-data-dir=" + self.profile,
                   "--force-device-scale-factor=%g" % ratio, "--window-size=%d,%d" % window,
                   "--no-first-run", "--no-default-browser-check", "--disable-gpu", "--hide-scrollbars",
                   "--disable-extensions", "--disable-background-networking", "--disable-sync",
                   "--font-render-hinting=none", "about:blank"]
        if headless:
            command.insert(1, "--headless")
        if os.geteuid() == 0:
            command.insert(1, "--no-sandbox")
        def pipe_fds():
            # Either end may already be 3 or 4: both moved out of the way first.
            reading, writing = os.dup(to_browser_read), os.dup(from_browser_write)
            os.dup2(reading, 3)
            os.dup2(writing, 4)

        # Python's own descriptors are not inherited, whatever close_fds says;
        # closing the rest would close 3 and 4 as well.
        self.process = subprocess.Popen(command, close_fds=False, preexec_fn=pipe_fds,
                                        stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
        os.close(to_browser_read)
        os.close(from_browser_write)
        self.buffer = b""
        self.next_id = 0
        self.events = []
        try:
            targets = self.call("Target.getTargets")["targetInfos"]
            page = next(t for t in targets if t["type"] == "page")
            self.session = self.call("Target.attachToTarget", targetId=page["targetId"],
                                     flatten=True)["sessionId"]
            self.call("Page.enable", session=True)
            self.call("Runtime.enable", session=True)
        except BaseException:
            self.close()
            raise

    def _send(self, message):
        os.write(self.to_browser, json.dumps(message).encode() + b"\0")

    def _receive(self):
        while b"\0" not in self.buffer:
            chunk = os.read(self.from_browser, 1 << 20)
            if not chunk:
                raise BrowserError("Chromium closed its pipe")
            self.buffer += chunk
        message, self.buffer = self.buffer.split(b"\0", 1)
        return json.loads(message)

    def call(self, method, session=False, **params):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params}
        if session:
            message["sessionId"] = self.session
        self._send(message)
        while True:
            answer = self._receive()
            if answer.get("id") == self.next_id:
                if "error" in answer:
                    raise BrowserError("%s: %s" % (method, answer["error"]))
                return answer["result"]
            self.events.append(answer)

    def open(self, url):
        self.call("Page.navigate", session=True, url=url)

    def evaluate(self, expression):
        result = self.call("Runtime.evaluate", session=True, expression=expression, returnByValue=True,
                           awaitPromise=True)
        if "exceptionDetails" in result:
            raise BrowserError("%s: %s" % (expression, result["exceptionDetails"]))
        return result["result"].get("value")

    def screenshot(self):
        """The page's viewport as the compositor drew it, in device pixels."""
        data = self.call("Page.captureScreenshot", session=True, format="png")["data"]
        return Png(base64.b64decode(data))

    def click(self, x, y):
        for kind in ("mouseMoved", "mousePressed", "mouseReleased"):
            self.call("Input.dispatchMouseEvent", session=True, type=kind, x=x, y=y, button="left",
                      clickCount=1)

    def move_mouse(self, x, y):
        self.call("Input.dispatchMouseEvent", session=True, type="mouseMoved", x=x, y=y)

    KEYS = {"Tab": 9, "Enter": 13, "Escape": 27, " ": 32, "PageUp": 33, "PageDown": 34, "End": 35, "Home": 36,
            "ArrowLeft": 37, "ArrowUp": 38, "ArrowRight": 39, "ArrowDown": 40, "F6": 117}

    def key(self, key, shift=False, control=False):
        code = self.KEYS[key]
        modifiers = (8 if shift else 0) | (2 if control else 0)
        name = "Space" if key == " " else key
        text = {"Enter": "\r", " ": " "}.get(key, "")
        self.call("Input.dispatchKeyEvent", session=True, type="keyDown" if text else "rawKeyDown", key=key,
                  code=name, windowsVirtualKeyCode=code, modifiers=modifiers, text=text)
        self.call("Input.dispatchKeyEvent", session=True, type="keyUp", key=key, code=name,
                  windowsVirtualKeyCode=code, modifiers=modifiers)

    def accessibility_tree(self):
        return self.call("Accessibility.getFullAXTree", session=True)["nodes"]

    def close(self):
        end_browser(self.process, lambda: self.call("Browser.close"), self.profile)
        os.close(self.to_browser)
        os.close(self.from_browser)


class WebSocket:
    """Just enough of RFC 6455 for a client on the loopback: text frames,
    masked as a client's must be."""

    def __init__(self, host, port, path):
        self.socket = socket.create_connection((host, port), timeout=TIMEOUT)
        key = base64.b64encode(os.urandom(16)).decode()
        self.socket.sendall(("GET %s HTTP/1.1\r\nHost: %s:%d\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                             "Sec-WebSocket-Key: %s\r\nSec-WebSocket-Version: 13\r\n\r\n"
                             % (path, host, port, key)).encode())
        response = b""
        while b"\r\n\r\n" not in response:
            chunk = self.socket.recv(4096)
            if not chunk:
                raise BrowserError("WebDriver BiDi closed the connection during the handshake")
            response += chunk
        head, self.buffer = response.split(b"\r\n\r\n", 1)
        if b" 101 " not in head.split(b"\r\n")[0]:
            raise BrowserError("WebDriver BiDi refused the connection: %r" % head)

    def send(self, text):
        payload = text.encode()
        header = bytes([0x81])
        if len(payload) < 126:
            header += bytes([0x80 | len(payload)])
        elif len(payload) < 1 << 16:
            header += bytes([0x80 | 126]) + struct.pack(">H", len(payload))
        else:
            header += bytes([0x80 | 127]) + struct.pack(">Q", len(payload))
        mask = os.urandom(4)
        self.socket.sendall(header + mask + bytes(b ^ mask[i % 4] for i, b in enumerate(payload)))

    def _read(self, count):
        while len(self.buffer) < count:
            chunk = self.socket.recv(1 << 20)
            if not chunk:
                raise BrowserError("WebDriver BiDi closed the connection")
            self.buffer += chunk
        data, self.buffer = self.buffer[:count], self.buffer[count:]
        return data

    def receive(self):
        message = b""
        while True:
            first, second = self._read(2)
            length = second & 0x7F
            if length == 126:
                length = struct.unpack(">H", self._read(2))[0]
            elif length == 127:
                length = struct.unpack(">Q", self._read(8))[0]
            payload = self._read(length)
            opcode = first & 0x0F
            if opcode == 8:
                raise BrowserError("WebDriver BiDi closed the connection")
            if opcode in (0, 1, 2):
                message += payload
                if first & 0x80:
                    return message.decode()


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class Firefox:
    """Headless Firefox ESR at a device pixel ratio, over WebDriver BiDi."""

    def __init__(self, ratio, zoom=1.0, window=(1000, 800)):
        self.profile = tempfile.mkdtemp(prefix="kvr305-firefox-")
        with open(os.path.join(self.profile, "user.js"), "w") as prefs:
            for name, value in {"layout.css.devPixelsPerPx": '"%g"' % (ratio * zoom),
                                "browser.shell.checkDefaultBrowser": "false",
                                "datareporting.policy.dataSubmissionEnabled": "false",
                                "toolkit.telemetry.reportingpolicy.firstRun": "false",
                                "browser.startup.homepage_override.mstone": '"ignore"',
                                "app.update.disabledForTesting": "true",
                                "remote.prefs.recommended": "true",
                                # A headless window never has the system's
                                # focus: without this the page gets no focus
                                # events and buttons ignore Space.
                                "focusmanager.testmode": "true"}.items():
                prefs.write('user_pref("%s", %s);\n' % (name, value))
        port = free_port()
        environment = dict(os.environ, MOZ_HEADLESS_WIDTH=str(window[0]), MOZ_HEADLESS_HEIGHT=str(window[1]))
        self.process = subprocess.Popen(["firefox-esr", "--headless", "--no-remote", "--profile", self.profile,
                                         "--remote-debugging-port=%d" % port, "about:blank"],
                                        env=environment, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
        self.socket = wait_until(lambda: self._connect(port), "Firefox's WebDriver BiDi")
        self.next_id = 0
        self.call("session.new", capabilities={})
        self.context = self.call("browsingContext.getTree")["contexts"][0]["context"]

    def _connect(self, port):
        if self.process.poll() is not None:
            raise BrowserError("Firefox ended with status %d" % self.process.returncode)
        try:
            return WebSocket("127.0.0.1", port, "/session")
        except (OSError, BrowserError):
            return None

    def call(self, method, **params):
        self.next_id += 1
        self.socket.send(json.dumps({"id": self.next_id, "method": method, "params": params}))
        while True:
            answer = json.loads(self.socket.receive())
            if answer.get("id") == self.next_id:
                if answer.get("type") == "error":
                    raise BrowserError("%s: %s %s" % (method, answer.get("error"), answer.get("message")))
                return answer["result"]

    def open(self, url):
        self.call("browsingContext.navigate", context=self.context, url=url, wait="complete")

    def evaluate(self, expression):
        result = self.call("script.evaluate", expression=expression, target={"context": self.context},
                           awaitPromise=True, resultOwnership="none")
        if result.get("type") == "exception":
            raise BrowserError("%s: %s" % (expression, result["exceptionDetails"]))
        return bidi_value(result["result"])

    def screenshot(self):
        data = self.call("browsingContext.captureScreenshot", context=self.context)["data"]
        return Png(base64.b64decode(data))

    def _actions(self, source, actions):
        self.call("input.performActions", context=self.context,
                  actions=[dict(source, actions=actions)])

    def click(self, x, y):
        self._actions({"type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"}},
                      [{"type": "pointerMove", "x": int(x), "y": int(y)},
                       {"type": "pointerDown", "button": 0}, {"type": "pointerUp", "button": 0}])

    def move_mouse(self, x, y):
        self._actions({"type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"}},
                      [{"type": "pointerMove", "x": int(x), "y": int(y)}])

    # WebDriver's codes for the keys that have no character.
    KEYS = {"Tab": "\ue004", "Enter": "\ue007", "Escape": "\ue00c", " ": " ", "PageUp": "\ue00e",
            "PageDown": "\ue00f", "End": "\ue010", "Home": "\ue011", "ArrowLeft": "\ue012", "ArrowUp": "\ue013",
            "ArrowRight": "\ue014", "ArrowDown": "\ue015", "F6": "\ue036"}

    def key(self, key, shift=False, control=False):
        modifiers = (["\ue008"] if shift else []) + (["\ue009"] if control else [])
        actions = [{"type": "keyDown", "value": m} for m in modifiers]
        actions += [{"type": "keyDown", "value": self.KEYS[key]}, {"type": "keyUp", "value": self.KEYS[key]}]
        actions += [{"type": "keyUp", "value": m} for m in reversed(modifiers)]
        self._actions({"type": "key", "id": "keyboard"}, actions)

    accessibility_tree = None

    def close(self):
        end_browser(self.process, lambda: self.call("browser.close"), self.profile)


def bidi_value(remote):
    kind = remote["type"]
    if kind in ("undefined", "null"):
        return None
    if kind == "array":
        return [bidi_value(item) for item in remote["value"]]
    if kind == "object":
        return {key: bidi_value(value) for key, value in remote["value"]}
    return remote.get("value")


class Png:
    """An 8-bit RGB or RGBA PNG, not interlaced, as both browsers save
    screenshots: pixel(x, y) is (red, green, blue)."""

    def __init__(self, data):
        if data[:8] != b"\x89PNG\r\n\x1a\n":
            raise BrowserError("not a PNG")
        self.data = data
        position = 8
        compressed = b""
        while position < len(data):
            length, kind = struct.unpack(">I4s", data[position:position + 8])
            body = data[position + 8:position + 8 + length]
            position += 12 + length
            if kind == b"IHDR":
                self.width, self.height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
                if depth != 8 or colour not in (2, 6) or interlace:
                    raise BrowserError("unexpected PNG format %d/%d/%d" % (depth, colour, interlace))
                self.channels = 3 if colour == 2 else 4
            elif kind == b"IDAT":
                compressed += body
        raw = zlib.decompress(compressed)
        stride = self.width * self.channels
        rows = []
        previous = bytearray(stride)
        for y in range(self.height):
            start = y * (stride + 1)
            kind = raw[start]
            row = bytearray(raw[start + 1:start + 1 + stride])
            unfilter(kind, row, previous, self.channels)
            rows.append(row)
            previous = row
        self.rows = rows

    def pixel(self, x, y):
        row = self.rows[y]
        i = x * self.channels
        return row[i], row[i + 1], row[i + 2]

    def save(self, path):
        with open(path, "wb") as out:
            out.write(self.data)


def unfilter(kind, row, previous, bpp):
    if kind == 0:
        return
    if kind == 1:
        for i in range(bpp, len(row)):
            row[i] = (row[i] + row[i - bpp]) & 0xFF
    elif kind == 2:
        for i in range(len(row)):
            row[i] = (row[i] + previous[i]) & 0xFF
    elif kind == 3:
        for i in range(len(row)):
            left = row[i - bpp] if i >= bpp else 0
            row[i] = (row[i] + ((left + previous[i]) >> 1)) & 0xFF
    elif kind == 4:
        for i in range(len(row)):
            a = row[i - bpp] if i >= bpp else 0
            b = previous[i]
            c = previous[i - bpp] if i >= bpp else 0
            p = a + b - c
            pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
            predictor = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
            row[i] = (row[i] + predictor) & 0xFF
    else:
        raise BrowserError("unknown PNG filter %d" % kind)
