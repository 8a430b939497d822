/* The widget: a control of the shared surface host, shown from its frame
 * buffer and fed with GTK's pointer events.
 *
 * Sections: the widget's state; calls into the host; frames and size;
 * the overflow; where the widget is on screen; the pointer; the tooltip;
 * the keyboard; what assistive technology sees; the theme; life and death;
 * the public functions. */
#include <math.h>
#include <string.h>

#include "tessel-gtk-private.h"
#include "tessel-gtk-rules.h"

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
    guint viewSource;         /* the idle that tells assistive technology of a change */
    GtkWidget* overflow;      /* the overflow button, a child shown while buttons are cut off */
    gboolean overflowOn;      /* tessel_gtk_widget_set_overflow */
    int allocatedWidthPx;     /* the width GTK gave the widget last, 0 before */
    int visibleWidthPx;       /* how much of the surface shows: -1 all, else V */
    int cutFrom;              /* the first cut-off button's index in the view, count when none */
    GArray* places;           /* tessel_button: the view's rectangles and states, no texts */
    char* lastFocused;        /* the button the keyboard was on last, to come back to */
    gboolean rebuilding;      /* the accessible children are made anew: a focus lost is not the user's */
};

enum { SignalPaletteChanged, SignalCount };
static guint Signals[SignalCount];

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

static gboolean OverflowShown(TesselGtkWidget* self) { return self->visibleWidthPx >= 0; }

/* The surface's pixels up to the visible width (no half buttons), then the
 * overflow button. */
static void Snapshot(GtkWidget* widget, GtkSnapshot* snapshot) {
    TesselGtkWidget* self = TESSEL_GTK_WIDGET(widget);
    CALL_BEGIN(self);
    SyncFrame(self);
    const int shownPx = OverflowShown(self) ? self->visibleWidthPx : self->widthPx;
    gtk_snapshot_push_clip(snapshot, &GRAPHENE_RECT_INIT(0, 0, shownPx, self->heightPx));
    tessel_gtk_append_image(snapshot, self->image, self->widthPx, self->heightPx);
    gtk_snapshot_pop(snapshot);
    if (OverflowShown(self)) gtk_widget_snapshot_child(widget, self->overflow, snapshot);
    CALL_END(self);
}

static void OverflowSize(TesselGtkWidget* self, GtkOrientation orientation, int* minimum, int* natural) {
    *minimum = *natural = 0;
    if (self->overflowOn) gtk_widget_measure(self->overflow, orientation, -1, minimum, natural, NULL, NULL);
}

/* Naturally the control's extent; with the overflow on, as narrow as the
 * overflow button. */
static void Measure(GtkWidget* widget, GtkOrientation orientation, int forSize, int* minimum, int* natural,
                    int* minimumBaseline, int* naturalBaseline) {
    (void)forSize;
    TesselGtkWidget* self = TESSEL_GTK_WIDGET(widget);
    int overflowMinimum = 0, overflowNatural = 0;
    OverflowSize(self, orientation, &overflowMinimum, &overflowNatural);
    if (orientation == GTK_ORIENTATION_HORIZONTAL) {
        *natural = self->widthPx;
        *minimum = self->overflowOn ? MIN(overflowNatural, self->widthPx) : self->widthPx;
    } else {
        *minimum = *natural = MAX(self->heightPx, overflowMinimum);
    }
    *minimumBaseline = *naturalBaseline = -1;
}

static void Fit(TesselGtkWidget* self, gboolean viewChanged);

static void SizeAllocate(GtkWidget* widget, int width, int height, int baseline) {
    (void)baseline;
    TesselGtkWidget* self = TESSEL_GTK_WIDGET(widget);
    self->allocatedWidthPx = width;
    Fit(self, FALSE);
    if (OverflowShown(self)) {
        int minimum = 0, natural = 0;
        OverflowSize(self, GTK_ORIENTATION_HORIZONTAL, &minimum, &natural);
        const GtkAllocation at = {self->visibleWidthPx, 0, natural, height};
        gtk_widget_size_allocate(self->overflow, &at, -1);
    }
    tessel_gtk_access_allocate(widget);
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

/* ---- The overflow ---------------------------------------------------------------
 * Given less width than its toolbar needs, the widget shows the buttons that
 * fit wholly, then the overflow button with the others in its menu; the
 * keyboard skips what is cut (the surface's visible size). Fit follows the
 * width and the buttons: the visible width, the menu, the accessible
 * children and whether the widget is a stop of the focus chain. */

static gboolean ControlAlive(TesselGtkWidget* self) {
    return self->control != NULL && tessel_control_alive(self->control);
}

/* The view's places, kept between its changes: a resize reads no texts. */
static void KeepPlaces(TesselGtkWidget* self, const tessel_button* buttons, int count) {
    g_array_set_size(self->places, 0);
    for (int i = 0; i < count; ++i) {
        tessel_button place = {.name = "", .label = "", .tooltip = "", .state = buttons[i].state};
        place.rect = buttons[i].rect;
        g_array_append_val(self->places, place);
    }
}

static int CutFrom(TesselGtkWidget* self, int visibleWidthPx) {
    const tessel_button* places = (const tessel_button*)(void*)self->places->data;
    for (guint i = 0; i < self->places->len; ++i)
        if (tessel_gtk_button_cut(&places[i], visibleWidthPx)) return (int)i;
    return (int)self->places->len;
}

/* viewChanged: the control's view changed since the last fit (or there was
 * none); otherwise only the width did, and what follows it is made anew
 * only when the buttons cut off change. */
static void Fit(TesselGtkWidget* self, gboolean viewChanged) {
    if (!ControlAlive(self)) return;
    const tessel_button* buttons = NULL;
    int count = 0;
    if (viewChanged) {
        if (tessel_buttons(self->control, &buttons, &count) != TESSEL_OK) count = 0;
        KeepPlaces(self, buttons, count);
    }
    int visible = -1;
    if (self->overflowOn && self->allocatedWidthPx > 0) {
        int minimum = 0, natural = 0;
        OverflowSize(self, GTK_ORIENTATION_HORIZONTAL, &minimum, &natural);
        visible = tessel_gtk_visible_width((const tessel_button*)(void*)self->places->data, (int)self->places->len,
                                           self->allocatedWidthPx, natural);
    }
    if (visible != self->visibleWidthPx) {
        self->visibleWidthPx = visible;
        CALL_BEGIN(self);
        tessel_surface_set_visible_size(self->control, visible, -1);
        CALL_END(self);
        gtk_widget_queue_draw(GTK_WIDGET(self));
        viewChanged = viewChanged || CutFrom(self, visible) != self->cutFrom;
        /* The call may have moved the focus on; the view is read again. */
        if (viewChanged && (!ControlAlive(self) || tessel_buttons(self->control, &buttons, &count) != TESSEL_OK))
            count = 0;
    }
    if (!viewChanged) return;
    self->cutFrom = CutFrom(self, visible);
    if (gtk_widget_get_child_visible(self->overflow) != (visible >= 0)) {
        gtk_widget_set_child_visible(self->overflow, visible >= 0);
        gtk_accessible_update_state(GTK_ACCESSIBLE(self->overflow), GTK_ACCESSIBLE_STATE_HIDDEN, visible < 0, -1);
    }
    tessel_gtk_overflow_update(self->overflow, buttons, count, visible);
    self->rebuilding = TRUE;
    tessel_gtk_access_update(GTK_WIDGET(self), self->overflow, buttons, count, visible);
    self->rebuilding = FALSE;
    gboolean reacts = visible >= 0;
    for (int i = 0; i < count && !reacts; ++i)
        reacts = buttons[i].reacts && !tessel_gtk_button_cut(&buttons[i], visible);
    gtk_widget_set_focusable(GTK_WIDGET(self), reacts);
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
static gboolean Beyond(TesselGtkWidget* self, int x) { return OverflowShown(self) && x >= self->visibleWidthPx; }

/* A place beyond the visible width, where the overflow button is, goes to
 * the control beyond its right edge, where no button is: a press held there
 * is dragged outside, as past the widget's edge. */
static int SurfaceX(TesselGtkWidget* self, int x) {
    return Beyond(self, x) ? self->widthPx + (x - self->visibleWidthPx) : x;
}

static void Move(TesselGtkWidget* self, double x, double y) {
    int sx = Coordinate(x);
    const int sy = Coordinate(y);
    /* Over the overflow button with nothing held the pointer has left the
     * control's part. */
    if (Beyond(self, sx) && self->held == 0) {
        if (self->moved) {
            self->moved = FALSE;
            tessel_surface_leave(self->control);
        }
        return;
    }
    sx = SurfaceX(self, sx);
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
    if (Beyond(self, Coordinate(x)) && self->held == 0) return; /* the overflow button's */
    x = SurfaceX(self, Coordinate(x));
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
    x = SurfaceX(self, Coordinate(x));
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

/* ---- The keyboard ----------------------------------------------------------------------
 * The widget is one stop of its window's focus chain while its open form has
 * a button to focus, and the overflow button the next while it shows. GTK's
 * focus movement (Tab, Shift+Tab) asks the focus vfunc: the control enters
 * at its entry button, or at the button last used when it still reacts,
 * and from its last button says it is done; GTK's own focus is on the
 * focused button's accessible child, so that assistive technology hears of
 * the button. The other keys come from a key controller; a click does not
 * take the focus (as on a tool bar). */

/* Whether GTK's focus is on widget or inside it. */
static gboolean HoldsFocus(GtkWidget* widget) {
    GtkRoot* root = gtk_widget_get_root(widget);
    GtkWidget* focus = root != NULL ? gtk_root_get_focus(root) : NULL;
    return focus != NULL && (focus == widget || gtk_widget_is_ancestor(focus, widget));
}

/* GTK's focus follows the control's: onto the focused button's child. */
static void SyncFocus(TesselGtkWidget* self) {
    const char* focused = tessel_gtk_focused_button(self->control, NULL);
    if (focused == NULL) return;
    g_free(self->lastFocused);
    self->lastFocused = g_strdup(focused);
    GtkWidget* child = tessel_gtk_access_find(GTK_WIDGET(self), self->lastFocused);
    if (child != NULL && !gtk_widget_has_focus(child)) gtk_widget_grab_focus(child);
}

/* Sends a key to the control alone; whether it was used. */
static gboolean SendKeyOnly(TesselGtkWidget* self, const char* name) {
    if (!ControlAlive(self)) return FALSE;
    int used = 0;
    CALL_BEGIN(self);
    Place(self);
    if (tessel_surface_key(self->control, name, &used) != TESSEL_OK) used = 0;
    CALL_END(self);
    return used != 0;
}

static gboolean SendKey(TesselGtkWidget* self, const char* name) {
    g_object_ref(self);
    const gboolean used = SendKeyOnly(self, name);
    SyncFocus(self);
    g_object_unref(self);
    return used;
}

/* Whether the button of that name can take the keyboard's focus. */
static gboolean Reachable(TesselGtkWidget* self, const char* name) {
    const tessel_button* buttons = NULL;
    int count = 0;
    if (name == NULL || !ControlAlive(self) || tessel_buttons(self->control, &buttons, &count) != TESSEL_OK)
        return FALSE;
    for (int i = 0; i < count; ++i)
        if (strcmp(buttons[i].name, name) == 0)
            return buttons[i].reacts && !tessel_gtk_button_cut(&buttons[i], self->visibleWidthPx);
    return FALSE;
}

/* Enters the toolbar by key ("Tab" or "Shift+Tab"), at the button last used
 * when it can still take the focus; whether the toolbar took it. */
static gboolean Enter(TesselGtkWidget* self, const char* key) {
    g_object_ref(self);
    gboolean used = SendKeyOnly(self, key);
    char* last = g_strdup(self->lastFocused);
    if (used && Reachable(self, last)) {
        /* The keys are the one way in: from the first button on to it. */
        const char* at = tessel_gtk_focused_button(self->control, NULL);
        for (int steps = 0; at != NULL && strcmp(at, last) != 0 && steps <= 40; ++steps) {
            if (!SendKeyOnly(self, steps == 0 ? "Home" : "Right")) break;
            at = tessel_gtk_focused_button(self->control, NULL);
        }
    }
    g_free(last);
    SyncFocus(self);
    g_object_unref(self);
    return used;
}

static gboolean FocusOverflow(TesselGtkWidget* self) {
    return OverflowShown(self) && gtk_widget_grab_focus(self->overflow);
}

static gboolean Focus(GtkWidget* widget, GtkDirectionType direction) {
    TesselGtkWidget* self = TESSEL_GTK_WIDGET(widget);
    const gboolean tab = direction == GTK_DIR_TAB_FORWARD || direction == GTK_DIR_TAB_BACKWARD;
    const gboolean forward = direction == GTK_DIR_TAB_FORWARD;
    GtkWidget* child = gtk_widget_get_focus_child(widget);
    if (child != NULL && child == self->overflow && HoldsFocus(child)) {
        /* Within its open menu the focus moves as the menu says; from the
         * overflow button forward goes on, and back comes into the toolbar
         * at its end. */
        if (gtk_widget_child_focus(child, direction)) return TRUE;
        return tab && !forward && Enter(self, "Shift+Tab");
    }
    /* Arrows are the key controller's while the widget has the focus. */
    if (!tab) return HoldsFocus(widget);
    if (HoldsFocus(widget)) {
        if (SendKey(self, forward ? "Tab" : "Shift+Tab")) return TRUE;
        return forward && FocusOverflow(self);
    }
    if (!gtk_widget_get_focusable(widget)) return FALSE;
    /* From the chain's next stop back, the overflow button comes first. */
    if (!forward && FocusOverflow(self)) return TRUE;
    return Enter(self, forward ? "Tab" : "Shift+Tab") || (forward && FocusOverflow(self));
}

/* The program gave the widget the focus: the keyboard enters as by Tab. */
static gboolean GrabFocus(GtkWidget* widget) {
    TesselGtkWidget* self = TESSEL_GTK_WIDGET(widget);
    if (HoldsFocus(widget)) return TRUE;
    if (!gtk_widget_get_focusable(widget)) return FALSE;
    return Enter(self, "Tab") || FocusOverflow(self);
}

static gboolean OnKeyPressed(GtkEventControllerKey* controller, guint keyval, guint keycode, GdkModifierType state,
                             gpointer data) {
    (void)controller;
    (void)keycode;
    TesselGtkWidget* self = data;
    const char* name = tessel_gtk_key_name(keyval);
    if (name == NULL || (state & (GDK_CONTROL_MASK | GDK_ALT_MASK | GDK_SUPER_MASK | GDK_META_MASK)) != 0)
        return FALSE;
    /* Keys in the overflow's open menu are the menu's. */
    GtkRoot* root = gtk_widget_get_root(GTK_WIDGET(self));
    GtkWidget* focus = root != NULL ? gtk_root_get_focus(root) : NULL;
    if (focus != NULL && gtk_widget_get_native(focus) != gtk_widget_get_native(GTK_WIDGET(self))) return FALSE;
    /* On the overflow button Down opens its menu too (Space and Return are
     * the button's own). */
    if (HoldsFocus(self->overflow)) {
        if (strcmp(name, "Down") != 0) return FALSE;
        tessel_gtk_overflow_popup(self->overflow);
        return TRUE;
    }
    int ring = 0;
    const gboolean focused = tessel_gtk_focused_button(self->control, &ring) != NULL;
    /* Escape with the ring already hidden is the window's (a dialog closes). */
    if (keyval == GDK_KEY_Escape && (!focused || !ring)) return FALSE;
    /* Focused without a button (the focus came back from elsewhere): the
     * first key enters, at the button last used. */
    if (!focused) return Enter(self, "Tab");
    return SendKey(self, name);
}

/* The focus went elsewhere (or the window lost it): the button loses it too;
 * the widget remembers it for the keyboard's return. */
static void OnFocusLeave(GtkEventControllerFocus* controller, gpointer data) {
    (void)controller;
    TesselGtkWidget* self = data;
    if (self->rebuilding || !ControlAlive(self)) return;
    CALL_BEGIN(self);
    tessel_surface_focus_out(self->control);
    CALL_END(self);
}

/* ---- What assistive technology sees ------------------------------------------------------
 * A tool bar named "Toolbar" until the program names it, with one child per
 * button (tessel-gtk-access.c), kept up to date from the control's view. */

static gboolean ApplyView(gpointer data) {
    TesselGtkWidget* self = data;
    self->viewSource = 0;
    Fit(self, TRUE);
    /* A form opened elsewhere may have moved the focus; GTK's follows. */
    if (HoldsFocus(GTK_WIDGET(self)) && !HoldsFocus(self->overflow)) SyncFocus(self);
    return G_SOURCE_REMOVE;
}

/* Called once the control's code has returned: the view follows on the main
 * loop. */
static void OnButtonsChanged(void* user) {
    TesselGtkWidget* self = user;
    if (self->viewSource == 0) {
        self->viewSource = g_idle_add_full(G_PRIORITY_DEFAULT, ApplyView, self, NULL);
        g_source_set_name_by_id(self->viewSource, "[tessel-gtk] accessible view");
    }
}

/* ---- The theme ----------------------------------------------------------------------------
 * The palette is the host's (tessel-gtk-theme.c); a change of the widget's
 * style may be a change of theme that no setting told of. */

static void CssChanged(GtkWidget* widget, GtkCssStyleChange* change) {
    GTK_WIDGET_CLASS(tessel_gtk_widget_parent_class)->css_changed(widget, change);
    tessel_gtk_theme_check();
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
    if (self->viewSource != 0) {
        g_source_remove(self->viewSource);
        self->viewSource = 0;
    }
    tessel_gtk_theme_remove_widget(GTK_WIDGET(self));
    if (self->control != NULL) {
        tessel_surface_on_damage(self->control, NULL, NULL);
        tessel_surface_on_popup(self->control, NULL, NULL);
        tessel_on_buttons_changed(self->control, NULL, NULL);
        tessel_control_destroy(self->control);
    }
    if (self->tip != NULL) {
        gtk_widget_unparent(self->tip);
        self->tip = NULL;
    }
    self->rebuilding = TRUE; /* no focus is handed back to a control on its way out */
    tessel_gtk_access_clear(GTK_WIDGET(self));
    if (self->overflow != NULL) {
        gtk_widget_unparent(self->overflow);
        self->overflow = NULL;
    }
    G_OBJECT_CLASS(tessel_gtk_widget_parent_class)->dispose(object);
}

static void Finalize(GObject* object) {
    TesselGtkWidget* self = TESSEL_GTK_WIDGET(object);
    tessel_control_free(self->control);
    self->control = NULL;
    if (self->image != NULL) cairo_surface_destroy(self->image);
    g_free(self->lastFocused);
    g_array_unref(self->places);
    G_OBJECT_CLASS(tessel_gtk_widget_parent_class)->finalize(object);
}

static void tessel_gtk_widget_class_init(TesselGtkWidgetClass* klass) {
    GtkWidgetClass* widgetClass = GTK_WIDGET_CLASS(klass);
    widgetClass->snapshot = Snapshot;
    widgetClass->measure = Measure;
    widgetClass->size_allocate = SizeAllocate;
    widgetClass->realize = Realize;
    widgetClass->unmap = Unmap;
    widgetClass->focus = Focus;
    widgetClass->grab_focus = GrabFocus;
    widgetClass->css_changed = CssChanged;
    G_OBJECT_CLASS(klass)->dispose = Dispose;
    G_OBJECT_CLASS(klass)->finalize = Finalize;
    gtk_widget_class_set_css_name(widgetClass, "tessel-toolbar");
    gtk_widget_class_set_accessible_role(widgetClass, GTK_ACCESSIBLE_ROLE_TOOLBAR);
    /* The theme changed and the host's palette with it: what the control
     * translates as it paints shows the new colours at once; its composed
     * background follows when the program defines its toolbar again. */
    Signals[SignalPaletteChanged] = g_signal_new("palette-changed", G_TYPE_FROM_CLASS(klass), G_SIGNAL_RUN_LAST, 0,
                                                 NULL, NULL, NULL, G_TYPE_NONE, 0);
}

static void tessel_gtk_widget_init(TesselGtkWidget* self) {
    self->scale = 1;
    self->overflowOn = TRUE;
    self->visibleWidthPx = -1;
    self->places = g_array_new(FALSE, TRUE, sizeof(tessel_button));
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
    GtkEventController* keys = gtk_event_controller_key_new();
    g_signal_connect(keys, "key-pressed", G_CALLBACK(OnKeyPressed), self);
    gtk_widget_add_controller(GTK_WIDGET(self), keys);
    GtkEventController* focus = gtk_event_controller_focus_new();
    g_signal_connect(focus, "leave", G_CALLBACK(OnFocusLeave), self);
    gtk_widget_add_controller(GTK_WIDGET(self), focus);
    gtk_widget_set_focus_on_click(GTK_WIDGET(self), FALSE);
    gtk_widget_set_focusable(GTK_WIDGET(self), FALSE);
    gtk_accessible_update_property(GTK_ACCESSIBLE(self), GTK_ACCESSIBLE_PROPERTY_LABEL, "Toolbar", -1);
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
    self->overflow = tessel_gtk_overflow_new(GTK_WIDGET(self));
    gtk_widget_set_parent(self->overflow, GTK_WIDGET(self));
    gtk_widget_set_child_visible(self->overflow, FALSE);
    gtk_accessible_update_state(GTK_ACCESSIBLE(self->overflow), GTK_ACCESSIBLE_STATE_HIDDEN, TRUE, -1);
    tessel_gtk_theme_add_widget(GTK_WIDGET(self));
    tessel_surface_on_damage(control, OnDamage, self);
    tessel_surface_on_popup(control, OnPopup, self);
    tessel_on_buttons_changed(control, OnButtonsChanged, self);
    CALL_BEGIN(self);
    SyncFrame(self);
    CALL_END(self);
    Fit(self, TRUE);
    return GTK_WIDGET(self);
}

tessel_control* tessel_gtk_widget_get_control(GtkWidget* widget) {
    if (widget == NULL || !TESSEL_GTK_IS_WIDGET(widget)) return NULL;
    return TESSEL_GTK_WIDGET(widget)->control;
}

void tessel_gtk_widget_set_overflow(GtkWidget* widget, gboolean overflow) {
    g_return_if_fail(TESSEL_GTK_IS_WIDGET(widget));
    TesselGtkWidget* self = TESSEL_GTK_WIDGET(widget);
    if (self->overflowOn == !!overflow) return;
    self->overflowOn = !!overflow;
    gtk_widget_queue_resize(widget);
}

void tessel_gtk_widget_press(GtkWidget* toolbar, const char* name) {
    TesselGtkWidget* self = TESSEL_GTK_WIDGET(toolbar);
    if (!ControlAlive(self)) return;
    const tessel_value argument = tessel_string(name);
    CALL_BEGIN(self);
    tessel_call(self->control, "PressButton", &argument, 1, NULL);
    CALL_END(self);
}
