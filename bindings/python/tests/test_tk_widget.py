"""tessel.tk.TesselWidget in a Tkinter program on an X server of its own,
driven through Tk's own events: the pixels of the headless host on the
screen, the pointer's events in the headless host's order, the tooltip
window on after() timers, the keyboard as a traversal stop, the palette
following tk_setPalette, the overflow menu by pointer and by keys,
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

from support import (BOLD, COPY, NEW, SOURCE_DIR, TOOLBAR_SIZE, define_toolbar, headless_screen, read_png,  # noqa: E402
                     record_events, require, start_xvfb, surface_events, wait_until)

start_xvfb()
require("tkinter")
import tkinter  # noqa: E402

root = tkinter.Tk()  # on the X server just started: a failure is one
root.withdraw()  # each test shows a window of its own

import tessel  # noqa: E402

EXPECTED_EVENTS = surface_events()
import tessel.tk  # noqa: E402
from tessel.tk._loop import TkLoop  # noqa: E402

PALETTE = TkLoop(root).palette()
EXPECTED_SCREEN = headless_screen(PALETTE)


def wake() -> None:
    # The loop wakes at least this often, so that a wait looks at its condition.
    root.after(10, wake)


wake()


def pump() -> None:
    root.tk.dooneevent(0)
    # Idle work (redrawing) too, which a loop that always finds a timer due would starve.
    root.update_idletasks()


class Window:
    """An entry, the toolbar, an entry: a window of the program."""

    def __init__(self, width: int = 0) -> None:
        self.window = tkinter.Toplevel(root)
        self.before = tkinter.Entry(self.window, width=4)
        self.bar = tessel.tk.TesselWidget(self.window, width=TOOLBAR_SIZE[0], height=TOOLBAR_SIZE[1])
        self.after = tkinter.Entry(self.window, width=4)
        self.before.pack(side="left")
        self.after.pack(side="right")
        self.bar.pack(side="left", fill="x", expand=True)
        if width:
            self.window.geometry(f"{width + self.before.winfo_reqwidth() + self.after.winfo_reqwidth()}x40")
        define_toolbar(self.bar.control)


class TkWidgetTest(unittest.TestCase):
    width = 0

    def setUp(self) -> None:
        self.w = Window(self.width)
        self.bar = self.w.bar
        self.c = self.bar.control
        self.events: list = []
        record_events(self.c, self.events)
        self.until(lambda: self.bar._image.winfo_viewable() and self.bar.winfo_width() > 1, "the window is shown")
        self.w.window.focus_force()
        self.addCleanup(self.close)

    def close(self) -> None:
        grab = root.grab_current()
        if grab is not None:
            grab.grab_release()
        if self.w.window.winfo_exists():
            self.w.window.destroy()
        root.update()

    def until(self, condition, what: str) -> None:
        self.assertTrue(wait_until(pump, condition), what)

    def pointer(self, kind: str, x: int, y: int, widget: tkinter.Misc | None = None, **more: object) -> None:
        (widget or self.bar._image).event_generate(kind, x=x, y=y, **more)

    def click(self, x: int, y: int) -> None:
        self.pointer("<Motion>", x, y)
        self.pointer("<ButtonPress-1>", x, y, button=1)
        self.pointer("<ButtonRelease-1>", x, y, button=1)

    def key(self, keysym: str, **more: object) -> None:
        root.focus_get().event_generate(f"<KeyPress-{keysym}>", **more)
        root.update()

    def focus(self) -> str:
        focus = tessel.tk.host().focus()
        return focus[1] if focus is not None and focus[0] is self.c else ""


class Pixels(TkWidgetTest):
    def test_the_headless_hosts_pixels_on_the_screen(self) -> None:
        self.assertEqual(tessel.tk.host().palette(), PALETTE)
        self.assertEqual(self.c.BackColor, tessel.WINDOW_BACK_COLOR)
        if shutil.which("import") is None:
            self.skipTest("ImageMagick's import is not installed")
        x, y = self.bar.winfo_rootx(), self.bar.winfo_rooty()
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "bar.png")

            def shown() -> bool:
                grab = subprocess.run(["import", "-window", "root", "-crop", "%dx%d+%d+%d" % (*TOOLBAR_SIZE, x, y),
                                       "-depth", "8", "PNG24:" + path], capture_output=True)
                return grab.returncode == 0 and screen(path) == EXPECTED_SCREEN

            self.until(shown, "the X server shows the headless host's pixels")


def screen(path: str) -> list:
    width, height, rows = read_png(path)
    return [[int.from_bytes(row[3 * x:3 * x + 3], "big") for x in range(width)] for row in rows]


class Pointer(TkWidgetTest):
    def test_events_in_the_headless_order_and_the_tooltip_window(self) -> None:
        self.pointer("<Motion>", *NEW)
        self.until(self.bar.tooltip_shown, "the tooltip shows after its delay")
        popup = self.c.surface().popup
        tip = self.bar._tip
        self.assertEqual((tip.winfo_width(), tip.winfo_height()), (popup.width, popup.height))
        self.assertEqual((tip.winfo_rootx(), tip.winfo_rooty()), (popup.x, popup.y))
        self.assertGreaterEqual(popup.y, self.bar.winfo_rooty() + NEW[1])  # below the pointer
        self.pointer("<ButtonPress-1>", *NEW, button=1)
        self.pointer("<ButtonRelease-1>", *NEW, button=1)
        self.pointer("<Leave>", *NEW)
        self.until(lambda: not self.bar.tooltip_shown(), "the tooltip hides once the pointer left")
        self.assertEqual(self.events, EXPECTED_EVENTS)

    def test_a_handlers_exception_reaches_tks_report_and_the_widget_goes_on(self) -> None:
        caught: list = []
        report = root.report_callback_exception
        root.report_callback_exception = lambda kind, error, trace: caught.append(error)
        self.addCleanup(setattr, root, "report_callback_exception", report)

        def fails(name: str, index: str) -> None:
            raise RuntimeError("the handler fails")

        self.c.ButtonPress = fails
        self.click(*COPY)
        self.assertEqual([str(e) for e in caught], ["the handler fails"])
        pressed: list = []
        self.c.ButtonPress = lambda name, index: pressed.append(name)
        self.click(*BOLD)
        self.assertEqual(pressed, ["Bold"])
        self.assertTrue(self.c.GetButtonOn("Bold"))

    def test_destroyed_inside_its_own_handler(self) -> None:
        controls = tessel.tk.host().resources()["controls"]
        for what in ("widget", "window"):
            with self.subTest(what):
                w = Window()
                c = w.bar.control
                root.update()
                c.ButtonPress = lambda name, index: (w.bar if what == "widget" else w.window).destroy()
                w.bar._image.event_generate("<Motion>", x=NEW[0], y=NEW[1])
                w.bar._image.event_generate("<ButtonPress-1>", x=NEW[0], y=NEW[1], button=1)
                w.bar._image.event_generate("<ButtonRelease-1>", x=NEW[0], y=NEW[1], button=1)
                self.until(lambda: not c.alive, "the control goes with its widget")
                with self.assertRaises(tessel.DestroyedError):
                    c.GetControlWidth()
                if w.window.winfo_exists():
                    w.window.destroy()
        self.assertEqual(tessel.tk.host().resources()["controls"], controls)


class Keyboard(TkWidgetTest):
    def test_a_traversal_stop_that_returns_to_the_button_last_used(self) -> None:
        pressed: list = []
        self.c.ButtonPress = lambda name, index: pressed.append(name)
        self.w.before.focus_set()
        self.until(lambda: root.focus_get() is self.w.before, "the first entry has the focus")
        self.key("Tab")
        self.until(lambda: self.focus() == "New", "Tab enters at New")
        self.key("Right")
        self.key("space")
        self.assertEqual((self.focus(), pressed), ("Copy", ["Copy"]))
        self.key("Tab")
        self.until(lambda: root.focus_get() is self.w.after, "Tab leaves for the next entry")
        self.assertEqual(self.focus(), "")
        self.key("Tab", state=1)  # Shift+Tab
        self.until(lambda: self.focus() == "Copy", "Shift+Tab comes back to the button last used")
        self.key("Escape")
        self.assertFalse(tessel.tk.host().focus()[2])  # the ring hides, the focus stays
        self.key("End")
        self.assertEqual(self.focus(), "Right")


class Colours(TkWidgetTest):
    @staticmethod
    def restore_colours() -> None:
        # What tk_setPalette wrote goes from the option database and from the widgets made.
        root.option_clear()
        for name in ("background", "foreground", "activeBackground", "activeForeground", "highlightColor",
                     "highlightBackground", "selectBackground", "selectForeground", "insertBackground",
                     "selectColor", "troughColor", "disabledForeground"):
            root.tk.call("unset", "-nocomplain", f"::tk::Palette({name})")
        tessel.tk.theme_changed()

    def test_tk_set_palette_then_theme_changed(self) -> None:
        told: list = []
        self.bar.bind("<<PaletteChanged>>", lambda event: told.append(tessel.tk.host().palette().window))
        root.tk_setPalette("#303030")
        self.addCleanup(self.restore_colours)
        tessel.tk.theme_changed()
        self.assertEqual(told, [0x303030])
        self.c.ResetControl()
        define_toolbar(self.c)
        self.assertEqual(self.c.BackColor, tessel.WINDOW_BACK_COLOR)


class Overflow(TkWidgetTest):
    width = 120

    def test_the_cut_buttons_by_pointer_and_by_keys(self) -> None:
        button = self.bar._overflow
        self.until(lambda: button.winfo_ismapped(), "the overflow button shows")
        self.assertEqual(button.winfo_name(), "tessel-overflow")
        visible = self.bar._toolbar.visible_width
        self.assertLessEqual(visible + button.winfo_width(), self.bar.winfo_width())
        cut = [name for name, x in (("Bold", 72), ("Left", 110), ("Center", 140), ("Right", 170)) if x + 28 > visible]
        self.assertTrue(cut)
        pressed: list = []
        self.c.ButtonPress = lambda name, index: pressed.append(name)
        # The part beyond the visible width is not the toolbar's.
        self.click(visible + 2, 18)
        self.assertEqual(pressed, [])
        # By pointer: the button posts its menu; a click on its last entry.
        menu = self.bar._menu
        button.event_generate("<Enter>", x=5, y=5)
        button.event_generate("<ButtonPress-1>", x=5, y=5, button=1)
        self.until(lambda: menu.winfo_ismapped(), "the menu shows")
        texts = [menu.entrycget(i, "label") for i in range(menu.index("end") + 1)]
        self.assertEqual(texts, [{"Bold": "Bold", "Left": "Align left", "Center": "Centre",
                                  "Right": "Align right"}[n] for n in cut])
        last = menu.index("end")
        menu.event_generate("<Enter>", x=10, y=menu.yposition(last) + 5)
        menu.event_generate("<Motion>", x=10, y=menu.yposition(last) + 5)
        menu.event_generate("<ButtonRelease-1>", x=10, y=menu.yposition(last) + 5, button=1)
        self.until(lambda: pressed == [cut[-1]], "the entry pressed its button")
        self.until(lambda: not menu.winfo_ismapped(), "the menu closes")
        # By keys: Tab from the toolbar's last reachable button reaches the overflow button.
        self.w.before.focus_set()
        self.until(lambda: root.focus_get() is self.w.before, "the first entry has the focus")
        self.key("Tab")
        self.key("End")
        self.key("Tab")
        self.assertIs(root.focus_get(), button)
        self.key("space")
        self.until(lambda: menu.winfo_ismapped(), "Space opens the menu")
        menu.event_generate("<Return>")
        self.until(lambda: len(pressed) == 2, "Return presses the first entry")
        self.assertEqual(pressed[1], cut[0])

    def test_narrower_than_the_button_and_turned_off(self) -> None:
        self.w.window.geometry("90x40")
        self.until(lambda: self.bar._overflow.winfo_ismapped(), "the overflow button shows")
        self.bar.set_overflow(False)
        self.until(lambda: not self.bar._overflow.winfo_ismapped(), "the overflow button hides")


class Pad(unittest.TestCase):
    """examples/python/tk_pad.py: its toolbar acts on the text and follows it."""

    def test_the_toolbar_edits_and_follows_the_colours(self) -> None:
        import tk_pad
        from support import ART_DIR
        window = tkinter.Toplevel(root)
        self.addCleanup(window.destroy)
        pad = tk_pad.Pad(window, ART_DIR)
        c = pad.bar.control
        pad.text.insert("1.0", "one two")
        pad.text.tag_add("sel", "1.0", "end-1c")
        c.PressButton("Bold")
        self.assertIn("bold", pad.text.tag_names("1.0"))
        c.PressButton("Center")
        self.assertIn("center", pad.text.tag_names("1.0"))
        self.assertEqual((c.GetButtonOn("Left"), c.GetButtonOn("Center")), (0, 1))
        root.option_add("*Background", "#a0a0a0")
        self.addCleanup(Colours.restore_colours)
        tessel.tk.theme_changed()
        self.assertEqual((c.GetButtonOn("Bold"), c.GetButtonOn("Center")), (1, 1))
        c.PressButton("Cut")
        self.assertEqual(pad.text.get("1.0", "end-1c"), "")
        c.PressButton("Paste")
        self.assertEqual(pad.text.get("1.0", "end-1c"), "one two")


class DenseScreen(unittest.TestCase):
    def test_tk_scaling_for_192_dpi_draws_at_scale_2(self) -> None:
        scaling = root.tk.call("tk", "scaling")
        root.tk.call("tk", "scaling", 192 / 72)
        self.addCleanup(root.tk.call, "tk", "scaling", scaling)
        window = tkinter.Toplevel(root)
        self.addCleanup(window.destroy)
        bar = tessel.tk.TesselWidget(window, width=TOOLBAR_SIZE[0], height=TOOLBAR_SIZE[1])
        define_toolbar(bar.control)
        bar.pack()
        self.assertTrue(wait_until(pump, lambda: bar._image.winfo_viewable()))
        # The control's logical pixels are twice as many of Tk's.
        self.assertEqual((bar._toolbar.scale, bar._photo.width(), bar.winfo_width()), (2, 408, 408))
        events: list = []
        record_events(bar.control, events)
        bar._image.event_generate("<Motion>", x=2 * NEW[0], y=2 * NEW[1])
        self.assertEqual(events[:1], [("ButtonGotFocus", "New")])


def run_program(code: str, *args: str, **env: str) -> subprocess.CompletedProcess:
    environment = dict(os.environ, PYTHONPATH=os.path.join(SOURCE_DIR, "bindings", "python") + os.pathsep +
                       os.path.dirname(__file__), **env)
    return subprocess.run([sys.executable, "-c", textwrap.dedent(code), *args], env=environment, capture_output=True,
                          text=True, timeout=60)


class BadStarts(unittest.TestCase):
    def test_a_clear_error_never_a_crash(self) -> None:
        cases = {
            "no Tk yet": ("import tessel.tk\ntessel.tk.TesselWidget()", "needs Tk running"),
            "another host": ("import tkinter, tessel, tessel.tk\nroot = tkinter.Tk()\nhost = tessel.Host(headless=True)\n"
                             "tessel.tk.TesselWidget(root)", "another tessel.Host is open"),
            "a refused option": ("import tkinter, tessel, tessel.tk\nroot = tkinter.Tk()\ntry:\n"
                                 "    tessel.tk.TesselWidget(root, progid='No.Such.1')\nfinally:\n"
                                 "    print(tessel.tk.host().resources()['controls'], len(root.winfo_children()))",
                                 "No.Such.1"),
        }
        for name, (code, told) in cases.items():
            with self.subTest(name):
                run = run_program(code)
                self.assertEqual(run.returncode, 1, run.stderr)
                self.assertIn(told, run.stderr)
        self.assertEqual(run.stdout.split(), ["0", "0"])  # no control, no frame left behind

    def test_the_program_ends_with_a_tooltip_or_a_box_open(self) -> None:
        code = """
            import sys, tkinter
            import tessel.tk
            from support import define_toolbar
            root = tkinter.Tk()
            bar = tessel.tk.TesselWidget(root, width=204, height=36)
            define_toolbar(bar.control)
            bar.pack()
            def end_when(condition):
                if condition():
                    root.destroy()
                else:
                    root.after(10, end_when, condition)
            def start():
                bar._image.event_generate("<Motion>", x=18, y=18)
                if sys.argv[1] == "box":
                    bar.control.ButtonPress = lambda name, index: bar.control.AddButton("Gone", "2,missing.bmp,0,0")
                    root.after(10, end_when, lambda: any(root.tk.call("winfo", "class", w) == "Dialog"
                                                         for w in root.tk.splitlist(root.tk.call("winfo", "children", "."))))
                    bar._image.event_generate("<ButtonPress-1>", x=18, y=18, button=1)
                    bar._image.event_generate("<ButtonRelease-1>", x=18, y=18, button=1)
                else:
                    end_when(bar.tooltip_shown)
            root.after(50, start)
            root.mainloop()
            print("ended")
        """
        for what in ("tooltip", "box"):
            with self.subTest(what):
                run = run_program(code, what)
                self.assertEqual((run.returncode, run.stdout.strip()), (0, "ended"), run.stderr)


if __name__ == "__main__":
    unittest.main()
