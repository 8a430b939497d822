/* The overflow button: a GtkMenuButton at the end of a toolbar's visible
 * part whose menu lists the buttons cut off (tessel-gtk-rules.h has the
 * rule). Each item presses its button through PressButton, as Space does;
 * toggles and radio members are check items showing their on flag; a button
 * that does not react is an insensitive item. The menu is made anew only
 * when what it would show changes. */
#include <string.h>

#include "tessel-gtk-private.h"
#include "tessel-gtk-rules.h"

typedef struct {
    GtkWidget* toolbar;         /* not owned */
    GSimpleActionGroup* actions;
    GPtrArray* names;           /* the items' buttons, by action index */
    GString* shown;             /* what the menu shows, to tell a change */
} Overflow;

static void FreeOverflow(gpointer data) {
    Overflow* o = data;
    g_object_unref(o->actions);
    g_ptr_array_unref(o->names);
    g_string_free(o->shown, TRUE);
    g_free(o);
}

static Overflow* OverflowOf(GtkWidget* button) { return g_object_get_data(G_OBJECT(button), "tessel-overflow"); }

/* A flat button no taller than its icon needs, once per display. */
static void CompactStyle(GdkDisplay* display) {
    if (display == NULL || g_object_get_data(G_OBJECT(display), "tessel-gtk-overflow-style") != NULL) return;
    GtkCssProvider* provider = gtk_css_provider_new();
    static const char css[] = "#tessel-overflow > button { min-width: 0; min-height: 0; padding: 2px; }";
    gtk_css_provider_load_from_data(provider, css, -1);
    gtk_style_context_add_provider_for_display(display, GTK_STYLE_PROVIDER(provider),
                                               GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_set_data_full(G_OBJECT(display), "tessel-gtk-overflow-style", provider, g_object_unref);
}

GtkWidget* tessel_gtk_overflow_new(GtkWidget* toolbar) {
    CompactStyle(gdk_display_get_default());
    GtkWidget* button = gtk_menu_button_new();
    gtk_widget_set_name(button, "tessel-overflow");
    gtk_menu_button_set_icon_name(GTK_MENU_BUTTON(button), "pan-end-symbolic");
    gtk_menu_button_set_has_frame(GTK_MENU_BUTTON(button), FALSE);
    gtk_widget_set_focus_on_click(button, FALSE);
    gtk_accessible_update_property(GTK_ACCESSIBLE(button), GTK_ACCESSIBLE_PROPERTY_LABEL, "More buttons", -1);
    Overflow* o = g_new0(Overflow, 1);
    o->toolbar = toolbar;
    o->actions = g_simple_action_group_new();
    o->names = g_ptr_array_new_with_free_func(g_free);
    o->shown = g_string_new(NULL);
    g_object_set_data_full(G_OBJECT(button), "tessel-overflow", o, FreeOverflow);
    gtk_widget_insert_action_group(button, "overflow", G_ACTION_GROUP(o->actions));
    return button;
}

static void OnActivate(GSimpleAction* action, GVariant* parameter, gpointer data) {
    (void)parameter;
    Overflow* o = data;
    const char* index = g_action_get_name(G_ACTION(action)) + 1; /* "bN" */
    const guint i = (guint)g_ascii_strtoull(index, NULL, 10);
    if (i >= o->names->len) return;
    char* name = g_strdup(g_ptr_array_index(o->names, i)); /* the press may change the menu */
    tessel_gtk_widget_press(o->toolbar, name);
    g_free(name);
}

/* What an item is: its button, its text and whether it is a check item. Its check and
 * its sensitivity change in place, so that an open menu stays open. */
static void Describe(GString* into, const tessel_button* b) {
    g_string_append_printf(into, "%s\x1f%s\x1f%d\x1e", b->name, tessel_gtk_button_name(b), b->kind == TESSEL_PUSH);
}

static void Refresh(Overflow* o, const tessel_button* buttons, int count, int visibleWidthPx) {
    guint n = 0;
    for (int i = 0; i < count; ++i) {
        const tessel_button* b = &buttons[i];
        if (!tessel_gtk_button_cut(b, visibleWidthPx)) continue;
        char name[16];
        g_snprintf(name, sizeof name, "b%u", n++);
        GAction* action = g_action_map_lookup_action(G_ACTION_MAP(o->actions), name);
        if (action == NULL) continue;
        g_simple_action_set_enabled(G_SIMPLE_ACTION(action), b->reacts != 0);
        if (b->kind != TESSEL_PUSH) g_simple_action_set_state(G_SIMPLE_ACTION(action), g_variant_new_boolean(b->on != 0));
    }
}

void tessel_gtk_overflow_update(GtkWidget* button, const tessel_button* buttons, int count, int visibleWidthPx) {
    Overflow* o = OverflowOf(button);
    GString* shown = g_string_new(NULL);
    for (int i = 0; i < count; ++i)
        if (tessel_gtk_button_cut(&buttons[i], visibleWidthPx)) Describe(shown, &buttons[i]);
    if (strcmp(shown->str, o->shown->str) == 0) {
        g_string_free(shown, TRUE);
        Refresh(o, buttons, count, visibleWidthPx);
        return;
    }
    g_string_free(o->shown, TRUE);
    o->shown = shown;

    char** old = g_action_group_list_actions(G_ACTION_GROUP(o->actions));
    for (char** a = old; *a != NULL; ++a) g_action_map_remove_action(G_ACTION_MAP(o->actions), *a);
    g_strfreev(old);
    g_ptr_array_set_size(o->names, 0);
    GMenu* menu = g_menu_new();
    for (int i = 0; i < count; ++i) {
        const tessel_button* b = &buttons[i];
        if (!tessel_gtk_button_cut(b, visibleWidthPx)) continue;
        char* name = g_strdup_printf("b%u", o->names->len);
        GSimpleAction* action = b->kind == TESSEL_PUSH
                                    ? g_simple_action_new(name, NULL)
                                    : g_simple_action_new_stateful(name, NULL, g_variant_new_boolean(b->on != 0));
        g_simple_action_set_enabled(action, b->reacts != 0);
        g_signal_connect(action, "activate", G_CALLBACK(OnActivate), o);
        g_action_map_add_action(G_ACTION_MAP(o->actions), G_ACTION(action));
        g_object_unref(action);
        char* detailed = g_strconcat("overflow.", name, NULL);
        g_menu_append(menu, tessel_gtk_button_name(b), detailed);
        g_free(detailed);
        g_free(name);
        g_ptr_array_add(o->names, g_strdup(b->name));
    }
    gtk_menu_button_set_menu_model(GTK_MENU_BUTTON(button), G_MENU_MODEL(menu));
    g_object_unref(menu);
}

void tessel_gtk_overflow_popup(GtkWidget* button) { gtk_menu_button_popup(GTK_MENU_BUTTON(button)); }
