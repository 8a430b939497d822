// A small text editor whose tool bar is a Tessel toolbar in a TesselWidget:
// New, Open, Save, Cut, Copy, Paste, Bold (a toggle) and the three
// alignments (a radio group), each wired to the QTextEdit, and following
// the text cursor's format. The toolbar takes the window's colours and
// follows a change of theme; Tab and Shift+Tab move between the text and
// the toolbar; in a narrow window the buttons that do not fit are in the
// overflow menu at the toolbar's end.
//
//   qt_editor ARTDIR [FILE] [--grab PNG] [--theme-switches N]
//
// ARTDIR holds the edit_*.bmp strips that examples/make_art.lua draws (the
// build puts them in build/examples-art). FILE is opened at the start (HTML
// when it ends in .html, else plain text). With --grab it writes a picture
// of its window to PNG once it is shown, and exits. With --theme-switches it
// switches N times between the application's palette and a dark one, prints
// how long each took from the palette change to the redefined toolbar's
// first paint, and exits.
#include <tessel/qt/TesselWidget.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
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
        // Tab leaves the text for the toolbar (and Shift+Tab comes back),
        // instead of typing a tab.
        Text->setTabChangesFocus(true);
        setCentralWidget(Text);

        tessel::ControlOptions size;
        size.WidthPx = 330;
        size.HeightPx = 36;
        Bar = new tessel::TesselWidget(size);
        Art = art.toStdString();
        Define();
        Bar->control().On("ButtonPress", [this](const tessel::Args& a) { Pressed(a[0].AsString()); });
        // A new theme: the toolbar is defined again in its colours, and the
        // cursor's format puts Bold and the alignment back on.
        connect(Bar, &tessel::TesselWidget::paletteChanged, this, [this] {
            Define();
            ShowFormat();
        });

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

    tessel::TesselWidget* Toolbar() const { return Bar; }

private:
    // The toolbar's definition, from the start. BackColor is left alone, so
    // that the toolbar shows the window's colour; the separators are drawn
    // in the theme's shadow colour (a system colour: 0x80000010).
    void Define() {
        tessel::Control c = Bar->control();
        c.Call("ResetControl");
        c.Set("BitmapPath", Art);
        c.Set("ForeColor", 0x80000010u);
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
    }

    // A click leaves the focus where it was (the toolbar takes none from a
    // click), and a key leaves it on the toolbar's button, where the
    // keyboard user is and hears its new state.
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
    std::string Art;
};

// Measures theme switches: each from QApplication::setPalette to the first
// paint of the toolbar defined again, alternating a dark palette and the
// one the application started with.
class ThemeSwitches : public QObject {
public:
    ThemeSwitches(Editor& editor, int count) : Ed(editor), Left(count) {
        Ed.Toolbar()->installEventFilter(this);
        connect(Ed.Toolbar(), &tessel::TesselWidget::paletteChanged, this, [this] { Redefined = true; });
        Light = QApplication::palette();
        Dark = Light;
        Dark.setColor(QPalette::Window, QColor(0x2D2D30));
        Dark.setColor(QPalette::WindowText, QColor(0xE0E0E0));
        Dark.setColor(QPalette::Base, QColor(0x1E1E1E));
        Dark.setColor(QPalette::Text, QColor(0xDCDCDC));
        Dark.setColor(QPalette::Button, QColor(0x3C3C40));
        Dark.setColor(QPalette::Dark, QColor(0x202022));
    }

    void Next() {
        if (Left-- == 0) {
            QApplication::quit();
            return;
        }
        Redefined = false;
        Clock.start();
        QApplication::setPalette(Done++ % 2 == 0 ? Dark : Light);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && Redefined && Clock.isValid()) {
            // Painted here, so that the time includes the paint.
            watched->event(event);
            std::printf("theme switch: %.3f ms\n", double(Clock.nsecsElapsed()) / 1e6);
            std::fflush(stdout);
            Clock.invalidate();
            Redefined = false;
            QTimer::singleShot(0, this, [this] { Next(); });
            return true;
        }
        return false;
    }

private:
    Editor& Ed;
    int Left;
    int Done = 0;
    QPalette Light, Dark;
    QElapsedTimer Clock;
    bool Redefined = false;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QStringList args = app.arguments();
    auto option = [&](const char* name) {
        QString value;
        const int at = args.indexOf(name);
        if (at > 0 && at + 1 < args.size()) {
            value = args[at + 1];
            args.removeAt(at);
            args.removeAt(at);
        }
        return value;
    };
    const QString grab = option("--grab");
    const int switches = option("--theme-switches").toInt();
    if (args.size() < 2 || args.size() > 3) {
        std::fprintf(stderr, "usage: %s ARTDIR [FILE] [--grab PNG] [--theme-switches N]\n", argv[0]);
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
        ThemeSwitches measure(editor, switches);
        if (switches > 0) QTimer::singleShot(0, &measure, [&] { measure.Next(); });
        return app.exec();
    } catch (const tessel::Error& e) {
        std::fprintf(stderr, "qt_editor: %s\n", e.what());
        return 1;
    }
}
