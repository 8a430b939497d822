/* The widget: a control of the shared surface host, shown from its frame
 * buffer and fed with GTK's pointer events.
 *
 * Sections: the widget's state; calls into the host; frames and size;
 * where the widget is on screen; the pointer; the tooltip; life and death;
 * the public functions. */
#include <math.h>

#include "tessel-gtk-private.h"

#ifdef GDK_WINDOWING_X11
#include <gdk/x11/gdkx.h>
#endif

/* ---- The widget's state ---------------------------------------------------- */

enum { HeldLeft = 1, HeldRight = 2, HeldMiddle = 4 };

struct _TesselGtkWidget {
    GtkWidget parent;
    tessel_control* control;  /* owned; freed when the widget is finalised */
    cairo_surface_t* image;   /* the control's pixels as last read, in device pixels */
    int widthPx, heightPx;    /* the control's logical size */
    int scale;                /* the scale the surface was given */
    unsigned held;            /* the buttons pressed on the widget and not yet released */
    gboolean inside;          /* the pointer is over the widget */
    gboolean moved;           /* the surface has had the move below */
    int lastX, lastY;
    int shift, ctrl;          /* the modifiers last given to the surface */
    gboolean placed;          /* the place below was given to the surface */
    int screenX, screenY, screenWidthPx, screenHeightPx;
    GtkWidget* tip;           /* the tooltip's popover, a child of the widget */
    tessel_popup tipState;    /* as the control last told it */
    guint tipSource;          /* the idle that shows or hides the popover */
};

G_DEFINE_FINAL_TYPE(TesselGtkWidget, tessel_gtk_widget, GTK_TYPE_WIDGET)

/* ---- Calls into the host ------------------------------------------------------
 * Every call that may run the control's code (and so event callbacks and
 * message boxes) keeps a reference to the widget across it: a callback may
 * destroy the widget's window, and the widget must outlive the call. */

#define CALL_BEGIN(self)                                             \
    g_object_ref(self);                                              \
    GtkWidget* previousCaller = tessel_gtk_enter(GTK_WIDGET(self))
#define CALL_END(self)                 \
    tessel_gtk_leave(previousCaller); \
    g_object_unref(self)

/* ---- Frames and size --------------------------------------------------------- */

/* Reads the control's frame and copies what changed into the widget's image;
 * asks GTK for a new layout when the control's size changed. */
static void SyncFrame(TesselGtkWidget* self) {
    if (self->control == NULL || !tessel_control_alive(self->control)) return;
    tessel_frame frame;
    if (tessel_surface_read(self->control, &frame) != TESSEL_OK) return;
    tessel_gtk_copy_frame(&frame, self->scale, &self->image);
    const int widthPx = frame.width / self->scale, heightPx = frame.height / self->scale;
    if (widthPx != self->widthPx || heightPx != self->heightPx) {
        self->widthPx = widthPx;
        self->heightPx = heightPx;
        gtk_widget_queue_resize(GTK_WIDGET(self));
    }
}

static void Snapshot(GtkWidget* widget, GtkSnapshot* snapshot) {
    TesselGtkWidget* self = TESSEL_GTK_WIDGET(widget);
    CALL_BEGIN(self);
    SyncFrame(self);
    if (self->image != NULL) {
        const graphene_rect_t bounds = GRAPHENE_RECT_INIT(0, 0, self->widthPx, self->heightPx);
        cairo_t* cr = gtk_snapshot_append_cairo(snapshot, &bounds);
        cairo_set_source_surface(cr, self->image, 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
        cairo_paint(cr);
        cairo_destroy(cr);
    }
    CALL_END(self);
}

static void Measure(GtkWidget* widget, GtkOrientation orientation, int forSize, int* minimum, int* natural,
                    int* minimumBaseline, int* naturalBaseline) {
    (void)forSize;
    TesselGtkWidget* self = TESSEL_GTK_WIDGET(widget);
    *minimum = *natural = orientation == GTK_ORIENTATION_HORIZONTAL ? self->widthPx : self->heightPx;
    *minimumBaseline = *naturalBaseline = -1;
}

static void SizeAllocate(GtkWidget* widget, int width, int height, int baseline) {
    (void)width;
    (void)height;
    (void)baseline;
    TesselGtkWidget* self = TESSEL_GTK_WIDGET(widget);
    if (self->tip != NULL) gtk_popover_present(GTK_POPOVER(self->tip));
}

/* Called inside the host's calls: only schedules. */
static void OnDamage(void* user) { gtk_widget_queue_draw(GTK_WIDGET(user)); }

/* The scale of GTK's rendering goes to the surface, so that the frame buffer
 * is in the window's device pixels (at most 4, the surface's largest). */
static void SyncScale(TesselGtkWidget* self) {
    const int scale = CLAMP(gtk_widget_get_scale_factor(GTK_WIDGET(self)), 1, 4);
    if (scale == self->scale || self->control == NULL) return;
    CALL_BEGIN(self);
    if (tessel_surface_set_scale(self->control, scale) == TESSEL_OK) self->scale = scale;
    CALL_END(self);
    gtk_widget_queue_draw(GTK_WIDGET(self));
}

static void OnScaleFactor(GObject* object, GParamSpec* spec, gpointer data) {
    (void)spec;
    (void)data;
    SyncScale(TESSEL_GTK_WIDGET(object));
}

/* ---- Where the widget is on screen ----------------------------------------------
 * The control places its tooltip against the screen's edges, so it is told
 * where the widget's corner is on the screen and how large the monitor is.
 * GTK 4 knows a window's position only on X11; elsewhere the window's own
 * corner counts as the screen's, which still puts the tooltip in the right
 * place beside the button (the popover is placed relative to the widget). */

static void Place(TesselGtkWidget* self) {
    GtkWidget* widget = GTK_WIDGET(self);
    GtkNative* native = gtk_widget_get_native(widget);
    if (native == NULL || self->control == NULL) return;
    GdkSurface* surface = gtk_native_get_surface(native);
    if (surface == NULL) return;
    double nativeX = 0, nativeY = 0, widgetX = 0, widgetY = 0;
    gtk_native_get_surface_transform(native, &nativeX, &nativeY);
    if (!gtk_widget_translate_coordinates(widget, GTK_WIDGET(native), 0, 0, &widgetX, &widgetY)) return;
    int surfaceX = 0, surfaceY = 0;
#ifdef GDK_WINDOWING_X11
    if (GDK_IS_X11_SURFACE(surface)) {
        Display* display = gdk_x11_display_get_xdisplay(gdk_surface_get_display(surface));
        Window child = 0;
        const int scale = gdk_surface_get_scale_factor(surface);
        XTranslateCoordinates(display, gdk_x11_surface_get_xid(surface), DefaultRootWindow(display), 0, 0,
                              &surfaceX, &surfaceY, &child);
        surfaceX /= scale;
        surfaceY /= scale;
    }
#endif
    int screenWidthPx = 1024, screenHeightPx = 768;
    GdkMonitor* monitor = gdk_display_get_monitor_at_surface(gdk_surface_get_display(surface), surface);
    if (monitor != NULL) {
        GdkRectangle geometry;
        gdk_monitor_get_geometry(monitor, &geometry);
        screenWidthPx = geometry.x + geometry.width;
        screenHeightPx = geometry.y + geometry.height;
    }
    const int x = surfaceX + (int)lround(nativeX + widgetX), y = surfaceY + (int)lround(nativeY + widgetY);
    if (self->placed && x == self->screenX && y == self->screenY && screenWidthPx == self->screenWidthPx &&
        screenHeightPx == self->screenHeightPx)
        return;
    self->placed = TRUE;
    self->screenX = x;
    self->screenY = y;
    self->screenWidthPx = screenWidthPx;
    self->screenHeightPx = screenHeightPx;
    tessel_surface_place(self->control, x, y, screenWidthPx, screenHeightPx);
}

/* ---- The pointer ----------------------------------------------------------------
 * Moves and leaving come from a motion controller, presses and releases from
 * a click gesture for every button, which holds the pointer from the press
 * to the release wherever the release happens. Every press the control saw
 * gets its release. */

static void SyncModifiers(TesselGtkWidget* self, GdkModifierType state) {
    const int shift = (state & GDK_SHIFT_MASK) != 0, ctrl = (state & GDK_CONTROL_MASK) != 0;
    if (shift == self->shift && ctrl == self->ctrl) return;
    self->shift = shift;
    self->ctrl = ctrl;
    tessel_surface_modifiers(self->control, shift, ctrl);
}

static int Coordinate(double v) { return (int)floor(v); }

/* GTK may report the pointer again where it already was (an enter and then
 * a motion at the same point); the control hears of each place once, as a
 * window system reports moves. */
static void Move(TesselGtkWidget* self, double x, double y) {
    const int sx = Coordinate(x), sy = Coordinate(y);
    if (self->moved && sx == self->lastX && sy == self->lastY) return;
    self->moved = TRUE;
    self->lastX = sx;
    self->lastY = sy;
    tessel_surface_move(self->control, sx, sy);
}

static void OnEnter(GtkEventControllerMotion* motion, double x, double y, gpointer data) {
    TesselGtkWidget* self = data;
    if (self->control == NULL) return;
    self->inside = TRUE;
    CALL_BEGIN(self);
    Place(self);
    SyncModifiers(self, gtk_event_controller_get_current_event_state(GTK_EVENT_CONTROLLER(motion)));
    Move(self, x, y);
    CALL_END(self);
}

static void OnMotion(GtkEventControllerMotion* motion, double x, double y, gpointer data) {
    TesselGtkWidget* self = data;
    if (self->control == NULL) return;
    CALL_BEGIN(self);
    SyncModifiers(self, gtk_event_controller_get_current_event_state(GTK_EVENT_CONTROLLER(motion)));
    Move(self, x, y);
    CALL_END(self);
}

static void OnLeave(GtkEventControllerMotion* motion, gpointer data) {
    (void)motion;
    TesselGtkWidget* self = data;
    self->inside = FALSE;
    /* While a button holds the pointer the control keeps it; the release
     * tells it of the leaving. */
    if (self->control == NULL || self->held != 0) return;
    self->moved = FALSE;
    CALL_BEGIN(self);
    tessel_surface_leave(self->control);
    CALL_END(self);
}

static int ButtonOf(guint gdkButton, unsigned* bit) {
    switch (gdkButton) {
    case GDK_BUTTON_PRIMARY: *bit = HeldLeft; return TESSEL_LEFT;
    case GDK_BUTTON_SECONDARY: *bit = HeldRight; return TESSEL_RIGHT;
    case GDK_BUTTON_MIDDLE: *bit = HeldMiddle; return TESSEL_MIDDLE;
    default: *bit = 0; return -1;
    }
}

static void Press(TesselGtkWidget* self, guint gdkButton, double x, double y, GdkModifierType state) {
    unsigned bit = 0;
    const int button = ButtonOf(gdkButton, &bit);
    if (button < 0 || self->control == NULL || (self->held & bit) != 0) return;
    self->held |= bit;
    self->moved = TRUE;
    self->lastX = Coordinate(x);
    self->lastY = Coordinate(y);
    CALL_BEGIN(self);
    Place(self);
    SyncModifiers(self, state);
    tessel_surface_down(self->control, Coordinate(x), Coordinate(y), button);
    CALL_END(self);
}

static void Release(TesselGtkWidget* self, guint gdkButton, double x, double y, GdkModifierType state) {
    unsigned bit = 0;
    const int button = ButtonOf(gdkButton, &bit);
    if (button < 0 || self->control == NULL || (self->held & bit) == 0) return;
    self->held &= ~bit;
    self->lastX = Coordinate(x);
    self->lastY = Coordinate(y);
    CALL_BEGIN(self);
    SyncModifiers(self, state);
    tessel_surface_up(self->control, Coordinate(x), Coordinate(y), button);
    if (self->held == 0 && !self->inside) {
        self->moved = FALSE;
        tessel_surface_leave(self->control);
    }
    CALL_END(self);
}

static void OnPressed(GtkGestureClick* gesture, int count, double x, double y, gpointer data) {
    (void)count;
    GtkEventController* controller = GTK_EVENT_CONTROLLER(gesture);
    Press(data, gtk_gesture_single_get_current_button(GTK_GESTURE_SINGLE(gesture)), x, y,
          gtk_event_controller_get_current_event_state(controller));
}

static void OnReleased(GtkGestureClick* gesture, int count, double x, double y, gpointer data) {
    (void)count;
    GtkEventController* controller = GTK_EVENT_CONTROLLER(gesture);
    Release(data, gtk_gesture_single_get_current_button(GTK_GESTURE_SINGLE(gesture)), x, y,
            gtk_event_controller_get_current_event_state(controller));
}

/* Another gesture (a scrolled window's, say) took the press away: the
 * control hears of the release where the pointer was last, so that no
 * button stays held. */
static void OnCancel(GtkGesture* gesture, GdkEventSequence* sequence, gpointer data) {
    (void)sequence;
    TesselGtkWidget* self = data;
    Release(self, gtk_gesture_single_get_current_button(GTK_GESTURE_SINGLE(gesture)), self->lastX, self->lastY,
            (GdkModifierType)((self->shift ? GDK_SHIFT_MASK : 0) | (self->ctrl ? GDK_CONTROL_MASK : 0)));
}

/* ---- The tooltip ------------------------------------------------------------------ */

static gboolean ApplyTip(gpointer data) {
    TesselGtkWidget* self = data;
    self->tipSource = 0;
    if (self->tip == NULL) return G_SOURCE_REMOVE;
    const tessel_popup* p = &self->tipState;
    if (p->visible && p->width > 0 && p->height > 0)
        tessel_gtk_tip_show(self->tip, p->x - self->screenX, p->y - self->screenY, p->width, p->height);
    else
        tessel_gtk_tip_hide(self->tip);
    return G_SOURCE_REMOVE;
}

/* Called inside the host's calls: keeps the state and schedules. */
static void OnPopup(void* user, const tessel_popup* popup) {
    TesselGtkWidget* self = user;
    self->tipState = *popup;
    if (self->tip != NULL) tessel_gtk_tip_redraw(self->tip);
    if (self->tipSource == 0) {
        self->tipSource = g_idle_add_full(G_PRIORITY_DEFAULT, ApplyTip, self, NULL);
        g_source_set_name_by_id(self->tipSource, "[tessel-gtk] tooltip");
    }
}

/* ---- Life and death ------------------------------------------------------------------ */

/* Unmapped (its window hidden or closed): the tooltip goes and the pointer
 * has left. */
static void Unmap(GtkWidget* widget) {
    TesselGtkWidget* self = TESSEL_GTK_WIDGET(widget);
    if (self->tip != NULL) tessel_gtk_tip_hide(self->tip);
    if (self->control != NULL && (self->inside || self->held != 0)) {
        self->inside = FALSE;
        self->held = 0;
        self->moved = FALSE;
        CALL_BEGIN(self);
        tessel_surface_leave(self->control);
        CALL_END(self);
    }
    GTK_WIDGET_CLASS(tessel_gtk_widget_parent_class)->unmap(widget);
}

static void Realize(GtkWidget* widget) {
    GTK_WIDGET_CLASS(tessel_gtk_widget_parent_class)->realize(widget);
    SyncScale(TESSEL_GTK_WIDGET(widget));
}

/* The control goes now, or, when the widget is disposed inside one of the
 * control's own events, once the control's code has returned. The handle
 * stays until finalize, for calls still on the stack. */
static void Dispose(GObject* object) {
    TesselGtkWidget* self = TESSEL_GTK_WIDGET(object);
    if (self->tipSource != 0) {
        g_source_remove(self->tipSource);
        self->tipSource = 0;
    }
    if (self->control != NULL) {
        tessel_surface_on_damage(self->control, NULL, NULL);
        tessel_surface_on_popup(self->control, NULL, NULL);
        tessel_control_destroy(self->control);
    }
    if (self->tip != NULL) {
        gtk_widget_unparent(self->tip);
        self->tip = NULL;
    }
    G_OBJECT_CLASS(tessel_gtk_widget_parent_class)->dispose(object);
}

static void Finalize(GObject* object) {
    TesselGtkWidget* self = TESSEL_GTK_WIDGET(object);
    tessel_control_free(self->control);
    self->control = NULL;
    if (self->image != NULL) cairo_surface_destroy(self->image);
    G_OBJECT_CLASS(tessel_gtk_widget_parent_class)->finalize(object);
}

static void tessel_gtk_widget_class_init(TesselGtkWidgetClass* klass) {
    GtkWidgetClass* widgetClass = GTK_WIDGET_CLASS(klass);
    widgetClass->snapshot = Snapshot;
    widgetClass->measure = Measure;
    widgetClass->size_allocate = SizeAllocate;
    widgetClass->realize = Realize;
    widgetClass->unmap = Unmap;
    G_OBJECT_CLASS(klass)->dispose = Dispose;
    G_OBJECT_CLASS(klass)->finalize = Finalize;
    gtk_widget_class_set_css_name(widgetClass, "tessel-toolbar");
}

static void tessel_gtk_widget_init(TesselGtkWidget* self) {
    self->scale = 1;
    GtkEventController* motion = gtk_event_controller_motion_new();
    g_signal_connect(motion, "enter", G_CALLBACK(OnEnter), self);
    g_signal_connect(motion, "motion", G_CALLBACK(OnMotion), self);
    g_signal_connect(motion, "leave", G_CALLBACK(OnLeave), self);
    gtk_widget_add_controller(GTK_WIDGET(self), motion);
    GtkGesture* click = gtk_gesture_click_new();
    gtk_gesture_single_set_button(GTK_GESTURE_SINGLE(click), 0); /* every button */
    g_signal_connect(click, "pressed", G_CALLBACK(OnPressed), self);
    g_signal_connect(click, "released", G_CALLBACK(OnReleased), self);
    g_signal_connect(click, "cancel", G_CALLBACK(OnCancel), self);
    gtk_widget_add_controller(GTK_WIDGET(self), GTK_EVENT_CONTROLLER(click));
    g_signal_connect(self, "notify::scale-factor", G_CALLBACK(OnScaleFactor), NULL);
}

/* ---- The public functions -------------------------------------------------------- */

GtkWidget* tessel_gtk_widget_new(const tessel_control_options* options, GError** error) {
    tessel_host* host = tessel_gtk_host(error);
    if (host == NULL) return NULL;
    tessel_control_options chosen = TESSEL_CONTROL_OPTIONS_INIT;
    if (options != NULL) chosen = *options;
    chosen.x = 0;
    chosen.y = 0;
    tessel_control* control = NULL;
    const int rc = tessel_control_create(host, &chosen, &control);
    if (rc != TESSEL_OK) {
        g_set_error(error, TESSEL_GTK_ERROR, rc, "cannot make the Tessel control: %s", tessel_errmsg(host));
        return NULL;
    }
    TesselGtkWidget* self = g_object_new(TESSEL_GTK_TYPE_WIDGET, NULL);
    self->control = control;
    self->tip = tessel_gtk_tip_new(control);
    gtk_widget_set_parent(self->tip, GTK_WIDGET(self));
    tessel_surface_on_damage(control, OnDamage, self);
    tessel_surface_on_popup(control, OnPopup, self);
    CALL_BEGIN(self);
    SyncFrame(self);
    CALL_END(self);
    return GTK_WIDGET(self);
}

tessel_control* tessel_gtk_widget_get_control(GtkWidget* widget) {
    if (widget == NULL || !TESSEL_GTK_IS_WIDGET(widget)) return NULL;
    return TESSEL_GTK_WIDGET(widget)->control;
}
