"""tessel.tk.TesselWidget: a control of the shared host as a tkinter widget.

Sections: the view the toolbar calls · construction and end · pixels and
size · the tooltip · the pointer · the keyboard · overflow.
"""
from __future__ import annotations

import tkinter

from .. import _toolbar
from ._loop import device_scale, put_frame, root_of, shared_host

TYPE_CHECKING = False
if TYPE_CHECKING:
    from typing import Any, Optional, Tuple

_MOUSE = {1: "left", 2: "middle", 3: "right"}
_KEYS = {"Left": "Left", "KP_Left": "Left", "Right": "Right", "KP_Right": "Right", "Up": "Up", "KP_Up": "Up",
         "Down": "Down", "KP_Down": "Down", "Home": "Home", "KP_Home": "Home", "End": "End", "KP_End": "End",
         "space": "Space", "Return": "Enter", "KP_Enter": "Enter", "Escape": "Escape"}
# Keys with Control (4), Alt or Meta (8, 0x80 and up) held are the application's.
_SHORTCUT = 0x4 | 0x8 | 0x80 | 0x20000


class TesselWidget(_toolbar.ToolbarWidget, tkinter.Frame):
    """A Tessel toolbar as a tkinter widget. TesselWidget(master=None,
    **options): options are those of tessel.Host.control (width, height,
    user_mode, props, progid, module; x and y are not used: the geometry
    manager places the widget). .control is the control it shows;
    tessel.tk.host() the host every widget shares.

    Virtual events: <<ButtonsChanged>> after a step in which the open form's
    buttons changed; <<PaletteChanged>> after Tk's colours changed (a new ttk
    theme, or tessel.tk.theme_changed() after tk_setPalette) and the host's
    palette with them: define the toolbar again (ResetControl, then the
    definition) so that its composed background takes the new colours.

    MisuseError, and no widget, before there is a Tk (no master and no
    default root), while another tessel.Host is open, or for a second Tk
    interpreter; the control's own errors as tessel raises them."""

    def __init__(self, master: Any = None, **options: Any) -> None:
        root = root_of(master)
        whost = shared_host(root)
        super().__init__(master, borderwidth=0, highlightthickness=0, takefocus=0)
        self._posted: dict = {}
        self._photo: Any = None
        self._size = (0, 0)  # the control's logical size as last read
        self._tip: Any = None
        self._tip_photo: Any = None
        self._view = tkinter.Frame(self, borderwidth=0, highlightthickness=0, takefocus=0)
        # No highlight: the control draws its own focus ring.
        self._image = tkinter.Label(self._view, borderwidth=0, highlightthickness=0, padx=0, pady=0, takefocus=0)
        self._image.place(x=0, y=0)
        self._overflow = tkinter.Menubutton(self, name="tessel-overflow", text="\u00bb", relief="flat",
                                            takefocus=1, borderwidth=0, padx=4, pady=0)
        self._menu = tkinter.Menu(self._overflow, tearoff=0, postcommand=self._fill_menu)
        self._overflow.configure(menu=self._menu)
        try:
            self._toolbar = _toolbar.Toolbar(whost, _toolbar.View(self), options)
        except BaseException:
            super().destroy()  # no empty frame is left in the master
            raise
        self._menu_flags: list = []
        self._bind_input()
        self.bind("<Configure>", self._configured, add="+")
        self.bind("<Destroy>", self._destroyed, add="+")
        self.bind("<<ThemeChanged>>", lambda event: whost.theme_changed(), add="+")
        self._toolbar.set_scale(device_scale(self))
        self._pull()
        self._view_buttons_changed()

    def _bind_input(self) -> None:
        image = self._image
        image.bind("<Motion>", self._on_motion)
        image.bind("<Leave>", self._on_leave)
        for number in _MOUSE:
            image.bind(f"<ButtonPress-{number}>", self._on_press)
            image.bind(f"<ButtonRelease-{number}>", self._on_release)
        image.bind("<KeyPress>", self._on_key)
        image.bind("<Tab>", lambda event: self._on_tab("Tab"))
        for backwards in ("<Shift-Tab>", "<ISO_Left_Tab>"):
            try:
                image.bind(backwards, lambda event: self._on_tab("Shift+Tab"))
            except tkinter.TclError:
                pass  # a keysym this display does not have
        image.bind("<FocusIn>", self._on_focus_in)
        image.bind("<FocusOut>", self._on_focus_out)
        self._overflow.bind("<Return>", lambda event: self._open_menu())
        self._overflow.bind("<KP_Enter>", lambda event: self._open_menu())
        self._overflow.bind("<Down>", lambda event: self._open_menu())
        self._overflow.bind("<space>", lambda event: self._open_menu())

    # -- Construction and end --

    def _overflow_changed(self) -> None:
        self._fit(self.winfo_width())

    def _destroyed(self, event: Any) -> None:
        if event.widget is not self:
            return
        # The control goes now, or, inside one of its own handlers, once its code has returned.
        for after in self._posted.values():
            try:
                self.after_cancel(after)
            except tkinter.TclError:
                pass
        self._posted.clear()
        self._toolbar.destroy()
        self._hide_tip()

    def _post(self, method: str) -> None:
        """Runs the method once on Tk's loop, soon (asked inside tessel's calls)."""
        if method in self._posted or self._toolbar.gone:
            return

        def run() -> None:
            self._posted.pop(method, None)
            if not self._toolbar.gone:
                getattr(self, method)()

        self._posted[method] = self.after(0, run)

    # -- Pixels and size --

    def _view_damaged(self) -> None:
        self._post("_pull")

    def _view_popup_changed(self) -> None:
        self._post("_apply_tip")

    def _view_palette_changed(self) -> None:
        self.event_generate("<<PaletteChanged>>")

    def _view_host_ending(self) -> None:
        self._hide_tip()

    def _pull(self) -> None:
        frame = self._toolbar.read()
        if frame is None or frame.width <= 0 or self._toolbar.gone:
            return
        whole = self._photo is None or (self._photo.width(), self._photo.height()) != (frame.width, frame.height)
        if whole:
            self._photo = tkinter.PhotoImage(master=self, width=frame.width, height=frame.height)
            self._image.configure(image=self._photo)
        put_frame(self._photo, frame, whole)
        size = (frame.width, frame.height)
        if size != self._size:
            self._size = size
            # The widget asks its geometry manager for the control's size (in Tk's pixels).
            self.configure(width=frame.width, height=frame.height)
            self._fit(self.winfo_width())

    def _configured(self, event: Any) -> None:
        if event.widget is self:
            self._fit(event.width)

    # -- The tooltip --
    # An override-redirect Toplevel: no window manager frames or focuses it;
    # it stands where the control placed it, against the screen's edges.

    def _apply_tip(self) -> None:
        state, frame = self._toolbar.popup()
        if frame is None:
            self._hide_tip()
            return
        if self._tip is None:
            self._tip = tkinter.Toplevel(self, borderwidth=0, highlightthickness=0, takefocus=0)
            self._tip.overrideredirect(True)
            self._tip.withdraw()
            self._tip_label = tkinter.Label(self._tip, borderwidth=0, highlightthickness=0, padx=0, pady=0)
            self._tip_label.pack()
        if self._tip_photo is None or (self._tip_photo.width(), self._tip_photo.height()) != (frame.width, frame.height):
            self._tip_photo = tkinter.PhotoImage(master=self._tip, width=frame.width, height=frame.height)
            self._tip_label.configure(image=self._tip_photo)
            put_frame(self._tip_photo, frame, True)
        else:
            put_frame(self._tip_photo, frame, False)
        scale = self._toolbar.scale
        self._tip.geometry(f"{frame.width}x{frame.height}+{state.x * scale}+{state.y * scale}")
        self._tip.deiconify()
        self._tip.lift()

    def _hide_tip(self) -> None:
        if self._tip is not None:
            try:
                self._tip.withdraw()
            except tkinter.TclError:
                pass  # already gone with its window

    def tooltip_shown(self) -> bool:
        """Whether the tooltip window shows now."""
        try:
            return self._tip is not None and bool(self._tip.winfo_viewable())
        except tkinter.TclError:
            return False

    def _view_screen_place(self) -> Optional[Tuple[int, int, int, int]]:
        scale = self._toolbar.scale
        return (self._image.winfo_rootx() // scale, self._image.winfo_rooty() // scale,
                self.winfo_screenwidth() // scale, self.winfo_screenheight() // scale)

    # -- The pointer --
    # Tk's pixels are the device's: the control's logical pixels are scale times fewer.

    def _at(self, event: Any) -> Tuple[int, int]:
        scale = self._toolbar.scale
        return event.x // scale, event.y // scale

    @staticmethod
    def _keys_of(event: Any) -> Tuple[bool, bool]:
        return bool(event.state & 0x1), bool(event.state & 0x4)

    def _on_motion(self, event: Any) -> None:
        self._toolbar.pointer_move(*self._at(event), *self._keys_of(event))

    def _on_leave(self, event: Any) -> None:
        self._toolbar.pointer_leave()

    def _on_press(self, event: Any) -> None:
        button = _MOUSE.get(event.num)
        if button is not None:
            self._toolbar.pointer_down(*self._at(event), button, *self._keys_of(event))

    def _on_release(self, event: Any) -> None:
        button = _MOUSE.get(event.num)
        if button is None:
            return
        x, y = self._at(event)
        w, h = self._size
        scale = self._toolbar.scale
        inside = 0 <= x * scale < w and 0 <= y * scale < h
        self._toolbar.pointer_up(x, y, button, *self._keys_of(event), outside=not inside)

    # -- The keyboard --
    # The image is one stop of Tk's focus traversal while the open form has
    # a button to focus, then the overflow button while it shows. Tab and
    # Shift+Tab move among the toolbar's controls; from the last they go on
    # as Tk's traversal takes them.

    def _on_focus_in(self, event: Any) -> None:
        if not self._toolbar.focused_button():
            self._toolbar.enter()

    def _on_focus_out(self, event: Any) -> None:
        # The application lost the focus to another one for a while: the button keeps it.
        try:
            elsewhere = self.focus_get() is None
        except (KeyError, tkinter.TclError):
            elsewhere = True
        if not elsewhere and not self._toolbar.gone:
            self._toolbar.focus_out()

    def _on_tab(self, name: str) -> Optional[str]:
        if self._toolbar.gone:
            return None
        if self._toolbar.key(name):
            return "break"
        return None  # Tk's traversal moves on

    def _on_key(self, event: Any) -> Optional[str]:
        name = _KEYS.get(event.keysym)
        if name is None or event.state & _SHORTCUT or self._toolbar.gone:
            return None
        focused = self._toolbar.focused_button()
        # Escape with the ring already hidden is the window's (a dialog closes).
        if name == "Escape" and (not focused or not self._toolbar.ring_shown()):
            return None
        used = self._toolbar.key(name) if focused else self._toolbar.enter()
        return "break" if used else None

    # -- Overflow --

    def _fit(self, width: int) -> None:
        if self._toolbar.gone or width <= 1:
            return
        scale = self._toolbar.scale
        w, h = self._size
        overflow = self._overflow.winfo_reqwidth()
        visible = self._toolbar.fit(width // scale, overflow // scale, w // scale)
        if visible < 0:
            self._view.place(x=0, y=0, width=max(w, width), height=h)
            if self._overflow.winfo_manager():
                if self.focus_get() is self._overflow:
                    self._image.focus_set()
                self._overflow.place_forget()
        else:
            self._view.place(x=0, y=0, width=visible * scale, height=h)
            self._overflow.place(x=visible * scale, y=0, width=overflow, height=h)

    def _fill_menu(self) -> None:
        menu = self._menu
        menu.delete(0, "end")
        self._menu_flags = []
        groups: dict = {}
        for item in self._toolbar.menu_items():
            state = "normal" if item.enabled else "disabled"
            press = (lambda name=item.name: self._toolbar.press_cut(name))
            if item.group:
                # A radio group's members: the options of one choice.
                if item.group not in groups:
                    groups[item.group] = tkinter.StringVar(self, value="")
                    self._menu_flags.append(groups[item.group])
                if item.checked:
                    groups[item.group].set(item.name)
                menu.add_radiobutton(label=item.text, variable=groups[item.group], value=item.name, state=state,
                                     command=press)
            elif item.checkable:
                flag = tkinter.BooleanVar(self, value=item.checked)
                self._menu_flags.append(flag)
                menu.add_checkbutton(label=item.text, variable=flag, state=state, command=press)
            else:
                menu.add_command(label=item.text, state=state, command=press)

    def _open_menu(self) -> str:
        self._fill_menu()
        x, y = self._overflow.winfo_rootx(), self._overflow.winfo_rooty() + self._overflow.winfo_height()
        self._menu.post(x, y)
        if self._menu.index("end") is not None:
            self._menu.activate(0)
        self._menu.focus_set()
        return "break"

    def _view_buttons_changed(self) -> None:
        if self._toolbar.gone:
            return
        self._image.configure(takefocus=1 if self._toolbar.reacting() else 0)
        self._fit(self.winfo_width())
        self.event_generate("<<ButtonsChanged>>")
