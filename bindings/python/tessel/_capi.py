"""The C interface of libtessel (tessel/tessel.h) as ctypes sees it; the
library is found as tessel._library describes."""
from __future__ import annotations

from ctypes import (CFUNCTYPE, POINTER, Structure, c_char_p, c_double, c_int, c_int32, c_int64, c_size_t,
                    c_uint32, c_uint64, c_void_p)

from ._library import load

# Result codes and value kinds, as the header defines them.
OK, ERROR, MISUSE, NOMEM, DESTROYED, UNKNOWN, TYPE, READONLY, ARGUMENTS, AUTOMATION, ABORT = range(11)
EMPTY, BOOLEAN, INTEGER, REAL, STRING, PICTURE = range(6)
METHOD, PROPERTY, READONLY_PROPERTY, EVENT = range(4)
OP_CALL, OP_GET, OP_SET = range(3)
HEADLESS, DESKTOP, AUTO, SURFACE = range(4)
LEFT, RIGHT, MIDDLE = range(3)
PUSH, TOGGLE, RADIO = range(3)


class Value(Structure):
    _fields_ = [("kind", c_int), ("integer", c_int64), ("real", c_double), ("string", c_char_p),
                ("length", c_size_t), ("picture", c_void_p)]


class HostOptions(Structure):
    _fields_ = [("backend", c_int), ("width", c_int), ("height", c_int), ("depth", c_int),
                ("drives", POINTER(c_char_p)), ("drive_count", c_int), ("quiet", c_int)]


class ControlOptions(Structure):
    _fields_ = [("x", c_int), ("y", c_int), ("width", c_int), ("height", c_int), ("user_mode", c_int),
                ("props", c_char_p), ("progid", c_char_p), ("module", c_char_p)]


class Resources(Structure):
    _fields_ = [("controls", c_int64), ("objects", c_int64), ("gdi_objects", c_int64)]


class Rect(Structure):
    _fields_ = [("x", c_int), ("y", c_int), ("width", c_int), ("height", c_int)]


class Button(Structure):
    _fields_ = [("name", c_char_p), ("kind", c_int), ("state", c_int), ("on", c_int), ("group", c_int),
                ("rect", Rect), ("label", c_char_p), ("tooltip", c_char_p), ("reacts", c_int)]


class Frame(Structure):
    _fields_ = [("pixels", c_void_p), ("width", c_int), ("height", c_int), ("stride", c_int),
                ("damage", POINTER(Rect)), ("damage_count", c_int)]


class PopupState(Structure):
    _fields_ = [("visible", c_int), ("x", c_int), ("y", c_int), ("width", c_int), ("height", c_int)]


NOTIFY_FN = CFUNCTYPE(None, c_void_p)
POPUP_FN = CFUNCTYPE(None, c_void_p, POINTER(PopupState))
LOG_FN = CFUNCTYPE(None, c_void_p, c_int, c_char_p)
EVENT_FN = CFUNCTYPE(c_int, c_void_p, c_char_p, POINTER(Value), c_int)
MESSAGE_BOX_FN = CFUNCTYPE(c_int, c_void_p, c_char_p, POINTER(c_int))
CONSTANT_FN = CFUNCTYPE(c_int, c_void_p, c_char_p, c_char_p, c_int32)

lib = load()

_P = c_void_p
_SIGNATURES = {
    "tessel_version": (c_char_p, []),
    "tessel_version_number": (c_int, []),
    "tessel_errmsg": (c_char_p, [_P]),
    "tessel_errcode": (c_int, [_P]),
    "tessel_errstatus": (c_int32, [_P]),
    "tessel_host_open": (c_int, [POINTER(HostOptions), POINTER(_P)]),
    "tessel_host_close": (c_int, [_P]),
    "tessel_host_headless": (c_int, [_P]),
    "tessel_screen_size": (c_int, [_P, POINTER(c_int), POINTER(c_int)]),
    "tessel_form": (c_int, [_P, c_int, c_int, c_int, c_int, c_char_p]),
    "tessel_form_alive": (c_int, [_P]),
    "tessel_host_resources": (c_int, [_P, POINTER(Resources)]),
    "tessel_control_create": (c_int, [_P, POINTER(ControlOptions), POINTER(_P)]),
    "tessel_control_destroy": (c_int, [_P]),
    "tessel_control_free": (None, [_P]),
    "tessel_control_alive": (c_int, [_P]),
    "tessel_control_serial": (c_int, [_P]),
    "tessel_control_class": (_P, [_P]),
    "tessel_control_save": (c_int, [_P, c_char_p]),
    "tessel_find": (c_int, [_P, c_char_p, POINTER(_P), POINTER(c_int)]),
    "tessel_member_name": (c_char_p, [_P]),
    "tessel_on": (c_int, [_P, c_char_p, EVENT_FN, _P]),
    "tessel_on_message_box": (c_int, [_P, MESSAGE_BOX_FN, _P]),
    "tessel_message_count": (c_int, [_P, POINTER(c_int)]),
    "tessel_message": (c_int, [_P, c_int, POINTER(c_char_p)]),
    "tessel_idle": (c_int, [_P]),
    "tessel_move": (c_int, [_P, c_int, c_int]),
    "tessel_down": (c_int, [_P, c_int]),
    "tessel_up": (c_int, [_P, c_int]),
    "tessel_click": (c_int, [_P, c_int, c_int]),
    "tessel_keys": (c_int, [_P, c_int, c_int]),
    "tessel_wait": (c_int, [_P, c_int64]),
    "tessel_now": (c_int, [_P, POINTER(c_uint64)]),
    "tessel_run": (c_int, [_P]),
    "tessel_quit": (c_int, [_P]),
    "tessel_pixel": (c_int, [_P, c_int, c_int, POINTER(c_uint32)]),
    "tessel_snapshot": (c_int, [_P, c_char_p]),
    "tessel_load_picture": (c_int, [_P, c_char_p, POINTER(_P)]),
    "tessel_picture_retain": (_P, [_P]),
    "tessel_picture_release": (None, [_P]),
    "tessel_picture_width": (c_int, [_P]),
    "tessel_picture_height": (c_int, [_P]),
    "tessel_picture_handle": (c_uint32, [_P]),
    "tessel_load_bitmap": (c_int, [_P, c_char_p, POINTER(c_uint32)]),
    "tessel_delete_object": (c_int, [_P, c_uint32]),
    "tessel_create_palette": (c_int, [_P, POINTER(c_uint32), c_int, POINTER(c_uint32)]),
    "tessel_load_module": (c_int, [_P, c_char_p, POINTER(c_uint32)]),
    "tessel_enumerations": (c_int, [c_char_p, CONSTANT_FN, _P]),
    "tessel_check_version": (c_int, [c_int]),
    "tessel_set_registry": (c_int, [c_char_p]),
    "tessel_on_log": (c_int, [_P, LOG_FN, _P]),
    "tessel_surface_read": (c_int, [_P, POINTER(Frame)]),
    "tessel_surface_on_damage": (c_int, [_P, NOTIFY_FN, _P]),
    "tessel_surface_move": (c_int, [_P, c_int, c_int]),
    "tessel_surface_down": (c_int, [_P, c_int, c_int, c_int]),
    "tessel_surface_up": (c_int, [_P, c_int, c_int, c_int]),
    "tessel_surface_leave": (c_int, [_P]),
    "tessel_surface_modifiers": (c_int, [_P, c_int, c_int]),
    "tessel_surface_place": (c_int, [_P, c_int, c_int, c_int, c_int]),
    "tessel_surface_set_scale": (c_int, [_P, c_int]),
    "tessel_surface_scale": (c_int, [_P, POINTER(c_int)]),
    "tessel_surface_on_popup": (c_int, [_P, POPUP_FN, _P]),
    "tessel_surface_popup": (c_int, [_P, POINTER(PopupState)]),
    "tessel_surface_read_popup": (c_int, [_P, POINTER(Frame)]),
    "tessel_surface_key": (c_int, [_P, c_char_p, POINTER(c_int)]),
    "tessel_surface_focus_out": (c_int, [_P]),
    "tessel_surface_set_visible_size": (c_int, [_P, c_int, c_int]),
    "tessel_next_timer": (c_int, [_P, POINTER(c_int), POINTER(c_uint64)]),
    "tessel_run_timers": (c_int, [_P]),
    "tessel_on_timers_changed": (c_int, [_P, NOTIFY_FN, _P]),
    "tessel_key": (c_int, [_P, c_char_p]),
    "tessel_focus": (c_int, [_P, POINTER(c_int), POINTER(c_char_p), POINTER(c_int)]),
    "tessel_buttons": (c_int, [_P, POINTER(POINTER(Button)), POINTER(c_int)]),
    "tessel_on_buttons_changed": (c_int, [_P, NOTIFY_FN, _P]),
    "tessel_set_palette": (c_int, [_P, _P]),
    "tessel_get_palette": (c_int, [_P, _P]),
    "tessel_set_ambient_back_color": (c_int, [_P, c_uint32]),
    "tessel_ambient_back_color": (c_int, [_P, POINTER(c_uint32)]),
}
for _name, (_restype, _argtypes) in _SIGNATURES.items():
    _function = getattr(lib, _name)
    _function.restype = _restype
    _function.argtypes = _argtypes

# The call every member access makes is left without argtypes: its arguments
# are passed as ready-made ctypes objects, which skips the per-argument
# conversion (see Control in __init__.py).
invoke = lib.tessel_invoke
invoke.restype = c_int
