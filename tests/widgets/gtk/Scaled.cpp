/*
 * Shows the toolbar widget in a GTK window at scale 2, lets the main loop run, checks that the
 * widget and its surface both report that scale, then captures the root window with an external
 * tool. The exit status tells the failures apart: 2 for GTK's start, 3 for the widget or its
 * toolbar, 4 for the widget's scale, 6 for the surface's and 5 for the screenshot.
 */
#include "Scaled.h"

#include <stdlib.h>

#include <tessel/gtk/tessel-gtk.h>

#include "Toolbar.h"
#include "ToolkitNames.h"
#include "host_desktop/VirtualDisplay.h"

namespace gtk_test {

int ShowScaled(const std::string& pngPath) {
    setenv("GDK_SCALE", "2", 1);
    if (!gtk_init_check()) return 2;
    tessel_control_options options = TESSEL_CONTROL_OPTIONS_INIT;
    options.width = ToolbarWidthPx;
    options.height = ToolbarHeightPx;
    GtkWidget* bar = tessel_gtk_widget_new(&options, nullptr);
    if (bar == nullptr || !BuildToolbar(tessel_gtk_widget_get_control(bar), TESSEL_BINARY_DIR "/examples-art"))
        return 3;
    GtkWidget* window = gtk_window_new();
    gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
    gtk_window_set_child(GTK_WINDOW(window), bar);
    gtk_window_present(GTK_WINDOW(window));
    // Microseconds, so 800 ms, spent in full to give the window time to be mapped and drawn. The
    // inner loop handles what is pending without blocking, and the sleep keeps the wait from
    // spinning.
    const gint64 end = g_get_monotonic_time() + 800 * 1000;
    while (g_get_monotonic_time() < end) {
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        g_usleep(5000);
    }
    if (gtk_widget_get_scale_factor(bar) != 2) return 4;
    // The surface renders at the window's scale, not GTK's cairo enlarging it.
    int surfaceScale = 0;
    if (tessel_surface_scale(tessel_gtk_widget_get_control(bar), &surfaceScale) != TESSEL_OK || surfaceScale != 2)
        return 6;
    int status = 0;
    desktop_test::RunTool("import -window root '" + pngPath + "'", &status);
    gtk_window_destroy(GTK_WINDOW(window));
    tessel_gtk_shutdown();
    return status == 0 ? 0 : 5;
}

}  // namespace gtk_test
