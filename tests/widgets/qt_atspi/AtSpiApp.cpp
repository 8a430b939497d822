// The Qt program that the AT-SPI test reads from the outside: a window with a
// line edit and a TesselWidget toolbar (Cut with a tooltip, Bold a toggle,
// Left and Right a radio group). It prints "ready" once shown and
// "pressed NAME" for each ButtonPress, and ends on its own after a while so
// that nothing outlives a test that failed. A line "move" on its standard
// input moves Cut in place (SetButtonXY) and prints "location NAME" for each
// location change Qt's accessibility was told of (from then on the program's
// own handler hears Qt's accessibility events instead of the bridge).
//
//   qt_atspi_app ARTDIR [SECONDS]
#include <tessel/qt/TesselWidget.h>

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QSocketNotifier>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

void PrintLocationChange(QAccessibleEvent* event) {
    if (event->type() != QAccessible::LocationChanged) return;
    QAccessibleInterface* iface = event->accessibleInterface();
    std::printf("location %s\n", iface != nullptr ? qPrintable(iface->text(QAccessible::Name)) : "?");
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: qt_atspi_app ARTDIR [SECONDS]\n");
        return 2;
    }
    QApplication app(argc, argv);
    app.setApplicationName("tessel-atspi-app");
    QWidget window;
    window.setWindowTitle("Tessel AT-SPI");
    auto* layout = new QVBoxLayout(&window);
    auto* edit = new QLineEdit(&window);
    layout->addWidget(edit);

    tessel::ControlOptions size;
    size.WidthPx = 140;
    size.HeightPx = 36;
    auto* bar = new tessel::TesselWidget(size, &window);
    layout->addWidget(bar);
    tessel::Control c = bar->control();
    c.Set("BitmapPath", std::string(argv[1]));
    c.Call("StartForm", {"Main"});
    c.Call("AddButton", {"Cut", "2,edit_cut.bmp,4,4"});
    c.Call("AddButton", {"Bold", "3,edit_bold.bmp,34,4"});
    c.Call("AddButton", {"Left", "3,edit_left.bmp,72,4"});
    c.Call("AddButton", {"Right", "3,edit_right.bmp,102,4"});
    c.Call("SetButtonToolTip", {"Cut", "Cut the selection"});
    c.Call("EndForm");
    c.Call("SetButtonGroup", {"Left;Right"});
    c.Call("OpenForm", {"Main"});
    // Preselected once the form is open, so that the member is drawn on.
    c.Call("SetButtonOn", {"Left", 1});
    c.On("ButtonPress", [](const tessel::Args& a) {
        std::printf("pressed %s\n", a[0].AsString().c_str());
        std::fflush(stdout);
    });

    QSocketNotifier commands(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&commands, &QSocketNotifier::activated, [&] {
        char line[64] = {};
        const ssize_t n = read(STDIN_FILENO, line, sizeof line - 1);
        if (n <= 0) {
            commands.setEnabled(false);
            return;
        }
        if (std::string(line).rfind("move", 0) == 0) {
            QAccessible::installUpdateHandler(PrintLocationChange);
            c.Call("SetButtonXY", {"Cut", 6, 4});
        }
    });

    window.show();
    QTimer::singleShot(0, [] {
        std::printf("ready\n");
        std::fflush(stdout);
    });
    QTimer::singleShot((argc > 2 ? std::atoi(argv[2]) : 60) * 1000, &app, &QApplication::quit);
    return app.exec();
}
