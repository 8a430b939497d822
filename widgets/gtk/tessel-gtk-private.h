/* What the widget's files share: the shared host's bookkeeping, the
 * widget's type (a GtkWidget in GTK 4; a GtkContainer in GTK 3, which holds
 * its overflow button as a child) and what both toolkits' widgets do alike,
 * each in its own files where GTK 3's and GTK 4's ways differ (the GTK 3
 * widget's are in gtk3/). Nothing here is installed. */
#ifndef TESSEL_GTK_PRIVATE_H
#define TESSEL_GTK_PRIVATE_H

#include "tessel/gtk/tessel-gtk.h"

G_BEGIN_DECLS

#define TESSEL_GTK_TYPE_WIDGET (tessel_gtk_widget_get_type())
#if GTK_CHECK_VERSION(4, 0, 0)
G_DECLARE_FINAL_TYPE(TesselGtkWidget, tessel_gtk_widget, TESSEL_GTK, WIDGET, GtkWidget)
#else
G_DECLARE_FINAL_TYPE(TesselGtkWidget, tessel_gtk_widget, TESSEL_GTK, WIDGET, GtkContainer)
#endif

/* The host if one is open, without opening it. */
tessel_host* tessel_gtk_current_host(void);

/* Brackets a call of a widget into the host, so that a message box that the
 * call raises finds the window it belongs to; they nest. The widget may be
 * NULL (timers, which belong to no widget). */
GtkWidget* tessel_gtk_enter(GtkWidget* widget);
void tessel_gtk_leave(GtkWidget* previous);

#if GTK_CHECK_VERSION(4, 0, 0)
/* The tooltip of a widget: a popover without arrow, decoration or autohide
 * that shows the control's own tooltip pixels. */
GtkWidget* tessel_gtk_tip_new(tessel_control* control);
/* Shows the popover with its top-left corner at (x, y) of its parent
 * widget's coordinates, w x h logical pixels, or hides it. */
void tessel_gtk_tip_show(GtkWidget* tip, int x, int y, int width, int height);
void tessel_gtk_tip_hide(GtkWidget* tip);
/* The control's tooltip pixels changed: draw them again. */
void tessel_gtk_tip_redraw(GtkWidget* tip);
#endif

/* Copies the damaged rectangles of frame into *image, made anew (the whole
 * frame) when it is missing or of another size; the image takes the device
 * scale. */
void tessel_gtk_copy_frame(const tessel_frame* frame, int scale, cairo_surface_t** image);
#if GTK_CHECK_VERSION(4, 0, 0)
/* Appends image (NULL: nothing) to snapshot over widthPx x heightPx logical
 * pixels, each device pixel as it is. */
void tessel_gtk_append_image(GtkSnapshot* snapshot, cairo_surface_t* image, int widthPx, int heightPx);
#endif

/* ---- The keyboard (tessel-gtk-keys.c) ----
 * The surface keyboard's name of a GDK key ("Left", "Space" ...), or NULL
 * for a key the toolbar leaves alone. The name of control's button that has
 * the keyboard focus (valid until the next call into the host), or NULL;
 * *ring (may be NULL) whether the ring shows. */
const char* tessel_gtk_key_name(guint keyval);
const char* tessel_gtk_focused_button(tessel_control* control, int* ring);

/* Presses the toolbar's button of that name through PressButton, with the
 * events of a Space key; the focus stays where it is. Event callbacks run
 * inside and may destroy the toolbar. */
void tessel_gtk_widget_press(GtkWidget* toolbar, const char* name);

/* ---- The theme (tessel-gtk-theme.c) ----
 * Start fills the host's palette from the theme and sets the ambient back
 * colour, before any control is made, and follows the theme from then on;
 * stop ends that. Check reads the theme again soon (a widget's style
 * changed); when the palette changes every widget added emits
 * "palette-changed". */
void tessel_gtk_theme_start(tessel_host* host);
void tessel_gtk_theme_stop(void);
void tessel_gtk_theme_check(void);
void tessel_gtk_theme_add_widget(GtkWidget* widget);
void tessel_gtk_theme_remove_widget(GtkWidget* widget);

/* ---- The overflow button (tessel-gtk-overflow.c; GTK 3's gtk3/tessel-gtk3-overflow.c) ----
 * A GtkMenuButton named tessel-overflow for toolbar; update gives its menu
 * the buttons that visibleWidthPx cuts off; popup opens it. */
GtkWidget* tessel_gtk_overflow_new(GtkWidget* toolbar);
void tessel_gtk_overflow_update(GtkWidget* overflow, const tessel_button* buttons, int count, int visibleWidthPx);
void tessel_gtk_overflow_popup(GtkWidget* overflow);

#if GTK_CHECK_VERSION(4, 0, 0)
/* ---- What assistive technology sees (tessel-gtk-access.c) ----
 * Update makes or refreshes the toolbar's accessible children for buttons
 * (one per button presented: shown and not cut off at visibleWidthPx, -1
 * for none cut), inserting new ones before the child before (NULL: at the
 * end); allocate lays them over their buttons, from the toolbar's
 * size_allocate; clear removes them. Find gives the child of the button of
 * that name, or NULL; is_child whether a widget is such a child. */
void tessel_gtk_access_update(GtkWidget* toolbar, GtkWidget* before, const tessel_button* buttons, int count,
                              int visibleWidthPx);
void tessel_gtk_access_allocate(GtkWidget* toolbar);
void tessel_gtk_access_clear(GtkWidget* toolbar);
GtkWidget* tessel_gtk_access_find(GtkWidget* toolbar, const char* name);
gboolean tessel_gtk_access_is_child(GtkWidget* widget);
#endif

G_END_DECLS

#endif
