"""A form switcher: two button sets in one control, and a handler that opens
the other one when its arrow is pressed.

    python3 examples/python/switcher.py [ARTDIR]

ARTDIR holds next.bmp, back.bmp and dot.bmp (made by examples/make_art.lua;
by default build/examples-art). The bitmaps are files here, not a bundle.
The same toolbar in Lua is examples/switcher.lua.
"""
from __future__ import annotations

import os
import sys

import tessel

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_ART = os.path.join(HERE, "..", "..", "build", "examples-art")


class Switcher:
    def __init__(self, host: tessel.Host, art: str = DEFAULT_ART, quiet: bool = False) -> None:
        self.quiet = quiet
        self.opened: list[str] = []
        self.current: str | None = None

        host.form(title="Tessel form switcher")
        c = host.control(x=16, y=16, width=200, height=44)
        self.control = c
        c.BitmapPath = art
        c.BackColor = 0xC0C0C0
        c.ShowToolTip = True

        # Type 2: normal, hover and pressed looks.
        c.StartForm("Main")
        c.AddButton("Next", "2,next.bmp,8,8")
        c.AddButton("One", "2,dot.bmp,80,8")
        c.AddButton("Two", "2,dot.bmp,116,8")
        c.SetButtonToolTip("Next", "Show the tools")

        c.StartForm("Tools")
        c.AddButton("Back", "2,back.bmp,8,8")
        c.AddButton("Three", "2,dot.bmp,80,8")
        c.SetButtonToolTip("Back", "Back to the main buttons")
        c.EndForm()

        def pressed(name: str) -> None:  # a handler may take fewer arguments than the event has
            if not self.quiet:
                print("ButtonPress " + name)
            if name == "Next":
                self.open("Tools")
            elif name == "Back":
                self.open("Main")

        c.ButtonPress = pressed
        self.open("Main")
        host.idle()

    def open(self, form: str) -> None:
        if self.control.OpenForm(form) == 1:
            self.current = form
            self.opened.append(form)
            if not self.quiet:
                print("opened " + form)


def main(argv: list[str]) -> int:
    art = argv[1] if len(argv) > 1 else DEFAULT_ART
    with tessel.Host() as host:
        Switcher(host, art)
        host.run()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
