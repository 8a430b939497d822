// A small text editor whose tool bar is a Tessel toolbar in a TesselWidget:
// New, Open, Save, Cut, Copy, Paste, Bold (a toggle) and the three
// alignments (a radio group), each wired to the QTextEdit, and following
// the text cursor's format.
//
//   qt_editor ARTDIR [FILE] [--grab PNG]
//
// ARTDIR holds the edit_*.bmp strips that examples/make_art.lua draws (the
// build puts them in build/examples-art). FILE is opened at the start (HTML
// when it ends in .html, else plain text). With --grab it writes a picture
// of its window to PNG once it is shown, and exits.
#include <tessel/qt/TesselWidget.h>

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QMainWindow>
#include <QMessageBox>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>

#include <cstdio>

namespace {

struct Button {
    const char* Name;
    const char* Strip;  // in ARTDIR
    int Type;           // 2: three looks; 3: a toggle's six
    int X;
    const char* Tip;
};

const Button Buttons[] = {
    {"New", "edit_new.bmp", 2, 4, "New document"},
    {"Open", "edit_open.bmp", 2, 34, "Open a file"},
    {"Save", "edit_save.bmp", 2, 64, "Save to a file"},
    {"Cut", "edit_cut.bmp", 2, 102, "Cut"},
    {"Copy", "edit_copy.bmp", 2, 132, "Copy"},
    {"Paste", "edit_paste.bmp", 2, 162, "Paste"},
    {"Bold", "edit_bold.bmp", 3, 200, "Bold"},
    {"Left", "edit_left.bmp", 3, 238, "Align left"},
    {"Center", "edit_center.bmp", 3, 268, "Centre"},
    {"Right", "edit_right.bmp", 3, 298, "Align right"},
};

class Editor : public QMainWindow {
public:
    explicit Editor(const QString& art) {
        setWindowTitle("Tessel editor");
        Text = new QTextEdit(this);
        setCentralWidget(Text);

        tessel::ControlOptions size;
        size.WidthPx = 330;
        size.HeightPx = 36;
        Bar = new tessel::TesselWidget(size);
        tessel::Control c = Bar->control();
        c.Set("BitmapPath", art.toStdString());
        c.Set("BackColor", 0xF0F0F0);
        c.Set("ForeColor", 0xC0C0C0);
        c.Set("ShowToolTip", true);
        c.Call("StartForm", {"Edit"});
        for (const Button& b : Buttons) {
            c.Call("AddButton", {b.Name, std::to_string(b.Type) + "," + b.Strip + "," + std::to_string(b.X) + ",4"});
            c.Call("SetButtonToolTip", {b.Name, b.Tip});
        }
        c.Call("EndForm");
        c.Call("SetButtonGroup", {"Left;Center;Right"});
        c.Call("OpenForm", {"Edit"});
        for (int x : {97, 195, 233}) c.Call("DrawLine", {x, 6, x, 30});
        c.On("ButtonPress", [this](const tessel::Args& a) { Pressed(a[0].AsString()); });

        QToolBar* tools = addToolBar("Edit");
        tools->setMovable(false);
        tools->addWidget(Bar);
        connect(Text, &QTextEdit::currentCharFormatChanged, this, [this] { ShowFormat(); });
        connect(Text, &QTextEdit::cursorPositionChanged, this, [this] { ShowFormat(); });
        ShowFormat();
        resize(520, 360);
    }

    // Opens path, or asks for a file when it is empty.
    void Open(QString path = {}) {
        if (path.isEmpty()) path = QFileDialog::getOpenFileName(this, "Open");
        if (path.isEmpty()) return;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            QMessageBox::warning(this, "Open", "Cannot read " + path + ": " + file.errorString());
            return;
        }
        const QByteArray bytes = file.readAll();
        if (path.endsWith(".html")) Text->setHtml(QString::fromUtf8(bytes));
        else Text->setPlainText(QString::fromUtf8(bytes));
    }

private:
    void Pressed(const std::string& name) {
        tessel::Control c = Bar->control();
        if (name == "New") Text->clear();
        else if (name == "Open") Open();
        else if (name == "Save") Save();
        else if (name == "Cut") Text->cut();
        else if (name == "Copy") Text->copy();
        else if (name == "Paste") Text->paste();
        else if (name == "Bold")
            Text->setFontWeight(c.Call("GetButtonOn", {"Bold"}).AsInteger() != 0 ? QFont::Bold : QFont::Normal);
        else if (name == "Left") Text->setAlignment(Qt::AlignLeft);
        else if (name == "Center") Text->setAlignment(Qt::AlignHCenter);
        else if (name == "Right") Text->setAlignment(Qt::AlignRight);
        Text->setFocus();
    }

    void Save() {
        const QString path = QFileDialog::getSaveFileName(this, "Save", {}, "HTML (*.html);;Text (*.txt)");
        if (path.isEmpty()) return;
        QFile file(path);
        const QByteArray bytes = (path.endsWith(".html") ? Text->toHtml() : Text->toPlainText()).toUtf8();
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            QMessageBox::warning(this, "Save", "Cannot write " + path + ": " + file.errorString());
    }

    // The tool bar shows the format at the cursor: Bold on over bold text,
    // the paragraph's alignment on in the group.
    void ShowFormat() {
        tessel::Control c = Bar->control();
        c.Call("SetButtonOn", {"Bold", Text->fontWeight() >= QFont::Bold ? 1 : 0});
        const Qt::Alignment align = Text->alignment();
        c.Call("SetButtonOn", {"Left", (align & Qt::AlignHCenter) == 0 && (align & Qt::AlignRight) == 0 ? 1 : 0});
        c.Call("SetButtonOn", {"Center", (align & Qt::AlignHCenter) != 0 ? 1 : 0});
        c.Call("SetButtonOn", {"Right", (align & Qt::AlignRight) != 0 ? 1 : 0});
    }

    QTextEdit* Text = nullptr;
    tessel::TesselWidget* Bar = nullptr;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QStringList args = app.arguments();
    QString grab;
    const int at = args.indexOf("--grab");
    if (at > 0 && at + 1 < args.size()) {
        grab = args[at + 1];
        args.remove(at, 2);
    }
    if (args.size() < 2 || args.size() > 3) {
        std::fprintf(stderr, "usage: %s ARTDIR [FILE] [--grab PNG]\n", argv[0]);
        return 2;
    }
    try {
        Editor editor(args[1]);
        if (args.size() == 3) editor.Open(args[2]);
        editor.show();
        if (!grab.isEmpty()) {
            QTimer::singleShot(0, &editor, [&] {
                if (!editor.grab().save(grab)) std::fprintf(stderr, "cannot write %s\n", qPrintable(grab));
                app.quit();
            });
        }
        return app.exec();
    } catch (const tessel::Error& e) {
        std::fprintf(stderr, "qt_editor: %s\n", e.what());
        return 1;
    }
}
