"""tessel.gtk.TesselWidget: a control of the shared host as a Gtk.Widget.

Sections: the view the toolbar calls · construction and end · pixels and
size · the tooltip · the pointer · the keyboard · overflow and the
accessible children.
"""
from __future__ import annotations

import math
import weakref

from gi.repository import Gdk, GLib, GObject, Graphene, Gtk

from .. import _toolbar
from ._loop import shared_host, texture, x11_position
from ._parts import AccessibleButtons, OverflowButton, allocate, show_tooltip, tooltip_popover

TYPE_CHECKING = False
if TYPE_CHECKING:
    from typing import Any, Optional, Tuple

_MOUSE = {Gdk.BUTTON_PRIMARY: "left", Gdk.BUTTON_SECONDARY: "right", Gdk.BUTTON_MIDDLE: "middle"}
_KEYS = {Gdk.KEY_Left: "Left", Gdk.KEY_KP_Left: "Left", Gdk.KEY_Right: "Right", Gdk.KEY_KP_Right: "Right",
         Gdk.KEY_Up: "Up", Gdk.KEY_KP_Up: "Up", Gdk.KEY_Down: "Down", Gdk.KEY_KP_Down: "Down",
         Gdk.KEY_Home: "Home", Gdk.KEY_KP_Home: "Home", Gdk.KEY_End: "End", Gdk.KEY_KP_End: "End",
         Gdk.KEY_space: "Space", Gdk.KEY_KP_Space: "Space", Gdk.KEY_Return: "Enter", Gdk.KEY_KP_Enter: "Enter",
         Gdk.KEY_ISO_Enter: "Enter", Gdk.KEY_Escape: "Escape"}
# Keys with these held are the application's (shortcuts), never the toolbar's.
_SHORTCUT = (Gdk.ModifierType.CONTROL_MASK | Gdk.ModifierType.ALT_MASK | Gdk.ModifierType.SUPER_MASK |
             Gdk.ModifierType.META_MASK)


class _Owned:
    """What the widget owns besides its place in GTK's tree, kept apart from
    the widget: GTK's "destroy" may come once Python has let the widget's own
    attributes go, and must still end the control and unparent the children."""

    def __init__(self, toolbar: _toolbar.Toolbar, accessible: AccessibleButtons, children: Tuple[Any, ...]) -> None:
        self.toolbar = toolbar
        self.accessible = accessible
        self.children = children
        self.posted: dict = {}  # idle sources by what they do
        self.focus_source: Any = None  # (the root window, held weakly; the handler watching its focus)

    def unwatch_root(self) -> None:
        if self.focus_source is not None:
            window, handler = self.focus_source
            self.focus_source = None
            if window() is not None:
                window().disconnect(handler)

    def end(self, widget: Any) -> None:
        # The control goes now, or, inside one of its own handlers, once its code has returned.
        for source in self.posted.values():
            GLib.source_remove(source)
        self.posted.clear()
        self.unwatch_root()
        self.toolbar.destroy()
        self.accessible.clear()
        for child in self.children:
            if child.get_parent() is not None:
                child.unparent()


class TesselWidget(_toolbar.ToolbarWidget, Gtk.Widget):
    """A Tessel toolbar as a Gtk.Widget (GTK 4, PyGObject).
    TesselWidget(**options): options are those of tessel.Host.control
    (width, height, user_mode, props, progid, module; x and y are not used:
    GTK lays the widget out). .control is the control it shows;
    tessel.gtk.host() the host every widget shares.

    Signals: "buttons-changed" after a step in which the open form's buttons
    changed; "palette-changed" after the theme (or its dark preference)
    changed and the host's palette with it: define the toolbar again
    (ResetControl, then the definition) so that its composed background
    takes the new colours.

    MisuseError, and no widget, when GTK is not initialised (no display), or
    while another tessel.Host is open; the control's own errors as tessel
    raises them."""

    __gtype_name__ = "TesselPythonGtkWidget"
    __gsignals__ = {
        "palette-changed": (GObject.SignalFlags.RUN_LAST, None, ()),
        "buttons-changed": (GObject.SignalFlags.RUN_LAST, None, ()),
    }

    def __init__(self, **options: Any) -> None:
        whost = shared_host()
        super().__init__(focusable=False, focus_on_click=False)
        self._damage = True
        self._texture: Any = None
        self._size = (0, 0)  # the control's logical size as last read
        self._place: Optional[Tuple[int, int, int, int]] = None
        self._within = False  # GTK's focus is on the toolbar or one of its buttons
        self._moving = False  # the widget itself moves GTK's focus among its buttons
        self._toolbar = _toolbar.Toolbar(whost, _toolbar.View(self), options)
        toolbar = self._toolbar
        self._overflow = OverflowButton(toolbar.menu_items, toolbar.press_cut)
        self._overflow.button.set_parent(self)
        self._overflow.button.set_child_visible(False)
        self._tip = tooltip_popover()
        self._tip.set_parent(self)
        self._accessible = AccessibleButtons(self, toolbar.press)
        self._owned = _Owned(toolbar, self._accessible, (self._overflow.button, self._tip))
        self.update_property([Gtk.AccessibleProperty.LABEL], ["Toolbar"])
        self._connect_input()
        self.connect("destroy", self._owned.end)
        self.connect("notify::scale-factor", lambda widget, spec: widget._sync_scale())
        self._sync_frame()
        self._view_buttons_changed()

    def _connect_input(self) -> None:
        # Every handler finds the widget through its controller: a handler
        # holding the widget would keep it alive past its window.
        def to_widget(method: Any) -> Any:
            return lambda controller, *args: method(controller.get_widget(), controller, *args)

        motion = Gtk.EventControllerMotion()
        motion.connect("enter", to_widget(TesselWidget._on_enter))
        motion.connect("motion", to_widget(TesselWidget._on_enter))
        motion.connect("leave", to_widget(TesselWidget._on_leave))
        self.add_controller(motion)
        click = Gtk.GestureClick()
        click.set_button(0)  # every button
        click.connect("pressed", to_widget(TesselWidget._on_pressed))
        click.connect("released", to_widget(TesselWidget._on_released))
        click.connect("cancel", to_widget(TesselWidget._on_cancel))
        self.add_controller(click)
        keys = Gtk.EventControllerKey()
        keys.connect("key-pressed", to_widget(TesselWidget._on_key))
        self.add_controller(keys)

    # -- Construction and end --

    def _overflow_changed(self) -> None:
        self.queue_resize()

    def _post(self, call: Any, key: str) -> None:
        """Runs call once on the main loop, soon (asked inside tessel's calls)."""
        posted = self._owned.posted
        if key in posted:
            return

        def run() -> bool:
            posted.pop(key, None)
            call()
            return GLib.SOURCE_REMOVE

        posted[key] = GLib.idle_add(run, priority=GLib.PRIORITY_DEFAULT)

    # -- Pixels and size --

    def _view_damaged(self) -> None:
        self._damage = True
        self.queue_draw()

    def _sync_frame(self) -> None:
        frame = self._toolbar.read()
        self._damage = False
        if frame is None or frame.width <= 0:
            return
        if frame.damage or self._texture is None:
            self._texture = texture(frame)
        scale = self._toolbar.scale
        size = (frame.width // scale, frame.height // scale)
        if size != self._size:
            self._size = size
            self.queue_resize()

    def _sync_scale(self) -> None:
        if self._toolbar.set_scale(self.get_scale_factor()):
            self._damage = True
            self.queue_draw()

    def do_realize(self) -> None:
        Gtk.Widget.do_realize(self)
        self._sync_scale()

    def do_measure(self, orientation: Any, for_size: int) -> Any:
        width, height = self._size
        if orientation == Gtk.Orientation.HORIZONTAL:
            if self._toolbar.overflow:
                _, natural, _, _ = self._overflow.button.measure(Gtk.Orientation.HORIZONTAL, -1)
                return min(width, natural), width, -1, -1
            return width, width, -1, -1
        return height, height, -1, -1

    def do_size_allocate(self, width: int, height: int, baseline: int) -> None:
        button = self._overflow.button
        _, natural, _, _ = button.measure(Gtk.Orientation.HORIZONTAL, -1)
        cut = [b.name for b in self._toolbar.cut]
        visible = self._toolbar.fit(width, natural, self._size[0])
        if [b.name for b in self._toolbar.cut] != cut:
            # Children come and go after the allocation, not inside it.
            self._post(self._sync_accessible, "accessible")
        if visible < 0:
            if button.has_focus() or button.get_focus_child() is not None:
                self._enter()
            button.set_child_visible(False)
        else:
            button.set_child_visible(True)
            allocate(button, visible, 0, natural, max(height, self._size[1]))
        self._accessible.allocate(width, height)
        if self._tip.get_visible():
            self._tip.present()
        self.queue_draw()

    def do_snapshot(self, snapshot: Any) -> None:
        if self._damage:
            self._sync_frame()
        width, height = self._size
        visible = self._toolbar.visible_width
        if self._texture is not None:
            snapshot.push_clip(Graphene.Rect().init(0, 0, width if visible < 0 else visible, height))
            snapshot.append_texture(self._texture, Graphene.Rect().init(0, 0, width, height))
            snapshot.pop()
        self.snapshot_child(self._overflow.button, snapshot)

    # -- The tooltip --

    def _view_popup_changed(self) -> None:
        self._post(self._apply_tip, "tip")

    def _view_host_ending(self) -> None:
        if self._tip.get_visible():
            self._tip.popdown()

    def _apply_tip(self) -> None:
        state, frame = self._toolbar.popup()
        if frame is None:
            if self._tip.get_visible():
                self._tip.popdown()
            return
        place = self._place or (0, 0, 0, 0)
        show_tooltip(self._tip, texture(frame), state.x - place[0], state.y - place[1], state.width, state.height)

    def _view_screen_place(self) -> Optional[Tuple[int, int, int, int]]:
        # The control places its tooltip against the screen's edges. GTK 4
        # says where a window is only on X11; elsewhere the window's corner
        # counts as the screen's, which still puts the tooltip beside the
        # button (the popover is placed relative to the widget).
        native = self.get_native()
        surface = native.get_surface() if native is not None else None
        if surface is None:
            return self._place
        nx, ny = native.get_surface_transform()
        translated = self.translate_coordinates(native, 0, 0)
        if translated is None or (len(translated) == 3 and not translated[0]):
            return self._place
        wx, wy = translated[-2:]
        corner = x11_position.corner(surface) or (0, 0)
        width, height = 1024, 768
        monitor = surface.get_display().get_monitor_at_surface(surface)
        if monitor is not None:
            geometry = monitor.get_geometry()
            width, height = geometry.x + geometry.width, geometry.y + geometry.height
        self._place = (corner[0] + round(nx + wx), corner[1] + round(ny + wy), width, height)
        return self._place

    # -- The pointer --
    # Moves and leaving from a motion controller, presses and releases from a
    # click gesture for every button, which holds the pointer from the press
    # to the release wherever the release happens.

    def _keys_of(self, controller: Any) -> Tuple[bool, bool]:
        state = controller.get_current_event_state()
        return bool(state & Gdk.ModifierType.SHIFT_MASK), bool(state & Gdk.ModifierType.CONTROL_MASK)

    def _on_enter(self, motion: Any, x: float, y: float) -> None:
        self._toolbar.pointer_move(math.floor(x), math.floor(y), *self._keys_of(motion))

    def _on_leave(self, motion: Any) -> None:
        self._toolbar.pointer_leave()

    def _on_pressed(self, gesture: Any, count: int, x: float, y: float) -> None:
        button = _MOUSE.get(gesture.get_current_button())
        if button is not None:
            self._toolbar.pointer_down(math.floor(x), math.floor(y), button, *self._keys_of(gesture))

    def _on_released(self, gesture: Any, count: int, x: float, y: float) -> None:
        button = _MOUSE.get(gesture.get_current_button())
        if button is None:
            return
        inside = self.contains(x, y)
        self._toolbar.pointer_up(math.floor(x), math.floor(y), button, *self._keys_of(gesture), outside=not inside)

    def _on_cancel(self, gesture: Any, sequence: Any) -> None:
        # Another gesture took the press away: the control hears of the
        # release where the pointer was last, so that no button stays held.
        button = _MOUSE.get(gesture.get_current_button())
        at = self._toolbar.moved_to or (0, 0)
        if button is not None:
            self._toolbar.pointer_up(at[0], at[1], button, *self._toolbar.modifiers)

    def do_unmap(self) -> None:
        if self._tip.get_visible():
            self._tip.popdown()
        self._toolbar.hidden()
        Gtk.Widget.do_unmap(self)

    # -- The keyboard --
    # One stop of the window's focus chain while the open form has a button
    # to focus, then the overflow button while it shows. GTK's focus on a
    # button is GTK's focus on that button's accessible child, so that the
    # bridge tells the button as the focus moves; the keys come to the
    # widget's key controller from the child.

    def _on_overflow(self) -> bool:
        button = self._overflow.button
        return button.has_focus() or button.get_focus_child() is not None

    def _focus_child(self) -> None:
        """GTK's focus follows the keyboard's: on the focused button's child."""
        name = self._toolbar.focused_button()
        child = self._accessible.child(name) if name else None
        target = child if child is not None and child.get_visible() else self
        if not target.has_focus():
            self._moving = True
            target.grab_focus()
            self._moving = False

    def _enter(self) -> bool:
        if not self._toolbar.enter():
            return False
        self._within = True
        self._focus_child()
        return True

    def do_focus(self, direction: Any) -> bool:
        forward = direction == Gtk.DirectionType.TAB_FORWARD
        if direction not in (Gtk.DirectionType.TAB_FORWARD, Gtk.DirectionType.TAB_BACKWARD):
            return self._within  # the arrows are the key controller's
        overflow = self._overflow.button
        shows = overflow.get_child_visible()
        if self._on_overflow():
            if overflow.child_focus(direction):
                return True
            return not forward and self._enter()
        if self._within:
            if self._toolbar.key("Tab" if forward else "Shift+Tab"):
                self._focus_child()
                return True
            self._within = False
            return forward and shows and overflow.child_focus(direction)
        if not self.get_focusable():
            return False
        if forward:
            return self._enter() or (shows and overflow.child_focus(direction))
        return (shows and overflow.child_focus(direction)) or self._enter()

    def _on_key(self, controller: Any, keyval: int, keycode: int, state: Any) -> bool:
        name = _KEYS.get(keyval)
        if name is None or state & _SHORTCUT or self._on_overflow() or self._toolbar.gone:
            return False
        focused = self._toolbar.focused_button()
        # Escape with the ring already hidden is the window's (a dialog closes).
        if name == "Escape" and (not focused or not self._toolbar.ring_shown()):
            return False
        if not focused:
            # Focused without a button (the program gave the widget the focus): the first key enters.
            return self._enter()
        used = self._toolbar.key(name)
        if not self._toolbar.gone:
            self._focus_child()
        return used

    def do_root(self) -> None:
        Gtk.Widget.do_root(self)
        root = self.get_root()
        if isinstance(root, Gtk.Window):
            me = weakref.ref(self)

            def moved(window: Any, spec: Any) -> None:
                widget = me()
                if widget is not None:
                    widget._focus_moved(window)

            # Held weakly: the window holds the widget.
            self._owned.focus_source = (weakref.ref(root), root.connect("notify::focus-widget", moved))

    def do_unroot(self) -> None:
        self._owned.unwatch_root()
        Gtk.Widget.do_unroot(self)

    def _focus_moved(self, window: Any) -> None:
        if self._moving or self._toolbar.gone:
            return
        focus = window.get_focus()
        now = focus is self or self._accessible.owns(focus)
        if self._within and not now:
            # Another widget of the window took it: the button loses it too.
            self._within = False
            self._toolbar.focus_out()
        elif now:
            self._within = True

    # -- Overflow and the accessible children --

    def _view_palette_changed(self) -> None:
        self.emit("palette-changed")

    def _sync_accessible(self) -> None:
        if not self._toolbar.gone:
            self._accessible.sync(self._toolbar.buttons, {b.name for b in self._toolbar.cut})

    def _view_buttons_changed(self) -> None:
        if self._toolbar.gone:
            return
        self._sync_accessible()
        self.set_focusable(self._toolbar.reacting())
        self.queue_resize()
        self.emit("buttons-changed")


TesselWidget.set_css_name("tessel-toolbar")
TesselWidget.set_accessible_role(Gtk.AccessibleRole.TOOLBAR)
