"""What every toolkit's Tessel widget does the same way, whatever draws it:
the control and its surface, the pointer's order of events, the keyboard as
one stop of the toolkit's focus chain, the overflow rule, the names screen
readers hear, and delivering input so that a handler's exception goes where
the toolkit puts exceptions and a widget destroyed inside its own handler is
touched no more.

A toolkit's widget (the view) owns a Toolbar and calls it from its input
handlers; the Toolbar calls back only the few view methods named in View.
"""
from __future__ import annotations

import weakref

from . import _widgethost
from ._errors import DestroyedError, MisuseError

TYPE_CHECKING = False
if TYPE_CHECKING:
    from typing import Any, Callable, List, Optional, Tuple

    from ._values import Button

# A button's state code for "hidden": not shown, not listed in the overflow menu.
HIDDEN = 3


def spoken_name(button: Button) -> str:
    """What a screen reader calls a button: its label, else its tooltip, else its name."""
    return button.label or button.tooltip or button.name


def spoken_description(button: Button) -> str:
    """The tooltip, when it says more than the name (never the same text twice)."""
    return button.tooltip if button.tooltip and button.tooltip != spoken_name(button) else ""


def fit(buttons: List[Button], width: int, overflow_width: int) -> Tuple[int, List[Button]]:
    """The overflow rule, the same in every widget: how much of a toolbar a
    widget width pixels wide shows beside an overflow button overflow_width
    wide, and the buttons cut off. (-1, []) when every shown button fits
    wholly. Otherwise the visible width V starts at width - overflow_width
    and, while a shown button has left < V < right, moves to that button's
    left: no button is shown in half; the cut-off buttons are those whose
    right edge is beyond V, in reading order."""
    shown = [b for b in buttons if b.state != HIDDEN]
    if all(b.rect[0] + b.rect[2] <= width for b in shown):
        return -1, []
    visible = max(0, width - overflow_width)
    moved = True
    while moved:
        moved = False
        for b in shown:
            left, right = b.rect[0], b.rect[0] + b.rect[2]
            if left < visible < right:
                visible = max(0, left)
                moved = True
    return visible, [b for b in shown if b.rect[0] + b.rect[2] > visible]


class MenuItem:
    """One entry of the overflow menu: the button's name, the text shown,
    whether it is a check item (toggles and radio members) and shows on, and
    whether it reacts."""

    __slots__ = ("name", "text", "checkable", "checked", "enabled", "group")

    def __init__(self, button: Button) -> None:
        self.name = button.name
        self.text = spoken_name(button)
        self.checkable = button.kind in ("toggle", "radio")
        self.checked = button.on
        self.enabled = button.reacts
        # A radio group's members show as the options of one choice.
        self.group = button.group if button.kind == "radio" else 0

    def __repr__(self) -> str:
        return f"MenuItem({self.name!r}, {self.text!r}, checkable={self.checkable}, checked={self.checked}, " \
               f"enabled={self.enabled})"


class View:
    """What a Toolbar calls on its widget, held weakly (the widget owns the
    toolbar): each call goes to the widget's method of the same name with
    "_view_" before it (damaged to widget._view_damaged), or nowhere once
    the widget is gone (alive(widget) false, for a toolkit that destroys its
    objects under their Python wrappers). Those marked "inside" run inside
    tessel's calls and may only schedule work on the loop:

      damaged()          inside: there are new pixels; read them on the loop (Toolbar.read)
      popup_changed()    inside: the tooltip showed, moved, changed or hid (Toolbar.popup)
      buttons_changed()  after a step in which the open form's buttons changed (Toolbar.buttons)
      screen_place()     where the widget's corner is on its screen and the screen's size, in
                         logical pixels, or None when not known
      palette_changed()  the palette follows a new theme: tell the program
      host_ending()      the shared host closes: hide the tooltip
    """

    def __init__(self, widget: Any = None, alive: Callable[[Any], bool] = lambda widget: True) -> None:
        self._widget = weakref.ref(widget) if widget is not None else lambda: None
        self._alive = alive

    def widget(self) -> Any:
        """The widget, or None once it is gone."""
        widget = self._widget()
        return widget if widget is not None and self._alive(widget) else None

    def _call(self, name: str) -> Any:
        widget = self.widget()
        return getattr(widget, "_view_" + name)() if widget is not None else None

    def damaged(self) -> None:
        self._call("damaged")

    def popup_changed(self) -> None:
        self._call("popup_changed")

    def buttons_changed(self) -> None:
        self._call("buttons_changed")

    def screen_place(self) -> Optional[Tuple[int, int, int, int]]:
        return self._call("screen_place")

    def palette_changed(self) -> None:
        self._call("palette_changed")

    def host_ending(self) -> None:
        self._call("host_ending")


class ToolbarWidget:
    """What every toolkit's TesselWidget offers alike, as a mixin: the
    widget keeps its Toolbar in _toolbar and lays itself out again in
    _overflow_changed."""

    _toolbar: Toolbar

    @property
    def control(self) -> Any:
        """The control the widget shows; once the widget is destroyed every
        member raises tessel.DestroyedError."""
        return self._toolbar.control

    def set_overflow(self, on: bool) -> None:
        """Whether buttons the widget has no room for are reached from an
        overflow button (the default) or simply clipped."""
        self._toolbar.overflow = bool(on)
        self._overflow_changed()

    def _overflow_changed(self) -> None:
        raise NotImplementedError


class Toolbar(_widgethost.Client):
    """A control of the shared widget host and what its widget shows of it."""

    def __init__(self, whost: _widgethost.WidgetHost, view: View, options: dict) -> None:
        chosen = dict(options)
        for ignored in ("x", "y"):  # the widget is where its toolkit lays it out
            chosen.pop(ignored, None)
        self.whost = whost
        self.view = view
        self.control = whost.host.control(x=0, y=0, **chosen)
        self.surface = self.control.surface()
        self.surface.on_damage = view.damaged
        self.surface.on_popup = lambda popup: view.popup_changed()
        self.control.on_buttons_changed(self._buttons_changed)
        whost.clients.add(self)
        self.gone = False            # destroyed, or the host ended
        self.buttons: List[Button] = self.control.buttons()
        self.scale = 1
        self.held: set = set()       # mouse buttons pressed on the widget, not yet released
        self.inside = False          # the pointer is over the widget
        self.moved_to: Optional[Tuple[int, int]] = None
        self.modifiers = (False, False)
        self.placed: Optional[Tuple[int, int, int, int]] = None
        self.overflow = True
        self.visible_width = -1      # how much the widget shows: -1 all of it
        self.visible_told = -1       # what the surface's keyboard was last told
        self.cut: List[Button] = []
        self.last_used = ""          # the button the keyboard was on when it left

    # -- Delivering --

    def deliver(self, call: Callable[..., Any], *args: Any) -> Any:
        """Runs call(*args) as the widget's input: message boxes open over the
        widget, and what a handler raises goes where the toolkit puts
        exceptions (Loop.report), after which the widget goes on. None when
        the widget is gone (before, or inside the call)."""
        if self.gone:
            return None
        calling = self.whost.calling
        calling.append(self.view)
        try:
            return call(*args)
        except DestroyedError:
            return None  # destroyed inside its own handler
        except BaseException as error:  # noqa: B036 - the toolkit decides what SystemExit does
            self.whost.loop.report(error, self.view)
            return None
        finally:
            calling.pop()

    # -- Pixels --

    def read(self) -> Any:
        """The frame, brought up to date (Frame), or None when the widget is gone."""
        return self.deliver(self.surface.read)

    def set_scale(self, scale: int) -> bool:
        """Renders at the device scale given (1 to 4); True when it changed."""
        scale = min(4, max(1, int(scale)))
        if scale == self.scale or self.gone:
            return False
        self.deliver(setattr, self.surface, "scale", scale)
        self.scale = scale
        return True

    def popup(self) -> Tuple[Any, Any]:
        """The tooltip's place (Popup) and, while it shows, its pixels (Frame)."""
        if self.gone:
            return None, None
        state = self.deliver(lambda: self.surface.popup)
        if state is None or not state.visible or state.width <= 0 or state.height <= 0:
            return state, None
        return state, self.deliver(self.surface.read_popup)

    # -- The pointer --
    # In the order a window system gives them: the corner on the screen first
    # (the tooltip is placed from it), then the modifiers, then the move.

    def _place(self) -> None:
        place = self.view.screen_place()
        if place is not None and place != self.placed:
            self.surface.place(*place)
            self.placed = place

    def _modifiers(self, shift: bool, ctrl: bool) -> None:
        if (shift, ctrl) != self.modifiers:
            self.surface.modifiers(shift, ctrl)
            self.modifiers = (shift, ctrl)

    def _shown(self, x: int) -> bool:
        """Whether x is in the part of the toolbar the widget shows (not
        beyond the visible width, where the overflow button is)."""
        return self.visible_width < 0 or x < self.visible_width

    def pointer_move(self, x: int, y: int, shift: bool = False, ctrl: bool = False) -> None:
        if not self._shown(x) and not self.held:
            self.pointer_leave()
            return
        self.inside = True

        def move() -> None:
            self._place()
            self._modifiers(shift, ctrl)
            if self.moved_to != (x, y):
                self.moved_to = (x, y)
                self.surface.move(x, y)

        self.deliver(move)

    def pointer_down(self, x: int, y: int, button: str, shift: bool = False, ctrl: bool = False) -> None:
        if button in self.held or not self._shown(x):
            return
        self.held.add(button)
        self.moved_to = (x, y)

        def down() -> None:
            self._place()
            self._modifiers(shift, ctrl)
            self.surface.down(x, y, button)

        self.deliver(down)

    def pointer_up(self, x: int, y: int, button: str, shift: bool = False, ctrl: bool = False,
                   outside: bool = False) -> None:
        """A release; outside when it happened off the widget (a press held
        the pointer): once no button is held the pointer has left."""
        if button not in self.held:
            return
        self.held.discard(button)
        if not self._shown(x):
            # Over the overflow button or beyond, the button pressed is out of
            # sight: the release is on no button.
            x, y, outside = -1, -1, True
        self.moved_to = (x, y)
        if outside:
            self.inside = False

        def up() -> None:
            self._modifiers(shift, ctrl)
            self.surface.up(x, y, button)
            if not self.held and not self.inside:
                self.moved_to = None
                self.surface.leave()

        self.deliver(up)

    def pointer_leave(self) -> None:
        """The pointer left; while a button is held the control keeps it, and
        the release tells it of the leaving."""
        self.inside = False
        if self.held:
            return
        self.moved_to = None
        self.deliver(self.surface.leave)

    def hidden(self) -> None:
        """The widget is no longer shown: nothing is held, the pointer has left."""
        self.held.clear()
        self.inside = False
        self.pointer_leave()

    # -- The keyboard --

    def focused_button(self) -> str:
        """The button of this control that has the keyboard focus, or ""."""
        if self.gone:
            return ""
        focus = self.deliver(self.whost.host.focus)
        if focus is None or focus[0] is not self.control:
            return ""
        return focus[1]

    def ring_shown(self) -> bool:
        focus = self.deliver(self.whost.host.focus) if not self.gone else None
        return focus is not None and focus[0] is self.control and focus[2]

    def key(self, name: str) -> bool:
        """A key for the toolbar ("Left", "Space", "Tab" ...): whether it was
        used. False for Tab or Shift+Tab leaving it: the toolkit's focus goes on."""

        def send() -> bool:
            self._place()
            return self.surface.key(name)

        before = self.focused_button()
        used = bool(self.deliver(send))
        if not used and name in ("Tab", "Shift+Tab") and before:
            self.last_used = before
        return used

    def enter(self) -> bool:
        """The toolkit's focus came in by Tab or Shift+Tab: the focus goes to
        the button the keyboard last left from, else to the entry button.
        False when the toolbar has nothing to focus."""
        if not self.key("Tab"):
            return False
        wanted = self.last_used
        reachable = {b.name for b in self.buttons if b.reacts and b not in self.cut}
        if wanted and wanted in reachable and self.focused_button() != wanted:
            self.key("Home")
            for _ in self.buttons:
                if self.focused_button() == wanted or self.gone:
                    break
                self.key("Right")
        return True

    def focus_out(self) -> None:
        """The toolkit's focus went elsewhere in the program (not to another
        window for a while): the button loses the focus and its ring."""
        focused = self.focused_button()
        if focused:
            self.last_used = focused
        self.deliver(self.surface.focus_out)

    def press(self, name: str) -> None:
        """Presses a button through PressButton (an accessible press
        action): the events of the Space key."""
        self.deliver(lambda: self.control.PressButton(name))

    def press_cut(self, name: str) -> None:
        """Chosen from the overflow menu: pressed as Space presses it, unless
        it stopped reacting or came back into view since the menu opened."""
        if any(b.name == name and b.reacts for b in self.menu_buttons()):
            self.press(name)

    # -- The accessible view --

    def _buttons_changed(self) -> None:
        if self.gone:
            return
        try:
            self.buttons = self.control.buttons()
        except DestroyedError:
            return
        self.view.buttons_changed()

    def reacting(self) -> bool:
        """Whether the open form has a button the keyboard can focus."""
        return any(b.reacts for b in self.buttons)

    # -- Overflow --

    def fit(self, width: int, overflow_width: int, toolbar_width: int) -> int:
        """Applies the overflow rule for a widget width pixels wide and a
        toolbar toolbar_width wide: returns the visible width (-1 for all of
        it) and keeps the cut-off buttons in cut. The surface's keyboard
        skips what is out of sight: what the overflow cuts, or, with the
        overflow off, what the widget clips."""
        if self.overflow and 0 <= width < toolbar_width:
            visible, cut = fit(self.buttons, width, overflow_width)
        else:
            visible, cut = -1, []
        self.cut = cut
        self.visible_width = visible
        told = visible if visible >= 0 else width if 0 <= width < toolbar_width else -1
        if told != self.visible_told and not self.gone:
            self.visible_told = told
            self.deliver(self.surface.set_visible_size, told, -1)
        return visible

    def menu_buttons(self) -> List[Button]:
        """The buttons the overflow menu lists: each cut-off button that is not hidden."""
        if self.visible_width < 0:
            return []
        return [b for b in self.buttons if b.rect[0] + b.rect[2] > self.visible_width and b.state != HIDDEN]

    def menu_items(self) -> List[MenuItem]:
        """The overflow menu's items, in reading order."""
        return [MenuItem(b) for b in self.menu_buttons()]

    # -- The end --

    def palette_changed(self) -> None:
        if not self.gone:
            self.view.palette_changed()

    def host_ending(self) -> None:
        self.view.host_ending()
        self.gone = True

    def destroy(self) -> None:
        """Destroys the control: now, or inside one of its handlers once its
        code has returned. Nothing reaches the view afterwards."""
        if self.gone:
            return
        host = self.whost.host
        try:
            if self.inside or self.held:
                # A widget that goes has the pointer no more.
                self.held.clear()
                self.inside = False
                self.surface.leave()
        except (DestroyedError, MisuseError):
            pass
        self.gone = True
        self.whost.clients.discard(self)
        try:
            self.surface.on_damage = None
            self.surface.on_popup = None
            self.control.on_buttons_changed(None)
            host.destroy(self.control)
        except (DestroyedError, MisuseError):
            pass  # the host closed first: the control went with it
