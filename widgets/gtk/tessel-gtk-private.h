/* What the widget's files share: the shared host's bookkeeping and the
 * widget's type (a GtkWidget in GTK 4, a GtkContainer in GTK 3, which holds
 * its overflow button as a child). Nothing here is installed. */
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
#else
/* The theme (GTK 3): fills the host's palette from the theme's colours and
 * sets the ambient back colour as the host opens, then follows changes of
 * theme and of the dark preference; stops when the host closes. */
void tessel_gtk_theme_follow(tessel_host* host);
void tessel_gtk_theme_stop(void);
#endif

G_END_DECLS

#endif
