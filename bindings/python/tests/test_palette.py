"""The host's colours from Python: the palette that system colours answer
from, and the ambient back colour of the controls made after it is set."""
from __future__ import annotations

import unittest

from support import HostTest, rgb

import tessel


class Colours(HostTest):
    def test_roles_left_out_keep_their_defaults_and_a_form_with_none_repaints_at_once(self) -> None:
        self.assertEqual(self.host.palette(), tessel.Palette())
        designed = self.host.control(x=0, y=0, width=40, height=20, user_mode=False)
        self.host.set_palette(base=0x102030)
        self.assertEqual(self.host.palette(), tessel.Palette(base=0x102030))
        self.assertEqual(self.host.pixel(30, 10), rgb(0x10, 0x20, 0x30))
        self.host.set_palette(tessel.Palette(window=0xEFEFEF), text=0x111111)
        self.assertEqual(self.host.palette(), tessel.Palette(window=0xEFEFEF, text=0x111111))
        self.assertEqual(self.host.pixel(30, 10), rgb(255, 255, 255))
        self.host.destroy(designed)

    def test_bad_roles_and_colours_are_refused_and_change_nothing(self) -> None:
        self.host.set_palette(dark=0x404040)
        for bad in ({"dark": 0x1000000}, {"dark": -1}, {"dark": "grey"}, {"darkness": 0}):
            with self.subTest(bad=bad), self.assertRaises(tessel.MisuseError):
                self.host.set_palette(**bad)
        self.assertEqual(self.host.palette().dark, 0x404040)
        for bad in (0x80000019, 0x1000000, -1):
            with self.subTest(ambient=bad), self.assertRaises(tessel.MisuseError):
                self.host.ambient_back_color = bad

    def test_new_controls_start_from_the_ambient_back_colour(self) -> None:
        self.assertEqual(self.host.ambient_back_color, 0x80000005)
        self.host.ambient_back_color = tessel.WINDOW_BACK_COLOR
        self.host.set_palette(window=0xD0C0B0)
        bar = self.host.control(x=0, y=0, width=40, height=20)
        self.assertEqual(bar.BackColor, tessel.WINDOW_BACK_COLOR)
        self.assertEqual(self.host.pixel(30, 10), rgb(0xD0, 0xC0, 0xB0))


if __name__ == "__main__":
    unittest.main()
