"""A media-player toolbar: play, pause and stop as a radio group, a repeat
toggle, a round eject button that is hit only inside its circle, labels with
a shadow, tooltips and a wallpaper, every bitmap taken from one bundle.

    python3 examples/python/player.py [ARTDIR]

ARTDIR holds player.rg (made by examples/make_art.lua; the build puts it in
build/examples-art, the default). Other scripts import this file and make the
toolbar with Player(host, art). The same toolbar in Lua is examples/player.lua.
"""
from __future__ import annotations

import os
import sys

import tessel

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_ART = os.path.join(HERE, "..", "..", "build", "examples-art")

EVENTS = ("ButtonDown", "ButtonUp", "ButtonMouseMove", "ButtonPress", "ButtonGotFocus", "ButtonLostFocus",
          "ButtonPress2")


class Player:
    # Where things are, in screen coordinates: the form fills the screen, so
    # the control's corner is the place to add.
    origin = (16, 16)
    buttons = {"Play": (8, 8), "Pause": (60, 8), "Stop": (112, 8), "Repeat": (176, 8), "Eject": (264, 8)}

    def __init__(self, host: tessel.Host, art: str = DEFAULT_ART, quiet: bool = False) -> None:
        self.host = host
        self.quiet = quiet
        self.events: list[str] = []  # every event, in order
        self.playing = "Stop"
        self.repeating = False

        host.form(title="Tessel media player")
        c = host.control(x=self.origin[0], y=self.origin[1], width=320, height=64)
        self.control = c

        c.BitmapPath = art
        c.BitmapResource = "player.rg"
        c.Wallpaper = "wallpaper.bmp"
        c.ShowToolTip = True
        c.LabelShadow = True
        c.LabelForeColor = 0xFFFFFF
        c.LabelShadowColor = 0x000000
        c.LabelFontSize = 11
        c.LabelFontBold = True
        c.LabelAlignVert = tessel.LabelAlignVertRight  # the bottom: "Right" means bottom here
        c.LabelMarginVert = 3

        c.StartForm("Player")
        for name in ("Play", "Pause", "Stop", "Repeat"):
            x, y = self.buttons[name]
            # Type 3: six looks, a toggle.
            c.AddButton(name, f"3,{name.lower()}.bmp,{x},{y}")
            c.SetButtonLabel(name, name)
        # Type 9: three looks and a mask; the pointer hits it only inside the circle.
        x, y = self.buttons["Eject"]
        c.AddButton("Eject", f"9,eject.bmp,{x},{y}")
        c.EndForm()

        c.SetButtonToolTip("Play", "Play")
        c.SetButtonToolTip("Pause", "Pause")
        c.SetButtonToolTip("Stop", "Stop")
        c.SetButtonToolTip("Repeat", "Repeat the playlist")
        c.SetButtonToolTip("Eject", "Eject")
        c.SetButtonGroup("Play;Pause;Stop")
        # Stop starts on: its flag keeps clicks on it from doing anything, and
        # the on state gives it the on look (a radio member without the toggle
        # mark shows its on look only through its state).
        c.SetButtonOn("Stop", 1)
        c.SetButtonState("Stop", 2, False)
        c.OpenForm("Player")

        # Every event is printed and kept, in order.
        for event in EVENTS:
            setattr(c, event, self.logger(event))

        # What a player does with the presses.
        @c.on("ButtonPress")
        def pressed(name: str, index: str) -> None:
            self.logger("ButtonPress")(name, index)
            if name in ("Play", "Pause", "Stop"):
                self.playing = name
            elif name == "Repeat":
                self.repeating = c.GetButtonOn("Repeat") == 1

        host.idle()

    def logger(self, event: str):
        def log(name: str, index: str, flags: int | None = None) -> None:
            line = f"{event} {name}" if flags is None else f"{event} {name} flags={flags}"
            self.events.append(line)
            if not self.quiet:
                print(line)
        return log

    def centre(self, name: str) -> tuple[int, int]:
        """The screen point at the middle of a button."""
        x, y = self.buttons[name]
        return self.origin[0] + x + 24, self.origin[1] + y + 24


def main(argv: list[str]) -> int:
    art = argv[1] if len(argv) > 1 else DEFAULT_ART
    with tessel.Host() as host:
        Player(host, art)
        host.run()  # on the desktop until the window is closed; headless it returns at once
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
