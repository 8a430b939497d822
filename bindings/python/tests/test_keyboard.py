"""The keyboard and the accessible view from Python: keys move the focus and
click through PressButton; buttons() describes the open form."""
from __future__ import annotations

import unittest

from support import HostTest

import tessel


class Keyboard(HostTest):
    def setUp(self) -> None:
        super().setUp()
        c = self.host.control(x=20, y=20, width=120, height=40)
        c.StartForm("Main")
        c.AddButton("Cut", "0,,40,10,20,20")
        c.AddButton("Copy", "0,,10,10,20,20")
        c.EndForm()
        c.SetButtonToolTip("Cut", "Cuts the selection")
        c.OpenForm("Main")
        self.c = c

    def test_keys_move_in_reading_order_and_click(self) -> None:
        pressed = []
        self.c.ButtonPress = lambda name, index: pressed.append(name)
        self.assertIsNone(self.host.focus())
        self.host.key("Tab")
        control, button, ring = self.host.focus()
        self.assertEqual((control.serial, button, ring), (self.c.serial, "Copy", True))
        self.host.key("Right")
        self.host.key("Enter")
        self.assertEqual(pressed, ["Cut"])
        self.host.key("Tab")
        self.assertIsNone(self.host.focus())
        with self.assertRaises(tessel.MisuseError) as caught:
            self.host.key("PageDown")
        self.assertIn("Unknown key: PageDown", str(caught.exception))

    def test_buttons_describe_the_form_and_tell_of_changes(self) -> None:
        view = self.c.buttons()
        self.assertEqual([b.name for b in view], ["Copy", "Cut"])
        self.assertEqual((view[1].kind, view[1].rect, view[1].tooltip, view[1].reacts),
                         ("push", (40, 10, 20, 20), "Cuts the selection", True))
        changes = []
        self.c.on_buttons_changed(lambda: changes.append(self.c.buttons()[1].state))
        self.host.move(35, 35)
        self.assertEqual(changes, [])
        self.c.SetButtonState("Cut", 1, True)
        self.assertEqual(changes, [1])
        self.c.on_buttons_changed(None)
        self.c.SetButtonState("Cut", 0, True)
        self.assertEqual(changes, [1])


class SurfaceKeyboard(unittest.TestCase):
    """A surface's keys reach its control alone and say whether they were used."""

    def test_keys_say_whether_they_were_used(self) -> None:
        with tessel.Host(surface=True, quiet=True) as host:
            c = host.control(width=80, height=40)
            c.StartForm("Main")
            c.AddButton("Copy", "0,,10,10,20,20")
            c.AddButton("Cut", "0,,40,10,20,20")
            c.EndForm()
            c.OpenForm("Main")
            pressed = []
            c.ButtonPress = lambda name, index: pressed.append(name)
            surface = c.surface()
            self.assertFalse(surface.key("Right"))  # no focus yet
            self.assertTrue(surface.key("Tab"))
            self.assertTrue(surface.key("End"))
            self.assertTrue(surface.key("Space"))
            self.assertEqual(pressed, ["Cut"])
            self.assertFalse(surface.key("Tab"))  # leaves: the program hands its focus on
            self.assertIsNone(host.focus())
            self.assertTrue(surface.key("Shift+Tab"))
            surface.focus_out()
            self.assertIsNone(host.focus())
            with self.assertRaises(tessel.MisuseError):
                surface.key("F1")
            # A visible width that cuts Cut off keeps the keyboard on Copy.
            surface.set_visible_size(50)
            self.assertTrue(surface.key("Tab"))
            surface.key("End")
            self.assertEqual(host.focus()[1], "Copy")
            with self.assertRaises(tessel.MisuseError):
                surface.set_visible_size(-5)


if __name__ == "__main__":
    unittest.main()
