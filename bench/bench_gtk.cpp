// The GTK widget on a display of its own (Xvfb): resizing a 40-button
// toolbar across its width in 1-pixel steps, each step a measure and an
// allocation as GTK makes them when a window is resized: Tessel's widget
// (the cut rule, the overflow's menu, the accessible children and the
// surface's visible size follow the width) beside a GtkBox of 40 GtkButtons
// in a GtkScrolledWindow, GTK's own way of fitting a row into less room.
#include <benchmark/benchmark.h>

#include <tessel/gtk/tessel-gtk.h>

#include <cstdio>
#include <string>

#include "host_desktop/VirtualDisplay.h"

namespace {

constexpr int Buttons = 40;
constexpr int ToolbarWidthPx = 4 + 40 * Buttons, ToolbarHeightPx = 40;
const std::string ArtDir = TESSEL_BINARY_DIR "/examples-art";

int Call(tessel_control* c, const char* method, const char* a, const char* b) {
    tessel_value args[2] = {tessel_string(a), tessel_string(b)};
    return tessel_call(c, method, args, b != nullptr ? 2 : 1, nullptr);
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
    return bar;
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
    GtkWidget* window = gtk_window_new();
    gtk_window_set_child(GTK_WINDOW(window), widget);
    gtk_window_present(GTK_WINDOW(window));
    while (!gtk_widget_get_mapped(widget)) g_main_context_iteration(nullptr, TRUE);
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
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    tessel_gtk_shutdown();
    return 0;
}
