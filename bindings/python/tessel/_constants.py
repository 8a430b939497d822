"""The type library's enumerations and constants, read from the control
module the first time one is asked for (tessel.LabelAlignHorzCenter)."""
from __future__ import annotations

from . import _capi
from ._capi import lib as _lib

TYPE_CHECKING = False
if TYPE_CHECKING:
    from typing import Any, Optional


_constants: Optional[dict] = None


def load() -> dict:
    """Every enumeration (an IntEnum) and constant by its name, read once."""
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
            kind = enum.IntEnum(enumeration, members, module="tessel")
            found[enumeration] = kind
            for constant, _value in members:
                found[constant] = kind[constant]
    _constants = found
    return found


def lookup(name: str) -> Any:
    """The constant or enumeration of that name, found in any case;
    AttributeError when the type library has none."""
    if name.startswith("__"):
        raise AttributeError(name)
    constants = load()
    if name in constants:
        return constants[name]
    lowered = name.lower()
    for key, value in constants.items():
        if key.lower() == lowered:
            return value
    raise AttributeError(f"module 'tessel' has no attribute {name!r} (and the type library no constant of that name)")
