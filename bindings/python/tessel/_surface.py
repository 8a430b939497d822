"""Surface mode: a control that draws into a frame buffer of its own, for a
Python program with its own window and loop (PySide6, PyGObject, pygame ...).

    with tessel.Host(surface=True) as host:
        bar = host.control(width=320, height=32)
        ...                                   # StartForm, AddButton, OpenForm
        surface = bar.surface()
        surface.on_damage = window.schedule_repaint   # must not call into tessel
        host.on_timers_changed = window.reschedule_timer

        frame = surface.read()                # in the window's repaint
        image = QImage(frame.pixels, frame.width, frame.height, frame.stride,
                       QImage.Format.Format_ARGB32_Premultiplied)
        surface.move(x, y)                    # from the window's pointer events

        due = host.next_timer()               # when to call host.run_timers()
"""
from __future__ import annotations

import ctypes
import sys
import weakref
from ctypes import byref, c_int, c_void_p

from . import _capi
from ._capi import lib as _lib
from ._errors import raise_error
from ._values import mouse_button

TYPE_CHECKING = False
if TYPE_CHECKING:
    from typing import Any, Callable, List, Optional, Tuple

# Where each channel of a pixel lies in its four bytes: the pixels are 32-bit
# words 0xAARRGGBB in the machine's byte order (B, G, R, A on x86 and ARM).
_B, _G, _R, _A = (0, 1, 2, 3) if sys.byteorder == "little" else (3, 2, 1, 0)
# Un-premultiplying by alpha a: _UNDO[a][c] for 0 < a < 255, made when first needed.
_UNDO: dict = {}


def _undo_table(a: int) -> bytes:
    table = _UNDO.get(a)
    if table is None:
        table = _UNDO[a] = bytes(min(255, (c * 255 + a // 2) // a) for c in range(256))
    return table


def straight_rows(pixels: memoryview, width: int, stride: int, top: int, bottom: int, alpha: bool) -> bytearray:
    """Rows top to bottom of a frame's pixels as straight (not premultiplied)
    R, G, B bytes, with A after each pixel when alpha is true."""
    row_bytes = width * 4
    if stride == row_bytes:
        source = bytes(pixels[top * stride:bottom * stride])
    else:
        source = b"".join(pixels[y * stride:y * stride + row_bytes] for y in range(top, bottom))
    count = width * (bottom - top)
    step = 4 if alpha else 3
    out = bytearray(count * step)
    out[0::step] = source[_R::4]
    out[1::step] = source[_G::4]
    out[2::step] = source[_B::4]
    alphas = source[_A::4]
    if alpha:
        out[3::step] = alphas
    if alphas.count(255) == count:
        return out  # opaque, as a composed toolbar is: nothing to undo
    # The pixels neither opaque nor clear carry colour times alpha.
    marks = alphas.translate(bytes([0] + [1] * 254 + [0]))
    at = marks.find(1)
    while at >= 0:
        a = alphas[at]
        table = _undo_table(a)
        o = at * step
        out[o] = table[out[o]]
        out[o + 1] = table[out[o + 1]]
        out[o + 2] = table[out[o + 2]]
        at = marks.find(1, at + 1)
    return out


class Frame:
    """What Surface.read gives: the control's pixels as a memoryview of bytes,
    each pixel a 32-bit word 0xAARRGGBB, premultiplied by its alpha, in the
    machine's byte order: on x86 and ARM the bytes B, G, R, A (what QImage's
    Format_ARGB32_Premultiplied, Cairo's FORMAT_ARGB32 and GDK's
    B8G8R8A8_PREMULTIPLIED take as they are). Top row first, stride bytes a
    row, in device pixels (the logical size times the scale); and the
    damaged rectangles (x, y, width, height) since the read before, the only
    parts that changed. The memoryview belongs to the surface: the next read
    brings it up to date in place (or replaces it after a resize), so copy it
    (bytes(frame.pixels), rgba(), to_image()) to keep a picture."""

    __slots__ = ("pixels", "width", "height", "stride", "damage")

    def __init__(self, pixels: memoryview, width: int, height: int, stride: int, damage: List[Tuple[int, int, int, int]]) -> None:
        self.pixels = pixels
        self.width = width
        self.height = height
        self.stride = stride
        self.damage = damage

    def pixel(self, x: int, y: int) -> int:
        """The pixel at (x, y), as 0xAARRGGBB (premultiplied)."""
        if not (0 <= x < self.width and 0 <= y < self.height):
            raise IndexError(f"({x}, {y}) is outside the {self.width} x {self.height} frame")
        return int.from_bytes(self.pixels[y * self.stride + 4 * x:y * self.stride + 4 * x + 4], sys.byteorder)

    def rgba(self) -> bytes:
        """A copy of the pixels as bytes R, G, B, A, straight alpha (not
        premultiplied), width * 4 bytes a row with no padding: what Pillow's
        "RGBA" mode, pygame's "RGBA" strings and most image files hold."""
        return bytes(straight_rows(self.pixels, self.width, self.stride, 0, self.height, True))

    def to_image(self) -> Any:
        """A copy of the pixels as a Pillow image in mode "RGBA"; ImportError
        when Pillow is not installed (Debian's python3-pil)."""
        try:
            from PIL import Image
        except ImportError:
            raise ImportError("Frame.to_image needs Pillow (apt install python3-pil, or pip install Pillow); "
                              "Frame.rgba() gives the same pixels as bytes") from None
        return Image.frombytes("RGBA", (self.width, self.height), self.rgba())

    def __repr__(self) -> str:
        return f"<tessel.Frame {self.width}x{self.height}, {len(self.damage)} damaged>"


class Popup:
    """Where the tooltip is on the screen (logical pixels) and whether it shows."""

    __slots__ = ("visible", "x", "y", "width", "height")

    def __init__(self, c: Any) -> None:
        self.visible = bool(c.visible)
        self.x, self.y, self.width, self.height = c.x, c.y, c.width, c.height

    def __repr__(self) -> str:
        return f"<tessel.Popup {'shown' if self.visible else 'hidden'} {self.width}x{self.height} at {self.x},{self.y}>"


class _Mirror:
    """The surface's own copy of a frame: only the damaged rows are copied in."""

    def __init__(self) -> None:
        self.buffer = bytearray()
        self.view = memoryview(self.buffer)
        self.size = (0, 0, 0)

    def update(self, c: Any) -> Frame:
        size = (c.width, c.height, c.stride)
        damage = [(c.damage[i].x, c.damage[i].y, c.damage[i].width, c.damage[i].height) for i in range(c.damage_count)]
        if size != self.size:
            self.view.release()
            self.buffer = bytearray(c.stride * c.height)
            self.view = memoryview(self.buffer)
            self.size = size
        if c.pixels and damage:
            base = (ctypes.c_char * len(self.buffer)).from_buffer(self.buffer)
            start = ctypes.addressof(base)
            for x, y, w, h in damage:
                for row in range(y, y + h):
                    offset = row * c.stride + 4 * x
                    ctypes.memmove(start + offset, c.pixels + offset, 4 * w)
            del base
        return Frame(self.view, c.width, c.height, c.stride, damage)


class Surface:
    """A control's frame buffer and input in a surface host (Control.surface).
    Coordinates are the surface's, in logical pixels, (0, 0) its top-left
    corner. Input calls deliver what they cause, handlers included, before
    they return. Once the control is destroyed every call raises
    DestroyedError."""

    def __init__(self, control: Any) -> None:
        self._control = control
        self._frame = _Mirror()
        self._popup_frame = _Mirror()
        self._on_damage: Optional[Callable[[], Any]] = None
        self._on_popup: Optional[Callable[[Popup], Any]] = None
        self._damage_fn = _capi.NOTIFY_FN()
        self._popup_fn = _capi.POPUP_FN()

    def _h(self) -> c_void_p:
        return self._control._h

    def _check(self, rc: int) -> None:
        if rc:
            raise_error(rc, self._control._host._hp)

    # -- Pixels --

    def read(self) -> Frame:
        """Delivers the pending messages and paints, then the pixels and what
        changed since the last read (all of it the first time)."""
        c = _capi.Frame()
        self._check(_lib.tessel_surface_read(self._h(), byref(c)))
        return self._frame.update(c)

    @property
    def on_damage(self) -> Optional[Callable[[], Any]]:
        """Called (with no arguments) when there is something new to show, at
        most once between two reads: schedule a repaint that calls read().
        It runs inside tessel's calls and must not call into tessel."""
        return self._on_damage

    @on_damage.setter
    def on_damage(self, callback: Optional[Callable[[], Any]]) -> None:
        fn = _capi.NOTIFY_FN(lambda user: callback()) if callback is not None else _capi.NOTIFY_FN()
        self._check(_lib.tessel_surface_on_damage(self._h(), fn, None))
        self._damage_fn = fn
        self._on_damage = callback

    @property
    def scale(self) -> int:
        """The device scale, 1 to 4 (a window's device pixel ratio): the frame
        is that many times larger, drawn at that resolution (art made for the
        scale, labels rasterised at scale times their size)."""
        scale = c_int()
        self._check(_lib.tessel_surface_scale(self._h(), byref(scale)))
        return scale.value

    @scale.setter
    def scale(self, scale: int) -> None:
        self._check(_lib.tessel_surface_set_scale(self._h(), int(scale)))

    # -- Input --

    def move(self, x: int, y: int) -> None:
        """The pointer moved to (x, y) on the surface."""
        self._check(_lib.tessel_surface_move(self._h(), x, y))

    def down(self, x: int, y: int, button: str = "left") -> None:
        """A press at (x, y); it holds the pointer for this control until the release."""
        self._check(_lib.tessel_surface_down(self._h(), x, y, mouse_button(button)))

    def up(self, x: int, y: int, button: str = "left") -> None:
        self._check(_lib.tessel_surface_up(self._h(), x, y, mouse_button(button)))

    def leave(self) -> None:
        """The pointer left the surface."""
        self._check(_lib.tessel_surface_leave(self._h()))

    def modifiers(self, shift: bool = False, ctrl: bool = False) -> None:
        """The modifier keys of later pointer input."""
        self._check(_lib.tessel_surface_modifiers(self._h(), 1 if shift else 0, 1 if ctrl else 0))

    def place(self, x: int, y: int, screen_width: int, screen_height: int) -> None:
        """Where the surface's corner is on the screen, and the screen's size:
        the tooltip is placed against them (by default (0, 0) on 1024 x 768)."""
        self._check(_lib.tessel_surface_place(self._h(), x, y, screen_width, screen_height))

    # -- The keyboard --

    def key(self, name: str) -> bool:
        """A key for this control alone, by the names of Host.key (MisuseError
        for another name): the program keeps its own focus chain and the
        control is one stop on it. True when the key was used; False when it
        was not (Tab or Shift+Tab leaving the control, Tab into a control with
        nothing to focus, a key while the control has no focus): the program
        then hands its focus on. Handlers may run inside (Space, Enter)."""
        used = c_int()
        self._check(_lib.tessel_surface_key(self._h(), name.encode("utf-8"), byref(used)))
        return bool(used.value)

    def focus_out(self) -> None:
        """The program moved its focus elsewhere: the control's button loses
        the keyboard focus and its ring."""
        self._check(_lib.tessel_surface_focus_out(self._h()))

    def set_visible_size(self, width: int = -1, height: int = -1) -> None:
        """How much of the surface the program shows from its top-left
        corner, when less than the whole (a widget narrower than its
        toolbar): buttons not wholly inside are out of the keyboard's reach
        and a focused button it cuts hands the focus on; -1 for a side shows
        all of it (the default). MisuseError for a side below -1."""
        self._check(_lib.tessel_surface_set_visible_size(self._h(), width, height))

    # -- The tooltip --

    @property
    def popup(self) -> Popup:
        """Where the tooltip is now, and whether it shows."""
        c = _capi.PopupState()
        self._check(_lib.tessel_surface_popup(self._h(), byref(c)))
        return Popup(c)

    @property
    def on_popup(self) -> Optional[Callable[[Popup], Any]]:
        """Called with a Popup when the tooltip shows, moves, changes or hides;
        it must not call into tessel (show, move or hide a window of your own,
        whose paint calls read_popup())."""
        return self._on_popup

    @on_popup.setter
    def on_popup(self, callback: Optional[Callable[[Popup], Any]]) -> None:
        fn = (_capi.POPUP_FN(lambda user, state: callback(Popup(state.contents))) if callback is not None
              else _capi.POPUP_FN())
        self._check(_lib.tessel_surface_on_popup(self._h(), fn, None))
        self._popup_fn = fn
        self._on_popup = callback

    def read_popup(self) -> Optional[Frame]:
        """The tooltip's pixels as read() gives the control's, or None while it is hidden."""
        c = _capi.Frame()
        self._check(_lib.tessel_surface_read_popup(self._h(), byref(c)))
        if c.width == 0:
            self._popup_frame = _Mirror()
            return None
        return self._popup_frame.update(c)

    def __repr__(self) -> str:
        return f"<tessel.Surface of control {self._control._serial}>"


_surfaces: weakref.WeakKeyDictionary = weakref.WeakKeyDictionary()


def surface_of(control: Any) -> Surface:
    """The one Surface of a control, made on first use."""
    found = _surfaces.get(control)
    if found is None:
        found = Surface(control)
        # Refused (MisuseError) for a control that is not a surface host's.
        rc = _lib.tessel_surface_scale(control._h, byref(c_int()))
        if rc:
            raise_error(rc, control._host._hp)
        _surfaces[control] = found
    return found
