"""The same toolbar, driven the same way from Lua (the tessel program's
`run --headless --png`) and from Python, gives the same screen, pixel for
pixel."""
from __future__ import annotations

import os
import subprocess
import tempfile
import unittest

from support import ART_DIR, PROGRAM, SOURCE_DIR, read_png

import tessel
from player import Player
from switcher import Switcher

# Each case: the Lua script's steps after loading the example, the same steps
# in Python, as (method, arguments) on the host with names to resolve.
PLAYER_STEPS = [("move", "Play"), ("wait", 1600), ("click", "Repeat"), ("click", "Pause"), ("move", "Eject")]


def lua_script(example: str, steps: str) -> str:
    return (f"PLAYER_ART, SWITCHER_ART, PLAYER_QUIET, SWITCHER_QUIET = {ART_DIR!r}, {ART_DIR!r}, true, true\n"
            f"local toolbar = dofile({os.path.join(SOURCE_DIR, 'examples', example)!r})\n{steps}\n")


class SameScreenFromLuaAndPython(unittest.TestCase):
    def setUp(self) -> None:
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        self.folder = folder.name

    def lua_screen(self, script: str) -> str:
        path = os.path.join(self.folder, "toolbar.lua")
        with open(path, "w") as f:
            f.write(script)
        png = os.path.join(self.folder, "lua.png")
        run = subprocess.run([PROGRAM, "run", "--headless", "--png", png, path], capture_output=True, text=True)
        self.assertEqual(run.returncode, 0, run.stderr)
        return png

    def assertSameScreen(self, lua_png: str, python_png: str) -> None:
        lw, lh, lua_rows = read_png(lua_png)
        pw, ph, python_rows = read_png(python_png)
        self.assertEqual((lw, lh), (pw, ph))
        for y, (a, b) in enumerate(zip(lua_rows, python_rows)):
            if a != b:
                x = next(i for i in range(len(a)) if a[i] != b[i]) // 3
                self.fail(f"the screens differ first at ({x}, {y}): Lua {a[3 * x:3 * x + 3].hex()}, "
                          f"Python {b[3 * x:3 * x + 3].hex()}")

    def test_the_media_player_with_a_tooltip_and_pressed_buttons(self) -> None:
        lua_steps = "\n".join(
            f"host.{verb}(toolbar.centre({arg!r}))" if isinstance(arg, str) else f"host.{verb}({arg})"
            for verb, arg in PLAYER_STEPS)
        lua_png = self.lua_screen(lua_script("player.lua", lua_steps))
        python_png = os.path.join(self.folder, "python.png")
        with tessel.Host(headless=True, quiet=True) as host:
            player = Player(host, ART_DIR, quiet=True)
            for verb, arg in PLAYER_STEPS:
                if isinstance(arg, str):
                    getattr(host, verb)(*player.centre(arg))
                else:
                    getattr(host, verb)(arg)
            host.snapshot(python_png)
            # The tooltip of Eject is armed, not shown: the screens must agree
            # on the buttons' looks, not only on an empty form.
            self.assertEqual(player.playing, "Pause")
        self.assertSameScreen(lua_png, python_png)

    def test_the_form_switcher_after_a_switch(self) -> None:
        lua_png = self.lua_screen(lua_script("switcher.lua", "host.click(56, 38)\nhost.move(100, 300)"))
        python_png = os.path.join(self.folder, "python.png")
        with tessel.Host(headless=True, quiet=True) as host:
            switcher = Switcher(host, ART_DIR, quiet=True)
            host.click(56, 38)
            host.move(100, 300)
            self.assertEqual(switcher.current, "Tools")
            host.snapshot(python_png)
        self.assertSameScreen(lua_png, python_png)

    def test_a_difference_is_seen(self) -> None:
        # The comparison itself: one button moved by a pixel is a different screen.
        lua_png = self.lua_screen(lua_script("switcher.lua", ""))
        python_png = os.path.join(self.folder, "python.png")
        with tessel.Host(headless=True, quiet=True) as host:
            switcher = Switcher(host, ART_DIR, quiet=True)
            switcher.control.SetButtonXY("Next", 9, 8)
            host.snapshot(python_png)
        with self.assertRaises(AssertionError):
            self.assertSameScreen(lua_png, python_png)


if __name__ == "__main__":
    unittest.main()
