/* What the GTK 3 widget's files share beyond what both toolkits' widgets
 * share (tessel-gtk-private.h). Nothing here is installed. */
#ifndef TESSEL_GTK3_PRIVATE_H
#define TESSEL_GTK3_PRIVATE_H

#include "../tessel-gtk-private.h"

G_BEGIN_DECLS

/* ---- The widget, as its other files see it (tessel-gtk3-widget.c) ---------- */

/* One button of the open form as the widget last read it, its texts owned. */
typedef struct {
    char* name;
    char* spoken;   /* what a screen reader says: label, else tooltip, else name */
    char* tooltip;
    int kind;       /* TESSEL_PUSH, TESSEL_TOGGLE, TESSEL_RADIO */
    int state;      /* 0 normal ... 5 inactive, as tessel_button */
    int on;
    int group;
    tessel_rect rect; /* the control's logical coordinates */
    int reacts;
} TesselGtkButtonView;

/* The open form's buttons in reading order as last read (count entries,
 * valid until the widget reads them again on the main loop). */
const TesselGtkButtonView* tessel_gtk3_widget_buttons(TesselGtkWidget* self, int* count);
/* The name of the button with the keyboard focus while the widget has GTK's
 * focus, else NULL; owned by the widget. */
const char* tessel_gtk3_widget_focused(TesselGtkWidget* self);
/* The width of the surface the widget shows (no button cut in half), or -1
 * when it shows all of it. */
int tessel_gtk3_widget_visible_width(TesselGtkWidget* self);
/* The widget's overflow button when it shows, else NULL. */
GtkWidget* tessel_gtk3_widget_overflow(TesselGtkWidget* self);
/* Presses a button of the open form through PressButton, as the Space key
 * does, when it still reacts; nothing otherwise. Event callbacks and message
 * boxes may run inside; the widget may be destroyed by them. */
void tessel_gtk3_widget_press(TesselGtkWidget* self, const char* name);
/* The widget's top-left corner in root window coordinates; FALSE while it
 * has no window. */
gboolean tessel_gtk3_widget_origin(TesselGtkWidget* self, int* x, int* y);
/* Emits "palette-changed" on every widget of the process. */
void tessel_gtk3_widgets_palette_changed(void);

/* ---- The tooltip (tessel-gtk3-tip.c) ---------------------------------------
 * A popup window (GTK_WINDOW_POPUP: no frame, never focused, placed by the
 * program) attached to the widget, showing the control's tooltip pixels. */
GtkWidget* tessel_gtk3_tip_new(GtkWidget* owner, tessel_control* control);
/* Shows it at (x, y) of the screen, width x height logical pixels. */
void tessel_gtk3_tip_show(GtkWidget* tip, int x, int y, int width, int height);
void tessel_gtk3_tip_hide(GtkWidget* tip);
void tessel_gtk3_tip_redraw(GtkWidget* tip);

/* ---- The overflow button (tessel-gtk3-overflow.c) --------------------------
 * A GtkMenuButton named "tessel-overflow" whose menu lists the buttons the
 * widget's width cuts off. */
GtkWidget* tessel_gtk3_overflow_new(TesselGtkWidget* owner);
/* Lists in its menu the buttons whose right edge lies beyond visibleWidth
 * (hidden ones left out), from the widget's last reading. */
void tessel_gtk3_overflow_update(GtkWidget* overflow, int visibleWidth);

/* ---- Assistive technology (tessel-gtk3-accessible.c) -----------------------
 * The widget's AtkObject: a tool bar whose children are one object per shown
 * button, then the overflow button's while it shows. */
GType tessel_gtk3_accessible_get_type(void);
/* The widget read its buttons again (or its visible width or focus changed):
 * the children follow, with the signals that tell of each change. */
void tessel_gtk3_accessible_update(TesselGtkWidget* self);

G_END_DECLS

#endif
