"""The host: a screen, a clock, the form that controls live on, and the
objects it makes for them; input and time for headless hosts, time from the
program's loop for surface hosts."""
from __future__ import annotations

import weakref
from ctypes import byref, c_char_p, c_int, c_uint32, c_uint64, c_void_p

from . import _capi, _session
from ._capi import lib as _lib
from ._control import Control, class_for, message_box_callback
from ._errors import MisuseError, TypeMismatchError, raise_error
from ._palette import ROLES as PALETTE_ROLES
from ._palette import CPalette, Palette
from ._values import Picture, mouse_button

TYPE_CHECKING = False
if TYPE_CHECKING:
    from typing import Any, Callable, Iterable, Mapping, Optional, Sequence, Tuple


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
        self._hp = c_void_p()
        self._controls: dict = {}
        self._classes: dict = {}
        self._pictures: weakref.WeakSet = weakref.WeakSet()
        self._pending: Optional[BaseException] = None
        self._box_handler: Optional[Callable[[str], Any]] = None
        self._buttons_handlers: dict = {}
        self._depth = 0  # handlers running now: the host may not close
        if _session.open_host is not None:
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
            raise_error(rc, None)
        _session.open_host = self

    # -- Lifetime --

    def close(self) -> None:
        """Destroys every control left, the form and every object the host
        made. Pictures still referenced are freed. Calling it again does nothing."""
        if not self._hp:
            return
        # Refused before anything is let go.
        if self._depth > 0:
            raise MisuseError("the host cannot close inside one of its handlers", _capi.MISUSE)
        for picture in list(self._pictures):
            picture._release()
        rc = _lib.tessel_host_close(self._hp)
        if rc:
            raise_error(rc, self._hp)
        self._hp = c_void_p()
        self._controls.clear()
        for cls in self._classes.values():
            cls._info.members.clear()
        if _session.open_host is self:
            _session.open_host = None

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
            raise_error(rc, self._hp)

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
            raise_error(rc, self._hp)
        cls = class_for(self, _lib.tessel_control_class(handle))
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
        self._check(_lib.tessel_down(self._live(), mouse_button(button)))

    def up(self, button: str = "left") -> None:
        """Releases "left", "right" or "middle" where the pointer is."""
        self._check(_lib.tessel_up(self._live(), mouse_button(button)))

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
        """The texts of the message boxes shown so far, oldest first."""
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
        self._check(_lib.tessel_on_message_box(self._live(), message_box_callback if handler else _capi.MESSAGE_BOX_FN(),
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

    # -- Colours --

    def set_palette(self, palette: Optional[Palette] = None, **colors: int) -> None:
        """Sets the colours that system colours answer from (see
        tessel.Palette), for the whole process: a Palette, or its roles as
        keywords (set_palette(window=0xEFEFEF, base=0xFFFFFF)); roles left
        out take their defaults. Every control repaints at once; a
        background composed when a toolbar was defined keeps the old colours
        until it is defined again. MisuseError for an unknown role or a
        colour that is not 0xRRGGBB."""
        chosen = palette if palette is not None else Palette()
        c = CPalette()
        for role in PALETTE_ROLES:
            value = colors.pop(role, getattr(chosen, role))
            if not isinstance(value, int) or not 0 <= value <= 0xFFFFFF:
                raise MisuseError(f"the palette's {role} is not a colour 0xRRGGBB: {value!r}", _capi.MISUSE)
            setattr(c, role, value)
        if colors:
            raise MisuseError(f"the palette has no role {sorted(colors)[0]!r} (its roles: "
                              f"{', '.join(PALETTE_ROLES)})", _capi.MISUSE)
        self._check(_lib.tessel_set_palette(self._live(), byref(c)))

    def palette(self) -> Palette:
        """The colours in effect."""
        c = CPalette()
        self._check(_lib.tessel_get_palette(self._live(), byref(c)))
        return Palette(**{role: getattr(c, role) for role in PALETTE_ROLES})

    @property
    def ambient_back_color(self) -> int:
        """The BackColor that controls made from now on start from when their
        property file sets none: 0x00BBGGRR, or a system colour 0x80000000 to
        0x80000018; 0x80000005 until set (WINDOW_BACK_COLOR follows the
        palette's window role, as the toolkit widgets give it)."""
        color = c_uint32()
        self._check(_lib.tessel_ambient_back_color(self._live(), byref(color)))
        return color.value

    @ambient_back_color.setter
    def ambient_back_color(self, color: int) -> None:
        if not isinstance(color, int) or not 0 <= color <= 0xFFFFFFFF:
            raise MisuseError(f"not a colour value: {color!r}", _capi.MISUSE)
        self._check(_lib.tessel_set_ambient_back_color(self._live(), color))

    # -- Time from the program's loop (surface hosts) --

    def next_timer(self) -> Optional[int]:
        """When the earliest timer falls due, as a time in milliseconds on
        now()'s clock (the monotonic clock, whose zero is arbitrary: this is
        not a delay, see next_timer_delay()), or None when no timer runs.
        Call run_timers() at that time."""
        pending, due = c_int(), c_uint64()
        self._check(_lib.tessel_next_timer(self._live(), byref(pending), byref(due)))
        return due.value if pending.value else None

    def next_timer_delay(self) -> Optional[int]:
        """How many milliseconds from now until the earliest timer falls due
        (0 when it is already due), or None when no timer runs: what a
        toolkit's single-shot timer (QTimer.singleShot, GLib.timeout_add,
        Tk's after) takes before it calls run_timers()."""
        due = self.next_timer()
        if due is None:
            return None
        return max(0, due - self.now())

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
