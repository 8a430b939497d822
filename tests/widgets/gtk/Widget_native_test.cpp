// The GTK widget as a native of its application: the theme's colours behind
// its buttons, light and dark, and the redefinition on "palette-changed";
// the overflow button of a narrow widget and its menu, by the pointer and
// by keys; the keyboard's return to the button last used.
#include <algorithm>
#include <cstdio>

#include "WidgetFixture.h"

// After GoogleTest's headers: Xlib's macros (None, Status) would clash.
#include <gdk/x11/gdkx.h>

using namespace gtk_test;

namespace {

int Call(tessel_control* c, const char* method, std::vector<tessel_value> args) {
    return tessel_call(c, method, args.data(), int(args.size()), nullptr);
}

// Four buttons 36 x 30 at x = 4, 44, 84 and 124 of a 164 x 40 toolbar whose
// BackColor is left alone: Open and Fit plain, Previous and Next a radio
// group with Previous on. Previous has a tooltip, Next none.
constexpr int WideWidthPx = 164;
bool DefineWide(tessel_control* c) {
    const tessel_value path = tessel_string(ArtDir.c_str());
    const tessel_value tips = tessel_boolean(1);
    bool ok = tessel_set(c, "BitmapPath", &path) == TESSEL_OK && tessel_set(c, "ShowToolTip", &tips) == TESSEL_OK;
    ok = ok && Call(c, "ResetControl", {}) == TESSEL_OK;
    ok = ok && Call(c, "StartForm", {tessel_string("Main")}) == TESSEL_OK;
    const char* buttons[][2] = {{"Open", "2,viewer_open.bmp,4,5"},
                                {"Fit", "2,viewer_fit.bmp,44,5"},
                                {"Previous", "2,viewer_previous.bmp,84,5"},
                                {"Next", "2,viewer_following.bmp,124,5"}};
    for (auto& b : buttons) ok = ok && Call(c, "AddButton", {tessel_string(b[0]), tessel_string(b[1])}) == TESSEL_OK;
    ok = ok && Call(c, "SetButtonToolTip", {tessel_string("Previous"), tessel_string("Previous image")}) == TESSEL_OK;
    ok = ok && Call(c, "EndForm", {}) == TESSEL_OK;
    ok = ok && Call(c, "SetButtonGroup", {tessel_string("Previous;Next")}) == TESSEL_OK;
    ok = ok && Call(c, "OpenForm", {tessel_string("Main")}) == TESSEL_OK;
    ok = ok && Call(c, "SetButtonOn", {tessel_string("Previous"), tessel_integer(1)}) == TESSEL_OK;
    return ok;
}

GtkWidget* FindNamed(GtkWidget* root, const char* name) {
    if (g_strcmp0(gtk_widget_get_name(root), name) == 0) return root;
    for (GtkWidget* c = gtk_widget_get_first_child(root); c != nullptr; c = gtk_widget_get_next_sibling(c))
        if (GtkWidget* found = FindNamed(c, name)) return found;
    return nullptr;
}

void Collect(GtkWidget* root, const char* typeName, std::vector<GtkWidget*>* into) {
    if (std::string(G_OBJECT_TYPE_NAME(root)) == typeName && gtk_widget_get_mapped(root)) into->push_back(root);
    for (GtkWidget* c = gtk_widget_get_first_child(root); c != nullptr; c = gtk_widget_get_next_sibling(c))
        Collect(c, typeName, into);
}

// The open menu's items: text, whether a check item, checked, sensitive.
struct Item {
    std::string Text;
    bool Check, Checked, Sensitive;
    GtkWidget* Widget;
};
std::vector<Item> MenuItems(GtkWidget* overflow) {
    std::vector<GtkWidget*> found;
    Collect(overflow, "GtkModelButton", &found);
    std::vector<Item> items;
    for (GtkWidget* w : found) {
        char* text = nullptr;
        int role = 0;
        gboolean active = FALSE;
        g_object_get(w, "text", &text, "role", &role, "active", &active, nullptr);
        items.push_back({text ? text : "", role != 0, active != FALSE, gtk_widget_is_sensitive(w) != FALSE, w});
        g_free(text);
    }
    return items;
}

std::string Texts(const std::vector<Item>& items) {
    std::string out;
    for (const Item& i : items)
        out += i.Text + (i.Check ? (i.Checked ? "[x]" : "[ ]") : "") + (i.Sensitive ? "" : "(off)") + ";";
    return out;
}

// Where a widget's point is on the screen (its native's X window, wherever
// it is: popovers are windows of their own).
graphene_point_t OnScreen(GtkWidget* widget, double x, double y) {
    GtkNative* native = gtk_widget_get_native(widget);
    graphene_point_t in = GRAPHENE_POINT_INIT(float(x), float(y)), at = GRAPHENE_POINT_INIT(0, 0);
    gtk_widget_compute_point(widget, GTK_WIDGET(native), &in, &at);
    double sx = 0, sy = 0;
    gtk_native_get_surface_transform(native, &sx, &sy);
    const Window xid = gdk_x11_surface_get_xid(gtk_native_get_surface(native));
    int status = 0;
    const std::string geometry = desktop_test::RunTool("xdotool getwindowgeometry " + std::to_string(xid), &status);
    int wx = 0, wy = 0;
    const std::size_t p = geometry.find("Position: ");
    if (p != std::string::npos) std::sscanf(geometry.c_str() + p, "Position: %d,%d", &wx, &wy);
    return GRAPHENE_POINT_INIT(float(wx + sx + at.x), float(wy + sy + at.y));
}

std::uint32_t PixelAt(int x, int y) {
    desktop_test::Screenshot shot;
    std::string why;
    return desktop_test::TakeScreenshot(&shot, &why) ? shot.At(x, y) : 0xFFFFFFFFu;
}

void PreferDark(bool dark) {
    g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", gboolean(dark), nullptr);
}

}  // namespace

class GtkNativeTest : public GtkWidgetTest {
protected:
    void TearDown() override {
        PreferDark(false);
        GtkWidgetTest::TearDown();
    }

    // A 164-pixel toolbar (DefineWide) in a window widthPx wide, its events
    // recorded; the toolbar's widget.
    GtkWidget* ShowWide(int widthPx, std::vector<std::string>* events, const char* title = "Tessel GTK native") {
        tessel_control_options options = TESSEL_CONTROL_OPTIONS_INIT;
        options.width = WideWidthPx;
        options.height = ToolbarHeightPx;
        GtkWidget* bar = tessel_gtk_widget_new(&options, nullptr);
        EXPECT_NE(bar, nullptr);
        if (bar == nullptr) return nullptr;
        EXPECT_TRUE(DefineWide(tessel_gtk_widget_get_control(bar)));
        if (events != nullptr) RecordEvents(tessel_gtk_widget_get_control(bar), events);
        GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
        gtk_box_append(GTK_BOX(box), bar);
        Entry = gtk_entry_new();
        gtk_box_append(GTK_BOX(box), Entry);
        GtkWidget* window = Show(box, title);
        gtk_window_set_default_size(GTK_WINDOW(window), widthPx, -1);
        EXPECT_EQ(Xdotool("search --name \"" + std::string(title) + "\" windowsize " + std::to_string(widthPx) + " 120"),
                  "");
        EXPECT_TRUE(PumpUntil([&] { return gtk_widget_get_width(bar) == widthPx; })) << gtk_widget_get_width(bar);
        return bar;
    }

    std::string Focused() {
        int serial = 0, ring = 0;
        const char* button = nullptr;
        tessel_focus(tessel_gtk_host(nullptr), &serial, &button, &ring);
        return serial == 0 ? std::string() : std::string(button) + (ring ? "+ring" : "");
    }

    static bool Holds(GtkWidget* w) {
        GtkWidget* f = gtk_root_get_focus(gtk_widget_get_root(w));
        return f != nullptr && (f == w || gtk_widget_is_ancestor(f, w));
    }

    static bool Pressed(const std::vector<std::string>& events, const std::string& name) {
        return std::find(events.begin(), events.end(), "ButtonPress " + name) != events.end();
    }

    GtkWidget* Entry = nullptr;
};

// The toolbar's background is the window's, light and then dark: the
// dark preference changes the palette, the widget says so, and the toolbar
// defined again shows the new colour; a tooltip open meanwhile is no harm.
TEST_F(GtkNativeTest, TheBackgroundIsTheWindowsInTheLightAndTheDarkTheme) {
    PreferDark(false);
    GtkWidget* bar = ShowWide(WideWidthPx + 40, nullptr);
    ASSERT_NE(bar, nullptr);
    int changes = 0;
    g_signal_connect(bar, "palette-changed", G_CALLBACK(+[](GtkWidget* w, gpointer n) {
                         ++*static_cast<int*>(n);
                         DefineWide(tessel_gtk_widget_get_control(w));
                     }),
                     &changes);
    // (2, 2) is the toolbar's background; (WideWidthPx + 20, 20) the
    // window's, beside the toolbar.
    auto same = [] { return PixelAt(2, 2) == PixelAt(WideWidthPx + 20, 20); };
    ASSERT_TRUE(PumpUntil(same)) << std::hex << PixelAt(2, 2) << " beside " << PixelAt(WideWidthPx + 20, 20);
    const std::uint32_t light = PixelAt(2, 2);
    tessel_palette palette;
    ASSERT_EQ(tessel_get_palette(tessel_gtk_host(nullptr), &palette), TESSEL_OK);
    EXPECT_GT(palette.window & 0xFF, 0xC0u) << std::hex << palette.window;

    MoveTo(102, 20);  // Previous's tooltip is up while the theme changes
    ASSERT_TRUE(PumpUntil([&] { return VisiblePopover(bar) != nullptr; }, 4000));
    PreferDark(true);
    ASSERT_TRUE(PumpUntil([&] { return changes == 1; })) << "no palette-changed";
    ASSERT_TRUE(PumpUntil(same)) << std::hex << PixelAt(2, 2) << " beside " << PixelAt(WideWidthPx + 20, 20);
    EXPECT_NE(PixelAt(2, 2), light);
    ASSERT_EQ(tessel_get_palette(tessel_gtk_host(nullptr), &palette), TESSEL_OK);
    EXPECT_LT(palette.window & 0xFF, 0x60u) << std::hex << palette.window;
    // Nothing changed, nothing said.
    PreferDark(true);
    Pump(50);
    EXPECT_EQ(changes, 1);
}

// 120 pixels for four buttons: Open and Fit show, Previous and Next are in
// the overflow menu, the radio pair as check items with Previous checked.
// Choosing Next by the pointer presses it.
TEST_F(GtkNativeTest, ANarrowWidgetsOverflowMenuPressesTheCutButtonsByThePointer) {
    std::vector<std::string> events;
    GtkWidget* bar = ShowWide(120, &events);
    ASSERT_NE(bar, nullptr);
    GtkWidget* overflow = FindNamed(bar, "tessel-overflow");
    ASSERT_NE(overflow, nullptr);
    ASSERT_TRUE(GTK_IS_MENU_BUTTON(overflow));
    ASSERT_TRUE(PumpUntil([&] { return gtk_widget_get_child_visible(overflow); })) << "no overflow button";
    // The visible width: 120 less the button's width, moved left to the
    // edge of the button it would cut.
    graphene_rect_t at;
    ASSERT_TRUE(gtk_widget_compute_bounds(overflow, bar, &at));
    int visible = 120 - int(at.size.width);
    if (84 < visible && visible < 120) visible = 84;
    EXPECT_EQ(int(at.origin.x), visible);
    // No half button beyond it: the window's colour at the widget's end.
    if (at.origin.x + at.size.width < 118) EXPECT_EQ(PixelAt(118, 2), PixelAt(2, 2));

    const graphene_point_t click = OnScreen(overflow, at.size.width / 2, at.size.height / 2);
    ClickAt(int(click.x), int(click.y), 1);
    ASSERT_TRUE(PumpUntil([&] { return MenuItems(overflow).size() == 2; })) << "no menu";
    const std::vector<Item> items = MenuItems(overflow);
    EXPECT_EQ(Texts(items), "Previous image[x];Next[ ];");
    GtkWidget* next = items[1].Widget;
    const graphene_point_t item =
        OnScreen(next, gtk_widget_get_width(next) / 2.0, gtk_widget_get_height(next) / 2.0);
    ClickAt(int(item.x), int(item.y), 1);
    ASSERT_TRUE(PumpUntil([&] { return Pressed(events, "Next"); })) << "the item did not press Next";
    EXPECT_FALSE(Pressed(events, "Previous"));
    // The item for a button that stops reacting is insensitive, and the
    // check follows the group.
    EXPECT_EQ(Call(tessel_gtk_widget_get_control(bar), "SetButtonState",
                   {tessel_string("Previous"), tessel_integer(5), tessel_boolean(1)}),
              TESSEL_OK);
    ClickAt(int(click.x), int(click.y), 1);
    ASSERT_TRUE(PumpUntil([&] { return Texts(MenuItems(overflow)) == "Previous image[ ](off);Next[x];"; }))
        << Texts(MenuItems(overflow));
}

// Tab reaches the overflow button after the toolbar's last visible button,
// Down opens its menu, the keys choose; Shift+Tab comes back into the
// toolbar at the button last used.
TEST_F(GtkNativeTest, TheKeyboardReachesTheOverflowButtonLastAndComesBack) {
    std::vector<std::string> events;
    GtkWidget* bar = ShowWide(120, &events, "Tessel GTK keys");
    ASSERT_NE(bar, nullptr);
    GtkWidget* overflow = FindNamed(bar, "tessel-overflow");
    ASSERT_NE(overflow, nullptr);
    MoveTo(WideWidthPx + 100, 100);
    EXPECT_EQ(Xdotool("search --name \"Tessel GTK keys\" windowfocus"), "");
    gtk_widget_grab_focus(Entry);
    ASSERT_TRUE(PumpUntil([&] { return Holds(Entry); }));
    EXPECT_EQ(Xdotool("key shift+Tab"), "");  // back from the entry: the overflow button first
    ASSERT_TRUE(PumpUntil([&] { return Holds(overflow); })) << "Shift+Tab into the widget did not reach it";
    EXPECT_EQ(Xdotool("key shift+Tab"), "");  // into the toolbar, at its entry button
    ASSERT_TRUE(PumpUntil([&] { return Focused() == "Open+ring"; })) << Focused();
    EXPECT_EQ(Xdotool("key Right Right"), "");  // Previous is cut off: out of the keys' reach
    ASSERT_TRUE(PumpUntil([&] { return Focused() == "Fit+ring"; })) << Focused();
    Pump(50);
    EXPECT_EQ(Focused(), "Fit+ring");
    EXPECT_EQ(Xdotool("key Tab"), "");
    ASSERT_TRUE(PumpUntil([&] { return Holds(overflow) && Focused().empty(); })) << Focused();
    EXPECT_EQ(Xdotool("key Down"), "");
    ASSERT_TRUE(PumpUntil([&] { return MenuItems(overflow).size() == 2; })) << "Down did not open the menu";
    // The menu has the focus on its first item, Previous (on: a press of
    // it is refused); Down and Return press Next.
    auto onItem = [&](const char* text) {
        GtkWidget* f = gtk_root_get_focus(gtk_widget_get_root(overflow));
        char* t = nullptr;
        if (f != nullptr && std::string(G_OBJECT_TYPE_NAME(f)) == "GtkModelButton") g_object_get(f, "text", &t, nullptr);
        const bool on = g_strcmp0(t, text) == 0;
        g_free(t);
        return on;
    };
    ASSERT_TRUE(PumpUntil([&] { return onItem("Previous image"); }));
    EXPECT_EQ(Xdotool("key Down"), "");
    ASSERT_TRUE(PumpUntil([&] { return onItem("Next"); })) << "Down did not move in the menu";
    EXPECT_EQ(Xdotool("key Return"), "");
    ASSERT_TRUE(PumpUntil([&] { return Pressed(events, "Next"); })) << "the keys did not press Next";
    ASSERT_TRUE(PumpUntil([&] { return Holds(overflow); })) << "the focus did not come back to the overflow button";
    // Back into the toolbar, and out of it backwards and in again: each time
    // at the button last used.
    EXPECT_EQ(Xdotool("key shift+Tab"), "");
    ASSERT_TRUE(PumpUntil([&] { return Focused() == "Fit+ring"; })) << "not back at Fit: " << Focused();
    EXPECT_EQ(Xdotool("key shift+Tab"), "");
    ASSERT_TRUE(PumpUntil([&] { return !Holds(bar); }));
    EXPECT_EQ(Xdotool("key Tab"), "");
    ASSERT_TRUE(PumpUntil([&] { return Focused() == "Fit+ring"; })) << Focused();
}

// Turned off, the overflow gives the toolbar's own width as the minimum;
// a press held while the widget narrows ends without a click.
TEST_F(GtkNativeTest, OverflowOffAndAPressHeldWhileTheWidgetNarrows) {
    std::vector<std::string> events;
    GtkWidget* bar = ShowWide(WideWidthPx + 40, &events, "Tessel GTK narrowing");
    ASSERT_NE(bar, nullptr);
    int minimum = 0, natural = 0;
    gtk_widget_measure(bar, GTK_ORIENTATION_HORIZONTAL, -1, &minimum, &natural, nullptr, nullptr);
    EXPECT_LT(minimum, 60);
    EXPECT_EQ(natural, WideWidthPx);
    tessel_gtk_widget_set_overflow(bar, FALSE);
    gtk_widget_measure(bar, GTK_ORIENTATION_HORIZONTAL, -1, &minimum, &natural, nullptr, nullptr);
    EXPECT_EQ(minimum, WideWidthPx);
    tessel_gtk_widget_set_overflow(bar, TRUE);

    MoveTo(142, 20);  // on Next
    EXPECT_EQ(Xdotool("mousedown 1"), "");
    ASSERT_TRUE(PumpUntil([&] { return std::count(events.begin(), events.end(), "ButtonDown Next") == 1; }));
    EXPECT_EQ(Xdotool("search --name \"Tessel GTK narrowing\" windowsize 120 120"), "");
    ASSERT_TRUE(PumpUntil([&] { return gtk_widget_get_width(bar) == 120; }));
    EXPECT_EQ(Xdotool("mouseup 1"), "");
    MoveTo(WideWidthPx + 100, 100);
    ASSERT_TRUE(PumpUntil([&] { return !events.empty() && events.back() == "ButtonLostFocus Next"; }))
        << events.back();
    EXPECT_FALSE(Pressed(events, "Next"));
}

// ---- The tooltip's place and the focus chain ------------------------------------

// The tooltip popover stands where the control placed its tooltip, each of
// x and y from its own coordinate, with the window near each screen edge:
// below the button and from its centre; above it near the bottom; against
// its right edge near the screen's right.
TEST_F(GtkWidgetTest, TheTooltipStandsWhereTheControlPlacedItNearEveryEdge) {
    struct Case {
        const char* Where;
        int X, Y;
    } cases[] = {{"top left", 0, 0}, {"right", ScreenWidthPx - 60, 100}, {"bottom", 200, ScreenHeightPx - 50},
                 {"bottom right", ScreenWidthPx - 60, ScreenHeightPx - 50}};
    for (const Case& c : cases) {
        GtkWidget* bar = NewToolbar();
        ASSERT_NE(bar, nullptr);
        const std::string title = std::string("Tessel GTK tip ") + c.Where;
        Show(bar, title.c_str());
        EXPECT_EQ(Xdotool("search --name \"" + title + "\" windowmove " + std::to_string(c.X) + " " +
                          std::to_string(c.Y)),
                  "");
        ASSERT_TRUE(PumpUntil([&] { return OnScreen(bar, 0, 0).x == c.X && OnScreen(bar, 0, 0).y == c.Y; }))
            << c.Where;
        MoveTo(c.X + OpenX, c.Y + OpenY);
        GtkWidget* tip = nullptr;
        ASSERT_TRUE(PumpUntil([&] { return (tip = VisiblePopover(bar)) != nullptr; }, 4000)) << c.Where;
        tessel_popup p{};
        ASSERT_EQ(tessel_surface_popup(tessel_gtk_widget_get_control(bar), &p), TESSEL_OK);
        // Open is 36 x 30 at (4, 5).
        const int left = c.X + 4, top = c.Y + 5;
        const int x = left + 18 + p.width > ScreenWidthPx ? left + 36 - p.width : left + 18;
        const int y = top + 35 + p.height > ScreenHeightPx - 30 ? top - p.height - 5 : top + 35;
        EXPECT_EQ(p.x, x) << c.Where;
        EXPECT_EQ(p.y, y) << c.Where;
        ASSERT_TRUE(PumpUntil([&] {
            const graphene_point_t at = OnScreen(tip, 0, 0);
            return int(at.x) == p.x && int(at.y) == p.y;
        })) << c.Where << ": the popover is at " << OnScreen(tip, 0, 0).x << ", " << OnScreen(tip, 0, 0).y;
        MoveTo(ScreenWidthPx / 2, ScreenHeightPx / 2);
        gtk_window_destroy(GTK_WINDOW(Windows.back()));
        Windows.pop_back();
        ASSERT_TRUE(PumpUntil([] { return AliveControls() == 0; }));
    }
}

// While no button reacts (disabled, hidden, static or inactive) Tab passes
// the toolbar by.
TEST_F(GtkWidgetTest, NoButtonThatReactsIsNoTabStop) {
    for (int state : {1, 3, 4, 5}) {
        GtkWidget* bar = NewToolbar();
        ASSERT_NE(bar, nullptr);
        // The art has no disabled frame, which the control reports in a box:
        // answered at once.
        tessel_on_message_box(
            tessel_gtk_host(nullptr),
            [](void*, const char*, int* answered) {
                *answered = 1;
                return 0;
            },
            nullptr);
        for (const char* name : {"Open", "Fit"})
            EXPECT_EQ(Call(tessel_gtk_widget_get_control(bar), "SetButtonState",
                           {tessel_string(name), tessel_integer(state), tessel_boolean(0)}),
                      TESSEL_OK);
        GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
        GtkWidget* before = gtk_entry_new();
        GtkWidget* after = gtk_entry_new();
        gtk_box_append(GTK_BOX(box), before);
        gtk_box_append(GTK_BOX(box), bar);
        gtk_box_append(GTK_BOX(box), after);
        const std::string title = "Tessel GTK no stop " + std::to_string(state);
        GtkWidget* window = Show(box, title.c_str());
        MoveTo(ScreenWidthPx - 10, ScreenHeightPx - 10);
        EXPECT_EQ(Xdotool("search --name \"" + title + "\" windowfocus"), "");
        gtk_widget_grab_focus(before);
        auto holds = [&](GtkWidget* w) {
            GtkWidget* f = gtk_root_get_focus(GTK_ROOT(window));
            return f != nullptr && (f == w || gtk_widget_is_ancestor(f, w));
        };
        ASSERT_TRUE(PumpUntil([&] { return holds(before); })) << state;
        EXPECT_EQ(Xdotool("key Tab"), "");
        ASSERT_TRUE(PumpUntil([&] { return holds(after) || holds(bar); })) << state;
        EXPECT_TRUE(holds(after)) << "state " << state << ": Tab stopped on the toolbar";
        gtk_window_destroy(GTK_WINDOW(window));
        Windows.pop_back();
        ASSERT_TRUE(PumpUntil([] { return AliveControls() == 0; }));
    }
}
