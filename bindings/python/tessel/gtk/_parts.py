"""The children of the GTK widget: the tooltip's popover, the overflow
button with its menu, and one accessible child per button."""
from __future__ import annotations

import weakref

from gi.repository import Gdk, Gio, GLib, Graphene, Gtk

from .._toolbar import HIDDEN, spoken_description, spoken_name

TYPE_CHECKING = False
if TYPE_CHECKING:
    from typing import Any, Callable, Dict, List, Optional


def _rect(x: float, y: float, width: float, height: float) -> Any:
    return Graphene.Rect().init(x, y, width, height)


def allocate(child: Any, x: int, y: int, width: int, height: int) -> None:
    """Gives a child its place, measured first as GTK asks."""
    child.measure(Gtk.Orientation.HORIZONTAL, -1)
    child.measure(Gtk.Orientation.VERTICAL, -1)
    place = Gdk.Rectangle()
    place.x, place.y, place.width, place.height = x, y, width, height
    child.size_allocate(place, -1)


_styled: set = set()  # (display name, key) of the styles added


def _style_once(display: Any, key: str, css: str) -> None:
    """Adds css to the display's style, once."""
    if display is None or (display.get_name(), key) in _styled:
        return
    provider = Gtk.CssProvider()
    provider.load_from_data(css.encode())
    Gtk.StyleContext.add_provider_for_display(display, provider, Gtk.STYLE_PROVIDER_PRIORITY_APPLICATION)
    _styled.add((display.get_name(), key))


# ---- The tooltip --------------------------------------------------------------
# A popover is a popup surface of the widget's window: it never takes the
# focus (autohide off), needs no window manager and is placed relative to the
# widget, on X11 and Wayland alike. The control has placed the tooltip by its
# own edge rules; the popover takes that place with its arrow, padding,
# border, shadow and background taken away.

_TIP_CSS = """
popover.tessel-tooltip, popover.tessel-tooltip > contents {
  padding: 0; margin: 0; border: none; border-radius: 0; box-shadow: none;
  background: none; min-width: 0; min-height: 0; outline: none; }
popover.tessel-tooltip > arrow { min-width: 0; min-height: 0; border: none; background: none; }
"""


class _TipArea(Gtk.Widget):
    __gtype_name__ = "TesselPythonTipArea"

    def __init__(self) -> None:
        super().__init__()
        self.texture: Any = None
        self.size = (0, 0)

    def do_measure(self, orientation: Any, for_size: int) -> Any:
        value = self.size[0] if orientation == Gtk.Orientation.HORIZONTAL else self.size[1]
        return value, value, -1, -1

    def do_snapshot(self, snapshot: Any) -> None:
        if self.texture is not None:
            snapshot.append_texture(self.texture, _rect(0, 0, *self.size))


def tooltip_popover() -> Any:
    _style_once(Gdk.Display.get_default(), "_tessel_tip_style", _TIP_CSS)
    popover = Gtk.Popover()
    popover.add_css_class("tessel-tooltip")
    popover.set_autohide(False)
    popover.set_has_arrow(False)
    popover.set_position(Gtk.PositionType.BOTTOM)
    popover.set_can_focus(False)
    popover.set_can_target(False)
    popover.set_child(_TipArea())
    return popover


def show_tooltip(popover: Any, texture: Any, x: int, y: int, width: int, height: int) -> None:
    """Shows the tooltip's pixels with its corner at (x, y) in the widget's coordinates."""
    area = popover.get_child()
    area.texture = texture
    if area.size != (width, height):
        area.size = (width, height)
        area.queue_resize()
    area.queue_draw()
    # Below a one-pixel line ending at y, centred on the tooltip's width: its
    # top-left corner lands at (x, y).
    anchor = Gdk.Rectangle()
    anchor.x, anchor.y, anchor.width, anchor.height = x, y - 1, width, 1
    popover.set_pointing_to(anchor)
    if not popover.get_visible():
        popover.popup()


# ---- The overflow button ------------------------------------------------------


_OVERFLOW_CSS = "#tessel-overflow > button { min-width: 0; min-height: 0; padding: 2px; }"




class OverflowButton:
    """A compact GtkMenuButton named "tessel-overflow" whose menu is made
    anew each time it opens from the buttons cut off: toggles as check items,
    a radio group's members as the options of one choice, buttons that do
    not react insensitive; choosing one calls press(name)."""

    GROUP = "tessel-overflow"

    def __init__(self, items: Callable[[], List[Any]], press: Callable[[str], Any]) -> None:
        _style_once(Gdk.Display.get_default(), "_tessel_overflow_style", _OVERFLOW_CSS)
        self.button = Gtk.MenuButton()
        self.button.set_name("tessel-overflow")
        self.button.set_icon_name("pan-end-symbolic")
        self.button.set_has_frame(False)
        self.button.set_focus_on_click(False)
        self.button.update_property([Gtk.AccessibleProperty.LABEL], ["More buttons"])
        self._items = items
        self._press = press
        self._actions = Gio.SimpleActionGroup()
        self.button.insert_action_group(self.GROUP, self._actions)
        self._menu = Gio.Menu()
        self.button.set_menu_model(self._menu)
        self.button.set_create_popup_func(self._fill)

    def _fill(self, button: Any) -> None:
        for name in self._actions.list_actions():
            self._actions.remove_action(name)
        menu = self._menu
        menu.remove_all()
        groups: Dict[int, Any] = {}
        for number, item in enumerate(self._items()):
            label = item.text.replace("_", "__")  # no mnemonics
            if item.group:
                # One action a group, its state the member that is on.
                action = groups.get(item.group)
                if action is None:
                    action = Gio.SimpleAction.new_stateful(f"group{item.group}", GLib.VariantType.new("s"),
                                                           GLib.Variant.new_string(""))
                    action.connect("activate", lambda a, chosen: self._press(chosen.get_string()))
                    self._actions.add_action(action)
                    groups[item.group] = action
                if item.checked:
                    action.set_state(GLib.Variant.new_string(item.name))
                entry = Gio.MenuItem.new(label, None)
                entry.set_action_and_target_value(f"{self.GROUP}.group{item.group}", GLib.Variant.new_string(item.name))
                if not item.enabled:
                    # An insensitive option: an action of its own that is disabled.
                    off = Gio.SimpleAction.new(f"item{number}", None)
                    off.set_enabled(False)
                    self._actions.add_action(off)
                    entry = Gio.MenuItem.new(label, f"{self.GROUP}.item{number}")
                menu.append_item(entry)
                continue
            if item.checkable:
                action = Gio.SimpleAction.new_stateful(f"item{number}", None, GLib.Variant.new_boolean(item.checked))
            else:
                action = Gio.SimpleAction.new(f"item{number}", None)
            action.set_enabled(item.enabled)
            action.connect("activate", lambda a, p, name=item.name: self._press(name))
            self._actions.add_action(action)
            menu.append(label, f"{self.GROUP}.item{number}")


# ---- The buttons as assistive technology sees them -----------------------------
# GTK gives accessible objects to widgets: one child per button, drawing
# nothing and taking no pointer input, lies over the button with its role
# (button, a toggle a button that is pressed, radio button), name,
# description, states and a "button.press" action, which GTK's AT-SPI bridge
# offers through the Action interface. A radio group's members are children
# of a grouping of their own, each with its place in the set. Buttons hidden
# or cut off by the overflow do not show (the overflow button lists those).


class _Button(Gtk.Widget):
    __gtype_name__ = "TesselPythonAccessibleButton"

    def __init__(self, role: Any, press: Callable[[], Any]) -> None:
        super().__init__(accessible_role=role, can_target=False, focusable=True)
        self._press = press

    def do_measure(self, orientation: Any, for_size: int) -> Any:
        return 0, 0, -1, -1

    def do_snapshot(self, snapshot: Any) -> None:
        pass


_Button.install_action("button.press", None, lambda widget, name, parameter: widget._press())


class _Group(Gtk.Widget):
    __gtype_name__ = "TesselPythonRadioGroup"

    def __init__(self) -> None:
        super().__init__(accessible_role=Gtk.AccessibleRole.GROUP, can_target=False)

    def do_measure(self, orientation: Any, for_size: int) -> Any:
        return 0, 0, -1, -1

    def do_size_allocate(self, width: int, height: int, baseline: int) -> None:
        child = self.get_first_child()
        while child is not None:
            place = getattr(child, "place", None)
            if place is not None:
                allocate(child, *place)
            child = child.get_next_sibling()

    def do_snapshot(self, snapshot: Any) -> None:
        pass


# GTK 4.8 has no toggle button role: a toggle is a button that is pressed, as
# a GtkToggleButton is.
_ROLES = {"push": Gtk.AccessibleRole.BUTTON, "toggle": Gtk.AccessibleRole.BUTTON, "radio": Gtk.AccessibleRole.RADIO}


class AccessibleButtons:
    """The accessible children of one widget, kept up to date from its buttons."""

    def __init__(self, owner: Any, press: Callable[[str], Any]) -> None:
        self._owner_ref = weakref.ref(owner)  # the owner holds this
        self._press = press
        self._children: Dict[str, Any] = {}
        self._kinds: Dict[str, str] = {}
        self._groups: Dict[int, Any] = {}

    def _group(self, number: int) -> Any:
        group = self._groups.get(number)
        if group is None:
            group = self._groups[number] = _Group()
            group.update_property([Gtk.AccessibleProperty.LABEL], [f"Group {number}"])
            group.set_parent(self._owner_ref())
        return group

    def sync(self, buttons: List[Any], cut: Any = ()) -> None:
        """Makes, updates and removes children to match the open form's
        buttons; those hidden or cut off by the overflow do not show."""
        wanted: Dict[str, Any] = {}
        members: Dict[int, List[Any]] = {}
        for button in buttons:
            if button.kind == "radio":
                members.setdefault(button.group, []).append(button)
        for button in buttons:
            parent = self._group(button.group) if button.kind == "radio" else self._owner_ref()
            child = self._children.get(button.name)
            if child is not None and (self._kinds.get(button.name) != button.kind or child.get_parent() is not parent):
                child.unparent()
                child = None
            if child is None:
                name = button.name
                child = _Button(_ROLES[button.kind], lambda name=name: self._press(name))
                child.set_parent(parent)
                self._kinds[button.name] = button.kind
            child.place = tuple(button.rect)
            child.update_property([Gtk.AccessibleProperty.LABEL, Gtk.AccessibleProperty.DESCRIPTION],
                                  [spoken_name(button), spoken_description(button)])
            child.update_state([Gtk.AccessibleState.DISABLED], [not button.reacts])
            if button.kind == "toggle":
                child.update_state([Gtk.AccessibleState.PRESSED], [1 if button.on else 0])
            elif button.kind == "radio":
                child.update_state([Gtk.AccessibleState.CHECKED], [1 if button.on else 0])
            if button.kind == "radio":
                group = members[button.group]
                child.update_relation([Gtk.AccessibleRelation.POS_IN_SET, Gtk.AccessibleRelation.SET_SIZE],
                                      [group.index(button) + 1, len(group)])
            child.action_set_enabled("button.press", button.reacts)
            child.set_visible(button.state != HIDDEN and button.name not in cut)
            wanted[button.name] = child
        for name, child in self._children.items():
            if name not in wanted:
                child.unparent()
                self._kinds.pop(name, None)
        for number in [n for n in self._groups if n not in members]:
            self._groups.pop(number).unparent()
        self._children = wanted

    def child(self, name: str) -> Optional[Any]:
        return self._children.get(name)

    def owns(self, widget: Any) -> bool:
        while widget is not None and widget is not self._owner_ref():
            if any(widget is c for c in self._children.values()):
                return True
            widget = widget.get_parent()
        return False

    def allocate(self, width: int, height: int) -> None:
        for child in self._children.values():
            if child.get_parent() is self._owner_ref():
                allocate(child, *child.place)
        for group in self._groups.values():
            allocate(group, 0, 0, width, height)

    def clear(self) -> None:
        for child in self._children.values():
            child.unparent()
        for group in self._groups.values():
            group.unparent()
        self._children.clear()
        self._groups.clear()
        self._kinds.clear()

