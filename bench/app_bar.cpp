// One notepad, two tool bars: a QMainWindow with a QPlainTextEdit and a
// 9-button tool bar, drawn by a TesselWidget (built as app_bar_tessel) or by
// a QToolBar of QToolButtons with the same icons (app_bar_qt, which links
// nothing of Tessel). app_startup runs the two against each other.
//
//   app_bar_tessel ARTDIR [labels]     (or app_bar_qt ARTDIR [labels])
//
// ARTDIR holds b0.bmp ... b8.bmp, strips of three 24 x 24 looks stacked
// (resting, under the pointer, pressed), as app_startup draws them. With
// labels, each button has the text "Item N" under its icon. When the
// tool bar has painted for the first time the program prints
//
//   first_paint_us=N rss_kib=N
//
// and ends at once: N the time since TESSEL_APP_T0_NS (CLOCK_MONOTONIC,
// nanoseconds, set by the caller just before it ran the program) and the
// resident memory at that moment.
#include <QApplication>
#include <QMainWindow>
#include <QPaintEvent>
#include <QPlainTextEdit>
#include <QToolBar>

#if defined(TESSEL_APP_BAR_TESSEL)
#include <tessel/qt/TesselWidget.h>
#else
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QToolButton>
#endif

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <unistd.h>

namespace {

constexpr int Buttons = 9;
constexpr int IconPx = 24;
constexpr int PitchPx = 28;
constexpr int LabelledPitchPx = 48;  // room for "Item N" under the icon

// What the caller reads, then the end: nothing after the first paint counts.
[[noreturn]] void FirstPaint() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const char* t0 = std::getenv("TESSEL_APP_T0_NS");
    const long long startNs = t0 != nullptr ? std::atoll(t0) : 0;
    const long long elapsedUs = (now.tv_sec * 1000000000LL + now.tv_nsec - startNs) / 1000;
    long rssKib = -1;
    if (FILE* status = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, status) != nullptr)
            if (std::strncmp(line, "VmRSS:", 6) == 0) rssKib = std::atol(line + 6);
        std::fclose(status);
    }
    std::printf("first_paint_us=%lld rss_kib=%ld\n", elapsedUs, rssKib);
    std::fflush(stdout);
    _exit(0);
}

#if defined(TESSEL_APP_BAR_TESSEL)

class Bar final : public tessel::TesselWidget {
public:
    using TesselWidget::TesselWidget;

protected:
    void paintEvent(QPaintEvent* event) override {
        TesselWidget::paintEvent(event);
        FirstPaint();
    }
};

void AddToolBar(QMainWindow& window, const std::string& art, bool labels) {
    const int pitch = labels ? LabelledPitchPx : PitchPx;
    tessel::ControlOptions size;
    size.WidthPx = Buttons * pitch + 4;
    size.HeightPx = IconPx + (labels ? 24 : 8);
    auto* bar = new Bar(size);
    tessel::Control c = bar->control();
    c.Set("BitmapPath", art);
    c.Set("ShowToolTip", true);
    c.Set("LabelFontSize", 11);
    c.Set("LabelAlignVert", 0);     // top, plus the margin: under the icon
    c.Set("LabelMarginVert", IconPx + 2);
    c.Call("StartForm", {"Edit"});
    for (int i = 0; i < Buttons; ++i) {
        const std::string name = "b" + std::to_string(i);
        c.Call("AddButton",
               {name, "2," + name + ".bmp," + std::to_string(4 + i * pitch + (pitch - PitchPx) / 2) + ",4"});
        c.Call("SetButtonToolTip", {name, "Button " + std::to_string(i)});
        if (labels) c.Call("SetButtonLabel", {name, "Item " + std::to_string(i + 1)});
    }
    c.Call("EndForm");
    c.Call("OpenForm", {"Edit"});
    QToolBar* tools = window.addToolBar("Edit");
    tools->setMovable(false);
    tools->addWidget(bar);
}

#else

// The last button paints last: the tool bar is whole once it has.
class LastButton final : public QToolButton {
protected:
    void paintEvent(QPaintEvent* event) override {
        QToolButton::paintEvent(event);
        FirstPaint();
    }
};

void AddToolBar(QMainWindow& window, const std::string& art, bool labels) {
    QToolBar* tools = window.addToolBar("Edit");
    tools->setMovable(false);
    tools->setIconSize(QSize(IconPx, IconPx));
    if (labels) tools->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    for (int i = 0; i < Buttons; ++i) {
        const QImage strip(QString::fromStdString(art + "/b" + std::to_string(i) + ".bmp"));
        QIcon icon;
        icon.addPixmap(QPixmap::fromImage(strip.copy(0, 0, IconPx, IconPx)), QIcon::Normal);
        icon.addPixmap(QPixmap::fromImage(strip.copy(0, IconPx, IconPx, IconPx)), QIcon::Active);
        auto* action = new QAction(icon, labels ? QString("Item %1").arg(i + 1) : QString(), &window);
        action->setToolTip(QString("Button %1").arg(i));
        if (i + 1 < Buttons) {
            tools->addAction(action);
        } else {
            auto* last = new LastButton;
            last->setAutoRaise(true);
            last->setIconSize(QSize(IconPx, IconPx));
            last->setToolButtonStyle(tools->toolButtonStyle());
            last->setDefaultAction(action);
            tools->addWidget(last);
        }
    }
}

#endif

}  // namespace

int main(int argc, char** argv) {
    const bool labels = argc == 3 && std::strcmp(argv[2], "labels") == 0;
    if (argc != 2 && !labels) {
        std::fprintf(stderr, "usage: %s ARTDIR [labels]\n", argv[0]);
        return 2;
    }
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle("Notes");
    auto* text = new QPlainTextEdit(&window);
    text->setPlainText("A page of notes under a tool bar.\nThe second line.\n");
    window.setCentralWidget(text);
    AddToolBar(window, argv[1], labels);
    window.resize(640, 480);
    window.show();
    return app.exec();
}
