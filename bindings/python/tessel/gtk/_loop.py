"""The shared host on the GLib main loop: a g_timeout at the next due time,
modal GtkMessageDialogs, the theme's named colours as the host's palette and
their changes followed, exceptions of handlers handed to sys.excepthook; a
frame's pixels as a GdkTexture; and where a widget is on an X11 screen."""
from __future__ import annotations

import ctypes
import ctypes.util
import sys

import gi

try:
    gi.require_version("Gtk", "4.0")
    gi.require_version("Gdk", "4.0")
except ValueError as e:
    raise ImportError(f"tessel.gtk needs GTK 4 (Debian's gir1.2-gtk-4.0); {e}") from None
from gi.repository import Gdk, GLib, Gtk  # noqa: E402

from .. import _widgethost  # noqa: E402
from .._errors import MisuseError  # noqa: E402
from .._palette import Palette, shades  # noqa: E402

TYPE_CHECKING = False
if TYPE_CHECKING:
    from typing import Any, Callable, Optional, Tuple

# The frame's bytes as GDK names them: 0xAARRGGBB words in the machine's order.
FRAME_FORMAT = (Gdk.MemoryFormat.B8G8R8A8_PREMULTIPLIED if sys.byteorder == "little"
                else Gdk.MemoryFormat.A8R8G8B8_PREMULTIPLIED)

# The theme's named colours, role by role; the four shades of a 3-D edge are
# made from the window colour (see palette()).
NAMED_COLOURS = {"window": "theme_bg_color", "window_text": "theme_fg_color", "base": "theme_base_color",
                 "text": "theme_text_color", "button_face": "theme_bg_color", "button_text": "theme_fg_color",
                 "highlight": "theme_selected_bg_color", "highlight_text": "theme_selected_fg_color"}


def _rgb(color: Any) -> int:
    return (round(color.red * 255) << 16) | (round(color.green * 255) << 8) | round(color.blue * 255)


def require_gtk() -> None:
    """MisuseError unless GTK is initialised on a display. (Without a display
    GTK 4.8 still says it is initialised, and the first widget would end the
    process.)"""
    if not Gtk.is_initialized() or Gdk.Display.get_default() is None:
        raise MisuseError("GTK is not initialised: a Tessel widget needs GTK running on a display "
                          "(DISPLAY or WAYLAND_DISPLAY, then Gtk.init() or a Gtk.Application)")


def report(error: BaseException, owner: Any = None) -> None:
    """Where PyGObject puts an exception of a callback: sys.excepthook; and
    sys.exit() or Ctrl+C in a handler goes on as PyGObject lets it."""
    if isinstance(error, (SystemExit, KeyboardInterrupt)):
        raise error
    sys.excepthook(type(error), error, error.__traceback__)


class GtkLoop(_widgethost.Loop):
    name = "GTK"

    def __init__(self) -> None:
        require_gtk()
        self._timer = 0
        self._probe = Gtk.Label()  # a style context to read the theme's colours from
        settings = Gtk.Settings.get_default()
        if settings is not None:
            for name in ("gtk-theme-name", "gtk-application-prefer-dark-theme"):
                settings.connect("notify::" + name, self._theme_changed)

    def _theme_changed(self, *_: Any) -> None:
        # The theme's colours are reloaded after the setting is told; read them afterwards.
        self.call_soon(lambda: _widgethost.theme_changed(self.name))

    def call_soon(self, callback: Callable[[], Any]) -> None:
        def once() -> bool:
            callback()
            return GLib.SOURCE_REMOVE

        GLib.idle_add(once, priority=GLib.PRIORITY_DEFAULT)

    def start_timer(self, delay_ms: int, callback: Callable[[], Any]) -> None:
        self.stop_timer()

        def due() -> bool:
            self._timer = 0
            callback()
            return GLib.SOURCE_REMOVE

        self._timer = GLib.timeout_add(min(delay_ms, 2 ** 31 - 1), due)

    def stop_timer(self) -> None:
        if self._timer:
            GLib.source_remove(self._timer)
            self._timer = 0

    def message_box(self, text: str, owner: Any) -> None:
        widget = owner.widget() if owner is not None else None
        parent = widget.get_root() if widget is not None else None
        if not isinstance(parent, Gtk.Window):
            parent = next((w for w in Gtk.Window.list_toplevels() if w.is_active()), None)
        dialog = Gtk.MessageDialog(transient_for=parent, modal=True, destroy_with_parent=True,
                                   message_type=Gtk.MessageType.WARNING, buttons=Gtk.ButtonsType.OK, text=text)
        dialog.add_css_class("tessel-message-box")
        # The main loop runs while the box is open, as a modal box lets it:
        # the other widgets keep working. The box closes by its button, its
        # close button or the destruction of its window.
        loop = GLib.MainLoop()
        dialog.connect("response", lambda d, response: d.destroy())
        dialog.connect("destroy", lambda d: loop.quit())
        dialog.present()
        loop.run()

    def palette(self) -> Palette:
        context = self._probe.get_style_context()
        found = {}
        for role, name in NAMED_COLOURS.items():
            ok, color = context.lookup_color(name)
            if ok:
                found[role] = _rgb(color)
        found.update(shades(found.get("window", Palette.window)))
        return Palette(**found)

    report = staticmethod(report)


def shared_host() -> _widgethost.WidgetHost:
    require_gtk()
    return _widgethost.shared(GtkLoop, "GTK")


def texture(frame: Any) -> Any:
    """A frame's pixels as a GdkTexture (a copy)."""
    data = GLib.Bytes.new(bytes(frame.pixels))
    return Gdk.MemoryTexture.new(frame.width, frame.height, FRAME_FORMAT, data, frame.stride)


class X11Position:
    """Where a window is on an X11 screen, which GTK 4 does not say: asked of
    the X server through a connection of its own (None elsewhere)."""

    def __init__(self) -> None:
        self._x11: Any = None
        self._display: Any = None
        name = ctypes.util.find_library("X11")
        if name is None:
            return
        try:
            x11 = ctypes.CDLL(name)
            x11.XOpenDisplay.restype = ctypes.c_void_p
            x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
            x11.XDefaultRootWindow.restype = ctypes.c_ulong
            x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
            x11.XTranslateCoordinates.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_int,
                                                  ctypes.c_int, ctypes.POINTER(ctypes.c_int),
                                                  ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_ulong)]
        except (OSError, AttributeError):
            return
        self._x11 = x11

    def corner(self, surface: Any) -> Optional[Tuple[int, int]]:
        """The surface's corner on the screen in logical pixels, or None."""
        if self._x11 is None:
            return None
        try:
            gi.require_version("GdkX11", "4.0")
            from gi.repository import GdkX11
        except (ValueError, ImportError):
            return None
        if not isinstance(surface, GdkX11.X11Surface):
            return None
        if self._display is None:
            display_name = surface.get_display().get_name()
            self._display = self._x11.XOpenDisplay(display_name.encode())
            if not self._display:
                self._x11 = None
                return None
        x, y, child = ctypes.c_int(), ctypes.c_int(), ctypes.c_ulong()
        root = self._x11.XDefaultRootWindow(self._display)
        if not self._x11.XTranslateCoordinates(self._display, surface.get_xid(), root, 0, 0, ctypes.byref(x),
                                               ctypes.byref(y), ctypes.byref(child)):
            return None
        scale = surface.get_scale_factor()
        return x.value // scale, y.value // scale


x11_position = X11Position()
