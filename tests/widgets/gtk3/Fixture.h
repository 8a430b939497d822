// What the GTK 3 widget's own tests share: one X display for the whole
// program (GTK connects once, at gtk_init, and keeps the connection), a
// toolbar with every kind of button, its events recorded, and windows that
// are sized and polled until GTK has done what was asked.
#pragma once

#include <gtest/gtest.h>
#include <tessel/gtk/tessel-gtk.h>

#include <functional>
#include <string>
#include <vector>

namespace gtk3_test {

constexpr int ScreenWidthPx = 640;
constexpr int ScreenHeightPx = 480;

// The toolbar: 28 x 28 buttons 30 pixels apart from (4, 4), 36 pixels high.
//   0 Cut     push, tooltip "Cut the selection"
//   1 Copy    push, label "Copy", tooltip "Copy to the clipboard"
//   2 Bold    toggle
//   3 Left    radio, on   (Left, Center and Right are one group)
//   4 Center  radio
//   5 Right   radio
//   6 Paste   push with a disabled look (a strip drawn here), disabled
//   7 Save    push, hidden
constexpr int ToolbarWidthPx = 246;
constexpr int ToolbarHeightPx = 36;
constexpr int ButtonX(int index) { return 4 + 30 * index; }
constexpr int ButtonY = 4;
constexpr int ButtonSizePx = 28;

// Runs the main loop until condition holds; false when timeoutMs passed first.
bool PumpUntil(const std::function<bool()>& condition, int timeoutMs = 5000);
// Runs xdotool on the test display; "" when it succeeded, else what it said.
std::string Xdotool(const std::string& arguments);
// A button's on flag (-1 when the open form has no such button).
int OnFlag(tessel_control* control, const char* button);
// Calls a control's method; its result code.
int Call(tessel_control* control, const char* method, std::vector<tessel_value> args = {});
// The widget's overflow button (a GtkMenuButton named "tessel-overflow"),
// shown or not; nullptr when it has none.
GtkWidget* OverflowOf(GtkWidget* bar);
// Whether it shows (laid out, beside the visible buttons).
bool OverflowShows(GtkWidget* bar);
// The name of the button with the keyboard focus, "" for none.
std::string FocusedButton();
// Moves the test display's keyboard focus to the window and waits until GTK
// says it is active.
bool FocusWindow(GtkWidget* window, const char* title);

class Gtk3Test : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    // Destroys the windows, then checks that no control outlived its widget
    // and closes the host.
    void TearDown() override;

    // The toolbar in a new widget, its events appended to *events ("ButtonPress
    // Cut" ...) when events is given.
    GtkWidget* NewToolbar(std::vector<std::string>* events = nullptr);
    // A window at the screen's corner (no window manager moves it), widthPx
    // wide, showing child; returns once child is mapped and allocated.
    GtkWidget* Show(GtkWidget* child, int widthPx, const char* title = "Tessel GTK 3 test");
    // The bar on the left of a paned, which may give it less than its
    // minimum width (as a user dragging the divider does).
    static GtkWidget* InPaned(GtkWidget* bar);
    // Moves the paned's divider to widthPx and waits until bar is that wide.
    static void SetWidth(GtkWidget* paned, GtkWidget* bar, int widthPx);
    // Allocates bar widthPx wide at once, as a container that gives less
    // than the minimum would (GTK's own containers never do).
    static void ForceWidth(GtkWidget* bar, int widthPx);

    std::vector<GtkWidget*> Windows;
    // A message box the test does not answer itself fails it (and is closed,
    // so that the test goes on); a test that raises boxes sets this.
    bool ExpectBoxes = false;

private:
    guint BoxWatch = 0;
};

}  // namespace gtk3_test
