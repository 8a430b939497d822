"""The one surface host that every toolkit widget of the process shares, run
on the toolkit's loop.

A toolkit module (tessel.qt, tessel.gtk, tessel.tk) gives a Loop: how to
call back later, a single-shot timer, a modal message box, the toolkit's
palette and where an exception goes. The host then
  - fills its palette from the toolkit and takes the toolkit's window colour
    as the ambient back colour, before the first control is made;
  - keeps one single-shot timer at the next due time of the controls'
    timers, moved whenever they change (the change is told from inside
    tessel's calls, which may not call tessel again, so the new time is read
    on the loop, later);
  - answers the controls' message boxes with the toolkit's modal box, over
    the widget whose input raised it, unless the program bound its own
    handler (host().on_message_box = ...);
  - sets the palette again when the toolkit's theme changes and tells every
    widget, which tells the program (palette-changed);
  - closes, with every control still on it, when the program ends.
"""
from __future__ import annotations

import atexit
import weakref

from . import _session
from ._errors import MisuseError
from ._host import Host
from ._palette import WINDOW_BACK_COLOR, Palette

TYPE_CHECKING = False
if TYPE_CHECKING:
    from typing import Any, Callable, List, Optional


class Loop:
    """What a toolkit gives the shared host; every method runs on the
    toolkit's thread, outside tessel's calls unless said otherwise."""

    name = "a toolkit"

    def call_soon(self, callback: Callable[[], Any]) -> None:
        """Calls callback once, from the toolkit's loop, soon. May be called inside tessel's calls."""
        raise NotImplementedError

    def start_timer(self, delay_ms: int, callback: Callable[[], Any]) -> None:
        """Calls callback once after delay_ms, replacing the timer started before."""
        raise NotImplementedError

    def stop_timer(self) -> None:
        raise NotImplementedError

    def message_box(self, text: str, owner: Any) -> None:
        """Shows text in the toolkit's modal box over owner (a widget, or
        None for the active window) and returns once it is closed."""
        raise NotImplementedError

    def palette(self) -> Palette:
        """The toolkit's colours now."""
        raise NotImplementedError

    def report(self, error: BaseException, owner: Any) -> None:
        """Hands an exception that a handler raised to where the toolkit puts
        exceptions of its callbacks; the widget then goes on working."""
        raise NotImplementedError


class Client:
    """What a widget leaves with the shared host."""

    def palette_changed(self) -> None:
        """The palette follows a new theme: the widget tells the program."""

    def host_ending(self) -> None:
        """The host is closing: the widget lets go of its control, which goes with the host."""


_shared: Optional[WidgetHost] = None


def shared(make_loop: Callable[[], Loop], toolkit: str) -> WidgetHost:
    """The process's widget host, made on first use for the toolkit named.
    MisuseError when another tessel.Host is open, or when the widget host
    runs on another toolkit's loop."""
    global _shared
    if _shared is not None and _shared.open:
        if _shared.loop.name != toolkit:
            raise MisuseError(f"the Tessel widgets of this process run on {_shared.loop.name}'s loop; "
                              f"a {toolkit} widget cannot join them (one toolkit a process)")
        return _shared
    if _session.open_host is not None:
        raise MisuseError("another tessel.Host is open in this process: close it before the first Tessel widget "
                          "(the widgets share a host of their own, tessel.qt.host(), tessel.gtk.host() or "
                          "tessel.tk.host())")
    _shared = WidgetHost(make_loop())
    return _shared


def current() -> Optional[WidgetHost]:
    """The widget host while it is open."""
    return _shared if _shared is not None and _shared.open else None


def theme_changed(toolkit: str) -> None:
    """The toolkit named says its theme changed: the widget host on its loop follows."""
    shared = current()
    if shared is not None and shared.loop.name == toolkit:
        shared.theme_changed()


class WidgetHost:
    def __init__(self, loop: Loop) -> None:
        self.loop = loop
        self.host = Host(surface=True)
        self.clients: weakref.WeakSet = weakref.WeakSet()
        # The widgets whose input is being delivered, innermost last: a
        # message box opens over the last.
        self.calling: List[Any] = []
        self._timers_posted = False
        self._running_timers = False
        self.open = True
        try:
            self.host.set_palette(loop.palette())
            self.host.ambient_back_color = WINDOW_BACK_COLOR
            self.host.on_timers_changed = self._timers_changed
            self.host.on_message_box = self._message_box
        except BaseException:
            self.host.close()
            raise
        atexit.register(self.close)

    # -- Timers --

    def _timers_changed(self) -> None:
        # Inside tessel's calls: the new due time is read on the loop.
        if self._timers_posted:
            return
        self._timers_posted = True
        self.loop.call_soon(self._reschedule)

    def _reschedule(self) -> None:
        self._timers_posted = False
        if not self.open or self._running_timers:
            return
        delay = self.host.next_timer_delay()
        if delay is None:
            self.loop.stop_timer()
        else:
            self.loop.start_timer(delay, self._run_due)

    def _run_due(self) -> None:
        if not self.open or self._running_timers:
            return
        # A message box that a tick opens runs a nested loop, in which the
        # timer may fire again: the ticks wait until this run has returned.
        self._running_timers = True
        try:
            self.host.run_timers()
        except BaseException as error:  # noqa: B036 - the toolkit decides what SystemExit does
            self._running_timers = False
            self.loop.report(error, None)
        self._running_timers = False
        if self.open:
            self._reschedule()

    # -- Message boxes --

    def _message_box(self, text: str) -> None:
        owner = self.calling[-1] if self.calling else None
        self.loop.message_box(text, owner)

    # -- The theme --

    def theme_changed(self) -> None:
        """The toolkit's theme changed: the palette follows, and when it is
        another, every widget tells its program."""
        if not self.open:
            return
        palette = self.loop.palette()
        if palette == self.host.palette():
            return
        self.host.set_palette(palette)
        for client in list(self.clients):
            client.palette_changed()

    # -- The end --

    def close(self) -> None:
        """Lets every widget go, then closes the host. Inside one of the
        host's handlers the host cannot close: it is left to the process's end."""
        global _shared
        if not self.open:
            return
        for client in list(self.clients):
            try:
                client.host_ending()
            except Exception:  # a widget half gone at the program's end
                pass
        try:
            self.host.on_timers_changed = None
            self.host.close()
        except MisuseError:
            return  # inside one of the host's handlers: the process's end takes it
        self.open = False
        try:
            self.loop.stop_timer()
        except Exception:  # the toolkit went first, at the program's end
            pass
        if _shared is self:
            _shared = None
        atexit.unregister(self.close)
