/* The theme's colours for the shared host: the palette that the controls'
 * system colours answer from, filled from the theme's named colours before
 * the first control is made and again whenever the theme changes (its name,
 * the dark preference, or a style change a widget notices), after which
 * every widget emits "palette-changed". Only what GTK 3 and GTK 4 both have
 * is used here. */
#include <string.h>

#include "tessel-gtk-private.h"
#include "tessel-gtk-rules.h"

static GtkWidget* Probe = NULL;      /* an unparented widget whose style reads the theme */
static GSList* Widgets = NULL;       /* the live widgets, told of a change */
static guint CheckSource = 0;        /* the idle that reads the theme again */
static gulong ThemeHandler = 0, DarkHandler = 0;

static gboolean LookUp(void* user, const char* name, guint32* rgb) {
    GdkRGBA c;
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    if (!gtk_style_context_lookup_color(gtk_widget_get_style_context(GTK_WIDGET(user)), name, &c)) return FALSE;
    G_GNUC_END_IGNORE_DEPRECATIONS
    const guint32 r = (guint32)(CLAMP(c.red, 0, 1) * 255 + 0.5), g = (guint32)(CLAMP(c.green, 0, 1) * 255 + 0.5),
                  b = (guint32)(CLAMP(c.blue, 0, 1) * 255 + 0.5);
    *rgb = r << 16 | g << 8 | b;
    return TRUE;
}

/* Sets the palette from the theme; whether it changed. */
static gboolean ApplyTheme(void) {
    tessel_host* host = tessel_gtk_current_host();
    if (host == NULL || Probe == NULL) return FALSE;
    tessel_palette now, before;
    tessel_gtk_palette_from_theme(LookUp, Probe, &now);
    if (tessel_get_palette(host, &before) == TESSEL_OK && memcmp(&now, &before, sizeof now) == 0) return FALSE;
    GtkWidget* previous = tessel_gtk_enter(NULL);
    tessel_set_palette(host, &now);
    tessel_gtk_leave(previous);
    return TRUE;
}

static gboolean Check(gpointer data) {
    (void)data;
    CheckSource = 0;
    if (!ApplyTheme()) return G_SOURCE_REMOVE;
    /* A handler may destroy widgets, this one or others: each is held. */
    GSList* told = g_slist_copy_deep(Widgets, (GCopyFunc)(void (*)(void))g_object_ref, NULL);
    for (GSList* w = told; w != NULL; w = w->next)
        if (g_slist_find(Widgets, w->data) != NULL) g_signal_emit_by_name(w->data, "palette-changed");
    g_slist_free_full(told, g_object_unref);
    return G_SOURCE_REMOVE;
}

void tessel_gtk_theme_check(void) {
    if (CheckSource != 0 || Probe == NULL) return;
    /* Before the widgets redraw in the new theme, so that the palette and
     * what they paint agree. */
    CheckSource = g_idle_add_full(G_PRIORITY_HIGH_IDLE, Check, NULL, NULL);
    g_source_set_name_by_id(CheckSource, "[tessel-gtk] theme");
}

static void OnSetting(GObject* settings, GParamSpec* spec, gpointer data) {
    (void)settings;
    (void)spec;
    (void)data;
    tessel_gtk_theme_check();
}

void tessel_gtk_theme_start(tessel_host* host) {
    if (Probe == NULL) Probe = g_object_ref_sink(gtk_label_new(NULL));
    ApplyTheme();
    tessel_set_ambient_back_color(host, TESSEL_WINDOW_BACK_COLOR);
    GtkSettings* settings = gtk_settings_get_default();
    if (settings != NULL && ThemeHandler == 0) {
        ThemeHandler = g_signal_connect(settings, "notify::gtk-theme-name", G_CALLBACK(OnSetting), NULL);
        DarkHandler =
            g_signal_connect(settings, "notify::gtk-application-prefer-dark-theme", G_CALLBACK(OnSetting), NULL);
    }
}

void tessel_gtk_theme_stop(void) {
    GtkSettings* settings = gtk_settings_get_default();
    if (settings != NULL && ThemeHandler != 0) {
        g_signal_handler_disconnect(settings, ThemeHandler);
        g_signal_handler_disconnect(settings, DarkHandler);
    }
    ThemeHandler = DarkHandler = 0;
    if (CheckSource != 0) g_source_remove(CheckSource);
    CheckSource = 0;
    g_clear_object(&Probe);
}

void tessel_gtk_theme_add_widget(GtkWidget* widget) { Widgets = g_slist_append(Widgets, widget); }
void tessel_gtk_theme_remove_widget(GtkWidget* widget) { Widgets = g_slist_remove(Widgets, widget); }
