"""The shared host on Tk's event loop: after() at the next due time, Tk's
message box, the colours of Tk's option database as the host's palette, and
exceptions of handlers handed to report_callback_exception; and a frame's
damaged rows put into a PhotoImage."""
from __future__ import annotations

import tkinter
import tkinter.messagebox

from .. import _widgethost
from .._errors import MisuseError
from .._palette import Palette, shades
from .._surface import straight_rows

TYPE_CHECKING = False
if TYPE_CHECKING:
    from typing import Any, Callable, List, Optional, Tuple


def root_of(master: Any) -> Any:
    """The Tk a widget made on master belongs to; MisuseError before there is one."""
    if master is None:
        master = getattr(tkinter, "_default_root", None)
        if master is None:
            raise MisuseError("a Tessel widget needs Tk running: make the tkinter.Tk() window first, "
                              "or pass it as the widget's master")
    try:
        return master._root()
    except (AttributeError, tkinter.TclError) as e:
        raise MisuseError(f"a Tessel widget needs a live tkinter master: {e}") from None


class TkLoop(_widgethost.Loop):
    name = "Tk"

    def __init__(self, root: Any) -> None:
        self.root = root
        self._after: Optional[str] = None

    def _alive(self) -> bool:
        try:
            return bool(self.root.winfo_exists())
        except tkinter.TclError:
            return False

    def call_soon(self, callback: Callable[[], Any]) -> None:
        if self._alive():
            self.root.after(0, callback)

    def start_timer(self, delay_ms: int, callback: Callable[[], Any]) -> None:
        self.stop_timer()
        if not self._alive():
            return

        def due() -> None:
            self._after = None
            callback()

        self._after = self.root.after(min(delay_ms, 2 ** 31 - 1), due)

    def stop_timer(self) -> None:
        if self._after is not None:
            after, self._after = self._after, None
            try:
                self.root.after_cancel(after)
            except tkinter.TclError:
                pass  # Tk has ended

    def message_box(self, text: str, owner: Any) -> None:
        widget = owner.widget() if owner is not None else None
        parent = widget.winfo_toplevel() if widget is not None else self.root
        try:
            tkinter.messagebox.showwarning(self.root.title() or "Tessel", text, parent=parent)
        except tkinter.TclError:
            pass  # the window went while the box was open

    def palette(self) -> Palette:
        """The colours Tk's widgets take from its option database (and tk_setPalette)."""
        root = self.root

        def option(kind: str, name: str) -> int:
            probe = kind(root)
            try:
                r, g, b = root.winfo_rgb(probe.cget(name))
            finally:
                probe.destroy()
            return (r >> 8) << 16 | (g >> 8) << 8 | b >> 8

        window = option(tkinter.Frame, "background")
        return Palette(window=window, window_text=option(tkinter.Label, "foreground"),
                       base=option(tkinter.Entry, "background"), text=option(tkinter.Entry, "foreground"),
                       button_face=option(tkinter.Button, "background"),
                       button_text=option(tkinter.Button, "foreground"),
                       highlight=option(tkinter.Entry, "selectbackground"),
                       highlight_text=option(tkinter.Entry, "selectforeground"), **shades(window))

    def report(self, error: BaseException, owner: Any) -> None:
        # Tk's own place for what a callback raises; sys.exit() in a handler
        # ends mainloop as it does from any Tk callback.
        if isinstance(error, (SystemExit, KeyboardInterrupt)):
            raise error
        widget = owner.widget() if owner is not None else None
        target = widget if widget is not None else self.root
        try:
            target._root().report_callback_exception(type(error), error, error.__traceback__)
        except tkinter.TclError:
            import sys
            sys.excepthook(type(error), error, error.__traceback__)


def shared_host(root: Any) -> _widgethost.WidgetHost:
    whost = _widgethost.shared(lambda: TkLoop(root), "Tk")
    if whost.loop.root is not root:
        raise MisuseError("the Tessel widgets of this process belong to another Tk interpreter: "
                          "one Tk (one tkinter.Tk()) a process")
    return whost


def device_scale(widget: Any) -> int:
    """The scale for dense screens from Tk's own (tk scaling: pixels a point, 96 / 72 at 96 dpi)."""
    try:
        scaling = float(widget.tk.call("tk", "scaling"))
    except (tkinter.TclError, ValueError):
        return 1
    return min(4, max(1, round(scaling * 72 / 96)))


def damaged_rows(frame: Any) -> List[Tuple[int, int]]:
    """The frame's damaged rows as spans (top, bottom), merged, in order."""
    spans = sorted((max(0, y), min(frame.height, y + h)) for x, y, w, h in frame.damage if w > 0 and h > 0)
    merged: List[Tuple[int, int]] = []
    for top, bottom in spans:
        if bottom <= top:
            continue
        if merged and top <= merged[-1][1]:
            merged[-1] = (merged[-1][0], max(bottom, merged[-1][1]))
        else:
            merged.append((top, bottom))
    return merged


def put_frame(photo: Any, frame: Any, whole: bool) -> None:
    """Puts the frame's damaged rows (all of them when whole) into photo, a
    PhotoImage of the frame's size, as PPM data: the composed toolbar is opaque."""
    rows = [(0, frame.height)] if whole else damaged_rows(frame)
    for top, bottom in rows:
        data = straight_rows(frame.pixels, frame.width, frame.stride, top, bottom, False)
        photo.put(b"P6\n%d %d\n255\n" % (frame.width, bottom - top) + data, to=(0, top))
