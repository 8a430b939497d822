/*
 * Starts one virtual display and GTK for the whole program, then builds, shows, resizes and
 * destroys toolbars for the single tests. The suite's set-up leaves its outcome in file-level
 * variables, which SetUp checks before each test. A test gets a bar from NewToolbar, may wrap it
 * with InPaned, and hands it to Show, which records the window for TearDown to destroy. GTK and
 * the X server answer later than they are asked, so most helpers make a request and then run the
 * main loop through PumpUntil until its effect can be seen.
 */
#include "Fixture.h"

#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "host_desktop/VirtualDisplay.h"
#include "tests/support/DibWriter.h"

// GTK, GLib and fontconfig keep allocations for the process's life by design,
// which LeakSanitizer would report with no Tessel frame in them; this program
// is not leak-checked (AddressSanitizer still checks every access), and each
// test ends with no control left alive in the host instead.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace gtk3_test {

namespace {

// Together with Problem this has three states: both unset before the first try, Started after
// success, and a text in Problem after a failure, which is then not tried again.
bool Started = false;
std::string Problem;
std::string PasteStrip;  // the path of Paste's four looks

// Normal, hover, pressed and disabled, 28 x 28 each, one colour a look.
bool WritePasteStrip(const std::string& path) {
    tessel::test::DibSpec strip;
    strip.WidthPx = ButtonSizePx;
    strip.HeightPx = 4 * ButtonSizePx;
    const std::uint32_t looks[] = {0x3060A0, 0x4070B0, 0x205090, 0x808080};
    // Integer division picks the look for a row: rows 0 to 27 give look 0, row 56 gives 56 / 28 =
    // 2, the pressed one, and rows 84 to 111 give look 3.
    for (int y = 0; y < strip.HeightPx; ++y)
        for (int x = 0; x < strip.WidthPx; ++x) strip.Pixels.push_back(looks[y / ButtonSizePx]);
    return tessel::test::WriteBmpFile(path, strip);
}

// The user pointer is the vector given to NewToolbar. The first argument joins the line only when
// it is a string, so a press of Cut is kept as "ButtonPress Cut".
int Record(void* user, const char* event, const tessel_value* args, int nargs) {
    std::string line = event;
    if (nargs > 0 && args[0].kind == TESSEL_STRING) line += std::string(" ") + args[0].string;
    static_cast<std::vector<std::string>*>(user)->push_back(line);
    return 0;
}

// A failed query gives -1 and not 0, so that TearDown can't take it for a host without controls.
int AliveControls() {
    tessel_resources counts{};
    tessel_host* host = tessel_gtk_host(nullptr);
    if (host == nullptr || tessel_host_resources(host, &counts) != TESSEL_OK) return -1;
    return int(counts.controls);
}

}  // namespace

// The condition is tested before the clock, so one that already holds returns true without running
// the loop. It is called on every pass and must bear repeating; a condition that itself takes long
// is not interrupted by the timeout.
bool PumpUntil(const std::function<bool()>& condition, int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        // Blocks until the loop has something to do or a short while passed.
        g_main_context_iteration(nullptr, FALSE) || (g_usleep(1000), true);
    }
    return true;
}

// What the tool prints on success is dropped. The prefix keeps a failure from being "" even when
// the tool printed nothing.
std::string Xdotool(const std::string& arguments) {
    int status = 0;
    std::string out = desktop_test::RunTool("xdotool " + arguments, &status);
    return status == 0 ? "" : "failed: " + out;
}

int OnFlag(tessel_control* control, const char* button) {
    const tessel_button* buttons = nullptr;
    int count = 0;
    if (tessel_buttons(control, &buttons, &count) != TESSEL_OK) return -1;
    for (int i = 0; i < count; ++i)
        if (std::string(buttons[i].name) == button) return buttons[i].on;
    return -1;
}

int Call(tessel_control* control, const char* method, std::vector<tessel_value> args) {
    return tessel_call(control, method, args.data(), int(args.size()), nullptr);
}

GtkWidget* OverflowOf(GtkWidget* bar) {
    GtkWidget* found = nullptr;
    // forall also visits a container's internal children, which foreach would leave out. The
    // callback can't capture, being a plain C function, so the result travels through the data
    // pointer.
    gtk_container_forall(
        GTK_CONTAINER(bar),
        [](GtkWidget* child, gpointer data) {
            if (GTK_IS_MENU_BUTTON(child) && std::string(gtk_widget_get_name(child)) == "tessel-overflow")
                *static_cast<GtkWidget**>(data) = child;
        },
        &found);
    return found;
}

bool OverflowShows(GtkWidget* bar) {
    GtkWidget* overflow = OverflowOf(bar);
    return overflow != nullptr && gtk_widget_get_child_visible(overflow) && gtk_widget_get_mapped(overflow);
}

std::string FocusedButton() {
    int serial = 0;
    const char* button = nullptr;
    tessel_focus(tessel_gtk_host(nullptr), &serial, &button, nullptr);
    return serial != 0 && button != nullptr ? button : "";
}

bool FocusWindow(GtkWidget* window, const char* title) {
    // With no window manager the keyboard goes where the pointer is.
    int x = 0, y = 0;
    // The pointer goes 2 pixels inside the bottom right corner: (244, 34) for a window of 246 x 36
    // at the origin. The results of both xdotool calls are not looked at, since a failure of
    // either shows as the wait returning false.
    gdk_window_get_origin(gtk_widget_get_window(window), &x, &y);
    Xdotool("mousemove " + std::to_string(x + gtk_widget_get_allocated_width(window) - 2) + " " +
            std::to_string(y + gtk_widget_get_allocated_height(window) - 2));
    Xdotool(std::string("search --name \"") + title + "\" windowfocus");
    return PumpUntil([&] { return gtk_window_is_active(GTK_WINDOW(window)); });
}

void Gtk3Test::SetUpTestSuite() {
    if (Started || !Problem.empty()) return;
    // Lives as long as the program: GTK stays connected to it.
    static desktop_test::VirtualDisplay display;
    // The process number in the name keeps test programs running at the same time from writing
    // each other's strip.
    PasteStrip = (std::filesystem::temp_directory_path() / ("tessel-gtk3-paste-" + std::to_string(getpid()) + ".bmp")).string();
    if (!WritePasteStrip(PasteStrip)) Problem = "cannot write " + PasteStrip;
    // The order matters: gtk_init_check connects to the display, so the display must be running
    // first. The && stops at the first step that fails.
    Started = Problem.empty() && display.Start(ScreenWidthPx, ScreenHeightPx, &Problem) && gtk_init_check(nullptr, nullptr);
    if (!Started && Problem.empty()) Problem = "gtk_init_check failed";
}

void Gtk3Test::SetUp() {
    ASSERT_TRUE(Started) << "no display for the GTK 3 widget's tests: " << Problem;
    // The timer runs from the main loop, so it also fires while a modal box runs a loop of its own
    // and holds the test up. ExpectBoxes is read on every tick, so a test may set it after SetUp.
    BoxWatch = g_timeout_add(200, [](gpointer data) -> gboolean {
        auto* test = static_cast<Gtk3Test*>(data);
        if (test->ExpectBoxes) return G_SOURCE_CONTINUE;
        GList* toplevels = gtk_window_list_toplevels();
        for (GList* l = toplevels; l != nullptr; l = l->next)
            if (GTK_IS_MESSAGE_DIALOG(l->data) && gtk_widget_get_mapped(GTK_WIDGET(l->data))) {
                char* text = nullptr;
                g_object_get(l->data, "text", &text, nullptr);
                ADD_FAILURE() << "an unexpected message box: " << (text ? text : "");
                g_free(text);
                gtk_dialog_response(GTK_DIALOG(l->data), GTK_RESPONSE_OK);
            }
        g_list_free(toplevels);
        return G_SOURCE_CONTINUE;
    }, this);
}

void Gtk3Test::TearDown() {
    // The timer holds a pointer to this fixture, so it goes first. The controls are counted after
    // the windows are destroyed but before the shutdown, while there is still a host to ask.
    if (BoxWatch != 0) g_source_remove(BoxWatch);
    BoxWatch = 0;
    for (GtkWidget* w : Windows) gtk_widget_destroy(w);
    Windows.clear();
    EXPECT_TRUE(PumpUntil([] { return AliveControls() == 0; })) << "a control outlived its widget";
    tessel_gtk_shutdown();
}

// The widget returned is not yet in Windows. A test must put it into a window through Show, or
// destroy it itself, for TearDown to find no control left.
GtkWidget* Gtk3Test::NewToolbar(std::vector<std::string>* events) {
    tessel_control_options options = TESSEL_CONTROL_OPTIONS_INIT;
    options.width = ToolbarWidthPx;
    options.height = ToolbarHeightPx;
    GError* error = nullptr;
    GtkWidget* widget = tessel_gtk_widget_new(&options, &error);
    EXPECT_NE(widget, nullptr) << (error ? error->message : "");
    g_clear_error(&error);
    if (widget == nullptr) return nullptr;
    tessel_control* c = tessel_gtk_widget_get_control(widget);
    const tessel_value path = tessel_string(TESSEL_BINARY_DIR "/examples-art");
    EXPECT_EQ(tessel_set(c, "BitmapPath", &path), TESSEL_OK);
    const struct {
        const char *Name, *Type, *Art;
    } buttons[] = {{"Cut", "2", "edit_cut.bmp"},      {"Copy", "2", "edit_copy.bmp"},   {"Bold", "3", "edit_bold.bmp"},
                   {"Left", "3", "edit_left.bmp"},    {"Center", "3", "edit_center.bmp"}, {"Right", "3", "edit_right.bmp"},
                   {"Paste", "102", PasteStrip.c_str()}, {"Save", "2", "edit_save.bmp"}};
    EXPECT_EQ(Call(c, "StartForm", {tessel_string("Main")}), TESSEL_OK);
    for (int i = 0; i < 8; ++i) {
        // The attributes are type, picture, x and y joined by commas; Bold, at index 2, becomes
        // "3,edit_bold.bmp,64,4".
        const std::string attributes = std::string(buttons[i].Type) + "," + buttons[i].Art + "," +
                                       std::to_string(ButtonX(i)) + "," + std::to_string(ButtonY);
        EXPECT_EQ(Call(c, "AddButton", {tessel_string(buttons[i].Name), tessel_string(attributes.c_str())}), TESSEL_OK);
    }
    Call(c, "SetButtonToolTip", {tessel_string("Cut"), tessel_string("Cut the selection")});
    Call(c, "SetButtonToolTip", {tessel_string("Copy"), tessel_string("Copy to the clipboard")});
    Call(c, "SetButtonLabel", {tessel_string("Copy"), tessel_string("Copy")});
    Call(c, "EndForm");
    Call(c, "SetButtonGroup", {tessel_string("Left;Center;Right")});
    Call(c, "OpenForm", {tessel_string("Main")});
    const tessel_value repaint = tessel_boolean(1);
    Call(c, "SetButtonOn", {tessel_string("Left"), tessel_integer(1)});
    Call(c, "SetButtonState", {tessel_string("Paste"), tessel_integer(1), repaint});
    Call(c, "SetButtonState", {tessel_string("Save"), tessel_integer(3), repaint});
    // Connected last, so that events from building the form and setting the first states don't get
    // into the test's record.
    if (events != nullptr)
        for (const char* name : {"ButtonDown", "ButtonUp", "ButtonPress", "ButtonPress2"}) tessel_on(c, name, Record, events);
    return widget;
}

GtkWidget* Gtk3Test::Show(GtkWidget* child, int widthPx, const char* title) {
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), title);
    gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
    gtk_window_set_default_size(GTK_WINDOW(window), widthPx, -1);
    gtk_container_add(GTK_CONTAINER(window), child);
    gtk_widget_show_all(window);
    Windows.push_back(window);
    // The window is already in Windows, so TearDown destroys it even when this wait fails. The
    // check is an EXPECT because ASSERT can't be used in a function that returns a value.
    EXPECT_TRUE(PumpUntil([&] { return gtk_widget_get_mapped(child) && gtk_widget_get_allocated_width(window) == widthPx; }))
        << "the window is " << gtk_widget_get_allocated_width(window) << " wide, not " << widthPx;
    return window;
}

GtkWidget* Gtk3Test::InPaned(GtkWidget* bar) {
    GtkWidget* paned = gtk_paned_new(GTK_ORIENTATION_HORIZONTAL);
    gtk_paned_pack1(GTK_PANED(paned), bar, TRUE, TRUE);
    gtk_paned_pack2(GTK_PANED(paned), gtk_box_new(GTK_ORIENTATION_VERTICAL, 0), TRUE, TRUE);
    return paned;
}

void Gtk3Test::SetWidth(GtkWidget* paned, GtkWidget* bar, int widthPx) {
    gtk_paned_set_position(GTK_PANED(paned), widthPx);
    EXPECT_TRUE(PumpUntil([&] { return gtk_widget_get_allocated_width(bar) == widthPx; }))
        << "the widget is " << gtk_widget_get_allocated_width(bar) << " wide, not " << widthPx;
}

// Keeps the position and height and changes only the width. It goes round the parent, so it lasts
// until the parent next lays the bar out.
void Gtk3Test::ForceWidth(GtkWidget* bar, int widthPx) {
    GtkAllocation a;
    gtk_widget_get_allocation(bar, &a);
    a.width = widthPx;
    gtk_widget_size_allocate(bar, &a);
}

}  // namespace gtk3_test
