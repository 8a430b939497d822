/* Names, the overflow's cut and the theme's palette: see tessel-gtk-rules.h. */
#include "tessel-gtk-rules.h"

#include <string.h>

/* Works out button names, the overflow's cut and a theme's palette from its arguments alone,
   keeping no state between calls. The widget's Fit gets the visible width V here and then tests
   each button against it, so the function that picks V and the one that judges a cut must treat
   edges alike. Colours come through the caller's lookup, and ApplyTheme compares the finished
   palette with the host's before setting it. */
enum { StateHidden = 3 };

/* ---- Names ----------------------------------------------------------------- */

const char* tessel_gtk_button_name(const tessel_button* b) {
    return b->label[0] != '\0' ? b->label : b->tooltip[0] != '\0' ? b->tooltip : b->name;
}

const char* tessel_gtk_button_description(const tessel_button* b) {
    const char* name = tessel_gtk_button_name(b);
    /* Compares addresses, not text: with an empty label the name is the tooltip itself, and there
       is nothing to fold. */
    if (b->tooltip[0] == '\0' || b->tooltip == name) return "";
    /* A tooltip that repeats the name, in another case or with spaces
     * around it, says nothing more. */
    char* tooltip = g_strstrip(g_utf8_casefold(b->tooltip, -1));
    char* spoken = g_strstrip(g_utf8_casefold(name, -1));
    const gboolean same = strcmp(tooltip, spoken) == 0;
    /* g_strstrip trims in place and returns the pointer it was given, so these are still the
       starts of the allocations. */
    g_free(tooltip);
    g_free(spoken);
    return same ? "" : b->tooltip;
}

gboolean tessel_gtk_button_shown(const tessel_button* b) { return b->state != StateHidden; }

/* ---- Overflow ------------------------------------------------------------------ */

static int RightOf(const tessel_button* b) { return b->rect.x + b->rect.width; }

int tessel_gtk_visible_width(const tessel_button* buttons, int count, int widthPx, int overflowWidthPx) {
    gboolean fits = TRUE;
    for (int i = 0; i < count && fits; ++i)
        fits = !tessel_gtk_button_shown(&buttons[i]) || RightOf(&buttons[i]) <= widthPx;
    if (fits) return -1;
    /* With widthPx 100, overflowWidthPx 20 and buttons spanning 0-40, 40-90 and 90-130, V starts
       at 80, inside the second, and becomes 40; the first still shows whole. */
    int visible = MAX(widthPx - overflowWidthPx, 0);
    /* Each step moves V left to a button's left edge, so this ends. */
    for (gboolean moved = TRUE; moved;) {
        /* A move can land inside a button this pass has already checked, when rectangles overlap
           or are unsorted, hence another pass. */
        moved = FALSE;
        for (int i = 0; i < count; ++i) {
            const tessel_button* b = &buttons[i];
            if (tessel_gtk_button_shown(b) && b->rect.x < visible && visible < RightOf(b)) {
                visible = MAX(b->rect.x, 0);
                moved = TRUE;
            }
        }
    }
    return visible;
}

gboolean tessel_gtk_button_cut(const tessel_button* b, int visibleWidthPx) {
    /* Without the sign test, -1 would count shown buttons as cut. A right edge exactly at V is not
       cut. */
    return visibleWidthPx >= 0 && tessel_gtk_button_shown(b) && RightOf(b) > visibleWidthPx;
}

/* ---- The palette from a theme ----------------------------------------------------- */

/* c mixed toward target (0 or 0xFF for each channel) by parts in 100. */
static guint32 Mix(guint32 c, guint32 target, int parts) {
    guint32 out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const int from = (int)((c >> shift) & 0xFF), to = (int)((target >> shift) & 0xFF);
        /* The 50 rounds halves away from zero, as the division truncates: 240 toward 255 by 50
           adds 800 / 100 = 8, and 255 toward 0 adds -12800 / 100 = -128, giving 127. */
        out |= (guint32)(from + ((to - from) * parts + (to > from ? 50 : -50)) / 100) << shift;
    }
    return out;
}

void tessel_gtk_palette_from_theme(TesselGtkColorLookup lookup, void* user, tessel_palette* palette) {
    /* ApplyTheme passes an uninitialised palette, so fields the table lacks get their values here. */
    const tessel_palette defaults = TESSEL_PALETTE_INIT;
    *palette = defaults;
    static const struct {
        const char* name;
        size_t offset;
    } named[] = {
        {"theme_bg_color", G_STRUCT_OFFSET(tessel_palette, window)},
        {"theme_fg_color", G_STRUCT_OFFSET(tessel_palette, window_text)},
        {"theme_base_color", G_STRUCT_OFFSET(tessel_palette, base)},
        {"theme_text_color", G_STRUCT_OFFSET(tessel_palette, text)},
        {"theme_bg_color", G_STRUCT_OFFSET(tessel_palette, button_face)},
        {"theme_fg_color", G_STRUCT_OFFSET(tessel_palette, button_text)},
        {"theme_selected_bg_color", G_STRUCT_OFFSET(tessel_palette, highlight)},
        {"theme_selected_fg_color", G_STRUCT_OFFSET(tessel_palette, highlight_text)},
    };
    /* Must finish before the bevels are mixed, since they read palette->window. */
    for (size_t i = 0; i < G_N_ELEMENTS(named); ++i) {
        guint32 rgb = 0;
        if (lookup(user, named[i].name, &rgb)) G_STRUCT_MEMBER(uint32_t, palette, named[i].offset) = rgb & 0xFFFFFF;
    }
    /* The bevels of three-dimensional borders, from the window's colour. */
    palette->light = Mix(palette->window, 0xFFFFFF, 50);
    palette->mid = Mix(palette->window, 0x000000, 25);
    palette->dark = Mix(palette->window, 0x000000, 50);
    palette->shadow = Mix(palette->window, 0x000000, 80);
}
