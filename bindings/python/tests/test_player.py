"""The media player from Python: its events, its radio group and toggle, its
round button, and the pixels it shows."""
from __future__ import annotations

import unittest

from support import ART_DIR, HostTest, rgb

import tessel

from player import Player
from switcher import Switcher


class PlayerFromPython(HostTest):
    def test_radio_group_toggle_and_shaped_button(self) -> None:
        player = Player(self.host, ART_DIR, quiet=True)
        host, c = self.host, player.control
        # Hover over Play and wait for its tooltip.
        host.move(*player.centre("Play"))
        self.assertIn("ButtonGotFocus Play", player.events)
        self.assertTrue(any(e.startswith("ButtonMouseMove Play flags=") for e in player.events))
        host.wait(1600)
        host.click(*player.centre("Play"))
        for line in ("ButtonDown Play", "ButtonUp Play", "ButtonPress Play"):
            self.assertIn(line, player.events)
        self.assertEqual(player.playing, "Play")
        # Play is on, Stop (its group mate) was switched off.
        self.assertEqual((c.GetButtonOn("Play"), c.GetButtonOn("Stop")), (1, 0))
        # A second click on a member that is on does nothing.
        count = len(player.events)
        host.click(*player.centre("Play"))
        self.assertFalse([e for e in player.events[count:] if e.startswith("ButtonPress")])
        # Repeat toggles on and off, and on again.
        host.click(*player.centre("Repeat"))
        self.assertTrue(player.repeating)
        host.click(*player.centre("Repeat"))
        self.assertFalse(player.repeating)
        host.click(*player.centre("Repeat"))
        # The round eject button is hit inside its circle only.
        ex, ey = player.centre("Eject")
        host.click(ex - 22, ey - 22)
        self.assertNotIn("ButtonPress Eject", player.events)
        host.click(ex, ey)
        self.assertIn("ButtonPress Eject", player.events)
        host.move(2, 2)
        host.wait(500)
        # Looks at rest, read at a point of each face away from glyph and
        # label: Play on (green), Stop off, Repeat on.
        def at(bx: int, by: int) -> int | None:
            return host.pixel(16 + bx + 6, 16 + by + 20)
        self.assertEqual(at(8, 8), rgb(30, 110, 70))
        self.assertEqual(at(112, 8), rgb(58, 64, 84))
        self.assertEqual(at(176, 8), rgb(30, 110, 70))
        # The wallpaper shows between the buttons; outside the screen, nothing.
        self.assertEqual(host.pixel(16 + 2, 16 + 1), rgb(16, 18, 30))
        self.assertIsNone(host.pixel(5000, 0))
        self.assertEqual(host.messages(), [])

    def test_events_arrive_in_the_order_the_control_fires_them(self) -> None:
        player = Player(self.host, ART_DIR, quiet=True)
        self.host.move(*player.centre("Pause"))
        del player.events[:]
        self.host.down()
        self.host.up()
        presses = [e for e in player.events if not e.startswith("ButtonMouseMove")]
        self.assertEqual(presses[0], "ButtonDown Pause")
        self.assertEqual(presses[1], "ButtonUp Pause")
        # ButtonPress2 carries the key flags; ButtonPress comes last.
        self.assertTrue(presses[-2].startswith("ButtonPress2 Pause flags="))
        self.assertEqual(presses[-1], "ButtonPress Pause")


class ObjectsFromTheHost(HostTest):
    def test_pictures_bitmaps_palettes_and_modules(self) -> None:
        import os

        host = self.host
        c = host.control(width=200, height=60)
        picture = host.load_picture(os.path.join(ART_DIR, "play.bmp"))
        self.assertEqual((picture.width, picture.height), (48, 288))
        self.assertNotEqual(picture.handle, 0)
        c.CustomBitmap = picture
        self.assertIsNone(c.CustomBitmap)  # reading it gives the null picture
        bitmap = host.load_bitmap(os.path.join(ART_DIR, "dot.bmp"))
        self.assertEqual(c.SetCustomBitmapHandle(bitmap), 0)
        palette = host.create_palette([(0, 0, 0), (255, 0, 0), (255, 255, 255)])
        self.assertEqual(c.SetCustomColorPaletteHandle(palette), 0)
        self.assertTrue(host.delete_object(palette))
        self.assertFalse(host.delete_object(palette))
        # A folder of bitmaps as a module: its bitmaps are found by name.
        c.hInstanceBitmapResource = host.load_module(ART_DIR)
        c.StartForm("Main")
        self.assertEqual(c.AddButton("Next", "2,next,8,8"), 1)
        self.assertEqual(host.messages(), [])
        with self.assertRaises(tessel.MisuseError):
            host.create_palette([(0, 0, 256)])


class PlayerOnAPaletteDisplay(unittest.TestCase):
    def test_clicks_on_eight_bits(self) -> None:
        with tessel.Host(headless=True, depth=8, quiet=True) as host:
            player = Player(host, ART_DIR, quiet=True)
            host.click(*player.centre("Pause"))
            self.assertEqual(player.playing, "Pause")
            self.assertEqual(player.control.ColorBits, 8)
            self.assertEqual(host.messages(), [])


class SwitcherFromPython(HostTest):
    def test_a_handler_opens_the_other_form(self) -> None:
        switcher = Switcher(self.host, ART_DIR, quiet=True)
        self.assertEqual(switcher.current, "Main")
        self.host.click(16 + 8 + 32, 16 + 8 + 14)  # Next
        self.assertEqual(switcher.current, "Tools")
        self.host.click(16 + 8 + 32, 16 + 8 + 14)  # Back, in the same place
        self.assertEqual(switcher.opened, ["Main", "Tools", "Main"])


if __name__ == "__main__":
    unittest.main()
