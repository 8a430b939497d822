"""tessel.qt.TesselWidget: a control of the shared host as a QWidget.

Sections: the view the toolbar calls · construction and end · pixels · the
tooltip · the pointer · the keyboard · overflow · accessibility.
"""
from __future__ import annotations


from .. import _toolbar
from .._errors import MisuseError
from ._accessible import AccessibleButtons
from ._binding import QtCore, QtGui, QtWidgets, Signal, both_loaded, is_deleted
from ._loop import TooltipWindow, copy_frame, device_scale, draw_image, guarded, shared_host

TYPE_CHECKING = False
if TYPE_CHECKING:
    from typing import Any, Optional, Tuple

Qt = QtCore.Qt
_MOUSE = {Qt.MouseButton.LeftButton: "left", Qt.MouseButton.RightButton: "right",
          Qt.MouseButton.MiddleButton: "middle"}
_KEYS = {Qt.Key.Key_Left: "Left", Qt.Key.Key_Right: "Right", Qt.Key.Key_Up: "Up", Qt.Key.Key_Down: "Down",
         Qt.Key.Key_Home: "Home", Qt.Key.Key_End: "End", Qt.Key.Key_Space: "Space", Qt.Key.Key_Return: "Enter",
         Qt.Key.Key_Enter: "Enter", Qt.Key.Key_Escape: "Escape"}
_CLICKS = ("Space", "Enter")
# Keys with these held are the application's (shortcuts), never the toolbar's.
_SHORTCUT = Qt.KeyboardModifier.ControlModifier | Qt.KeyboardModifier.AltModifier | Qt.KeyboardModifier.MetaModifier
_PASSING = (Qt.FocusReason.ActiveWindowFocusReason, Qt.FocusReason.PopupFocusReason)


# Qt's accessibility picks a widget's role by the class names of its
# meta-object chain, and PyQt and PySide give Python no other way to say it:
# a class of that name in the chain makes the widget a tool bar to screen
# readers (role ToolBar, named by its accessible name), while it stays a
# plain QWidget in everything else.
_ToolBarRole = type("QToolBar", (QtWidgets.QWidget,), {"__module__": __name__})


class _OverflowButton(QtWidgets.QToolButton):
    """The overflow button, as QToolBar's extension: the style's extension
    arrow, a square of the style's extension extent. Space, Return, Enter
    and Down open its menu; Shift+Tab goes back into the toolbar."""

    def sizeHint(self) -> Any:
        extent = self.style().pixelMetric(QtWidgets.QStyle.PixelMetric.PM_ToolBarExtensionExtent, None, self)
        return QtCore.QSize(extent, extent)

    def minimumSizeHint(self) -> Any:
        return self.sizeHint()

    @guarded(None)
    def keyPressEvent(self, event: Any) -> None:
        if event.key() in (Qt.Key.Key_Return, Qt.Key.Key_Enter, Qt.Key.Key_Down) and not (event.modifiers() & _SHORTCUT):
            self.showMenu()
            return
        super().keyPressEvent(event)

    @guarded(None)
    def paintEvent(self, event: Any) -> None:
        # The extension arrow alone, without the menu's own indicator beside it.
        painter = QtWidgets.QStylePainter(self)
        option = QtWidgets.QStyleOptionToolButton()
        self.initStyleOption(option)
        option.features &= ~QtWidgets.QStyleOptionToolButton.ToolButtonFeature.HasMenu
        painter.drawComplexControl(QtWidgets.QStyle.ComplexControl.CC_ToolButton, option)
        painter.end()

    @guarded(False)
    def focusNextPrevChild(self, next: bool) -> bool:
        if not next and self.parentWidget() is not None:
            self.parentWidget().setFocus(Qt.FocusReason.BacktabFocusReason)
            return True
        return super().focusNextPrevChild(next)


class TesselWidget(_toolbar.ToolbarWidget, _ToolBarRole):
    """A Tessel toolbar as a QWidget (PyQt6 or PySide6, whichever the program
    imported). TesselWidget(parent=None, **options): options are those of
    tessel.Host.control (width, height, user_mode, props, progid, module; x
    and y are not used: the layout places the widget). .control is the
    control it shows; tessel.qt.host() the host every widget shares.

    Signals: buttonsChanged() after a step in which the open form's buttons
    changed; paletteChanged() after the application's palette changed and
    the host's palette with it: define the toolbar again (ResetControl, then
    the definition) so that its composed background takes the new colours.

    MisuseError, and no widget, without a QApplication, from another thread
    than the application's, with both PyQt6 and PySide6 imported, or while
    another tessel.Host is open; the control's own errors (a ProgID that is
    not registered ...) as tessel raises them."""

    buttonsChanged = Signal()
    paletteChanged = Signal()

    def __init__(self, parent: Any = None, **options: Any) -> None:
        if both_loaded():
            raise MisuseError("both PyQt6 and PySide6 are imported: a Qt program uses one binding")
        whost = shared_host()  # before QWidget's constructor, which ends the process without a QApplication
        super().__init__(parent)
        self._tip: Optional[TooltipWindow] = None
        self._image: Any = None
        self._pull_posted = False
        self._popup_posted = False
        self._screen_origin = QtCore.QPoint(0, 0)
        self._handing_on = False
        self._moving_focus = False
        self._focus_told = ""
        self._overflow = _OverflowButton(self)
        self._overflow.setObjectName("tessel-overflow")
        self._overflow.setAccessibleName("More buttons")
        self._overflow.setAutoRaise(True)
        self._overflow.setPopupMode(QtWidgets.QToolButton.ToolButtonPopupMode.InstantPopup)
        self._overflow.setIcon(self.style().standardIcon(
            QtWidgets.QStyle.StandardPixmap.SP_ToolBarHorizontalExtensionButton))
        self._overflow.setFocusPolicy(Qt.FocusPolicy.TabFocus)
        self._overflow.setMenu(QtWidgets.QMenu(self._overflow))
        self._overflow.menu().aboutToShow.connect(self._fill_menu)
        self._overflow.hide()
        try:
            self._toolbar = _toolbar.Toolbar(whost, _toolbar.View(self, lambda w: not is_deleted(w)), options)
        except BaseException:
            self.deleteLater()
            raise
        toolbar = self._toolbar
        self.destroyed.connect(lambda *_: toolbar.destroy())
        self._accessible = AccessibleButtons(self, toolbar.press, self._key)
        self.setAccessibleName("Toolbar")
        self.setMouseTracking(True)
        # The control answers the right button itself.
        self.setContextMenuPolicy(Qt.ContextMenuPolicy.PreventContextMenu)
        self.setAttribute(Qt.WidgetAttribute.WA_OpaquePaintEvent)
        self._fit_size_policy()
        QtWidgets.QApplication.instance().focusChanged.connect(self._focus_changed)
        self._check_scale()
        self._pull()
        self._view_buttons_changed()
        self.resize(self._logical_size())

    # -- Construction and end --

    def _overflow_changed(self) -> None:
        self._fit_size_policy()
        self._fit()

    setOverflow = _toolbar.ToolbarWidget.set_overflow

    def _alive(self) -> bool:
        return not is_deleted(self) and not self._toolbar.gone

    def _logical_size(self) -> Any:
        frame = self._image
        if frame is None or frame.isNull():
            return QtCore.QSize(0, 0)
        scale = int(frame.devicePixelRatio())
        return QtCore.QSize(frame.width() // scale, frame.height() // scale)

    def sizeHint(self) -> Any:
        return self._logical_size()

    def minimumSizeHint(self) -> Any:
        size = self._logical_size()
        if self._toolbar.overflow:
            return QtCore.QSize(min(size.width(), self._overflow.sizeHint().width()), size.height())
        return size

    def _fit_size_policy(self) -> None:
        horizontal = QtWidgets.QSizePolicy.Policy.Maximum if self._toolbar.overflow else QtWidgets.QSizePolicy.Policy.Fixed
        self.setSizePolicy(horizontal, QtWidgets.QSizePolicy.Policy.Fixed)
        self.updateGeometry()

    # -- Pixels --
    # The surface says there is damage from inside its own calls, where it
    # may not be called again: the read happens on Qt's loop.

    def _view_damaged(self) -> None:
        if self._pull_posted:
            return
        self._pull_posted = True
        QtCore.QTimer.singleShot(0, self._posted_pull)

    @guarded()
    def _posted_pull(self) -> None:
        self._pull_posted = False
        if not is_deleted(self):
            self._pull()

    def _pull(self) -> None:
        if not self._alive():
            return
        before = self._logical_size()
        frame = self._toolbar.read()
        if frame is None or is_deleted(self):
            return
        self._image, changed = copy_frame(frame, self._toolbar.scale, self._image)
        for rect in changed:
            self.update(rect)
        if self._logical_size() != before:
            self.updateGeometry()
            # Without a layout to follow the size hint, the widget follows it itself.
            parent = self.parentWidget()
            if self.isWindow() or parent is None or parent.layout() is None:
                self.resize(self._logical_size())
            self._fit()

    def _check_scale(self) -> None:
        if self._toolbar.set_scale(device_scale(self)):
            self._view_damaged()

    @guarded(None)
    def paintEvent(self, event: Any) -> None:
        self._check_scale()
        painter = QtGui.QPainter(self)
        painter.setCompositionMode(QtGui.QPainter.CompositionMode.CompositionMode_Source)
        visible = self._toolbar.visible_width
        size = self._logical_size()
        shown = QtCore.QRect(0, 0, size.width() if visible < 0 else visible, size.height())
        # Qt clips the painter to the region; its bounding rectangle is drawn.
        rect = event.rect()
        draw_image(painter, self._image, rect.intersected(shown))
        # Beside the shown pixels the window's background shows.
        for outside in (QtCore.QRect(QtCore.QPoint(shown.width(), rect.top()), rect.bottomRight()),
                        QtCore.QRect(QtCore.QPoint(rect.left(), shown.height()), rect.bottomRight())):
            if outside.isValid():
                painter.fillRect(outside, self.palette().window())
        painter.end()

    # -- The tooltip --

    def _view_popup_changed(self) -> None:
        if self._popup_posted:
            return
        self._popup_posted = True
        QtCore.QTimer.singleShot(0, self._posted_popup)

    @guarded()
    def _posted_popup(self) -> None:
        self._popup_posted = False
        if not self._alive():
            return
        state, frame = self._toolbar.popup()
        if is_deleted(self):
            return
        if frame is None:
            if self._tip is not None and not is_deleted(self._tip):
                self._tip.hide()
            return
        if self._tip is None or is_deleted(self._tip):
            self._tip = TooltipWindow(self)
        self._tip.take(frame, self._toolbar.scale)
        # The control placed it against the screen it was told of, whose
        # corner is (0, 0) to it.
        self._tip.setGeometry(self._screen_origin.x() + state.x, self._screen_origin.y() + state.y,
                              state.width, state.height)
        if not self._tip.isVisible():
            self._tip.show()

    def _view_screen_place(self) -> Optional[Tuple[int, int, int, int]]:
        screen = self.screen()
        if screen is None:
            return None
        geometry = screen.geometry()
        corner = self.mapToGlobal(QtCore.QPoint(0, 0)) - geometry.topLeft()
        self._screen_origin = geometry.topLeft()
        return corner.x(), corner.y(), geometry.width(), geometry.height()

    # -- The pointer --

    @staticmethod
    def _keys_of(event: Any) -> Tuple[bool, bool]:
        held = event.modifiers()
        return bool(held & Qt.KeyboardModifier.ShiftModifier), bool(held & Qt.KeyboardModifier.ControlModifier)

    @guarded(None)
    def mouseMoveEvent(self, event: Any) -> None:
        at = event.position().toPoint()
        self._toolbar.pointer_move(at.x(), at.y(), *self._keys_of(event))

    @guarded(None)
    def mousePressEvent(self, event: Any) -> None:
        button = _MOUSE.get(event.button())
        if button is None:
            return super().mousePressEvent(event)
        at = event.position().toPoint()
        self._toolbar.pointer_down(at.x(), at.y(), button, *self._keys_of(event))

    @guarded(None)
    def mouseReleaseEvent(self, event: Any) -> None:
        button = _MOUSE.get(event.button())
        if button is None:
            return super().mouseReleaseEvent(event)
        at = event.position().toPoint()
        inside = self.rect().contains(at)
        self._toolbar.pointer_up(at.x(), at.y(), button, *self._keys_of(event), outside=not inside)

    @guarded(None)
    def leaveEvent(self, event: Any) -> None:
        super().leaveEvent(event)
        self._toolbar.pointer_leave()

    @guarded(None)
    def hideEvent(self, event: Any) -> None:
        super().hideEvent(event)
        if self._tip is not None and not is_deleted(self._tip):
            self._tip.hide()
        self._toolbar.hidden()

    # -- The keyboard --
    # The widget is one stop of its window's Tab chain while its open form
    # has a button to focus; the keyboard's focus on a button is Qt's focus
    # on that button's accessible child (see _accessible.py).

    def _within(self, widget: Any) -> bool:
        """Whether widget is the toolbar or one of its buttons (not the overflow button)."""
        if widget is None or is_deleted(widget) or is_deleted(self):
            return False
        return widget is self or (widget is not self._overflow and self._accessible.owns(widget))

    def _focus_within(self) -> bool:
        return self._within(QtWidgets.QApplication.focusWidget())

    def _send_key(self, name: str) -> bool:
        used = self._toolbar.key(name)
        if not is_deleted(self):
            self._note_focus()
        return used

    @guarded(None)
    def keyPressEvent(self, event: Any) -> None:
        if not self._key(event):
            super().keyPressEvent(event)

    def _key(self, event: Any) -> bool:
        """A key for the toolbar; whether it was used."""
        name = _KEYS.get(event.key())
        if name is None or event.modifiers() & _SHORTCUT or self._toolbar.gone:
            return False
        if name in _CLICKS and event.isAutoRepeat():
            event.accept()  # a held key clicks once
            return True
        # Escape with the ring already hidden is the parent's (a dialog closes).
        if name == "Escape" and not self._toolbar.ring_shown():
            return False
        # Focused without a button (the program gave the widget Qt's focus, or
        # a click did): the first key enters at the entry button.
        entering = not self._toolbar.focused_button()
        if entering:
            used = self._toolbar.enter()
            if not is_deleted(self):
                self._note_focus()
        else:
            used = self._send_key(name)
        if used:
            event.accept()
        return used

    @guarded(False)
    def focusNextPrevChild(self, next: bool) -> bool:
        if self._focus_within() and not self._handing_on:
            used = self._send_key("Tab" if next else "Shift+Tab")
            if is_deleted(self) or used:
                return True
            # The focus goes on along the chain from the toolbar itself.
            self._handing_on = True
            try:
                if not self.hasFocus():
                    self.setFocus(Qt.FocusReason.OtherFocusReason)
                return super().focusNextPrevChild(next)
            finally:
                if not is_deleted(self):
                    self._handing_on = False
        return super().focusNextPrevChild(next)

    @guarded(None)
    def focusInEvent(self, event: Any) -> None:
        super().focusInEvent(event)
        if self._handing_on or self._moving_focus:
            return
        reason = event.reason()
        # The window coming back or a popup closing leaves the focus where it
        # was; a click shows no ring (the first key enters).
        if reason in _PASSING or reason == Qt.FocusReason.MouseFocusReason or self._toolbar.focused_button():
            self._note_focus()
            return
        backwards = reason == Qt.FocusReason.BacktabFocusReason
        used = self._toolbar.enter()
        if is_deleted(self):
            return
        if used:
            # Once Qt has told of the toolbar's focus, the button's follows:
            # a screen reader hears the toolbar, then the button.
            QtCore.QTimer.singleShot(0, self._posted_focus)
        elif reason in (Qt.FocusReason.TabFocusReason, Qt.FocusReason.BacktabFocusReason):
            # Nothing to focus after all: the focus goes on along the chain.
            self._handing_on = True
            try:
                super().focusNextPrevChild(not backwards)
            finally:
                if not is_deleted(self):
                    self._handing_on = False

    @guarded()
    def _focus_changed(self, old: Any, new: Any) -> None:
        if is_deleted(self) or self._toolbar.gone or self._moving_focus:
            return
        if not self._within(old) or self._within(new):
            return
        # Another window (a box, a menu) took it for a while: the button keeps it.
        if new is None or is_deleted(new) or new.window() is not self.window():
            return
        self._toolbar.focus_out()
        self._focus_told = ""

    @guarded()
    def _posted_focus(self) -> None:
        if not is_deleted(self):
            self._note_focus()

    def _note_focus(self) -> None:
        """Qt's focus follows the keyboard's: on the focused button's child."""
        if not self._focus_within():
            return
        name = self._toolbar.focused_button()
        target = self._accessible.child(name) if name else None
        if target is None or not target.isVisible() or not target.isEnabled():
            target = self
        self._focus_told = name
        if QtWidgets.QApplication.focusWidget() is target:
            return
        self._moving_focus = True
        try:
            target.setFocus(Qt.FocusReason.OtherFocusReason)
        finally:
            self._moving_focus = False

    def _fit_focus_policy(self) -> None:
        policy = self.focusPolicy()
        if policy not in (Qt.FocusPolicy.NoFocus, Qt.FocusPolicy.TabFocus):
            return  # the program chose one
        self.setFocusPolicy(Qt.FocusPolicy.TabFocus if self._toolbar.reacting() else Qt.FocusPolicy.NoFocus)

    # -- Overflow --

    @guarded(None)
    def resizeEvent(self, event: Any) -> None:
        super().resizeEvent(event)
        self._fit()

    def _fit(self) -> None:
        if not self._alive():
            return
        hint = self._overflow.sizeHint()
        size = self._logical_size()
        height = size.height()
        cut = [b.name for b in self._toolbar.cut]
        visible = self._toolbar.fit(self.width(), hint.width(), size.width())
        if is_deleted(self):
            return
        if [b.name for b in self._toolbar.cut] != cut:
            self._sync_accessible()
        if visible < 0:
            if self._overflow.hasFocus():
                self._send_key("Shift+Tab")
            self._overflow.hide()
        else:
            self._overflow.setGeometry(visible, 0, hint.width(), max(height, 1))
            self._overflow.show()
        self.update()

    @guarded()
    def _fill_menu(self) -> None:
        menu = self._overflow.menu()
        menu.clear()
        groups: dict = {}
        for item in self._toolbar.menu_items():
            action = menu.addAction(item.text.replace("&", "&&"))
            action.setCheckable(item.checkable)
            action.setChecked(item.checked)
            if item.group:
                if item.group not in groups:
                    groups[item.group] = QtGui.QActionGroup(menu)
                action.setActionGroup(groups[item.group])
            action.setEnabled(item.enabled)
            name = item.name
            action.triggered.connect(lambda *_, name=name: self._toolbar.press_cut(name))

    # -- Accessibility --

    def _sync_accessible(self) -> None:
        self._accessible.sync(self._toolbar.buttons, {b.name for b in self._toolbar.cut})

    def _view_palette_changed(self) -> None:
        self.paletteChanged.emit()

    def _view_host_ending(self) -> None:
        if self._tip is not None and not is_deleted(self._tip):
            self._tip.hide()

    def _view_buttons_changed(self) -> None:
        if not self._alive():
            return
        self._sync_accessible()
        self._fit_focus_policy()
        self._fit()
        self._note_focus()
        if not is_deleted(self):
            self.buttonsChanged.emit()
