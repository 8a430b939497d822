"""The toolbar's buttons as screen readers see them.

PyQt6 and PySide6 give Python no QAccessibleInterface of its own, so each
button of the open form gets a child widget that Qt's accessibility already
knows: a QPushButton for a push button, a QCheckBox for a toggle, a
QRadioButton for a radio group's member; those hidden or cut off by the
overflow do not show (the overflow button lists those). They draw nothing, take no pointer
input and no Tab stop, lie over their button's rectangle and carry its name
(label, else tooltip, else the button's name), its description (the tooltip
when it says more), its state (disabled, checked, hidden) and a press action
that clicks the button through PressButton. The members of one radio group
share a parent of their own, so that a screen reader counts "1 of 3" within
the group (a grouping, a QGroupBox that draws nothing). The keyboard's focus on a button is Qt's focus on its child, so
that the bridge tells the button (after the toolbar) as the focus moves.
"""
from __future__ import annotations

from .._toolbar import HIDDEN, spoken_description, spoken_name
from ._binding import QtCore, QtWidgets, is_deleted
from ._loop import guarded

TYPE_CHECKING = False
if TYPE_CHECKING:
    from typing import Any, Callable, Dict, List, Optional


def _quiet(widget: Any) -> None:
    widget.setAttribute(QtCore.Qt.WidgetAttribute.WA_TransparentForMouseEvents)
    widget.setFocusPolicy(QtCore.Qt.FocusPolicy.NoFocus)


class _Quiet(QtCore.QObject):
    """Keeps the children from drawing (the toolbar shows the buttons) and
    sends their keys to the toolbar. An event filter rather than subclasses:
    Qt's accessibility tells a radio button by casting to QRadioButton, which
    the subclasses of a Python binding do not always pass."""

    def __init__(self, parent: Any, keys: Callable[[Any], Any]) -> None:
        super().__init__(parent)
        self._keys = keys

    @guarded(False)
    def eventFilter(self, watched: Any, event: Any) -> bool:
        kind = event.type()
        if kind == QtCore.QEvent.Type.Paint:
            return True
        if kind == QtCore.QEvent.Type.KeyPress:
            # A key the toolbar used goes no further; any other (Tab, keys
            # it leaves to the window) goes on as Qt takes it.
            return bool(self._keys(event))
        return False


_CLASSES = {"push": QtWidgets.QPushButton, "toggle": QtWidgets.QCheckBox, "radio": QtWidgets.QRadioButton}


_Group = QtWidgets.QGroupBox  # a grouping to screen readers, drawing nothing (see _Quiet)


class AccessibleButtons:
    """The children of one toolbar widget, kept up to date from its buttons."""

    def __init__(self, owner: Any, press: Callable[[str], Any], keys: Callable[[Any], Any]) -> None:
        self._owner = owner
        self._press = press
        self._quiet = _Quiet(owner, keys)
        self._children: Dict[str, Any] = {}
        self._groups: Dict[int, Any] = {}

    def _parent_for(self, button: Any) -> Any:
        if button.kind != "radio":
            return self._owner
        group = self._groups.get(button.group)
        if group is None or is_deleted(group):
            group = _Group(self._owner)
            _quiet(group)
            group.installEventFilter(self._quiet)
            group.setAccessibleName(f"Group {button.group}")
            group.show()
            self._groups[button.group] = group
        group.setGeometry(self._owner.rect())
        return group

    def _make(self, button: Any, parent: Any) -> Any:
        child = _CLASSES[button.kind](parent)
        _quiet(child)
        child.installEventFilter(self._quiet)
        if button.kind != "push":
            child.setCheckable(True)
        if button.kind == "radio":
            # Qt calls a checkable button a radio button when it is exclusive.
            child.setAutoExclusive(True)
        name = button.name
        child.clicked.connect(lambda *_: self._press(name))
        return child

    def sync(self, buttons: List[Any], cut: Any = ()) -> None:
        """Makes, updates and removes children to match the open form's
        buttons; those hidden or cut off by the overflow do not show."""
        wanted = {}
        for button in buttons:
            parent = self._parent_for(button)
            child = self._children.get(button.name)
            if child is not None and (is_deleted(child) or type(child) is not _CLASSES[button.kind]
                                      or child.parentWidget() is not parent):
                if not is_deleted(child):
                    child.deleteLater()
                child = None
            if child is None:
                child = self._make(button, parent)
            x, y, w, h = button.rect
            child.setGeometry(x, y, w, h)
            name, description = spoken_name(button), spoken_description(button)
            if child.accessibleName() != name:
                child.setAccessibleName(name)
            if child.accessibleDescription() != description:
                child.setAccessibleDescription(description)
            child.setEnabled(button.reacts)
            if button.kind != "push" and child.isChecked() != button.on:
                # An exclusive button does not let itself be unchecked: a
                # group with no member on is the control's to say.
                exclusive = child.autoExclusive()
                child.setAutoExclusive(False)
                child.setChecked(button.on)
                child.setAutoExclusive(exclusive)
            child.setVisible(button.state != HIDDEN and button.name not in cut)
            wanted[button.name] = child
        for name, child in self._children.items():
            if name not in wanted and not is_deleted(child):
                child.deleteLater()
        groups = {b.group for b in buttons if b.kind == "radio"}
        for number in [n for n in self._groups if n not in groups]:
            group = self._groups.pop(number)
            if not is_deleted(group):
                group.deleteLater()
        self._children = wanted

    def child(self, name: str) -> Optional[Any]:
        child = self._children.get(name)
        return None if child is None or is_deleted(child) else child

    def owns(self, widget: Any) -> bool:
        """Whether widget is one of the children (or a group's parent)."""
        return any(widget is c for c in self._children.values()) or any(widget is g for g in self._groups.values())
