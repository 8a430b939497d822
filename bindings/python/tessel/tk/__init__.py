"""Tessel toolbars inside Tkinter programs.

    import tkinter
    import tessel.tk

    root = tkinter.Tk()
    bar = tessel.tk.TesselWidget(root)              # a tkinter widget
    c = bar.control                                 # script it as any tessel control
    c.BitmapPath = "art"
    c.StartForm("Main")
    c.AddButton("Play", "2,play.bmp,10,4")
    c.EndForm()
    c.OpenForm("Main")
    c.ButtonPress = lambda name, index: print("pressed", name)
    bar.pack(fill="x")
    root.mainloop()

The widget shows the control's pixels (only the damaged rows are put into
its PhotoImage), gives it the pointer's moves, presses, releases and
leaving, runs its timers with after() at the next due time, shows its
tooltip as an override-redirect Toplevel where the control placed it and its
message boxes as Tk's message box (unless the program binds
host().on_message_box itself). It is one stop of Tk's focus traversal (Tab
in puts the focus on a button, the arrows, Home and End move it, Space and
Return click it, Escape hides the ring, Tab out goes on). It fills the
host's palette from the colours of Tk's option database and starts its
toolbars from the window colour; when a ttk theme changes (or after
theme_changed(), for a program that recolours with tk_setPalette) it
generates <<PaletteChanged>>, after which the program defines its toolbar
again. Narrower than its toolbar, it shows an overflow Menubutton (named
"tessel-overflow") whose menu holds the buttons cut off (set_overflow(False)
clips instead). On a dense screen (tk scaling of 2 or more times 96 dpi) it
draws at the device scale. Tk offers screen readers nothing on Linux, so
the toolbar's buttons are not accessible objects here.

Handlers run inside the widget's handling of Tk's events and timers. What
one raises goes to report_callback_exception (Tk's own place for the
exceptions of callbacks) and the widget goes on; sys.exit() in a handler
ends mainloop. A handler may destroy the widget or its window: the control
goes once its code has returned.
"""
from __future__ import annotations

from .. import _widgethost
from ._loop import root_of, shared_host
from ._widget import TesselWidget

TYPE_CHECKING = False
if TYPE_CHECKING:
    from typing import Any

    from .._host import Host

__all__ = ["TesselWidget", "host", "theme_changed"]


def host(master: Any = None) -> Host:
    """The surface host that every TesselWidget of the process shares, made
    by the first widget or by this call: load pictures with it, bind
    on_message_box (it replaces Tk's message box) or on_log. Leave its
    input, timer and close calls alone: the widgets drive it. It closes,
    with every control still on it, when the program ends. MisuseError
    before there is a Tk, or while another tessel.Host is open."""
    return shared_host(root_of(master)).host


def theme_changed() -> None:
    """Reads Tk's colours again (after tk_setPalette, say): when they
    changed, the host's palette follows and every widget generates
    <<PaletteChanged>>."""
    _widgethost.theme_changed("Tk")
