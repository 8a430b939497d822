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
    // If GTK were already running, the calls below would not meet the state this test is about, so
    // it stops here.
    ASSERT_FALSE(gtk_is_initialized());
    GError* error = nullptr;
    EXPECT_EQ(tessel_gtk_widget_new(nullptr, &error), nullptr);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->domain, TESSEL_GTK_ERROR);
    EXPECT_EQ(error->code, TESSEL_MISUSE);
    EXPECT_NE(std::string(error->message).find("gtk_init"), std::string::npos) << error->message;
    // Clearing also sets error back to null, which GLib requires before the same variable is
    // passed to another call.
    g_clear_error(&error);
    EXPECT_EQ(tessel_gtk_host(&error), nullptr);
    EXPECT_NE(error, nullptr);
    g_clear_error(&error);
    EXPECT_EQ(tessel_gtk_widget_new(nullptr, nullptr), nullptr);  // no error asked for
}

// Each test runs in a process of its own: here GTK's start finds no display.
TEST(GtkWidgetWithoutADisplay, IsAnErrorNotACrash) {
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    ASSERT_FALSE(gtk_init_check());
    GError* error = nullptr;
    EXPECT_EQ(tessel_gtk_widget_new(nullptr, &error), nullptr);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->code, TESSEL_MISUSE);
    EXPECT_NE(std::string(error->message).find("display"), std::string::npos) << error->message;
    g_clear_error(&error);
}

// ---- On the display ---------------------------------------------------------------


TEST_F(GtkWidgetTest, ShowsTheHeadlessHostsPixelsAtRestAndUnderThePointer) {
    GtkWidget* bar = NewToolbar();
    ASSERT_NE(bar, nullptr);
    Show(bar);
    // The size is checked separately because Compare looks at a fixed rectangle and would not
    // notice a widget that is larger.
    EXPECT_EQ(gtk_widget_get_width(bar), ToolbarWidthPx);
    EXPECT_EQ(gtk_widget_get_height(bar), ToolbarHeightPx);
    EXPECT_EQ(Compare(Ref.Rest, 0, 0, ToolbarWidthPx, ToolbarHeightPx), "");
    MoveTo(OpenX, OpenY);
    EXPECT_EQ(Compare(Ref.Hover, 0, 0, ToolbarWidthPx, ToolbarHeightPx), "");
}

// At GTK's scale 2 (a dense screen) each of the headless host's pixels shows
// as two by two.
TEST_F(GtkWidgetTest, AtScaleTwoEachPixelRepeatsTwoByTwo) {
    // The process id keeps test runs at the same time from writing to one file.
    const std::string png = "/tmp/tessel-gtk-scaled-" + std::to_string(getpid()) + ".png";
    // The link leads to the running test program, which is started again as a child with
    // --scaled-screenshot and the path for the picture.
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    // Starts as a failure, so a status that was never filled in does not pass.
    int status = -1;
    desktop_test::RunTool("'" + self + "' --scaled-screenshot '" + png + "'", &status);
    ASSERT_EQ(status, 0) << "the scaled child failed (6: the surface was not told the scale)";
    desktop_test::Screenshot shot;
    std::string why;
    ASSERT_TRUE(desktop_test::ReadPng(png, &shot, &why)) << why;
    std::filesystem::remove(png);
    int wrong = 0;
    // Whole-number division maps each two-by-two block to one pixel: screen pixels (10, 6) and
    // (11, 7) both compare with (5, 3). In all, 168 x 80 pixels are checked.
    for (int y = 0; y < 2 * ToolbarHeightPx; ++y)
        for (int x = 0; x < 2 * ToolbarWidthPx; ++x) wrong += shot.At(x, y) != Ref.At(Ref.Rest, x / 2, y / 2);
    EXPECT_EQ(wrong, 0);
}

// ---- The pointer, step by step as the headless host has it ------------------------
// The widget holds the pointer from a press until no button is held, so that
// the moves and the releases reach the control wherever they are, and tells
// the control that the pointer left once nothing holds it: each step fires
// what the headless host fires for it.

const std::vector<PointerScript> gtk_test::PointerScripts = {
    {"ClicksOfEachButtonAndLeaving",
     {MoveStep(OpenX, OpenY), "down 1", "up 1", MoveStep(FitX, FitY), "down 3", "up 3", "down 2", "up 2",
      MoveStep(600, 400)}},
    // Past GTK's click threshold and far outside, the release still comes.
    {"APressDraggedFarOutsideAndReleasedThere",
     {MoveStep(OpenX, OpenY), "down 1", MoveStep(OpenX + 3, OpenY + 1), MoveStep(OpenX + 6, OpenY + 2),
      MoveStep(OpenX + 9, OpenY + 3), MoveStep(OpenX + 12, OpenY + 4), MoveStep(600, 400), "up 1"}},
    // Out with a button held, the pointer is still the control's: back on
    // the button it hovers it (leaving it cleared the press: no click), and
    // it leaves once released.
    {"APressDraggedOutAndBackReleasedOnTheButton",
     {MoveStep(OpenX, OpenY), "down 1", MoveStep(300, 300), MoveStep(OpenX, OpenY), "up 1", MoveStep(600, 400)}},
    // A second button pressed neither ends nor clicks the first; while one
    // is still held after the other's release outside, the control keeps
    // the pointer: back on the button it hovers it with the right button in
    // its Flags, and the right release there is the control's.
    {"TwoButtonsHeldOneReleasedOutside",
     {MoveStep(OpenX, OpenY), "down 1", "down 3", MoveStep(300, 300), "up 1", MoveStep(OpenX, OpenY), "up 3"}},
    // ... and out again, the other released outside too: the leave comes
    // with that last release, and no button stays held (the next move's
    // Flags are 0).
    {"TwoButtonsHeldBothReleasedOutside",
     {MoveStep(OpenX, OpenY), "down 1", "down 3", MoveStep(300, 300), "up 1", MoveStep(OpenX, OpenY),
      MoveStep(300, 300), "up 3"}},
    // A modal window that takes the pointer during a press (the control's
    // message box) is no leave: the press is still the control's, and
    // released on the button once the box is answered it clicks.
    {"AMessageBoxDuringAPressKeepsThePress",
     {MoveStep(OpenX, OpenY), "down 1", "box", "up 1", MoveStep(600, 400)}},
};

class GtkPointerTest : public GtkWidgetTest, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(GtkPointerTest, EachStepFiresWhatTheHeadlessHostFires) {
    EXPECT_EQ(Xdotool("mousemove 600 400"), "");
    std::vector<std::string> events;
    GtkWidget* bar = NewToolbar(&events);
    ASSERT_NE(bar, nullptr);
    Show(bar);
    EXPECT_EQ(PlayScript(GetParam(), bar, events), "");
}

INSTANTIATE_TEST_SUITE_P(Scripts, GtkPointerTest, ::testing::Range(std::size_t(0), PointerScripts.size()),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                             return std::string(PointerScripts[info.param].Name);
                         });

TEST_F(GtkWidgetTest, TooltipIsAPopoverWithTheControlsPixelsAndGoesWithThePointer) {
    GtkWidget* bar = NewToolbar();
    ASSERT_NE(bar, nullptr);
    Show(bar);
    MoveTo(OpenX, OpenY);
    // The tooltip comes after a delay, so it is polled for; without it the popup's rectangle below
    // would mean nothing.
    ASSERT_TRUE(PumpUntil([&] { return VisiblePopover(bar) != nullptr; }, 4000)) << "no tooltip shown";
    // Visible is set before the popover's pixels reach the screen, so drawing gets a little
    // longer.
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

// Filled in by the timer callback through a plain pointer, so it must outlive the timer.
struct DialogWatch {
    std::string Text;
    bool Seen = false;
};

// Answers the first message dialog found, as a user pressing OK would.
gboolean AnswerDialog(gpointer data) {
    auto* watch = static_cast<DialogWatch*>(data);
    GtkWindow* window = ShownMessageBox();
    if (window == nullptr) return G_SOURCE_CONTINUE;
    char* text = nullptr;
    g_object_get(window, "text", &text, nullptr);
    watch->Text = text != nullptr ? text : "";
    g_free(text);
    watch->Seen = gtk_window_get_modal(window);
    gtk_dialog_response(GTK_DIALOG(window), GTK_RESPONSE_OK);
    return G_SOURCE_REMOVE;
}

// Lets the left button go while the message box shows, and answers the box
// once the release has reached it.
struct ReleaseOverBox {
    bool Shown = false, Released = false, Answered = false;
};
gboolean AnswerAtTheRelease(GtkWidget* window, gpointer data) {
    auto* box = static_cast<ReleaseOverBox*>(data);
    if (box->Answered) return FALSE;
    box->Answered = true;
    gtk_dialog_response(GTK_DIALOG(window), GTK_RESPONSE_OK);
    return TRUE;
}
gboolean ReleaseOnceTheBoxShows(gpointer data) {
    auto* box = static_cast<ReleaseOverBox*>(data);
    GtkWindow* window = ShownMessageBox();
    if (window == nullptr) return G_SOURCE_CONTINUE;
    box->Shown = true;
    OnRelease(GTK_WIDGET(window), AnswerAtTheRelease, box);
    box->Released = Xdotool("mouseup 1").empty();
    return G_SOURCE_REMOVE;
}

}  // namespace

TEST_F(GtkWidgetTest, MessageBoxIsAModalDialogWithTheControlsText) {
    GtkWidget* bar = NewToolbar();
    ASSERT_NE(bar, nullptr);
    Show(bar);
    DialogWatch watch;
    // Set before the failing call, because that call does not return while the dialog is open; the
    // timer fires from the loop that runs meanwhile.
    const guint source = g_timeout_add(50, AnswerDialog, &watch);
    FailingCall(tessel_gtk_widget_get_control(bar));  // returns once the dialog is answered
    EXPECT_TRUE(watch.Seen) << "no modal dialog";
    EXPECT_EQ(watch.Text, "Button not defined: Nothing for SetButtonToolTip");
    // After answering, the callback has already removed its source; only one that is still waiting
    // is removed here.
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
            // Copies the text into a string, so nothing depends on how long the pointer stays
            // valid.
            static_cast<std::vector<std::string>*>(user)->push_back(text);
            *answered = 1;
            return 0;
        },
        &texts);
    DialogWatch watch;
    // Watches for a dialog that should not come. At 10 ms it gets several turns in the 100 ms pump
    // below, so one that opens late is caught too.
    const guint source = g_timeout_add(10, AnswerDialog, &watch);
    FailingCall(tessel_gtk_widget_get_control(bar));
    Pump(100);
    // With no dialog to answer the timer is still running, and it points to watch on this stack.
    g_source_remove(source);
    EXPECT_FALSE(watch.Seen) << "a dialog showed though the program answers the boxes";
    EXPECT_EQ(texts, std::vector<std::string>{"Button not defined: Nothing for SetButtonToolTip"});
}

// The user lets a press go over the control's message box, which took the
// pointer: the release goes to the box, and the widget still ends the press
// when the pointer moves again, away from the buttons (no click); the
// control then hears of hover and leaving as ever.
TEST_F(GtkWidgetTest, AReleaseThatAMessageBoxTookStillEndsThePress) {
    std::vector<std::string> events, expected;
    GtkWidget* bar = NewToolbar(&events);
    ASSERT_NE(bar, nullptr);
    Show(bar);
    auto after = [&](const std::string& action, std::vector<std::string> more) {
        if (action != "box") {
            EXPECT_EQ(Xdotool(action), "");
        }
        expected.insert(expected.end(), more.begin(), more.end());
        EXPECT_TRUE(PumpUntil([&] { return events == expected; }, 3000))
            << "after " << action << ": " << testing::PrintToString(events);
    };
    after("mousemove " + std::to_string(OpenX) + " " + std::to_string(OpenY),
          {"ButtonGotFocus Open", "ButtonMouseMove Open 0"});
    after("mousedown 1", {"ButtonDown Open"});
    // Once the box shows, the user lets go; the box, which has the release,
    // is then answered.
    ReleaseOverBox box;
    const guint source = g_timeout_add(20, ReleaseOnceTheBoxShows, &box);
    FailingCall(tessel_gtk_widget_get_control(bar));  // returns once answered
    if (!box.Shown) g_source_remove(source);
    ASSERT_TRUE(box.Released && box.Answered);
    after("box", {});
    after("mousemove " + std::to_string(OpenX) + " " + std::to_string(OpenY + 5),
          {"ButtonLostFocus Open", "ButtonGotFocus Open", "ButtonMouseMove Open 0"});
    after("mousemove 600 400", {"ButtonLostFocus Open"});
}

TEST_F(GtkWidgetTest, TwoWidgetsInOneWindowEachGetTheirOwnPointer) {
    std::vector<std::string> first, second;
    GtkWidget* a = NewToolbar(&first);
    GtkWidget* b = NewToolbar(&second);
    ASSERT_TRUE(a && b);
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    // With no spacing, the second toolbar starts at y = 40.
    gtk_box_append(GTK_BOX(box), a);
    gtk_box_append(GTK_BOX(box), b);
    Show(box);
    // Both show the toolbar, the second below the first.
    EXPECT_EQ(Compare(Ref.Rest, 0, 0, ToolbarWidthPx, ToolbarHeightPx), "");
    // The click is at (62, 60), which is (62, 20) within the second toolbar and so on its Fit
    // button.
    ClickAt(FitX, ToolbarHeightPx + FitY, 1);
    MoveTo(600, 400);
    Pump(100);
    // Hover and focus events are left out, as only clicks matter here. The space in the prefix
    // also keeps out "ButtonPress2 Fit".
    auto pressed = [](const std::vector<std::string>& events) {
        std::vector<std::string> presses;
        for (const std::string& e : events)
            if (e.rfind("ButtonPress ", 0) == 0) presses.push_back(e);
        return presses;
    };
    // GoogleTest evaluates the message only on failure, when the list is not empty and front() is
    // valid.
    EXPECT_TRUE(first.empty()) << first.front();
    EXPECT_EQ(pressed(second), std::vector<std::string>{"ButtonPress Fit"});
    // The reverse check: a click on the upper toolbar adds a press to its own log and leaves the
    // other's as it was.
    ClickAt(OpenX, OpenY, 1);
    EXPECT_EQ(pressed(first), std::vector<std::string>{"ButtonPress Open"});
    EXPECT_EQ(pressed(second), std::vector<std::string>{"ButtonPress Fit"});
}

TEST_F(GtkWidgetTest, AHandlerMayDestroyTheWindowItsWidgetIsIn) {
    GtkWidget* bar = NewToolbar();
    ASSERT_NE(bar, nullptr);
    int finalised = 0;
    // A weak reference does not keep the widget alive; it only raises the counter when the widget
    // goes.
    g_object_weak_ref(G_OBJECT(bar), CountFinalised, &finalised);
    tessel_control* control = tessel_gtk_widget_get_control(bar);
    GtkWidget* window = Show(bar);
    // The window is destroyed while the control is still inside its own ButtonPress call, so the
    // widget and the control must survive until that call has returned.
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
    // Exactly 1 shows that the widget really went, with no leaked reference holding it.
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
    // The pointer still rests on Open, so the popover is up at this moment. The window is the one
    // Show has just added.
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
    // The timer below destroys the window, so TearDown must not hold it any more.
    Windows.clear();
    // While the box is open the window goes, as a user closing it would.
    const guint source = g_timeout_add(100, [](gpointer w) {
        gtk_window_destroy(GTK_WINDOW(w));
        return G_SOURCE_REMOVE;
    }, window);
    (void)source;
    // From here on bar and window are dangling pointers, so only the counter and the host are
    // consulted.
    FailingCall(tessel_gtk_widget_get_control(bar));  // returns: the dialog went with its window
    Pump(100);
    EXPECT_EQ(finalised, 1);
    EXPECT_EQ(AliveControls(), 0);
    GListModel* toplevels = gtk_window_get_toplevels();
    // The test's only window is gone too, so the list has to be empty, not merely free of dialogs.
    EXPECT_EQ(g_list_model_get_n_items(toplevels), 0u) << "a dialog outlived its window";
}

TEST_F(GtkWidgetTest, BadInputIsAGErrorNotACrash) {
    // Each row sets one of the two fields and leaves the other null, so each way of naming a
    // control fails by itself.
    struct Case {
        const char* What;
        const char* ProgId;
        const char* Module;
    } cases[] = {
        {"an unregistered ProgID", "Nobody.NoSuchControl.1", nullptr},
        {"a module that cannot load", nullptr, "/nonexistent/TESSEL.OCX"},
    };
    for (const Case& c : cases) {
        // Made afresh for each case, so nothing carries over from the one before.
        tessel_control_options options = TESSEL_CONTROL_OPTIONS_INIT;
        options.progid = c.ProgId;
        options.module = c.Module;
        GError* error = nullptr;
        EXPECT_EQ(tessel_gtk_widget_new(&options, &error), nullptr) << c.What;
        // Fatal, because the lines below read through error.
        ASSERT_NE(error, nullptr) << c.What;
        EXPECT_EQ(error->domain, TESSEL_GTK_ERROR) << c.What;
        EXPECT_EQ(error->code, TESSEL_ERROR) << c.What << ": " << error->message;
        // More than 30 characters rules out a bare code or a single word as the message.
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
    // A host that is already taken counts as misuse, unlike the load failures above, which give
    // TESSEL_ERROR.
    EXPECT_EQ(error->code, TESSEL_MISUSE) << error->message;
    EXPECT_NE(std::string(error->message).find("cannot open the Tessel host"), std::string::npos) << error->message;
    g_clear_error(&error);
    // Gives the place back before TearDown, which counts controls through the GTK layer's host and
    // would get -1 without it.
    tessel_host_close(own);

    // A new widget's reference is floating; sinking it makes this test the owner, so the unref
    // below frees the label.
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

