/* What assistive technology sees of a GTK 3 widget, through ATK (and so,
 * through the ATK bridge, on the AT-SPI bus).
 *
 * The widget is a tool bar ("Toolbar" until the program names it with
 * atk_object_set_name) whose children are one object per button of the open
 * form that shows (neither hidden nor cut off by a narrow widget: those are
 * the overflow menu's), in reading order, and then the overflow button while
 * it shows.
 * A button's object has
 *   role         push button, toggle button or radio button, by kind
 *   name         its label, else its tooltip, else its name
 *   description  its tooltip when that says more than the name, else none
 *   states       enabled, sensitive and focusable while it reacts; checkable
 *                (toggles and radio members) and checked while on, pressed
 *                too for an on toggle; focused while it has the keyboard
 *                focus; visible, and showing while the widget is mapped
 *   relations    member-of its radio group's members (itself too)
 *   component    its rectangle on screen
 *   action       "press", which presses it through PressButton
 * Each object stays the same while its button stays on the form; every
 * change is told as it happens: children added and removed, names,
 * descriptions and each state. GTK tells of the tool bar's own focus as its
 * widget takes it, before the widget tells of the button's, so that the tool
 * bar is heard first. */
#include <gtk/gtk-a11y.h>
#include <string.h>

#include "tessel-gtk3-private.h"

/* ---- The states a button's object reports ------------------------------- */

enum {
    Checked = 1 << 0,
    Pressed = 1 << 1,
    Enabled = 1 << 2, /* enabled, sensitive */
    Focused = 1 << 3,
    Visible = 1 << 4,
    Showing = 1 << 5,
};

static const struct {
    unsigned bit;
    AtkStateType states[2];
} StateTable[] = {
    {Checked, {ATK_STATE_CHECKED, ATK_STATE_INVALID}},
    {Pressed, {ATK_STATE_PRESSED, ATK_STATE_INVALID}},
    {Enabled, {ATK_STATE_ENABLED, ATK_STATE_SENSITIVE}},
    {Focused, {ATK_STATE_FOCUSED, ATK_STATE_INVALID}},
    {Visible, {ATK_STATE_VISIBLE, ATK_STATE_INVALID}},
    {Showing, {ATK_STATE_SHOWING, ATK_STATE_INVALID}},
};

static unsigned StatesOf(TesselGtkWidget* owner, const tessel_button* b) {
    const int visibleWidth = tessel_gtk3_widget_visible_width(owner);
    unsigned bits = Visible;
    if (b->kind != TESSEL_PUSH && b->on) bits |= Checked;
    if (b->kind == TESSEL_TOGGLE && b->on) bits |= Pressed;
    if (b->reacts) bits |= Enabled;
    if (g_strcmp0(tessel_gtk3_widget_focused(owner), b->name) == 0) bits |= Focused;
    if (gtk_widget_get_mapped(GTK_WIDGET(owner)) && !tessel_gtk_button_cut(b, visibleWidth))
        bits |= Showing;
    return bits;
}

static AtkRole RoleOf(const tessel_button* b) {
    return b->kind == TESSEL_TOGGLE ? ATK_ROLE_TOGGLE_BUTTON
           : b->kind == TESSEL_RADIO ? ATK_ROLE_RADIO_BUTTON
                                     : ATK_ROLE_PUSH_BUTTON;
}


/* ---- One button's object --------------------------------------------------- */

#define BUTTON_TYPE (button_accessible_get_type())
G_DECLARE_FINAL_TYPE(ButtonAccessible, button_accessible, TESSEL_GTK3, BUTTON_ACCESSIBLE, AtkObject)

struct _ButtonAccessible {
    AtkObject parent;
    AtkObject* toolbar; /* weak: NULL once the tool bar's object or widget went */
    char* name;         /* the button's */
    int index;
    unsigned states;    /* as last told */
};

static void ComponentInit(AtkComponentIface* iface);
static void ActionInit(AtkActionIface* iface);

G_DEFINE_FINAL_TYPE_WITH_CODE(ButtonAccessible, button_accessible, ATK_TYPE_OBJECT,
                              G_IMPLEMENT_INTERFACE(ATK_TYPE_COMPONENT, ComponentInit)
                                  G_IMPLEMENT_INTERFACE(ATK_TYPE_ACTION, ActionInit))

static TesselGtkWidget* OwnerOf(ButtonAccessible* self) {
    if (self->toolbar == NULL) return NULL;
    GtkWidget* widget = gtk_accessible_get_widget(GTK_ACCESSIBLE(self->toolbar));
    return widget != NULL && TESSEL_GTK_IS_WIDGET(widget) ? TESSEL_GTK_WIDGET(widget) : NULL;
}

static const tessel_button* FindView(TesselGtkWidget* owner, const char* name) {
    int count = 0;
    const tessel_button* views = owner != NULL ? tessel_gtk3_widget_buttons(owner, &count) : NULL;
    for (int i = 0; i < count; ++i)
        if (strcmp(views[i].name, name) == 0) return &views[i];
    return NULL;
}

static const tessel_button* ViewOf(ButtonAccessible* self, TesselGtkWidget** owner) {
    *owner = OwnerOf(self);
    return FindView(*owner, self->name);
}

static AtkObject* GetParent(AtkObject* object) { return TESSEL_GTK3_BUTTON_ACCESSIBLE(object)->toolbar; }

static gint GetIndexInParent(AtkObject* object) { return TESSEL_GTK3_BUTTON_ACCESSIBLE(object)->index; }

static AtkStateSet* RefStateSet(AtkObject* object) {
    ButtonAccessible* self = TESSEL_GTK3_BUTTON_ACCESSIBLE(object);
    AtkStateSet* set = atk_state_set_new();
    TesselGtkWidget* owner = NULL;
    const tessel_button* b = ViewOf(self, &owner);
    if (b == NULL) {
        atk_state_set_add_state(set, ATK_STATE_DEFUNCT);
        return set;
    }
    const unsigned bits = StatesOf(owner, b);
    for (size_t i = 0; i < G_N_ELEMENTS(StateTable); ++i)
        if (bits & StateTable[i].bit)
            for (int k = 0; k < 2 && StateTable[i].states[k] != ATK_STATE_INVALID; ++k)
                atk_state_set_add_state(set, StateTable[i].states[k]);
    if (b->reacts) atk_state_set_add_state(set, ATK_STATE_FOCUSABLE);
    if (b->kind != TESSEL_PUSH) atk_state_set_add_state(set, ATK_STATE_CHECKABLE);
    return set;
}

static AtkObject* ChildNamed(AtkObject* toolbar, const char* name);

static AtkRelationSet* RefRelationSet(AtkObject* object) {
    ButtonAccessible* self = TESSEL_GTK3_BUTTON_ACCESSIBLE(object);
    AtkRelationSet* set = ATK_OBJECT_CLASS(button_accessible_parent_class)->ref_relation_set(object);
    TesselGtkWidget* owner = NULL;
    const tessel_button* b = ViewOf(self, &owner);
    if (b == NULL || b->kind != TESSEL_RADIO || b->group == 0) return set;
    int count = 0;
    const tessel_button* views = tessel_gtk3_widget_buttons(owner, &count);
    GPtrArray* members = g_ptr_array_new();
    for (int i = 0; i < count; ++i) {
        if (views[i].kind != TESSEL_RADIO || views[i].group != b->group) continue;
        AtkObject* member = ChildNamed(self->toolbar, views[i].name);
        if (member != NULL) g_ptr_array_add(members, member);
    }
    if (members->len > 0) {
        AtkRelation* relation =
            atk_relation_new((AtkObject**)members->pdata, (gint)members->len, ATK_RELATION_MEMBER_OF);
        atk_relation_set_add(set, relation);
        g_object_unref(relation);
    }
    g_ptr_array_free(members, TRUE);
    return set;
}

static void ButtonFinalize(GObject* object) {
    ButtonAccessible* self = TESSEL_GTK3_BUTTON_ACCESSIBLE(object);
    if (self->toolbar != NULL) g_object_remove_weak_pointer(G_OBJECT(self->toolbar), (gpointer*)&self->toolbar);
    g_free(self->name);
    G_OBJECT_CLASS(button_accessible_parent_class)->finalize(object);
}

static void button_accessible_class_init(ButtonAccessibleClass* klass) {
    AtkObjectClass* atk = ATK_OBJECT_CLASS(klass);
    atk->get_parent = GetParent;
    atk->get_index_in_parent = GetIndexInParent;
    atk->ref_state_set = RefStateSet;
    atk->ref_relation_set = RefRelationSet;
    G_OBJECT_CLASS(klass)->finalize = ButtonFinalize;
}

static void button_accessible_init(ButtonAccessible* self) { (void)self; }

/* Its rectangle: the button's in the control, where the widget is. */
static void GetExtents(AtkComponent* component, gint* x, gint* y, gint* width, gint* height, AtkCoordType type) {
    ButtonAccessible* self = TESSEL_GTK3_BUTTON_ACCESSIBLE(component);
    *x = *y = *width = *height = -1;
    TesselGtkWidget* owner = NULL;
    const tessel_button* b = ViewOf(self, &owner);
    int originX = 0, originY = 0;
    if (b == NULL || !tessel_gtk3_widget_origin(owner, &originX, &originY)) return;
    *width = b->rect.width;
    *height = b->rect.height;
    if (type == ATK_XY_PARENT) {
        *x = b->rect.x;
        *y = b->rect.y;
        return;
    }
    *x = originX + b->rect.x;
    *y = originY + b->rect.y;
    if (type == ATK_XY_WINDOW) {
        GdkWindow* toplevel = gtk_widget_get_window(gtk_widget_get_toplevel(GTK_WIDGET(owner)));
        int windowX = 0, windowY = 0;
        if (toplevel != NULL) gdk_window_get_origin(toplevel, &windowX, &windowY);
        *x -= windowX;
        *y -= windowY;
    }
}

static AtkLayer GetLayer(AtkComponent* component) {
    (void)component;
    return ATK_LAYER_WIDGET;
}

static void ComponentInit(AtkComponentIface* iface) {
    iface->get_extents = GetExtents;
    iface->get_layer = GetLayer;
}

typedef struct {
    TesselGtkWidget* owner; /* held */
    char* name;
} PressLater;

static gboolean RunPress(gpointer data) {
    PressLater* press = data;
    tessel_gtk_widget_press(GTK_WIDGET(press->owner), press->name);
    g_object_unref(press->owner);
    g_free(press->name);
    g_free(press);
    return G_SOURCE_REMOVE;
}

/* The press runs on the main loop, after the request has been answered: its
 * events may open dialogs and run loops of their own. */
static gboolean DoAction(AtkAction* action, gint i) {
    ButtonAccessible* self = TESSEL_GTK3_BUTTON_ACCESSIBLE(action);
    TesselGtkWidget* owner = NULL;
    const tessel_button* b = ViewOf(self, &owner);
    if (i != 0 || b == NULL || !b->reacts) return FALSE;
    PressLater* press = g_new0(PressLater, 1);
    press->owner = g_object_ref(owner);
    press->name = g_strdup(self->name);
    g_idle_add_full(G_PRIORITY_DEFAULT, RunPress, press, NULL);
    return TRUE;
}

static gint GetNActions(AtkAction* action) {
    (void)action;
    return 1;
}

static const gchar* GetActionName(AtkAction* action, gint i) {
    (void)action;
    return i == 0 ? "press" : NULL;
}

static const gchar* GetLocalizedName(AtkAction* action, gint i) {
    (void)action;
    return i == 0 ? "Press" : NULL;
}

static const gchar* GetActionDescription(AtkAction* action, gint i) {
    (void)action;
    return i == 0 ? "Presses the button" : NULL;
}

static void ActionInit(AtkActionIface* iface) {
    iface->do_action = DoAction;
    iface->get_n_actions = GetNActions;
    iface->get_name = GetActionName;
    iface->get_localized_name = GetLocalizedName;
    iface->get_description = GetActionDescription;
}

/* ---- The tool bar's object ---------------------------------------------------- */

typedef struct {
    GtkContainerAccessible parent;
    GPtrArray* buttons;      /* ButtonAccessible*, owned: the shown buttons */
    AtkObject* overflow;     /* held while it is listed, the last child */
} TesselGtk3Accessible;

typedef struct {
    GtkContainerAccessibleClass parent_class;
} TesselGtk3AccessibleClass;

G_DEFINE_TYPE(TesselGtk3Accessible, tessel_gtk3_accessible, GTK_TYPE_CONTAINER_ACCESSIBLE)

#define TOOLBAR(o) (G_TYPE_CHECK_INSTANCE_CAST((o), tessel_gtk3_accessible_get_type(), TesselGtk3Accessible))

static AtkObject* ChildNamed(AtkObject* toolbar, const char* name) {
    if (toolbar == NULL) return NULL;
    GPtrArray* buttons = TOOLBAR(toolbar)->buttons;
    for (guint i = 0; i < buttons->len; ++i) {
        ButtonAccessible* b = g_ptr_array_index(buttons, i);
        if (strcmp(b->name, name) == 0) return ATK_OBJECT(b);
    }
    return NULL;
}

static void Initialize(AtkObject* object, gpointer data) {
    ATK_OBJECT_CLASS(tessel_gtk3_accessible_parent_class)->initialize(object, data);
    object->role = ATK_ROLE_TOOL_BAR;
    atk_object_set_name(object, "Toolbar");
}

static gint GetNChildren(AtkObject* object) {
    TesselGtk3Accessible* self = TOOLBAR(object);
    return (gint)self->buttons->len + (self->overflow != NULL ? 1 : 0);
}

static AtkObject* RefChild(AtkObject* object, gint i) {
    TesselGtk3Accessible* self = TOOLBAR(object);
    if (i >= 0 && (guint)i < self->buttons->len) return g_object_ref(g_ptr_array_index(self->buttons, i));
    if (self->overflow != NULL && (guint)i == self->buttons->len) return g_object_ref(self->overflow);
    return NULL;
}

/* The widget goes: its buttons' objects say they are gone. */
static void WidgetUnset(GtkAccessible* accessible) {
    TesselGtk3Accessible* self = TOOLBAR(accessible);
    for (guint i = 0; i < self->buttons->len; ++i)
        atk_object_notify_state_change(ATK_OBJECT(g_ptr_array_index(self->buttons, i)), ATK_STATE_DEFUNCT, TRUE);
    g_ptr_array_set_size(self->buttons, 0);
    g_clear_object(&self->overflow);
    GTK_ACCESSIBLE_CLASS(tessel_gtk3_accessible_parent_class)->widget_unset(accessible);
}

static void ToolbarFinalize(GObject* object) {
    g_ptr_array_unref(TOOLBAR(object)->buttons);
    g_clear_object(&TOOLBAR(object)->overflow);
    G_OBJECT_CLASS(tessel_gtk3_accessible_parent_class)->finalize(object);
}

static void tessel_gtk3_accessible_class_init(TesselGtk3AccessibleClass* klass) {
    AtkObjectClass* atk = ATK_OBJECT_CLASS(klass);
    atk->initialize = Initialize;
    atk->get_n_children = GetNChildren;
    atk->ref_child = RefChild;
    GTK_ACCESSIBLE_CLASS(klass)->widget_unset = WidgetUnset;
    G_OBJECT_CLASS(klass)->finalize = ToolbarFinalize;
}

static void tessel_gtk3_accessible_init(TesselGtk3Accessible* self) {
    self->buttons = g_ptr_array_new_with_free_func(g_object_unref);
}

/* ---- Keeping up with the widget ------------------------------------------------ */

static ButtonAccessible* NewButton(AtkObject* toolbar, TesselGtkWidget* owner, const tessel_button* b) {
    ButtonAccessible* child = g_object_new(BUTTON_TYPE, NULL);
    child->toolbar = toolbar;
    g_object_add_weak_pointer(G_OBJECT(toolbar), (gpointer*)&child->toolbar);
    child->name = g_strdup(b->name);
    child->states = StatesOf(owner, b);
    atk_object_set_role(ATK_OBJECT(child), RoleOf(b));
    atk_object_set_name(ATK_OBJECT(child), tessel_gtk_button_name(b));
    atk_object_set_description(ATK_OBJECT(child), tessel_gtk_button_description(b));
    return child;
}

/* Tells of what changed in one button's object since it last told. */
static void Refresh(ButtonAccessible* child, TesselGtkWidget* owner, const tessel_button* b) {
    AtkObject* object = ATK_OBJECT(child);
    if (atk_object_get_role(object) != RoleOf(b)) atk_object_set_role(object, RoleOf(b));
    if (g_strcmp0(atk_object_get_name(object), tessel_gtk_button_name(b)) != 0) atk_object_set_name(object, tessel_gtk_button_name(b));
    if (g_strcmp0(atk_object_get_description(object), tessel_gtk_button_description(b)) != 0)
        atk_object_set_description(object, tessel_gtk_button_description(b));
    const unsigned now = StatesOf(owner, b), changed = now ^ child->states;
    child->states = now;
    for (size_t i = 0; i < G_N_ELEMENTS(StateTable); ++i)
        if (changed & StateTable[i].bit)
            for (int k = 0; k < 2 && StateTable[i].states[k] != ATK_STATE_INVALID; ++k)
                atk_object_notify_state_change(object, StateTable[i].states[k], (now & StateTable[i].bit) != 0);
}

void tessel_gtk3_accessible_update(TesselGtkWidget* owner) {
    AtkObject* object = gtk_widget_get_accessible(GTK_WIDGET(owner));
    if (!G_TYPE_CHECK_INSTANCE_TYPE(object, tessel_gtk3_accessible_get_type())) return;
    TesselGtk3Accessible* self = TOOLBAR(object);
    int count = 0;
    const tessel_button* views = tessel_gtk3_widget_buttons(owner, &count);

    /* The shown buttons' objects, those of buttons still shown kept. */
    GPtrArray* next = g_ptr_array_new_with_free_func(g_object_unref);
    for (int i = 0; i < count; ++i) {
        if (!tessel_gtk_button_shown(&views[i]) || tessel_gtk_button_cut(&views[i], tessel_gtk3_widget_visible_width(owner)))
            continue;
        AtkObject* kept = ChildNamed(object, views[i].name);
        g_ptr_array_add(next, kept != NULL ? g_object_ref(kept) : (gpointer)NewButton(object, owner, &views[i]));
    }
    GtkWidget* overflow = tessel_gtk3_widget_overflow(owner);
    if (self->overflow != NULL && overflow == NULL) {
        AtkObject* gone = self->overflow;
        self->overflow = NULL;
        g_signal_emit_by_name(object, "children-changed::remove", (gint)self->buttons->len, gone);
        g_object_unref(gone);
    }
    for (guint i = self->buttons->len; i-- > 0;) {
        gpointer old = g_ptr_array_index(self->buttons, i);
        if (!g_ptr_array_find(next, old, NULL)) {
            g_object_ref(old);
            g_ptr_array_remove_index(self->buttons, i);
            atk_object_notify_state_change(ATK_OBJECT(old), ATK_STATE_DEFUNCT, TRUE);
            g_signal_emit_by_name(object, "children-changed::remove", (gint)i, old);
            g_object_unref(old);
        }
    }
    GPtrArray* previous = self->buttons;
    self->buttons = next;
    for (guint i = 0; i < next->len; ++i) {
        ButtonAccessible* child = g_ptr_array_index(next, i);
        child->index = (int)i;
        if (!g_ptr_array_find(previous, child, NULL))
            g_signal_emit_by_name(object, "children-changed::add", (gint)i, child);
        else
            Refresh(child, owner, FindView(owner, child->name));
    }
    g_ptr_array_unref(previous);
    if (overflow != NULL && self->overflow == NULL) {
        self->overflow = g_object_ref(gtk_widget_get_accessible(overflow));
        g_signal_emit_by_name(object, "children-changed::add", (gint)next->len, self->overflow);
    }
}
