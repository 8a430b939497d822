"""The programs of docs/python.md's "Inside a ..." sections run as printed:
each is taken from the page and run on an X server of its own with the
examples' art, then driven with real keys (xdotool): Tab enters the
toolbar, Right and Space press Next (it prints "Next pressed"), End and
Space press Quit, which ends the program.

With TESSEL_PICTURES=DIR each window is photographed once Next is pressed,
as DIR/python-qt.png, python-gtk.png and python-tk.png (make docs draws the
page's pictures so)."""
from __future__ import annotations

import importlib.util
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

from support import ART_DIR, SKIPPED, SOURCE_DIR, Program, start_xvfb

if os.environ.get("TESSEL_SANITIZED"):
    # Whole toolkit programs in child processes: the sanitizers' runtime would
    # watch the interpreter and the toolkits, built without them, and none of
    # Tessel's code that the release build's run of this test does not.
    print("skipped: the page's programs run in the release build's tests")
    sys.exit(SKIPPED)

for tool in ("xdotool", "Xvfb"):
    if shutil.which(tool) is None:
        print(f"skipped: {tool} is not installed")
        sys.exit(SKIPPED)
start_xvfb()

# picture name: the section's title, the module its toolkit needs
PROGRAMS = {
    "python-qt": ("Inside a PyQt or PySide application", "PyQt6"),
    "python-gtk": ("Inside a GTK application", "gi"),
    "python-tk": ("Inside a Tkinter application", "tkinter"),
}
TITLE = "Hello, Tessel"


def program_of(section: str) -> str:
    """The first Python block of a section of docs/python.md."""
    with open(os.path.join(SOURCE_DIR, "docs", "python.md"), encoding="utf-8") as f:
        page = f.read()
    body = page.split(f"\n## {section}\n", 1)[1].split("\n## ", 1)[0]
    found = re.search(r"^```python\n(.*?)^```$", body, re.S | re.M)
    if found is None:
        raise AssertionError(f"the section {section!r} has no Python program")
    return found.group(1)


def xdotool(*args: object) -> str:
    return subprocess.run(["xdotool", *map(str, args)], capture_output=True, text=True).stdout.strip()


def window_of(title: str, seconds: float = 20) -> str:
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        found = xdotool("search", "--onlyvisible", "--name", f"^{title}$").split()
        if found:
            return found[0]
    return ""


def focus(window: str, seconds: float = 20) -> None:
    """Gives the window the X server's input focus, and waits until it has it."""
    deadline = time.monotonic() + seconds
    while xdotool("getwindowfocus") != window and time.monotonic() < deadline:
        xdotool("windowfocus", "--sync", window)


class DocPrograms(unittest.TestCase):
    def test_each_program_runs_as_printed(self) -> None:
        pictures = os.environ.get("TESSEL_PICTURES")
        for picture, (section, module) in PROGRAMS.items():
            with self.subTest(section):
                if importlib.util.find_spec(module) is None:
                    self.skipTest(f"{module} is not installed")
                with tempfile.TemporaryDirectory() as folder:
                    path = os.path.join(folder, "hello.py")
                    with open(path, "w", encoding="utf-8") as f:
                        f.write(program_of(section))
                    running = Program([path, ART_DIR], QT_QPA_PLATFORM="xcb")
                    self.addCleanup(running.end)
                    window = window_of(TITLE)
                    self.assertTrue(window, f"no window {TITLE!r}: {running.process.stderr.read()}"
                                    if running.process.poll() is not None else f"no window {TITLE!r}")
                    focus(window)
                    for key in ("Tab", "Right", "space"):
                        xdotool("key", key)
                    self.assertTrue(running.has("Next pressed"), running.lines)
                    if pictures:
                        self.photograph(window, os.path.join(pictures, picture + ".png"))
                    for key in ("End", "space"):
                        xdotool("key", key)
                    self.assertTrue(running.has("Quit pressed"), running.lines)
                    self.assertEqual(running.process.wait(timeout=20), 0)
                    xdotool("mousemove", 1000, 700)

    @staticmethod
    def photograph(window: str, path: str) -> None:
        geometry = dict(line.split("=") for line in xdotool("getwindowgeometry", "--shell", window).splitlines())
        crop = f"{geometry['WIDTH']}x{geometry['HEIGHT']}+{geometry['X']}+{geometry['Y']}"
        # The program has drawn the press once the screen shows the same twice running.
        shots = []
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            shot = subprocess.run(["import", "-window", "root", "-crop", crop, "+repage", "png:-"],
                                  capture_output=True).stdout
            if shots and shot == shots[-1]:
                break
            shots.append(shot)
        with open(path, "wb") as f:
            f.write(shots[-1])
        print("wrote", path)


if __name__ == "__main__":
    unittest.main()
