#!/usr/bin/python3
"""The Qt widget's buttons as a screen reader finds them, through the real
AT-SPI bridge: on an X server of its own (Xvfb) and a private session bus
(dbus-run-session, which starts at-spi2-core's bus when asked), the test
program's accessible tree is read with pyatspi, its buttons found by role and
name, and one pressed through the action interface; the program prints that
the press reached the control. The tool bar is named "Toolbar", a button
named by its tooltip is not described by it again, and the radio group's
members are the children of a grouping of their own. The state change a
press causes is heard as an AT-SPI event; with xdotool, Tab from the X
server brings the focus events of the tool bar and then of the entry
button (never the button's before the tool bar's), and Right and Space
click the next one. Last, with accessibility active, a button moved in
place tells Qt's accessibility of its new location.

    atspi_test.py APP ARTDIR

Exits 0 when every check holds, 1 on a failure, 77 (skipped) when Xvfb,
dbus-run-session, the AT-SPI bus launcher or pyatspi is missing."""
import os
import select
import shutil
import subprocess
import sys
import time

SKIP = 77
LAUNCHER = "/usr/libexec/at-spi-bus-launcher"


def skip(why):
    print("skipped: " + why)
    sys.exit(SKIP)


def fail(why):
    print("FAILED: " + why)
    sys.exit(1)


def outer(app, art):
    """Starts the X server, then runs the checks again inside a private bus."""
    for tool in ("Xvfb", "dbus-run-session"):
        if shutil.which(tool) is None:
            skip(tool + " is not installed")
    if not os.path.exists(LAUNCHER):
        skip("at-spi2-core's bus launcher is not installed")
    if subprocess.run([sys.executable, "-c", "import pyatspi"], capture_output=True).returncode != 0:
        skip("pyatspi is not installed")
    read, write = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "800x600x24", "-nolisten", "tcp"],
                            pass_fds=(write,), stderr=subprocess.DEVNULL)
    os.close(write)
    try:
        ready, _, _ = select.select([read], [], [], 10)
        if not ready:
            fail("Xvfb did not start")
        display = os.read(read, 16).decode().strip()
        env = dict(os.environ, DISPLAY=":" + display)
        env.pop("DBUS_SESSION_BUS_ADDRESS", None)
        env.pop("AT_SPI_BUS_ADDRESS", None)
        run = subprocess.run(["dbus-run-session", "--", sys.executable, __file__, "--inside", app, art], env=env,
                             timeout=90)
        return run.returncode
    finally:
        xvfb.terminate()
        xvfb.wait(timeout=10)


class Program:
    """The test program, its output read line by line without blocking."""

    def __init__(self, app, art):
        env = dict(os.environ, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_ACCESSIBILITY="1")
        self.process = subprocess.Popen([app, art, "60"], env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        text=True, bufsize=1)
        self.lines = []

    def wait_for(self, line, seconds):
        return self.wait_for_count(line, 1, seconds)

    def wait_for_count(self, line, count, seconds):
        deadline = time.monotonic() + seconds
        while self.lines.count(line) < count:
            left = deadline - time.monotonic()
            if left <= 0 or self.process.poll() is not None:
                return False
            ready, _, _ = select.select([self.process.stdout], [], [], left)
            if ready:
                text = self.process.stdout.readline()
                if text:
                    self.lines.append(text.strip())
        return True

    def send(self, line):
        self.process.stdin.write(line + "\n")
        self.process.stdin.flush()

    def end(self):
        self.process.terminate()
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()


def until(find, seconds, what):
    """Polls find() (the bridge answers asynchronously) until it gives
    something, letting the events that come meanwhile be heard."""
    from gi.repository import GLib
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
            fail("not found in %d s: %s" % (seconds, what))
        time.sleep(0.05)


def inside(app, art):
    import pyatspi

    program = Program(app, art)
    try:
        if not program.wait_for("ready", 20):
            fail("the program did not start: %s" % program.lines)

        def application():
            desktop = pyatspi.Registry.getDesktop(0)
            for i in range(desktop.childCount):
                a = desktop.getChildAtIndex(i)
                if a is not None and a.name == "tessel-atspi-app":
                    return a
            return None

        found = until(application, 20, "the application on the accessibility bus")

        def toolbar():
            return pyatspi.findDescendant(found, lambda a: a.getRole() == pyatspi.ROLE_TOOL_BAR)

        bar = until(toolbar, 10, "the tool bar")
        if bar.name != "Toolbar":
            fail("the tool bar is named %r, not 'Toolbar'" % bar.name)
        children = until(lambda: [bar.getChildAtIndex(i) for i in range(bar.childCount)] or None, 10, "its buttons")
        seen = [(b.getRole(), b.name) for b in children]
        expected = [(pyatspi.ROLE_PUSH_BUTTON, "Cut the selection"), (pyatspi.ROLE_CHECK_BOX, "Bold"),
                    (pyatspi.ROLE_PANEL, "")]
        if seen != expected:
            fail("the tool bar's children are %s, not %s" % (seen, expected))
        cut, bold, group = children
        # The radio group: its members are the grouping's children, so that
        # a screen reader counts "1 of 2" within it, not across the tool bar.
        members = [group.getChildAtIndex(i) for i in range(group.childCount)]
        seen = [(m.getRole(), m.name, m.getIndexInParent(), m.parent.getRole()) for m in members]
        expected = [(pyatspi.ROLE_RADIO_BUTTON, "Left", 0, pyatspi.ROLE_PANEL),
                    (pyatspi.ROLE_RADIO_BUTTON, "Right", 1, pyatspi.ROLE_PANEL)]
        if seen != expected:
            fail("the radio group holds %s, not %s" % (seen, expected))
        left = members[0]
        buttons = [cut, bold] + members
        if cut.description != "":
            fail("Cut, named by its tooltip, is described by it again: %r" % cut.description)
        if not left.getState().contains(pyatspi.STATE_CHECKED):
            fail("Left, the group's member that is on, is not checked")
        # Cut lies at (4, 4) in the control, in screen coordinates.
        at = cut.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        whole = bar.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        if (at.x - whole.x, at.y - whole.y) != (4, 4) or at.width <= 0 or at.height <= 0:
            fail("Cut's extents are %s in the tool bar's %s" % (at, whole))

        def press(button):
            action = button.queryAction()
            names = [action.getName(i) for i in range(action.nActions)]
            if "Press" not in names:
                fail("%s has the actions %s, no Press" % (button.name, names))
            action.doAction(names.index("Press"))

        # What a screen reader hears: state changes of the buttons.
        from gi.repository import Atspi
        heard = []
        focused = []  # (role, name) of each object that gained the focus, in order

        def hear(event):
            heard.append((event.type, event.source.name))
            if event.type == "object:state-changed:focused" and event.detail1 == 1:
                focused.append((event.source.get_role(), event.source.name))

        listener = Atspi.EventListener.new(hear)
        listener.register("object:state-changed:checked")

        press(cut)
        if not program.wait_for("pressed Cut", 10):
            fail("the press did not reach the control: %s" % program.lines)
        press(bold)
        if not program.wait_for("pressed Bold", 10):
            fail("the press did not reach the control: %s" % program.lines)
        until(lambda: bold.getState().contains(pyatspi.STATE_CHECKED), 10, "Bold checked after its press")
        until(lambda: ("object:state-changed:checked", "Bold") in heard, 10, "the event of Bold's check")

        # The keyboard, from the X server: Tab from the line edit puts the
        # focus on the entry button, Cut, and a screen reader hears of it;
        # Right and Space click Bold.
        if shutil.which("xdotool") is not None:
            listener.register("object:state-changed:focused")
            subprocess.run(["xdotool", "search", "--name", "Tessel AT-SPI", "windowfocus"], check=True,
                           capture_output=True, timeout=10)
            del focused[:]
            subprocess.run(["xdotool", "key", "Tab"], check=True, timeout=10)
            until(lambda: ("object:state-changed:focused", "Cut the selection") in heard, 10,
                  "the focus event of Cut after Tab")
            # The tool bar first, then the button, and nothing after it: a
            # screen reader that hears the button and then an unnamed tool
            # bar drops the button.
            entering = [f for f in focused if f[0] in (Atspi.Role.TOOL_BAR, Atspi.Role.PUSH_BUTTON)]
            if entering[-2:] != [(Atspi.Role.TOOL_BAR, "Toolbar"), (Atspi.Role.PUSH_BUTTON, "Cut the selection")]:
                fail("entering the tool bar gave the focus events %s" % focused)
            subprocess.run(["xdotool", "key", "Right", "space"], check=True, timeout=10)
            if not program.wait_for_count("pressed Bold", 2, 10):
                fail("Space on Bold did not click it: %s" % program.lines)
        # A button moved in place: Qt's accessibility hears of its new
        # place (the bridge itself passes no location event on, so the
        # program hears Qt's events itself from here on).
        program.send("move")
        if not program.wait_for("location Cut the selection", 10):
            fail("no location change for Cut moved in place: %s" % program.lines)
        print("found %d buttons by role and name; pressed Cut and Bold through their actions; heard %s; focus went to %s"
              % (len(buttons), heard, focused))
        return 0
    finally:
        program.end()


if __name__ == "__main__":
    if len(sys.argv) == 4 and sys.argv[1] == "--inside":
        sys.exit(inside(sys.argv[2], sys.argv[3]))
    if len(sys.argv) != 3:
        print(__doc__)
        sys.exit(2)
    sys.exit(outer(sys.argv[1], sys.argv[2]))
