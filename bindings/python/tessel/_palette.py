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


def _mix(color: int, toward: int, share: float) -> int:
    out = 0
    for shift in (16, 8, 0):
        a, b = color >> shift & 255, toward >> shift & 255
        out |= round(a + (b - a) * share) << shift
    return out


def shades(window: int) -> dict:
    """The four shades of a 3-D edge (light, mid, dark, shadow) made from a
    window colour, for a toolkit whose theme names none."""
    return {"light": _mix(window, 0xFFFFFF, 0.5), "mid": _mix(window, 0x000000, 0.2),
            "dark": _mix(window, 0x000000, 0.45), "shadow": _mix(window, 0x000000, 0.75)}


class CPalette(Structure):
    """tessel_palette, the C interface's struct, field for field."""
    _fields_ = [(name, c_uint32) for name in ROLES]
