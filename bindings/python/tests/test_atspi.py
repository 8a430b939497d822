"""The Python widgets' buttons as a screen reader finds them, through the
real AT-SPI bridges of Qt and GTK: on an X server of its own and a private
session bus (dbus-run-session, which starts at-spi2-core's bus when asked),
atspi_app.py's tree is read with pyatspi: the tool bar by role and name, its
buttons' children by role, name and description, the radio group's members
under one grouping, a button's place, a press through the action interface;
then, with xdotool, Tab from the line edit and what reaches the bus as the
focus enters the toolbar (the tool bar, then the button; never the button
and then the tool bar), and Right and Space clicking the next button.

Skipped (77) when Xvfb, dbus-run-session, xdotool, the AT-SPI bus launcher
or pyatspi is missing; each toolkit's case is skipped when its binding is."""
from __future__ import annotations

import importlib.util
import os
import shutil
import subprocess
import sys
import time
import unittest

from support import ART_DIR, SKIPPED, Program

if os.environ.get("TESSEL_SANITIZED"):
    # Whole toolkit programs in child processes: the sanitizers' runtime would
    # watch the interpreter and the toolkits, built without them, and none of
    # Tessel's code that the release build's run of this test does not.
    print("skipped: the AT-SPI programs run in the release build's tests")
    sys.exit(SKIPPED)

LAUNCHER = "/usr/libexec/at-spi-bus-launcher"
HERE = os.path.dirname(os.path.abspath(__file__))
INSIDE = "TESSEL_ATSPI_INSIDE"

if not os.environ.get(INSIDE):
    # The run itself happens inside a private bus, on an X server of its own.
    for tool in ("Xvfb", "dbus-run-session", "xdotool"):
        if shutil.which(tool) is None:
            print(f"skipped: {tool} is not installed")
            sys.exit(SKIPPED)
    if not os.path.exists(LAUNCHER):
        print("skipped: at-spi2-core's bus launcher is not installed")
        sys.exit(SKIPPED)
    if subprocess.run([sys.executable, "-c", "import pyatspi"], capture_output=True).returncode != 0:
        print("skipped: pyatspi is not installed")
        sys.exit(SKIPPED)
    from support import start_xvfb
    start_xvfb()
    env = {k: v for k, v in os.environ.items() if k not in ("DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS")}
    env[INSIDE] = "1"
    run = subprocess.run(["dbus-run-session", "--", sys.executable, "-m", "unittest", "-v", "test_atspi"], env=env,
                         cwd=HERE, timeout=240)
    sys.exit(run.returncode)

import pyatspi  # noqa: E402
from gi.repository import Atspi, GLib  # noqa: E402

sys.path.insert(0, HERE)
from atspi_app import NAME, TITLE  # noqa: E402


def until(find, what: str, seconds: float = 15):
    """Polls find() (the bridge answers asynchronously), letting the events
    that come meanwhile be heard, until it gives something."""
    deadline = time.monotonic() + seconds
    while True:
        while GLib.MainContext.default().iteration(False):
            pass
        try:
            found = find()
        except Exception:  # the tree is still being built
            found = None
        if found:
            return found
        if time.monotonic() > deadline:
            raise AssertionError(f"not found in {seconds} s: {what}")
        time.sleep(0.02)


# Each toolkit's roles for a toggle and a radio group's grouping, and its press action's name.
TOOLKITS = {
    "qt": ("PyQt6", pyatspi.ROLE_CHECK_BOX, pyatspi.ROLE_PANEL, "Press"),
    "gtk": ("gi", pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_PANEL, "button.press"),
}


class ScreenReader(unittest.TestCase):
    def test_the_buttons_their_group_a_press_and_the_focus_in_order(self) -> None:
        for toolkit, (module, toggle, grouping, press_name) in TOOLKITS.items():
            with self.subTest(toolkit):
                if importlib.util.find_spec(module) is None:
                    self.skipTest(f"{module} is not installed")
                self.check(toolkit, toggle, grouping, press_name)

    def check(self, toolkit: str, toggle: int, grouping: int, press_name: str) -> None:
        program = Program([os.path.join(HERE, "atspi_app.py"), toolkit, ART_DIR], QT_QPA_PLATFORM="xcb",
                          QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_ACCESSIBILITY="1", GTK_A11Y="atspi")
        try:
            self.read(program, toggle, grouping, press_name)
        finally:
            program.end()

    def read(self, program: Program, toggle: int, grouping: int, press_name: str) -> None:
        self.assertTrue(program.has("ready", seconds=30), program.lines)

        def application():
            desktop = pyatspi.Registry.getDesktop(0)
            apps = [desktop.getChildAtIndex(i) for i in range(desktop.childCount)]
            return next((a for a in apps if a is not None and a.name == NAME), None)

        found = until(application, "the application on the accessibility bus", 30)
        bar = until(lambda: pyatspi.findDescendant(found, lambda a: a.getRole() == pyatspi.ROLE_TOOL_BAR),
                    "the tool bar")
        self.assertEqual(bar.name, "Toolbar")

        def buttons():
            roles = (pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_CHECK_BOX, pyatspi.ROLE_TOGGLE_BUTTON,
                     pyatspi.ROLE_RADIO_BUTTON)
            found = pyatspi.findAllDescendants(bar, lambda a: a.getRole() in roles and a.name != "More buttons")
            return found if len(found) == 4 else None

        cut, bold, left, right = until(buttons, "four buttons under the tool bar")
        self.assertEqual([(b.getRole(), b.name, b.description) for b in (cut, bold, left, right)],
                         [(pyatspi.ROLE_PUSH_BUTTON, "Cut the selection", ""),  # never the tooltip twice
                          (toggle, "Bold", "Makes the text bold"),
                          (pyatspi.ROLE_RADIO_BUTTON, "Left", ""), (pyatspi.ROLE_RADIO_BUTTON, "Right", "")])
        self.assertTrue(left.getState().contains(pyatspi.STATE_CHECKED))
        self.assertFalse(right.getState().contains(pyatspi.STATE_CHECKED))
        # The group: Left and Right, and no other button, share a grouping,
        # so that a screen reader counts "1 of 2" within it.
        group = left.parent
        self.assertEqual((group.getRole(), right.parent, cut.parent, bold.parent), (grouping, group, bar, bar))
        # Cut lies at (4, 4) in the control.
        at = cut.queryComponent().getExtents(pyatspi.WINDOW_COORDS)
        whole = bar.queryComponent().getExtents(pyatspi.WINDOW_COORDS)
        self.assertEqual((at.x - whole.x, at.y - whole.y), (4, 4))
        self.assertGreater(at.width, 0)

        action = cut.queryAction()
        names = [action.getName(i) for i in range(action.nActions)]
        self.assertIn(press_name, names)
        action.doAction(names.index(press_name))
        self.assertTrue(program.has("pressed Cut"), program.lines)

        # The keyboard, from the X server: Tab from the line edit puts the
        # focus on the entry button, Cut, and the bridge tells the tool bar
        # first (or only the button), never the button and then the tool bar.
        focused: list = []

        def hear(event) -> None:
            if event.type == "object:state-changed:focused" and event.detail1 == 1:
                try:
                    focused.append((event.source.get_role(), event.source.name))
                except GLib.GError:
                    pass  # an object already gone

        listener = Atspi.EventListener.new(hear)
        listener.register("object:state-changed:focused")
        self.addCleanup(listener.deregister, "object:state-changed:focused")
        window = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", TITLE], capture_output=True,
                                text=True).stdout.split()
        self.assertTrue(window, "no window")
        subprocess.run(["xdotool", "windowfocus", "--sync", window[0]], capture_output=True, timeout=10)
        del focused[:]
        subprocess.run(["xdotool", "key", "Tab"], check=True, timeout=10)
        until(lambda: (Atspi.Role.PUSH_BUTTON, "Cut the selection") in focused, "the focus event of Cut after Tab")
        after = focused[focused.index((Atspi.Role.PUSH_BUTTON, "Cut the selection")):]
        self.assertNotIn(Atspi.Role.TOOL_BAR, [role for role, _ in after], focused)
        subprocess.run(["xdotool", "key", "Right", "space"], check=True, timeout=10)
        self.assertTrue(program.has("pressed Bold"), program.lines)
        until(lambda: bold.getState().contains(pyatspi.STATE_CHECKED) or bold.getState().contains(pyatspi.STATE_PRESSED),
              "Bold on after Space")


if __name__ == "__main__":
    unittest.main()
