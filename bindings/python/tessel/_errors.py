"""The exceptions every failure of the package raises, and the one place
that turns a C result code into one of them."""
from __future__ import annotations

from . import _capi, _session
from ._capi import lib as _lib

TYPE_CHECKING = False
if TYPE_CHECKING:
    from typing import Any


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


def raise_error(rc: int, host_handle: Any = None) -> None:
    """Raises what a failed call left: the handler's exception when a Python
    handler ended the step, else the error the library describes."""
    host = _session.open_host
    pending = None
    if host is not None:
        pending, host._pending = host._pending, None
    if rc == _capi.ABORT and pending is not None:
        raise pending
    message = _lib.tessel_errmsg(host_handle).decode("utf-8", "replace")
    status = _lib.tessel_errstatus(host_handle)
    raise _ERRORS.get(rc, TesselError)(message, rc, status)
