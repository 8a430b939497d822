// The GTK widget on a display of its own (Xvfb): resizing a 40-button
// toolbar across its width in 1-pixel steps, each step a measure and an
// allocation as GTK makes them when a window is resized: Tessel's widget
// (the cut rule, the overflow's menu, the accessible children and the
// surface's visible size follow the width) beside a GtkBox of 40 GtkButtons
// in a GtkScrolledWindow, GTK's own way of fitting a row into less room; and
// a hover, the real pointer moved onto the next button until the window has
// painted the hover look (its CPU time is this process's: the widget's and
// GTK's work). One source, built for GTK 4 (bench_gtk) and GTK 3
// (bench_gtk3), so that one make bench compares the two widgets.
//
//   build/bin/bench_gtk [benchmark flags]
//   build/bin/bench_gtk --idle-cpu [SECONDS]   an idle shown toolbar's process CPU time (not a benchmark)
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <tessel/gtk/tessel-gtk.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host_desktop/VirtualDisplay.h"
#include "widgets/gtk/ToolkitNames.h"

// After the others: Xlib's macros (None, Status) would clash.
#include <X11/Xlib.h>

namespace {

constexpr int Buttons = 40;
constexpr int ToolbarWidthPx = 4 + 40 * Buttons, ToolbarHeightPx = 40;
const std::string ArtDir = TESSEL_BINARY_DIR "/examples-art";

int Call(tessel_control* c, const char* method, const char* a, const char* b) {
    tessel_value args[2] = {tessel_string(a), tessel_string(b)};
    return tessel_call(c, method, args, b != nullptr ? 2 : 1, nullptr);
}

// The ButtonMouseMove events a toolbar fired.
int Moves = 0;
int CountMove(void*, const char*, const tessel_value*, int) {
    ++Moves;
    return 0;
}

GtkWidget* TesselToolbar() {
    tessel_control_options options = TESSEL_CONTROL_OPTIONS_INIT;
    options.width = ToolbarWidthPx;
    options.height = ToolbarHeightPx;
    GtkWidget* bar = tessel_gtk_widget_new(&options, nullptr);
    if (bar == nullptr) return nullptr;
    tessel_control* c = tessel_gtk_widget_get_control(bar);
    const tessel_value path = tessel_string(ArtDir.c_str());
    tessel_set(c, "BitmapPath", &path);
    Call(c, "StartForm", "Main", nullptr);
    for (int i = 0; i < Buttons; ++i) {
        const std::string name = "B" + std::to_string(i), at = "2,viewer_open.bmp," + std::to_string(4 + 40 * i) + ",5";
        Call(c, "AddButton", name.c_str(), at.c_str());
    }
    Call(c, "EndForm", nullptr, nullptr);
    Call(c, "OpenForm", "Main", nullptr);
    tessel_on(c, "ButtonMouseMove", CountMove, nullptr);
    return bar;
}

// A window at the screen's corner (no window manager moves it) showing
// widget, mapped.
GtkWidget* ShowAtCorner(GtkWidget* widget) {
    GtkWidget* window = gtk_window_new();
    gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
    gtk_window_set_child(GTK_WINDOW(window), widget);
    gtk_window_present(GTK_WINDOW(window));
    while (!gtk_widget_get_mapped(widget)) g_main_context_iteration(nullptr, TRUE);
    return window;
}

// Moves the display's real pointer (as a hand on a mouse would).
void MovePointer(Display* x, int rootX, int rootY) {
    XWarpPointer(x, 0, DefaultRootWindow(x), 0, 0, 0, 0, rootX, rootY);
    XFlush(x);
}

// Runs the loop until done() or timeoutMs passed; false when it timed out.
template <typename Done>
bool RunUntil(Done done, guint timeoutMs = 1000) {
    bool late = false;
    const guint guard =
        g_timeout_add(timeoutMs, [](gpointer l) { return *static_cast<bool*>(l) = true, G_SOURCE_REMOVE; }, &late);
    while (!done() && !late) g_main_context_iteration(nullptr, TRUE);
    if (!late) g_source_remove(guard);
    return !late;
}

// A window just mapped may not take the pointer yet: moves until the
// control hears one.
void PointerReaches(Display* x) {
    const int moves = Moves;
    for (int tries = 0; tries < 100 && Moves == moves; ++tries) {
        MovePointer(x, 20 + tries % 2, 20);
        RunUntil([&] { return Moves > moves; }, 50);
    }
}

int Painted = 0;
void CountPaint(GdkFrameClock*, gpointer) { ++Painted; }

void BM_GtkHover(benchmark::State& state) {
    GtkWidget* bar = TesselToolbar();
    Display* x = XOpenDisplay(nullptr);
    if (bar == nullptr || x == nullptr) {
        state.SkipWithError("no widget or no display");
        return;
    }
    GtkWidget* window = ShowAtCorner(bar);
    PointerReaches(x);
    g_signal_connect(gtk_widget_get_frame_clock(bar), "after-paint", G_CALLBACK(CountPaint), nullptr);
    int button = 0;
    for (auto _ : state) {
        button = (button + 1) % Buttons;
        const int moves = Moves, painted = Painted;
        MovePointer(x, 4 + 40 * button + 18, 20);
        if (!RunUntil([&] { return Moves > moves; })) {
            state.SkipWithError("the control heard no move");
            break;
        }
        if (!RunUntil([&] { return Painted > painted; })) {
            state.SkipWithError("the hover was not painted");
            break;
        }
    }
    MovePointer(x, 1000, 150);
    XCloseDisplay(x);
    gtk_window_destroy(GTK_WINDOW(window));
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
}
BENCHMARK(BM_GtkHover);

double CpuMs() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

// A shown toolbar after a hover, left alone: the process's CPU time over the
// seconds given, once the control's timers have stopped.
int MeasureIdleCpu(int seconds) {
    GtkWidget* bar = TesselToolbar();
    Display* x = XOpenDisplay(nullptr);
    if (bar == nullptr || x == nullptr) return 1;
    ShowAtCorner(bar);
    PointerReaches(x);
    MovePointer(x, 1000, 150);
    // The control's leave check runs every 0.2 s until it finds the pointer gone.
    int pending = 1;
    uint64_t due = 0;
    for (int tries = 0; tries < 10 && pending; ++tries) {
        RunUntil([] { return false; });
        tessel_next_timer(tessel_gtk_host(nullptr), &pending, &due);
    }
    const double start = CpuMs();
    const gint64 began = g_get_monotonic_time();
    bool done = false;
    g_timeout_add_seconds(guint(seconds), [](gpointer d) { return *static_cast<bool*>(d) = true, G_SOURCE_REMOVE; }, &done);
    while (!done) g_main_context_iteration(nullptr, TRUE);
    std::printf("idle shown toolbar (GTK %d): %.1f ms of CPU time over %.1f s (timers idle before: %s)\n",
                GTK_MAJOR_VERSION, CpuMs() - start, double(g_get_monotonic_time() - began) / 1e6, pending ? "no" : "yes");
    XCloseDisplay(x);
    return 0;
}

GtkWidget* GtkRow() {
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
    for (int i = 0; i < Buttons; ++i) gtk_box_append(GTK_BOX(box), gtk_button_new_from_icon_name("document-open"));
    GtkWidget* scrolled = gtk_scrolled_window_new();
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scrolled), GTK_POLICY_EXTERNAL, GTK_POLICY_NEVER);
    gtk_scrolled_window_set_propagate_natural_width(GTK_SCROLLED_WINDOW(scrolled), TRUE);
    gtk_scrolled_window_set_propagate_natural_height(GTK_SCROLLED_WINDOW(scrolled), TRUE);
    gtk_scrolled_window_set_child(GTK_SCROLLED_WINDOW(scrolled), box);
    return scrolled;
}

// Shows widget in a window and resizes it from its natural width down to 40
// pixels and back, one pixel a step, one step an iteration.
void ResizeAcross(benchmark::State& state, GtkWidget* widget) {
    if (widget == nullptr) {
        state.SkipWithError("no widget");
        return;
    }
    GtkWidget* window = ShowAtCorner(widget);
    int natural = 0, minimum = 0, height = 0, unused = 0;
    gtk_widget_measure(widget, GTK_ORIENTATION_HORIZONTAL, -1, &minimum, &natural, nullptr, nullptr);
    gtk_widget_measure(widget, GTK_ORIENTATION_VERTICAL, -1, &height, &unused, nullptr, nullptr);
    int width = natural, step = -1;
    for (auto _ : state) {
        width += step;
        if (width <= 40 || width >= natural) step = -step;
        gtk_widget_measure(widget, GTK_ORIENTATION_HORIZONTAL, height, &minimum, &unused, nullptr, nullptr);
        const GtkAllocation at = {0, 0, width, height};
        gtk_widget_size_allocate(widget, &at, -1);
    }
    state.counters["natural_px"] = natural;
    gtk_window_destroy(GTK_WINDOW(window));
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
}

void BM_GtkResizeTesselToolbar(benchmark::State& state) { ResizeAcross(state, TesselToolbar()); }
BENCHMARK(BM_GtkResizeTesselToolbar);

void BM_GtkResizeBoxOfButtons(benchmark::State& state) { ResizeAcross(state, GtkRow()); }
BENCHMARK(BM_GtkResizeBoxOfButtons);

}  // namespace

int main(int argc, char** argv) {
    desktop_test::VirtualDisplay display;
    std::string why;
    if (!display.Start(1920, 200, &why) || !gtk_init_check()) {
        std::fprintf(stderr, "bench_gtk: no display: %s\n", why.c_str());
        return 1;
    }
    if (argc >= 2 && std::strcmp(argv[1], "--idle-cpu") == 0) {
        const int status = MeasureIdleCpu(argc >= 3 ? std::atoi(argv[2]) : 10);
        tessel_gtk_shutdown();
        return status;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    tessel_gtk_shutdown();
    return 0;
}
