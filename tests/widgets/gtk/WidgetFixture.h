// What the GTK widget's tests share: the main loop pumped until a condition
// holds, the real pointer and keys through xdotool, and the fixture that
// starts an X server of its own, GTK and the headless reference, with
// toolbars in windows at the screen's corner.
#pragma once

#include <gtest/gtest.h>

#include <tessel/gtk/tessel-gtk.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "Reference.h"
#include "Toolbar.h"
#include "ToolkitNames.h"
#include "host_desktop/VirtualDisplay.h"

namespace gtk_test {

inline const std::string ArtDir = TESSEL_BINARY_DIR "/examples-art";

// Runs the main loop until condition holds or timeoutMs passed.
inline bool PumpUntil(const std::function<bool()>& condition, int timeoutMs = 5000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        g_usleep(2000);
    }
    return true;
}

inline void Pump(int ms) {
    PumpUntil([] { return false; }, ms);
}

inline std::string Xdotool(const std::string& arguments) {
    int status = 0;
    std::string out = desktop_test::RunTool("xdotool " + arguments, &status);
    return status == 0 ? out : "failed: " + out;
}

// Counts a widget's finalisation (a weak reference's notification).
inline void CountFinalised(gpointer counter, GObject*) { ++*static_cast<int*>(counter); }

inline int AliveControls() {
    tessel_resources counts{};
    tessel_host* host = tessel_gtk_host(nullptr);
    if (host == nullptr || tessel_host_resources(host, &counts) != TESSEL_OK) return -1;
    return int(counts.controls);
}

class GtkWidgetTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        Display = new desktop_test::VirtualDisplay;
        Started = Display->Start(ScreenWidthPx, ScreenHeightPx, &Problem);
        if (Started) Started = gtk_init_check();
        if (!Started && Problem.empty()) Problem = "gtk_init_check failed";
        if (Started && !MakeReference(&Ref, &Problem)) Started = false;
    }
    static void TearDownTestSuite() {
        delete Display;
        Display = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(Started) << "no display for the GTK widget's tests: " << Problem; }
    void TearDown() override {
        for (GtkWidget* w : Windows) gtk_window_destroy(GTK_WINDOW(w));
        Windows.clear();
        Pump(50);
        EXPECT_EQ(AliveControls(), 0) << "a control outlived its widget";
        tessel_gtk_shutdown();
        Pump(20);
    }

    // A toolbar widget, built and recording its events.
    GtkWidget* NewToolbar(std::vector<std::string>* events = nullptr) {
        tessel_control_options options = TESSEL_CONTROL_OPTIONS_INIT;
        options.width = ToolbarWidthPx;
        options.height = ToolbarHeightPx;
        GError* error = nullptr;
        GtkWidget* widget = tessel_gtk_widget_new(&options, &error);
        EXPECT_NE(widget, nullptr) << (error ? error->message : "");
        g_clear_error(&error);
        if (widget == nullptr) return nullptr;
        EXPECT_TRUE(BuildToolbar(tessel_gtk_widget_get_control(widget), ArtDir));
        if (events != nullptr) RecordEvents(tessel_gtk_widget_get_control(widget), events);
        return widget;
    }

    // A window at the screen's corner (no window manager moves it) showing
    // child, drawn once before this returns.
    GtkWidget* Show(GtkWidget* child, const char* title = "Tessel GTK test") {
        GtkWidget* window = gtk_window_new();
        gtk_window_set_title(GTK_WINDOW(window), title);
        gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
        gtk_window_set_child(GTK_WINDOW(window), child);
        gtk_window_present(GTK_WINDOW(window));
        Windows.push_back(window);
        EXPECT_TRUE(PumpUntil([&] { return gtk_widget_get_mapped(child); }));
        Pump(200);
        return window;
    }

    // Moves the real pointer and lets GTK deliver what it caused.
    void MoveTo(int x, int y) {
        EXPECT_EQ(Xdotool("mousemove " + std::to_string(x) + " " + std::to_string(y)), "");
        Pump(60);
    }
    void ClickAt(int x, int y, int button) {
        EXPECT_EQ(Xdotool("mousemove " + std::to_string(x) + " " + std::to_string(y) + " click " +
                          std::to_string(button)),
                  "");
        Pump(60);
    }

    // The screen region's pixels against the reference's.
    static std::string Compare(const std::vector<std::uint32_t>& expected, int x0, int y0, int width, int height) {
        desktop_test::Screenshot shot;
        std::string why;
        if (!desktop_test::TakeScreenshot(&shot, &why)) return why;
        int wrong = 0;
        std::string first;
        for (int y = y0; y < y0 + height; ++y)
            for (int x = x0; x < x0 + width; ++x)
                if (shot.At(x, y) != Ref.At(expected, x, y) && wrong++ == 0)
                    first = " first at " + std::to_string(x) + ", " + std::to_string(y);
        return wrong == 0 ? "" : std::to_string(wrong) + " pixels differ," + first;
    }

    static GtkWidget* VisiblePopover(GtkWidget* widget) { return VisibleTooltip(widget); }

    static inline desktop_test::VirtualDisplay* Display = nullptr;
    static inline bool Started = false;
    static inline std::string Problem;
    static inline Reference Ref;
    std::vector<GtkWidget*> Windows;
};

}  // namespace gtk_test
