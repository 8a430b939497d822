"""The Python widgets beside the C++ Qt widget, in one run, for a 40-button
toolbar (two rows of 20 buttons of 24 x 24, as bench_qt's):

  a hover, from the pointer event to the widget's updated image: the PyQt6
  widget through QTest on Qt's offscreen platform, as bench_qt times the C++
  widget (whose figure is run here too); the GTK 4 and the Tk widget through
  the X server's own input (XTest), until the hover look is drawn, beside
  bench_gtk's C widget (GTK paints at its frame clock's pace: the wall time
  is the frame's, the CPU time the work);
  Frame.rgba() of the toolbar's frame, and the Tk widget's update of one
  hover's damaged rows, per frame;
  a theme switch in the PyQt6 widget, from the application's palette change
  to the redefined toolbar's first paint;
  a resize of the PyQt6 widget across its width in one-pixel steps, per
  step, beside a QToolBar of 40 actions resized the same way.

    TESSEL_BUILD_DIR=build python3 bench/bench_python_widgets.py

Each figure is the median of five runs. Each toolkit runs in a process of
its own (one host a process); the GTK and Tk figures need Xvfb when no X
display is named. A toolkit that is not installed is left out, saying so.
"""
from __future__ import annotations

import ctypes
import json
import os
import statistics
import struct
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(HERE)
BUILD = os.environ.setdefault("TESSEL_BUILD_DIR", os.path.join(SOURCE, "build"))
sys.path.insert(0, os.path.join(SOURCE, "bindings", "python"))

RUNS = 5
BUTTONS, PITCH = 40, 26
WIDTH, HEIGHT = 20 * PITCH + 4, 2 * PITCH + 4


def centre(button: int) -> tuple:
    return 4 + (button % 20) * PITCH + 12, 4 + (button // 20) * PITCH + 12


def write_art(folder: str) -> None:
    """40 strips of three 24 x 24 looks, each of its own colours (as bench_qt's)."""
    for i in range(BUTTONS):
        rows = []
        for y in range(71, -1, -1):  # bottom-up
            row = b"".join(struct.pack("BBB", (x * 10 + y) % 256, (y // 24) * 90, i * 6) for x in range(24))
            rows.append(row)
        pixels = b"".join(rows)
        header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
        info = struct.pack("<IiiHHIIiiII", 40, 24, 72, 1, 24, 0, len(pixels), 0, 0, 0, 0)
        with open(os.path.join(folder, f"b{i}.bmp"), "wb") as f:
            f.write(header + info + pixels)


def define(c, art: str) -> None:
    c.BitmapPath = art
    c.ShowToolTip = True
    c.StartForm("Main")
    for i in range(BUTTONS):
        x, y = centre(i)
        c.AddButton(f"b{i}", f"2,b{i}.bmp,{x - 12},{y - 12}")
        c.SetButtonToolTip(f"b{i}", f"Button {i}")
    c.EndForm()
    c.OpenForm("Main")


def median_us(run, count: int, cpu: list = None) -> float:
    """The median over RUNS of run(count)'s time per step, in microseconds
    (and, into cpu when given, the median of this process's CPU time a step)."""
    times, used = [], []
    for _ in range(RUNS):
        start, start_cpu = time.perf_counter(), time.process_time()
        run(count)
        times.append((time.perf_counter() - start) / count * 1e6)
        used.append((time.process_time() - start_cpu) / count * 1e6)
    if cpu is not None:
        cpu.append(statistics.median(used))
    return statistics.median(times)


def report(name: str, value: float, unit: str) -> None:
    print(json.dumps({"name": name, "value": round(value, 2), "unit": unit}), flush=True)


class XTest:
    """The X server's own pointer input (libXtst), as a user's mouse gives it."""

    def __init__(self) -> None:
        x11 = ctypes.CDLL("libX11.so.6")
        self.xtst = ctypes.CDLL("libXtst.so.6")
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XFlush.argtypes = [ctypes.c_void_p]
        self.xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int,
                                                   ctypes.c_ulong]
        self.x11 = x11
        self.display = x11.XOpenDisplay(None)

    def move(self, x: int, y: int) -> None:
        self.xtst.XTestFakeMotionEvent(self.display, -1, x, y, 0)
        self.x11.XFlush(self.display)


# ---- Each toolkit, in a process of its own -----------------------------------


def qt(art: str) -> None:
    os.environ["QT_QPA_PLATFORM"] = "offscreen"
    from PyQt6 import QtCore, QtGui, QtTest, QtWidgets

    import tessel.qt

    app = QtWidgets.QApplication(["bench_python_widgets"])
    window = QtWidgets.QWidget()
    bar = tessel.qt.TesselWidget(window, width=WIDTH, height=HEIGHT)
    define(bar.control, art)
    window.resize(WIDTH, HEIGHT)
    window.show()
    QtTest.QTest.qWaitForWindowExposed(window)
    app.processEvents()
    step = [0]

    def hover(count: int) -> None:
        for _ in range(count):
            step[0] += 1
            QtTest.QTest.mouseMove(bar, QtCore.QPoint(*centre(10 + (step[0] & 1))))
            QtCore.QCoreApplication.sendPostedEvents()
            app.processEvents()

    cpu: list = []
    report("python_qt_widget_hover_us_median", median_us(hover, 400, cpu), "us")
    report("python_qt_widget_hover_cpu_us_median", cpu[0], "us")

    # A theme switch: the palette change, the program's redefinition, the first paint.
    painted = [0]

    class Painted(QtCore.QObject):
        def eventFilter(self, watched, event) -> bool:
            if event.type() == QtCore.QEvent.Type.Paint:
                painted[0] += 1
            return False

    counter = Painted()
    bar.installEventFilter(counter)
    bar.paletteChanged.connect(lambda: (bar.control.ResetControl(), define(bar.control, art)))
    palettes = [QtGui.QPalette(QtGui.QColor(0x303030)), QtGui.QPalette(QtGui.QColor(0xE0E0E0))]

    def switch(count: int) -> None:
        for i in range(count):
            before = painted[0]
            app.setPalette(palettes[i & 1])
            while painted[0] == before:
                app.processEvents(QtCore.QEventLoop.ProcessEventsFlag.WaitForMoreEvents)

    report("python_qt_theme_switch_ms_median", median_us(switch, 10) / 1000, "ms")

    # Resizing across the width in one-pixel steps, beside a QToolBar of 40 actions.
    widths = list(range(WIDTH, 30, -1))

    def resize_tessel(count: int) -> None:
        for w in widths[:count]:
            bar.resize(w, HEIGHT)
            app.processEvents()

    tools = QtWidgets.QToolBar()
    icon = QtGui.QIcon(QtGui.QPixmap(24, 24))
    for i in range(BUTTONS):
        tools.addAction(icon, f"b{i}")
    tools.show()
    app.processEvents()

    def resize_qtoolbar(count: int) -> None:
        for w in widths[:count]:
            tools.resize(w, tools.height())
            app.processEvents()

    report("python_qt_resize_step_us_median", median_us(resize_tessel, len(widths)), "us")
    report("qtoolbar_40_actions_resize_step_us_median", median_us(resize_qtoolbar, len(widths)), "us")


def pump_until(iterate, condition, seconds: float = 5.0) -> bool:
    deadline = time.monotonic() + seconds
    while not condition():
        if time.monotonic() > deadline:
            return False
        iterate()
    return True


def gtk(art: str) -> None:
    import gi

    gi.require_version("Gtk", "4.0")
    from gi.repository import GLib, Gtk

    import tessel.gtk

    window = Gtk.Window()
    bar = tessel.gtk.TesselWidget(width=WIDTH, height=HEIGHT)
    define(bar.control, art)
    window.set_child(bar)
    window.present()
    context = GLib.MainContext.default()
    pump_until(lambda: context.iteration(True), lambda: bar.get_mapped() and not bar._damage)
    x_test = XTest()
    from tessel.gtk._loop import x11_position
    corner = x11_position.corner(window.get_surface()) or (0, 0)
    GLib.timeout_add(5, lambda: True)  # the loop wakes to look
    step = [0]

    def hover(count: int) -> None:
        for _ in range(count):
            step[0] += 1
            target = centre(10 + (step[0] & 1))
            x_test.move(corner[0] + target[0], corner[1] + target[1])
            # The hover look is drawn: the move reached the control and the
            # snapshot has taken its frame.
            pump_until(lambda: context.iteration(True),
                       lambda: bar._toolbar.moved_to == target and not bar._damage)

    cpu: list = []
    report("python_gtk_widget_hover_us_median", median_us(hover, 200, cpu), "us")
    report("python_gtk_widget_hover_cpu_us_median", cpu[0], "us")


def tk(art: str) -> None:
    import tkinter

    import tessel.tk
    from tessel.tk._loop import put_frame

    root = tkinter.Tk()
    bar = tessel.tk.TesselWidget(root, width=WIDTH, height=HEIGHT)
    define(bar.control, art)
    bar.pack()
    pump_until(root.update, lambda: bar._image.winfo_viewable())
    x_test = XTest()
    x, y = bar._image.winfo_rootx(), bar._image.winfo_rooty()
    root.after(5, lambda: None)
    step = [0]

    def iterate() -> None:
        root.tk.dooneevent(0)
        root.update_idletasks()

    def wake() -> None:
        root.after(5, wake)

    wake()

    def hover(count: int) -> None:
        for _ in range(count):
            step[0] += 1
            target = centre(10 + (step[0] & 1))
            x_test.move(x + target[0], y + target[1])
            # The hover look is in the PhotoImage and shown.
            pump_until(iterate, lambda: bar._toolbar.moved_to == target and not bar._posted)
            root.update_idletasks()

    cpu: list = []
    report("python_tk_widget_hover_us_median", median_us(hover, 200, cpu), "us")
    report("python_tk_widget_hover_cpu_us_median", cpu[0], "us")

    # One hover's damaged rows into a PhotoImage, per frame, from a surface of its own kind.
    photo = tkinter.PhotoImage(width=WIDTH, height=HEIGHT)
    surface = bar.control.surface()
    frames = []
    for i in range(2):
        surface.move(*centre(10 + i))
        frame = surface.read()
        frames.append((frame.width, frame.height, frame.stride, bytes(frame.pixels), list(frame.damage)))
    import tessel

    def update(count: int) -> None:
        for i in range(count):
            w, h, stride, pixels, damage = frames[i & 1]
            put_frame(photo, tessel.Frame(memoryview(pixels), w, h, stride, damage), False)

    report("python_tk_damaged_rows_update_us_per_frame_median", median_us(update, 500), "us")


def rgba(art: str) -> None:
    import tessel

    with tessel.Host(surface=True, quiet=True) as host:
        c = host.control(width=WIDTH, height=HEIGHT)
        define(c, art)
        frame = c.surface().read()
        report("python_frame_rgba_us_per_frame_median", median_us(lambda n: [frame.rgba() for _ in range(n)], 500),
               "us")


# ---- The run -------------------------------------------------------------------


def run_part(part: str, art: str, env: dict) -> list:
    run = subprocess.run([sys.executable, __file__, "--part", part, art], env=env, capture_output=True, text=True,
                         timeout=600)
    if run.returncode != 0:
        last = (run.stderr.strip().splitlines() or ["failed"])[-1]
        print(f"# {part}: left out ({last})")
        return []
    return [json.loads(line) for line in run.stdout.splitlines() if line.startswith("{")]


def native_hover(program: str, name: str, env: dict) -> list:
    """The hover figure of a C++ or C widget's own benchmark, in the same run."""
    path = os.path.join(BUILD, "bin", program)
    if not os.path.exists(path):
        print(f"# {program}: left out (not built)")
        return []
    run = subprocess.run([path, f"--benchmark_filter={name}$", "--benchmark_repetitions=5",
                          "--benchmark_report_aggregates_only=true", "--benchmark_format=json",
                          "--benchmark_min_time=0.2"], env=dict(env, QT_QPA_PLATFORM="offscreen"),
                         capture_output=True, text=True, timeout=600)
    try:
        found = [b for b in json.loads(run.stdout).get("benchmarks", []) if b.get("aggregate_name") == "median"]
    except ValueError:
        found = []
    if not found:
        print(f"# {program}: left out ({(run.stderr.strip().splitlines() or ['no figure'])[-1]})")
        return []
    scale = {"ns": 1e-3, "us": 1, "ms": 1e3}[found[0].get("time_unit", "ns")]
    return [{"name": f"{program}_{name}_us_median", "value": round(found[0]["real_time"] * scale, 2), "unit": "us"},
            {"name": f"{program}_{name}_cpu_us_median", "value": round(found[0]["cpu_time"] * scale, 2), "unit": "us"}]


def x_display(env: dict) -> object:
    """A DISPLAY for the X parts: the one named, else an Xvfb of the run's own."""
    if env.get("DISPLAY"):
        return None
    import shutil
    if shutil.which("Xvfb") is None:
        return None
    read, write = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
                               "-noreset"], pass_fds=(write,), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
    os.close(write)
    number = os.read(read, 16).decode().strip()
    os.close(read)
    env["DISPLAY"] = ":" + number
    return server


def main() -> None:
    with tempfile.TemporaryDirectory() as art:
        write_art(art)
        env = dict(os.environ, PYTHONPATH=os.path.join(SOURCE, "bindings", "python"))
        results = run_part("rgba", art, env) + run_part("qt", art, env)
        results += native_hover("bench_qt", "BM_HoverQtWidget", env)
        server = x_display(env)
        try:
            for part in ("gtk", "tk"):
                results += run_part(part, art, env) if env.get("DISPLAY") else []
            if env.get("DISPLAY"):
                results += native_hover("bench_gtk", "BM_GtkHover", env)
        finally:
            if server is not None:
                server.terminate()
    for r in results:
        print(f"{r['name']:<52} {r['value']:>12} {r['unit']}")


if __name__ == "__main__":
    if len(sys.argv) == 4 and sys.argv[1] == "--part":
        {"qt": qt, "gtk": gtk, "tk": tk, "rgba": rgba}[sys.argv[2]](sys.argv[3])
    else:
        main()
