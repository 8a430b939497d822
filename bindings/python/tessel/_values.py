"""The values that pass between Python and a control: automation's
arguments and results, pictures, and a button of the accessible view."""
from __future__ import annotations

from ctypes import byref, c_void_p

from . import _capi, _session
from ._capi import lib as _lib
from ._errors import MisuseError, TypeMismatchError

TYPE_CHECKING = False
if TYPE_CHECKING:
    from typing import Any, Sequence, Tuple


class Button:
    """One button of the open form (Control.buttons): kind is "push",
    "toggle" or "radio"; state the control's state code (0 normal, 1
    disabled, 2 on, 3 hidden, 4 static, 5 inactive); rect (x, y, width,
    height) in the control's coordinates; group numbers a radio group (0 for
    others); reacts whether the pointer and the keyboard can click it."""

    __slots__ = ("name", "kind", "state", "on", "group", "rect", "label", "tooltip", "reacts")
    name: str
    kind: str
    state: int
    on: bool
    group: int
    rect: Tuple[int, int, int, int]
    label: str
    tooltip: str
    reacts: bool

    def __init__(self, **fields: Any) -> None:
        for name in self.__slots__:
            setattr(self, name, fields[name])

    def __eq__(self, other: object) -> bool:
        return isinstance(other, Button) and all(getattr(self, n) == getattr(other, n) for n in self.__slots__)

    def __repr__(self) -> str:
        return "Button(" + ", ".join(f"{n}={getattr(self, n)!r}" for n in self.__slots__) + ")"


class Picture:
    """A picture for the control's picture properties (CustomBitmap), made by
    Host.load_picture or read from a property. Freed when the last reference
    goes, or when its host closes."""

    __slots__ = ("_p", "__weakref__")

    def __init__(self) -> None:
        raise TypeError("pictures come from Host.load_picture")

    @classmethod
    def _own(cls, pointer: int) -> Picture:
        picture = object.__new__(cls)
        picture._p = c_void_p(pointer)
        if _session.open_host is not None:
            _session.open_host._pictures.add(picture)
        return picture

    def _release(self) -> None:
        if self._p:
            _lib.tessel_picture_release(self._p)
            self._p = c_void_p()

    def __del__(self) -> None:
        try:
            self._release()
        except Exception:
            pass

    @property
    def width(self) -> int:
        """Width in pixels (0 once freed)."""
        return _lib.tessel_picture_width(self._p)

    @property
    def height(self) -> int:
        """Height in pixels (0 once freed)."""
        return _lib.tessel_picture_height(self._p)

    @property
    def handle(self) -> int:
        """The bitmap handle the picture holds."""
        return _lib.tessel_picture_handle(self._p)

    def __repr__(self) -> str:
        return f"<tessel picture {self.width}x{self.height}>" if self._p else "<tessel picture (freed)>"


def _type_name(value: Any) -> str:
    return type(value).__name__


def pack(args: Sequence[Any], member: str) -> Any:
    """The arguments as an array of tessel_value (which keeps their bytes)."""
    values = (_capi.Value * len(args))()
    for i, a in enumerate(args):
        v = values[i]
        if a is True or a is False:
            v.kind = _capi.BOOLEAN
            v.integer = 1 if a else 0
        elif isinstance(a, int):
            if not -(1 << 63) <= a < (1 << 63):
                raise TypeMismatchError(f"Type mismatch: {member}: argument {i + 1} is too large", _capi.TYPE)
            v.kind = _capi.INTEGER
            v.integer = a
        elif isinstance(a, str):
            data = a.encode("utf-8")
            v.kind = _capi.STRING
            v.string = data
            v.length = len(data)
        elif isinstance(a, float):
            v.kind = _capi.REAL
            v.real = a
        elif a is None:
            v.kind = _capi.EMPTY
        elif isinstance(a, Picture):
            v.kind = _capi.PICTURE
            v.picture = a._p
        elif isinstance(a, bytes):
            v.kind = _capi.STRING
            v.string = a
            v.length = len(a)
        else:
            raise TypeMismatchError(f"Type mismatch: {member}: argument {i + 1} is a {_type_name(a)}, "
                                    f"which automation cannot carry", _capi.TYPE)
    return values


def unpack(v: Any) -> Any:
    """A value handed out by the library, as Python holds it."""
    kind = v.kind
    if kind == _capi.INTEGER:
        return v.integer
    if kind == _capi.STRING:
        s = v.string
        return s.decode("utf-8", "replace") if s else ""
    if kind == _capi.BOOLEAN:
        return v.integer != 0
    if kind == _capi.EMPTY:
        return None
    if kind == _capi.REAL:
        return v.real
    if kind == _capi.PICTURE:
        if not v.picture:
            return None
        return Picture._own(_lib.tessel_picture_retain(v.picture))
    return None


# One result for every call: each call reads it before the next can write it.
result = _capi.Value()
result_ref = byref(result)

MOUSE_BUTTONS = {"left": _capi.LEFT, "right": _capi.RIGHT, "middle": _capi.MIDDLE}


def mouse_button(button: str) -> int:
    """The C interface's code of "left", "right" or "middle"."""
    try:
        return MOUSE_BUTTONS[button]
    except (KeyError, TypeError):
        raise MisuseError(f'a mouse button is "left", "right" or "middle", not {button!r}', _capi.MISUSE) from None
