"""Tessel toolbars inside GTK 4 applications (PyGObject).

    import gi
    gi.require_version("Gtk", "4.0")
    from gi.repository import Gtk
    import tessel.gtk

    def activate(app):
        window = Gtk.ApplicationWindow(application=app)
        bar = tessel.gtk.TesselWidget()             # a Gtk.Widget
        c = bar.control                             # script it as any tessel control
        c.BitmapPath = "art"
        c.StartForm("Main")
        c.AddButton("Play", "2,play.bmp,10,4")
        c.EndForm()
        c.OpenForm("Main")
        c.ButtonPress = lambda name, index: print("pressed", name)
        window.set_child(bar)
        window.present()

    app = Gtk.Application()
    app.connect("activate", activate)
    app.run()

The widget does what the C widget of <tessel/gtk/tessel-gtk.h> does: it
shows the control's pixels (redrawn when the control says they changed, at
the widget's scale factor), gives it the pointer's moves, presses, releases
and leaving, runs its timers as GLib timeouts, shows its tooltip as a
popover beside the button and its message boxes as modal dialogs (unless
the program binds host().on_message_box itself). It is one stop of its
window's focus chain (Tab in puts the focus on a button, the arrows, Home
and End move it, Space and Return click it, Escape hides the ring, Tab out
goes on). It fills the host's palette from the theme's colours and starts
its toolbars from the window colour; when the theme or its dark preference
changes it emits "palette-changed", after which the program defines its
toolbar again. Narrower than its toolbar, it shows an overflow button (a
GtkMenuButton named "tessel-overflow", labelled "More buttons") whose menu
holds the buttons cut off (set_overflow(False) clips instead). Assistive
technology sees a tool bar labelled "Toolbar" (update_property with
Gtk.AccessibleProperty.LABEL names it otherwise) with one child per button:
its role, name, description, states and a press action.

Handlers run inside the widget's handling of GTK's input and timeouts. What
one raises goes to sys.excepthook (where PyGObject puts the exceptions of
callbacks) and the widget goes on. A handler may destroy the widget or its
window: the control goes once its code has returned.
"""
from __future__ import annotations

from ._loop import shared_host
from ._widget import TesselWidget

TYPE_CHECKING = False
if TYPE_CHECKING:
    from .._host import Host

__all__ = ["TesselWidget", "host"]


def host() -> Host:
    """The surface host that every TesselWidget of the process shares, made
    by the first widget or by this call: load pictures with it, bind
    on_message_box (it replaces the widgets' dialogs) or on_log. Leave its
    input, timer and close calls alone: the widgets drive it. It closes,
    with every control still on it, when the program ends. MisuseError when
    GTK is not initialised or another tessel.Host is open."""
    return shared_host().host
