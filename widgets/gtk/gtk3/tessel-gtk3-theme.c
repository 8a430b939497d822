/* The theme's colours as the host's palette, for GTK 3.
 *
 * The widgets are the control's container: as the host opens they fill its
 * palette from the theme's named colours and give the window background
 * (TESSEL_WINDOW_BACK_COLOR) as the ambient back colour, so that a toolbar
 * whose BackColor the program leaves alone shows the window's background.
 *
 *   role                     theme colour
 *   window, button_face      theme_bg_color
 *   window_text, button_text theme_fg_color
 *   base                     theme_base_color
 *   text                     theme_text_color
 *   highlight                theme_selected_bg_color
 *   highlight_text           theme_selected_fg_color
 *   light                    the background, half as light again
 *   mid                      the background, a sixth darker
 *   dark                     the background, a third darker (Windows' 0x808080 on 0xC0C0C0)
 *   shadow                   the background, two thirds darker
 *
 * A colour the theme does not name keeps the palette's default. A change of
 * theme or of the dark preference (GtkSettings) reads the colours again; when
 * they differ the palette is set anew (what is translated as it paints shows
 * the new colours at once) and every widget emits "palette-changed", after
 * which the program defines its toolbar again to compose its background in
 * them. */
#include <string.h>

#include "tessel-gtk3-private.h"

static GtkSettings* Watched; /* held while the host is open */
static gulong ThemeHandler, DarkHandler;
static guint ThemeSource;

static uint32_t Channel(double v) { return (uint32_t)CLAMP(v * 255.0 + 0.5, 0.0, 255.0); }

static void Lookup(GtkStyleContext* context, const char* name, uint32_t* rgb) {
    GdkRGBA colour;
    if (gtk_style_context_lookup_color(context, name, &colour))
        *rgb = Channel(colour.red) << 16 | Channel(colour.green) << 8 | Channel(colour.blue);
}

/* Each channel times factor, at most 255; a black background still gets a
 * light that shows. */
static uint32_t Shade(uint32_t rgb, double factor) {
    uint32_t out = 0;
    for (int shift = 16; shift >= 0; shift -= 8) {
        const double v = (double)((rgb >> shift) & 0xFF);
        double shaded = v * factor;
        if (factor > 1 && shaded < v + 0x30) shaded = v + 0x30;
        out |= (uint32_t)CLAMP(shaded + 0.5, 0.0, 255.0) << shift;
    }
    return out;
}

static void ReadTheme(tessel_palette* palette) {
    const tessel_palette defaults = TESSEL_PALETTE_INIT;
    *palette = defaults;
    GdkScreen* screen = gdk_screen_get_default();
    if (screen == NULL) return;
    /* A fresh context for a window: what the theme gives now, nothing cached. */
    GtkWidgetPath* path = gtk_widget_path_new();
    gtk_widget_path_append_type(path, GTK_TYPE_WINDOW);
    gtk_widget_path_iter_set_object_name(path, -1, "window");
    GtkStyleContext* context = gtk_style_context_new();
    gtk_style_context_set_screen(context, screen);
    gtk_style_context_set_path(context, path);
    Lookup(context, "theme_bg_color", &palette->window);
    Lookup(context, "theme_fg_color", &palette->window_text);
    Lookup(context, "theme_base_color", &palette->base);
    Lookup(context, "theme_text_color", &palette->text);
    Lookup(context, "theme_selected_bg_color", &palette->highlight);
    Lookup(context, "theme_selected_fg_color", &palette->highlight_text);
    palette->button_face = palette->window;
    palette->button_text = palette->window_text;
    palette->light = Shade(palette->window, 1.5);
    palette->mid = Shade(palette->window, 5.0 / 6.0);
    palette->dark = Shade(palette->window, 2.0 / 3.0);
    palette->shadow = Shade(palette->window, 1.0 / 3.0);
    g_object_unref(context);
    gtk_widget_path_unref(path);
}

static gboolean ApplyTheme(gpointer data) {
    (void)data;
    ThemeSource = 0;
    tessel_host* host = tessel_gtk_current_host();
    if (host == NULL) return G_SOURCE_REMOVE;
    tessel_palette now, before;
    ReadTheme(&now);
    if (tessel_get_palette(host, &before) != TESSEL_OK || memcmp(&now, &before, sizeof now) == 0)
        return G_SOURCE_REMOVE;
    tessel_set_palette(host, &now);
    tessel_gtk3_widgets_palette_changed();
    return G_SOURCE_REMOVE;
}

/* GtkSettings loads the new theme in its own handler of the notification;
 * the colours are read once the main loop is back, the two settings that
 * often change together read once. */
static void OnSettingChanged(GObject* settings, GParamSpec* spec, gpointer data) {
    (void)settings;
    (void)spec;
    (void)data;
    if (ThemeSource == 0) {
        ThemeSource = g_idle_add_full(G_PRIORITY_DEFAULT, ApplyTheme, NULL, NULL);
        g_source_set_name_by_id(ThemeSource, "[tessel-gtk3] theme");
    }
}

void tessel_gtk_theme_follow(tessel_host* host) {
    tessel_palette palette;
    ReadTheme(&palette);
    tessel_set_palette(host, &palette);
    tessel_set_ambient_back_color(host, TESSEL_WINDOW_BACK_COLOR);
    GtkSettings* settings = gtk_settings_get_default();
    if (settings == NULL || Watched != NULL) return;
    Watched = g_object_ref(settings);
    ThemeHandler = g_signal_connect(settings, "notify::gtk-theme-name", G_CALLBACK(OnSettingChanged), NULL);
    DarkHandler =
        g_signal_connect(settings, "notify::gtk-application-prefer-dark-theme", G_CALLBACK(OnSettingChanged), NULL);
}

void tessel_gtk_theme_stop(void) {
    if (ThemeSource != 0) g_source_remove(ThemeSource);
    ThemeSource = 0;
    if (Watched == NULL) return;
    g_signal_handler_disconnect(Watched, ThemeHandler);
    g_signal_handler_disconnect(Watched, DarkHandler);
    g_clear_object(&Watched);
}
