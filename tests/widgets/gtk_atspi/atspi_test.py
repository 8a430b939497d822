#!/usr/bin/python3
"""The GTK widget's buttons as a screen reader finds them, through GTK's real
AT-SPI bridge: on an X server of its own (Xvfb) and a private session bus
(dbus-run-session, which starts at-spi2-core's bus when asked), the test
program's tree is read with pyatspi: the buttons' children by role and name,
their descriptions, states and places, a hidden button left out, the radio
group's members under one grouping, a press through the action interface;
then, with xdotool, Tab from the entry and what reaches the bus as the focus
enters the toolbar, and Right and Space clicking the next button.

With --gtk3 the program is the GTK 3 widget's, whose buttons come through
ATK: Bold is a toggle button, the radio members name their group in a
member-of relation (under the tool bar itself) and the press action is
"press".

    atspi_test.py [--gtk3] APP ARTDIR

Exits 0 when every check holds, 1 on a failure, 77 (skipped) when Xvfb,
dbus-run-session, xdotool, the AT-SPI bus launcher or pyatspi is missing."""
import os
import select
import shutil
import subprocess
import sys
import time

SKIP = 77
GTK3 = "--gtk3" in sys.argv[1:]
LAUNCHER = "/usr/libexec/at-spi-bus-launcher"
TITLE = "Tessel GTK AT-SPI"


def fail(why):
    print("FAILED: " + why)
    sys.exit(1)


def outer(app, art):
    """Starts the X server, then runs the checks again inside a private bus."""
    missing = [tool for tool in ("Xvfb", "dbus-run-session", "xdotool") if shutil.which(tool) is None]
    if not os.path.exists(LAUNCHER):
        missing.append("at-spi2-core's bus launcher")
    if subprocess.run(["/usr/bin/python3", "-c", "import pyatspi"], capture_output=True).returncode != 0:
        missing.append("pyatspi")
    if missing:
        print("skipped: not installed: " + ", ".join(missing))
        return SKIP
    read, write = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "800x600x24", "-nolisten", "tcp"],
                            pass_fds=(write,), stderr=subprocess.DEVNULL)
    os.close(write)
    try:
        if not select.select([read], [], [], 10)[0]:
            fail("Xvfb did not start")
        env = dict(os.environ, DISPLAY=":" + os.read(read, 16).decode().strip(), GTK_A11Y="atspi")
        for name in ("DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS", "WAYLAND_DISPLAY", "GDK_BACKEND"):
            env.pop(name, None)
        inner = ["--gtk3"] if GTK3 else []
        return subprocess.run(["dbus-run-session", "--", "/usr/bin/python3", __file__] + inner + ["--inside", app, art],
                              env=env, timeout=90).returncode
    finally:
        xvfb.terminate()
        xvfb.wait(timeout=10)


class Program:
    """The test program, its lines read as they come."""

    def __init__(self, app, art):
        self.process = subprocess.Popen([app, art, "60"], stdout=subprocess.PIPE, text=True, bufsize=1)
        self.lines = []

    def has(self, line, count=1, seconds=10):
        deadline = time.monotonic() + seconds
        while self.lines.count(line) < count:
            left = deadline - time.monotonic()
            if left <= 0 or self.process.poll() is not None:
                return False
            if select.select([self.process.stdout], [], [], left)[0]:
                text = self.process.stdout.readline()
                if text:
                    self.lines.append(text.strip())
        return True

    def end(self):
        self.process.terminate()
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()


def until(find, what, seconds=10):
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
            fail("not within %d s: %s" % (seconds, what))
        time.sleep(0.02)


def xdotool(*arguments):
    subprocess.run(["xdotool"] + list(arguments), check=True, capture_output=True, timeout=10)


def inside(app, art):
    import pyatspi
    from gi.repository import Atspi

    program = Program(app, art)
    try:
        if not program.has("ready", seconds=20):
            fail("the program did not start: %s" % program.lines)

        def application():
            desktop = pyatspi.Registry.getDesktop(0)
            apps = [desktop.getChildAtIndex(i) for i in range(desktop.childCount)]
            return next((a for a in apps if a is not None and a.name == "tessel-gtk-atspi-app"), None)

        found = until(application, "the application on the accessibility bus", 20)
        bar = until(lambda: pyatspi.findDescendant(found, lambda a: a.getRole() == pyatspi.ROLE_TOOL_BAR),
                    "the tool bar")
        if bar.name != "Toolbar":
            fail("the tool bar is named %r, not Toolbar" % bar.name)

        def buttons():
            roles = (pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON, pyatspi.ROLE_RADIO_BUTTON)
            return pyatspi.findAllDescendants(bar, lambda a: a.getRole() in roles) or None

        children = until(lambda: len(buttons() or []) == 4 and buttons(), "four buttons under the tool bar")
        seen = [(b.getRole(), b.name, b.description) for b in children]
        toggle = pyatspi.ROLE_TOGGLE_BUTTON if GTK3 else pyatspi.ROLE_PUSH_BUTTON
        expected = [(pyatspi.ROLE_PUSH_BUTTON, "Cut", "Cut the selection"), (toggle, "Bold", ""),
                    (pyatspi.ROLE_RADIO_BUTTON, "Left", ""), (pyatspi.ROLE_RADIO_BUTTON, "Right", "")]
        if seen != expected:
            fail("the buttons are %s, not %s (Secret is hidden)" % (seen, expected))
        cut, bold, left, right = children
        if not left.getState().contains(pyatspi.STATE_CHECKED) or right.getState().contains(pyatspi.STATE_CHECKED):
            fail("Left, the group's member that is on, is not the one checked")
        if GTK3:
            # The group: Left and Right, and no other button, name it.
            def members(button):
                relations = [r for r in button.getRelationSet() if r.getRelationType() == pyatspi.RELATION_MEMBER_OF]
                return [r.getTarget(i).name for r in relations for i in range(r.getNTargets())]
            if members(left) != ["Left", "Right"] or members(right) != ["Left", "Right"] or members(bold):
                fail("the group's members are %s and %s, and Bold's %s" % (members(left), members(right), members(bold)))
            if any(b.parent != bar for b in children):
                fail("a button is not the tool bar's child")
        else:
            # The group: Left and Right, and no other button, share a grouping.
            group = left.parent
            if group is None or group == bar or right.parent != group or cut.parent != bar or bold.parent != bar:
                fail("Left and Right are not the members of one grouping under the tool bar")
        # Cut lies at (4, 4) in the control.
        at = cut.queryComponent().getExtents(pyatspi.WINDOW_COORDS)
        whole = bar.queryComponent().getExtents(pyatspi.WINDOW_COORDS)
        if (at.x - whole.x, at.y - whole.y) != (4, 4) or at.width <= 0 or at.height <= 0:
            fail("Cut's extents are %s in the tool bar's %s" % (at, whole))

        heard = []
        listener = Atspi.EventListener.new(
            lambda e: heard.append((e.type, e.source.getRoleName(), e.source.name, e.detail1)))
        listener.register("object:state-changed:pressed")
        listener.register("object:state-changed:focused")

        def press(button):
            action = button.queryAction()
            names = [action.getName(i) for i in range(action.nActions)]
            wanted = "press" if GTK3 else "button.press"
            if wanted not in names:
                fail("%s has the actions %s, no %s" % (button.name, names, wanted))
            action.doAction(names.index(wanted))

        press(cut)
        if not program.has("pressed Cut"):
            fail("the press did not reach the control: %s" % program.lines)
        press(bold)
        if not program.has("pressed Bold"):
            fail("the press did not reach the control: %s" % program.lines)
        until(lambda: bold.getState().contains(pyatspi.STATE_PRESSED), "Bold pressed (on) after its press")
        until(lambda: ("object:state-changed:pressed", "toggle button" if GTK3 else "push button", "Bold", 1) in heard,
              "the event of Bold's press")

        # The keyboard from the X server: the entry has the focus; Tab goes
        # into the toolbar. The bus hears the button focused, and after it
        # no tool bar without a name.
        xdotool("search", "--name", TITLE, "windowfocus")
        entry = until(lambda: pyatspi.findDescendant(found, lambda a: a.getRole() == pyatspi.ROLE_TEXT), "the entry")
        until(lambda: entry.getState().contains(pyatspi.STATE_FOCUSED), "the entry focused")
        del heard[:]
        xdotool("key", "Tab")
        until(lambda: ("object:state-changed:focused", "push button", "Cut", 1) in heard, "Cut focused after Tab")
        gained = [(role, name) for kind, role, name, on in heard if kind.endswith("focused") and on == 1]
        # The same object focused again says nothing new (GTK 3 tells twice).
        gained = [g for i, g in enumerate(gained) if i == 0 or gained[i - 1] != g]
        if gained[0] != ("push button", "Cut") and gained[:2] != [("tool bar", "Toolbar"), ("push button", "Cut")]:
            fail("entering the toolbar reported %s" % gained)
        if any(role == "tool bar" for role, _ in gained[gained.index(("push button", "Cut")):]):
            fail("the tool bar took the focus after its button: %s" % gained)
        if not cut.getState().contains(pyatspi.STATE_FOCUSED):
            fail("Cut's child is not focused")
        # Right moves the focus, and the accessible focus with it; Space clicks.
        xdotool("key", "Right")
        until(lambda: bold.getState().contains(pyatspi.STATE_FOCUSED), "Bold focused after Right")
        xdotool("key", "space")
        if not program.has("pressed Bold", 2):
            fail("Space on Bold did not click it: %s" % program.lines)
        until(lambda: not bold.getState().contains(pyatspi.STATE_PRESSED), "Bold released by Space")
        if not bold.getState().contains(pyatspi.STATE_FOCUSED):
            fail("the focus left Bold when Space clicked it")
        print("found %d buttons by role and name; pressed Cut and Bold; heard %s" % (len(children), gained))
        return 0
    finally:
        program.end()


if __name__ == "__main__":
    arguments = [a for a in sys.argv[1:] if a != "--gtk3"]
    if len(arguments) == 3 and arguments[0] == "--inside":
        sys.exit(inside(arguments[1], arguments[2]))
    if len(arguments) != 2:
        print(__doc__)
        sys.exit(2)
    sys.exit(outer(arguments[0], arguments[1]))
