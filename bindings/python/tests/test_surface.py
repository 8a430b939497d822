"""Surface mode as a Python program with its own window and loop uses it: the
pixels as a memoryview with their damage, pointer input, the program's clock
and the tooltip as a popup."""
from __future__ import annotations

import logging
import sys
import time
import unittest

from support import ART_DIR

import tessel


def toolbar(host: tessel.Host) -> tessel.Control:
    bar = host.control(width=80, height=40)
    bar.BitmapPath = ART_DIR
    bar.ShowToolTip = True
    bar.StartForm("Main")
    bar.AddButton("Play", "2,next.bmp,4,4")
    bar.SetButtonToolTip("Play", "Play it")
    bar.EndForm()
    bar.OpenForm("Main")
    return bar


def run_timers_until(host: tessel.Host, done, limit_s: float = 3.0) -> bool:
    """The program's loop: sleep until the next timer is due, run it."""
    end = time.monotonic() + limit_s
    while not done():
        due = host.next_timer()
        if due is None or time.monotonic() > end:
            return False
        time.sleep(max(0, due - host.now()) / 1000)
        host.run_timers()
    return True


class SurfaceMode(unittest.TestCase):
    def test_pixels_match_the_headless_host(self) -> None:
        with tessel.Host(headless=True, quiet=True) as headless:
            bar = toolbar(headless)
            headless.idle()
            expected = [headless.pixel(x, y) for y in range(40) for x in range(80)]
        with tessel.Host(surface=True, quiet=True) as host:
            frame = toolbar(host).surface().read()
            self.assertEqual((frame.width, frame.height, frame.stride), (80, 40, 320))
            self.assertEqual(frame.damage, [(0, 0, 80, 40)])
            self.assertIsInstance(frame.pixels, memoryview)
            self.assertEqual(len(frame.pixels), 320 * 40)
            got = []
            for y in range(40):
                for x in range(80):
                    argb = frame.pixel(x, y)
                    self.assertEqual(argb >> 24, 0xFF)
                    got.append((argb >> 16 & 0xFF) | (argb & 0xFF00) | (argb & 0xFF) << 16)
            self.assertEqual(got, expected)

    def test_input_damage_timers_and_the_popup(self) -> None:
        with tessel.Host(surface=True, quiet=True) as host:
            timers = []
            host.on_timers_changed = lambda: timers.append(host)
            bar = toolbar(host)
            events = []
            bar.ButtonGotFocus = lambda name, index: events.append("got " + name)
            bar.ButtonLostFocus = lambda name, index: events.append("lost " + name)
            surface = bar.surface()
            self.assertIs(bar.surface(), surface)
            damage = []
            surface.on_damage = lambda: damage.append(1)
            popups = []
            surface.on_popup = popups.append
            before = bytes(surface.read().pixels)
            self.assertIsNone(host.next_timer())

            surface.move(10, 10)
            self.assertEqual(events, ["got Play"])
            self.assertEqual(len(damage), 1)
            self.assertTrue(timers)
            frame = surface.read()
            self.assertTrue(frame.damage)
            for x, y, w, h in frame.damage:
                self.assertTrue(0 <= x and x + w <= 80 and 0 <= y and y + h <= 40)
            changed = [(i // 4 % 80, i // 320) for i in range(0, len(before), 4)
                       if before[i:i + 4] != frame.pixels[i:i + 4]]
            self.assertTrue(changed)
            for x, y in changed:
                self.assertTrue(any(dx <= x < dx + w and dy <= y < dy + h for dx, dy, w, h in frame.damage))

            surface.place(300, 200, 1280, 800)
            self.assertTrue(run_timers_until(host, lambda: surface.popup.visible))
            self.assertTrue(popups and popups[-1].visible)
            popup = surface.popup
            # Below the button's middle, against the screen the surface was placed on.
            self.assertGreater(popup.x, 300 + 4)
            self.assertGreater(popup.y, 200 + 4 + 5)
            tip = surface.read_popup()
            self.assertEqual((tip.width, tip.height), (popup.width, popup.height))

            surface.leave()
            self.assertTrue(run_timers_until(host, lambda: "lost Play" in events))
            self.assertIsNone(surface.read_popup())
            self.assertFalse(popups[-1].visible)

            surface.scale = 2
            self.assertEqual(surface.read().width, 160)
            with self.assertRaises(tessel.MisuseError):
                surface.scale = 5
            with self.assertRaises(tessel.MisuseError):
                surface.down(1, 1, "thumb")

    def test_rgba_and_the_pillow_image_hold_the_frame_pixels(self) -> None:
        with tessel.Host(surface=True, quiet=True) as host:
            frame = toolbar(host).surface().read()
            rgba = frame.rgba()
            self.assertIsInstance(rgba, bytes)
            self.assertEqual(len(rgba), 80 * 40 * 4)
            for x, y in ((0, 0), (10, 10), (79, 39), (40, 20)):
                argb = frame.pixel(x, y)
                at = (y * 80 + x) * 4
                self.assertEqual(tuple(rgba[at:at + 4]), (argb >> 16 & 255, argb >> 8 & 255, argb & 255, argb >> 24))
            try:
                image = frame.to_image()
            except ImportError:
                self.skipTest("Pillow is not installed")
            self.assertEqual((image.mode, image.size), ("RGBA", (80, 40)))
            self.assertEqual(image.tobytes(), rgba)

    def test_rgba_undoes_the_premultiplication_row_by_row(self) -> None:
        # Pixels as 0xAARRGGBB words (premultiplied), two a row, rows padded to 12 bytes.
        cases = [
            ("opaque", 0xFF102030, (0x10, 0x20, 0x30, 0xFF)),
            ("clear", 0x00000000, (0, 0, 0, 0)),
            ("half", 0x80402010, (0x80, 0x40, 0x20, 0x80)),
            ("faint", 0x01010101, (255, 255, 255, 1)),
        ]
        for name, word, straight in cases:
            with self.subTest(name):
                row = (word.to_bytes(4, sys.byteorder) + 0xFF000000.to_bytes(4, sys.byteorder)) + b"\xEE" * 4
                frame = tessel.Frame(memoryview(row * 2), 2, 2, 12, [])
                self.assertEqual(frame.rgba(), bytes(straight + (0, 0, 0, 255)) * 2)

    def test_the_delay_to_the_next_timer(self) -> None:
        with tessel.Host(surface=True, quiet=True) as host:
            surface = toolbar(host).surface()
            self.assertIsNone(host.next_timer_delay())
            surface.move(10, 10)  # tracking and the tooltip's delay start
            delay = host.next_timer_delay()
            self.assertIsInstance(delay, int)
            self.assertTrue(0 <= delay <= 1500, delay)  # from now, not a time on the clock

    def test_log_and_wrong_hosts(self) -> None:
        with tessel.Host(headless=True) as host:
            lines = []
            host.on_log = lambda level, text: lines.append((level, text))
            bar = toolbar(host)
            bar.AddButton("Gone", "2,missing.bmp,0,0")
            self.assertIn((logging.INFO, "message box: " + host.messages()[0]), lines)
            self.assertTrue(any(level == logging.ERROR for level, _ in lines))
            with self.assertRaises(tessel.MisuseError):
                bar.surface()
            with self.assertRaises(tessel.MisuseError):
                host.next_timer()
        with tessel.Host(surface=True, quiet=True) as host:
            bar = toolbar(host)
            surface = bar.surface()
            host.destroy(bar)
            with self.assertRaises(tessel.DestroyedError):
                surface.read()


if __name__ == "__main__":
    unittest.main()
