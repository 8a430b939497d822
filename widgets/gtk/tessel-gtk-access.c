/* What assistive technology sees of the toolbar's buttons: one child widget
 * per button that shows (not hidden, not cut off by the overflow), drawing
 * nothing, never a pointer target, laid over the button's rectangle. GTK's
 * AT-SPI bridge gives each its role, name, description, states, place and
 * the press action installed on the class ("button.press"), which clicks
 * through PressButton.
 *
 * | kind   | role                     | on          |
 * |--------|--------------------------|-------------|
 * | push   | GTK_ACCESSIBLE_ROLE_BUTTON | -         |
 * | toggle | GTK_ACCESSIBLE_ROLE_BUTTON | pressed   |
 * | radio  | GTK_ACCESSIBLE_ROLE_RADIO  | checked   |
 *
 * GTK 4.8 has no toggle button role (a GtkToggleButton is a button that is
 * pressed) and no relation naming a radio group's members, so the members
 * of each group are the children of a grouping child of their own (a panel
 * on AT-SPI), and each carries its place in the group and the group's size
 * (GTK_ACCESSIBLE_RELATION_POS_IN_SET, SET_SIZE) for a bridge that passes
 * them on. */
#include <string.h>

#include "tessel-gtk-private.h"
#include "tessel-gtk-rules.h"

/* Keeps a tree of invisible child widgets in step with an array of buttons, so that a button's
   data reaches GTK's accessible properties. tessel_gtk_access_update compares the children with
   the buttons that show; a differing name, kind, group or order throws the children away and makes
   new ones, while other differences go out through Tell as single updates. Tell also stores each
   rectangle, which tessel_gtk_access_allocate and the group's own size_allocate read later, so an
   update has to come before the layout that is to show it. Members of a radio group sit one level
   deeper, and Children flattens the two levels for comparing, telling and finding. */
enum { StateDisabled = 1 };

/* ---- A button's child ----------------------------------------------------- */

#define TESSEL_GTK_TYPE_BUTTON_ACCESSIBLE (tessel_gtk_button_accessible_get_type())
G_DECLARE_FINAL_TYPE(TesselGtkButtonAccessible, tessel_gtk_button_accessible, TESSEL_GTK, BUTTON_ACCESSIBLE,
                     GtkWidget)

struct _TesselGtkButtonAccessible {
    GtkWidget parent;
    GtkWidget* toolbar;      /* the widget it belongs to, not owned */
    char* name;              /* the button's name */
    /* Fixed for the child's life: kind chose its role and group its parent. SameShape compares
       both, and a difference leads to a new child, not to a changed one. */
    int kind, group;
    /* All zero until the first Tell. Around and both allocation functions read it, so it has to be
       stored before they run. */
    tessel_rect rect;        /* the control's coordinates */
    /* What assistive technology was last told, so that only changes go out. */
    char* label;
    char* description;
    int state, on, position, size, reacts;
};

G_DEFINE_FINAL_TYPE(TesselGtkButtonAccessible, tessel_gtk_button_accessible, GTK_TYPE_WIDGET)

static void Press(GtkWidget* widget, const char* action, GVariant* parameter) {
    (void)action;
    (void)parameter;
    TesselGtkButtonAccessible* self = TESSEL_GTK_BUTTON_ACCESSIBLE(widget);
    tessel_gtk_widget_press(self->toolbar, self->name);
}

/* Asks for no room at all, so that these children add nothing to a size worked out from them;
   their real size comes from the stored rectangles. The -1 values say that there is no baseline.
   The group class uses this function too. */
static void ButtonAccessibleMeasure(GtkWidget* widget, GtkOrientation orientation, int forSize, int* minimum,
                                    int* natural, int* minimumBaseline, int* naturalBaseline) {
    (void)widget;
    (void)orientation;
    (void)forSize;
    *minimum = *natural = 0;
    *minimumBaseline = *naturalBaseline = -1;
}

/* Draws nothing: the toolbar's pixels are the control's. */
static void ButtonAccessibleSnapshot(GtkWidget* widget, GtkSnapshot* snapshot) {
    (void)widget;
    (void)snapshot;
}

/* Frees the three strings this child copied for itself. The toolbar pointer is left alone because
   no reference was taken on it. */
static void ButtonAccessibleFinalize(GObject* object) {
    TesselGtkButtonAccessible* self = TESSEL_GTK_BUTTON_ACCESSIBLE(object);
    g_free(self->name);
    g_free(self->label);
    g_free(self->description);
    G_OBJECT_CLASS(tessel_gtk_button_accessible_parent_class)->finalize(object);
}

static void tessel_gtk_button_accessible_class_init(TesselGtkButtonAccessibleClass* klass) {
    GtkWidgetClass* widgetClass = GTK_WIDGET_CLASS(klass);
    widgetClass->measure = ButtonAccessibleMeasure;
    widgetClass->snapshot = ButtonAccessibleSnapshot;
    G_OBJECT_CLASS(klass)->finalize = ButtonAccessibleFinalize;
    gtk_widget_class_set_css_name(widgetClass, "tessel-button");
    /* The action belongs to the class, but whether it is enabled is kept per widget: Tell switches
       it for each child as its button's reacts flag changes. */
    gtk_widget_class_install_action(widgetClass, "button.press", NULL, Press);
}

static void tessel_gtk_button_accessible_init(TesselGtkButtonAccessible* self) {
    /* Pointer events pass through to what lies beneath, although this child covers the button's
       rectangle. */
    gtk_widget_set_can_target(GTK_WIDGET(self), FALSE);
    gtk_widget_set_focusable(GTK_WIDGET(self), TRUE);
    gtk_widget_set_focus_on_click(GTK_WIDGET(self), FALSE);
    /* -1 stands for "not told yet". It differs from a flag of 0 or 1, so the first Tell sends even
       values that are 0; with zeroes here, a button that starts out not reacting would keep its
       action enabled. */
    self->state = self->on = self->position = self->size = self->reacts = -1;
}

/* Used only while a child is made, since GTK does not let the accessible role change once it is
   set. */
static GtkAccessibleRole RoleOf(int kind) {
    return kind == TESSEL_RADIO ? GTK_ACCESSIBLE_ROLE_RADIO : GTK_ACCESSIBLE_ROLE_BUTTON;
}

/* Replaces *told with text and says whether it changed. */
static gboolean Changed(char** told, const char* text) {
    /* NULL means nothing was told yet and counts as a change even when text is empty. Otherwise
       text must not be NULL, because strcmp reads it. */
    if (*told != NULL && strcmp(*told, text) == 0) return FALSE;
    /* The old copy goes before the new one is made, so text must not point into *told. */
    g_free(*told);
    *told = g_strdup(text);
    return TRUE;
}

/* Sends what differs from the values kept in self and records the new ones, so a second call with
   the same button sends nothing. Position and size matter for radio buttons only; other kinds get
   0 for both from the caller. */
static void Tell(TesselGtkButtonAccessible* self, const tessel_button* b, int position, int size) {
    GtkAccessible* accessible = GTK_ACCESSIBLE(self);
    if (Changed(&self->label, tessel_gtk_button_name(b)))
        gtk_accessible_update_property(accessible, GTK_ACCESSIBLE_PROPERTY_LABEL, self->label, -1);
    if (Changed(&self->description, tessel_gtk_button_description(b))) {
        /* An empty description is withdrawn rather than sent as an empty string, so a button that
           loses its description no longer has the property set. */
        if (self->description[0] != '\0')
            gtk_accessible_update_property(accessible, GTK_ACCESSIBLE_PROPERTY_DESCRIPTION, self->description, -1);
        else
            gtk_accessible_reset_property(accessible, GTK_ACCESSIBLE_PROPERTY_DESCRIPTION);
    }
    if (self->state != b->state) {
        self->state = b->state;
        gtk_accessible_update_state(accessible, GTK_ACCESSIBLE_STATE_DISABLED, b->state == StateDisabled, -1);
    }
    /* A push button has no on state to tell, so its recorded value stays at -1. */
    if (self->on != b->on && b->kind != TESSEL_PUSH) {
        self->on = b->on;
        if (b->kind == TESSEL_RADIO)
            gtk_accessible_update_state(accessible, GTK_ACCESSIBLE_STATE_CHECKED, b->on != 0, -1);
        else
            gtk_accessible_update_state(accessible, GTK_ACCESSIBLE_STATE_PRESSED,
                                        b->on ? GTK_ACCESSIBLE_TRISTATE_TRUE : GTK_ACCESSIBLE_TRISTATE_FALSE, -1);
    }
    /* Place and size go out together when either changes. If a third member appears after two
       others, the first keeps position 1 but is told again, because its size went from 2 to 3. */
    if (b->kind == TESSEL_RADIO && (self->position != position || self->size != size)) {
        self->position = position;
        self->size = size;
        gtk_accessible_update_relation(accessible, GTK_ACCESSIBLE_RELATION_POS_IN_SET, position,
                                       GTK_ACCESSIBLE_RELATION_SET_SIZE, size, -1);
    }
    /* The action is there only while a press would do something. */
    if (self->reacts != b->reacts) {
        self->reacts = b->reacts;
        gtk_widget_action_set_enabled(GTK_WIDGET(self), "button.press", b->reacts != 0);
    }
    /* Only a button that moved or changed its size queues a new layout; an update of states alone
       costs none. */
    if (memcmp(&self->rect, &b->rect, sizeof b->rect) != 0) {
        self->rect = b->rect;
        gtk_widget_queue_allocate(gtk_widget_get_parent(GTK_WIDGET(self)));
    }
}

/* ---- A radio group's child --------------------------------------------------
 * Holds the members' children; lies over the rectangle round them. */

#define TESSEL_GTK_TYPE_GROUP_ACCESSIBLE (tessel_gtk_group_accessible_get_type())
G_DECLARE_FINAL_TYPE(TesselGtkGroupAccessible, tessel_gtk_group_accessible, TESSEL_GTK, GROUP_ACCESSIBLE, GtkWidget)

struct _TesselGtkGroupAccessible {
    GtkWidget parent;
    /* The group number its members share; GroupChild finds an existing group by it. */
    int group;
};

G_DEFINE_FINAL_TYPE(TesselGtkGroupAccessible, tessel_gtk_group_accessible, GTK_TYPE_WIDGET)

static tessel_rect Around(GtkWidget* group) {
    /* A group without members gives this empty rectangle. */
    tessel_rect r = {0, 0, 0, 0};
    gboolean first = TRUE;
    for (GtkWidget* c = gtk_widget_get_first_child(group); c != NULL; c = gtk_widget_get_next_sibling(c)) {
        const tessel_rect b = TESSEL_GTK_BUTTON_ACCESSIBLE(c)->rect;
        /* The first member replaces the zero rectangle instead of being joined to it, which would
           stretch the result to the point 0,0. */
        if (first) {
            r = b;
            first = FALSE;
            continue;
        }
        /* The far edges are worked out before r.x and r.y move, since they depend on the old
           values. Members {10, 0, 20, 24} and {34, 2, 20, 24} give right 54 and bottom 26, hence
           {10, 0, 44, 26}. */
        const int right = MAX(r.x + r.width, b.x + b.width), bottom = MAX(r.y + r.height, b.y + b.height);
        r.x = MIN(r.x, b.x);
        r.y = MIN(r.y, b.y);
        r.width = right - r.x;
        r.height = bottom - r.y;
    }
    return r;
}

static void GroupAccessibleSizeAllocate(GtkWidget* widget, int width, int height, int baseline) {
    (void)width;
    (void)height;
    (void)baseline;
    /* A child's allocation is relative to its parent, while the rectangles use the control's
       coordinates. Subtracting the same corner that tessel_gtk_access_allocate gave the group puts
       each member back over its button: with a group at 10,0, a member at 34,2 is placed at 24,2. */
    const tessel_rect origin = Around(widget);
    for (GtkWidget* c = gtk_widget_get_first_child(widget); c != NULL; c = gtk_widget_get_next_sibling(c)) {
        const tessel_rect b = TESSEL_GTK_BUTTON_ACCESSIBLE(c)->rect;
        const GtkAllocation at = {b.x - origin.x, b.y - origin.y, b.width, b.height};
        gtk_widget_size_allocate(c, &at, -1);
    }
}

/* A GTK 4 widget has to unparent its children itself before it is finalized. The loop asks for the
   first child anew each time, as unparenting takes it off the list, and a second dispose finds
   none left. */
static void GroupAccessibleDispose(GObject* object) {
    GtkWidget* child;
    while ((child = gtk_widget_get_first_child(GTK_WIDGET(object))) != NULL) gtk_widget_unparent(child);
    G_OBJECT_CLASS(tessel_gtk_group_accessible_parent_class)->dispose(object);
}

static void tessel_gtk_group_accessible_class_init(TesselGtkGroupAccessibleClass* klass) {
    GtkWidgetClass* widgetClass = GTK_WIDGET_CLASS(klass);
    widgetClass->measure = ButtonAccessibleMeasure;
    widgetClass->snapshot = ButtonAccessibleSnapshot;
    widgetClass->size_allocate = GroupAccessibleSizeAllocate;
    G_OBJECT_CLASS(klass)->dispose = GroupAccessibleDispose;
    gtk_widget_class_set_css_name(widgetClass, "tessel-button-group");
}

static void tessel_gtk_group_accessible_init(TesselGtkGroupAccessible* self) {
    gtk_widget_set_can_target(GTK_WIDGET(self), FALSE);
}

/* ---- The toolbar's children ------------------------------------------------------ */

static gboolean IsButton(GtkWidget* w) { return TESSEL_GTK_IS_BUTTON_ACCESSIBLE(w); }
static gboolean IsGroup(GtkWidget* w) { return TESSEL_GTK_IS_GROUP_ACCESSIBLE(w); }

/* The children in their order, groups' members in place of their group. */
static GPtrArray* Children(GtkWidget* toolbar) {
    /* The array holds borrowed pointers and has no free function, so callers release only the
       array. Its entries must not be used once the children have been unparented. */
    GPtrArray* all = g_ptr_array_new();
    for (GtkWidget* c = gtk_widget_get_first_child(toolbar); c != NULL; c = gtk_widget_get_next_sibling(c)) {
        /* Other children of the toolbar are passed over, so they never count as buttons. */
        if (IsButton(c)) g_ptr_array_add(all, c);
        if (IsGroup(c))
            for (GtkWidget* m = gtk_widget_get_first_child(c); m != NULL; m = gtk_widget_get_next_sibling(m))
                g_ptr_array_add(all, m);
    }
    return all;
}

/* The one test of whether a button gets a child. Comparing, rebuilding, counting group members and
   telling all use it; if one of them used another rule, children and buttons would no longer match
   up. */
static gboolean Presented(const tessel_button* b, int visibleWidthPx) {
    return tessel_gtk_button_shown(b) && !tessel_gtk_button_cut(b, visibleWidthPx);
}

/* Whether the children stand for exactly these buttons, of these kinds and
 * groups, in this order. */
static gboolean SameShape(GPtrArray* children, const tessel_button* buttons, int count, int visibleWidthPx) {
    /* Counts presented buttons, not all buttons, and so serves as the index into children. */
    guint n = 0;
    for (int i = 0; i < count; ++i) {
        if (!Presented(&buttons[i], visibleWidthPx)) continue;
        if (n >= children->len) return FALSE;
        const TesselGtkButtonAccessible* c = g_ptr_array_index(children, n++);
        if (strcmp(c->name, buttons[i].name) != 0 || c->kind != buttons[i].kind || c->group != buttons[i].group)
            return FALSE;
    }
    /* Catches children left over at the end: with children for two buttons of which only the first
       still shows, n is 1 and the length 2, so the shape differs. */
    return n == children->len;
}

/* Returns the group's child, making it when its first member asks. It is inserted in front of
   before, so the group takes the place of that first member among the toolbar's children; a NULL
   before puts it last. */
static GtkWidget* GroupChild(GtkWidget* toolbar, GtkWidget* before, int group) {
    for (GtkWidget* c = gtk_widget_get_first_child(toolbar); c != NULL; c = gtk_widget_get_next_sibling(c))
        if (IsGroup(c) && TESSEL_GTK_GROUP_ACCESSIBLE(c)->group == group) return c;
    TesselGtkGroupAccessible* made =
        g_object_new(TESSEL_GTK_TYPE_GROUP_ACCESSIBLE, "accessible-role", GTK_ACCESSIBLE_ROLE_GROUP, NULL);
    made->group = group;
    gtk_widget_insert_before(GTK_WIDGET(made), toolbar, before);
    return GTK_WIDGET(made);
}

static void Rebuild(GtkWidget* toolbar, GtkWidget* before, const tessel_button* buttons, int count,
                    int visibleWidthPx) {
    /* Old children go first, otherwise GroupChild would find the former groups and add new members
       beside the old ones. */
    tessel_gtk_access_clear(toolbar);
    for (int i = 0; i < count; ++i) {
        const tessel_button* b = &buttons[i];
        if (!Presented(b, visibleWidthPx)) continue;
        TesselGtkButtonAccessible* c =
            g_object_new(TESSEL_GTK_TYPE_BUTTON_ACCESSIBLE, "accessible-role", RoleOf(b->kind), NULL);
        c->toolbar = toolbar;
        c->name = g_strdup(b->name);
        c->kind = b->kind;
        c->group = b->group;
        /* A radio button whose group is not above 0 belongs to no grouping child and sits directly
           on the toolbar. Members are appended to their group, which keeps them in the order of
           the buttons. */
        if (b->kind == TESSEL_RADIO && b->group > 0)
            gtk_widget_set_parent(GTK_WIDGET(c), GroupChild(toolbar, before, b->group));
        else
            gtk_widget_insert_before(GTK_WIDGET(c), toolbar, before);
    }
}

/* A radio member's place in its group among the presented ones, and the
 * group's size. */
static void PlaceInGroup(const tessel_button* buttons, int count, int index, int visibleWidthPx, int* position,
                         int* size) {
    *position = *size = 0;
    /* With group members at indexes 2, 3 and 4, of which 3 is hidden, index 4 gets position 2 and
       size 2. The button at index has to be presented itself, or its position would be that of the
       member before it; the caller checks this. */
    for (int i = 0; i < count; ++i) {
        if (buttons[i].kind != TESSEL_RADIO || buttons[i].group != buttons[index].group ||
            !Presented(&buttons[i], visibleWidthPx))
            continue;
        ++*size;
        if (i <= index) ++*position;
    }
}

void tessel_gtk_access_update(GtkWidget* toolbar, GtkWidget* before, const tessel_button* buttons, int count,
                              int visibleWidthPx) {
    GPtrArray* children = Children(toolbar);
    /* After a rebuild the old array points at children that were unparented, so it is dropped
       unread and the list is made again. The queued layout runs later and thus sees the rectangles
       that Tell stores below. */
    if (!SameShape(children, buttons, count, visibleWidthPx)) {
        Rebuild(toolbar, before, buttons, count, visibleWidthPx);
        g_ptr_array_unref(children);
        children = Children(toolbar);
        gtk_widget_queue_allocate(toolbar);
    }
    guint n = 0;
    for (int i = 0; i < count; ++i) {
        if (!Presented(&buttons[i], visibleWidthPx)) continue;
        int position = 0, size = 0;
        if (buttons[i].kind == TESSEL_RADIO) PlaceInGroup(buttons, count, i, visibleWidthPx, &position, &size);
        Tell(g_ptr_array_index(children, n++), &buttons[i], position, size);
    }
    g_ptr_array_unref(children);
}

/* Removes only the children made here and leaves the toolbar's others in place. The next sibling
   is fetched first, because an unparented child has no sibling and may already be freed. Group
   members go with their group, through its dispose. */
void tessel_gtk_access_clear(GtkWidget* toolbar) {
    GtkWidget* c = gtk_widget_get_first_child(toolbar);
    while (c != NULL) {
        GtkWidget* next = gtk_widget_get_next_sibling(c);
        if (IsButton(c) || IsGroup(c)) gtk_widget_unparent(c);
        c = next;
    }
}

/* Rectangles on the toolbar are used as they are, without an offset. Members of a group are not
   visited here: allocating the group makes it place them. */
void tessel_gtk_access_allocate(GtkWidget* toolbar) {
    for (GtkWidget* c = gtk_widget_get_first_child(toolbar); c != NULL; c = gtk_widget_get_next_sibling(c)) {
        tessel_rect r;
        if (IsButton(c))
            r = TESSEL_GTK_BUTTON_ACCESSIBLE(c)->rect;
        else if (IsGroup(c))
            r = Around(c);
        else
            continue;
        const GtkAllocation at = {r.x, r.y, r.width, r.height};
        gtk_widget_size_allocate(c, &at, -1);
    }
}

/* Gives the first child of that name, or NULL when name is NULL or no presented button bears it.
   The caller gets no reference, and the next rebuild or clear may destroy the widget. */
GtkWidget* tessel_gtk_access_find(GtkWidget* toolbar, const char* name) {
    GPtrArray* children = Children(toolbar);
    GtkWidget* found = NULL;
    for (guint i = 0; i < children->len && found == NULL; ++i) {
        TesselGtkButtonAccessible* c = g_ptr_array_index(children, i);
        if (name != NULL && strcmp(c->name, name) == 0) found = GTK_WIDGET(c);
    }
    g_ptr_array_unref(children);
    return found;
}

/* A radio group's child gives FALSE, as it stands for no single button; NULL is allowed and gives
   FALSE too. */
gboolean tessel_gtk_access_is_child(GtkWidget* widget) { return widget != NULL && IsButton(widget); }
