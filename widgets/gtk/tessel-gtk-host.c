/* The process's one surface host that every widget shares, its timers on the
 * GLib main loop and its message boxes as modal GTK dialogs. One source for
 * GTK 4 and GTK 3: the few calls that differ are the helpers just below.
 *
 * Timers: one g_timeout stands at the earliest due time of the host's timers.
 * The host says when that time changes (a timer started, stopped or ran);
 * that notification may not call into the host, so it only adds an idle
 * that asks for the new time and moves the timeout. With no timer pending
 * nothing is scheduled at all. */
#include "tessel-gtk-private.h"

static tessel_host* SharedHost = NULL;
static guint DueSource = 0;        /* the g_timeout at the next due time */
static guint RescheduleSource = 0; /* the idle that moves it */
static GtkWidget* Calling = NULL;  /* the widget whose call into the host runs */

G_DEFINE_QUARK(tessel-gtk-error-quark, tessel_gtk_error)

/* ---- What GTK 4 and GTK 3 spell differently ------------------------------ */

#if GTK_CHECK_VERSION(4, 0, 0)
/* A gtk_init_check that found no display still counts as initialised: GTK is
 * ready only with a display to show on. */
static gboolean GtkReady(void) { return gtk_is_initialized() && gdk_display_get_default() != NULL; }
static void DestroyWindow(GtkWidget* window) { gtk_window_destroy(GTK_WINDOW(window)); }
static GtkWindow* ToplevelOf(GtkWidget* widget) {
    GtkRoot* root = gtk_widget_get_root(widget);
    return root != NULL && GTK_IS_WINDOW(root) ? GTK_WINDOW(root) : NULL;
}
static GtkWindow* ActiveWindow(void) {
    GListModel* toplevels = gtk_window_get_toplevels();
    GtkWindow* found = NULL;
    for (guint i = 0; found == NULL && i < g_list_model_get_n_items(toplevels); ++i) {
        GtkWindow* window = g_list_model_get_item(toplevels, i);
        if (gtk_window_is_active(window)) found = window;
        g_object_unref(window);
    }
    return found;
}
static void AddStyleClass(GtkWidget* widget, const char* name) { gtk_widget_add_css_class(widget, name); }
#else
/* GTK 3 has no gtk_is_initialized; gtk_init opens the default display. */
static gboolean GtkReady(void) { return gdk_display_get_default() != NULL; }
static void DestroyWindow(GtkWidget* window) { gtk_widget_destroy(window); }
static GtkWindow* ToplevelOf(GtkWidget* widget) {
    GtkWidget* toplevel = gtk_widget_get_toplevel(widget);
    return gtk_widget_is_toplevel(toplevel) && GTK_IS_WINDOW(toplevel) ? GTK_WINDOW(toplevel) : NULL;
}
/* GTK 3 counts a window active only once the window system focused it (with
 * no window manager, perhaps never): failing that, the one window shown. */
static GtkWindow* ActiveWindow(void) {
    GList* toplevels = gtk_window_list_toplevels();
    GtkWindow *found = NULL, *shown = NULL;
    int shownCount = 0;
    for (GList* l = toplevels; found == NULL && l != NULL; l = l->next) {
        GtkWindow* window = GTK_WINDOW(l->data);
        if (gtk_window_is_active(window)) found = window;
        if (gtk_window_get_window_type(window) == GTK_WINDOW_TOPLEVEL && gtk_widget_get_mapped(GTK_WIDGET(window))) {
            shown = window;
            ++shownCount;
        }
    }
    g_list_free(toplevels);
    return found != NULL ? found : shownCount == 1 ? shown : NULL;
}
static void AddStyleClass(GtkWidget* widget, const char* name) {
    gtk_style_context_add_class(gtk_widget_get_style_context(widget), name);
}
#endif

tessel_host* tessel_gtk_current_host(void) { return SharedHost; }

GtkWidget* tessel_gtk_enter(GtkWidget* widget) {
    GtkWidget* previous = Calling;
    Calling = widget;
    return previous;
}

void tessel_gtk_leave(GtkWidget* previous) { Calling = previous; }

static void Reschedule(void);

static gboolean OnDue(gpointer data) {
    (void)data;
    DueSource = 0;
    if (SharedHost != NULL) {
        GtkWidget* previous = tessel_gtk_enter(NULL);
        tessel_run_timers(SharedHost);
        tessel_gtk_leave(previous);
    }
    Reschedule();
    return G_SOURCE_REMOVE;
}

static void Reschedule(void) {
    if (RescheduleSource != 0) {
        g_source_remove(RescheduleSource);
        RescheduleSource = 0;
    }
    if (DueSource != 0) {
        g_source_remove(DueSource);
        DueSource = 0;
    }
    if (SharedHost == NULL) return;
    int pending = 0;
    uint64_t dueMs = 0, nowMs = 0;
    if (tessel_next_timer(SharedHost, &pending, &dueMs) != TESSEL_OK || !pending) return;
    if (tessel_now(SharedHost, &nowMs) != TESSEL_OK) return;
    const uint64_t delayMs = dueMs > nowMs ? dueMs - nowMs : 0;
    DueSource = g_timeout_add_full(G_PRIORITY_DEFAULT, (guint)MIN(delayMs, (uint64_t)G_MAXUINT), OnDue, NULL, NULL);
    g_source_set_name_by_id(DueSource, "[tessel-gtk] timers");
}

static gboolean OnReschedule(gpointer data) {
    (void)data;
    RescheduleSource = 0;
    Reschedule();
    return G_SOURCE_REMOVE;
}

static void OnTimersChanged(void* user) {
    (void)user;
    if (RescheduleSource == 0) {
        RescheduleSource = g_idle_add_full(G_PRIORITY_DEFAULT, OnReschedule, NULL, NULL);
        g_source_set_name_by_id(RescheduleSource, "[tessel-gtk] reschedule");
    }
}

/* ---- Message boxes ------------------------------------------------------ */

static void OnDialogResponse(GtkDialog* dialog, int response, gpointer loop) {
    (void)response;
    (void)loop;
    DestroyWindow(GTK_WIDGET(dialog));
}

static void OnDialogDestroy(GtkWidget* dialog, gpointer loop) {
    (void)dialog;
    g_main_loop_quit((GMainLoop*)loop);
}

/* The window a box belongs to: the toplevel of the widget whose call raised
 * it, else the active window of the application, else none. */
static GtkWindow* OwnerWindow(void) {
    GtkWindow* owner = Calling != NULL ? ToplevelOf(Calling) : NULL;
    return owner != NULL ? owner : ActiveWindow();
}

/* Shows the box as a modal dialog and returns once it is closed, by its
 * button, its close button or the destruction of the window it belongs to.
 * The main loop runs meanwhile, as a modal box lets it: the other widgets
 * keep working. */
static int ShowMessageBox(void* user, const char* text, int* answered) {
    (void)user;
    GtkWindow* owner = OwnerWindow();
    GtkWidget* dialog = gtk_message_dialog_new(owner, GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT,
                                               GTK_MESSAGE_WARNING, GTK_BUTTONS_OK, "%s", text);
    AddStyleClass(dialog, "tessel-message-box");
    GMainLoop* loop = g_main_loop_new(NULL, FALSE);
    g_signal_connect(dialog, "response", G_CALLBACK(OnDialogResponse), loop);
    g_signal_connect(dialog, "destroy", G_CALLBACK(OnDialogDestroy), loop);
    gtk_window_present(GTK_WINDOW(dialog));
    g_main_loop_run(loop);
    g_main_loop_unref(loop);
    *answered = 1;
    return 0;
}

/* ---- The host ----------------------------------------------------------- */

tessel_host* tessel_gtk_host(GError** error) {
    if (SharedHost != NULL) return SharedHost;
    if (!GtkReady()) {
        g_set_error(error, TESSEL_GTK_ERROR, TESSEL_MISUSE,
                    "GTK is not initialised or has no display: call gtk_init (or run a GtkApplication) with a "
                    "display before making a Tessel widget");
        return NULL;
    }
    tessel_host_options options = TESSEL_HOST_OPTIONS_INIT;
    options.backend = TESSEL_SURFACE;
    tessel_host* host = NULL;
    const int rc = tessel_host_open(&options, &host);
    if (rc != TESSEL_OK) {
        g_set_error(error, TESSEL_GTK_ERROR, rc, "cannot open the Tessel host for GTK widgets: %s",
                    tessel_errmsg(NULL));
        return NULL;
    }
    SharedHost = host;
    tessel_on_timers_changed(host, OnTimersChanged, NULL);
    tessel_on_message_box(host, ShowMessageBox, NULL);
    /* The container's colours, before the first control is made. */
    tessel_gtk_theme_start(host);
    return host;
}

void tessel_gtk_shutdown(void) {
    if (SharedHost == NULL) return;
    if (tessel_host_close(SharedHost) != TESSEL_OK) return; /* inside one of its callbacks */
    SharedHost = NULL;
    tessel_gtk_theme_stop();
    Reschedule(); /* removes the sources */
}

/* ---- Frames --------------------------------------------------------------- */

void tessel_gtk_copy_frame(const tessel_frame* frame, int scale, cairo_surface_t** image) {
    if (frame->width <= 0 || frame->height <= 0 || frame->pixels == NULL) return;
    int whole = *image == NULL || cairo_image_surface_get_width(*image) != frame->width ||
                cairo_image_surface_get_height(*image) != frame->height;
    if (whole) {
        if (*image != NULL) cairo_surface_destroy(*image);
        *image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, frame->width, frame->height);
    }
    cairo_surface_set_device_scale(*image, scale, scale);
    cairo_surface_flush(*image);
    unsigned char* target = cairo_image_surface_get_data(*image);
    const int targetStride = cairo_image_surface_get_stride(*image);
    const unsigned char* source = (const unsigned char*)frame->pixels;
    const tessel_rect all = {0, 0, frame->width, frame->height};
    const int count = whole ? 1 : frame->damage_count;
    for (int i = 0; i < count; ++i) {
        const tessel_rect r = whole ? all : frame->damage[i];
        const int x0 = MAX(r.x, 0), y0 = MAX(r.y, 0);
        const int x1 = MIN(r.x + r.width, frame->width), y1 = MIN(r.y + r.height, frame->height);
        if (x0 >= x1 || y0 >= y1) continue;
        for (int y = y0; y < y1; ++y)
            memcpy(target + (size_t)y * targetStride + (size_t)x0 * 4,
                   source + (size_t)y * frame->stride + (size_t)x0 * 4, (size_t)(x1 - x0) * 4);
    }
    cairo_surface_mark_dirty(*image);
}

#if GTK_CHECK_VERSION(4, 0, 0)
void tessel_gtk_append_image(GtkSnapshot* snapshot, cairo_surface_t* image, int widthPx, int heightPx) {
    if (image == NULL) return;
    const graphene_rect_t bounds = GRAPHENE_RECT_INIT(0, 0, widthPx, heightPx);
    cairo_t* cr = gtk_snapshot_append_cairo(snapshot, &bounds);
    cairo_set_source_surface(cr, image, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_paint(cr);
    cairo_destroy(cr);
}
#endif
