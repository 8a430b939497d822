"""The shared host on Qt's event loop: a single-shot QTimer at the next due
time, QMessageBox for the controls' boxes, the application palette as the
host's, its changes followed, and exceptions of handlers handed to
sys.excepthook; and the pixels of a frame copied into a QImage."""
from __future__ import annotations

import math
import sys

from .. import _widgethost
from .._errors import MisuseError
from .._palette import Palette
from ._binding import QtCore, QtGui, QtWidgets, image_bytes, is_deleted

TYPE_CHECKING = False
if TYPE_CHECKING:
    from typing import Any, Callable, List, Optional

_Role = QtGui.QPalette.ColorRole
# Each role of the host's palette, from the application palette's role.
PALETTE_ROLES = {
    "window": _Role.Window, "window_text": _Role.WindowText, "base": _Role.Base, "text": _Role.Text,
    "button_face": _Role.Button, "button_text": _Role.ButtonText, "highlight": _Role.Highlight,
    "highlight_text": _Role.HighlightedText, "light": _Role.Light, "mid": _Role.Mid, "dark": _Role.Dark,
    "shadow": _Role.Shadow,
}


def application() -> Any:
    """The QApplication, on its own thread; MisuseError otherwise (a widget
    made before it would end the process)."""
    app = QtWidgets.QApplication.instance()
    if not isinstance(app, QtWidgets.QApplication):
        raise MisuseError("a Tessel widget needs a QApplication: make one before the first widget")
    if QtCore.QThread.currentThread() is not app.thread():
        raise MisuseError("a Tessel widget belongs to the QApplication's thread; this call came from another")
    return app


def guarded(default: Any = None) -> Callable[[Any], Any]:
    """Wraps a method that Qt calls (an event handler, a virtual): an
    exception leaving it would end the process under PyQt; it goes to
    sys.excepthook instead, and Qt gets default."""

    def wrap(method: Any) -> Any:
        def call(*args: Any) -> Any:
            try:
                return method(*args)
            except BaseException as error:  # noqa: B036
                QtLoop.report(error, None)
                return default

        call.__name__ = method.__name__
        call.__doc__ = method.__doc__
        return call

    return wrap


class _ThemeWatch(QtCore.QObject):
    """Sees the application's palette change (a theme switch, setPalette)."""

    def __init__(self, app: Any, changed: Callable[[], Any]) -> None:
        super().__init__(app)
        self._changed = changed
        app.installEventFilter(self)

    @guarded(False)
    def eventFilter(self, watched: Any, event: Any) -> bool:
        if event.type() == QtCore.QEvent.Type.ApplicationPaletteChange and watched is QtWidgets.QApplication.instance():
            # Every widget hears of it too: the host reads it once, afterwards.
            QtCore.QTimer.singleShot(0, self._changed)
        return False


class QtLoop(_widgethost.Loop):
    name = "Qt"

    def __init__(self) -> None:
        app = application()
        self._timer = QtCore.QTimer(app)
        self._timer.setSingleShot(True)
        # Tooltip delays are counted in milliseconds; a coarse timer may fire several late.
        self._timer.setTimerType(QtCore.Qt.TimerType.PreciseTimer)
        self._callback: Optional[Callable[[], Any]] = None
        self._timer.timeout.connect(self._fire)
        self._watch = _ThemeWatch(app, self._theme_changed)
        app.destroyed.connect(_close_shared)

    @guarded()
    def _fire(self) -> None:
        if self._callback is not None:
            self._callback()

    @guarded()
    def _theme_changed(self) -> None:
        _widgethost.theme_changed(self.name)

    def call_soon(self, callback: Callable[[], Any]) -> None:
        QtCore.QTimer.singleShot(0, callback)

    def start_timer(self, delay_ms: int, callback: Callable[[], Any]) -> None:
        self._callback = callback
        self._timer.start(min(delay_ms, 2 ** 31 - 1))

    def stop_timer(self) -> None:
        if not is_deleted(self._timer):
            self._timer.stop()

    def message_box(self, text: str, owner: Any) -> None:
        parent = owner.widget() if owner is not None else None
        if parent is None:
            parent = QtWidgets.QApplication.activeWindow()
        # The box is the widget's child: a widget destroyed while it is open
        # takes it along, and exec returns.
        box = QtWidgets.QMessageBox(QtWidgets.QMessageBox.Icon.Warning, QtWidgets.QApplication.applicationDisplayName(),
                                    text, QtWidgets.QMessageBox.StandardButton.Ok, parent)
        box.setWindowModality(QtCore.Qt.WindowModality.ApplicationModal)
        box.exec()
        if not is_deleted(box):
            box.deleteLater()

    def palette(self) -> Palette:
        palette = QtWidgets.QApplication.palette()
        return Palette(**{name: palette.color(role).rgb() & 0xFFFFFF for name, role in PALETTE_ROLES.items()})

    @staticmethod
    def report(error: BaseException, owner: Any) -> None:
        # What PyQt and PySide do with an exception of a slot, short of
        # ending the process: sys.excepthook. sys.exit() in a handler ends
        # the application's loop with its code.
        if isinstance(error, SystemExit):
            code = error.code if isinstance(error.code, int) else (0 if error.code is None else 1)
            QtWidgets.QApplication.exit(code)
            return
        sys.excepthook(type(error), error, error.__traceback__)


def _close_shared(*_: Any) -> None:
    shared = _widgethost.current()
    if shared is not None and shared.loop.name == "Qt":
        shared.close()


def shared_host() -> _widgethost.WidgetHost:
    """The widget host of the live QApplication."""
    application()
    return _widgethost.shared(QtLoop, "Qt")


def device_scale(widget: Any) -> int:
    """The widget's device pixel ratio, rounded up to whole pixels (1 to 4)."""
    return min(4, max(1, math.ceil(widget.devicePixelRatioF() - 1e-6)))


def copy_frame(frame: Any, scale: int, image: Any) -> Any:
    """Copies a frame's damaged rectangles into image (a QImage of the
    frame's size, made anew when its size differs); returns the image and
    the rectangles changed, in logical pixels."""
    changed: List[Any] = []
    width, height, stride = frame.width, frame.height, frame.stride
    if width <= 0 or height <= 0:
        return QtGui.QImage(), changed
    whole = image is None or image.isNull() or image.width() != width or image.height() != height
    if whole:
        image = QtGui.QImage(width, height, QtGui.QImage.Format.Format_ARGB32_Premultiplied)
        rects = [(0, 0, width, height)]
    else:
        rects = frame.damage
    image.setDevicePixelRatio(scale)
    target = image_bytes(image)
    line = image.bytesPerLine()
    source = frame.pixels
    for x, y, w, h in rects:
        # The surface keeps its damage inside the frame; a rectangle that is
        # not is clipped rather than trusted.
        x0, y0, x1, y1 = max(x, 0), max(y, 0), min(x + w, width), min(y + h, height)
        if x1 <= x0 or y1 <= y0:
            continue
        if x0 == 0 and x1 == width and line == stride:
            target[y0 * line:y1 * line] = source[y0 * stride:y1 * stride]
        else:
            for row in range(y0, y1):
                target[row * line + 4 * x0:row * line + 4 * x1] = source[row * stride + 4 * x0:row * stride + 4 * x1]
        changed.append(QtCore.QRect(x0 // scale, y0 // scale, (x1 + scale - 1) // scale - x0 // scale,
                                    (y1 + scale - 1) // scale - y0 // scale))
    return image, changed


def draw_image(painter: Any, image: Any, target: Any) -> None:
    """Draws the part of image (device pixels, its ratio set) inside the logical rectangle target."""
    if image is None or image.isNull():
        return
    scale = int(image.devicePixelRatio())
    size = QtCore.QRect(0, 0, image.width() // scale, image.height() // scale)
    logical = target.intersected(size)
    if logical.isEmpty():
        return
    source = QtCore.QRect(logical.x() * scale, logical.y() * scale, logical.width() * scale, logical.height() * scale)
    painter.drawImage(logical, image, source)


class TooltipWindow(QtWidgets.QWidget):
    """The control's tooltip: a top-level Qt::ToolTip window of its pixels,
    placed where the control put it, never taking the focus or the pointer."""

    def __init__(self, owner: Any) -> None:
        flags = (QtCore.Qt.WindowType.ToolTip | QtCore.Qt.WindowType.FramelessWindowHint |
                 QtCore.Qt.WindowType.WindowDoesNotAcceptFocus)
        super().__init__(owner, flags)
        self.setAttribute(QtCore.Qt.WidgetAttribute.WA_ShowWithoutActivating)
        self.setAttribute(QtCore.Qt.WidgetAttribute.WA_TransparentForMouseEvents)
        self.setAttribute(QtCore.Qt.WidgetAttribute.WA_OpaquePaintEvent)
        self.setFocusPolicy(QtCore.Qt.FocusPolicy.NoFocus)
        self.image: Any = None

    def take(self, frame: Any, scale: int) -> None:
        self.image, changed = copy_frame(frame, scale, self.image)
        for rect in changed:
            self.update(rect)

    def paintEvent(self, event: Any) -> None:
        painter = QtGui.QPainter(self)
        painter.setCompositionMode(QtGui.QPainter.CompositionMode.CompositionMode_Source)
        draw_image(painter, self.image, event.rect())
        painter.end()
