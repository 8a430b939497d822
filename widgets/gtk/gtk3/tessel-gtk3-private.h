/* What the GTK 3 widget's files share beyond what both toolkits' widgets
 * share (tessel-gtk-private.h). Nothing here is installed. */
#ifndef TESSEL_GTK3_PRIVATE_H
#define TESSEL_GTK3_PRIVATE_H

#include "../tessel-gtk-private.h"
#include "../tessel-gtk-rules.h"

G_BEGIN_DECLS

/* ---- The widget, as its other files see it (tessel-gtk3-widget.c) ---------- */

/* The open form's buttons in reading order as the widget last read them
 * (count entries, their texts the widget's own, valid until it reads them
 * again on the main loop). */
const tessel_button* tessel_gtk3_widget_buttons(TesselGtkWidget* self, int* count);
/* The name of the button with the keyboard focus while the widget has GTK's
 * focus, else NULL; owned by the widget. */
const char* tessel_gtk3_widget_focused(TesselGtkWidget* self);
/* The width of the surface the widget shows (no button cut in half), or -1
 * when it shows all of it. */
int tessel_gtk3_widget_visible_width(TesselGtkWidget* self);
/* The widget's overflow button when it shows, else NULL. */
GtkWidget* tessel_gtk3_widget_overflow(TesselGtkWidget* self);
/* The widget's top-left corner in root window coordinates; FALSE while it
 * has no window. */
gboolean tessel_gtk3_widget_origin(TesselGtkWidget* self, int* x, int* y);

/* ---- The tooltip (tessel-gtk3-tip.c) ---------------------------------------
 * A popup window (GTK_WINDOW_POPUP: no frame, never focused, placed by the
 * program) attached to the widget, showing the control's tooltip pixels. */
GtkWidget* tessel_gtk3_tip_new(GtkWidget* owner, tessel_control* control);
/* Shows it at (x, y) of the screen, width x height logical pixels. */
void tessel_gtk3_tip_show(GtkWidget* tip, int x, int y, int width, int height);
void tessel_gtk3_tip_hide(GtkWidget* tip);
void tessel_gtk3_tip_redraw(GtkWidget* tip);

/* ---- Assistive technology (tessel-gtk3-accessible.c) -----------------------
 * The widget's AtkObject: a tool bar whose children are one object per
 * button that shows (neither hidden nor cut off), then the overflow button's
 * while it shows. */
GType tessel_gtk3_accessible_get_type(void);
/* The widget read its buttons again (or its visible width or focus changed):
 * the children follow, with the signals that tell of each change. */
void tessel_gtk3_accessible_update(TesselGtkWidget* self);

G_END_DECLS

#endif
