"""Which Qt binding the widgets stand on, and the few places where PyQt6 and
PySide6 differ.

The binding is the one the program imported before tessel.qt (PyQt6, else
PySide6); with neither imported yet, PyQt6 if it is installed, else PySide6.
Both imported at once is refused: each brings its own Qt, and one process
holds one QApplication.
"""
from __future__ import annotations

import importlib
import sys

TYPE_CHECKING = False
if TYPE_CHECKING:
    from typing import Any

BINDINGS = ("PyQt6", "PySide6")


def both_loaded() -> bool:
    return all(name in sys.modules for name in BINDINGS)


def _choose() -> str:
    loaded = [name for name in BINDINGS if name in sys.modules]
    if len(loaded) == 2:
        raise ImportError("tessel.qt: both PyQt6 and PySide6 are imported; a Qt program uses one binding "
                          "(import only the one you use, before tessel.qt)")
    if loaded:
        return loaded[0]
    for name in BINDINGS:
        try:
            importlib.import_module(name + ".QtCore")
        except ImportError:
            continue
        return name
    raise ImportError("tessel.qt needs PyQt6 (Debian's python3-pyqt6, or pip install PyQt6) or PySide6 "
                      "(pip install PySide6)")


NAME = _choose()
QtCore: Any = importlib.import_module(NAME + ".QtCore")
QtGui: Any = importlib.import_module(NAME + ".QtGui")
QtWidgets: Any = importlib.import_module(NAME + ".QtWidgets")

if NAME == "PyQt6":
    from PyQt6 import sip

    Signal = QtCore.pyqtSignal

    def is_deleted(obj: Any) -> bool:
        """Whether Qt has destroyed the object behind a Python wrapper."""
        return sip.isdeleted(obj)

    def image_bytes(image: Any) -> memoryview:
        """A QImage's pixels as a writable memoryview."""
        bits = image.bits()
        bits.setsize(image.sizeInBytes())
        return memoryview(bits).cast("B")
else:
    import shiboken6

    Signal = QtCore.Signal

    def is_deleted(obj: Any) -> bool:
        return not shiboken6.isValid(obj)

    def image_bytes(image: Any) -> memoryview:
        return memoryview(image.bits()).cast("B")
