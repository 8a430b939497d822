// The Qt widget beside the headless host, in one run, for a 40-button
// toolbar: a hover from the mouse event to the widget's updated backing
// store (Qt's offscreen platform), beside the headless host's hover; how many
// pixels each hover repaints; the resident memory that a shown TesselWidget
// with 40 buttons adds over an empty QWidget (a fresh process each time, so
// that nothing is warm); a one-row 40-button widget resized across its
// width in 1-pixel steps (the overflow at each step) beside a QToolBar of 40
// actions resized the same way; and the example editor's theme switch, from
// the palette change to the redefined toolbar's first paint.
//
//   build/bin/bench_qt
//   build/bin/bench_qt --idle-cpu [SECONDS]   an idle shown toolbar's process CPU time (not a benchmark)
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <tessel/qt/TesselWidget.h>
#include <tessel/tessel.hpp>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "support/DibWriter.h"

namespace {

namespace fs = std::filesystem;

// 40 buttons of 24 x 24 in two rows of 20, each from a strip of its own.
constexpr int Buttons = 40;
constexpr int Pitch = 26;
constexpr int ToolbarWidthPx = 20 * Pitch + 4;
constexpr int ToolbarHeightPx = 2 * Pitch + 4;

QPoint Centre(int button) { return {4 + (button % 20) * Pitch + 12, 4 + (button / 20) * Pitch + 12}; }

struct Art {
    Art() {
        char pattern[] = "/tmp/tessel-bench-qt-XXXXXX";
        Dir = mkdtemp(pattern);
        for (int i = 0; i < Buttons; ++i) {
            tessel::test::DibSpec spec;
            spec.WidthPx = 24;
            spec.HeightPx = 72;
            for (int y = 0; y < 72; ++y)
                for (int x = 0; x < 24; ++x)
                    spec.Pixels.push_back(std::uint32_t((i * 6) << 16 | (y / 24) * 90 << 8 | (x * 10 + y) % 256));
            tessel::test::WriteBmpFile(Dir + "/b" + std::to_string(i) + ".bmp", spec);
        }
    }
    ~Art() { fs::remove_all(Dir); }
    std::string Dir;
};

void Build(tessel::Control c, const std::string& dir) {
    c.Set("BitmapPath", dir);
    c.Set("ShowToolTip", true);
    c.Call("StartForm", {"Main"});
    for (int i = 0; i < Buttons; ++i) {
        const QPoint at = Centre(i) - QPoint(12, 12);
        const std::string name = "b" + std::to_string(i);
        c.Call("AddButton", {name, "2," + name + ".bmp," + std::to_string(at.x()) + "," + std::to_string(at.y())});
        c.Call("SetButtonToolTip", {name, "Button " + std::to_string(i)});
    }
    c.Call("EndForm");
    c.Call("OpenForm", {"Main"});
}

tessel::ControlOptions ToolbarSize() {
    tessel::ControlOptions size;
    size.WidthPx = ToolbarWidthPx;
    size.HeightPx = ToolbarHeightPx;
    return size;
}

int Argc = 1;
char Name[] = "bench_qt";
char* Argv[] = {Name, nullptr};

void Settle() {
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// The pixels a widget paints.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    long long Pixels = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            for (const QRect& r : static_cast<QPaintEvent*>(event)->region()) Pixels += r.width() * r.height();
        return false;
    }
};

// The headless host's hover: a move between two neighbouring buttons, the
// host delivering the move and painting before it returns.
void BM_HoverHeadless(benchmark::State& state) {
    Art art;
    tessel::Host host;
    tessel::Control c = host.CreateControl(ToolbarSize());
    Build(c, art.Dir);
    host.Idle();
    int i = 0;
    for (auto _ : state) {
        const QPoint p = Centre(10 + (i++ & 1));
        host.Move(p.x(), p.y());
    }
}
BENCHMARK(BM_HoverHeadless);

// The surface API's share of the widget's hover: a surface host with no Qt
// at all, the move and the read of the frame with its damage.
void BM_HoverSurfaceAlone(benchmark::State& state) {
    Art art;
    tessel::HostOptions options;
    options.Surface = true;
    tessel::Host host(options);
    tessel::Control c = host.CreateControl(ToolbarSize());
    Build(c, art.Dir);
    tessel::Surface surface = c.Surface();
    surface.Read();
    int i = 0;
    long long damagedPx = 0;
    for (auto _ : state) {
        const QPoint p = Centre(10 + (i++ & 1));
        surface.PointerMove(p.x(), p.y());
        const tessel::FrameBuffer frame = surface.Read();
        for (const tessel::Rect& r : frame.Damage) damagedPx += r.WidthPx * r.HeightPx;
    }
    state.counters["damaged_px_per_hover"] = double(damagedPx) / double(state.iterations());
}
BENCHMARK(BM_HoverSurfaceAlone);

// The same hover in a TesselWidget: QTest's mouse event, the control's
// repaint, the widget's copy of the damage and Qt's paint of the backing
// store, until the loop is idle again.
void BM_HoverQtWidget(benchmark::State& state) {
    Art art;
    QApplication app(Argc, Argv);
    long long painted = 0;
    {
        QWidget window;
        auto* bar = new tessel::TesselWidget(ToolbarSize(), &window);
        Build(bar->control(), art.Dir);
        window.resize(ToolbarWidthPx, ToolbarHeightPx);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window)) state.SkipWithError("the window was not exposed");
        Settle();
        PaintCounter counter(bar);
        int i = 0;
        for (auto _ : state) {
            QTest::mouseMove(bar, Centre(10 + (i++ & 1)));
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
        painted = counter.Pixels;
    }
    // Each hover repaints the button left and the button entered, nothing else.
    state.counters["painted_px_per_hover"] = double(painted) / double(state.iterations());
    state.counters["toolbar_px"] = double(ToolbarWidthPx * ToolbarHeightPx);
}
BENCHMARK(BM_HoverQtWidget);

// The same without QTest's trip through the window system's queue: the mouse
// event sent to the widget, then what it posted (the paint of the window).
void BM_HoverQtWidgetEventSent(benchmark::State& state) {
    Art art;
    QApplication app(Argc, Argv);
    QWidget window;
    auto* bar = new tessel::TesselWidget(ToolbarSize(), &window);
    Build(bar->control(), art.Dir);
    window.resize(ToolbarWidthPx, ToolbarHeightPx);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) state.SkipWithError("the window was not exposed");
    Settle();
    int i = 0;
    for (auto _ : state) {
        const QPointF at = Centre(10 + (i++ & 1));
        QMouseEvent move(QEvent::MouseMove, at, QPointF(bar->mapToGlobal(at.toPoint())), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(bar, &move);
        QCoreApplication::sendPostedEvents();
    }
    Settle();
}
BENCHMARK(BM_HoverQtWidgetEventSent);

// Resizing across the width in 1-pixel steps, from the whole width down to
// the narrowest and back: each iteration one step, its layout and the paint
// of the window it causes.
template <class Resize>
void ResizeSteps(benchmark::State& state, QWidget& window, int widestPx, int narrowestPx, Resize resize) {
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) state.SkipWithError("the window was not exposed");
    Settle();
    int widthPx = widestPx, step = -1;
    for (auto _ : state) {
        resize(widthPx);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        if (widthPx + step < narrowestPx || widthPx + step > widestPx) step = -step;
        widthPx += step;
    }
    state.counters["steps_across"] = double(widestPx - narrowestPx);
}

// 40 buttons of 24 x 24 in one row.
constexpr int RowWidthPx = Buttons * Pitch + 4;

void BuildRow(tessel::Control c, const std::string& dir) {
    c.Set("BitmapPath", dir);
    c.Call("StartForm", {"Row"});
    for (int i = 0; i < Buttons; ++i) {
        const std::string name = "b" + std::to_string(i);
        c.Call("AddButton", {name, "2," + name + ".bmp," + std::to_string(4 + i * Pitch) + ",4"});
    }
    c.Call("EndForm");
    c.Call("OpenForm", {"Row"});
}

void BM_ResizeQtWidget40Buttons(benchmark::State& state) {
    Art art;
    QApplication app(Argc, Argv);
    QWidget window;
    tessel::ControlOptions size;
    size.WidthPx = RowWidthPx;
    size.HeightPx = 32;
    auto* bar = new tessel::TesselWidget(size, &window);
    BuildRow(bar->control(), art.Dir);
    window.resize(RowWidthPx, 32);
    ResizeSteps(state, window, RowWidthPx, bar->minimumSizeHint().width(), [&](int w) { bar->resize(w, 32); });
}
BENCHMARK(BM_ResizeQtWidget40Buttons);

void BM_ResizeQToolBar40Actions(benchmark::State& state) {
    QApplication app(Argc, Argv);
    QWidget window;
    auto* tools = new QToolBar(&window);
    QPixmap icon(24, 24);
    icon.fill(Qt::darkCyan);
    for (int i = 0; i < Buttons; ++i) tools->addAction(QIcon(icon), QString("Button %1").arg(i));
    const int widest = tools->sizeHint().width();
    window.resize(widest, tools->sizeHint().height());
    tools->resize(widest, tools->sizeHint().height());
    ResizeSteps(state, window, widest, tools->minimumSizeHint().width(),
                [&](int w) { tools->resize(w, tools->height()); });
}
BENCHMARK(BM_ResizeQToolBar40Actions);

// The example editor's own measure (qt_editor --theme-switches), in a child
// process: the median of its switches after the first.
void BM_ThemeSwitchInTheEditor(benchmark::State& state) {
#ifndef TESSEL_QT_EDITOR
#define TESSEL_QT_EDITOR "qt_editor"
#endif
    const std::string editor = std::string(TESSEL_BINARY_DIR) + "/bin/" TESSEL_QT_EDITOR;
    const std::string art = std::string(TESSEL_BINARY_DIR) + "/examples-art";
    double medianMs = 0;
    for (auto _ : state) {
        FILE* child = popen(("'" + editor + "' '" + art + "' --theme-switches 21 2>/dev/null").c_str(), "r");
        std::vector<double> ms;
        double one = 0;
        while (child != nullptr && std::fscanf(child, "theme switch: %lf ms\n", &one) == 1) ms.push_back(one);
        if (child != nullptr) pclose(child);
        if (ms.size() < 2) {
            state.SkipWithError("the editor measured no theme switch");
            break;
        }
        ms.erase(ms.begin());
        std::sort(ms.begin(), ms.end());
        medianMs = ms[ms.size() / 2];
    }
    state.counters["switch_ms"] = medianMs;
}
BENCHMARK(BM_ThemeSwitchInTheEditor)->Iterations(1)->Unit(benchmark::kMillisecond);

long ResidentKiB() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// In a fresh process: an empty QWidget shown, then a TesselWidget with 40
// buttons shown in it; prints the resident memory it added.
int MeasureResidentMemory() {
    Art art;
    QApplication app(Argc, Argv);
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    window.resize(ToolbarWidthPx + 40, ToolbarHeightPx + 40);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) return 1;
    Settle();
    const long before = ResidentKiB();
    auto* bar = new tessel::TesselWidget(ToolbarSize());
    layout->addWidget(bar);
    Build(bar->control(), art.Dir);
    Settle();
    QTest::qWait(50);
    const long after = ResidentKiB();
    std::printf("%ld\n", after - before);
    return 0;
}

void BM_ResidentMemoryOfA40ButtonWidget(benchmark::State& state) {
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    long addedKiB = 0;
    for (auto _ : state) {
        FILE* child = popen(("'" + self + "' --resident-memory 2>/dev/null").c_str(), "r");
        if (child == nullptr || std::fscanf(child, "%ld", &addedKiB) != 1) state.SkipWithError("the measuring child failed");
        if (child != nullptr) pclose(child);
    }
    state.counters["added_MiB"] = double(addedKiB) / 1024.0;
}
BENCHMARK(BM_ResidentMemoryOfA40ButtonWidget)->Iterations(1)->Unit(benchmark::kMillisecond);

double CpuMs() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

// A shown toolbar that the pointer visited and left, then nothing: the
// process's CPU time over the given seconds of Qt's loop.
int MeasureIdleCpu(int seconds) {
    Art art;
    QApplication app(Argc, Argv);
    QWidget window;
    auto* bar = new tessel::TesselWidget(ToolbarSize(), &window);
    Build(bar->control(), art.Dir);
    window.resize(ToolbarWidthPx, ToolbarHeightPx + 40);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) return 1;
    QTest::mouseMove(bar, Centre(3));
    QTest::mouseMove(&window, QPoint(10, ToolbarHeightPx + 30));
    // The control's leave check runs every 0.2 s until it finds the pointer gone.
    QTest::qWait(600);
    const bool timersIdle = !tessel::TesselWidget::host().NextTimerDueMs().has_value();
    const double start = CpuMs();
    QElapsedTimer wall;
    wall.start();
    QTimer::singleShot(seconds * 1000, &app, &QCoreApplication::quit);
    app.exec();
    std::printf("idle shown toolbar: %.1f ms of CPU time over %.1f s (timers idle before: %s)\n", CpuMs() - start,
                double(wall.elapsed()) / 1e3, timersIdle ? "yes" : "no");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc >= 2 && std::string(argv[1]) == "--resident-memory") return MeasureResidentMemory();
    if (argc >= 2 && std::string(argv[1]) == "--idle-cpu") return MeasureIdleCpu(argc >= 3 ? std::atoi(argv[2]) : 10);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
