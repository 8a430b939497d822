"""tessel.gtk.TesselWidget in a GTK 4 program on an X server of its own,
with Adwaita's dark variant, driven by real input (xdotool): the pixels of
the headless host, the pointer's events in the headless host's order, the
tooltip popover on GLib's timers, the keyboard as a focus stop, the palette
following the dark preference, the overflow button by pointer and by keys,
exceptions of handlers, a widget destroyed in its own handler, and the bad
starts that must fail clearly."""
from __future__ import annotations

import os
import shutil
import subprocess
import sys
import tempfile
import textwrap
import unittest

from support import (BOLD, COPY, NEW, SKIPPED, SOURCE_DIR, TOOLBAR_SIZE, define_toolbar, headless_screen,  # noqa: E402
                     read_png, record_events, require, start_xvfb, surface_events, wait_until)

if shutil.which("xdotool") is None:
    print("skipped: xdotool is not installed")
    sys.exit(SKIPPED)
start_xvfb()
require("gi")
import gi  # noqa: E402

try:
    gi.require_version("Gtk", "4.0")
    gi.require_version("GdkX11", "4.0")
    from gi.repository import GLib, Gtk  # noqa: E402
except (ValueError, ImportError) as e:
    print(f"skipped: GTK 4 is not available ({e})")
    sys.exit(SKIPPED)
if not Gtk.is_initialized():
    print("skipped: GTK 4 cannot start on the X server")
    sys.exit(SKIPPED)

import tessel  # noqa: E402

settings = Gtk.Settings.get_default()
settings.props.gtk_application_prefer_dark_theme = True
EXPECTED_EVENTS = surface_events()
import tessel.gtk  # noqa: E402
from tessel.gtk._loop import GtkLoop  # noqa: E402

DARK = GtkLoop().palette()
EXPECTED_SCREEN = headless_screen(DARK)
# The loop wakes at least this often, so that a wait looks at its condition.
GLib.timeout_add(10, lambda: True)


def pump() -> None:
    GLib.MainContext.default().iteration(True)


def xdotool(*args: object) -> None:
    subprocess.run(["xdotool", *map(str, args)], check=True, capture_output=True)


def screen_point(widget: Gtk.Widget, x: float, y: float) -> tuple[int, int]:
    native = widget.get_native()
    found = widget.translate_coordinates(native, x, y)
    nx, ny = native.get_surface_transform()
    corner = tessel.gtk._loop.x11_position.corner(native.get_surface())
    return round(corner[0] + nx + found[-2]), round(corner[1] + ny + found[-1])


class Window:
    """An entry, the toolbar, an entry: a window of the program."""

    def __init__(self, width: int = -1) -> None:
        self.window = Gtk.Window(title="tessel-gtk-test")
        box = Gtk.Box(spacing=0)
        self.before = Gtk.Entry(width_chars=4, max_width_chars=4)
        self.bar = tessel.gtk.TesselWidget(width=TOOLBAR_SIZE[0], height=TOOLBAR_SIZE[1])
        self.after = Gtk.Entry(width_chars=4, max_width_chars=4)
        for w in (self.before, self.bar, self.after):
            box.append(w)
        self.bar.set_hexpand(width < 0)
        self.window.set_child(box)
        if width >= 0:
            self.window.set_default_size(width + 120, -1)
        define_toolbar(self.bar.control)
        self.window.present()


class GtkWidgetTest(unittest.TestCase):
    width = -1

    def setUp(self) -> None:
        self.w = Window(self.width)
        self.bar = self.w.bar
        self.c = self.bar.control
        self.events: list = []
        record_events(self.c, self.events)
        self.until(lambda: self.bar.get_mapped() and self.bar.get_width() > 0, "the window is shown")
        surface = self.w.window.get_surface()
        xdotool("windowfocus", "--sync", surface.get_xid())
        self.until(self.w.window.is_active, "the window is active")
        self.addCleanup(self.close)

    def close(self) -> None:
        # The pointer leaves, and the window and its widgets go once nothing holds them.
        xdotool("mousemove", 1000, 700)
        self.w.window.destroy()
        del self.w, self.bar, self.c
        import gc
        gc.collect()
        # Once the pointer has left, the controls' timers run out: the next test starts from rest.
        self.assertTrue(wait_until(pump, lambda: tessel.gtk.host().next_timer() is None), "the timers run out")

    def until(self, condition, what: str) -> None:
        self.assertTrue(wait_until(pump, condition), what)

    def point(self, widget: Gtk.Widget, x: float, y: float) -> None:
        """Moves the pointer over widget, and waits until GTK has seen it
        there. A window just shown misses a pointer that came before it was
        ready: the pointer comes again, from off every window, until it is seen."""
        import time
        target = screen_point(widget, x, y)
        watch = Gtk.EventControllerMotion()
        widget.add_controller(watch)
        last = [0.0]

        def seen() -> bool:
            if watch.props.contains_pointer:
                return True
            if time.monotonic() - last[0] > 0.05:  # the last try has had its time
                xdotool("mousemove", 1000, 700)
                xdotool("mousemove", *target)
                last[0] = time.monotonic()
            return False

        self.until(seen, "the pointer is over the widget")
        widget.remove_controller(watch)

    def click(self, widget: Gtk.Widget, x: float, y: float) -> None:
        self.point(widget, x, y)
        xdotool("click", 1)

    def key(self, name: str, count: int = 1) -> None:
        for _ in range(count):
            xdotool("key", name)

    def focus(self) -> str:
        focus = tessel.gtk.host().focus()
        return focus[1] if focus is not None and focus[0] is self.c else ""


class Pixels(GtkWidgetTest):
    def test_the_headless_hosts_pixels_in_the_themes_colour(self) -> None:
        self.assertEqual(tessel.gtk.host().palette(), DARK)
        self.assertLess(DARK.window & 0xFF, 0x80)  # the dark variant
        self.assertEqual(self.c.BackColor, tessel.WINDOW_BACK_COLOR)
        # What the X server shows.
        x, y = screen_point(self.bar, 0, 0)
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "bar.png")
            self.until(lambda: subprocess.run(["import", "-window", "root", "-crop", "%dx%d+%d+%d" % (*TOOLBAR_SIZE, x, y),
                                               "-depth", "8", "PNG24:" + path], capture_output=True).returncode == 0
                       and self.screen(path) == EXPECTED_SCREEN, "the X server shows the headless host's pixels")
            width, height, rows = read_png(path)
        self.assertEqual((width, height), TOOLBAR_SIZE)

    @staticmethod
    def screen(path: str) -> list:
        width, height, rows = read_png(path)
        return [[int.from_bytes(row[3 * x:3 * x + 3], "big") for x in range(width)] for row in rows]


class Pointer(GtkWidgetTest):
    def test_events_in_the_headless_order_and_the_tooltip_popover(self) -> None:
        self.point(self.bar, *NEW)
        tip = self.bar._tip
        self.until(tip.get_visible, "the tooltip shows after its delay")
        popup = self.c.surface().popup
        self.until(lambda: (tip.get_width(), tip.get_height()) == (popup.width, popup.height), "the tooltip's size")
        xdotool("click", 1)
        self.point(self.w.after, 5, 5)
        self.until(lambda: not tip.get_visible(), "the tooltip hides once the pointer left")
        self.until(lambda: len(self.events) >= len(EXPECTED_EVENTS), "every event")
        self.assertEqual(self.events, EXPECTED_EVENTS)

    def test_a_handlers_exception_reaches_excepthook_and_the_widget_goes_on(self) -> None:
        caught: list = []
        hook = sys.excepthook
        sys.excepthook = lambda kind, error, trace: caught.append(error)
        self.addCleanup(setattr, sys, "excepthook", hook)

        def fails(name: str, index: str) -> None:
            raise RuntimeError("the handler fails")

        self.c.ButtonPress = fails
        self.click(self.bar, *COPY)
        self.until(lambda: caught, "the exception reaches sys.excepthook")
        self.assertEqual([str(e) for e in caught], ["the handler fails"])
        pressed: list = []
        self.c.ButtonPress = lambda name, index: pressed.append(name)
        self.click(self.bar, *BOLD)
        self.until(lambda: pressed == ["Bold"], "the next click is pressed")
        self.assertTrue(self.c.GetButtonOn("Bold"))

    def test_destroyed_inside_its_own_handler(self) -> None:
        import weakref
        self.w.window.set_visible(False)  # the window of its own is the one under the pointer
        controls = tessel.gtk.host().resources()["controls"]
        window = Gtk.Window()
        bar = tessel.gtk.TesselWidget(width=TOOLBAR_SIZE[0], height=TOOLBAR_SIZE[1])
        define_toolbar(bar.control)
        window.set_child(bar)
        window.present()
        # Only the window holds the widget, and the program holds nothing, as
        # when a window's widgets are made in a function: destroying the
        # window lets them go.
        c, gone = bar.control, weakref.ref(bar)
        del bar, window

        def closed() -> Gtk.Window:
            return gone().get_root()

        c.ButtonPress = lambda name, index: closed().destroy()
        self.until(lambda: gone().get_mapped(), "the window shows")
        self.click(gone(), *NEW)
        self.until(lambda: not c.alive, "the control goes with its window")
        self.assertIsNone(gone())
        with self.assertRaises(tessel.DestroyedError):
            c.GetControlWidth()
        self.assertEqual(tessel.gtk.host().resources()["controls"], controls)
        # The control went with the pointer on its button: the host still
        # counts that button (by its number on the form) as entered, so that
        # entering the same number on another control arms no tooltip until a
        # pointer has left a control (a fault of the shared tracking, not of
        # the widget). This test's own toolbar takes the pointer in and out.
        self.w.window.set_visible(True)
        self.point(self.bar, *NEW)
        xdotool("mousemove", 1000, 700)
        self.until(lambda: tessel.gtk.host().next_timer() is None, "the leave is noticed")


class Keyboard(GtkWidgetTest):
    def test_a_focus_stop_that_returns_to_the_button_last_used(self) -> None:
        pressed: list = []
        self.c.ButtonPress = lambda name, index: pressed.append(name)
        self.w.before.grab_focus()
        self.until(lambda: self.w.before.has_focus() or self.w.before.get_focus_child() is not None, "the entry")
        self.key("Tab")
        self.until(lambda: self.focus() == "New", "Tab enters at New")
        # GTK's focus is on the button's accessible child, labelled as screen readers hear it.
        focused = self.w.window.get_focus()
        self.assertEqual(focused.get_accessible_role(), Gtk.AccessibleRole.BUTTON)
        self.key("Right")
        self.key("space")
        self.until(lambda: pressed == ["Copy"], "Space clicks Copy")
        self.key("Tab")
        self.until(lambda: self.focus() == "", "Tab leaves the toolbar")
        self.key("shift+Tab")
        self.until(lambda: self.focus() == "Copy", "Shift+Tab comes back to the button last used")
        self.key("Escape")
        self.until(lambda: not tessel.gtk.host().focus()[2], "Escape hides the ring")
        self.key("End")
        self.until(lambda: self.focus() == "Right", "End goes to the last button")


class Colours(GtkWidgetTest):
    def test_the_dark_preference_switched_at_run_time(self) -> None:
        told: list = []
        self.bar.connect("palette-changed", lambda bar: told.append(tessel.gtk.host().palette().window))
        settings.props.gtk_application_prefer_dark_theme = False
        self.addCleanup(setattr, settings.props, "gtk_application_prefer_dark_theme", True)
        self.until(lambda: told, "palette-changed")
        self.assertGreater(told[0] & 0xFF, 0x80)  # the light variant
        self.c.ResetControl()
        define_toolbar(self.c)
        self.assertEqual(self.c.BackColor, tessel.WINDOW_BACK_COLOR)


class Overflow(GtkWidgetTest):
    width = 120

    def test_the_cut_buttons_by_pointer_and_by_keys(self) -> None:
        button = self.bar._overflow.button
        self.until(button.get_child_visible, "the overflow button shows")
        self.assertEqual(button.get_name(), "tessel-overflow")
        visible = self.bar._toolbar.visible_width
        self.assertLessEqual(visible + button.get_width(), self.bar.get_width())
        cut = [name for name, x in (("Bold", 72), ("Left", 110), ("Center", 140), ("Right", 170)) if x + 28 > visible]
        self.assertTrue(cut)
        self.assertEqual([i.text for i in self.bar._toolbar.menu_items()],
                         [{"Bold": "Bold", "Left": "Align left", "Center": "Centre", "Right": "Align right"}[n]
                          for n in cut])
        pressed: list = []
        self.c.ButtonPress = lambda name, index: pressed.append(name)
        # By pointer: the button, then the last item of its menu.
        self.click(button, button.get_width() // 2, button.get_height() // 2)
        self.until(lambda: button.get_popover() is not None and button.get_popover().get_mapped(), "the menu opens")
        popover = button.get_popover()
        items = []
        stack = [popover]
        while stack:
            w = stack.pop()
            if type(w).__name__ == "GtkModelButton" or w.get_css_name() == "modelbutton":
                items.append(w)
            child = w.get_first_child()
            while child is not None:
                stack.append(child)
                child = child.get_next_sibling()
        self.until(lambda: items and all(i.get_mapped() and i.get_width() > 0 for i in items), "the items show")
        last = max(items, key=lambda i: screen_point(i, 0, 0)[1])
        self.click(last, last.get_width() // 2, last.get_height() // 2)
        self.until(lambda: pressed == [cut[-1]], "the item pressed its button")
        # By keys: Tab from the toolbar's last reachable button reaches the overflow button.
        self.w.before.grab_focus()
        self.key("Tab")
        self.until(lambda: self.focus() != "", "Tab enters the toolbar")
        self.key("End")
        self.key("Tab")
        self.until(lambda: self.bar._on_overflow(), "Tab reaches the overflow button")
        self.key("space")
        self.until(lambda: button.get_popover().get_mapped(), "Space opens the menu")
        self.key("Down")
        self.key("Return")
        self.until(lambda: len(pressed) == 2, "Return presses the chosen button")
        self.assertIn(pressed[1], cut)

    def test_narrower_than_the_button_and_turned_off(self) -> None:
        self.bar.set_hexpand(False)
        self.w.window.set_default_size(130, -1)
        self.w.before.set_size_request(60, -1)
        self.bar.set_size_request(1, -1)
        self.until(lambda: self.bar._overflow.button.get_child_visible(), "the overflow button shows")
        self.bar.set_overflow(False)
        self.until(lambda: not self.bar._overflow.button.get_child_visible(), "the overflow button hides")
        self.assertEqual(self.bar.measure(Gtk.Orientation.HORIZONTAL, -1)[0], TOOLBAR_SIZE[0])


class Notes(unittest.TestCase):
    """examples/python/gtk_notes.py: its toolbar acts on the notes and follows them."""

    def test_the_toolbar_edits_and_follows_the_theme(self) -> None:
        import gtk_notes
        from support import ART_DIR
        app = Gtk.Application(application_id="org.tessel.NotesTest")
        app.register(None)
        xdotool("mousemove", 1000, 700)  # nowhere near the window
        notes = gtk_notes.Notes(app, ART_DIR)
        notes.present()
        c = notes.bar.control
        notes.buffer.set_text("one two")
        notes.buffer.select_range(*notes.buffer.get_bounds())
        c.PressButton("Bold")
        start, _ = notes.buffer.get_bounds()
        self.assertTrue(start.has_tag(notes.bold_tag))
        c.PressButton("Center")
        self.assertEqual(notes.text.get_justification(), Gtk.Justification.CENTER)
        self.assertEqual((c.GetButtonOn("Left"), c.GetButtonOn("Center")), (0, 1))
        settings.props.gtk_application_prefer_dark_theme = False
        self.addCleanup(setattr, settings.props, "gtk_application_prefer_dark_theme", True)
        self.assertTrue(wait_until(pump, lambda: tessel.gtk.host().palette() != DARK))
        self.assertTrue(wait_until(pump, lambda: c.GetButtonOn("Center") == 1 and c.GetButtonOn("Bold") == 1))
        c.PressButton("New")
        self.assertEqual(notes.buffer.get_char_count(), 0)
        notes.destroy()


class DenseScreen(unittest.TestCase):
    def test_at_a_scale_factor_of_2_the_frame_is_twice_as_dense(self) -> None:
        code = """
            import gi
            gi.require_version('Gtk', '4.0')
            from gi.repository import GLib, Gtk
            import tessel.gtk
            from support import TOOLBAR_SIZE, define_toolbar
            window = Gtk.Window()
            bar = tessel.gtk.TesselWidget(width=TOOLBAR_SIZE[0], height=TOOLBAR_SIZE[1])
            define_toolbar(bar.control)
            window.set_child(bar)
            window.present()
            context = GLib.MainContext.default()
            while not (bar.get_mapped() and bar._toolbar.scale == 2 and not bar._damage):
                context.iteration(True)
            print(bar.get_scale_factor(), bar.get_width(), bar._texture.get_width(), bar._toolbar.scale)
        """
        run = run_program(code, GDK_SCALE="2")
        self.assertEqual(run.returncode, 0, run.stderr)
        # Logical 204 wide, the texture 408 device pixels.
        self.assertEqual(run.stdout.split(), ["2", "204", "408", "2"])


def run_program(code: str, **env: str) -> subprocess.CompletedProcess:
    environment = dict(os.environ, PYTHONPATH=os.path.join(SOURCE_DIR, "bindings", "python") + os.pathsep +
                       os.path.dirname(__file__), **env)
    return subprocess.run([sys.executable, "-c", textwrap.dedent(code)], env=environment, capture_output=True,
                          text=True, timeout=60)


class BadStarts(unittest.TestCase):
    def test_a_clear_error_never_a_crash(self) -> None:
        start = "import gi\ngi.require_version('Gtk', '4.0')\nfrom gi.repository import Gtk\nimport tessel, tessel.gtk\n"
        cases = {
            "no display": (start + "tessel.gtk.TesselWidget()", {"DISPLAY": "", "WAYLAND_DISPLAY": ""},
                           "GTK is not initialised"),
            "another host": (start + "host = tessel.Host(headless=True)\ntessel.gtk.TesselWidget()", {},
                             "another tessel.Host is open"),
            "a refused option": (start + "try:\n    tessel.gtk.TesselWidget(progid='No.Such.1')\nfinally:\n"
                                 "    print(tessel.gtk.host().resources()['controls'])", {}, "No.Such.1"),
            "GTK 3": ("import gi\ngi.require_version('Gtk', '3.0')\nfrom gi.repository import Gtk\nimport tessel.gtk", {},
                      "tessel.gtk needs GTK 4"),
        }
        for name, (code, env, told) in cases.items():
            with self.subTest(name):
                run = run_program(code, **env)
                self.assertEqual(run.returncode, 1, run.stderr)
                self.assertIn(told, run.stderr)
        self.assertEqual(run_program(cases["a refused option"][0]).stdout.strip(), "0")

    def test_the_program_ends_with_a_tooltip_or_a_box_open(self) -> None:
        code = """
            import subprocess, sys
            import gi
            gi.require_version('Gtk', '4.0')
            from gi.repository import GLib, Gtk
            import tessel.gtk
            from support import define_toolbar
            from tessel.gtk._loop import x11_position
            def screen_point(widget, x, y):
                native = widget.get_native()
                found = widget.translate_coordinates(native, x, y)
                corner = x11_position.corner(native.get_surface())
                return round(corner[0] + found[-2]), round(corner[1] + found[-1])
            window = Gtk.Window()
            bar = tessel.gtk.TesselWidget(width=204, height=36)
            define_toolbar(bar.control)
            window.set_child(bar)
            window.present()
            loop = GLib.MainLoop()
            def look(condition):
                if not condition():
                    return True
                # The box runs a loop of its own, which only the end of the program ends.
                if sys.argv[1] == "box":
                    print("ended")
                    sys.exit(0)
                loop.quit()
                return False
            def start():
                if not bar.get_mapped():
                    return True
                subprocess.run(["xdotool", "mousemove", *map(str, screen_point(bar, 18, 18))])
                if sys.argv[1] == "box":
                    bar.control.ButtonPress = lambda name, index: bar.control.AddButton("Gone", "2,missing.bmp,0,0")
                    subprocess.run(["xdotool", "click", "1"])
                    GLib.timeout_add(10, look, lambda: any(isinstance(w, Gtk.MessageDialog) and w.get_mapped()
                                                           for w in Gtk.Window.list_toplevels()))
                else:
                    GLib.timeout_add(10, look, bar._tip.get_visible)
                return False
            GLib.timeout_add(10, start)
            loop.run()
            print("ended")
        """
        for what in ("tooltip", "box"):
            with self.subTest(what):
                run = subprocess.run([sys.executable, "-c", textwrap.dedent(code), what],
                                     env=dict(os.environ, PYTHONPATH=os.path.join(SOURCE_DIR, "bindings", "python") +
                                              os.pathsep + os.path.dirname(__file__)),
                                     capture_output=True, text=True, timeout=60)
                self.assertEqual((run.returncode, run.stdout.strip()), (0, "ended"), run.stderr)


if __name__ == "__main__":
    unittest.main()
