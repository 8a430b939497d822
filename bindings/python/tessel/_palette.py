"""The desktop theme's colours that a control's system colours answer from.

A colour value 0x800000NN (NN a system colour index) is drawn in one of these
twelve roles, each 0xRRGGBB: the stock BackColor's default 0x80000005 is
``base``, and ``window`` is what the toolkit widgets give as the ambient back
colour (WINDOW_BACK_COLOR). The defaults are Windows' classic scheme, which
a host draws with until it sets a palette. The indexes each role answers are
listed at tessel::Palette in tessel.hpp.
"""
from __future__ import annotations

from ctypes import Structure, c_uint32
from dataclasses import dataclass, fields

# The system colour that answers the palette's window role.
WINDOW_BACK_COLOR = 0x80000004


@dataclass
class Palette:
    """Twelve colours, each 0xRRGGBB; a role left out keeps its default."""
    window: int = 0xC0C0C0
    window_text: int = 0x000000
    base: int = 0xFFFFFF
    text: int = 0x000000
    button_face: int = 0xC0C0C0
    button_text: int = 0x000000
    highlight: int = 0x000080
    highlight_text: int = 0xFFFFFF
    light: int = 0xFFFFFF
    mid: int = 0xC0C0C0
    dark: int = 0x808080
    shadow: int = 0x000000


ROLES = tuple(f.name for f in fields(Palette))


class CPalette(Structure):
    """tessel_palette, the C interface's struct, field for field."""
    _fields_ = [(name, c_uint32) for name in ROLES]
