"""The program that test_atspi.py reads from the outside: a window with a line
edit and a Tessel toolbar of the toolkit named (Cut with a tooltip, Bold a
toggle with a label, Left and Right a radio group with Left on). It prints
"ready" once shown and "pressed NAME" for each ButtonPress, and ends on its
own after a while so that nothing outlives a test that failed.

    atspi_app.py qt|gtk ARTDIR
"""
from __future__ import annotations

import sys

TITLE = "Tessel Python AT-SPI"
NAME = "tessel-python-atspi"
LIFE_MS = 60000


def define(c, art: str) -> None:
    c.BitmapPath = art
    c.StartForm("Main")
    c.AddButton("Cut", "2,edit_cut.bmp,4,4")
    c.AddButton("Bold", "3,edit_bold.bmp,34,4")
    c.AddButton("Left", "3,edit_left.bmp,72,4")
    c.AddButton("Right", "3,edit_right.bmp,102,4")
    c.SetButtonToolTip("Cut", "Cut the selection")
    c.SetButtonLabel("Bold", "Bold")
    c.SetButtonToolTip("Bold", "Makes the text bold")
    c.EndForm()
    c.SetButtonGroup("Left;Right")
    c.OpenForm("Main")
    c.SetButtonOn("Left", 1)
    c.ButtonPress = lambda name, index: print("pressed", name, flush=True)


def qt(art: str) -> int:
    from PyQt6 import QtCore, QtWidgets

    import tessel.qt

    app = QtWidgets.QApplication([NAME])
    app.setApplicationName(NAME)
    window = QtWidgets.QWidget()
    window.setWindowTitle(TITLE)
    layout = QtWidgets.QVBoxLayout(window)
    layout.addWidget(QtWidgets.QLineEdit(window))
    bar = tessel.qt.TesselWidget(window, width=140, height=36)
    layout.addWidget(bar)
    define(bar.control, art)
    window.show()
    QtCore.QTimer.singleShot(0, lambda: print("ready", flush=True))
    QtCore.QTimer.singleShot(LIFE_MS, app.quit)
    return app.exec()


def gtk(art: str) -> int:
    import gi

    gi.require_version("Gtk", "4.0")
    from gi.repository import GLib, Gtk

    import tessel.gtk

    GLib.set_prgname(NAME)
    window = Gtk.Window(title=TITLE)
    box = Gtk.Box(orientation=Gtk.Orientation.VERTICAL)
    box.append(Gtk.Entry())
    bar = tessel.gtk.TesselWidget(width=140, height=36)
    box.append(bar)
    window.set_child(box)
    define(bar.control, art)
    loop = GLib.MainLoop()
    window.connect("close-request", lambda w: loop.quit() or False)
    window.present()
    GLib.idle_add(lambda: print("ready", flush=True) or False)
    GLib.timeout_add(LIFE_MS, loop.quit)
    loop.run()
    return 0


if __name__ == "__main__":
    sys.exit({"qt": qt, "gtk": gtk}[sys.argv[1]](sys.argv[2]))
