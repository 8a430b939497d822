"""What the tests share: where the build and the sources are, the example
art, a PNG reader for comparing screens, and a host fixture."""
from __future__ import annotations

import os
import struct
import sys
import unittest
import zlib

SOURCE_DIR = os.environ.get("TESSEL_SOURCE_DIR") or os.path.normpath(
    os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", ".."))
BUILD_DIR = os.environ.get("TESSEL_BUILD_DIR") or os.path.join(SOURCE_DIR, "build")
os.environ.setdefault("TESSEL_BUILD_DIR", BUILD_DIR)
ART_DIR = os.path.join(BUILD_DIR, "examples-art")
PROGRAM = os.path.join(BUILD_DIR, "bin", "tessel")

sys.path.insert(0, os.path.join(SOURCE_DIR, "bindings", "python"))
sys.path.insert(0, os.path.join(SOURCE_DIR, "examples", "python"))

import tessel  # noqa: E402


def rgb(r: int, g: int, b: int) -> int:
    """A colour as pixel() gives it, 0x00BBGGRR."""
    return r | g << 8 | b << 16


def read_png(path: str) -> tuple[int, int, list[bytes]]:
    """Width, height and rows of RGB bytes of an 8-bit RGB or RGBA PNG."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(f"{path} is not a PNG file")
    pos, idat, width, height, channels = 8, b"", 0, 0, 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            width, height, depth, color = struct.unpack(">IIBB", body[:10])
            if depth != 8 or color not in (2, 6):
                raise ValueError(f"{path}: depth {depth}, colour type {color} not read here")
            channels = 3 if color == 2 else 4
        elif kind == b"IDAT":
            idat += body
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous, at = [], bytearray(stride), 0
    for _ in range(height):
        kind, line = raw[at], bytearray(raw[at + 1:at + 1 + stride])
        at += 1 + stride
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
        previous = line
        rows.append(bytes(line) if channels == 3 else bytes(v for i, v in enumerate(line) if i % 4 != 3))
    return width, height, rows


class HostTest(unittest.TestCase):
    """A headless host for each test, closed after it."""

    def setUp(self) -> None:
        self.host = tessel.Host(headless=True, quiet=True)
        self.addCleanup(self.host.close)


# ---- The toolkit widgets' tests ----------------------------------------------

SKIPPED = 77  # ctest's code for a test skipped (SKIP_RETURN_CODE)

# The toolbar every widget test defines: two push buttons, a toggle and a
# radio group of three, 28 x 28 each, on a control 204 x 36.
TOOLBAR_SIZE = (204, 36)
TOOLBAR = [("New", "edit_new", 2, 4, "New document"), ("Copy", "edit_copy", 2, 34, "Copy"),
           ("Bold", "edit_bold", 3, 72, "Bold"), ("Left", "edit_left", 3, 110, "Align left"),
           ("Center", "edit_center", 3, 140, "Centre"), ("Right", "edit_right", 3, 170, "Align right")]
EVENTS = ("ButtonDown", "ButtonUp", "ButtonMouseMove", "ButtonPress", "ButtonGotFocus", "ButtonLostFocus",
          "ButtonPress2")


def require(*modules: str) -> None:
    """Ends the test run as skipped when a toolkit module cannot be imported."""
    import importlib
    for module in modules:
        try:
            importlib.import_module(module)
        except Exception as e:  # ImportError, or a binding that cannot start
            print(f"skipped: {module} is not available ({e})")
            sys.exit(SKIPPED)


def define_toolbar(c: tessel.Control) -> None:
    """Defines and opens the widget tests' toolbar on a control."""
    c.BitmapPath = ART_DIR
    c.ShowToolTip = True
    c.StartForm("Edit")
    for name, strip, kind, x, tip in TOOLBAR:
        c.AddButton(name, f"{kind},{strip}.bmp,{x},4")
        c.SetButtonToolTip(name, tip)
    c.EndForm()
    c.SetButtonGroup("Left;Center;Right")
    c.OpenForm("Edit")


# The centres of New, Copy, Bold and Right on the widget tests' toolbar.
NEW, COPY, BOLD, RIGHT = (18, 18), (48, 18), (86, 18), (184, 18)


def surface_events() -> list:
    """The events of a hover, a click and a leave on New, from a surface host
    driven directly: what a widget must give in the same order. (Call it
    before a widget's host opens: one host a process.)"""
    with tessel.Host(surface=True, quiet=True) as host:
        c = host.control(width=TOOLBAR_SIZE[0], height=TOOLBAR_SIZE[1])
        define_toolbar(c)
        events: list = []
        record_events(c, events)
        s = c.surface()
        s.move(*NEW)
        s.down(*NEW)
        s.up(*NEW)
        s.leave()
        return events


def record_events(c: tessel.Control, into: list) -> None:
    """Appends (event, button) for each of the control's events."""
    def recorder(event: str):
        return lambda name, index, *flags: into.append((event, name))

    for event in EVENTS:
        c.on(event, recorder(event))


def headless_screen(palette: tessel.Palette, scale: int = 1) -> list:
    """Rows of 0x00RRGGBB of the toolbar as a headless host with the
    widgets' palette and ambient colour draws it (a surface frame at scale)."""
    with tessel.Host(surface=True, quiet=True) as host:
        host.set_palette(palette)
        host.ambient_back_color = tessel.WINDOW_BACK_COLOR
        c = host.control(width=TOOLBAR_SIZE[0], height=TOOLBAR_SIZE[1])
        surface = c.surface()
        surface.scale = scale  # before the definition, as a widget on a dense screen gives it
        define_toolbar(c)
        frame = surface.read()
        return [[frame.pixel(x, y) & 0xFFFFFF for x in range(frame.width)] for y in range(frame.height)]


def wait_until(pump, condition, seconds: float = 10.0) -> bool:
    """Runs the toolkit's loop (pump() handles what is pending, waiting a
    little for more) until condition() holds or the time is up."""
    import time
    deadline = time.monotonic() + seconds
    while not condition():
        if time.monotonic() > deadline:
            return False
        pump()
    return True


class Program:
    """A Python program run with the package on its path, its standard output
    read line by line without blocking."""

    def __init__(self, argv: list, **env: str) -> None:
        import subprocess
        environment = dict(os.environ, PYTHONPATH=os.path.join(SOURCE_DIR, "bindings", "python"),
                           PYTHONDONTWRITEBYTECODE="1", PYTHONUNBUFFERED="1", **env)
        self.process = subprocess.Popen([sys.executable, *argv], env=environment, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, text=True)
        self.lines: list = []

    def has(self, line: str, count: int = 1, seconds: float = 20) -> bool:
        """Whether the program printed line count times, waiting up to seconds."""
        import select
        import time
        deadline = time.monotonic() + seconds
        while self.lines.count(line) < count:
            left = deadline - time.monotonic()
            if self.process.poll() is not None:
                # Ended: what it printed is all there is.
                self.lines.extend(text.strip() for text in self.process.stdout.readlines())
                return self.lines.count(line) >= count
            if left <= 0:
                return False
            ready, _, _ = select.select([self.process.stdout], [], [], left)
            if ready:
                text = self.process.stdout.readline()
                if text:
                    self.lines.append(text.strip())
        return True

    def end(self) -> None:
        import subprocess
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait(timeout=10)
        self.process.stdout.close()
        self.process.stderr.close()


def start_xvfb() -> None:
    """Gives the process an X server of its own (DISPLAY), or ends the run as
    skipped without Xvfb. The server ends with the process. Servers started
    at the same moment may pick the same free display, and the one that
    loses ends at once: it is started again."""
    import atexit
    import select
    import shutil
    import subprocess
    import time
    if shutil.which("Xvfb") is None:
        print("skipped: Xvfb is not installed")
        sys.exit(SKIPPED)
    for _ in range(10):
        read, write = os.pipe()
        # The server holds none of the test's output, and ends when the test
        # does (a crash included), so that nothing is left holding the runner.
        server = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1024x768x24", "-nolisten",
                                   "tcp", "-noreset"], pass_fds=(write,), stdin=subprocess.DEVNULL,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, preexec_fn=_end_with_parent)
        os.close(write)
        ready, _, _ = select.select([read], [], [], 20)
        number = os.read(read, 16).decode().strip() if ready else ""
        os.close(read)
        # Ready once an X client can open it.
        deadline = time.monotonic() + 20
        while number and server.poll() is None and time.monotonic() < deadline:
            if not x_client_opens(":" + number):
                time.sleep(0.01)
                continue
            atexit.register(server.terminate)
            os.environ["DISPLAY"] = ":" + number
            os.environ.pop("WAYLAND_DISPLAY", None)
            return
        server.kill()
        server.wait()
    raise RuntimeError("Xvfb did not start")


def _end_with_parent() -> None:
    """In a child, before it runs: the kernel ends it when its parent ends."""
    import ctypes
    import signal
    PR_SET_PDEATHSIG = 1
    ctypes.CDLL(None).prctl(PR_SET_PDEATHSIG, signal.SIGTERM)


def x_client_opens(display: str) -> bool:
    """Whether an X client can open the display now (Xlib's own handshake)."""
    import ctypes
    try:
        x11 = ctypes.CDLL("libX11.so.6")
    except OSError:
        return True  # no Xlib to ask: the toolkits will say
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    opened = x11.XOpenDisplay(display.encode())
    if not opened:
        return False
    x11.XCloseDisplay(opened)
    return True
