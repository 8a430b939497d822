/* The tooltip of a widget, as a GtkPopover.
 *
 * A popover is a popup surface of the widget's window: it never takes the
 * focus (autohide off), needs no window manager, goes with its window and
 * is placed relative to the widget, which holds on X11 and on Wayland alike
 * (a toplevel GtkWindow cannot be placed on screen by GTK 4 at all). The
 * control has already placed its tooltip by its own edge rules against the
 * screen the widget told it of; the popover takes that place relative to the
 * widget, with its arrow, padding, border, shadow and background taken away
 * so that it shows the control's tooltip pixels and nothing else. */
#include "tessel-gtk-private.h"

/* ---- The area that shows the pixels -------------------------------------- */

#define TESSEL_GTK_TYPE_TIP_AREA (tessel_gtk_tip_area_get_type())
G_DECLARE_FINAL_TYPE(TesselGtkTipArea, tessel_gtk_tip_area, TESSEL_GTK, TIP_AREA, GtkWidget)

struct _TesselGtkTipArea {
    GtkWidget parent;
    tessel_control* control; /* the widget's, not owned */
    cairo_surface_t* image;
    int widthPx, heightPx;   /* logical */
};

G_DEFINE_FINAL_TYPE(TesselGtkTipArea, tessel_gtk_tip_area, GTK_TYPE_WIDGET)

static void TipAreaSnapshot(GtkWidget* widget, GtkSnapshot* snapshot) {
    TesselGtkTipArea* self = TESSEL_GTK_TIP_AREA(widget);
    tessel_frame frame;
    int scale = 1;
    g_object_ref(self);
    GtkWidget* previous = tessel_gtk_enter(gtk_widget_get_parent(widget));
    if (tessel_surface_read_popup(self->control, &frame) == TESSEL_OK &&
        tessel_surface_scale(self->control, &scale) == TESSEL_OK)
        tessel_gtk_copy_frame(&frame, scale, &self->image);
    tessel_gtk_leave(previous);
    tessel_gtk_append_image(snapshot, self->image, self->widthPx, self->heightPx);
    g_object_unref(self);
}

static void TipAreaMeasure(GtkWidget* widget, GtkOrientation orientation, int forSize, int* minimum, int* natural,
                           int* minimumBaseline, int* naturalBaseline) {
    (void)forSize;
    TesselGtkTipArea* self = TESSEL_GTK_TIP_AREA(widget);
    *minimum = *natural = orientation == GTK_ORIENTATION_HORIZONTAL ? self->widthPx : self->heightPx;
    *minimumBaseline = *naturalBaseline = -1;
}

static void TipAreaFinalize(GObject* object) {
    TesselGtkTipArea* self = TESSEL_GTK_TIP_AREA(object);
    if (self->image != NULL) cairo_surface_destroy(self->image);
    G_OBJECT_CLASS(tessel_gtk_tip_area_parent_class)->finalize(object);
}

static void tessel_gtk_tip_area_class_init(TesselGtkTipAreaClass* klass) {
    GTK_WIDGET_CLASS(klass)->snapshot = TipAreaSnapshot;
    GTK_WIDGET_CLASS(klass)->measure = TipAreaMeasure;
    G_OBJECT_CLASS(klass)->finalize = TipAreaFinalize;
    gtk_widget_class_set_css_name(GTK_WIDGET_CLASS(klass), "tessel-tip");
}

static void tessel_gtk_tip_area_init(TesselGtkTipArea* self) { (void)self; }

/* ---- The popover ------------------------------------------------------------ */

/* Strips a popover of everything but its child, once per display. */
static void StripPopoverStyle(GdkDisplay* display) {
    if (g_object_get_data(G_OBJECT(display), "tessel-gtk-tip-style") != NULL) return;
    GtkCssProvider* provider = gtk_css_provider_new();
    static const char css[] =
        "popover.tessel-tooltip, popover.tessel-tooltip > contents {"
        " padding: 0; margin: 0; border: none; border-radius: 0; box-shadow: none;"
        " background: none; min-width: 0; min-height: 0; outline: none; }"
        "popover.tessel-tooltip > arrow { min-width: 0; min-height: 0; border: none; background: none; }";
    gtk_css_provider_load_from_data(provider, css, -1);
    gtk_style_context_add_provider_for_display(display, GTK_STYLE_PROVIDER(provider),
                                               GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_set_data_full(G_OBJECT(display), "tessel-gtk-tip-style", provider, g_object_unref);
}

GtkWidget* tessel_gtk_tip_new(tessel_control* control) {
    StripPopoverStyle(gdk_display_get_default());
    GtkWidget* popover = gtk_popover_new();
    gtk_widget_add_css_class(popover, "tessel-tooltip");
    gtk_popover_set_autohide(GTK_POPOVER(popover), FALSE);
    gtk_popover_set_has_arrow(GTK_POPOVER(popover), FALSE);
    gtk_popover_set_position(GTK_POPOVER(popover), GTK_POS_BOTTOM);
    gtk_widget_set_can_focus(popover, FALSE);
    gtk_widget_set_can_target(popover, FALSE);
    TesselGtkTipArea* area = g_object_new(TESSEL_GTK_TYPE_TIP_AREA, NULL);
    area->control = control;
    gtk_popover_set_child(GTK_POPOVER(popover), GTK_WIDGET(area));
    return popover;
}

void tessel_gtk_tip_show(GtkWidget* tip, int x, int y, int width, int height) {
    TesselGtkTipArea* area = TESSEL_GTK_TIP_AREA(gtk_popover_get_child(GTK_POPOVER(tip)));
    if (area->widthPx != width || area->heightPx != height) {
        area->widthPx = width;
        area->heightPx = height;
        gtk_widget_queue_resize(GTK_WIDGET(area));
    }
    /* Below a one-pixel line ending at y, centred on the tooltip's width: its
     * top-left corner lands at (x, y). */
    const GdkRectangle anchor = {x, y - 1, width, 1};
    gtk_popover_set_pointing_to(GTK_POPOVER(tip), &anchor);
    gtk_widget_queue_draw(GTK_WIDGET(area));
    if (!gtk_widget_get_visible(tip)) gtk_popover_popup(GTK_POPOVER(tip));
}

void tessel_gtk_tip_hide(GtkWidget* tip) {
    if (gtk_widget_get_visible(tip)) gtk_popover_popdown(GTK_POPOVER(tip));
}

void tessel_gtk_tip_redraw(GtkWidget* tip) { gtk_widget_queue_draw(gtk_popover_get_child(GTK_POPOVER(tip))); }
