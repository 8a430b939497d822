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

One Host is open at a time in a process; it and its controls belong to the
thread that opened it. The library is found as tessel._capi describes
(TESSEL_LIBRARY or TESSEL_BUILD_DIR for a build tree).
"""
from __future__ import annotations

import ctypes
import sys
import weakref
from ctypes import POINTER, byref, c_char_p, c_int, c_uint32, c_uint64, c_void_p
from . import _capi
from ._capi import lib as _lib
from ._surface import Frame, Popup, Surface
from ._surface import surface_of as _surface_of

# The hints need typing only for a type checker: importing it would cost
# every start-up a few milliseconds.
TYPE_CHECKING = False
if TYPE_CHECKING:
    from typing import Any, Callable, Iterable, List, Mapping, Optional, Sequence, Tuple

__all__ = [
    "Host", "Control", "Picture", "Surface", "Frame", "Popup", "version", "library_path",
    "TesselError", "MisuseError", "DestroyedError", "UnknownMemberError", "TypeMismatchError",
    "ReadOnlyError", "ArgumentError", "AutomationError", "HandlerError",
]

# [SECTION] Errors
# [SECTION] Values
# [SECTION] Controls
# [SECTION] The host
# [SECTION] Constants of the type library


def version() -> str:
    """The version of the libtessel in use, such as "1.0.0"."""
    return _lib.tessel_version().decode()


def library_path() -> str:
    """The libtessel file this package loaded (or tried to)."""
    return _capi.library_path()


# ============================================================================
# [SECTION] Errors
# ============================================================================


class TesselError(Exception):
    """A failure reported by the host or a control.

    ``code`` is the C interface's result code, ``status`` the automation
    status behind it (0x80020006 for an unknown name, ...) or 0."""

    def __init__(self, message: str, code: int = _capi.ERROR, status: int = 0) -> None:
        super().__init__(message)
        self.code = code
        self.status = status & 0xFFFFFFFF


class MisuseError(TesselError, ValueError):
    """A value out of range or a call at the wrong time."""


class DestroyedError(TesselError):
    """The control was destroyed, or its host closed."""


class UnknownMemberError(TesselError, AttributeError):
    """The control has no member of that name (or none of that kind)."""


class TypeMismatchError(TesselError, TypeError):
    """A value the member cannot take."""


class ReadOnlyError(TesselError, AttributeError):
    """A property that can only be read."""


class ArgumentError(TesselError, TypeError):
    """The wrong number of arguments, or one that the control refuses."""


class AutomationError(TesselError):
    """Any other failure that the control reports."""


class HandlerError(TesselError):
    """A step was ended by a callback outside Python."""


_ERRORS = {
    _capi.MISUSE: MisuseError, _capi.NOMEM: TesselError, _capi.DESTROYED: DestroyedError,
    _capi.UNKNOWN: UnknownMemberError, _capi.TYPE: TypeMismatchError, _capi.READONLY: ReadOnlyError,
    _capi.ARGUMENTS: ArgumentError, _capi.AUTOMATION: AutomationError, _capi.ABORT: HandlerError,
}

# The host that is open (one at a time): callbacks find their handlers here.
_open_host: Optional[Host] = None


def _raise(rc: int, host_handle: Any = None) -> None:
    """Raises what a failed call left: the handler's exception when a Python
    handler ended the step, else the error the library describes."""
    host = _open_host
    pending = None
    if host is not None:
        pending, host._pending = host._pending, None
    if rc == _capi.ABORT and pending is not None:
        raise pending
    message = _lib.tessel_errmsg(host_handle).decode("utf-8", "replace")
    status = _lib.tessel_errstatus(host_handle)
    raise _ERRORS.get(rc, TesselError)(message, rc, status)


# ============================================================================
# [SECTION] Values
# ============================================================================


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
        if _open_host is not None:
            _open_host._pictures.add(picture)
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


def _pack(args: Sequence[Any], member: str) -> Any:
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


def _unpack(v: Any) -> Any:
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
_result = _capi.Value()
_result_ref = byref(_result)

# ============================================================================
# [SECTION] Controls
# ============================================================================


class _ClassInfo:
    """What the control tables of one class said of each spelling, shared by
    every control of the class: lower-cased name -> (member, kind, name) or
    None for no such member."""

    def __init__(self) -> None:
        self.members: dict = {}


def _arity(handler: Callable[..., Any]) -> Optional[int]:
    """How many positional arguments a handler takes, or None for any number."""
    import inspect  # only where a handler is bound

    try:
        parameters = inspect.signature(handler).parameters.values()
    except (TypeError, ValueError):
        return None
    count = 0
    for p in parameters:
        if p.kind == p.VAR_POSITIONAL:
            return None
        if p.kind in (p.POSITIONAL_ONLY, p.POSITIONAL_OR_KEYWORD):
            count += 1
    return count


def _make_method(member: c_void_p, name: str) -> Callable[..., Any]:
    invoke = _capi.invoke
    result_ref = _result_ref
    result = _result

    def method(self: Control, *args: Any) -> Any:
        if args:
            rc = invoke(self._h, member, 0, _pack(args, name), len(args), result_ref)
        else:
            rc = invoke(self._h, member, 0, None, 0, result_ref)
        if rc:
            _raise(rc, self._host._hp)
        kind = result.kind
        if kind == 2:  # the common case first: an integer
            return result.integer
        return _unpack(result)

    method.__name__ = method.__qualname__ = name
    method.__doc__ = f"The control's method {name}."
    return method


def _make_property(member: c_void_p, name: str) -> property:
    invoke = _capi.invoke

    def get(self: Control) -> Any:
        rc = invoke(self._h, member, 1, None, 0, _result_ref)
        if rc:
            _raise(rc, self._host._hp)
        return _unpack(_result)

    def put(self: Control, value: Any) -> None:
        rc = invoke(self._h, member, 2, _pack((value,), name), 1, None)
        if rc:
            _raise(rc, self._host._hp)

    return property(get, put, doc=f"The control's property {name}.")


def _make_event(name: str) -> property:
    key = name.encode()

    def get(self: Control) -> Any:
        bound = self._handlers.get(key)
        return bound[0] if bound else None

    def put(self: Control, handler: Any) -> None:
        self._bind(name, handler)

    return property(get, put, doc=f"The handler of the control's event {name}, or None.")


class Control:
    """A control on the host's form, made by Host.control.

    Its automation members are attributes, found by name in any case:
    ``c.AddButton("Play", "2,play.bmp,10,4")``, ``c.BitmapPath = "art"``,
    ``c.ButtonPress = handler``. Reading an event gives its handler or None.
    After Host.destroy every member raises DestroyedError."""

    __slots__ = ("_h", "_host", "_serial", "_handlers", "__weakref__")
    _info: _ClassInfo

    def __init__(self) -> None:
        raise TypeError("controls come from Host.control")

    # -- Python-side attributes (lower case, so they never meet a member) --

    @property
    def alive(self) -> bool:
        """Whether the control is still alive."""
        return bool(self._h) and _lib.tessel_control_alive(self._h) != 0

    @property
    def serial(self) -> int:
        """The control's creation number within its host, from 1."""
        return self._serial

    @property
    def host(self) -> Host:
        return self._host

    def surface(self) -> Surface:
        """The control's frame buffer and input (a surface host's control
        only: MisuseError otherwise)."""
        if not self.alive:
            raise DestroyedError("the control is destroyed (surface)", _capi.DESTROYED)
        return _surface_of(self)

    def buttons(self) -> List[Button]:
        """The open form's buttons in reading order (top to bottom, then left
        to right) as assistive technology sees them; [] while no form is open."""
        if not self.alive:
            raise DestroyedError("the control is destroyed (buttons)", _capi.DESTROYED)
        out = POINTER(_capi.Button)()
        count = c_int()
        rc = _lib.tessel_buttons(self._h, byref(out), byref(count))
        if rc:
            _raise(rc, self._host._hp)
        kinds = {_capi.PUSH: "push", _capi.TOGGLE: "toggle", _capi.RADIO: "radio"}
        return [Button(name=b.name.decode("utf-8"), kind=kinds.get(b.kind, "push"), state=b.state, on=bool(b.on),
                       group=b.group, rect=(b.rect.x, b.rect.y, b.rect.width, b.rect.height),
                       label=b.label.decode("utf-8"), tooltip=b.tooltip.decode("utf-8"), reacts=bool(b.reacts))
                for b in (out[i] for i in range(count.value))]

    def on_buttons_changed(self, handler: Optional[Callable[[], Any]]) -> None:
        """Calls handler() after each step in which buttons() would give
        something else (a form opened; a button's state, on flag, label,
        tooltip or position changed); None unbinds. What the handler raises
        goes to sys.unraisablehook: the step that caused the change is over."""
        if not self.alive:
            raise DestroyedError("the control is destroyed (on_buttons_changed)", _capi.DESTROYED)
        handlers = self._host._buttons_handlers
        if handler is None:
            handlers.pop(self._serial, None)
            rc = _lib.tessel_on_buttons_changed(self._h, _capi.NOTIFY_FN(), None)
        else:
            handlers[self._serial] = handler
            rc = _lib.tessel_on_buttons_changed(self._h, _buttons_changed_callback, self._serial)
        if rc:
            _raise(rc, self._host._hp)

    def on(self, event: str, handler: Optional[Callable[..., Any]] = None) -> Any:
        """Binds handler to the named event; without a handler, a decorator::

            @c.on("ButtonPress")
            def pressed(name, index): ...
        """
        if handler is not None:
            self._bind(event, handler)
            return handler

        def decorate(function: Callable[..., Any]) -> Callable[..., Any]:
            self._bind(event, function)
            return function

        return decorate

    # -- Members by name --

    def _lookup(self, name: str) -> Tuple[Any, int, str]:
        info = type(self)._info
        key = name.lower()
        try:
            found = info.members[key]
        except KeyError:
            member = c_void_p()
            kind = c_int()
            rc = _lib.tessel_find(self._h, name.encode("utf-8"), byref(member), byref(kind))
            if rc == _capi.UNKNOWN:
                found = None
            elif rc:
                _raise(rc, self._host._hp)
            else:
                found = (member, kind.value, _lib.tessel_member_name(member).decode())
            info.members[key] = found
        if found is None:
            raise UnknownMemberError(f"Unknown name: {name}", _capi.UNKNOWN, 0x80020006)
        return found

    def _descriptor(self, name: str) -> Any:
        """Makes the class attribute for a spelling, so that its next use
        costs only Python's own attribute lookup."""
        member, kind, canonical = self._lookup(name)
        cls = type(self)
        if kind == _capi.METHOD:
            made: Any = _make_method(member, canonical)
        elif kind == _capi.EVENT:
            made = _make_event(canonical)
        else:
            made = _make_property(member, canonical)
        setattr(cls, name, made)
        return made

    def __getattr__(self, name: str) -> Any:
        if name.startswith("_"):
            raise AttributeError(name)
        if not self.alive:
            raise DestroyedError(f"the control is destroyed ({name})", _capi.DESTROYED)
        return self._descriptor(name).__get__(self, type(self))

    def __setattr__(self, name: str, value: Any) -> None:
        if name.startswith("_"):
            object.__setattr__(self, name, value)
            return
        made = type(self).__dict__.get(name)
        if made is None:
            if not self.alive:
                raise DestroyedError(f"the control is destroyed ({name})", _capi.DESTROYED)
            made = self._descriptor(name)
        if not isinstance(made, property):
            raise UnknownMemberError(f"{made.__name__} is a method, not a property", _capi.UNKNOWN, 0x80020003)
        made.__set__(self, value)

    def _bind(self, event: str, handler: Optional[Callable[..., Any]]) -> None:
        if handler is not None and not callable(handler):
            raise TypeMismatchError(f"an event handler is a callable (or None to unbind): {event}", _capi.TYPE)
        if not self.alive:
            raise DestroyedError(f"the control is destroyed ({event})", _capi.DESTROYED)
        _member, kind, canonical = self._lookup(event)
        if kind != _capi.EVENT:
            raise UnknownMemberError(f"Unknown name: {event}", _capi.UNKNOWN, 0x80020006)
        key = canonical.encode()
        if handler is None:
            rc = _lib.tessel_on(self._h, key, _capi.EVENT_FN(), None)
            self._handlers.pop(key, None)
        else:
            rc = _lib.tessel_on(self._h, key, _event_callback, self._serial)
            self._handlers[key] = (handler, _arity(handler))
        if rc:
            _raise(rc, self._host._hp)

    def __repr__(self) -> str:
        return f"<tessel control {self._serial}{'' if self.alive else ' (destroyed)'}>"

    def __del__(self) -> None:
        try:
            if self._h:
                _lib.tessel_control_free(self._h)
                self._h = c_void_p()
        except Exception:
            pass


def _class_for(host: Host, key: Optional[int]) -> type:
    """The subclass for the controls of one class (by the library's class
    key), holding the attributes made for the spellings used so far. It is the
    host's: what the library found for it is valid until the host closes."""
    cls = host._classes.get(key)
    if cls is None:
        cls = type("Control", (Control,), {"__slots__": (), "__module__": __name__, "__doc__": Control.__doc__})
        cls._info = _ClassInfo()
        host._classes[key] = cls
    return cls


def _keep_exception(host: Host, error: BaseException) -> int:
    if host._pending is None:
        host._pending = error
    return 1


@_capi.EVENT_FN
def _event_callback(user: Optional[int], event: bytes, args: Any, nargs: int) -> int:
    host = _open_host
    if host is None:
        return 0
    host._depth += 1
    try:
        control = host._controls.get(user)
        if control is None:
            return 0
        bound = control._handlers.get(event)
        if bound is None:
            return 0
        handler, arity = bound
        count = nargs if arity is None else min(nargs, arity)
        handler(*[_unpack(args[i]) for i in range(count)])
        return 0
    except BaseException as error:  # noqa: B036 - SystemExit and KeyboardInterrupt end the step too
        return _keep_exception(host, error)
    finally:
        host._depth -= 1


@_capi.NOTIFY_FN
def _buttons_changed_callback(user: Optional[int]) -> None:
    host = _open_host
    handler = host._buttons_handlers.get(user) if host is not None else None
    if handler is None:
        return
    try:
        handler()
    except Exception as error:
        sys.unraisablehook(_Unraisable(error, handler))


class _Unraisable:
    """What sys.unraisablehook takes: the exception and the callable that raised it."""

    def __init__(self, error: BaseException, handler: Any) -> None:
        self.exc_type = type(error)
        self.exc_value = error
        self.exc_traceback = error.__traceback__
        self.err_msg = "Exception in a tessel on_buttons_changed handler"
        self.object = handler


@_capi.MESSAGE_BOX_FN
def _message_box_callback(user: Optional[int], text: bytes, answered: Any) -> int:
    host = _open_host
    if host is None or host._box_handler is None:
        return 0
    host._depth += 1
    try:
        host._box_handler(text.decode("utf-8", "replace"))
        return 0
    except BaseException as error:  # noqa: B036
        return _keep_exception(host, error)
    finally:
        host._depth -= 1


# ============================================================================
# [SECTION] The host
# ============================================================================

_BUTTONS = {"left": _capi.LEFT, "right": _capi.RIGHT, "middle": _capi.MIDDLE}


class Host:
    """The host: a screen, a clock, the form that controls live on, and the
    objects the host makes for its controls. Use it as a context manager, or
    call close().

    headless: True for a virtual screen and a clock that only wait() moves;
    False for real windows on the desktop (TesselError when none can be had);
    None (the default) for the desktop when a display is named in the
    environment. screen and depth (32, or 8 for a palette screen) are the
    virtual screen's. drives maps drive letters to folders ({"C": "/srv/art"})
    for bitmap names such as "C:\\art\\play.bmp". quiet keeps message boxes
    from being printed to standard error as "message box: TEXT".
    surface=True makes a surface host (see Surfaces above): headless is not
    looked at. registry names the registry file that ProgIDs are looked up in
    (None: $TESSEL_REGISTRY, else ~/.local/share/tessel/registry.reg).
    """

    def __init__(self, headless: Optional[bool] = None, screen: Tuple[int, int] = (1024, 768), depth: int = 32,
                 drives: Optional[Mapping[str, str]] = None, quiet: bool = False, surface: bool = False,
                 registry: Optional[str] = None) -> None:
        global _open_host
        self._hp = c_void_p()
        self._controls: dict = {}
        self._classes: dict = {}
        self._pictures: weakref.WeakSet = weakref.WeakSet()
        self._pending: Optional[BaseException] = None
        self._box_handler: Optional[Callable[[str], Any]] = None
        self._buttons_handlers: dict = {}
        self._depth = 0  # handlers running now: the host may not close
        if _open_host is not None:
            raise MisuseError("a host is already open in this process", _capi.MISUSE)
        options = _capi.HostOptions()
        options.backend = _capi.AUTO if headless is None else (_capi.HEADLESS if headless else _capi.DESKTOP)
        if surface:
            options.backend = _capi.SURFACE
        self._timers_fn = _capi.NOTIFY_FN()
        self._log_fn = _capi.LOG_FN()
        self._on_timers: Optional[Callable[[], Any]] = None
        self._on_log: Optional[Callable[[int, str], Any]] = None
        _lib.tessel_set_registry(registry.encode("utf-8") if registry else None)
        options.width, options.height = screen
        options.depth = depth
        options.quiet = 1 if quiet else 0
        entries = [f"{letter}={folder}".encode("utf-8") for letter, folder in (drives or {}).items()]
        drive_array = (c_char_p * max(1, len(entries)))(*entries)
        options.drives = drive_array
        options.drive_count = len(entries)
        rc = _lib.tessel_host_open(byref(options), byref(self._hp))
        if rc:
            _raise(rc, None)
        _open_host = self

    # -- Lifetime --

    def close(self) -> None:
        """Destroys every control left, the form and every object the host
        made. Pictures still referenced are freed. Calling it again does nothing."""
        global _open_host
        if not self._hp:
            return
        # Refused before anything is let go.
        if self._depth > 0:
            raise MisuseError("the host cannot close inside one of its handlers", _capi.MISUSE)
        for picture in list(self._pictures):
            picture._release()
        rc = _lib.tessel_host_close(self._hp)
        if rc:
            _raise(rc, self._hp)
        self._hp = c_void_p()
        self._controls.clear()
        for cls in self._classes.values():
            cls._info.members.clear()
        if _open_host is self:
            _open_host = None

    def __enter__(self) -> Host:
        return self

    def __exit__(self, *exc: Any) -> None:
        self.close()

    def __del__(self) -> None:
        try:
            self.close()
        except Exception:
            pass

    def _check(self, rc: int) -> None:
        if rc:
            _raise(rc, self._hp)

    def _live(self) -> c_void_p:
        if not self._hp:
            raise MisuseError("the host is closed", _capi.MISUSE)
        return self._hp

    @property
    def headless(self) -> bool:
        return _lib.tessel_host_headless(self._live()) != 0

    @property
    def screen(self) -> Tuple[int, int]:
        """The screen's size (width, height)."""
        w, h = c_int(), c_int()
        self._check(_lib.tessel_screen_size(self._live(), byref(w), byref(h)))
        return w.value, h.value

    def resources(self) -> dict:
        """What is alive: this host's controls, the process's automation
        objects and graphics objects (for checking that nothing leaks)."""
        counts = _capi.Resources()
        self._check(_lib.tessel_host_resources(self._live(), byref(counts)))
        return {"controls": counts.controls, "objects": counts.objects, "gdi_objects": counts.gdi_objects}

    # -- Controls and the form --

    def form(self, x: int = 0, y: int = 0, width: Optional[int] = None, height: Optional[int] = None,
             title: str = "") -> None:
        """Places the form (screen coordinates) and sets its title; by default
        it is at (0, 0) and as large as the screen. Call it before control()."""
        w, h = self.screen
        self._check(_lib.tessel_form(self._live(), x, y, w if width is None else width,
                                     h if height is None else height, title.encode("utf-8")))

    def control(self, x: int = 0, y: int = 0, width: int = -1, height: int = -1, user_mode: bool = True,
                props: Optional[str] = None, progid: Optional[str] = None, module: Optional[str] = None) -> Control:
        """A new control at (x, y) on the form, width × height (-1: its own
        extent), made by its module's class factory: without progid the
        TESSEL.OCX installed with the library, with progid the module that
        `tessel register` recorded, or the module file named by module.
        props names a property bag file (written by save()) to load."""
        options = _capi.ControlOptions()
        options.x, options.y, options.width, options.height = x, y, width, height
        options.user_mode = 1 if user_mode else 0
        options.props = props.encode("utf-8") if props else None
        options.progid = progid.encode("utf-8") if progid else None
        options.module = module.encode("utf-8") if module else None
        handle = c_void_p()
        rc = _lib.tessel_control_create(self._live(), byref(options), byref(handle))
        if rc:
            _raise(rc, self._hp)
        cls = _class_for(self, _lib.tessel_control_class(handle))
        control = object.__new__(cls)
        object.__setattr__(control, "_h", handle)
        object.__setattr__(control, "_host", self)
        object.__setattr__(control, "_serial", _lib.tessel_control_serial(handle))
        object.__setattr__(control, "_handlers", {})
        self._controls[control._serial] = control
        return control

    def destroy(self, control: Control) -> None:
        """Destroys the control now, or, inside its own event, once its code
        returns. Its handlers are forgotten."""
        if not isinstance(control, Control):
            raise MisuseError("destroy takes a tessel control", _capi.MISUSE)
        self._controls.pop(control._serial, None)
        control._handlers.clear()
        self._check(_lib.tessel_control_destroy(control._h))

    def save(self, control: Control, path: str) -> None:
        """Writes the control's persisted properties as a property bag file."""
        self._check(_lib.tessel_control_save(control._h, path.encode("utf-8")))

    # -- Input and time --
    # Each first delivers the pending messages and paints, and delivers what
    # its own step caused before it returns.

    def idle(self) -> None:
        """Delivers the pending messages and paints."""
        self._check(_lib.tessel_idle(self._live()))

    def move(self, x: int, y: int) -> None:
        """Moves the pointer to a screen point; the window under it gets the move."""
        self._check(_lib.tessel_move(self._live(), x, y))

    def down(self, button: str = "left") -> None:
        """Presses "left", "right" or "middle" where the pointer is."""
        self._check(_lib.tessel_down(self._live(), self._button(button)))

    def up(self, button: str = "left") -> None:
        """Releases "left", "right" or "middle" where the pointer is."""
        self._check(_lib.tessel_up(self._live(), self._button(button)))

    def click(self, x: int, y: int) -> None:
        """A move, a left press and a left release at a screen point."""
        self._check(_lib.tessel_click(self._live(), x, y))

    def keys(self, shift: bool = False, ctrl: bool = False) -> None:
        """The modifier keys of later mouse messages."""
        self._check(_lib.tessel_keys(self._live(), 1 if shift else 0, 1 if ctrl else 0))

    def key(self, name: str) -> None:
        """A key for the keyboard focus: "Tab", "Shift+Tab", "Left", "Right",
        "Up", "Down", "Home", "End", "Space", "Enter" or "Escape" (MisuseError
        for another name). Tab enters the next control at its first reacting
        button, arrows, Home and End move among its reacting buttons in
        reading order, Space and Enter click the focused one through
        PressButton (its handlers run inside), Escape hides the focus ring."""
        self._check(_lib.tessel_key(self._live(), name.encode("utf-8")))

    def focus(self) -> Optional[Tuple[Control, str, bool]]:
        """Where the keyboard focus is: (control, button name, whether the ring
        shows), or None when no button has it."""
        serial, ring = c_int(), c_int()
        button = c_char_p()
        self._check(_lib.tessel_focus(self._live(), byref(serial), byref(button), byref(ring)))
        control = self._controls.get(serial.value)
        if not serial.value or control is None:
            return None
        return control, button.value.decode("utf-8"), bool(ring.value)

    def wait(self, ms: int) -> None:
        """Lets ms milliseconds pass, delivering each timer tick that falls due."""
        self._check(_lib.tessel_wait(self._live(), ms))

    def now(self) -> int:
        """The host clock's time in milliseconds."""
        ms = c_uint64()
        self._check(_lib.tessel_now(self._live(), byref(ms)))
        return ms.value

    def run(self) -> None:
        """The desktop's event loop: returns when the form is closed, quit() is
        called or a handler raises (raised again here). Headless it returns at once."""
        self._check(_lib.tessel_run(self._live()))

    def quit(self) -> None:
        """Makes run() return."""
        self._check(_lib.tessel_quit(self._live()))

    @staticmethod
    def _button(button: str) -> int:
        try:
            return _BUTTONS[button]
        except (KeyError, TypeError):
            raise MisuseError(f'a mouse button is "left", "right" or "middle", not {button!r}', _capi.MISUSE) from None

    # -- The screen --

    def pixel(self, x: int, y: int) -> Optional[int]:
        """The colour shown at a screen point, as 0x00BBGGRR, after composition
        (the form, its controls, tooltips); None outside the screen."""
        color = c_uint32()
        self._check(_lib.tessel_pixel(self._live(), x, y, byref(color)))
        return None if color.value == 0xFFFFFFFF else color.value

    def snapshot(self, path: str) -> None:
        """Writes the screen as a PNG file."""
        self._check(_lib.tessel_snapshot(self._live(), path.encode("utf-8")))

    # -- Message boxes --

    def messages(self) -> list:
        """The texts of the message boxes shown so far, oldest first.

        Only the latest are kept, so that a long-running host does not grow:
        at most 1000 texts, and no more of them than fit in 256 KiB together
        (the newest is kept whatever its length); the oldest go first. Every
        box of a long run reaches on_message_box and the log."""
        count = c_int()
        self._check(_lib.tessel_message_count(self._live(), byref(count)))
        texts = []
        text = c_char_p()
        for i in range(count.value):
            self._check(_lib.tessel_message(self._hp, i, byref(text)))
            texts.append(text.value.decode("utf-8", "replace"))
        return texts

    @property
    def on_message_box(self) -> Optional[Callable[[str], Any]]:
        """Called with a box's text while it is open; the box closes when it
        returns. None for no handler (headless boxes close at once)."""
        return self._box_handler

    @on_message_box.setter
    def on_message_box(self, handler: Optional[Callable[[str], Any]]) -> None:
        if handler is not None and not callable(handler):
            raise TypeMismatchError("a message-box handler is a callable (or None)", _capi.TYPE)
        self._box_handler = handler
        self._check(_lib.tessel_on_message_box(self._live(), _message_box_callback if handler else _capi.MESSAGE_BOX_FN(),
                                               None))

    # -- Pictures, bitmaps, palettes and modules --

    def load_picture(self, path: str) -> Picture:
        """A picture from a bitmap file, for CustomBitmap."""
        pointer = c_void_p()
        self._check(_lib.tessel_load_picture(self._live(), path.encode("utf-8"), byref(pointer)))
        return Picture._own(pointer.value)

    def load_bitmap(self, path: str) -> int:
        """A bitmap handle from a bitmap file, for SetCustomBitmapHandle; free
        it with delete_object (the host frees what is left when it closes)."""
        handle = c_uint32()
        self._check(_lib.tessel_load_bitmap(self._live(), path.encode("utf-8"), byref(handle)))
        return handle.value

    def delete_object(self, handle: int) -> bool:
        """Deletes a bitmap or palette; False for a handle that is no live object."""
        if not 0 <= handle <= 0xFFFFFFFF:
            return False
        return _lib.tessel_delete_object(self._live(), handle) == _capi.OK

    def create_palette(self, colors: Iterable[Sequence[int]]) -> int:
        """A palette handle from 1 to 256 (r, g, b) triples, for
        SetCustomColorPaletteHandle."""
        packed = []
        for i, color in enumerate(colors):
            r, g, b = color
            if not all(isinstance(c, int) and 0 <= c <= 255 for c in (r, g, b)):
                raise MisuseError(f"colour {i + 1}: r, g and b are integers from 0 to 255", _capi.MISUSE)
            packed.append(r | g << 8 | b << 16)
        array = (c_uint32 * max(1, len(packed)))(*packed)
        handle = c_uint32()
        self._check(_lib.tessel_create_palette(self._live(), array, len(packed), byref(handle)))
        return handle.value

    def load_module(self, folder: str) -> int:
        """A folder of NAME.bmp files as a module instance, for hInstanceBitmapResource."""
        instance = c_uint32()
        self._check(_lib.tessel_load_module(self._live(), folder.encode("utf-8"), byref(instance)))
        return instance.value

    # -- Time from the program's loop (surface hosts) --

    def next_timer(self) -> Optional[int]:
        """When (on now()'s clock, the monotonic clock) the earliest timer
        falls due, or None when no timer runs: call run_timers() then."""
        pending, due = c_int(), c_uint64()
        self._check(_lib.tessel_next_timer(self._live(), byref(pending), byref(due)))
        return due.value if pending.value else None

    def run_timers(self) -> None:
        """Delivers every timer tick due by now, with what it causes."""
        self._check(_lib.tessel_run_timers(self._live()))

    @property
    def on_timers_changed(self) -> Optional[Callable[[], Any]]:
        """Called (no arguments) when next_timer() changes: move your own
        single-shot timer. It must not call into tessel."""
        return self._on_timers

    @on_timers_changed.setter
    def on_timers_changed(self, callback: Optional[Callable[[], Any]]) -> None:
        fn = _capi.NOTIFY_FN(lambda user: callback()) if callback is not None else _capi.NOTIFY_FN()
        self._check(_lib.tessel_on_timers_changed(self._live(), fn, None))
        self._timers_fn = fn
        self._on_timers = callback

    # -- The log --

    @property
    def on_log(self) -> Optional[Callable[[int, str], Any]]:
        """Called with (level, text) for each message box's text (logging.INFO),
        each error a control reports (logging.ERROR) and each warning of the
        host (logging.WARNING), instead of standard error; None restores it."""
        return self._on_log

    @on_log.setter
    def on_log(self, callback: Optional[Callable[[int, str], Any]]) -> None:
        levels = {0: 20, 1: 30, 2: 40}  # the logging module's INFO, WARNING, ERROR
        fn = (_capi.LOG_FN(lambda user, level, text: callback(levels.get(level, 40), text.decode("utf-8", "replace")))
              if callback is not None else _capi.LOG_FN())
        self._check(_lib.tessel_on_log(self._live(), fn, None))
        self._log_fn = fn
        self._on_log = callback


# ============================================================================
# [SECTION] Constants of the type library
# ============================================================================

_constants: Optional[dict] = None


def _load_constants() -> dict:
    global _constants
    if _constants is not None:
        return _constants
    import enum

    listing: list = []

    @_capi.CONSTANT_FN
    def collect(user: Any, enumeration: bytes, constant: bytes, value: int) -> int:
        listing.append((enumeration.decode(), constant.decode(), value))
        return 0

    found: dict = {}
    if _lib.tessel_enumerations(None, collect, None) == _capi.OK:
        groups: dict = {}
        for enumeration, constant, value in listing:
            groups.setdefault(enumeration, []).append((constant, value))
        for enumeration, members in groups.items():
            kind = enum.IntEnum(enumeration, members, module=__name__)
            found[enumeration] = kind
            for constant, _value in members:
                found[constant] = kind[constant]
    _constants = found
    return found


def __getattr__(name: str) -> Any:
    # The type library's constants and enumerations, in any case.
    if name.startswith("__"):
        raise AttributeError(name)
    constants = _load_constants()
    if name in constants:
        return constants[name]
    lowered = name.lower()
    for key, value in constants.items():
        if key.lower() == lowered:
            return value
    raise AttributeError(f"module 'tessel' has no attribute {name!r} (and the type library no constant of that name)")
