#!/usr/bin/python3
"""Loads a page in headless chromium and waits until its screenshot shows a rectangle of one
colour: the marker image, WIDTH x HEIGHT pixels, that the workspace shows in its left pane, as
the viewer scales it (to no less than 60%, the proportions kept).

Usage: viewer_check.py URL SHOT.png R,G,B WIDTH HEIGHT [SECONDS [KEYS]]
KEYS, when given, are typed into the viewer once the marker shows, as a user at the browser would.
Talks to the browser over its DevTools port (a WebSocket), so that it can take screenshots as
the page changes instead of once after loading: the viewer connects to the VNC server only
after the page has loaded.
"""
import base64
import json
import os
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import time
import urllib.request


class WebSocket:
    """A WebSocket client just large enough for DevTools: text frames, masked as a client must."""

    def __init__(self, url):
        assert url.startswith("ws://")
        host, _, path = url[5:].partition("/")
        name, _, port = host.partition(":")
        self.sock = socket.create_connection((name, int(port)), timeout=30)
        key = base64.b64encode(os.urandom(16)).decode()
        self.sock.sendall((f"GET /{path} HTTP/1.1\r\nHost: {host}\r\nUpgrade: websocket\r\n"
                           f"Connection: Upgrade\r\nSec-WebSocket-Key: {key}\r\n"
                           "Sec-WebSocket-Version: 13\r\n\r\n").encode())
        reply = b""
        while b"\r\n\r\n" not in reply:
            chunk = self.sock.recv(4096)
            if not chunk:
                raise ConnectionError("DevTools closed the connection during the handshake")
            reply += chunk
        head, _, self.buffer = reply.partition(b"\r\n\r\n")
        if b" 101 " not in head.split(b"\r\n")[0]:
            raise ConnectionError(head.decode(errors="replace"))

    def _read(self, n):
        while len(self.buffer) < n:
            chunk = self.sock.recv(1 << 16)
            if not chunk:
                raise ConnectionError("DevTools closed the connection")
            self.buffer += chunk
        data, self.buffer = self.buffer[:n], self.buffer[n:]
        return data

    def send(self, text):
        payload = text.encode()
        n = len(payload)
        if n < 126:
            header = struct.pack("!BB", 0x81, 0x80 | n)
        elif n < 1 << 16:
            header = struct.pack("!BBH", 0x81, 0x80 | 126, n)
        else:
            header = struct.pack("!BBQ", 0x81, 0x80 | 127, n)
        mask = os.urandom(4)
        self.sock.sendall(header + mask + bytes(b ^ mask[i % 4] for i, b in enumerate(payload)))

    def recv(self):
        message = b""
        while True:
            first, second = self._read(2)
            n = second & 0x7F
            if n == 126:
                n = struct.unpack("!H", self._read(2))[0]
            elif n == 127:
                n = struct.unpack("!Q", self._read(8))[0]
            data = self._read(n)
            opcode = first & 0x0F
            if opcode == 8:
                raise ConnectionError("DevTools closed the connection")
            if opcode in (0, 1, 2):
                message += data
                if first & 0x80:
                    return message.decode()


class Page:
    def __init__(self, ws):
        self.ws = ws
        self.next_id = 0

    def call(self, method, **params):
        self.next_id += 1
        self.ws.send(json.dumps({"id": self.next_id, "method": method, "params": params}))
        while True:
            reply = json.loads(self.ws.recv())
            if reply.get("id") == self.next_id:
                if "error" in reply:
                    raise RuntimeError(f"{method}: {reply['error']}")
                return reply["result"]


def marker_box(png, colour, tolerance=24, step=4):
    """The bounding box of the pixels near `colour` on a grid of `step` pixels, and the share of
    the grid's points inside it that are near the colour."""
    out = subprocess.run(["convert", "png:-", "-depth", "8", "ppm:-"], input=png, capture_output=True,
                         check=True).stdout
    # P6\nW H\n255\n then rows of R, G, B.
    fields = out.split(maxsplit=4)
    width, height, rgb = int(fields[1]), int(fields[2]), fields[4]
    r0, g0, b0 = colour
    hits = []
    for y in range(0, height, step):
        base = y * width * 3
        for x in range(0, width, step):
            i = base + x * 3
            if abs(rgb[i] - r0) <= tolerance and abs(rgb[i + 1] - g0) <= tolerance and \
                    abs(rgb[i + 2] - b0) <= tolerance:
                hits.append((x, y))
    if not hits:
        return 0.0, (0, 0, -1, -1)
    left, right = min(x for x, _ in hits), max(x for x, _ in hits)
    top, bottom = min(y for _, y in hits), max(y for _, y in hits)
    grid = ((right - left) // step + 1) * ((bottom - top) // step + 1)
    return len(hits) / grid, (left, top, right + step, bottom + step)


def type_keys(page, keys):
    # The viewer takes keys while its canvas has the focus, as after a click into it.
    page.call("Runtime.evaluate", expression="document.querySelector('canvas').focus()")
    for key in keys:
        code = ord(key.upper())
        page.call("Input.dispatchKeyEvent", type="keyDown", key=key, code=f"Key{key.upper()}", text=key,
                  windowsVirtualKeyCode=code)
        page.call("Input.dispatchKeyEvent", type="keyUp", key=key, code=f"Key{key.upper()}",
                  windowsVirtualKeyCode=code)


def main():
    url, shot = sys.argv[1], sys.argv[2]
    colour = tuple(int(v) for v in sys.argv[3].split(","))
    image_width, image_height = int(sys.argv[4]), int(sys.argv[5])
    seconds = float(sys.argv[6]) if len(sys.argv) > 6 else 60
    keys = sys.argv[7] if len(sys.argv) > 7 else ""
    profile = tempfile.mkdtemp(prefix="viewer-chromium.")
    flags = ["--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
             "--disable-component-update", "--disable-sync", f"--user-data-dir={profile}",
             "--window-size=1280,1024", "--remote-debugging-port=0"]
    # Chromium refuses to run as root with its sandbox.
    if os.geteuid() == 0:
        flags.append("--no-sandbox")
    browser = subprocess.Popen(["chromium", *flags, url], stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    deadline = time.monotonic() + seconds
    try:
        # The browser writes its DevTools port into the profile once it listens.
        port_file = os.path.join(profile, "DevToolsActivePort")
        while not os.path.exists(port_file) or os.path.getsize(port_file) == 0:
            if browser.poll() is not None or time.monotonic() > deadline:
                print("viewer_check: chromium did not open its DevTools port", file=sys.stderr)
                return 1
            time.sleep(0.05)
        with open(port_file) as f:
            port = int(f.readline())
        targets = json.load(urllib.request.urlopen(f"http://127.0.0.1:{port}/json/list", timeout=10))
        page_target = next(t for t in targets if t["type"] == "page")
        page = Page(WebSocket(page_target["webSocketDebuggerUrl"]))
        png, found = b"", (0.0, None)
        while time.monotonic() < deadline:
            png = base64.b64decode(page.call("Page.captureScreenshot", format="png")["data"])
            found = marker_box(png, colour)
            filled, (left, top, right, bottom) = found
            width, height = right - left, bottom - top
            # A filled rectangle of the marker with the image's proportions.
            scale = width / image_width
            if filled >= 0.9 and 0.6 <= scale <= 1.05 and abs(height / image_height - scale) <= 0.05 * scale:
                with open(shot, "wb") as f:
                    f.write(png)
                print(f"viewer_check: the marker is shown at {left},{top} size {width}x{height}")
                type_keys(page, keys)
                return 0
            time.sleep(0.25)
        with open(shot, "wb") as f:
            f.write(png)
        print(f"viewer_check: no marker of {image_width}x{image_height} in {seconds:g}s "
              f"(last: {found[0]:.0%} filled {found[1]}); screenshot {shot}", file=sys.stderr)
        return 1
    finally:
        browser.terminate()
        try:
            browser.wait(10)
        except subprocess.TimeoutExpired:
            browser.kill()
            browser.wait()
        shutil.rmtree(profile, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
