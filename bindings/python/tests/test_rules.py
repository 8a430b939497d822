"""The rules of using a host: one thread (another thread's call is refused
and changes nothing), a refused close that lets nothing go, and a handler's
exception that belongs to its own step only."""
from __future__ import annotations

import os
import struct
import tempfile
import threading
import unittest

from support import HostTest

import tessel

BUTTON = "0,,10,10,20,20"  # a 20 x 20 button without a bitmap at (10, 10)


def write_bmp(path: str, width: int, height: int) -> None:
    """A 24-bit bitmap file of one colour."""
    row = (width * 3 + 3) // 4 * 4
    pixels = (b"\x30\x20\x10" * width + b"\0" * (row - width * 3)) * height
    header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 0, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + pixels)


class Rules(HostTest):
    def setUp(self) -> None:
        super().setUp()
        c = self.host.control(x=20, y=20, width=100, height=40)
        c.StartForm("Main")
        c.AddButton("Go", BUTTON)
        c.EndForm()
        c.OpenForm("Main")
        self.c = c
        self.go = (40, 40)

    def from_another_thread(self, call) -> BaseException | None:
        caught: list = []

        def run() -> None:
            try:
                call()
            except BaseException as error:  # noqa: B036
                caught.append(error)

        worker = threading.Thread(target=run)
        worker.start()
        worker.join()
        return caught[0] if caught else None

    def test_calls_from_another_thread_are_refused(self) -> None:
        self.c.BitmapPath = "kept"
        calls = {
            "control": lambda: self.host.control(x=0, y=0, width=10, height=10),
            "destroy": lambda: self.host.destroy(self.c),
            "click": lambda: self.host.click(*self.go),
            "set": lambda: setattr(self.c, "BitmapPath", "changed"),
            "call": lambda: self.c.AddButton("X", "0,,40,10,10,10"),
            "pixel": lambda: self.host.pixel(1, 1),
            "close": self.host.close,
        }
        for name, call in calls.items():
            with self.subTest(call=name):
                error = self.from_another_thread(call)
                self.assertIsInstance(error, tessel.MisuseError)
                self.assertIn("another thread", str(error))
        # Nothing changed: the control lives, its property is as it was, no X.
        self.assertTrue(self.c.alive)
        self.assertEqual(self.c.BitmapPath, "kept")
        self.assertEqual(self.c.GetButtonX("X"), 0)
        self.assertEqual(self.host.resources()["controls"], 1)

    def test_controls_made_and_destroyed_by_another_thread_while_this_one_clicks(self) -> None:
        stop = threading.Event()
        refused: list = []

        def churn() -> None:
            while not stop.is_set():
                try:
                    self.host.destroy(self.host.control(x=200, y=20, width=50, height=40))
                except tessel.MisuseError:
                    refused.append(1)

        worker = threading.Thread(target=churn)
        worker.start()
        try:
            for _ in range(200):
                self.host.click(*self.go)
        finally:
            stop.set()
            worker.join()
        self.assertGreater(len(refused), 0)
        self.assertEqual(self.host.resources()["controls"], 1)

    def test_a_close_refused_inside_a_handler_lets_nothing_go(self) -> None:
        folder = tempfile.mkdtemp()
        self.addCleanup(lambda: (os.remove(os.path.join(folder, "p.bmp")), os.rmdir(folder)))
        write_bmp(os.path.join(folder, "p.bmp"), 6, 4)
        picture = self.host.load_picture(os.path.join(folder, "p.bmp"))
        size = (picture.width, picture.height)
        refusals = []

        def press(name, index):
            try:
                self.host.close()
            except tessel.MisuseError as error:
                refusals.append(str(error))

        self.c.ButtonPress = press
        self.host.click(*self.go)
        self.assertEqual(len(refusals), 1)
        self.assertEqual((picture.width, picture.height), size)
        self.assertNotEqual(size, (0, 0))

    def test_a_handlers_exception_does_not_reach_a_later_failure(self) -> None:
        # A handler catches the exception of a nested step; the click then
        # ends well, and a later unrelated failure raises its own error.
        def box(text):
            raise ValueError("from the box")

        def press(name, index):
            try:
                self.c.SetButtonTag("Nobody", "x")  # reports an error: the box raises
            except ValueError:
                pass

        self.host.on_message_box = box
        self.c.ButtonPress = press
        self.host.click(*self.go)
        self.host.on_message_box = None
        with self.assertRaises(tessel.UnknownMemberError):
            self.c.NoSuchMethod()
        with self.assertRaises(tessel.ArgumentError):
            self.c.AddButton("OnlyOne")

    def test_a_raising_handler_during_a_click_lets_the_left_button_go(self) -> None:
        def down(name, index):
            raise KeyError("stop")

        self.c.ButtonDown = down
        with self.assertRaises(KeyError):
            self.host.click(*self.go)
        self.c.ButtonDown = None
        flags = []
        self.c.ButtonMouseMove = lambda name, index, f: flags.append(f)
        self.host.move(100, 55)  # empty space in the control
        self.host.move(*self.go)
        self.assertEqual(flags, [0])

    def test_values_at_their_edges(self) -> None:
        for name in ("BackColor", "ForeColor", "LabelForeColor", "BorderShadowColor"):
            setattr(self.c, name, 0xFFFFFFFF)
            self.assertEqual(getattr(self.c, name), 0xFFFFFFFF, name)
        # Too large for its parameter (a short) is a type error, not an argument error.
        with self.assertRaises(tessel.TypeMismatchError) as caught:
            self.c.SetButtonState("Go", 70000, True)
        self.assertIn("Overflow", str(caught.exception))

    def test_an_unknown_event_is_an_unknown_name(self) -> None:
        with self.assertRaises(tessel.UnknownMemberError) as caught:
            self.c.on("NoSuchEvent")(lambda: None)
        self.assertEqual(str(caught.exception), "Unknown name: NoSuchEvent")
        with self.assertRaises(tessel.UnknownMemberError) as caught:
            self.c.on("AddButton")(lambda: None)  # a method, not an event
        self.assertEqual(str(caught.exception), "Unknown name: AddButton")


class ScreenLimits(unittest.TestCase):
    def test_a_headless_screen_too_large_to_make_is_refused(self) -> None:
        with self.assertRaises(tessel.MisuseError) as caught:
            tessel.Host(headless=True, screen=(16384, 16384), quiet=True)
        self.assertIn("at most 67108864 pixels", str(caught.exception))
        with tessel.Host(headless=True, screen=(32767, 16), quiet=True) as host:
            self.assertEqual(host.screen, (32767, 16))


if __name__ == "__main__":
    unittest.main()
