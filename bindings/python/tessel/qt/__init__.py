"""Tessel toolbars inside PyQt6 and PySide6 applications.

    import sys
    from PyQt6.QtWidgets import QApplication       # or PySide6.QtWidgets
    import tessel.qt

    app = QApplication(sys.argv)
    bar = tessel.qt.TesselWidget()                  # a QWidget
    c = bar.control                                 # script it as any tessel control
    c.BitmapPath = "art"
    c.StartForm("Main")
    c.AddButton("Play", "2,play.bmp,10,4")
    c.EndForm()
    c.OpenForm("Main")
    c.ButtonPress = lambda name, index: print("pressed", name)
    bar.show()
    sys.exit(app.exec())

The binding is the one the program imported first (PyQt6, else PySide6);
importing both is refused. The widget does what the C++ widget
tessel::TesselWidget does: it shows the control's pixels (damaged
rectangles only, at the window's device pixel ratio), gives it the
pointer's moves, presses, releases and leaving in a window system's order,
runs its timers on Qt's loop, shows its tooltip as a Qt::ToolTip window
where the control placed it and its message boxes as modal QMessageBoxes
(unless the program binds host().on_message_box itself). It is one stop of
its window's Tab chain (Tab in puts the focus on a button, the arrows,
Home and End move it, Space and Return click it, Escape hides the ring, Tab
out goes on along the chain). It fills the host's palette from the
application's and starts its toolbars from the window colour; when the
palette changes it emits paletteChanged, after which the program defines its
toolbar again. Narrower than its toolbar, it shows an overflow button
(objectName "tessel-overflow", accessible name "More buttons") whose menu
holds the buttons cut off (set_overflow(False) clips instead). Screen
readers see a tool bar named "Toolbar" (setAccessibleName names it
otherwise) with one accessible child per button.

Handlers run inside the widget's handling of Qt's input and timers. What one
raises goes to sys.excepthook (where PyQt and PySide put the exceptions of
slots) and the widget goes on; sys.exit() in a handler ends the
application's loop with its code. A handler may destroy the widget
(deleteLater, or deleting its window): the control goes once its code has
returned.
"""
from __future__ import annotations

from ._binding import NAME as binding
from ._loop import shared_host
from ._widget import TesselWidget

TYPE_CHECKING = False
if TYPE_CHECKING:
    from .._host import Host

__all__ = ["TesselWidget", "host", "binding"]


def host() -> Host:
    """The surface host that every TesselWidget of the process shares, made
    by the first widget or by this call: load pictures with it, bind
    on_message_box (it replaces the widgets' QMessageBox) or on_log. Leave
    its input, timer and close calls alone: the widgets drive it. It closes,
    with every control still on it, when the QApplication is destroyed or
    the program ends. MisuseError without a QApplication, from another
    thread, or while another tessel.Host is open."""
    return shared_host().host
