// The GTK widget's suite (and bench_gtk) is written in GTK 4's names and
// built twice, for the GTK 4 widget and for the GTK 3 one. Built for GTK 3, this header gives
// the GTK 4 calls the suite makes in GTK 3's terms (GTK 4's widgets show
// themselves; GTK 3's are shown as they are put in place); for both, the
// few helpers whose answer lies in each toolkit's own way.
#pragma once

#include <gtk/gtk.h>

#if !GTK_CHECK_VERSION(4, 0, 0)

// ---- GTK 4's names on GTK 3 ----------------------------------------------------

// gtk_init opens the default display; before it there is none.
inline gboolean gtk_is_initialized() { return gdk_display_get_default() != nullptr; }
inline gboolean gtk_init_check() { return gtk_init_check(nullptr, nullptr); }
inline GtkWidget* gtk_window_new() { return gtk_window_new(GTK_WINDOW_TOPLEVEL); }
inline void gtk_window_set_child(GtkWindow* window, GtkWidget* child) {
    gtk_container_add(GTK_CONTAINER(window), child);
    gtk_widget_show_all(child);
}
inline void gtk_window_destroy(GtkWindow* window) { gtk_widget_destroy(GTK_WIDGET(window)); }
inline void gtk_box_append(GtkBox* box, GtkWidget* child) {
    gtk_box_pack_start(box, child, FALSE, FALSE, 0);
    gtk_widget_show(child);
}
inline int gtk_widget_get_width(GtkWidget* widget) { return gtk_widget_get_allocated_width(widget); }
inline int gtk_widget_get_height(GtkWidget* widget) { return gtk_widget_get_allocated_height(widget); }
inline gboolean gtk_widget_get_focusable(GtkWidget* widget) { return gtk_widget_get_can_focus(widget); }
inline void gtk_widget_measure(GtkWidget* widget, GtkOrientation orientation, int forSize, int* minimum, int* natural,
                               int* minimumBaseline, int* naturalBaseline) {
    int min = 0, nat = 0;
    if (orientation == GTK_ORIENTATION_HORIZONTAL && forSize >= 0)
        gtk_widget_get_preferred_width_for_height(widget, forSize, &min, &nat);
    else if (orientation == GTK_ORIENTATION_HORIZONTAL)
        gtk_widget_get_preferred_width(widget, &min, &nat);
    else if (forSize >= 0)
        gtk_widget_get_preferred_height_for_width(widget, forSize, &min, &nat);
    else
        gtk_widget_get_preferred_height(widget, &min, &nat);
    if (minimum != nullptr) *minimum = min;
    if (natural != nullptr) *natural = nat;
    if (minimumBaseline != nullptr) *minimumBaseline = -1;
    if (naturalBaseline != nullptr) *naturalBaseline = -1;
}
inline void gtk_widget_size_allocate(GtkWidget* widget, const GtkAllocation* allocation, int baseline) {
    GtkAllocation at = *allocation;
    gtk_widget_size_allocate_with_baseline(widget, &at, baseline);
}
inline GtkWidget* gtk_button_new_from_icon_name(const char* name) {
    return gtk_button_new_from_icon_name(name, GTK_ICON_SIZE_BUTTON);
}
inline GtkWidget* gtk_scrolled_window_new() { return gtk_scrolled_window_new(nullptr, nullptr); }
inline void gtk_scrolled_window_set_child(GtkScrolledWindow* scrolled, GtkWidget* child) {
    gtk_container_add(GTK_CONTAINER(scrolled), child);
    gtk_widget_show_all(child);
}

// The toplevels as GTK 4 lists them: a list model, valid until the next call.
inline GListModel* gtk_window_get_toplevels() {
    static GListStore* store = g_list_store_new(GTK_TYPE_WINDOW);
    g_list_store_remove_all(store);
    GList* toplevels = gtk_window_list_toplevels();
    for (GList* l = toplevels; l != nullptr; l = l->next) g_list_store_append(store, l->data);
    g_list_free(toplevels);
    return G_LIST_MODEL(store);
}

using GtkRoot = GtkWindow;
inline GtkRoot* gtk_widget_get_root(GtkWidget* widget) {
    GtkWidget* toplevel = gtk_widget_get_toplevel(widget);
    return GTK_IS_WINDOW(toplevel) ? GTK_WINDOW(toplevel) : nullptr;
}
inline GtkWidget* gtk_root_get_focus(GtkRoot* root) { return root != nullptr ? gtk_window_get_focus(root) : nullptr; }

struct graphene_point_t {
    float x, y;
};
#define GRAPHENE_POINT_INIT(px, py) {float(px), float(py)}
inline gboolean gtk_widget_compute_point(GtkWidget* widget, GtkWidget* target, const graphene_point_t* point,
                                         graphene_point_t* out) {
    int x = 0, y = 0;
    if (!gtk_widget_translate_coordinates(widget, target, int(point->x), int(point->y), &x, &y)) return FALSE;
    *out = {float(x), float(y)};
    return TRUE;
}

#endif

namespace gtk_test {

// Whether the widget is a tool bar to assistive technology.
inline bool HasToolbarRole(GtkWidget* widget) {
#if GTK_CHECK_VERSION(4, 0, 0)
    return gtk_accessible_get_accessible_role(GTK_ACCESSIBLE(widget)) == GTK_ACCESSIBLE_ROLE_TOOLBAR;
#else
    return atk_object_get_role(gtk_widget_get_accessible(widget)) == ATK_ROLE_TOOL_BAR;
#endif
}

// The widget's tooltip while it shows: GTK 4's popover child, GTK 3's popup
// window attached to the widget; nullptr while none shows.
inline GtkWidget* VisibleTooltip(GtkWidget* widget) {
#if GTK_CHECK_VERSION(4, 0, 0)
    for (GtkWidget* c = gtk_widget_get_first_child(widget); c; c = gtk_widget_get_next_sibling(c))
        if (GTK_IS_POPOVER(c) && gtk_widget_get_visible(c)) return c;
    return nullptr;
#else
    GList* toplevels = gtk_window_list_toplevels();
    GtkWidget* found = nullptr;
    for (GList* l = toplevels; l != nullptr && found == nullptr; l = l->next) {
        GtkWindow* window = GTK_WINDOW(l->data);
        if (gtk_window_get_window_type(window) == GTK_WINDOW_POPUP && gtk_window_get_attached_to(window) == widget &&
            gtk_widget_get_visible(GTK_WIDGET(window)))
            found = GTK_WIDGET(window);
    }
    g_list_free(toplevels);
    return found;
#endif
}

}  // namespace gtk_test
