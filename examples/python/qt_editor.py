"""A small text editor whose tool bar is a Tessel toolbar, in PyQt6 or
PySide6: New, Open, Save, Cut, Copy and Paste act on the text, Bold and the
alignments on its format, and the toolbar follows the format at the cursor
and the application's palette.

    python3 examples/python/qt_editor.py [ARTDIR] [FILE] [--grab PNG]

ARTDIR holds the edit_*.bmp strips (build/examples-art by default); FILE is
opened at the start (HTML when it ends in .html); with --grab the window is
written to PNG once it is shown, and the editor ends. Run it from a build
tree with TESSEL_BUILD_DIR=build PYTHONPATH=bindings/python.
"""
from __future__ import annotations

import sys

try:
    from PySide6 import QtCore, QtGui, QtWidgets  # PySide6 when it is there
except ImportError:
    from PyQt6 import QtCore, QtGui, QtWidgets

import edit_toolbar
import tessel.qt

Qt = QtCore.Qt


class Editor(QtWidgets.QMainWindow):
    def __init__(self, art: str) -> None:
        super().__init__()
        self.art = art
        self.setWindowTitle("Tessel editor")
        self.text = QtWidgets.QTextEdit(self)
        # Tab moves the focus on (to the toolbar) instead of typing a tab.
        self.text.setTabChangesFocus(True)
        self.setCentralWidget(self.text)
        self.bar = tessel.qt.TesselWidget(width=edit_toolbar.SIZE[0], height=edit_toolbar.SIZE[1])
        self.bar.setAccessibleName("Editing")
        self.define()
        self.bar.paletteChanged.connect(lambda: self.define(keep=True))
        tools = self.addToolBar("Edit")
        tools.setMovable(False)
        tools.addWidget(self.bar)
        self.text.currentCharFormatChanged.connect(lambda *_: self.show_format())
        self.text.cursorPositionChanged.connect(self.show_format)
        self.show_format()
        self.resize(520, 360)

    def define(self, keep: bool = False) -> None:
        c = self.bar.control
        edit_toolbar.define(c, self.art, keep)
        c.ButtonPress = self.pressed

    def pressed(self, name: str, index: str) -> None:
        actions = {"New": self.text.clear, "Open": self.open, "Save": self.save, "Cut": self.text.cut,
                   "Copy": self.text.copy, "Paste": self.text.paste, "Bold": self.bold,
                   "Left": lambda: self.text.setAlignment(Qt.AlignmentFlag.AlignLeft),
                   "Center": lambda: self.text.setAlignment(Qt.AlignmentFlag.AlignHCenter),
                   "Right": lambda: self.text.setAlignment(Qt.AlignmentFlag.AlignRight)}
        actions[name]()
        # A press from the keyboard leaves the focus on the toolbar, where
        # the keyboard user is (and hears the new state); after a click the
        # text keeps it.
        focus = QtWidgets.QApplication.focusWidget()
        if focus is not self.bar and not self.bar.isAncestorOf(focus):
            self.text.setFocus()

    def bold(self) -> None:
        on = bool(self.bar.control.GetButtonOn("Bold"))
        self.text.setFontWeight(QtGui.QFont.Weight.Bold if on else QtGui.QFont.Weight.Normal)

    def open(self, path: str = "") -> None:
        if not path:
            path, _ = QtWidgets.QFileDialog.getOpenFileName(self, "Open")
        if not path:
            return
        try:
            with open(path, encoding="utf-8") as f:
                content = f.read()
        except (OSError, UnicodeDecodeError) as e:
            QtWidgets.QMessageBox.warning(self, "Open", f"Cannot read {path}: {e}")
            return
        if path.endswith(".html"):
            self.text.setHtml(content)
        else:
            self.text.setPlainText(content)

    def save(self) -> None:
        path, _ = QtWidgets.QFileDialog.getSaveFileName(self, "Save", "", "HTML (*.html);;Text (*.txt)")
        if not path:
            return
        content = self.text.toHtml() if path.endswith(".html") else self.text.toPlainText()
        try:
            with open(path, "w", encoding="utf-8") as f:
                f.write(content)
        except OSError as e:
            QtWidgets.QMessageBox.warning(self, "Save", f"Cannot write {path}: {e}")

    def show_format(self) -> None:
        align = self.text.alignment()
        alignment = ("Center" if align & Qt.AlignmentFlag.AlignHCenter else
                     "Right" if align & Qt.AlignmentFlag.AlignRight else "Left")
        edit_toolbar.show_format(self.bar.control, self.text.fontWeight() >= QtGui.QFont.Weight.Bold, alignment)


def main(argv: list) -> int:
    app = QtWidgets.QApplication(argv)
    grab = argv[argv.index("--grab") + 1] if "--grab" in argv else ""
    files = [a for a in argv[2:] if not a.startswith("--") and a != grab]
    editor = Editor(edit_toolbar.art_folder(argv))
    if files:
        editor.open(files[0])
    editor.show()
    if grab:
        def shoot() -> None:
            if not editor.grab().save(grab):
                print(f"cannot write {grab}", file=sys.stderr)
            app.quit()

        QtCore.QTimer.singleShot(0, shoot)
    return app.exec()


if __name__ == "__main__":
    sys.exit(main(sys.argv))
