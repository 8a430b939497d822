"""A notepad in GTK 4 (PyGObject) whose toolbar is a Tessel toolbar: New,
Open, Save, Cut, Copy and Paste act on the notes, Bold on the selection,
the alignments on the page; the toolbar follows the format at the cursor and
the theme (switch the dark preference while it runs).

    python3 examples/python/gtk_notes.py [ARTDIR] [FILE]

ARTDIR holds the edit_*.bmp strips (build/examples-art by default); FILE is
opened at the start. Run it from a build tree with TESSEL_BUILD_DIR=build
PYTHONPATH=bindings/python.
"""
from __future__ import annotations

import sys

import gi

gi.require_version("Gtk", "4.0")
from gi.repository import Gio, GLib, Gtk  # noqa: E402

import edit_toolbar  # noqa: E402
import tessel.gtk  # noqa: E402

JUSTIFY = {"Left": Gtk.Justification.LEFT, "Center": Gtk.Justification.CENTER, "Right": Gtk.Justification.RIGHT}


class Notes(Gtk.ApplicationWindow):
    def __init__(self, app: Gtk.Application, art: str) -> None:
        super().__init__(application=app, title="Tessel notes", default_width=520, default_height=360)
        self.art = art
        box = Gtk.Box(orientation=Gtk.Orientation.VERTICAL)
        self.bar = tessel.gtk.TesselWidget(width=edit_toolbar.SIZE[0], height=edit_toolbar.SIZE[1])
        self.bar.update_property([Gtk.AccessibleProperty.LABEL], ["Editing"])
        self.define()
        self.bar.connect("palette-changed", lambda bar: self.define(keep=True))
        self.text = Gtk.TextView(wrap_mode=Gtk.WrapMode.WORD_CHAR, vexpand=True, left_margin=6, right_margin=6)
        # Tab moves the focus on (to the toolbar) instead of typing a tab.
        self.text.set_accepts_tab(False)
        self.buffer = self.text.get_buffer()
        self.bold_tag = self.buffer.create_tag("bold", weight=700)
        self.buffer.connect("notify::cursor-position", lambda *_: self.show_format())
        self.buffer.connect("mark-set", lambda *_: self.show_format())
        scroller = Gtk.ScrolledWindow(child=self.text, vexpand=True)
        box.append(self.bar)
        box.append(scroller)
        self.set_child(box)
        self.text.grab_focus()

    def define(self, keep: bool = False) -> None:
        c = self.bar.control
        edit_toolbar.define(c, self.art, keep)
        c.ButtonPress = self.pressed

    def pressed(self, name: str, index: str) -> None:
        clipboard = self.text.get_clipboard()
        if name == "New":
            self.buffer.set_text("")
        elif name == "Open":
            self.choose(Gtk.FileChooserAction.OPEN)
        elif name == "Save":
            self.choose(Gtk.FileChooserAction.SAVE)
        elif name == "Cut":
            self.buffer.cut_clipboard(clipboard, True)
        elif name == "Copy":
            self.buffer.copy_clipboard(clipboard)
        elif name == "Paste":
            self.buffer.paste_clipboard(clipboard, None, True)
        elif name == "Bold":
            self.bold(bool(self.bar.control.GetButtonOn("Bold")))
        else:
            self.text.set_justification(JUSTIFY[name])

    def bold(self, on: bool) -> None:
        found = self.buffer.get_selection_bounds()
        if not found:
            return
        start, end = found
        (self.buffer.apply_tag if on else self.buffer.remove_tag)(self.bold_tag, start, end)

    def choose(self, action: Gtk.FileChooserAction) -> None:
        title = "Open" if action == Gtk.FileChooserAction.OPEN else "Save"
        dialog = Gtk.FileChooserNative(title=title, transient_for=self, action=action)

        def chosen(dialog: Gtk.FileChooserNative, response: int) -> None:
            if response == Gtk.ResponseType.ACCEPT:
                path = dialog.get_file().get_path()
                (self.open if action == Gtk.FileChooserAction.OPEN else self.save)(path)
            dialog.destroy()

        dialog.connect("response", chosen)
        dialog.show()

    def open(self, path: str) -> None:
        try:
            with open(path, encoding="utf-8") as f:
                self.buffer.set_text(f.read())
        except (OSError, UnicodeDecodeError) as e:
            self.tell(f"Cannot read {path}: {e}")

    def save(self, path: str) -> None:
        start, end = self.buffer.get_bounds()
        try:
            with open(path, "w", encoding="utf-8") as f:
                f.write(self.buffer.get_text(start, end, True))
        except OSError as e:
            self.tell(f"Cannot write {path}: {e}")

    def tell(self, text: str) -> None:
        dialog = Gtk.MessageDialog(transient_for=self, modal=True, message_type=Gtk.MessageType.WARNING,
                                   buttons=Gtk.ButtonsType.OK, text=text)
        dialog.connect("response", lambda d, r: d.destroy())
        dialog.present()

    def show_format(self) -> None:
        at = self.buffer.get_iter_at_mark(self.buffer.get_insert())
        alignment = {v: k for k, v in JUSTIFY.items()}.get(self.text.get_justification(), "Left")
        edit_toolbar.show_format(self.bar.control, at.has_tag(self.bold_tag), alignment)


def main(argv: list) -> int:
    art = edit_toolbar.art_folder(argv)
    files = [a for a in argv[2:] if not a.startswith("--")]
    app = Gtk.Application(application_id="org.tessel.Notes", flags=Gio.ApplicationFlags.NON_UNIQUE)

    def activate(app: Gtk.Application) -> None:
        window = Notes(app, art)
        if files:
            window.open(files[0])
        window.present()

    app.connect("activate", activate)
    return app.run([argv[0]])


if __name__ == "__main__":
    GLib.set_prgname("tessel-notes")
    sys.exit(main(sys.argv))
