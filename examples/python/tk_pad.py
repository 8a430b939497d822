"""A notepad in Tkinter whose toolbar is a Tessel toolbar: New, Open, Save,
Cut, Copy and Paste act on the text, Bold on the selection, the alignments
on the page; the toolbar follows the format at the cursor.

    python3 examples/python/tk_pad.py [ARTDIR] [FILE]

ARTDIR holds the edit_*.bmp strips (build/examples-art by default); FILE is
opened at the start. Run it from a build tree with TESSEL_BUILD_DIR=build
PYTHONPATH=bindings/python.
"""
from __future__ import annotations

import sys
import tkinter
import tkinter.filedialog
import tkinter.font
import tkinter.messagebox

import edit_toolbar
import tessel.tk

JUSTIFY = {"Left": "left", "Center": "center", "Right": "right"}


class Pad:
    def __init__(self, root: tkinter.Tk, art: str) -> None:
        self.root = root
        self.art = art
        root.title("Tessel pad")
        root.geometry("520x360")
        self.bar = tessel.tk.TesselWidget(root, width=edit_toolbar.SIZE[0], height=edit_toolbar.SIZE[1])
        self.bar.pack(side="top", fill="x")
        self.define()
        self.bar.bind("<<PaletteChanged>>", lambda event: self.define(keep=True))
        self.text = tkinter.Text(root, wrap="word", undo=True, borderwidth=0, padx=6, pady=4)
        self.text.pack(side="top", fill="both", expand=True)
        bold = tkinter.font.Font(font=self.text.cget("font"))
        bold.configure(weight="bold")
        self.text.tag_configure("bold", font=bold)
        for side in JUSTIFY.values():
            self.text.tag_configure(side, justify=side)
        self.justify = "Left"
        # Tab moves the focus on (to the toolbar) instead of typing a tab.
        self.text.bind("<Tab>", lambda event: self.move_focus(event.widget.tk_focusNext()))
        self.text.bind("<<Selection>>", lambda event: self.show_format())
        self.text.bind("<KeyRelease>", lambda event: self.show_format())
        self.text.bind("<ButtonRelease-1>", lambda event: self.show_format())
        self.text.focus_set()

    @staticmethod
    def move_focus(widget: tkinter.Misc) -> str:
        widget.focus_set()
        return "break"

    def define(self, keep: bool = False) -> None:
        c = self.bar.control
        edit_toolbar.define(c, self.art, keep)
        c.ButtonPress = self.pressed

    def pressed(self, name: str, index: str) -> None:
        if name == "New":
            self.text.delete("1.0", "end")
        elif name == "Open":
            path = tkinter.filedialog.askopenfilename(parent=self.root, title="Open")
            if path:
                self.open(path)
        elif name == "Save":
            path = tkinter.filedialog.asksaveasfilename(parent=self.root, title="Save")
            if path:
                self.save(path)
        elif name in ("Cut", "Copy", "Paste"):
            self.text.event_generate(f"<<{name}>>")
        elif name == "Bold":
            self.bold(bool(self.bar.control.GetButtonOn("Bold")))
        else:
            self.justify = name
            for side in JUSTIFY.values():
                self.text.tag_remove(side, "1.0", "end")
            self.text.tag_add(JUSTIFY[name], "1.0", "end")

    def bold(self, on: bool) -> None:
        if not self.text.tag_ranges("sel"):
            return
        (self.text.tag_add if on else self.text.tag_remove)("bold", "sel.first", "sel.last")

    def open(self, path: str) -> None:
        try:
            with open(path, encoding="utf-8") as f:
                content = f.read()
        except (OSError, UnicodeDecodeError) as e:
            tkinter.messagebox.showwarning("Open", f"Cannot read {path}: {e}", parent=self.root)
            return
        self.text.delete("1.0", "end")
        self.text.insert("1.0", content)

    def save(self, path: str) -> None:
        try:
            with open(path, "w", encoding="utf-8") as f:
                f.write(self.text.get("1.0", "end-1c"))
        except OSError as e:
            tkinter.messagebox.showwarning("Save", f"Cannot write {path}: {e}", parent=self.root)

    def show_format(self) -> None:
        edit_toolbar.show_format(self.bar.control, "bold" in self.text.tag_names("insert"), self.justify)


def main(argv: list) -> int:
    root = tkinter.Tk()
    pad = Pad(root, edit_toolbar.art_folder(argv))
    files = [a for a in argv[2:] if not a.startswith("--")]
    if files:
        pad.open(files[0])
    root.mainloop()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
