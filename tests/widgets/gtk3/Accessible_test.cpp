// What assistive technology finds of the GTK 3 widget through ATK, in the
// process: a tool bar with one object per shown button (role, name,
// description, states, radio relations, extents, a press action), the
// overflow button last while it shows, every change signalled, and the
// tool bar's focus told before its button's.
#include <algorithm>

#include "Fixture.h"

using namespace gtk3_test;

namespace {

// The returned pointer is borrowed: the reference ATK hands out is dropped at once, so callers
// must not unref it, and it stays good only while the tool bar still holds that child. A null from
// ATK is passed on, which is why the callers that loop check for it.
AtkObject* Child(AtkObject* parent, int i) {
    AtkObject* child = atk_object_ref_accessible_child(parent, i);
    if (child != nullptr) g_object_unref(child);  // the parent keeps it
    return child;
}

// Searches by accessible name, which may differ from the name the button was added under: Cut has
// a tooltip and no label, so it is found as "Cut the selection". The first match wins, and null
// means that no child has the name at this moment.
AtkObject* ChildNamed(AtkObject* parent, const std::string& name) {
    for (int i = 0; i < atk_object_get_n_accessible_children(parent); ++i) {
        AtkObject* child = Child(parent, i);
        if (child != nullptr && name == atk_object_get_name(child)) return child;
    }
    return nullptr;
}

// Asks the object for its states anew on each call, so it can serve as a PumpUntil condition. The
// state set comes with a reference of its own, so the answer is read before that reference is
// given back.
bool Has(AtkObject* object, AtkStateType state) {
    AtkStateSet* set = atk_object_ref_state_set(object);
    const bool has = atk_state_set_contains_state(set, state);
    g_object_unref(set);
    return has;
}

// Every state-change signal of the tool bar and its children, as
// "NAME focused 1".
struct Heard {
    std::vector<std::string> Lines;
    std::vector<AtkObject*> Listened;  // held, so that the handlers go with this
    // Static, because GObject calls a plain C function; the Heard it belongs to arrives as the
    // data that Listen registered. The name is read when the signal comes, so a line carries the
    // name the object has then.
    static void On(AtkObject* object, const char* state, gboolean value, gpointer data) {
        static_cast<Heard*>(data)->Lines.push_back(std::string(atk_object_get_name(object)) + " " + state + " " +
                                                   (value ? "1" : "0"));
    }
    // The handler keeps this object's address, so a Heard must stay where it is, neither copied
    // nor moved, once it listens.
    void Listen(AtkObject* object) {
        g_signal_connect(object, "state-change", G_CALLBACK(On), this);
        Listened.push_back(ATK_OBJECT(g_object_ref(object)));
    }
    // Disconnecting by data removes the handlers registered with this address, and it comes before
    // the unref because that may free the object. A Heard local to a test goes before TearDown
    // destroys the windows, so the signals of that destruction don't reach it.
    ~Heard() {
        for (AtkObject* o : Listened) {
            g_signal_handlers_disconnect_by_data(o, this);
            g_object_unref(o);
        }
    }
    // Matches a whole line heard at any time since Listen. It says nothing of order or of the
    // present state, which the tests check separately.
    bool Has(const std::string& line) const { return std::find(Lines.begin(), Lines.end(), line) != Lines.end(); }
};

}  // namespace

TEST_F(Gtk3Test, EachShownButtonIsAnAccessibleChildOfTheToolbar) {
    GtkWidget* bar = NewToolbar();
    ASSERT_NE(bar, nullptr);
    Show(bar, ToolbarWidthPx);
    AtkObject* toolbar = gtk_widget_get_accessible(bar);
    EXPECT_EQ(atk_object_get_role(toolbar), ATK_ROLE_TOOL_BAR);
    EXPECT_STREQ(atk_object_get_name(toolbar), "Toolbar");

    // In the tool bar's order, because the loop below takes child i for entry i. Copy has both a
    // label and a tooltip, so the tooltip becomes its description; Cut has the tooltip alone,
    // which serves as its name and leaves the description empty.
    struct Expected {
        const char* Name;
        AtkRole Role;
        const char* Description;  // the tooltip only where it says more than the name
        bool Enabled, Checked;
    } expected[] = {
        {"Cut the selection", ATK_ROLE_PUSH_BUTTON, "", true, false},
        {"Copy", ATK_ROLE_PUSH_BUTTON, "Copy to the clipboard", true, false},
        {"Bold", ATK_ROLE_TOGGLE_BUTTON, "", true, false},
        {"Left", ATK_ROLE_RADIO_BUTTON, "", true, true},
        {"Center", ATK_ROLE_RADIO_BUTTON, "", true, false},
        {"Right", ATK_ROLE_RADIO_BUTTON, "", true, false},
        {"Paste", ATK_ROLE_PUSH_BUTTON, "", false, false},
    };  // Save is hidden
    // The children are waited for, not expected at once. The count is an ASSERT because the checks
    // below index the children by position.
    ASSERT_TRUE(PumpUntil([&] { return atk_object_get_n_accessible_children(toolbar) == int(std::size(expected)); }))
        << atk_object_get_n_accessible_children(toolbar) << " children";
    for (int i = 0; i < int(std::size(expected)); ++i) {
        const Expected& e = expected[i];
        SCOPED_TRACE(e.Name);
        AtkObject* b = Child(toolbar, i);
        ASSERT_NE(b, nullptr);
        EXPECT_STREQ(atk_object_get_name(b), e.Name);
        EXPECT_EQ(atk_object_get_role(b), e.Role);
        EXPECT_STREQ(atk_object_get_description(b), e.Description);
        EXPECT_EQ(atk_object_get_parent(b), toolbar);
        EXPECT_EQ(atk_object_get_index_in_parent(b), i);
        EXPECT_EQ(Has(b, ATK_STATE_ENABLED), e.Enabled);
        EXPECT_EQ(Has(b, ATK_STATE_SENSITIVE), e.Enabled);
        EXPECT_EQ(Has(b, ATK_STATE_CHECKED), e.Checked);
        // Checkable follows from the role: the toggle and the radio buttons can be checked, the
        // push buttons can't. Checked itself is true for Left alone, which the fixture turns on.
        EXPECT_EQ(Has(b, ATK_STATE_CHECKABLE), e.Role != ATK_ROLE_PUSH_BUTTON);
        EXPECT_TRUE(Has(b, ATK_STATE_SHOWING));
        EXPECT_TRUE(Has(b, ATK_STATE_VISIBLE));
        // Where the button is on the screen (the window is at its corner).
        int x = 0, y = 0, w = 0, h = 0;
        // Screen and toolbar coordinates agree only because Show opens an undecorated window at
        // the screen's corner. Left, at index 3, is therefore expected at x = 4 + 30 * 3 = 94.
        atk_component_get_extents(ATK_COMPONENT(b), &x, &y, &w, &h, ATK_XY_SCREEN);
        EXPECT_EQ(x, ButtonX(i));
        EXPECT_EQ(y, ButtonY);
        EXPECT_EQ(w, ButtonSizePx);
        EXPECT_EQ(h, ButtonSizePx);
        atk_component_get_extents(ATK_COMPONENT(b), &x, &y, &w, &h, ATK_XY_WINDOW);
        EXPECT_EQ(x, ButtonX(i));
    }

    // Radio members name their group, themselves among them; others none.
    AtkObject* left = Child(toolbar, 3);
    // The relation set is ours to release, while the relation and its target array belong to it.
    // The names are therefore copied into strings before the set is given back.
    AtkRelationSet* relations = atk_object_ref_relation_set(left);
    AtkRelation* group = atk_relation_set_get_relation_by_type(relations, ATK_RELATION_MEMBER_OF);
    ASSERT_NE(group, nullptr);
    GPtrArray* members = atk_relation_get_target(group);
    std::vector<std::string> names;
    for (guint i = 0; i < members->len; ++i) names.push_back(atk_object_get_name(ATK_OBJECT(members->pdata[i])));
    EXPECT_EQ(names, (std::vector<std::string>{"Left", "Center", "Right"}));
    g_object_unref(relations);
    relations = atk_object_ref_relation_set(Child(toolbar, 2));
    EXPECT_EQ(atk_relation_set_get_relation_by_type(relations, ATK_RELATION_MEMBER_OF), nullptr);
    g_object_unref(relations);

    // The program names the tool bar.
    atk_object_set_name(toolbar, "Formatting");
    // Turning Bold on makes the widget update its accessible objects, and Bold's checked state
    // shows when that has happened. Only then does reading the tool bar's name prove that an
    // update leaves the program's name alone.
    Call(tessel_gtk_widget_get_control(bar), "SetButtonOn", {tessel_string("Bold"), tessel_integer(1)});
    ASSERT_TRUE(PumpUntil([&] { return Has(Child(toolbar, 2), ATK_STATE_CHECKED); }));
    EXPECT_STREQ(atk_object_get_name(toolbar), "Formatting");
}

TEST_F(Gtk3Test, ThePressActionPressesAButtonThatReactsAndItsNewStateIsHeard) {
    std::vector<std::string> events;
    GtkWidget* bar = NewToolbar(&events);
    ASSERT_NE(bar, nullptr);
    Show(bar, ToolbarWidthPx);
    AtkObject* toolbar = gtk_widget_get_accessible(bar);
    ASSERT_TRUE(PumpUntil([&] { return atk_object_get_n_accessible_children(toolbar) == 7; }));
    AtkObject* bold = ChildNamed(toolbar, "Bold");
    AtkObject* paste = ChildNamed(toolbar, "Paste");
    ASSERT_TRUE(bold && paste);
    Heard heard;
    heard.Listen(bold);
    ASSERT_EQ(atk_action_get_n_actions(ATK_ACTION(bold)), 1);
    EXPECT_STREQ(atk_action_get_name(ATK_ACTION(bold), 0), "press");
    EXPECT_TRUE(atk_action_do_action(ATK_ACTION(bold), 0));
    // Counts the presses instead of only finding one, because the end of the test compares with
    // this count to show that a later press did not go through.
    ASSERT_TRUE(PumpUntil([&] { return std::count(events.begin(), events.end(), "ButtonPress Bold") == 1; }));
    ASSERT_TRUE(PumpUntil([&] { return heard.Has("Bold checked 1") && heard.Has("Bold pressed 1"); }));
    EXPECT_TRUE(Has(bold, ATK_STATE_CHECKED));
    // A disabled button refuses the action at once, and so does an index past the single action
    // "press"; neither leaves a press waiting.
    EXPECT_FALSE(atk_action_do_action(ATK_ACTION(paste), 0)) << "Paste is disabled";
    EXPECT_FALSE(atk_action_do_action(ATK_ACTION(bold), 1));
    // A press whose button stopped reacting before it ran does nothing.
    EXPECT_TRUE(atk_action_do_action(ATK_ACTION(bold), 0));
    // The action's TRUE means only that the press was accepted. No main loop runs between the two
    // calls, so state 5 takes hold before the press does. The wait that follows runs the loop, and
    // the count must still be 1.
    Call(tessel_gtk_widget_get_control(bar), "SetButtonState", {tessel_string("Bold"), tessel_integer(5), tessel_boolean(1)});
    ASSERT_TRUE(PumpUntil([&] { return !Has(bold, ATK_STATE_ENABLED); }));
    EXPECT_EQ(std::count(events.begin(), events.end(), "ButtonPress Bold"), 1);
    EXPECT_FALSE(std::count(events.begin(), events.end(), "ButtonPress Paste"));
}

// A button hidden leaves the children (its object gone, the others kept), a
// button shown again joins them; buttons the width cuts off leave them for
// the overflow menu, and the overflow button comes last.
TEST_F(Gtk3Test, TheChildrenFollowHiddenShownAndCutOffButtons) {
    GtkWidget* bar = NewToolbar();
    ASSERT_NE(bar, nullptr);
    GtkWidget* paned = InPaned(bar);
    // The extra 40 pixels leave room for the paned's handle and its second child, so that the bar
    // can have its full 246 pixels.
    Show(paned, ToolbarWidthPx + 40);
    SetWidth(paned, bar, ToolbarWidthPx);
    AtkObject* toolbar = gtk_widget_get_accessible(bar);
    ASSERT_TRUE(PumpUntil([&] { return atk_object_get_n_accessible_children(toolbar) == 7; }));
    // Kept to compare addresses later: Copy must keep the same object while its neighbours come
    // and go, or assistive technology would lose its place.
    AtkObject* copy = ChildNamed(toolbar, "Copy");
    std::vector<std::string> changes;
    // Connected after the seven children are there, so the record starts empty. Without a detail
    // the handler hears additions and removals alike.
    g_signal_connect(toolbar, "children-changed",
                     G_CALLBACK(+[](AtkObject*, guint index, gpointer child, gpointer data) {
                         static_cast<std::vector<std::string>*>(data)->push_back(
                             std::to_string(index) + " " + atk_object_get_name(ATK_OBJECT(child)));
                     }),
                     &changes);
    tessel_control* c = tessel_gtk_widget_get_control(bar);
    // State 3 hides a button and state 0 brings it back. Cut stands first, so its removal is told
    // with index 0 and Copy moves from index 1 to 0.
    Call(c, "SetButtonState", {tessel_string("Cut"), tessel_integer(3), tessel_boolean(1)});
    ASSERT_TRUE(PumpUntil([&] { return atk_object_get_n_accessible_children(toolbar) == 6; }));
    EXPECT_EQ(Child(toolbar, 0), copy) << "the other buttons keep their objects";
    // Exactly one change is expected. Had the tool bar dropped and rebuilt its other children,
    // their lines would be here as well.
    EXPECT_EQ(changes, std::vector<std::string>{"0 Cut the selection"});
    Call(c, "SetButtonState", {tessel_string("Cut"), tessel_integer(0), tessel_boolean(1)});
    ASSERT_TRUE(PumpUntil([&] { return atk_object_get_n_accessible_children(toolbar) == 7; }));
    EXPECT_STREQ(atk_object_get_name(Child(toolbar, 0)), "Cut the selection");

    int overflowWidth = 0, natural = 0;
    gtk_widget_get_preferred_width(OverflowOf(bar), &overflowWidth, &natural);
    // Less the overflow button's natural width, 94 + 10 = 104 pixels remain. Bold ends at 64 + 28
    // = 92 and fits; Left runs from 94 to 122 and would be cut, so three buttons and the overflow
    // button make four children.
    SetWidth(paned, bar, natural + ButtonX(3) + 10);  // Left and after are cut off
    ASSERT_TRUE(PumpUntil([&] { return atk_object_get_n_accessible_children(toolbar) == 4; }));
    std::vector<std::string> names;
    for (int i = 0; i < 4; ++i) names.push_back(atk_object_get_name(Child(toolbar, i)));
    EXPECT_EQ(names, (std::vector<std::string>{"Cut the selection", "Copy", "Bold", "More buttons"}));
    // The last child is the GtkMenuButton's own accessible object, not a second one made to stand
    // for it.
    EXPECT_EQ(Child(toolbar, 3), gtk_widget_get_accessible(OverflowOf(bar)));
    EXPECT_EQ(Child(toolbar, 1), copy);
    EXPECT_TRUE(Has(Child(toolbar, 2), ATK_STATE_SHOWING));
    SetWidth(paned, bar, ToolbarWidthPx);
    ASSERT_TRUE(PumpUntil([&] { return atk_object_get_n_accessible_children(toolbar) == 7; }));
    EXPECT_TRUE(Has(ChildNamed(toolbar, "Left"), ATK_STATE_SHOWING));
}

// Entering the toolbar with Tab tells of the tool bar's focus first and then
// of its button's; the arrows move the focused state from button to button.
TEST_F(Gtk3Test, TheToolbarsFocusIsToldBeforeItsButtons) {
    GtkWidget* bar = NewToolbar();
    ASSERT_NE(bar, nullptr);
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    GtkWidget* before = gtk_button_new_with_label("Before");
    gtk_box_pack_start(GTK_BOX(box), before, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(box), bar, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(box), gtk_button_new_with_label("After"), FALSE, FALSE, 0);
    GtkWidget* window = Show(box, ToolbarWidthPx, "Tessel GTK 3 focus");
    ASSERT_TRUE(FocusWindow(window, "Tessel GTK 3 focus"));
    // The focus starts on the button before the toolbar, so that one Tab enters it. The listeners
    // are connected only after this, which keeps the window's first focus changes out of the
    // record.
    gtk_widget_grab_focus(before);
    ASSERT_TRUE(PumpUntil([&] { return gtk_widget_has_focus(before); }));
    AtkObject* toolbar = gtk_widget_get_accessible(bar);
    ASSERT_TRUE(PumpUntil([&] { return atk_object_get_n_accessible_children(toolbar) == 7; }));
    Heard heard;
    heard.Listen(toolbar);
    for (int i = 0; i < atk_object_get_n_accessible_children(toolbar); ++i) heard.Listen(Child(toolbar, i));

    EXPECT_EQ(Xdotool("key Tab"), "");
    ASSERT_TRUE(PumpUntil([&] { return heard.Has("Cut the selection focused 1"); }));
    // (GTK tells of the tool bar's focus twice: the same, said again.)
    std::vector<std::string> focus;
    // Keeps the focus lines in the order heard and drops a line equal to the one kept before it.
    // Only neighbours are merged, so a focus that left and came back would still show and fail the
    // comparison.
    for (const std::string& line : heard.Lines)
        if (line.find(" focused ") != std::string::npos && (focus.empty() || focus.back() != line))
            focus.push_back(line);
    EXPECT_EQ(focus, (std::vector<std::string>{"Toolbar focused 1", "Cut the selection focused 1"}));
    EXPECT_TRUE(Has(ChildNamed(toolbar, "Cut the selection"), ATK_STATE_FOCUSED));
    EXPECT_TRUE(Has(ChildNamed(toolbar, "Cut the selection"), ATK_STATE_FOCUSABLE));

    EXPECT_EQ(Xdotool("key Right"), "");
    ASSERT_TRUE(PumpUntil([&] { return heard.Has("Copy focused 1"); }));
    EXPECT_TRUE(heard.Has("Cut the selection focused 0"));
    EXPECT_FALSE(Has(ChildNamed(toolbar, "Cut the selection"), ATK_STATE_FOCUSED));
    EXPECT_EQ(Xdotool("key space"), "");  // a press through the keyboard keeps the focus
    EXPECT_EQ(Xdotool("key shift+Tab"), "");
    // The record shows that Copy was told of losing the focus, and GTK's own flag that the focus
    // really went back to the button before the toolbar.
    ASSERT_TRUE(PumpUntil([&] { return heard.Has("Copy focused 0") && gtk_widget_has_focus(before); }));
}
