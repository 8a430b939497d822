/* The rules every GTK widget of Tessel's follows whatever its GTK version:
 * what the buttons are called to assistive technology and in the overflow
 * menu, which buttons a narrow widget cuts off, and the palette a theme's
 * named colours give. They use GLib and the C interface only, so that the
 * GTK 3 and GTK 4 widgets share them. Nothing here is installed. */
#ifndef TESSEL_GTK_RULES_H
#define TESSEL_GTK_RULES_H

#include <glib.h>
#include <tessel/tessel.h>

G_BEGIN_DECLS

/* ---- Names ----------------------------------------------------------------- */

/* What a screen reader and the overflow menu call a button: its label, else
 * its tooltip, else its name. Points into b. */
const char* tessel_gtk_button_name(const tessel_button* b);
/* Its description: the tooltip when it says more than the name (never the
 * same text twice), else "". Points into b. */
const char* tessel_gtk_button_description(const tessel_button* b);
/* Whether a button is drawn at all (the hidden state is not). */
gboolean tessel_gtk_button_shown(const tessel_button* b);

/* ---- Overflow ---------------------------------------------------------------
 * A widget widthPx wide showing a toolbar whose shown buttons do not all lie
 * within it keeps overflowWidthPx at its end for the overflow button. The
 * visible width V is the largest width up to widthPx - overflowWidthPx
 * that cuts no shown button in half (start there; while a shown button has
 * left < V < right, V becomes its left); the cut-off buttons are the shown
 * ones whose right edge is beyond V. */

/* V, at least 0, or -1 when every shown button lies wholly within widthPx
 * (nothing is cut, no overflow button shows). */
int tessel_gtk_visible_width(const tessel_button* buttons, int count, int widthPx, int overflowWidthPx);
/* Whether a shown button lies beyond the visible width (-1: none is). */
gboolean tessel_gtk_button_cut(const tessel_button* b, int visibleWidthPx);

/* ---- The palette from a theme -------------------------------------------------- */

/* Gives the theme's colour of that name as 0xRRGGBB; FALSE when the theme
 * defines none. */
typedef gboolean (*TesselGtkColorLookup)(void* user, const char* name, guint32* rgb);

/* Fills *palette from the theme's named colours (theme_bg_color for the
 * window and the button face, theme_fg_color for their text, theme_base_color
 * and theme_text_color for text areas, theme_selected_bg_color and
 * theme_selected_fg_color for the highlight); light, mid, dark and shadow are
 * the window colour mixed toward white or black. A colour the theme lacks
 * keeps TESSEL_PALETTE_INIT's. */
void tessel_gtk_palette_from_theme(TesselGtkColorLookup lookup, void* user, tessel_palette* palette);

G_END_DECLS

#endif
