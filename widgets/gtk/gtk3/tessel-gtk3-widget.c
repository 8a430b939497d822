/* The GTK 3 widget: a control of the shared surface host, drawn from its
 * frame buffer through cairo, fed with GTK's pointer and key events, with
 * an overflow button as its one (internal) child.
 *
 * Sections: the widget's state; calls into the host; frames and drawing;
 * size and the overflow; where the widget is on screen; the pointer; the
 * tooltip; the keyboard; the buttons as last read; life and death; what the
 * other files ask; the public functions. */
#include <math.h>
#include <string.h>

#include "tessel-gtk3-private.h"

/* ---- The widget's state ------------------------------------------------------ */

enum { HeldLeft = 1, HeldRight = 2, HeldMiddle = 4 };

struct _TesselGtkWidget {
    GtkContainer parent;
    tessel_control* control;  /* owned; freed when the widget is finalised */
    cairo_surface_t* image;   /* the control's pixels as last read, in device pixels */
    int widthPx, heightPx;    /* the control's logical size */
    int scale;                /* the scale the surface was given */
    unsigned held;            /* the buttons pressed on the widget and not yet released */
    gboolean inside;          /* the pointer is over the shown part of the surface */
    gboolean moved;           /* the surface has had the move below */
    int lastX, lastY;
    int shift, ctrl;          /* the modifiers last given to the surface */
    gboolean placed;          /* the place below was given to the surface */
    int screenX, screenY, screenWidthPx, screenHeightPx;
    GtkWidget* tip;           /* the tooltip's popup window */
    tessel_popup tipState;    /* as the control last told it */
    guint tipSource;          /* the idle that shows or hides the popup */
    guint frameSource;        /* the idle that reads the frame and queues its damage */
    guint viewSource;         /* the idle that reads the buttons again */
    guint focusSource;        /* the idle that tells of the focused button */
    gboolean overflowOn;      /* tessel_gtk_widget_set_overflow */
    GtkWidget* overflow;      /* the overflow button; child-visible while buttons are cut */
    gboolean allocated;       /* GTK gave the widget its size */
    int visibleWidth;         /* how much of the surface shows; -1 all of it */
    int toldVisibleWidth;     /* what the surface was last told */
    tessel_button* buttons;   /* the open form's buttons as last read, texts owned */
    int buttonCount;
    char* focused;            /* the focused button while the widget has GTK's focus */
    char* lastUsed;           /* the button the keyboard was last on, to come back to */
};

G_DEFINE_FINAL_TYPE(TesselGtkWidget, tessel_gtk_widget, GTK_TYPE_CONTAINER)


static gboolean Alive(TesselGtkWidget* self) { return self->control != NULL && tessel_control_alive(self->control); }

/* ---- Calls into the host --------------------------------------------------------
 * Every call that may run the control's code (and so event callbacks and
 * message boxes) keeps a reference to the widget across it: a callback may
 * destroy the widget's window, and the widget must outlive the call. */

#define CALL_BEGIN(self)                                             \
    g_object_ref(self);                                              \
    GtkWidget* previousCaller = tessel_gtk_enter(GTK_WIDGET(self))
#define CALL_END(self)                 \
    tessel_gtk_leave(previousCaller); \
    g_object_unref(self)

/* ---- Frames and drawing -----------------------------------------------------------
 * The control says when it has something new (inside its own calls, where
 * nothing may call back); an idle ahead of GTK's redraw then reads the frame,
 * copies the damaged rectangles and queues exactly those for drawing. The
 * "draw" handler paints the image as it stands, up to the visible width. */

static void QueueDamage(TesselGtkWidget* self, const tessel_rect* r) {
    const int s = self->scale;
    const int x0 = r->x / s, y0 = r->y / s;
    const int x1 = (r->x + r->width + s - 1) / s, y1 = (r->y + r->height + s - 1) / s;
    if (x1 > x0 && y1 > y0) gtk_widget_queue_draw_area(GTK_WIDGET(self), x0, y0, x1 - x0, y1 - y0);
}

static void SyncFrame(TesselGtkWidget* self) {
    if (!Alive(self)) return;
    tessel_frame frame;
    if (tessel_surface_read(self->control, &frame) != TESSEL_OK || frame.width <= 0 || frame.height <= 0) return;
    const gboolean whole = self->image == NULL || cairo_image_surface_get_width(self->image) != frame.width ||
                           cairo_image_surface_get_height(self->image) != frame.height;
    tessel_gtk_copy_frame(&frame, self->scale, &self->image);
    const int widthPx = frame.width / self->scale, heightPx = frame.height / self->scale;
    if (widthPx != self->widthPx || heightPx != self->heightPx) {
        self->widthPx = widthPx;
        self->heightPx = heightPx;
        gtk_widget_queue_resize(GTK_WIDGET(self));
    }
    if (whole)
        gtk_widget_queue_draw(GTK_WIDGET(self));
    else
        for (int i = 0; i < frame.damage_count; ++i) QueueDamage(self, &frame.damage[i]);
}

static gboolean ReadFrame(gpointer data) {
    TesselGtkWidget* self = data;
    self->frameSource = 0;
    CALL_BEGIN(self);
    SyncFrame(self);
    CALL_END(self);
    return G_SOURCE_REMOVE;
}

/* Called inside the host's calls: only schedules. */
static void OnDamage(void* user) {
    TesselGtkWidget* self = user;
    if (self->frameSource == 0) {
        /* Ahead of GDK's redraw (GDK_PRIORITY_REDRAW), behind its resize. */
        self->frameSource = g_idle_add_full(G_PRIORITY_HIGH_IDLE + 15, ReadFrame, self, NULL);
        g_source_set_name_by_id(self->frameSource, "[tessel-gtk3] frame");
    }
}

static int ShownWidth(TesselGtkWidget* self) {
    return self->visibleWidth < 0 ? self->widthPx : MIN(self->visibleWidth, self->widthPx);
}

static gboolean Draw(GtkWidget* widget, cairo_t* cr) {
    TesselGtkWidget* self = TESSEL_GTK_WIDGET(widget);
    if (self->image != NULL) {
        cairo_save(cr);
        cairo_rectangle(cr, 0, 0, ShownWidth(self), self->heightPx);
        cairo_clip(cr);
        cairo_set_source_surface(cr, self->image, 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
        cairo_paint(cr);
        cairo_restore(cr);
    }
    return GTK_WIDGET_CLASS(tessel_gtk_widget_parent_class)->draw(widget, cr); /* the overflow button */
}

/* The scale of GTK's rendering goes to the surface, so that the frame buffer
 * is in the window's device pixels (at most 4, the surface's largest). */
static void SyncScale(TesselGtkWidget* self) {
    const int scale = CLAMP(gtk_widget_get_scale_factor(GTK_WIDGET(self)), 1, 4);
    if (scale == self->scale || !Alive(self)) return;
    CALL_BEGIN(self);
    if (tessel_surface_set_scale(self->control, scale) == TESSEL_OK) self->scale = scale;
    SyncFrame(self);
    CALL_END(self);
    gtk_widget_queue_draw(GTK_WIDGET(self));
}

static void OnScaleFactor(GObject* object, GParamSpec* spec, gpointer data) {
    (void)spec;
    (void)data;
    SyncScale(TESSEL_GTK_WIDGET(object));
}

/* ---- Size and the overflow ----------------------------------------------------------
 * The natural size is the control's extent. With the overflow on, the
 * minimum width is the overflow button's; given less than the toolbar needs
 * the widget shows the surface up to the visible width V, the largest width
 * no more than its own width less the button's that cuts no shown button in
 * half, and the overflow button right after it, whose menu holds the buttons
 * beyond V. The surface is told V so that the keyboard skips what is cut. */

static int OverflowWidth(TesselGtkWidget* self, int* minimum) {
    int min = 0, natural = 0;
    gtk_widget_get_preferred_width(self->overflow, &min, &natural);
    if (minimum != NULL) *minimum = min;
    return natural;
}

static void GetPreferredWidth(GtkWidget* widget, int* minimum, int* natural) {
    TesselGtkWidget* self = TESSEL_GTK_WIDGET(widget);
    *natural = self->widthPx;
    *minimum = self->overflowOn && self->overflow != NULL ? MIN(OverflowWidth(self, NULL), self->widthPx)
                                                          : self->widthPx;
}

static void GetPreferredHeight(GtkWidget* widget, int* minimum, int* natural) {
    *minimum = *natural = TESSEL_GTK_WIDGET(widget)->heightPx;
}

static GtkSizeRequestMode GetRequestMode(GtkWidget* widget) {
    (void)widget;
    return GTK_SIZE_REQUEST_CONSTANT_SIZE;
}

/* V for a widget width (-1: everything fits, or the overflow is off). */
static int VisibleWidthFor(TesselGtkWidget* self, int width) {
    if (!self->overflowOn || self->overflow == NULL) return -1;
    return tessel_gtk_visible_width(self->buttons, self->buttonCount, width, OverflowWidth(self, NULL));
}

/* Places the overflow button and tells the surface, the menu and assistive
 * technology what shows; they hear of it when the visible width changed or
 * the buttons did. */
static void Layout(TesselGtkWidget* self, gboolean buttonsChanged) {
    if (self->overflow == NULL || !self->allocated) return;
    GtkAllocation a;
    gtk_widget_get_allocation(GTK_WIDGET(self), &a);
    const int visible = VisibleWidthFor(self, a.width);
    gtk_widget_set_child_visible(self->overflow, visible >= 0);
    if (visible >= 0) {
        int minWidth = 0, minHeight = 0, naturalHeight = 0;
        const int naturalWidth = OverflowWidth(self, &minWidth);
        gtk_widget_get_preferred_height(self->overflow, &minHeight, &naturalHeight);
        GtkAllocation button = {visible, 0, MAX(minWidth, MIN(naturalWidth, a.width - visible)), MAX(a.height, minHeight)};
        button.y = (a.height - button.height) / 2;
        gtk_widget_size_allocate(self->overflow, &button);
    }
    const gboolean changed = buttonsChanged || visible != self->visibleWidth;
    self->visibleWidth = visible;
    if (visible != self->toldVisibleWidth && Alive(self)) {
        self->toldVisibleWidth = visible;
        CALL_BEGIN(self);
        tessel_surface_set_visible_size(self->control, visible, -1);
        CALL_END(self);
    }
    if (changed) {
        tessel_gtk_overflow_update(self->overflow, self->buttons, self->buttonCount, visible);
        tessel_gtk3_accessible_update(self);
        gtk_widget_queue_draw(GTK_WIDGET(self));
    }
}

static void SizeAllocate(GtkWidget* widget, GtkAllocation* allocation) {
    TesselGtkWidget* self = TESSEL_GTK_WIDGET(widget);
    gtk_widget_set_allocation(widget, allocation);
    if (gtk_widget_get_realized(widget))
        gdk_window_move_resize(gtk_widget_get_window(widget), allocation->x, allocation->y, allocation->width,
                               allocation->height);
    self->allocated = TRUE;
    Layout(self, FALSE);
}

/* ---- Where the widget is on screen ---------------------------------------------
 * The control places its tooltip against the screen's edges, so it is told
 * where the widget's corner is on the screen and how large the monitor is. */

static void Place(TesselGtkWidget* self) {
    GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(self));
    if (window == NULL || !Alive(self)) return;
    int x = 0, y = 0;
    gdk_window_get_origin(window, &x, &y);
    int screenWidthPx = 1024, screenHeightPx = 768;
    GdkMonitor* monitor = gdk_display_get_monitor_at_window(gdk_window_get_display(window), window);
    if (monitor != NULL) {
        GdkRectangle geometry;
        gdk_monitor_get_geometry(monitor, &geometry);
        screenWidthPx = geometry.x + geometry.width;
        screenHeightPx = geometry.y + geometry.height;
    }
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

/* ---- The pointer ------------------------------------------------------------------
 * The widget's own window gets the pointer; a press holds it (GTK's implicit
 * grab) until the release, wherever that happens. Only the shown part of the
 * surface counts as inside: the overflow button and the width beyond it are
 * outside, where no cut-off button may light up. Every press the control
 * saw gets its release. */

static void SyncModifiers(TesselGtkWidget* self, GdkModifierType state) {
    const int shift = (state & GDK_SHIFT_MASK) != 0, ctrl = (state & GDK_CONTROL_MASK) != 0;
    if (shift == self->shift && ctrl == self->ctrl) return;
    self->shift = shift;
    self->ctrl = ctrl;
    tessel_surface_modifiers(self->control, shift, ctrl);
}

static int Coordinate(double v) { return (int)floor(v); }

static gboolean Over(TesselGtkWidget* self, double x, double y) {
    GtkAllocation a;
    gtk_widget_get_allocation(GTK_WIDGET(self), &a);
    return x >= 0 && y >= 0 && x < MIN(ShownWidth(self), a.width) && y < MIN(self->heightPx, a.height);
}

/* The control hears of each place once, as a window system reports moves. */
static void Move(TesselGtkWidget* self, double x, double y) {
    const int sx = Coordinate(x), sy = Coordinate(y);
    if (self->moved && sx == self->lastX && sy == self->lastY) return;
    self->moved = TRUE;
    self->lastX = sx;
    self->lastY = sy;
    tessel_surface_move(self->control, sx, sy);
}

static void Leave(TesselGtkWidget* self) {
    self->inside = FALSE;
    if (!self->moved || self->held != 0) return; /* a held button keeps the pointer until its release */
    self->moved = FALSE;
    tessel_surface_leave(self->control);
}

static void Track(TesselGtkWidget* self, double x, double y, GdkModifierType state) {
    if (!Alive(self)) return;
    CALL_BEGIN(self);
    SyncModifiers(self, state);
    const gboolean entering = !self->inside;
    self->inside = Over(self, x, y);
    if (self->inside || self->held != 0) {
        if (entering) Place(self); /* asks the window system: once on the way in */
        Move(self, x, y);
    } else {
        Leave(self);
    }
    CALL_END(self);
}

static gboolean OnMotion(GtkWidget* widget, GdkEventMotion* event) {
    Track(TESSEL_GTK_WIDGET(widget), event->x, event->y, event->state);
    return TRUE;
}

static gboolean OnEnter(GtkWidget* widget, GdkEventCrossing* event) {
    Track(TESSEL_GTK_WIDGET(widget), event->x, event->y, event->state);
    return FALSE;
}

static gboolean OnLeave(GtkWidget* widget, GdkEventCrossing* event) {
    (void)event;
    TesselGtkWidget* self = TESSEL_GTK_WIDGET(widget);
    if (!Alive(self)) return FALSE;
    CALL_BEGIN(self);
    Leave(self);
    CALL_END(self);
    return FALSE;
}

static int ButtonOf(guint gdkButton, unsigned* bit) {
    switch (gdkButton) {
    case GDK_BUTTON_PRIMARY: *bit = HeldLeft; return TESSEL_LEFT;
    case GDK_BUTTON_SECONDARY: *bit = HeldRight; return TESSEL_RIGHT;
    case GDK_BUTTON_MIDDLE: *bit = HeldMiddle; return TESSEL_MIDDLE;
    default: *bit = 0; return -1;
    }
}

static gboolean OnButtonPress(GtkWidget* widget, GdkEventButton* event) {
    TesselGtkWidget* self = TESSEL_GTK_WIDGET(widget);
    /* A double click comes as two presses and a GDK_2BUTTON_PRESS besides:
     * the control counts the presses itself. */
    if (event->type != GDK_BUTTON_PRESS) return TRUE;
    unsigned bit = 0;
    const int button = ButtonOf(event->button, &bit);
    if (button < 0 || !Alive(self) || (self->held & bit) != 0 || !Over(self, event->x, event->y)) return FALSE;
    self->held |= bit;
    self->moved = TRUE;
    self->inside = TRUE;
    self->lastX = Coordinate(event->x);
    self->lastY = Coordinate(event->y);
    CALL_BEGIN(self);
    Place(self);
    SyncModifiers(self, event->state);
    tessel_surface_down(self->control, self->lastX, self->lastY, button);
    CALL_END(self);
    return TRUE;
}

static void Release(TesselGtkWidget* self, guint gdkButton, double x, double y, GdkModifierType state) {
    unsigned bit = 0;
    const int button = ButtonOf(gdkButton, &bit);
    if (button < 0 || !Alive(self) || (self->held & bit) == 0) return;
    self->held &= ~bit;
    self->lastX = Coordinate(x);
    self->lastY = Coordinate(y);
    CALL_BEGIN(self);
    SyncModifiers(self, state);
    tessel_surface_up(self->control, self->lastX, self->lastY, button);
    self->inside = Over(self, x, y);
    if (self->held == 0 && !self->inside && self->moved) {
        self->moved = FALSE;
        tessel_surface_leave(self->control);
    }
    CALL_END(self);
}

static gboolean OnButtonRelease(GtkWidget* widget, GdkEventButton* event) {
    Release(TESSEL_GTK_WIDGET(widget), event->button, event->x, event->y, event->state);
    return TRUE;
}

/* Another grab (a menu, a drag) took the pointer away: the control hears of
 * the releases where the pointer was last, so that no button stays held. */
static gboolean OnGrabBroken(GtkWidget* widget, GdkEventGrabBroken* event) {
    (void)event;
    TesselGtkWidget* self = TESSEL_GTK_WIDGET(widget);
    const GdkModifierType state = (GdkModifierType)((self->shift ? GDK_SHIFT_MASK : 0) | (self->ctrl ? GDK_CONTROL_MASK : 0));
    g_object_ref(self);
    for (guint b = GDK_BUTTON_PRIMARY; b <= GDK_BUTTON_SECONDARY; ++b) Release(self, b, self->lastX, self->lastY, state);
    g_object_unref(self);
    return FALSE;
}

/* ---- The tooltip ------------------------------------------------------------------ */

static gboolean ApplyTip(gpointer data) {
    TesselGtkWidget* self = data;
    self->tipSource = 0;
    if (self->tip == NULL) return G_SOURCE_REMOVE;
    const tessel_popup* p = &self->tipState;
    if (p->visible && p->width > 0 && p->height > 0 && gtk_widget_get_mapped(GTK_WIDGET(self)))
        tessel_gtk3_tip_show(self->tip, p->x, p->y, p->width, p->height);
    else
        tessel_gtk3_tip_hide(self->tip);
    return G_SOURCE_REMOVE;
}

/* Called inside the host's calls: keeps the state and schedules. */
static void OnPopup(void* user, const tessel_popup* popup) {
    TesselGtkWidget* self = user;
    self->tipState = *popup;
    if (self->tip != NULL) tessel_gtk3_tip_redraw(self->tip);
    if (self->tipSource == 0) {
        self->tipSource = g_idle_add_full(G_PRIORITY_DEFAULT, ApplyTip, self, NULL);
        g_source_set_name_by_id(self->tipSource, "[tessel-gtk3] tooltip");
    }
}

/* ---- The keyboard ----------------------------------------------------------------------
 * The toolbar's buttons are one stop of the window's focus chain while one
 * of them can take the focus, and the overflow button, while it shows, the
 * next: GTK's focus movement (Tab, Shift+Tab) asks the focus vfunc, which
 * enters the control at its entry button (or back at the button last used),
 * goes on from its last button to the overflow button and from there out,
 * and comes back from the overflow button on Shift+Tab. The other keys come
 * as key presses while the widget has the focus; a click takes no focus (as
 * on a tool bar). */

/* The focused button as assistive technology sees it follows the control's
 * focus (and GTK's: none while the widget lacks it). */
static void SyncFocus(TesselGtkWidget* self) {
    const char* now = gtk_widget_has_focus(GTK_WIDGET(self)) ? tessel_gtk_focused_button(self->control, NULL) : NULL;
    if (g_strcmp0(now, self->focused) == 0) return;
    g_free(self->focused);
    self->focused = g_strdup(now);
    if (self->focused != NULL) {
        g_free(self->lastUsed);
        self->lastUsed = g_strdup(self->focused);
    }
    tessel_gtk3_accessible_update(self);
}

static gboolean SyncFocusLater(gpointer data) {
    TesselGtkWidget* self = data;
    self->focusSource = 0;
    SyncFocus(self);
    return G_SOURCE_REMOVE;
}

/* GTK tells assistive technology of the widget's own focus after its focus
 * event, and again from an idle (at G_PRIORITY_DEFAULT_IDLE): the button's
 * focus is told after both, so that the tool bar is heard first. */
static void SyncFocusAfterGtk(TesselGtkWidget* self) {
    if (self->focusSource == 0) {
        self->focusSource = g_idle_add_full(G_PRIORITY_DEFAULT_IDLE + 1, SyncFocusLater, self, NULL);
        g_source_set_name_by_id(self->focusSource, "[tessel-gtk3] focus");
    }
}

/* Sends a key to the control alone; whether it was used. */
static gboolean SendKey(TesselGtkWidget* self, const char* name) {
    if (!Alive(self)) return FALSE;
    int used = 0;
    CALL_BEGIN(self);
    Place(self);
    if (tessel_surface_key(self->control, name, &used) != TESSEL_OK) used = 0;
    CALL_END(self);
    return used != 0;
}

/* After entering at the entry button, the keyboard goes back to the button
 * it was last on while that still takes the focus: Home, then Right until
 * it is there (the focus moves no event of the control's). */
static void ReturnToLastUsed(TesselGtkWidget* self) {
    if (self->lastUsed == NULL) return;
    const char* at = tessel_gtk_focused_button(self->control, NULL);
    if (at == NULL || strcmp(at, self->lastUsed) == 0) return;
    gboolean reachable = FALSE;
    for (int i = 0; i < self->buttonCount && !reachable; ++i) {
        const tessel_button* b = &self->buttons[i];
        reachable = strcmp(b->name, self->lastUsed) == 0 && b->reacts && !tessel_gtk_button_cut(b, self->visibleWidth);
    }
    if (!reachable) return;
    char* wanted = g_strdup(self->lastUsed);
    SendKey(self, "Home");
    for (int step = 0; step < self->buttonCount; ++step) {
        at = tessel_gtk_focused_button(self->control, NULL);
        if (at == NULL || strcmp(at, wanted) == 0) break;
        SendKey(self, "Right");
    }
    g_free(wanted);
}

static gboolean OverflowShown(TesselGtkWidget* self) { return self->overflow != NULL && self->visibleWidth >= 0; }

/* Tab or Shift+Tab from outside the toolbar's buttons: enters them (GTK's
 * focus comes to the widget first, so that assistive technology hears of
 * the tool bar before its button). */
static gboolean EnterButtons(TesselGtkWidget* self, const char* key) {
    if (!gtk_widget_get_can_focus(GTK_WIDGET(self)) || !SendKey(self, key)) return FALSE;
    ReturnToLastUsed(self);
    if (!gtk_widget_has_focus(GTK_WIDGET(self))) gtk_widget_grab_focus(GTK_WIDGET(self));
    SyncFocusAfterGtk(self);
    return TRUE;
}

static gboolean Focus(GtkWidget* widget, GtkDirectionType direction) {
    TesselGtkWidget* self = TESSEL_GTK_WIDGET(widget);
    GtkWidget* overflow = OverflowShown(self) ? self->overflow : NULL;
    const gboolean onOverflow = overflow != NULL && gtk_widget_has_focus(overflow);
    const gboolean onButtons = gtk_widget_has_focus(widget);
    /* Arrows are the key handlers' (the widget's, the overflow button's). */
    if (direction != GTK_DIR_TAB_FORWARD && direction != GTK_DIR_TAB_BACKWARD) return onButtons || onOverflow;
    const gboolean forward = direction == GTK_DIR_TAB_FORWARD;
    gboolean kept = FALSE;
    g_object_ref(self);
    if (onOverflow) {
        if (!forward) kept = EnterButtons(self, "Shift+Tab");
    } else if (onButtons) {
        kept = SendKey(self, forward ? "Tab" : "Shift+Tab"); /* the buttons were left: never used */
        if (!kept && forward && overflow != NULL) {
            gtk_widget_grab_focus(overflow);
            kept = TRUE;
        }
    } else if (forward) {
        kept = EnterButtons(self, "Tab");
        if (!kept && overflow != NULL) {
            gtk_widget_grab_focus(overflow);
            kept = TRUE;
        }
    } else {
        if (overflow != NULL) {
            gtk_widget_grab_focus(overflow);
            kept = TRUE;
        } else {
            kept = EnterButtons(self, "Shift+Tab");
        }
    }
    g_object_unref(self);
    return kept;
}

static gboolean OnKeyPress(GtkWidget* widget, GdkEventKey* event) {
    TesselGtkWidget* self = TESSEL_GTK_WIDGET(widget);
    const char* name = tessel_gtk_key_name(event->keyval);
    if (name == NULL || !gtk_widget_has_focus(widget) ||
        (event->state & (GDK_CONTROL_MASK | GDK_MOD1_MASK | GDK_SUPER_MASK | GDK_META_MASK)) != 0)
        return GTK_WIDGET_CLASS(tessel_gtk_widget_parent_class)->key_press_event(widget, event);
    int ring = 0;
    const gboolean focused = tessel_gtk_focused_button(self->control, &ring) != NULL;
    /* Escape with the ring already hidden is the window's (a dialog closes). */
    if (event->keyval == GDK_KEY_Escape && (!focused || !ring)) return FALSE;
    g_object_ref(self);
    /* Focused without a button (the program gave the widget the focus, or
     * the focus came back to its window): the first key enters, at the
     * button last used. */
    const gboolean used = focused ? SendKey(self, name) : EnterButtons(self, "Tab");
    SyncFocus(self);
    g_object_unref(self);
    return used;
}

static gboolean OnFocusIn(GtkWidget* widget, GdkEventFocus* event) {
    GTK_WIDGET_CLASS(tessel_gtk_widget_parent_class)->focus_in_event(widget, event);
    SyncFocusAfterGtk(TESSEL_GTK_WIDGET(widget));
    return FALSE;
}

/* The focus went elsewhere (or the window lost it): the button loses it too. */
static gboolean OnFocusOut(GtkWidget* widget, GdkEventFocus* event) {
    GTK_WIDGET_CLASS(tessel_gtk_widget_parent_class)->focus_out_event(widget, event);
    TesselGtkWidget* self = TESSEL_GTK_WIDGET(widget);
    if (!Alive(self)) return FALSE;
    CALL_BEGIN(self);
    tessel_surface_focus_out(self->control);
    SyncFocus(self);
    CALL_END(self);
    return FALSE;
}

/* ---- The buttons as last read ------------------------------------------------------ */

static void FreeButtons(TesselGtkWidget* self) {
    for (int i = 0; i < self->buttonCount; ++i) {
        g_free((char*)self->buttons[i].name);
        g_free((char*)self->buttons[i].label);
        g_free((char*)self->buttons[i].tooltip);
    }
    g_free(self->buttons);
    self->buttons = NULL;
    self->buttonCount = 0;
}

/* A copy of the view whose texts stay: assistive technology asks at any time. */
static void ReadButtons(TesselGtkWidget* self) {
    FreeButtons(self);
    const tessel_button* buttons = NULL;
    int count = 0;
    if (!Alive(self) || tessel_buttons(self->control, &buttons, &count) != TESSEL_OK || count <= 0) return;
    self->buttons = g_new0(tessel_button, count);
    self->buttonCount = count;
    for (int i = 0; i < count; ++i) {
        self->buttons[i] = buttons[i];
        self->buttons[i].name = g_strdup(buttons[i].name);
        self->buttons[i].label = g_strdup(buttons[i].label);
        self->buttons[i].tooltip = g_strdup(buttons[i].tooltip);
    }
}

/* The view changed: what depends on it follows. */
static void ApplyButtons(TesselGtkWidget* self) {
    ReadButtons(self);
    gboolean reacts = FALSE;
    for (int i = 0; i < self->buttonCount; ++i) reacts = reacts || self->buttons[i].reacts;
    gtk_widget_set_can_focus(GTK_WIDGET(self), reacts);
    Layout(self, TRUE);
    if (!self->allocated) tessel_gtk3_accessible_update(self);
    SyncFocus(self);
}

static gboolean ApplyView(gpointer data) {
    TesselGtkWidget* self = data;
    self->viewSource = 0;
    ApplyButtons(self);
    return G_SOURCE_REMOVE;
}

/* Called once the control's code has returned: the view follows on the
 * main loop. */
static void OnButtonsChanged(void* user) {
    TesselGtkWidget* self = user;
    if (self->viewSource == 0) {
        self->viewSource = g_idle_add_full(G_PRIORITY_DEFAULT, ApplyView, self, NULL);
        g_source_set_name_by_id(self->viewSource, "[tessel-gtk3] buttons");
    }
}

/* ---- Life and death ------------------------------------------------------------------ */

static void Realize(GtkWidget* widget) {
    GtkAllocation a;
    gtk_widget_get_allocation(widget, &a);
    gtk_widget_set_realized(widget, TRUE);
    GdkWindowAttr attributes = {0};
    attributes.window_type = GDK_WINDOW_CHILD;
    attributes.x = a.x;
    attributes.y = a.y;
    attributes.width = a.width;
    attributes.height = a.height;
    attributes.wclass = GDK_INPUT_OUTPUT;
    attributes.visual = gtk_widget_get_visual(widget);
    attributes.event_mask = gtk_widget_get_events(widget) | GDK_EXPOSURE_MASK | GDK_POINTER_MOTION_MASK |
                            GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_ENTER_NOTIFY_MASK |
                            GDK_LEAVE_NOTIFY_MASK | GDK_KEY_PRESS_MASK | GDK_FOCUS_CHANGE_MASK;
    GdkWindow* window =
        gdk_window_new(gtk_widget_get_parent_window(widget), &attributes, GDK_WA_X | GDK_WA_Y | GDK_WA_VISUAL);
    gtk_widget_set_window(widget, window);
    gtk_widget_register_window(widget, window);
    SyncScale(TESSEL_GTK_WIDGET(widget));
}

/* Unmapped (its window hidden or closed): the tooltip goes and the pointer
 * has left. */
static void Unmap(GtkWidget* widget) {
    TesselGtkWidget* self = TESSEL_GTK_WIDGET(widget);
    if (self->tip != NULL) tessel_gtk3_tip_hide(self->tip);
    if (Alive(self) && (self->moved || self->held != 0)) {
        self->inside = FALSE;
        self->held = 0;
        self->moved = FALSE;
        CALL_BEGIN(self);
        tessel_surface_leave(self->control);
        CALL_END(self);
    }
    GTK_WIDGET_CLASS(tessel_gtk_widget_parent_class)->unmap(widget);
}

static void Map(GtkWidget* widget) {
    GTK_WIDGET_CLASS(tessel_gtk_widget_parent_class)->map(widget);
    tessel_gtk3_accessible_update(TESSEL_GTK_WIDGET(widget)); /* showing now */
}

/* A new style (a theme change GtkSettings does not name, a provider the
 * program added) may bring new colours. */
static void StyleUpdated(GtkWidget* widget) {
    GTK_WIDGET_CLASS(tessel_gtk_widget_parent_class)->style_updated(widget);
    tessel_gtk_theme_check();
}

static void Forall(GtkContainer* container, gboolean internals, GtkCallback callback, gpointer data) {
    TesselGtkWidget* self = TESSEL_GTK_WIDGET(container);
    if (internals && self->overflow != NULL) callback(self->overflow, data);
}

static void Remove(GtkContainer* container, GtkWidget* child) {
    TesselGtkWidget* self = TESSEL_GTK_WIDGET(container);
    if (child != self->overflow) return;
    self->overflow = NULL;
    gtk_widget_unparent(child);
}

static void RemoveSource(guint* source) {
    if (*source != 0) g_source_remove(*source);
    *source = 0;
}

/* The control goes now, or, when the widget is destroyed inside one of the
 * control's own events, once the control's code has returned. The handle
 * stays until finalize, for calls still on the stack. */
static void Destroy(GtkWidget* widget) {
    TesselGtkWidget* self = TESSEL_GTK_WIDGET(widget);
    tessel_gtk_theme_remove_widget(widget);
    RemoveSource(&self->tipSource);
    RemoveSource(&self->frameSource);
    RemoveSource(&self->viewSource);
    RemoveSource(&self->focusSource);
    if (self->control != NULL) {
        tessel_surface_on_damage(self->control, NULL, NULL);
        tessel_surface_on_popup(self->control, NULL, NULL);
        tessel_on_buttons_changed(self->control, NULL, NULL);
        tessel_control_destroy(self->control);
    }
    if (self->tip != NULL) {
        gtk_widget_destroy(self->tip);
        self->tip = NULL;
    }
    if (self->overflow != NULL) {
        GtkWidget* overflow = self->overflow;
        self->overflow = NULL;
        gtk_widget_unparent(overflow);
    }
    GTK_WIDGET_CLASS(tessel_gtk_widget_parent_class)->destroy(widget);
}

static void Finalize(GObject* object) {
    TesselGtkWidget* self = TESSEL_GTK_WIDGET(object);
    tessel_control_free(self->control);
    self->control = NULL;
    if (self->image != NULL) cairo_surface_destroy(self->image);
    FreeButtons(self);
    g_free(self->focused);
    g_free(self->lastUsed);
    G_OBJECT_CLASS(tessel_gtk_widget_parent_class)->finalize(object);
}

static void tessel_gtk_widget_class_init(TesselGtkWidgetClass* klass) {
    GtkWidgetClass* widgetClass = GTK_WIDGET_CLASS(klass);
    widgetClass->draw = Draw;
    widgetClass->get_preferred_width = GetPreferredWidth;
    widgetClass->get_preferred_height = GetPreferredHeight;
    widgetClass->get_request_mode = GetRequestMode;
    widgetClass->size_allocate = SizeAllocate;
    widgetClass->realize = Realize;
    widgetClass->map = Map;
    widgetClass->unmap = Unmap;
    widgetClass->destroy = Destroy;
    widgetClass->style_updated = StyleUpdated;
    widgetClass->focus = Focus;
    widgetClass->motion_notify_event = OnMotion;
    widgetClass->enter_notify_event = OnEnter;
    widgetClass->leave_notify_event = OnLeave;
    widgetClass->button_press_event = OnButtonPress;
    widgetClass->button_release_event = OnButtonRelease;
    widgetClass->grab_broken_event = OnGrabBroken;
    widgetClass->key_press_event = OnKeyPress;
    widgetClass->focus_in_event = OnFocusIn;
    widgetClass->focus_out_event = OnFocusOut;
    GTK_CONTAINER_CLASS(klass)->forall = Forall;
    GTK_CONTAINER_CLASS(klass)->remove = Remove;
    G_OBJECT_CLASS(klass)->finalize = Finalize;
    gtk_widget_class_set_css_name(widgetClass, "tessel-toolbar");
    gtk_widget_class_set_accessible_type(widgetClass, tessel_gtk3_accessible_get_type());
    gtk_widget_class_set_accessible_role(widgetClass, ATK_ROLE_TOOL_BAR);
    g_signal_new("palette-changed", G_TYPE_FROM_CLASS(klass), G_SIGNAL_RUN_LAST, 0, NULL, NULL, NULL, G_TYPE_NONE, 0);
}

static void tessel_gtk_widget_init(TesselGtkWidget* self) {
    self->scale = 1;
    self->overflowOn = TRUE;
    self->visibleWidth = -1;
    self->toldVisibleWidth = -1;
    gtk_widget_set_has_window(GTK_WIDGET(self), TRUE);
    gtk_widget_set_can_focus(GTK_WIDGET(self), FALSE);
    g_signal_connect(self, "notify::scale-factor", G_CALLBACK(OnScaleFactor), NULL);
}

/* ---- What the other files ask ------------------------------------------------------ */

const tessel_button* tessel_gtk3_widget_buttons(TesselGtkWidget* self, int* count) {
    *count = self->buttonCount;
    return self->buttons;
}

const char* tessel_gtk3_widget_focused(TesselGtkWidget* self) { return self->focused; }

int tessel_gtk3_widget_visible_width(TesselGtkWidget* self) { return self->visibleWidth; }

GtkWidget* tessel_gtk3_widget_overflow(TesselGtkWidget* self) { return OverflowShown(self) ? self->overflow : NULL; }

/* Presses only a button that still reacts: a menu item or an accessible
 * object may outlive the state it was made in. */
void tessel_gtk_widget_press(GtkWidget* toolbar, const char* name) {
    TesselGtkWidget* self = TESSEL_GTK_WIDGET(toolbar);
    if (!Alive(self)) return;
    const tessel_button* buttons = NULL;
    int count = 0;
    gboolean reacts = FALSE;
    if (tessel_buttons(self->control, &buttons, &count) == TESSEL_OK)
        for (int i = 0; i < count && !reacts; ++i) reacts = strcmp(buttons[i].name, name) == 0 && buttons[i].reacts;
    if (!reacts) return;
    tessel_value argument = tessel_string(name);
    CALL_BEGIN(self);
    tessel_call(self->control, "PressButton", &argument, 1, NULL);
    CALL_END(self);
}

gboolean tessel_gtk3_widget_origin(TesselGtkWidget* self, int* x, int* y) {
    GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(self));
    if (window == NULL) return FALSE;
    gdk_window_get_origin(window, x, y);
    return TRUE;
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
    self->overflow = tessel_gtk_overflow_new(GTK_WIDGET(self));
    gtk_widget_set_parent(self->overflow, GTK_WIDGET(self));
    gtk_widget_show(self->overflow);
    gtk_widget_set_child_visible(self->overflow, FALSE);
    self->tip = tessel_gtk3_tip_new(GTK_WIDGET(self), control);
    tessel_gtk_theme_add_widget(GTK_WIDGET(self));
    tessel_surface_on_damage(control, OnDamage, self);
    tessel_surface_on_popup(control, OnPopup, self);
    tessel_on_buttons_changed(control, OnButtonsChanged, self);
    CALL_BEGIN(self);
    SyncFrame(self);
    CALL_END(self);
    ApplyButtons(self);
    return GTK_WIDGET(self);
}

tessel_control* tessel_gtk_widget_get_control(GtkWidget* widget) {
    if (widget == NULL || !TESSEL_GTK_IS_WIDGET(widget)) return NULL;
    return TESSEL_GTK_WIDGET(widget)->control;
}

void tessel_gtk_widget_set_overflow(GtkWidget* widget, gboolean overflow) {
    if (widget == NULL || !TESSEL_GTK_IS_WIDGET(widget)) return;
    TesselGtkWidget* self = TESSEL_GTK_WIDGET(widget);
    if (self->overflowOn == (overflow != FALSE)) return;
    self->overflowOn = overflow != FALSE;
    gtk_widget_queue_resize(widget);
    Layout(self, FALSE);
}
