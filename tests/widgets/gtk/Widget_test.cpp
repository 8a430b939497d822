// The GTK widget in real GTK windows on an X display of its own (Xvfb):
// its pixels and events against the headless host's, its tooltip popover,
// its message boxes, two widgets at once, destruction from inside a handler
// and closing a window with a popup open; and the errors of bad input.
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "WidgetFixture.h"

using namespace gtk_test;

// ---- Before GTK is initialised ------------------------------------------------
// First in the program, so that it runs before any suite starts GTK.

TEST(GtkWidgetBeforeInit, IsAnErrorNotACrash) {
    ASSERT_FALSE(gtk_is_initialized());
    GError* error = nullptr;
    EXPECT_EQ(tessel_gtk_widget_new(nullptr, &error), nullptr);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->domain, TESSEL_GTK_ERROR);
    EXPECT_EQ(error->code, TESSEL_MISUSE);
    EXPECT_NE(std::string(error->message).find("gtk_init"), std::string::npos) << error->message;
    g_clear_error(&error);
    EXPECT_EQ(tessel_gtk_host(&error), nullptr);
    EXPECT_NE(error, nullptr);
    g_clear_error(&error);
    EXPECT_EQ(tessel_gtk_widget_new(nullptr, nullptr), nullptr);  // no error asked for
}

// ---- On the display ---------------------------------------------------------------


TEST_F(GtkWidgetTest, ShowsTheHeadlessHostsPixelsAtRestAndUnderThePointer) {
    GtkWidget* bar = NewToolbar();
    ASSERT_NE(bar, nullptr);
    Show(bar);
    EXPECT_EQ(gtk_widget_get_width(bar), ToolbarWidthPx);
    EXPECT_EQ(gtk_widget_get_height(bar), ToolbarHeightPx);
    EXPECT_EQ(Compare(Ref.Rest, 0, 0, ToolbarWidthPx, ToolbarHeightPx), "");
    MoveTo(OpenX, OpenY);
    EXPECT_EQ(Compare(Ref.Hover, 0, 0, ToolbarWidthPx, ToolbarHeightPx), "");
}

// At GTK's scale 2 (a dense screen) each of the headless host's pixels shows
// as two by two.
TEST_F(GtkWidgetTest, AtScaleTwoEachPixelRepeatsTwoByTwo) {
    const std::string png = "/tmp/tessel-gtk-scaled-" + std::to_string(getpid()) + ".png";
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    int status = -1;
    desktop_test::RunTool("'" + self + "' --scaled-screenshot '" + png + "'", &status);
    ASSERT_EQ(status, 0) << "the scaled child failed (6: the surface was not told the scale)";
    desktop_test::Screenshot shot;
    std::string why;
    ASSERT_TRUE(desktop_test::ReadPng(png, &shot, &why)) << why;
    std::filesystem::remove(png);
    int wrong = 0;
    for (int y = 0; y < 2 * ToolbarHeightPx; ++y)
        for (int x = 0; x < 2 * ToolbarWidthPx; ++x) wrong += shot.At(x, y) != Ref.At(Ref.Rest, x / 2, y / 2);
    EXPECT_EQ(wrong, 0);
}

TEST_F(GtkWidgetTest, PointerEventsComeInTheHeadlessHostsOrder) {
    std::vector<std::string> events;
    GtkWidget* bar = NewToolbar(&events);
    ASSERT_NE(bar, nullptr);
    Show(bar);
    ClickAt(OpenX, OpenY, 1);
    MoveTo(FitX, FitY);
    ClickAt(FitX, FitY, 3);
    ClickAt(FitX, FitY, 2);
    MoveTo(600, 400);
    Pump(300);
    EXPECT_EQ(events, Ref.Events);
}

// A press holds the pointer: dragged past GTK's click threshold and released
// far outside, the release still reaches the control.
TEST_F(GtkWidgetTest, APressReleasedOutsideTheWidgetStillReachesTheControl) {
    std::vector<std::string> events;
    GtkWidget* bar = NewToolbar(&events);
    ASSERT_NE(bar, nullptr);
    Show(bar);
    MoveTo(OpenX, OpenY);
    EXPECT_EQ(Xdotool("mousedown 1"), "");
    Pump(60);
    for (int step = 1; step <= 4; ++step) MoveTo(OpenX + step * 3, OpenY + step);  // past the threshold
    MoveTo(600, 400);
    EXPECT_EQ(Xdotool("mouseup 1"), "");
    Pump(400);
    EXPECT_EQ(events, Ref.DragEvents);
}

TEST_F(GtkWidgetTest, TooltipIsAPopoverWithTheControlsPixelsAndGoesWithThePointer) {
    GtkWidget* bar = NewToolbar();
    ASSERT_NE(bar, nullptr);
    Show(bar);
    MoveTo(OpenX, OpenY);
    ASSERT_TRUE(PumpUntil([&] { return VisiblePopover(bar) != nullptr; }, 4000)) << "no tooltip shown";
    Pump(150);
    tessel_popup popup{};
    ASSERT_EQ(tessel_surface_popup(tessel_gtk_widget_get_control(bar), &popup), TESSEL_OK);
    ASSERT_TRUE(popup.visible);
    // The window sits at the screen's corner: the popover's pixels are where
    // the headless host draws its tooltip, and the same.
    EXPECT_EQ(Compare(Ref.Tip, popup.x, popup.y, popup.width, popup.height), "");
    MoveTo(600, 400);
    EXPECT_TRUE(PumpUntil([&] { return VisiblePopover(bar) == nullptr; }, 2000)) << "the tooltip stayed";
}

namespace {

struct DialogWatch {
    std::string Text;
    bool Seen = false;
};

// Answers the first message dialog found, as a user pressing OK would.
gboolean AnswerDialog(gpointer data) {
    auto* watch = static_cast<DialogWatch*>(data);
    GListModel* toplevels = gtk_window_get_toplevels();
    for (guint i = 0; i < g_list_model_get_n_items(toplevels); ++i) {
        GtkWindow* window = GTK_WINDOW(g_list_model_get_item(toplevels, i));
        if (GTK_IS_MESSAGE_DIALOG(window) && gtk_widget_get_visible(GTK_WIDGET(window))) {
            char* text = nullptr;
            g_object_get(window, "text", &text, nullptr);
            watch->Text = text != nullptr ? text : "";
            g_free(text);
            watch->Seen = gtk_window_get_modal(window);
            gtk_dialog_response(GTK_DIALOG(window), GTK_RESPONSE_OK);
            g_object_unref(window);
            return G_SOURCE_REMOVE;
        }
        g_object_unref(window);
    }
    return G_SOURCE_CONTINUE;
}

int FailingCall(tessel_control* control) {
    tessel_value args[2] = {tessel_string("Nothing"), tessel_string("tip")};
    return tessel_call(control, "SetButtonToolTip", args, 2, nullptr);
}

}  // namespace

TEST_F(GtkWidgetTest, MessageBoxIsAModalDialogWithTheControlsText) {
    GtkWidget* bar = NewToolbar();
    ASSERT_NE(bar, nullptr);
    Show(bar);
    DialogWatch watch;
    const guint source = g_timeout_add(50, AnswerDialog, &watch);
    FailingCall(tessel_gtk_widget_get_control(bar));  // returns once the dialog is answered
    EXPECT_TRUE(watch.Seen) << "no modal dialog";
    EXPECT_EQ(watch.Text, "Button not defined: Nothing for SetButtonToolTip");
    if (!watch.Seen) g_source_remove(source);
    int count = 0;
    EXPECT_EQ(tessel_message_count(tessel_gtk_host(nullptr), &count), TESSEL_OK);
    EXPECT_EQ(count, 1);
}

TEST_F(GtkWidgetTest, AProgramsOwnMessageBoxHandlerReplacesTheDialog) {
    GtkWidget* bar = NewToolbar();
    ASSERT_NE(bar, nullptr);
    Show(bar);
    std::vector<std::string> texts;
    tessel_on_message_box(
        tessel_gtk_host(nullptr),
        [](void* user, const char* text, int* answered) {
            static_cast<std::vector<std::string>*>(user)->push_back(text);
            *answered = 1;
            return 0;
        },
        &texts);
    DialogWatch watch;
    const guint source = g_timeout_add(10, AnswerDialog, &watch);
    FailingCall(tessel_gtk_widget_get_control(bar));
    Pump(100);
    g_source_remove(source);
    EXPECT_FALSE(watch.Seen) << "a dialog showed though the program answers the boxes";
    EXPECT_EQ(texts, std::vector<std::string>{"Button not defined: Nothing for SetButtonToolTip"});
}

TEST_F(GtkWidgetTest, TwoWidgetsInOneWindowEachGetTheirOwnPointer) {
    std::vector<std::string> first, second;
    GtkWidget* a = NewToolbar(&first);
    GtkWidget* b = NewToolbar(&second);
    ASSERT_TRUE(a && b);
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_box_append(GTK_BOX(box), a);
    gtk_box_append(GTK_BOX(box), b);
    Show(box);
    // Both show the toolbar, the second below the first.
    EXPECT_EQ(Compare(Ref.Rest, 0, 0, ToolbarWidthPx, ToolbarHeightPx), "");
    ClickAt(FitX, ToolbarHeightPx + FitY, 1);
    MoveTo(600, 400);
    Pump(100);
    auto pressed = [](const std::vector<std::string>& events) {
        std::vector<std::string> presses;
        for (const std::string& e : events)
            if (e.rfind("ButtonPress ", 0) == 0) presses.push_back(e);
        return presses;
    };
    EXPECT_TRUE(first.empty()) << first.front();
    EXPECT_EQ(pressed(second), std::vector<std::string>{"ButtonPress Fit"});
    ClickAt(OpenX, OpenY, 1);
    EXPECT_EQ(pressed(first), std::vector<std::string>{"ButtonPress Open"});
    EXPECT_EQ(pressed(second), std::vector<std::string>{"ButtonPress Fit"});
}

TEST_F(GtkWidgetTest, AHandlerMayDestroyTheWindowItsWidgetIsIn) {
    GtkWidget* bar = NewToolbar();
    ASSERT_NE(bar, nullptr);
    int finalised = 0;
    g_object_weak_ref(G_OBJECT(bar), CountFinalised, &finalised);
    tessel_control* control = tessel_gtk_widget_get_control(bar);
    GtkWidget* window = Show(bar);
    tessel_on(
        control, "ButtonPress",
        [](void* user, const char*, const tessel_value*, int) {
            gtk_window_destroy(GTK_WINDOW(user));
            return 0;
        },
        window);
    Windows.clear();  // the handler destroys it
    ClickAt(OpenX, OpenY, 1);
    Pump(100);
    EXPECT_EQ(finalised, 1);
    EXPECT_EQ(AliveControls(), 0);
}

TEST_F(GtkWidgetTest, ClosingTheWindowWithTheTooltipShownLeavesNothing) {
    GtkWidget* bar = NewToolbar();
    ASSERT_NE(bar, nullptr);
    int finalised = 0;
    g_object_weak_ref(G_OBJECT(bar), CountFinalised, &finalised);
    Show(bar);
    MoveTo(OpenX, OpenY);
    ASSERT_TRUE(PumpUntil([&] { return VisiblePopover(bar) != nullptr; }, 4000));
    gtk_window_destroy(GTK_WINDOW(Windows.back()));
    Windows.clear();
    Pump(100);
    EXPECT_EQ(finalised, 1);
    EXPECT_EQ(AliveControls(), 0);
}

TEST_F(GtkWidgetTest, ClosingTheWindowWithAMessageBoxOpenEndsTheBox) {
    GtkWidget* bar = NewToolbar();
    ASSERT_NE(bar, nullptr);
    int finalised = 0;
    g_object_weak_ref(G_OBJECT(bar), CountFinalised, &finalised);
    GtkWidget* window = Show(bar);
    Windows.clear();
    // While the box is open the window goes, as a user closing it would.
    const guint source = g_timeout_add(100, [](gpointer w) {
        gtk_window_destroy(GTK_WINDOW(w));
        return G_SOURCE_REMOVE;
    }, window);
    (void)source;
    FailingCall(tessel_gtk_widget_get_control(bar));  // returns: the dialog went with its window
    Pump(100);
    EXPECT_EQ(finalised, 1);
    EXPECT_EQ(AliveControls(), 0);
    GListModel* toplevels = gtk_window_get_toplevels();
    EXPECT_EQ(g_list_model_get_n_items(toplevels), 0u) << "a dialog outlived its window";
}

TEST_F(GtkWidgetTest, BadInputIsAGErrorNotACrash) {
    struct Case {
        const char* What;
        const char* ProgId;
        const char* Module;
    } cases[] = {
        {"an unregistered ProgID", "Nobody.NoSuchControl.1", nullptr},
        {"a module that cannot load", nullptr, "/nonexistent/TESSEL.OCX"},
    };
    for (const Case& c : cases) {
        tessel_control_options options = TESSEL_CONTROL_OPTIONS_INIT;
        options.progid = c.ProgId;
        options.module = c.Module;
        GError* error = nullptr;
        EXPECT_EQ(tessel_gtk_widget_new(&options, &error), nullptr) << c.What;
        ASSERT_NE(error, nullptr) << c.What;
        EXPECT_EQ(error->domain, TESSEL_GTK_ERROR) << c.What;
        EXPECT_EQ(error->code, TESSEL_ERROR) << c.What << ": " << error->message;
        EXPECT_GT(std::string(error->message).size(), 30u) << c.What << ": " << error->message;
        g_clear_error(&error);
    }
    // The program's own host holds the process's one place for a host.
    tessel_gtk_shutdown();
    tessel_host* own = nullptr;
    ASSERT_EQ(tessel_host_open(nullptr, &own), TESSEL_OK);
    GError* error = nullptr;
    EXPECT_EQ(tessel_gtk_widget_new(nullptr, &error), nullptr);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->code, TESSEL_MISUSE) << error->message;
    EXPECT_NE(std::string(error->message).find("cannot open the Tessel host"), std::string::npos) << error->message;
    g_clear_error(&error);
    tessel_host_close(own);

    GtkWidget* label = GTK_WIDGET(g_object_ref_sink(gtk_label_new("not a toolbar")));
    EXPECT_EQ(tessel_gtk_widget_get_control(label), nullptr);
    g_object_unref(label);
}

// ---- The keyboard and assistive technology ---------------------------------------

TEST_F(GtkWidgetTest, TabReachesTheToolbarKeysMoveAndClickAndTabGoesOn) {
    std::vector<std::string> events;
    GtkWidget* bar = NewToolbar(&events);
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(HasToolbarRole(bar));
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    GtkWidget* first = gtk_entry_new();
    GtkWidget* second = gtk_entry_new();
    gtk_box_append(GTK_BOX(box), bar);
    gtk_box_append(GTK_BOX(box), first);
    gtk_box_append(GTK_BOX(box), second);
    GtkWidget* window = Show(box, "Tessel GTK keyboard");
    EXPECT_TRUE(gtk_widget_get_focusable(bar)) << "a form with buttons to focus makes it a stop";
    // With no window manager the keyboard goes where the pointer is: on the
    // second entry, away from the toolbar's buttons.
    const graphene_point_t inside = GRAPHENE_POINT_INIT(10, 10);
    graphene_point_t at;
    ASSERT_TRUE(gtk_widget_compute_point(second, window, &inside, &at));
    MoveTo(int(at.x), int(at.y));
    EXPECT_EQ(Xdotool("search --name \"Tessel GTK keyboard\" windowfocus"), "");
    // An entry's focus is on the text inside it.
    auto holds = [&](GtkWidget* w) {
        GtkWidget* f = gtk_root_get_focus(gtk_widget_get_root(w));
        return f != nullptr && (f == w || gtk_widget_is_ancestor(f, w)) && gtk_window_is_active(GTK_WINDOW(window));
    };
    gtk_widget_grab_focus(first);
    ASSERT_TRUE(PumpUntil([&] { return holds(first); }));
    tessel_host* host = tessel_gtk_host(nullptr);
    auto focused = [&] {
        int serial = 0, ring = 0;
        const char* button = nullptr;
        tessel_focus(host, &serial, &button, &ring);
        return serial == 0 ? std::string() : std::string(button) + (ring ? "+ring" : "");
    };

    EXPECT_EQ(Xdotool("key shift+Tab"), "");
    ASSERT_TRUE(PumpUntil([&] { return holds(bar); }));
    EXPECT_EQ(focused(), "Open+ring");
    Pump(60);
    // The ring: dots one pixel inside Open (36 x 30 at (4, 5)), every other
    // pixel, black or white over what the control drew.
    desktop_test::Screenshot shot;
    std::string why;
    ASSERT_TRUE(desktop_test::TakeScreenshot(&shot, &why)) << why;
    const std::uint32_t dot = shot.At(5, 6);
    EXPECT_TRUE(dot == 0x000000 || dot == 0xFFFFFF);
    EXPECT_NE(dot, Ref.At(Ref.Rest, 5, 6));
    EXPECT_EQ(shot.At(6, 6), Ref.At(Ref.Rest, 6, 6)) << "dotted";
    EXPECT_EQ(shot.At(4, 5), Ref.At(Ref.Rest, 4, 5)) << "one pixel inside";

    EXPECT_EQ(Xdotool("key Right"), "");
    ASSERT_TRUE(PumpUntil([&] { return focused() == "Fit+ring"; }));
    EXPECT_EQ(Xdotool("key space"), "");
    ASSERT_TRUE(PumpUntil([&] {
        return std::find(events.begin(), events.end(), "ButtonPress Fit") != events.end();
    }));
    EXPECT_EQ(Xdotool("key Escape"), "");
    ASSERT_TRUE(PumpUntil([&] { return focused() == "Fit"; })) << "Escape hides the ring";

    // Tab from the last button goes on along the window's chain; the ring
    // goes with the focus.
    EXPECT_EQ(Xdotool("key Tab"), "");
    ASSERT_TRUE(PumpUntil([&] { return holds(first); }));
    EXPECT_EQ(focused(), "");
    Pump(60);
    // (The entry's own focus outline reaches into the toolbar's last rows.)
    EXPECT_EQ(Compare(Ref.Rest, 0, 0, ToolbarWidthPx, 36), "");

    // With nothing to focus it is no stop of the chain.
    const tessel_value hidden = tessel_integer(3), repaint = tessel_boolean(1);
    for (const char* name : {"Open", "Fit"}) {
        const tessel_value args[] = {tessel_string(name), hidden, repaint};
        EXPECT_EQ(tessel_call(tessel_gtk_widget_get_control(bar), "SetButtonState", args, 3, nullptr), TESSEL_OK);
    }
    ASSERT_TRUE(PumpUntil([&] { return !gtk_widget_get_focusable(bar); }));
}
