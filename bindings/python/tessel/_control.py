"""Controls: their automation members found by name and made into Python
attributes, their events bound to Python handlers, and the callbacks through
which the library reaches those handlers."""
from __future__ import annotations

from ctypes import POINTER, byref, c_int, c_void_p

from . import _capi, _session, _values
from ._capi import lib as _lib
from ._errors import DestroyedError, TypeMismatchError, UnknownMemberError, raise_error
from ._surface import Surface, surface_of
from ._values import Button, pack, unpack

TYPE_CHECKING = False
if TYPE_CHECKING:
    from typing import Any, Callable, List, Optional, Tuple

    from ._host import Host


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
    result_ref = _values.result_ref
    result = _values.result

    def method(self: Control, *args: Any) -> Any:
        if args:
            rc = invoke(self._h, member, 0, pack(args, name), len(args), result_ref)
        else:
            rc = invoke(self._h, member, 0, None, 0, result_ref)
        if rc:
            raise_error(rc, self._host._hp)
        kind = result.kind
        if kind == 2:  # the common case first: an integer
            return result.integer
        return unpack(result)

    method.__name__ = method.__qualname__ = name
    method.__doc__ = f"The control's method {name}."
    return method


def _make_property(member: c_void_p, name: str) -> property:
    invoke = _capi.invoke

    def get(self: Control) -> Any:
        rc = invoke(self._h, member, 1, None, 0, _values.result_ref)
        if rc:
            raise_error(rc, self._host._hp)
        return unpack(_values.result)

    def put(self: Control, value: Any) -> None:
        rc = invoke(self._h, member, 2, pack((value,), name), 1, None)
        if rc:
            raise_error(rc, self._host._hp)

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
        return surface_of(self)

    def buttons(self) -> List[Button]:
        """The open form's buttons in reading order (top to bottom, then left
        to right) as assistive technology sees them; [] while no form is open."""
        if not self.alive:
            raise DestroyedError("the control is destroyed (buttons)", _capi.DESTROYED)
        out = POINTER(_capi.Button)()
        count = c_int()
        rc = _lib.tessel_buttons(self._h, byref(out), byref(count))
        if rc:
            raise_error(rc, self._host._hp)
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
            raise_error(rc, self._host._hp)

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
                raise_error(rc, self._host._hp)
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
            raise_error(rc, self._host._hp)

    def __repr__(self) -> str:
        return f"<tessel control {self._serial}{'' if self.alive else ' (destroyed)'}>"

    def __del__(self) -> None:
        try:
            if self._h:
                _lib.tessel_control_free(self._h)
                self._h = c_void_p()
        except Exception:
            pass


def class_for(host: Host, key: Optional[int]) -> type:
    """The subclass for the controls of one class (by the library's class
    key), holding the attributes made for the spellings used so far. It is the
    host's: what the library found for it is valid until the host closes."""
    cls = host._classes.get(key)
    if cls is None:
        cls = type("Control", (Control,), {"__slots__": (), "__module__": "tessel", "__doc__": Control.__doc__})
        cls._info = _ClassInfo()
        host._classes[key] = cls
    return cls


def _keep_exception(host: Host, error: BaseException) -> int:
    if host._pending is None:
        host._pending = error
    return 1


@_capi.EVENT_FN
def _event_callback(user: Optional[int], event: bytes, args: Any, nargs: int) -> int:
    host = _session.open_host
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
        handler(*[unpack(args[i]) for i in range(count)])
        return 0
    except BaseException as error:  # noqa: B036 - SystemExit and KeyboardInterrupt end the step too
        return _keep_exception(host, error)
    finally:
        host._depth -= 1


@_capi.NOTIFY_FN
def _buttons_changed_callback(user: Optional[int]) -> None:
    host = _session.open_host
    handler = host._buttons_handlers.get(user) if host is not None else None
    if handler is None:
        return
    # What the handler raises leaves the callback: ctypes hands it to
    # sys.unraisablehook, in the form every hook (the interpreter's own too)
    # takes, and the library's step goes on.
    handler()


@_capi.MESSAGE_BOX_FN
def message_box_callback(user: Optional[int], text: bytes, answered: Any) -> int:
    host = _session.open_host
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
