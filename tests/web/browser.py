"""Headless Chromium driven through its DevTools protocol, a static file
server, and a PNG reader: what the web page's tests need, from Python's
standard library alone.

Chromium runs with a new, empty profile and every background service off,
so that it makes no request of its own; the server records every path it
serves.
"""
import base64
import http.server
import json
import os
import shutil
import socket
import struct
import subprocess
import tempfile
import threading
import time
import urllib.parse
import zlib


class Failure(Exception):
    pass


# --- static server ----------------------------------------------------------

class StaticServer:
    """Serves a folder on 127.0.0.1 at a free port and records the paths."""

    def __init__(self, folder):
        served = self.served = []

        class Handler(http.server.SimpleHTTPRequestHandler):
            def __init__(self, *args, **kwargs):
                super().__init__(*args, directory=folder, **kwargs)

            def do_GET(self):
                served.append(self.path.split("?")[0])
                super().do_GET()

            def log_message(self, *args):
                pass

        Handler.extensions_map = dict(Handler.extensions_map,
                                      **{".wasm": "application/wasm",
                                         ".js": "text/javascript"})
        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.origin = "http://127.0.0.1:%d" % self.httpd.server_address[1]
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()


# --- WebSocket client (text frames only, as DevTools uses) ------------------

class WebSocket:
    def __init__(self, url, timeout):
        parts = urllib.parse.urlparse(url)
        self.sock = socket.create_connection((parts.hostname, parts.port), timeout=timeout)
        key = base64.b64encode(os.urandom(16)).decode()
        request = ("GET %s HTTP/1.1\r\nHost: %s:%d\r\nUpgrade: websocket\r\n"
                   "Connection: Upgrade\r\nSec-WebSocket-Key: %s\r\n"
                   "Sec-WebSocket-Version: 13\r\n\r\n" % (parts.path, parts.hostname,
                                                          parts.port, key))
        self.sock.sendall(request.encode())
        self.stream = self.sock.makefile("rb")
        status = self.stream.readline()
        if b" 101 " not in status:
            raise Failure("DevTools refused the WebSocket: %r" % status)
        while self.stream.readline() not in (b"\r\n", b""):
            pass

    def _read(self, count):
        data = self.stream.read(count)
        if data is None or len(data) < count:
            raise Failure("the browser closed its DevTools connection")
        return data

    def _send_frame(self, opcode, payload):
        header = bytearray([0x80 | opcode])
        if len(payload) < 126:
            header.append(0x80 | len(payload))
        elif len(payload) < 65536:
            header += bytes([0x80 | 126]) + struct.pack(">H", len(payload))
        else:
            header += bytes([0x80 | 127]) + struct.pack(">Q", len(payload))
        mask = os.urandom(4)
        header += mask
        masked = bytes(b ^ mask[i % 4] for i, b in enumerate(payload))
        self.sock.sendall(bytes(header) + masked)

    def send(self, text):
        self._send_frame(1, text.encode())

    def receive(self):
        message = b""
        while True:
            first, second = self._read(2)
            opcode, length = first & 0x0F, second & 0x7F
            if length == 126:
                length = struct.unpack(">H", self._read(2))[0]
            elif length == 127:
                length = struct.unpack(">Q", self._read(8))[0]
            payload = self._read(length)
            if opcode == 9:  # ping
                self._send_frame(10, payload)
                continue
            if opcode == 8:
                raise Failure("the browser closed its DevTools connection")
            message += payload
            if first & 0x80:
                return message.decode()

    def close(self):
        try:
            self.sock.close()
        except OSError:
            pass


# --- Chromium ---------------------------------------------------------------

CHROMIUM_FLAGS = [
    "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
    "--disable-background-networking", "--disable-component-update", "--disable-sync",
    "--disable-default-apps", "--disable-extensions", "--mute-audio",
    "--hide-scrollbars", "--remote-debugging-address=127.0.0.1",
    "--remote-debugging-port=0",
]


def chromium_path():
    for name in ("chromium", "chromium-browser"):
        path = shutil.which(name)
        if path:
            return path
    raise Failure("chromium not found (scripts/install-deps.sh web installs it)")


class Browser:
    """One headless Chromium with one page, attached with flat sessions so
    that the page's workers are seen as well."""

    def __init__(self, width=800, height=600, timeout=60, flags=()):
        self.timeout = timeout
        self.profile = tempfile.mkdtemp(prefix="maze-web-profile-")
        self.log = open(os.path.join(self.profile, "chromium.log"), "w+")
        self.process = subprocess.Popen(
            [chromium_path()] + CHROMIUM_FLAGS + list(flags) +
            ["--user-data-dir=" + self.profile, "--window-size=%d,%d" % (width, height),
             "about:blank"],
            stdout=self.log, stderr=subprocess.STDOUT, start_new_session=True)
        self.next_id = 0
        self.events = []
        self.requests = []       # every URL the page or its workers asked for
        self.console = []        # console messages and uncaught exceptions
        self.ws = None
        try:
            self._connect()
        except BaseException:
            self.close()
            raise

    def _connect(self):
        port_file = os.path.join(self.profile, "DevToolsActivePort")
        deadline = time.monotonic() + self.timeout
        while not os.path.exists(port_file) or os.path.getsize(port_file) == 0:
            if self.process.poll() is not None:
                self.log.seek(0)
                raise Failure("chromium ended at start:\n" + self.log.read()[-2000:])
            if time.monotonic() > deadline:
                raise Failure("chromium gave no DevTools port")
            time.sleep(0.05)
        time.sleep(0.05)
        with open(port_file) as f:
            port, path = f.read().split("\n")[:2]
        self.ws = WebSocket("ws://127.0.0.1:%s%s" % (port, path), self.timeout)
        targets = self.call("Target.getTargets")["targetInfos"]
        page = [t for t in targets if t["type"] == "page"][0]
        self.session = self.call("Target.attachToTarget",
                                 {"targetId": page["targetId"], "flatten": True})["sessionId"]
        self._watch(self.session)
        self.call("Target.setAutoAttach", {"autoAttach": True, "waitForDebuggerOnStart": True,
                                           "flatten": True}, self.session)
        self.call("Page.enable", session=self.session)

    def _watch(self, session):
        self.call("Network.enable", session=session)
        self.call("Runtime.enable", session=session)

    def _post(self, method, params, session):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params or {}}
        if session:
            message["sessionId"] = session
        self.ws.send(json.dumps(message))
        return self.next_id

    def _event(self, message):
        method, params = message["method"], message.get("params", {})
        if method == "Network.requestWillBeSent":
            self.requests.append(params["request"]["url"])
        elif method == "Runtime.consoleAPICalled":
            self.console.append(" ".join(str(a.get("value", a.get("description", "")))
                                         for a in params.get("args", [])))
        elif method == "Runtime.exceptionThrown":
            details = params["exceptionDetails"]
            self.console.append("exception: " + details.get("exception", {}).get(
                "description", details.get("text", "")))
        elif method == "Target.attachedToTarget":
            # A worker: watch its requests, then let it run.
            session = params["sessionId"]
            self._post("Network.enable", {}, session)
            self._post("Runtime.enable", {}, session)
            self._post("Runtime.runIfWaitingForDebugger", {}, session)
        self.events.append(message)

    def call(self, method, params=None, session=None):
        """Sends a command and waits for its answer, handling events meanwhile."""
        wanted = self._post(method, params, session)
        while True:
            message = json.loads(self.ws.receive())
            if "method" in message:
                self._event(message)
            elif message.get("id") == wanted:
                if "error" in message:
                    raise Failure("%s failed: %s" % (method, message["error"]))
                return message.get("result", {})

    def page(self, method, params=None):
        return self.call(method, params, self.session)

    def evaluate(self, expression):
        result = self.page("Runtime.evaluate", {"expression": expression,
                                                "returnByValue": True, "awaitPromise": True})
        if "exceptionDetails" in result:
            raise Failure("evaluating %r: %s" % (expression, result["exceptionDetails"]))
        return result["result"].get("value")

    def open(self, url):
        self.page("Page.navigate", {"url": url})
        self.wait_for("document.readyState === 'complete'", "the page to load")

    def wait_for(self, expression, what, timeout=None):
        """Polls a JavaScript expression until it is truthy; returns its value."""
        deadline = time.monotonic() + (timeout or self.timeout)
        while True:
            value = self.evaluate(expression)
            if value:
                return value
            if time.monotonic() > deadline:
                raise Failure("timed out waiting for %s; console: %s" % (what, self.console))
            time.sleep(0.1)

    def screenshot(self):
        data = self.page("Page.captureScreenshot", {"format": "png"})["data"]
        return read_png(base64.b64decode(data))

    def canvas(self, selector="canvas"):
        """The canvas's pixels as a PNG image, and the tick it shows."""
        value = self.evaluate(
            "(() => { const c = document.querySelector(%s);"
            " return [c.toDataURL('image/png'), c.dataset.tick || ''] })()"
            % json.dumps(selector))
        url, tick = value
        return read_png(base64.b64decode(url.split(",", 1)[1])), tick

    def set_viewport(self, width, height, scale=1):
        self.page("Emulation.setDeviceMetricsOverride",
                  {"width": width, "height": height, "deviceScaleFactor": scale,
                   "mobile": False})

    def close(self):
        if self.ws:
            try:
                self._post("Browser.close", {}, None)
            except (OSError, Failure):
                pass
            self.ws.close()
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        # Chromium's helper processes share its session; end any it left.
        try:
            os.killpg(self.process.pid, 9)
        except OSError:
            pass
        self.log.close()
        shutil.rmtree(self.profile, ignore_errors=True)


# --- PNG --------------------------------------------------------------------

class Image:
    """8-bit RGB pixels, top row first."""

    def __init__(self, width, height, rgb):
        self.width, self.height, self.rgb = width, height, rgb

    def pixel(self, x, y):
        i = 3 * (y * self.width + x)
        return tuple(self.rgb[i:i + 3])


def read_png(data):
    """Decodes the 8-bit, non-interlaced RGB and RGBA PNG files that Chromium
    writes; alpha is dropped."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise Failure("not a PNG file")
    pos, idat = 8, b""
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    if depth != 8 or colour not in (2, 6) or interlace:
        raise Failure("unexpected PNG format: depth %d colour %d" % (depth, colour))
    channels = 3 if colour == 2 else 4
    stride = width * channels
    raw = zlib.decompress(idat)
    rows, previous = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        if kind == 1:
            for i in range(channels, stride):
                line[i] = (line[i] + line[i - channels]) & 255
        elif kind == 2:
            for i in range(stride):
                line[i] = (line[i] + previous[i]) & 255
        elif kind == 3:
            for i in range(stride):
                left = line[i - channels] if i >= channels else 0
                line[i] = (line[i] + ((left + previous[i]) >> 1)) & 255
        elif kind == 4:
            for i in range(stride):
                a = line[i - channels] if i >= channels else 0
                b, c = previous[i], previous[i - channels] if i >= channels else 0
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                pred = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                line[i] = (line[i] + pred) & 255
        rows.append(line)
        previous = line
    rgb = bytearray()
    for line in rows:
        if channels == 4:
            del line[3::4]
        rgb += line
    return Image(width, height, rgb)


def frame_hash(image):
    """FNV-1a 64 over the picture as the engine stores it: rows bottom first,
    blue, green, red, each row padded to 4 bytes (maze-render's --hash)."""
    h = 0xcbf29ce484222325
    pad = (-3 * image.width) % 4
    stored = bytearray()
    for y in range(image.height - 1, -1, -1):
        row = image.rgb[3 * y * image.width:3 * (y + 1) * image.width]
        bgr = bytearray(len(row))
        bgr[0::3], bgr[1::3], bgr[2::3] = row[2::3], row[1::3], row[0::3]
        stored += bgr + bytes(pad)
    for byte in stored:
        h = ((h ^ byte) * 0x100000001b3) & 0xFFFFFFFFFFFFFFFF
    return "%016x" % h
