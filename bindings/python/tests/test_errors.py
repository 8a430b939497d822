"""Members by name, errors in the control's own words, and exceptions in
handlers, which end the host's step and reach the caller."""
from __future__ import annotations

import contextlib
import io
import sys
import unittest

from support import HostTest

import tessel

BUTTON = "0,,10,10,20,20"  # a 20 x 20 button without a bitmap at (10, 10)


class Toolbar(HostTest):
    """One control at (20, 20) with form Main of one button Go."""

    def setUp(self) -> None:
        super().setUp()
        c = self.host.control(x=20, y=20, width=100, height=40)
        c.StartForm("Main")
        c.AddButton("Go", BUTTON)
        c.EndForm()
        c.OpenForm("Main")
        self.c = c
        self.go = (40, 40)


class MembersByName(Toolbar):
    def test_any_case_finds_the_member(self) -> None:
        c = self.c
        c.bitmappath = "art"
        self.assertEqual(c.BITMAPPATH, "art")
        self.assertEqual(c.GetControlWidth(), c.getcontrolwidth())
        self.assertEqual(c.GetButtonTag("go"), "")

    def test_values_keep_their_types(self) -> None:
        c = self.c
        c.ShowToolTip = True
        self.assertIs(c.ShowToolTip, True)
        c.BackColor = 0x80000005  # a system colour comes back unsigned
        self.assertEqual(c.BackColor, 0x80000005)
        c.SetButtonTag("Go", "caf\u00e9 \u20ac")  # Windows-1252 inside, UTF-8 outside
        self.assertEqual(c.GetButtonTag("Go"), "caf\u00e9 \u20ac")
        self.assertIsNone(c.ResetControl())

    def test_constants_come_from_the_type_library(self) -> None:
        self.assertEqual(tessel.LabelAlignHorzCenter, 1)
        self.assertIs(tessel.labelalignhorzcenter, tessel.LabelAlignHorzCenter)
        self.assertIn(tessel.LabelAlignHorzCenter, tessel.enumLabelAlignHorz)
        self.c.LabelAlignHorz = tessel.LabelAlignHorzCenter
        self.assertEqual(self.c.LabelAlignHorz, 1)
        with self.assertRaises(AttributeError):
            tessel.NoSuchConstant

    def test_controls_of_one_class_share_the_member_cache(self) -> None:
        other = self.host.control(x=200, y=20, width=50, height=40)
        self.assertIs(type(other), type(self.c))
        self.c.GetControlHeight()
        self.assertIn("GetControlHeight", type(other).__dict__)
        self.assertEqual(other.GetControlHeight(), 40)


class ErrorsInTheControlsWords(Toolbar):
    CASES = [
        ("unknown member", lambda c: c.Nope, tessel.UnknownMemberError, "Unknown name: Nope"),
        ("unknown method", lambda c: c.Nope(), tessel.UnknownMemberError, "Unknown name: Nope"),
        ("wrong argument count", lambda c: c.AddButton("x"), tessel.ArgumentError, "AddButton"),
        ("read-only property", lambda c: setattr(c, "ColorBits", 8), tessel.ReadOnlyError, "ColorBits"),
        ("a method set", lambda c: setattr(c, "AddButton", 1), tessel.UnknownMemberError,
         "AddButton is a method, not a property"),
        ("a value automation cannot carry", lambda c: c.AddButton(["Go"], BUTTON), tessel.TypeMismatchError,
         "argument 1 is a list"),
        ("a value the member cannot take", lambda c: setattr(c, "ShowToolTip", "x" * 3), tessel.TypeMismatchError,
         "ShowToolTip"),
        ("a handler that cannot be called", lambda c: setattr(c, "ButtonPress", 3), tessel.TypeMismatchError,
         "ButtonPress"),
        ("no such event", lambda c: c.on("Pressed", print), tessel.UnknownMemberError, "Pressed"),
    ]

    def test_each_failure_raises_its_kind(self) -> None:
        for what, action, kind, words in self.CASES:
            with self.subTest(what):
                with self.assertRaises(kind) as caught:
                    action(self.c)
                self.assertIn(words, str(caught.exception))
                self.assertIsInstance(caught.exception, tessel.TesselError)

    def test_unknown_members_are_attribute_errors(self) -> None:
        self.assertFalse(hasattr(self.c, "Nope"))
        self.assertEqual(getattr(self.c, "Nope", 7), 7)

    def test_a_destroyed_control_says_so(self) -> None:
        c = self.c
        c.GetControlWidth()
        self.host.destroy(c)
        self.assertFalse(c.alive)
        for action in (lambda: c.GetControlWidth(), lambda: c.BackColor, lambda: setattr(c, "BackColor", 0),
                       lambda: setattr(c, "ButtonPress", print), lambda: c.NeverUsedBefore):
            with self.assertRaises(tessel.DestroyedError) as caught:
                action()
            self.assertIn("destroyed", str(caught.exception))
        self.host.destroy(c)  # twice is no failure

    def test_one_host_at_a_time(self) -> None:
        with self.assertRaises(tessel.MisuseError):
            tessel.Host(headless=True)

    def test_host_calls_check_their_arguments(self) -> None:
        with self.assertRaises(tessel.MisuseError):
            self.host.down("thumb")
        with self.assertRaises(tessel.MisuseError):
            self.host.wait(-1)
        with self.assertRaises(tessel.MisuseError):
            self.host.move(40000, 0)
        with self.assertRaises(tessel.TesselError) as caught:
            self.host.load_picture("/nonexistent/p.bmp")
        self.assertIn("/nonexistent/p.bmp", str(caught.exception))
        with self.assertRaises(tessel.TesselError):
            self.host.control(props="/nonexistent/props.txt")
        self.assertFalse(self.host.delete_object(12345))


class Handlers(Toolbar):
    def test_assignment_and_decorator_bind_and_none_unbinds(self) -> None:
        seen = []
        self.c.ButtonDown = lambda name, index: seen.append(("down", name, index))

        @self.c.on("buttonpress")
        def pressed(name):  # fewer arguments than the event has
            seen.append(("press", name))

        self.assertIs(self.c.ButtonPress, pressed)
        self.host.click(*self.go)
        self.assertEqual(seen, [("down", "Go", ""), ("press", "Go")])
        self.c.ButtonPress = None
        self.assertIsNone(self.c.ButtonPress)
        seen.clear()
        self.host.click(*self.go)
        self.assertEqual(seen, [("down", "Go", "")])

    def test_an_exception_ends_the_step_and_reaches_the_caller(self) -> None:
        seen = []

        def down(name, index):
            seen.append("down")
            raise KeyError("stop here")

        self.c.ButtonDown = down
        self.c.ButtonUp = lambda *a: seen.append("up")
        self.c.ButtonPress = lambda *a: seen.append("press")
        with self.assertRaises(KeyError) as caught:
            self.host.click(*self.go)
        self.assertEqual(caught.exception.args, ("stop here",))
        # The rest of the click did not happen: no release, no press.
        self.assertEqual(seen, ["down"])
        # The host goes on: the next step runs normally.
        self.c.ButtonDown = None
        self.host.up()
        self.host.click(*self.go)
        self.assertIn("press", seen)

    def test_an_exception_from_a_method_that_fires_an_event(self) -> None:
        # PressButton clicks from the script: the handler runs inside the method call.
        def press(name, index):
            raise RuntimeError("from the handler of " + name)

        self.c.ButtonPress = press
        with self.assertRaises(RuntimeError) as caught:
            self.c.PressButton("Go")
        self.assertEqual(str(caught.exception), "from the handler of Go")
        self.assertEqual(self.c.GetControlWidth(), 100)

    def test_a_handler_may_call_the_control_and_destroy_it(self) -> None:
        widths = []

        def press(name, index):
            widths.append(self.c.GetControlWidth())
            self.host.destroy(self.c)
            widths.append(self.c.alive)

        self.c.ButtonPress = press
        self.host.click(*self.go)
        self.assertEqual(widths[0], 100)
        self.assertFalse(self.c.alive)

    def test_system_exit_in_a_handler_reaches_the_caller(self) -> None:
        def press(name, index):
            raise SystemExit(3)

        self.c.ButtonPress = press
        with self.assertRaises(SystemExit):
            self.host.click(*self.go)

    def test_message_boxes_reach_their_handler(self) -> None:
        texts = []
        self.host.on_message_box = texts.append
        self.c.StartForm("Other")
        self.assertEqual(self.c.AddButton("Go", BUTTON), 0)  # the name is taken
        self.assertEqual(len(texts), 1)
        self.assertIn("Go", texts[0])
        self.assertEqual(self.host.messages(), texts)

    def test_an_exception_in_the_message_box_handler_reaches_the_caller(self) -> None:
        def box(text):
            raise ValueError(text)

        self.host.on_message_box = box
        self.c.StartForm("Other")
        with self.assertRaises(ValueError) as caught:
            self.c.AddButton("Go", BUTTON)
        self.assertIn("Go", str(caught.exception))

    def test_an_exception_in_a_buttons_changed_handler_reaches_the_unraisable_hook(self) -> None:
        def changed():
            raise KeyError("from the view's handler")

        self.c.on_buttons_changed(changed)
        caught = []
        saved = sys.unraisablehook
        sys.unraisablehook = caught.append
        try:
            self.c.SetButtonState("Go", 1, True)  # the step itself is over and returns
        finally:
            sys.unraisablehook = saved
        self.assertEqual(len(caught), 1)
        self.assertIsInstance(caught[0].exc_value, KeyError)
        self.assertEqual(caught[0].exc_value.args, ("from the view's handler",))
        # The interpreter's own hook takes it too, and prints the handler's
        # exception with its traceback.
        printed = io.StringIO()
        with contextlib.redirect_stderr(printed):
            self.c.SetButtonState("Go", 0, True)
        self.assertIn("KeyError: \"from the view's handler\"", printed.getvalue())
        self.assertIn("in changed", printed.getvalue())
        self.assertEqual(self.c.GetButtonState("Go"), 0)

    def test_a_handlers_exception_never_surfaces_at_a_later_failure(self) -> None:
        def down(name, index):
            raise KeyError("the first handler")

        self.c.ButtonDown = down
        with self.assertRaises(KeyError):
            self.host.click(*self.go)
        self.c.ButtonDown = None
        self.host.up()
        # Failures of the library's own, and another handler's exception, each
        # surface as themselves.
        with self.assertRaises(tessel.TesselError):
            self.c.AddButton("Two", BUTTON, "too many")
        with self.assertRaises(tessel.MisuseError):
            self.host.move(40000, 0)

        def box(text):
            raise ValueError("the box's handler")

        self.host.on_message_box = box
        self.c.StartForm("Other")
        with self.assertRaises(ValueError):
            self.c.AddButton("Go", BUTTON)  # the name is taken: a box
        self.host.on_message_box = None
        # What went to the unraisable hook does not wait for a later call either.
        self.c.on_buttons_changed(lambda: 1 / 0)
        saved = sys.unraisablehook
        sys.unraisablehook = lambda unraisable: None
        try:
            self.c.SetButtonState("Go", 1, True)
        finally:
            sys.unraisablehook = saved
        self.c.on_buttons_changed(None)
        with self.assertRaises(tessel.TesselError):
            self.c.AddButton("Three", BUTTON, "too many")
        self.host.click(*self.go)  # and the next step runs normally


if __name__ == "__main__":
    unittest.main()
