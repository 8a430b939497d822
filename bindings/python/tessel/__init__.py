"""Tessel toolbar controls, driven from Python.

A host gives you a screen (a virtual one, or the real desktop), a form and a
clock; controls are placed on the form and driven by name, as automation
drives them::

    import tessel

    with tessel.Host(headless=True) as host:
        bar = host.control(x=16, y=16, width=320, height=64)
        bar.BitmapPath = "art"                 # properties by name, in any case
        bar.StartForm("Main")
        bar.AddButton("Play", "2,play.bmp,10,4")
        bar.EndForm()
        bar.OpenForm("Main")
        bar.LabelAlignHorz = tessel.LabelAlignHorzCenter

        @bar.on("ButtonPress")
        def pressed(name, index):
            print("pressed", name)

        host.click(36, 30)                     # fires ButtonPress("Play", "")
        print(hex(host.pixel(30, 24)))         # 0x00BBGGRR
        host.snapshot("screen.png")

Members. Methods and properties are the control's own (AddButton, BitmapPath,
...), found without regard to case. Booleans are bool, numbers int (a colour
is 0x00BBGGRR), strings str. Pictures (CustomBitmap) are tessel.Picture.

Events. Assign a callable to an event's name (``bar.ButtonPress = f``), or use
``@bar.on("ButtonPress")``; assign None to unbind. A handler gets the event's
arguments (ButtonName, ButtonIndex and, for ButtonMouseMove and ButtonPress2,
Flags) and may take fewer. Handlers run inside the call that caused them
(click, wait, a method ...). An exception in a handler ends that step of the
host, and is raised again from the call that caused it.

Errors. Every failure raises a TesselError subclass carrying the control's
own words: UnknownMemberError (also an AttributeError), TypeMismatchError
(also a TypeError), ReadOnlyError, ArgumentError, DestroyedError, ...

Constants. The type library's enumerations are module attributes
(tessel.LabelAlignHorzCenter, and tessel.enumLabelAlignHorz as an IntEnum),
read from the control module on first use.

Surfaces. Host(surface=True) makes a host for a program with its own window
and loop: each control's surface() hands out its pixels as a memoryview with
the damaged rectangles, takes pointer input, shows its tooltip as a popup of
the program's, and the program's loop drives time (next_timer, run_timers).
See tessel._surface.

Widgets. tessel.qt.TesselWidget (PyQt6 or PySide6), tessel.gtk.TesselWidget
(GTK 4) and tessel.tk.TesselWidget (Tkinter) show a control in a program of
that toolkit, on the one surface host the process's widgets share
(tessel.qt.host() ...). Import the one you use: each imports its toolkit.

One Host is open at a time in a process; it and its controls belong to the
thread that opened it. The library is found as tessel._library describes
(TESSEL_LIBRARY, TESSEL_BUILD_DIR for a build tree, the install tree, the
system's loader, pkg-config); its major version must be the package's
(tessel.__version__), or the import fails with ImportError saying so.

The package's files, one concern each: _library (finding libtessel and
checking its version), _capi (the C interface through ctypes), _errors,
_values (arguments, results, pictures), _control, _host, _surface, _palette
and _constants (the type library's enumerations); the
widgets' _widgethost (the shared host on a toolkit's loop) and _toolbar
(what every widget does alike), and a package a toolkit (qt, gtk, tk).
"""
from __future__ import annotations

from . import _constants, _library
from ._capi import lib as _lib
from ._control import Control
from ._errors import (ArgumentError, AutomationError, DestroyedError, HandlerError, MisuseError, ReadOnlyError,
                      TesselError, TypeMismatchError, UnknownMemberError)
from ._host import Host
from ._palette import WINDOW_BACK_COLOR, Palette
from ._surface import Frame, Popup, Surface
from ._values import Button, Picture
from ._version import __version__

TYPE_CHECKING = False
if TYPE_CHECKING:
    from typing import Any

__all__ = [
    "__version__", "Host", "Control", "Picture", "Surface", "Frame", "Popup", "Palette", "WINDOW_BACK_COLOR", "version",
    "library_path",
    "TesselError", "MisuseError", "DestroyedError", "UnknownMemberError", "TypeMismatchError",
    "ReadOnlyError", "ArgumentError", "AutomationError", "HandlerError",
]

# The public classes are named as tessel's own, wherever they are defined.
for _public in (Host, Control, Button, Picture, Surface, Frame, Popup, Palette, TesselError, MisuseError,
                DestroyedError, UnknownMemberError, TypeMismatchError, ReadOnlyError, ArgumentError,
                AutomationError, HandlerError):
    _public.__module__ = __name__
del _public


def version() -> str:
    """The version of the libtessel in use, such as "1.0.0"."""
    return _lib.tessel_version().decode()


def library_path() -> str:
    """The libtessel file this package loaded (or tried to)."""
    return _library.library_path()


def __getattr__(name: str) -> Any:
    # The type library's constants and enumerations, in any case.
    return _constants.lookup(name)
