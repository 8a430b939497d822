#!/usr/bin/env python3
"""Draws docs/pictures/one-way.svg: the one path from a control's window to a
screen, through its surface, to each kind of host.

    python3 docs/pictures/one-way.py          (writes the picture beside itself)
"""
import os

W, H = 760, 330
BOX_H = 46

def box(x, y, w, title, note, fill):
    return (f'<rect x="{x}" y="{y}" width="{w}" height="{BOX_H}" rx="6" fill="{fill}" stroke="#333"/>'
            f'<text x="{x + w / 2}" y="{y + 19}" text-anchor="middle" font-weight="bold">{title}</text>'
            f'<text x="{x + w / 2}" y="{y + 36}" text-anchor="middle" font-size="11">{note}</text>')

def arrow(x1, y1, x2, y2, label=""):
    mid = (f'<text x="{(x1 + x2) / 2 + 6}" y="{(y1 + y2) / 2}" font-size="11" fill="#555">{label}</text>'
           if label else "")
    return f'<line x1="{x1}" y1="{y1}" x2="{x2}" y2="{y2}" stroke="#333" marker-end="url(#head)"/>' + mid

parts = [
    f'<svg xmlns="http://www.w3.org/2000/svg" width="{W}" height="{H}" font-family="sans-serif" font-size="13">',
    '<defs><marker id="head" markerWidth="8" markerHeight="8" refX="7" refY="4" orient="auto">'
    '<path d="M0,0 L8,4 L0,8 z" fill="#333"/></marker></defs>',
    f'<rect width="{W}" height="{H}" fill="#fff"/>',
    box(230, 14, 300, "the control's window", "paints, tooltip pop-up, dialogs (platform/window)", "#e8eef8"),
    arrow(380, 60, 380, 98, "damage, pop-ups, timers (Backend.h)"),
    box(180, 100, 400, "its surface (embed/SurfaceHost, FrameMirror)",
        "frame + damage, pointer, keys, popup, dialog surfaces, scale", "#fdf3d8"),
]
hosts = [
    ("headless", "virtual screen, Pixel, Snapshot"),
    ("desktop", "SDL2: embed/desktop"),
    ("Qt", "widgets/qt"),
    ("GTK", "widgets/gtk"),
    ("SDL", "examples/sdl/overlay.c"),
    ("Python", "bindings/python"),
]
step = (W - 20) / len(hosts)
for i, (name, note) in enumerate(hosts):
    x = 10 + i * step
    if name == "headless":
        continue
    parts.append(arrow(380, 146, x + step / 2, 238))
    parts.append(box(x + 4, 240, step - 8, name, note, "#e5f4e3"))
# The headless host reads the screen the windows compose on, not a surface.
x = 10
parts.append(f'<path d="M230,37 C120,37 {x + step / 2},120 {x + step / 2},238" fill="none" stroke="#333" '
             'stroke-dasharray="5,4" marker-end="url(#head)"/>')
parts.append(box(x + 4, 240, step - 8, "headless", "the virtual screen", "#eeeeee"))
parts.append(f'<text x="{W / 2}" y="{H - 14}" text-anchor="middle" font-size="11" fill="#555">'
             'Every toolkit is a client of the same surface API (tessel.hpp, tessel.h); '
             'the headless host reads the composed virtual screen.</text>')
parts.append('</svg>')
out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "one-way.svg")
with open(out, "w") as f:
    f.write("\n".join(parts) + "\n")
