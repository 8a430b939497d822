// The GTK 3 widget's overflow: which buttons a narrow widget cuts and where
// its overflow button goes, what the menu lists, the menu driven by the
// pointer and by the keys, and the bad input around it.
#include <algorithm>

#include "Fixture.h"
#include "host_desktop/VirtualDisplay.h"

using namespace gtk3_test;

namespace {

// One menu entry as plain values, so that a whole menu can be compared with an expected list in
// one EXPECT_EQ. The comparison takes in all four fields.
struct Item {
    std::string Label;
    std::string Kind;  // "push", "check" or "radio"
    bool Active = false;
    bool Sensitive = true;
    bool operator==(const Item& o) const {
        return Label == o.Label && Kind == o.Kind && Active == o.Active && Sensitive == o.Sensitive;
    }
};

// GoogleTest prints differing lists through this; Left reads as "Left(radio,on)" and Paste as
// "Paste(push,insensitive)".
std::ostream& operator<<(std::ostream& out, const Item& i) {
    return out << i.Label << "(" << i.Kind << (i.Active ? ",on" : "") << (i.Sensitive ? "" : ",insensitive") << ")";
}

// The bar must have an overflow button, though it need not be showing: the menu can be read while
// it is closed.
GtkWidget* MenuOf(GtkWidget* bar) { return GTK_WIDGET(gtk_menu_button_get_popup(GTK_MENU_BUTTON(OverflowOf(bar)))); }

// Only the list is freed, since the item widgets belong to the menu. The pointers are good as long
// as the menu keeps those items, so the tests look them up again after a change.
std::vector<GtkWidget*> ItemWidgets(GtkWidget* bar) {
    std::vector<GtkWidget*> items;
    GList* children = gtk_container_get_children(GTK_CONTAINER(MenuOf(bar)));
    for (GList* l = children; l != nullptr; l = l->next) items.push_back(GTK_WIDGET(l->data));
    g_list_free(children);
    return items;
}

std::vector<Item> Items(GtkWidget* bar) {
    std::vector<Item> items;
    for (GtkWidget* w : ItemWidgets(bar)) {
        Item item;
        item.Label = gtk_menu_item_get_label(GTK_MENU_ITEM(w));
        item.Sensitive = gtk_widget_get_sensitive(w);
        // Radio entries are check items drawn as radio, so the class alone doesn't tell the two
        // apart. Push entries have no on flag and keep Active at false.
        if (GTK_IS_CHECK_MENU_ITEM(w)) {
            item.Kind = gtk_check_menu_item_get_draw_as_radio(GTK_CHECK_MENU_ITEM(w)) ? "radio" : "check";
            item.Active = gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(w));
        } else {
            item.Kind = "push";
        }
        items.push_back(item);
    }
    return items;
}

// Looks through the menu afresh on each call, so a PumpUntil condition sees the present item. It
// gives null when no entry has the label.
GtkWidget* ItemLabelled(GtkWidget* bar, const std::string& label) {
    for (GtkWidget* w : ItemWidgets(bar))
        if (label == gtk_menu_item_get_label(GTK_MENU_ITEM(w))) return w;
    return nullptr;
}

// The natural width, which the cases below call O; the minimum is asked for only because GTK fills
// in both.
int OverflowWidthPx(GtkWidget* bar) {
    int minimum = 0, natural = 0;
    gtk_widget_get_preferred_width(OverflowOf(bar), &minimum, &natural);
    return natural;
}

// Every menu item of the toolbar, in its order, as the overflow lists them.
const std::vector<Item> AllItems = {
    {"Cut the selection", "push", false, true}, {"Copy", "push", false, true}, {"Bold", "check", false, true},
    {"Left", "radio", true, true},              {"Center", "radio", false, true}, {"Right", "radio", false, true},
    {"Paste", "push", false, false},
};

// The centre of a widget on the screen.
void CentreOf(GtkWidget* widget, int* x, int* y) {
    // The widget's own toplevel is used, because a menu item sits in the menu's popup window,
    // whose origin differs from the main window's. Both need to be on the screen already, or there
    // is no place to click.
    GtkWidget* toplevel = gtk_widget_get_toplevel(widget);
    int ox = 0, oy = 0, wx = 0, wy = 0;
    gdk_window_get_origin(gtk_widget_get_window(toplevel), &ox, &oy);
    gtk_widget_translate_coordinates(widget, toplevel, gtk_widget_get_allocated_width(widget) / 2,
                                     gtk_widget_get_allocated_height(widget) / 2, &wx, &wy);
    *x = ox + wx;
    *y = oy + wy;
}

std::string Click(int x, int y) { return Xdotool("mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1"); }

// Looks for the whole line anywhere in the record, so an event heard earlier in the test counts as
// well. A test that waits for a second press of the same button can't use it.
bool Heard(const std::vector<std::string>& events, const std::string& event) {
    return std::find(events.begin(), events.end(), event) != events.end();
}

}  // namespace

// Given a width W, the visible width V is the largest no more than W less
// the overflow button's width that cuts no shown button in half; the
// overflow button stands at V and its menu lists the buttons beyond V.
TEST_F(Gtk3Test, ANarrowWidgetShowsWholeButtonsAndListsTheRestBehindItsOverflowButton) {
    GtkWidget* bar = NewToolbar();
    ASSERT_NE(bar, nullptr);
    GtkWidget* paned = InPaned(bar);
    Show(paned, ToolbarWidthPx + 40);
    SetWidth(paned, bar, ToolbarWidthPx + 10);
    const int o = OverflowWidthPx(bar);
    ASSERT_GT(o, 0);
    EXPECT_FALSE(OverflowShows(bar)) << "wider than the toolbar";
    // The picture every narrower width is compared with, taken while no button is cut.
    desktop_test::Screenshot whole;
    std::string why;
    ASSERT_TRUE(desktop_test::TakeScreenshot(&whole, &why)) << why;
    // At x = 251 the pixel is past the toolbar's 246 pixels but still inside the bar, which is 256
    // wide here, so it has the colour of a bar with nothing drawn on it.
    const COLORREF background = whole.At(ToolbarWidthPx + 5, 2);

    // With O the overflow button's width, W - O is what remains for buttons. In the second case
    // that is 104, inside Left (94 to 122), so V falls back to 94. In the fourth it is 33, in the
    // gap after Cut, which ends at 32, so V stays at 33 and Copy is the first button cut.
    struct Case {
        int WidthPx;
        int FirstCut;   // the index of the first button cut, 8 for none
        int VisiblePx;  // where the overflow button stands
    } cases[] = {
        {ToolbarWidthPx, 8, -1},                     // exactly wide enough
        {o + ButtonX(3) + 10, 3, ButtonX(3)},        // W - O inside Left: V moves to its left edge
        {o + ButtonX(2), 2, ButtonX(2)},             // W - O on Bold's left edge
        {o + ButtonX(1) - 1, 1, ButtonX(1) - 1},     // W - O between Cut and Copy
        {o - 10, 0, 0},                              // narrower than the overflow button
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("width " + std::to_string(c.WidthPx));
        // O is the bar's minimum width. For less, the paned first settles at O, and then the
        // allocation is made directly, so that no layout still under way takes it back.
        if (c.WidthPx >= o) {
            SetWidth(paned, bar, c.WidthPx);
        } else {
            SetWidth(paned, bar, o);
            ForceWidth(bar, c.WidthPx);
        }
        // An index in AllItems is also the button's index in the toolbar, since the hidden Save
        // comes last and is the only one missing. FirstCut 8 is brought down to the list's size of
        // 7, which gives an empty list; 3 gives Left, Center, Right and Paste.
        std::vector<Item> expected(AllItems.begin() + std::min<long>(c.FirstCut, long(AllItems.size())), AllItems.end());
        EXPECT_EQ(Items(bar), expected);
        if (c.FirstCut == 8) {
            EXPECT_FALSE(OverflowShows(bar));
            continue;
        }
        ASSERT_TRUE(PumpUntil([&] { return OverflowShows(bar); }));
        // The bar starts at the window's left edge, so the overflow button's x can be compared
        // with V as it stands.
        GtkAllocation at;
        gtk_widget_get_allocation(OverflowOf(bar), &at);
        EXPECT_EQ(at.x, c.VisiblePx) << "the overflow button follows the visible part";
        // The visible part shows what the wide widget showed; past the
        // overflow button nothing of the toolbar's is drawn.
        EXPECT_TRUE(PumpUntil([&] {
            // A new picture is taken on each pass, because drawing reaches the display some time
            // after the layout has changed.
            desktop_test::Screenshot shot;
            std::string ignored;
            if (!desktop_test::TakeScreenshot(&shot, &ignored)) return false;
            const RECT shown = {0, 0, c.VisiblePx, ToolbarHeightPx};
            if (!desktop_test::Differences(whole, shot, shown).empty()) return false;
            // Starts to the right of the overflow button, whose own pixels are not in the wide
            // picture and so are not compared.
            for (int x = at.x + at.width; x < c.WidthPx; ++x)
                for (int y = 0; y < ToolbarHeightPx; ++y)
                    if (shot.At(x, y) != background) return false;
            return true;
        })) << "the shown part differs, or toolbar pixels show past the overflow button";
    }
}

TEST_F(Gtk3Test, TheMinimumWidthIsTheOverflowButtonsAndOffItIsTheToolbars) {
    GtkWidget* bar = NewToolbar();
    ASSERT_NE(bar, nullptr);
    // This bar goes into no window, so the test takes over its floating reference. It must also
    // destroy the bar itself, as TearDown destroys only the windows that Show recorded.
    g_object_ref_sink(bar);
    gtk_widget_show(bar);  // GTK 3 asks no size of a hidden widget
    int minimum = 0, natural = 0;
    gtk_widget_get_preferred_width(bar, &minimum, &natural);
    EXPECT_EQ(minimum, OverflowWidthPx(bar));
    EXPECT_EQ(natural, ToolbarWidthPx);
    // Without an overflow button nothing can be moved into a menu, so the bar asks for its whole
    // width and the minimum rises from O to 246.
    tessel_gtk_widget_set_overflow(bar, FALSE);
    gtk_widget_get_preferred_width(bar, &minimum, &natural);
    EXPECT_EQ(minimum, ToolbarWidthPx);
    tessel_gtk_widget_set_overflow(nullptr, FALSE);  // not a widget: nothing happens
    gtk_widget_destroy(bar);
    g_object_unref(bar);
}

TEST_F(Gtk3Test, OffTheNarrowWidgetClipsAndShowsNoOverflowButton) {
    GtkWidget* bar = NewToolbar();
    ASSERT_NE(bar, nullptr);
    tessel_gtk_widget_set_overflow(bar, FALSE);
    GtkWidget* paned = InPaned(bar);
    Show(paned, ToolbarWidthPx);
    SetWidth(paned, bar, ToolbarWidthPx);
    // With the overflow off, 100 is below the bar's minimum of 246, so the width is forced.
    // Several buttons lie beyond it, yet the menu must stay empty.
    ForceWidth(bar, 100);
    EXPECT_FALSE(OverflowShows(bar));
    EXPECT_TRUE(Items(bar).empty());
}

TEST_F(Gtk3Test, ChoosingAMenuItemWithThePointerPressesItsButton) {
    std::vector<std::string> events;
    GtkWidget* bar = NewToolbar(&events);
    ASSERT_NE(bar, nullptr);
    GtkWidget* paned = InPaned(bar);
    Show(paned, ToolbarWidthPx);
    // Leaves 104 pixels for buttons, so Left is the first one cut and the menu holds Left, Center,
    // Right and Paste. Several tests below use the same width.
    SetWidth(paned, bar, OverflowWidthPx(bar) + ButtonX(3) + 10);
    ASSERT_TRUE(PumpUntil([&] { return OverflowShows(bar); }));
    int x = 0, y = 0;
    CentreOf(OverflowOf(bar), &x, &y);
    EXPECT_EQ(Click(x, y), "");
    ASSERT_TRUE(PumpUntil([&] { return gtk_widget_get_mapped(MenuOf(bar)); })) << "the menu did not open";
    GtkWidget* center = ItemLabelled(bar, "Center");
    ASSERT_NE(center, nullptr);
    // The menu being mapped is not enough: the item must be on the screen too before its centre
    // can be worked out and clicked.
    ASSERT_TRUE(PumpUntil([&] { return gtk_widget_get_mapped(center); }));
    CentreOf(center, &x, &y);
    EXPECT_EQ(Click(x, y), "");
    tessel_control* control = tessel_gtk_widget_get_control(bar);
    ASSERT_TRUE(PumpUntil([&] { return Heard(events, "ButtonPress Center"); })) << "no press";
    // A press as the Space key gives it: no ButtonDown or ButtonUp, the radio
    // rule applied.
    EXPECT_FALSE(Heard(events, "ButtonDown Center"));
    EXPECT_EQ(OnFlag(control, "Center"), 1);
    EXPECT_EQ(OnFlag(control, "Left"), 0);
    EXPECT_TRUE(PumpUntil([&] {
        // Entry 0 is Left and entry 1 is Center. The menu is read again on each pass, since it may
        // catch up with the control later than the control's own flags change.
        const std::vector<Item> items = Items(bar);
        return items.size() == 4 && items[1].Active && !items[0].Active;
    })) << "the menu shows the new on flags";
}

// The keyboard reaches the overflow button last: Tab from the toolbar's
// buttons, Down (or Space, Enter) opens its menu, Shift+Tab comes back to
// the button last used.
TEST_F(Gtk3Test, TheKeysReachTheOverflowButtonAfterTheButtonsAndComeBack) {
    std::vector<std::string> events;
    GtkWidget* bar = NewToolbar(&events);
    ASSERT_NE(bar, nullptr);
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    GtkWidget* before = gtk_button_new_with_label("Before");
    GtkWidget* after = gtk_button_new_with_label("After");
    gtk_box_pack_start(GTK_BOX(box), before, FALSE, FALSE, 0);
    GtkWidget* paned = InPaned(bar);
    gtk_box_pack_start(GTK_BOX(box), paned, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(box), after, FALSE, FALSE, 0);
    GtkWidget* window = Show(box, ToolbarWidthPx, "Tessel GTK 3 keys");
    SetWidth(paned, bar, OverflowWidthPx(bar) + ButtonX(3) + 10);
    ASSERT_TRUE(PumpUntil([&] { return OverflowShows(bar); }));
    ASSERT_TRUE(FocusWindow(window, "Tessel GTK 3 keys"));
    gtk_widget_grab_focus(before);
    ASSERT_TRUE(PumpUntil([&] { return gtk_widget_has_focus(before); }));
    GtkWidget* overflow = OverflowOf(bar);
    // Checks only that xdotool ran. What the key does is waited for after it, so that the next key
    // doesn't go to a widget that is about to lose the focus.
    auto key = [](const char* name) { EXPECT_EQ(Xdotool(std::string("key ") + name), ""); };

    key("Tab");
    // Two focuses are checked: GTK's, which the bar holds as one widget, and the control's, which
    // names the button inside it.
    ASSERT_TRUE(PumpUntil([&] { return gtk_widget_has_focus(bar) && FocusedButton() == "Cut"; }));
    key("Right");
    ASSERT_TRUE(PumpUntil([&] { return FocusedButton() == "Copy"; }));
    key("Tab");
    ASSERT_TRUE(PumpUntil([&] { return gtk_widget_has_focus(overflow); })) << "Tab from the buttons";
    // Once GTK's focus is on the overflow button, the control must no longer name a button as
    // focused.
    EXPECT_EQ(FocusedButton(), "");
    key("Down");
    GtkWidget* menu = MenuOf(bar);
    ASSERT_TRUE(PumpUntil([&] { return gtk_widget_get_mapped(menu); })) << "Down opens the menu";
    ASSERT_TRUE(PumpUntil([&] { return gtk_menu_shell_get_selected_item(GTK_MENU_SHELL(menu)) != nullptr; }));
    EXPECT_STREQ(gtk_menu_item_get_label(GTK_MENU_ITEM(gtk_menu_shell_get_selected_item(GTK_MENU_SHELL(menu)))),
                 "Left");
    key("Down");
    // The selected item can be null for a moment while the selection moves, so it is checked
    // before its label is read.
    ASSERT_TRUE(PumpUntil([&] {
        GtkWidget* selected = gtk_menu_shell_get_selected_item(GTK_MENU_SHELL(menu));
        return selected != nullptr && std::string(gtk_menu_item_get_label(GTK_MENU_ITEM(selected))) == "Center";
    }));
    key("Return");
    ASSERT_TRUE(PumpUntil([&] { return Heard(events, "ButtonPress Center"); }));
    ASSERT_TRUE(PumpUntil([&] { return !gtk_widget_get_mapped(menu) && gtk_widget_has_focus(overflow); }))
        << "the focus stays where the keyboard user was";

    key("shift+Tab");
    ASSERT_TRUE(PumpUntil([&] { return gtk_widget_has_focus(bar) && FocusedButton() == "Copy"; }))
        << "Shift+Tab from the overflow button comes back to the button last used, not " << FocusedButton();
    key("shift+Tab");
    ASSERT_TRUE(PumpUntil([&] { return gtk_widget_has_focus(before); }));
    key("Tab");
    ASSERT_TRUE(PumpUntil([&] { return FocusedButton() == "Copy"; })) << "Tab back returns to it too";
    // The first Tab goes from Copy to the overflow button and the second leaves the toolbar. Only
    // the end is waited for, since the stop between them was checked above.
    key("Tab");
    key("Tab");
    ASSERT_TRUE(PumpUntil([&] { return gtk_widget_has_focus(after); })) << "and on past the overflow button";
}

TEST_F(Gtk3Test, NarrowerThanItsOverflowButtonTabGoesStraightToIt) {
    std::vector<std::string> events;
    GtkWidget* bar = NewToolbar(&events);
    ASSERT_NE(bar, nullptr);
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    GtkWidget* before = gtk_button_new_with_label("B");
    gtk_box_pack_start(GTK_BOX(box), before, FALSE, FALSE, 0);
    GtkWidget* paned = InPaned(bar);
    gtk_box_pack_start(GTK_BOX(box), paned, FALSE, FALSE, 0);
    GtkWidget* window = Show(box, ToolbarWidthPx, "Tessel GTK 3 narrow");
    SetWidth(paned, bar, OverflowWidthPx(bar));
    // Ten pixels less than the overflow button leave nothing for the buttons, so the menu has to
    // list all seven shown ones and Tab has no button to stop at.
    ForceWidth(bar, OverflowWidthPx(bar) - 10);
    ASSERT_TRUE(PumpUntil([&] { return OverflowShows(bar); }));
    EXPECT_EQ(Items(bar), AllItems);
    ASSERT_TRUE(FocusWindow(window, "Tessel GTK 3 narrow"));
    gtk_widget_grab_focus(before);
    ASSERT_TRUE(PumpUntil([&] { return gtk_widget_has_focus(before); }));
    EXPECT_EQ(Xdotool("key Tab"), "");
    ASSERT_TRUE(PumpUntil([&] { return gtk_widget_has_focus(OverflowOf(bar)); }))
        << "no button is within the keyboard's reach";
    EXPECT_EQ(FocusedButton(), "");
    // Activates the item without opening the menu, because only the way from the item to its
    // button is being tested here.
    gtk_menu_item_activate(GTK_MENU_ITEM(ItemLabelled(bar, "Cut the selection")));
    EXPECT_TRUE(PumpUntil([&] { return Heard(events, "ButtonPress Cut"); })) << "a cut-off button still presses";
}

// A press held while the widget narrows keeps the pointer: the release
// still reaches the control, and the next click works.
TEST_F(Gtk3Test, OverflowWhileAButtonIsPressedLosesNoRelease) {
    std::vector<std::string> events;
    GtkWidget* bar = NewToolbar(&events);
    ASSERT_NE(bar, nullptr);
    GtkWidget* paned = InPaned(bar);
    Show(paned, ToolbarWidthPx + 40);
    SetWidth(paned, bar, ToolbarWidthPx);
    // The middle of Right, 154 + 14 = 168 across and 4 + 14 = 18 down. Toolbar coordinates serve
    // as screen coordinates because the window is at the corner.
    const int rightX = ButtonX(5) + 14, middleY = ButtonY + 14;
    EXPECT_EQ(Xdotool("mousemove " + std::to_string(rightX) + " " + std::to_string(middleY) + " mousedown 1"), "");
    ASSERT_TRUE(PumpUntil([&] { return Heard(events, "ButtonDown Right"); }));
    // Only 104 pixels remain for buttons, so Right, which starts at 154, is cut off while the
    // mouse button is still down on it.
    SetWidth(paned, bar, OverflowWidthPx(bar) + ButtonX(3) + 10);
    EXPECT_EQ(Xdotool("mouseup 1"), "");
    ASSERT_TRUE(PumpUntil([&] { return Heard(events, "ButtonUp Right"); })) << "the release was lost";
    // Cut is still visible at this width. Its press shows that the control is not left holding the
    // earlier one.
    EXPECT_EQ(Click(ButtonX(0) + 14, middleY), "");
    EXPECT_TRUE(PumpUntil([&] { return Heard(events, "ButtonPress Cut"); }));
}

// An item chosen after its button stopped reacting (disabled, static or
// inactive) presses nothing; the menu then shows the item insensitive.
TEST_F(Gtk3Test, AnItemWhoseButtonStoppedReactingPressesNothing) {
    std::vector<std::string> events;
    GtkWidget* bar = NewToolbar(&events);
    ASSERT_NE(bar, nullptr);
    GtkWidget* paned = InPaned(bar);
    Show(paned, ToolbarWidthPx);
    SetWidth(paned, bar, OverflowWidthPx(bar) + ButtonX(3) + 10);
    tessel_control* control = tessel_gtk_widget_get_control(bar);
    // Finds the entry by its label on every pass instead of keeping a pointer, as the change may
    // put another widget in its place. A missing entry counts as not there yet.
    auto paste = [&](bool sensitive) {
        return PumpUntil([&] {
            GtkWidget* now = ItemLabelled(bar, "Paste");
            return now != nullptr && gtk_widget_get_sensitive(now) == sensitive;
        });
    };
    for (int state : {1, 4, 5}) {
        SCOPED_TRACE("state " + std::to_string(state));
        // Each round starts by making Paste react again; without this the second round would begin
        // with an item already insensitive and prove nothing.
        Call(control, "SetButtonState", {tessel_string("Paste"), tessel_integer(0), tessel_boolean(1)});
        ASSERT_TRUE(paste(true));
        GtkWidget* item = ItemLabelled(bar, "Paste");
        // Holds the item so that it outlives the state change, even if the menu drops it then.
        g_object_ref(item);
        EXPECT_EQ(Call(control, "SetButtonState", {tessel_string("Paste"), tessel_integer(state), tessel_boolean(1)}),
                  TESSEL_OK);
        // No main loop has run since the state changed, so this is the item as the user would
        // still see it. The wait below then runs the loop, which gives a press still on its way
        // the chance to show up in the record.
        gtk_menu_item_activate(GTK_MENU_ITEM(item));  // chosen before the menu caught up
        g_object_unref(item);
        EXPECT_TRUE(paste(false));
        EXPECT_FALSE(Heard(events, "ButtonPress Paste"));
    }
}
