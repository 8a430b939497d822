"""The editing toolbar that the three Python editors share: New, Open, Save,
Cut, Copy, Paste, Bold (a toggle) and the three alignments (a radio group),
each with its tooltip, drawn from the edit_*.bmp strips that
examples/make_art.lua draws (the build puts them in build/examples-art).

    import edit_toolbar
    edit_toolbar.define(widget.control, art)          # at the start
    edit_toolbar.define(widget.control, art, keep=True)  # again, after a theme change

A toolbar's background is composed from its colours when it is defined, so
when the desktop's theme changes the editors define it again, keeping each
button's on flag as it was.
"""
from __future__ import annotations

import os

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_ART = os.path.join(HERE, "..", "..", "build", "examples-art")

# name, strip, type (2: three looks, 3: a toggle's six), x, tooltip
BUTTONS = [
    ("New", "edit_new", 2, 4, "New document"),
    ("Open", "edit_open", 2, 34, "Open a file"),
    ("Save", "edit_save", 2, 64, "Save to a file"),
    ("Cut", "edit_cut", 2, 102, "Cut"),
    ("Copy", "edit_copy", 2, 132, "Copy"),
    ("Paste", "edit_paste", 2, 162, "Paste"),
    ("Bold", "edit_bold", 3, 200, "Bold"),
    ("Left", "edit_left", 3, 238, "Align left"),
    ("Center", "edit_center", 3, 268, "Centre"),
    ("Right", "edit_right", 3, 298, "Align right"),
]
SIZE = (330, 36)  # the control's width and height
TOGGLES = ("Bold", "Left", "Center", "Right")
ALIGNMENTS = ("Left", "Center", "Right")


def art_folder(argv: list) -> str:
    """The art folder named on the command line, else the build's."""
    return argv[1] if len(argv) > 1 and not argv[1].startswith("--") else DEFAULT_ART


def define(c, art: str, keep: bool = False) -> None:
    """Defines the toolbar on control c and opens it. keep: define it again
    with the on flags it has (after a theme change)."""
    flags = {name: c.GetButtonOn(name) != 0 for name in TOGGLES} if keep else {"Left": True}
    c.ResetControl()
    c.BitmapPath = art
    c.ShowToolTip = True
    c.StartForm("Edit")
    for name, strip, kind, x, tip in BUTTONS:
        c.AddButton(name, f"{kind},{strip}.bmp,{x},4")
        c.SetButtonToolTip(name, tip)
    c.EndForm()
    c.SetButtonGroup(";".join(ALIGNMENTS))
    c.OpenForm("Edit")
    # Separators between the groups, drawn into the background.
    for x in (97, 195, 233):
        c.DrawLine(x, 6, x, 30)
    # On flags are set on the open form: a radio member switched on before
    # OpenForm would be drawn off.
    for name in TOGGLES:
        if flags.get(name):
            c.SetButtonOn(name, 1)


def show_format(c, bold: bool, alignment: str) -> None:
    """The toolbar shows the format at the text cursor: Bold on over bold
    text, the paragraph's alignment on in its group."""
    if (c.GetButtonOn("Bold") != 0) != bold:
        c.SetButtonOn("Bold", 1 if bold else 0)
    if not c.GetButtonOn(alignment):
        c.SetButtonOn(alignment, 1)
