/* The tooltip of a GTK 3 widget, as a popup window.
 *
 * A GTK_WINDOW_POPUP window has no frame, is never focused and goes where the
 * program puts it, on the screen's coordinates: the control has already
 * placed its tooltip by its own edge rules against the screen the widget told
 * it of, and the window takes that place. It is attached to the widget (so
 * that it goes with the widget's window group and is known as the widget's)
 * and draws the control's tooltip pixels and nothing else. */
#include "tessel-gtk3-private.h"

typedef struct {
    GtkWidget* owner;        /* the widget; the window goes before it */
    tessel_control* control; /* the widget's, not owned */
    cairo_surface_t* image;
    int widthPx, heightPx;   /* logical */
} Tip;

static void FreeTip(gpointer data) {
    Tip* tip = data;
    if (tip->image != NULL) cairo_surface_destroy(tip->image);
    g_free(tip);
}

static Tip* TipOf(GtkWidget* window) { return g_object_get_data(G_OBJECT(window), "tessel-tip"); }

/* Handled here, so that the window's own (themed) background is not drawn. */
static gboolean DrawTip(GtkWidget* window, cairo_t* cr, gpointer data) {
    (void)window;
    Tip* tip = data;
    tessel_frame frame;
    int scale = 1;
    g_object_ref(tip->owner);
    GtkWidget* previous = tessel_gtk_enter(tip->owner);
    if (tessel_control_alive(tip->control) && tessel_surface_read_popup(tip->control, &frame) == TESSEL_OK &&
        tessel_surface_scale(tip->control, &scale) == TESSEL_OK)
        tessel_gtk_copy_frame(&frame, scale, &tip->image);
    tessel_gtk_leave(previous);
    g_object_unref(tip->owner);
    if (tip->image != NULL) {
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_surface(cr, tip->image, 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
        cairo_paint(cr);
    }
    return TRUE;
}

GtkWidget* tessel_gtk3_tip_new(GtkWidget* owner, tessel_control* control) {
    GtkWidget* window = gtk_window_new(GTK_WINDOW_POPUP);
    gtk_widget_set_name(window, "tessel-tooltip");
    gtk_window_set_type_hint(GTK_WINDOW(window), GDK_WINDOW_TYPE_HINT_TOOLTIP);
    gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
    gtk_window_set_accept_focus(GTK_WINDOW(window), FALSE);
    gtk_widget_set_app_paintable(window, TRUE);
    gtk_window_set_attached_to(GTK_WINDOW(window), owner);
    Tip* tip = g_new0(Tip, 1);
    tip->owner = owner;
    tip->control = control;
    g_object_set_data_full(G_OBJECT(window), "tessel-tip", tip, FreeTip);
    g_signal_connect(window, "draw", G_CALLBACK(DrawTip), tip);
    return window;
}

void tessel_gtk3_tip_show(GtkWidget* window, int x, int y, int width, int height) {
    Tip* tip = TipOf(window);
    if (tip->widthPx != width || tip->heightPx != height) {
        tip->widthPx = width;
        tip->heightPx = height;
        gtk_widget_set_size_request(window, width, height);
        gtk_window_resize(GTK_WINDOW(window), width, height);
    }
    gtk_window_move(GTK_WINDOW(window), x, y);
    gtk_widget_queue_draw(window);
    if (!gtk_widget_get_visible(window)) gtk_widget_show(window);
}

void tessel_gtk3_tip_hide(GtkWidget* window) {
    if (gtk_widget_get_visible(window)) gtk_widget_hide(window);
}

void tessel_gtk3_tip_redraw(GtkWidget* window) { gtk_widget_queue_draw(window); }
