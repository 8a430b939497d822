"""tessel.qt.TesselWidget in a PyQt6 application on Qt's offscreen platform,
with a dark Fusion palette: the pixels of the headless host, the pointer's
events in the headless host's order, timers and the tooltip on Qt's loop,
the keyboard as a Tab stop, the palette and its change at run time, the
overflow button by pointer and by keys, exceptions of handlers, a widget
destroyed in its own handler, and the bad starts that must fail clearly."""
from __future__ import annotations

import os
import subprocess
import sys
import textwrap
import unittest

os.environ["QT_QPA_PLATFORM"] = "offscreen"
from support import (BOLD, COPY, NEW, RIGHT, SOURCE_DIR, TOOLBAR_SIZE, define_toolbar, headless_screen,  # noqa: E402
                     record_events, require, surface_events, wait_until)

require("PyQt6.QtWidgets", "PyQt6.QtTest")
from PyQt6 import QtCore, QtGui, QtTest, QtWidgets, sip  # noqa: E402

import tessel  # noqa: E402

Qt = QtCore.Qt
app = QtWidgets.QApplication(["test_qt_widget"])
app.setStyle("Fusion")


def dark_palette() -> QtGui.QPalette:
    palette = QtGui.QPalette()
    for role, color in ((QtGui.QPalette.ColorRole.Window, 0x353535), (QtGui.QPalette.ColorRole.WindowText, 0xF0F0F0),
                        (QtGui.QPalette.ColorRole.Base, 0x202020), (QtGui.QPalette.ColorRole.Text, 0xF0F0F0),
                        (QtGui.QPalette.ColorRole.Button, 0x404040), (QtGui.QPalette.ColorRole.ButtonText, 0xF0F0F0),
                        (QtGui.QPalette.ColorRole.Highlight, 0x2A82DA),
                        (QtGui.QPalette.ColorRole.HighlightedText, 0x000000)):
        palette.setColor(role, QtGui.QColor(color))
    return palette


app.setPalette(dark_palette())
DARK = tessel.Palette(**{name: app.palette().color(role).rgb() & 0xFFFFFF
                         for name, role in (("window", QtGui.QPalette.ColorRole.Window),
                                            ("window_text", QtGui.QPalette.ColorRole.WindowText),
                                            ("base", QtGui.QPalette.ColorRole.Base),
                                            ("text", QtGui.QPalette.ColorRole.Text),
                                            ("button_face", QtGui.QPalette.ColorRole.Button),
                                            ("button_text", QtGui.QPalette.ColorRole.ButtonText),
                                            ("highlight", QtGui.QPalette.ColorRole.Highlight),
                                            ("highlight_text", QtGui.QPalette.ColorRole.HighlightedText),
                                            ("light", QtGui.QPalette.ColorRole.Light),
                                            ("mid", QtGui.QPalette.ColorRole.Mid),
                                            ("dark", QtGui.QPalette.ColorRole.Dark),
                                            ("shadow", QtGui.QPalette.ColorRole.Shadow))})

# What the headless host gives, before the widgets' host opens (one host a process).
EXPECTED_SCREEN = headless_screen(DARK)
EXPECTED_EVENTS = surface_events()

import tessel.qt  # noqa: E402


def pump() -> None:
    # What QTRY_VERIFY does between two looks at its condition.
    QtTest.QTest.qWait(5)


def flush_deletes() -> None:
    QtCore.QCoreApplication.sendPostedEvents(None, QtCore.QEvent.Type.DeferredDelete.value)
    app.processEvents()


class Window(QtWidgets.QWidget):
    """A line edit, the toolbar, a line edit: a window of the program."""

    def __init__(self, **options: object) -> None:
        super().__init__()
        self.before = QtWidgets.QLineEdit()
        self.bar = tessel.qt.TesselWidget(width=TOOLBAR_SIZE[0], height=TOOLBAR_SIZE[1], **options)
        self.after = QtWidgets.QLineEdit()
        layout = QtWidgets.QHBoxLayout(self)
        for w in (self.before, self.bar, self.after):
            layout.addWidget(w)
        define_toolbar(self.bar.control)


class QtWidgetTest(unittest.TestCase):
    def setUp(self) -> None:
        self.window = Window()
        self.bar = self.window.bar
        self.c = self.bar.control
        self.events: list = []
        record_events(self.c, self.events)
        self.window.show()
        self.activate()
        self.addCleanup(self.close_window)

    def activate(self) -> None:
        self.window.activateWindow()
        self.assertTrue(QtTest.QTest.qWaitForWindowActive(self.window))

    def close_window(self) -> None:
        if not sip.isdeleted(self.window):
            self.window.close()
            self.window.deleteLater()
        flush_deletes()

    def until(self, condition, what: str) -> None:
        self.assertTrue(wait_until(pump, condition), what)

    def tooltip(self) -> QtWidgets.QWidget | None:
        for w in app.topLevelWidgets():
            if w.windowType() == Qt.WindowType.ToolTip and w.isVisible():
                return w
        return None

    def key(self, key: Qt.Key, modifier: Qt.KeyboardModifier = Qt.KeyboardModifier.NoModifier) -> None:
        QtTest.QTest.keyClick(app.focusWidget(), key, modifier)

    def focus(self) -> str:
        focus = tessel.qt.host().focus()
        return focus[1] if focus is not None and focus[0] is self.c else ""


class Pixels(QtWidgetTest):
    def test_the_headless_hosts_pixels_in_the_windows_colour(self) -> None:
        self.assertEqual(tessel.qt.host().palette(), DARK)
        self.assertEqual(self.c.BackColor, tessel.WINDOW_BACK_COLOR)
        image = self.bar.grab().toImage()
        self.assertEqual((image.width(), image.height()), TOOLBAR_SIZE)
        got = [[image.pixel(x, y) & 0xFFFFFF for x in range(image.width())] for y in range(image.height())]
        self.assertEqual(got, EXPECTED_SCREEN)
        self.assertEqual(got[1][1], DARK.window)


class Pointer(QtWidgetTest):
    def test_events_in_the_headless_order_and_the_tooltip_on_qts_loop(self) -> None:
        QtTest.QTest.mouseMove(self.bar, QtCore.QPoint(*NEW))
        self.until(lambda: self.tooltip() is not None, "the tooltip shows after its delay")
        tip, popup = self.tooltip(), self.c.surface().popup
        self.assertEqual((tip.width(), tip.height()), (popup.width, popup.height))
        corner = self.bar.mapToGlobal(QtCore.QPoint(0, 0))
        self.assertGreaterEqual(tip.y(), corner.y() + NEW[1])  # below the pointer
        QtTest.QTest.mouseClick(self.bar, Qt.MouseButton.LeftButton, Qt.KeyboardModifier.NoModifier,
                                QtCore.QPoint(*NEW))
        QtTest.QTest.mouseMove(self.window.after, QtCore.QPoint(2, 2))
        self.until(lambda: self.tooltip() is None, "the tooltip hides once the pointer left")
        self.assertEqual(self.events, EXPECTED_EVENTS)

    def test_a_handlers_exception_reaches_excepthook_and_the_widget_goes_on(self) -> None:
        caught: list = []
        hook = sys.excepthook
        sys.excepthook = lambda kind, error, trace: caught.append(error)
        self.addCleanup(setattr, sys, "excepthook", hook)

        def fails(name: str, index: str) -> None:
            raise RuntimeError("the handler fails")

        self.c.ButtonPress = fails
        QtTest.QTest.mouseClick(self.bar, Qt.MouseButton.LeftButton, pos=QtCore.QPoint(*COPY))
        self.assertEqual([str(e) for e in caught], ["the handler fails"])
        self.c.ButtonPress = lambda name, index: self.events.append(("pressed", name))
        QtTest.QTest.mouseClick(self.bar, Qt.MouseButton.LeftButton, pos=QtCore.QPoint(*BOLD))
        self.assertIn(("pressed", "Bold"), self.events)
        self.assertTrue(self.c.GetButtonOn("Bold"))

    def test_destroyed_inside_its_own_handler(self) -> None:
        controls = tessel.qt.host().resources()["controls"]
        for how in ("deleteLater", "delete"):
            with self.subTest(how):
                window = Window()
                window.show()
                c = window.bar.control
                bar = window.bar
                c.ButtonPress = lambda name, index: bar.deleteLater() if how == "deleteLater" else sip.delete(bar)
                QtTest.QTest.mouseClick(bar, Qt.MouseButton.LeftButton, pos=QtCore.QPoint(*NEW))
                flush_deletes()
                self.until(lambda: not c.alive, "the control goes with its widget")
                with self.assertRaises(tessel.DestroyedError):
                    c.GetControlWidth()
                QtTest.QTest.mouseMove(window, QtCore.QPoint(5, 5))  # input goes on, elsewhere
                window.deleteLater()
                flush_deletes()
        self.assertEqual(tessel.qt.host().resources()["controls"], controls)


class Keyboard(QtWidgetTest):
    def test_a_tab_stop_that_returns_to_the_button_last_used(self) -> None:
        pressed: list = []
        self.c.ButtonPress = lambda name, index: pressed.append(name)
        self.window.before.setFocus()
        self.until(lambda: self.window.before.hasFocus(), "the first line edit has the focus")
        self.key(Qt.Key.Key_Tab)
        self.assertEqual(self.focus(), "New")
        # Qt's focus goes on to the button's accessible child, named as screen
        # readers hear it, once Qt has told of the toolbar's.
        self.until(lambda: app.focusWidget().accessibleName() == "New document", "the focus on New's child")
        self.key(Qt.Key.Key_Right)
        self.key(Qt.Key.Key_Space)
        self.assertEqual((self.focus(), pressed), ("Copy", ["Copy"]))
        self.assertEqual(app.focusWidget().accessibleName(), "Copy")
        self.key(Qt.Key.Key_Tab)
        self.assertTrue(self.window.after.hasFocus())
        self.assertEqual(self.focus(), "")
        self.key(Qt.Key.Key_Backtab, Qt.KeyboardModifier.ShiftModifier)
        self.assertEqual(self.focus(), "Copy")
        self.key(Qt.Key.Key_Escape)
        self.assertFalse(tessel.qt.host().focus()[2])  # the ring hides, the focus stays
        self.key(Qt.Key.Key_End)
        self.assertEqual(self.focus(), "Right")


class Colours(QtWidgetTest):
    def test_a_palette_change_sets_the_hosts_and_tells_the_program(self) -> None:
        told: list = []
        self.bar.paletteChanged.connect(lambda: told.append(tessel.qt.host().palette().window))
        light = QtGui.QPalette(QtGui.QColor(0xE0E0E0))
        app.setPalette(light)
        self.addCleanup(app.setPalette, dark_palette())
        self.until(lambda: told, "paletteChanged")
        self.assertEqual(told, [0xE0E0E0])
        # The program defines its toolbar again, which composes the new colour.
        self.c.ResetControl()
        define_toolbar(self.c)
        self.until(lambda: self.bar.grab().toImage().pixel(1, 1) & 0xFFFFFF == 0xE0E0E0, "the toolbar in the new colour")


class ThemeDuringPopups(QtWidgetTest):
    """A theme change while the tooltip or a message box is open: the program
    defines its toolbar again, and everything goes on soundly."""

    def redefine_on_palette_change(self) -> None:
        def redefine() -> None:
            self.c.ResetControl()
            define_toolbar(self.c)

        self.bar.paletteChanged.connect(redefine)
        self.addCleanup(app.setPalette, dark_palette())

    def test_with_the_tooltip_shown(self) -> None:
        self.redefine_on_palette_change()
        QtTest.QTest.mouseMove(self.bar, QtCore.QPoint(*NEW))
        self.until(lambda: self.tooltip() is not None, "the tooltip shows")
        app.setPalette(QtGui.QPalette(QtGui.QColor(0xC8C8C8)))
        self.until(lambda: self.tooltip() is None, "the redefinition takes the tooltip down")
        self.assertEqual(self.c.GetButtonState("New"), 0)

    def test_with_a_message_box_open(self) -> None:
        self.redefine_on_palette_change()
        # A usage error in a handler opens the control's box, a modal QMessageBox.
        self.c.ButtonPress = lambda name, index: self.c.AddButton("Gone", "2,missing.bmp,0,0")
        seen: list = []

        def while_open() -> None:
            box = app.activeModalWidget()
            if not isinstance(box, QtWidgets.QMessageBox):
                QtCore.QTimer.singleShot(5, while_open)
                return
            seen.append(box.text())
            app.setPalette(QtGui.QPalette(QtGui.QColor(0xB4B4B4)))
            QtCore.QTimer.singleShot(0, box.accept)

        QtCore.QTimer.singleShot(0, while_open)
        QtTest.QTest.mouseClick(self.bar, Qt.MouseButton.LeftButton, pos=QtCore.QPoint(*COPY))
        self.until(lambda: seen and app.activeModalWidget() is None, "the box opened and closed")
        self.assertIn("missing.bmp", seen[0])
        self.until(lambda: tessel.qt.host().palette().window == 0xB4B4B4, "the palette followed")
        pressed: list = []
        self.c.ButtonPress = lambda name, index: pressed.append(name)
        QtTest.QTest.mouseClick(self.bar, Qt.MouseButton.LeftButton, pos=QtCore.QPoint(*COPY))
        self.assertEqual(pressed, ["Copy"])


class Overflow(QtWidgetTest):
    def overflow(self) -> QtWidgets.QToolButton:
        return self.bar.findChild(QtWidgets.QToolButton, "tessel-overflow")

    def narrow(self, width: int) -> None:
        self.bar.setFixedWidth(width)
        self.until(lambda: self.bar.width() == width, "the layout gives the width")

    def choose(self, open_menu, pick) -> None:
        """Opens the overflow menu with open_menu() and, inside its loop, pick(menu)."""
        def look() -> None:
            menu = app.activePopupWidget()
            if isinstance(menu, QtWidgets.QMenu) and menu.isVisible():
                pick(menu)
            else:
                QtCore.QTimer.singleShot(5, look)

        QtCore.QTimer.singleShot(0, look)
        open_menu()

    def test_the_cut_buttons_by_pointer_and_by_keys(self) -> None:
        self.assertFalse(self.overflow().isVisible())
        pressed: list = []
        self.c.ButtonPress = lambda name, index: pressed.append(name)
        self.narrow(120)
        button = self.overflow()
        self.assertTrue(button.isVisible())
        self.assertEqual(button.accessibleName(), "More buttons")
        # Bold ends at 100; the overflow button must fit beside: Bold is cut too when it does not.
        self.assertLessEqual(button.x() + button.width(), 120)
        visible = button.x()
        cut = [name for name, x in (("Bold", 72), ("Left", 110), ("Center", 140), ("Right", 170)) if x + 28 > visible]
        items: list = []

        def by_pointer(menu: QtWidgets.QMenu) -> None:
            items.extend((a.text(), a.isCheckable(), a.isChecked(), a.actionGroup() is not None) for a in menu.actions())
            action = menu.actions()[-1]
            QtTest.QTest.mouseClick(menu, Qt.MouseButton.LeftButton, pos=menu.actionGeometry(action).center())

        self.choose(lambda: QtTest.QTest.mouseClick(button, Qt.MouseButton.LeftButton), by_pointer)
        texts = {"Bold": "Bold", "Left": "Align left", "Center": "Centre", "Right": "Align right"}
        # The radio group's members show as the options of one choice.
        self.assertEqual(items, [(texts[n], True, False, n != "Bold") for n in cut])
        self.assertEqual(pressed, ["Right"])
        self.assertTrue(self.c.GetButtonOn("Right"))
        # By keys: Tab from the toolbar's last reachable button reaches the overflow button.
        self.activate()  # the offscreen platform leaves the closed menu active
        self.window.before.setFocus()
        self.until(lambda: self.window.before.hasFocus(), "the first line edit has the focus")
        self.key(Qt.Key.Key_Tab)
        self.key(Qt.Key.Key_End)
        self.assertNotIn(self.focus(), cut)
        self.key(Qt.Key.Key_Tab)
        self.assertTrue(button.hasFocus())

        def by_keys(menu: QtWidgets.QMenu) -> None:
            QtTest.QTest.keyClick(menu, Qt.Key.Key_Down)
            QtTest.QTest.keyClick(menu, Qt.Key.Key_Return)

        self.choose(lambda: QtTest.QTest.keyClick(button, Qt.Key.Key_Space), by_keys)
        self.assertEqual(pressed, ["Right", cut[0]])
        self.activate()
        # The focus stays where the keyboard user was.
        self.until(button.hasFocus, "the overflow button has the focus again")
        self.key(Qt.Key.Key_Backtab, Qt.KeyboardModifier.ShiftModifier)
        self.assertNotEqual(self.focus(), "")

    def test_narrower_than_the_button_pressed_while_cut_and_turned_off(self) -> None:
        QtTest.QTest.mousePress(self.bar, Qt.MouseButton.LeftButton, pos=QtCore.QPoint(*RIGHT))
        self.narrow(10)  # narrower than the overflow button itself
        self.assertTrue(self.overflow().isVisible())
        QtTest.QTest.mouseRelease(self.bar, Qt.MouseButton.LeftButton, pos=QtCore.QPoint(5, 18))
        self.assertEqual([e for e, _ in self.events].count("ButtonPress"), 0)
        self.bar.set_overflow(False)
        self.assertFalse(self.overflow().isVisible())
        self.bar.setMinimumWidth(0)
        self.assertEqual(self.bar.minimumSizeHint().width(), TOOLBAR_SIZE[0])


class Editor(unittest.TestCase):
    """examples/python/qt_editor.py: its toolbar acts on the text and follows it."""

    def test_the_toolbar_edits_and_follows_the_palette(self) -> None:
        import qt_editor
        from support import ART_DIR
        editor = qt_editor.Editor(ART_DIR)
        self.addCleanup(editor.deleteLater)
        editor.show()
        c = editor.bar.control
        editor.text.setPlainText("one two")
        editor.text.selectAll()
        c.PressButton("Bold")
        self.assertEqual(editor.text.fontWeight(), QtGui.QFont.Weight.Bold)
        c.PressButton("Center")
        self.assertTrue(editor.text.alignment() & Qt.AlignmentFlag.AlignHCenter)
        self.assertEqual((c.GetButtonOn("Left"), c.GetButtonOn("Center")), (0, 1))
        c.PressButton("Cut")
        self.assertEqual(editor.text.toPlainText(), "")
        c.PressButton("Paste")
        self.assertEqual(editor.text.toPlainText(), "one two")
        # A new palette: the toolbar is defined again with its buttons as they were.
        app.setPalette(QtGui.QPalette(QtGui.QColor(0xD0D0D0)))
        self.addCleanup(app.setPalette, dark_palette())
        self.assertTrue(wait_until(pump, lambda: editor.bar.grab().toImage().pixel(1, 1) & 0xFFFFFF == 0xD0D0D0))
        self.assertEqual((c.GetButtonOn("Bold"), c.GetButtonOn("Center")), (1, 1))
        c.PressButton("New")
        self.assertEqual(editor.text.toPlainText(), "")


class DenseScreen(unittest.TestCase):
    def test_at_a_device_pixel_ratio_of_2_the_frame_is_twice_as_dense(self) -> None:
        code = """
            import tessel, tessel.qt
            from PyQt6 import QtTest, QtWidgets
            from support import TOOLBAR_SIZE, define_toolbar, headless_screen
            from tessel.qt._loop import PALETTE_ROLES
            app = QtWidgets.QApplication([])
            palette = tessel.Palette(**{name: app.palette().color(role).rgb() & 0xFFFFFF
                                        for name, role in PALETTE_ROLES.items()})
            expected = headless_screen(palette, scale=2)  # before the widgets' host opens
            bar = tessel.qt.TesselWidget(width=TOOLBAR_SIZE[0], height=TOOLBAR_SIZE[1])
            define_toolbar(bar.control)
            bar.show()
            QtTest.QTest.qWaitForWindowExposed(bar)
            image = bar.grab().toImage()
            got = [[image.pixel(x, y) & 0xFFFFFF for x in range(image.width())] for y in range(image.height())]
            print(bar.devicePixelRatioF(), bar.width(), image.width(), bar._toolbar.scale, got == expected)
        """
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen", QT_SCALE_FACTOR="2",
                   PYTHONPATH=os.path.join(SOURCE_DIR, "bindings", "python") + os.pathsep + os.path.dirname(__file__))
        run = subprocess.run([sys.executable, "-c", textwrap.dedent(code)], env=env, capture_output=True, text=True,
                             timeout=60)
        self.assertEqual(run.returncode, 0, run.stderr)
        # Logical 204 wide, the widget's picture 408 device pixels: the headless host's at scale 2.
        self.assertEqual(run.stdout.split(), ["2.0", "204", "408", "2", "True"])


def run_program(code: str) -> subprocess.CompletedProcess:
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen",
               PYTHONPATH=os.path.join(SOURCE_DIR, "bindings", "python") + os.pathsep + os.path.dirname(__file__))
    return subprocess.run([sys.executable, "-c", textwrap.dedent(code)], env=env, capture_output=True, text=True,
                          timeout=60)


class BadStarts(unittest.TestCase):
    def test_a_clear_error_never_a_crash(self) -> None:
        cases = {
            "no application": ("import tessel.qt\ntessel.qt.TesselWidget()", "needs a QApplication"),
            "another host": ("from PyQt6.QtWidgets import QApplication\nimport tessel, tessel.qt\n"
                             "app = QApplication([])\nhost = tessel.Host(headless=True)\ntessel.qt.TesselWidget()",
                             "another tessel.Host is open"),
            "a refused option": ("from PyQt6.QtWidgets import QApplication\nimport tessel, tessel.qt\n"
                                 "app = QApplication([])\ntry:\n    tessel.qt.TesselWidget(progid='No.Such.1')\n"
                                 "finally:\n    print(tessel.qt.host().resources()['controls'])",
                                 "No.Such.1"),
        }
        for name, (code, told) in cases.items():
            with self.subTest(name):
                run = run_program(code)
                self.assertEqual(run.returncode, 1, run.stderr)
                self.assertIn(told, run.stderr)
                self.assertIn("tessel.", run.stderr.splitlines()[-1])  # a tessel exception, not a crash
        self.assertEqual(run.stdout.strip(), "0")  # the refused control left nothing behind

    def test_both_bindings_are_refused(self) -> None:
        import tempfile
        with tempfile.TemporaryDirectory() as folder:
            os.mkdir(os.path.join(folder, "PySide6"))
            open(os.path.join(folder, "PySide6", "__init__.py"), "w").close()
            run = run_program(f"import sys\nsys.path.insert(0, {folder!r})\nimport PyQt6.QtCore, PySide6\n"
                              "import tessel.qt")
        self.assertEqual(run.returncode, 1)
        self.assertIn("both PyQt6 and PySide6 are imported", run.stderr)

    def test_the_program_ends_with_a_tooltip_or_a_box_open(self) -> None:
        code = """
            import sys
            from PyQt6 import QtCore, QtTest, QtWidgets
            import tessel.qt
            from support import define_toolbar
            app = QtWidgets.QApplication([])
            bar = tessel.qt.TesselWidget(width=204, height=36)
            define_toolbar(bar.control)
            bar.show()
            def quit_when(condition):
                def look():
                    if condition():
                        app.quit()
                    else:
                        QtCore.QTimer.singleShot(5, look)
                QtCore.QTimer.singleShot(0, look)
            if sys.argv[1] == "tooltip":
                QtTest.QTest.mouseMove(bar, QtCore.QPoint(18, 18))
                quit_when(lambda: any(w.isVisible() and w.windowType() == QtCore.Qt.WindowType.ToolTip
                                      for w in app.topLevelWidgets()))
            else:
                bar.control.ButtonPress = lambda name, index: bar.control.AddButton("Gone", "2,missing.bmp,0,0")
                quit_when(lambda: isinstance(app.activeModalWidget(), QtWidgets.QMessageBox))
                QtCore.QTimer.singleShot(0, lambda: QtTest.QTest.mouseClick(bar, QtCore.Qt.MouseButton.LeftButton,
                                                                            pos=QtCore.QPoint(18, 18)))
            app.exec()
            print("ended")
        """
        for what in ("tooltip", "box"):
            with self.subTest(what):
                env = dict(os.environ, QT_QPA_PLATFORM="offscreen",
                           PYTHONPATH=os.path.join(SOURCE_DIR, "bindings", "python") + os.pathsep +
                           os.path.dirname(__file__))
                run = subprocess.run([sys.executable, "-c", textwrap.dedent(code), what], env=env,
                                     capture_output=True, text=True, timeout=60)
                self.assertEqual((run.returncode, run.stdout.strip()), (0, "ended"), run.stderr)


if __name__ == "__main__":
    unittest.main()
