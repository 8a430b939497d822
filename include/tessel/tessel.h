/* Tessel's C interface: the embedding API for programs and language bindings
 * that cannot hold C++ types. It starts a host (a virtual headless screen or
 * the real desktop), places toolbar controls on the host's form, drives them by
 * member name, feeds them pointer input and time, and reads back the screen.
 *
 *     #include <tessel/tessel.h>
 *
 *     tessel_host* host = NULL;
 *     if (tessel_host_open(NULL, &host) != TESSEL_OK) {       // headless
 *         fprintf(stderr, "%s\n", tessel_errmsg(NULL));
 *         return 1;
 *     }
 *     tessel_control_options options = TESSEL_CONTROL_OPTIONS_INIT;
 *     options.width = 320;
 *     options.height = 64;
 *     tessel_control* bar = NULL;
 *     tessel_control_create(host, &options, &bar);
 *     tessel_value path = tessel_string("art");
 *     tessel_set(bar, "BitmapPath", &path);
 *     ...
 *     tessel_control_free(bar);
 *     tessel_host_close(host);
 *
 * Result codes. Every call that can fail returns TESSEL_OK (0) or one of the
 * TESSEL_ codes below. The text of the last failure is tessel_errmsg(host):
 * calls that name a host or one of its controls keep it in the host; calls
 * without a host (tessel_host_open, tessel_enumerations, calls given a null
 * handle) keep it in a text of the calling thread, read with tessel_errmsg(NULL).
 * A successful call does not clear the text.
 *
 * Strings. Every string in and out is UTF-8. A string given with a pointer and
 * a length ends at its first NUL byte, as automation carries it. Strings the
 * library hands out belong to it; how long each stays valid is stated with it.
 *
 * Callbacks and re-entry. Event callbacks and the message-box callback run
 * inside the call that caused them (tessel_click, tessel_call, tessel_wait,
 * ...), on the caller's thread. They may call back into the host and its
 * controls and may destroy controls (a control destroyed inside its own event
 * goes once its code has returned). They may not close the host. A callback
 * that returns non-zero ends the step that fired it: no further callback runs
 * in that step, and the call that caused it returns TESSEL_ABORT once the
 * control's own code has returned.
 *
 * Threads. A host, its controls and pictures belong to the thread that opened
 * the host. One host is open at a time in a process. A call from another
 * thread is refused before it touches anything: it returns TESSEL_MISUSE (a
 * call that returns no code returns 0 or NULL, and tessel_picture_release and
 * tessel_control_free do nothing), and tessel_errmsg on that thread, whatever
 * handle it is given, says why. Once the host is closed any thread may open
 * the next one.
 */
#ifndef TESSEL_TESSEL_H
#define TESSEL_TESSEL_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Version --------------------------------------------------------------
 * The version this header belongs to. TESSEL_VERSION_NUMBER is
 * MAJOR * 1000000 + MINOR * 1000 + PATCH. */
#define TESSEL_VERSION_MAJOR 1
#define TESSEL_VERSION_MINOR 1
#define TESSEL_VERSION_PATCH 0
#define TESSEL_VERSION_STRING "1.1.0"
#define TESSEL_VERSION_NUMBER 1001000

/* The version of the library in use, such as "1.0.0", and its number; they may
 * be newer than the macros when a program runs against a newer library. The
 * string is static. Never fails. */
const char* tessel_version(void);
int tessel_version_number(void);
/* Compares the major version a program was built with (pass
 * TESSEL_VERSION_MAJOR) with the library's: TESSEL_OK when they agree, else
 * TESSEL_MISUSE with the two versions in tessel_errmsg(NULL). A program
 * calls it once at its start, before tessel_host_open. */
int tessel_check_version(int major);

/* The host: its screen, clock, form and the objects it makes. */
typedef struct tessel_host tessel_host;

/* ---- Result codes ---------------------------------------------------------- */
#define TESSEL_OK 0
#define TESSEL_ERROR 1        /* a failure of the host: a file, a module, the desktop */
#define TESSEL_MISUSE 2       /* a null handle or pointer, a value out of range, a call at the wrong time */
#define TESSEL_NOMEM 3        /* memory ran out */
#define TESSEL_DESTROYED 4    /* the control was destroyed, or its host closed */
#define TESSEL_UNKNOWN 5      /* no member of that name, or a member of another kind */
#define TESSEL_TYPE 6         /* a value the member cannot take */
#define TESSEL_READONLY 7     /* a property that can only be read */
#define TESSEL_ARGUMENTS 8    /* the wrong number of arguments, or an argument the control refuses */
#define TESSEL_AUTOMATION 9   /* any other failure that the control reports */
#define TESSEL_ABORT 10       /* a callback returned non-zero and ended the step */

/* The automation status behind the last failure of a host (or of the thread,
 * host NULL): 0x80020006 for an unknown name, 0x80020005 for a type mismatch,
 * 0x800A017F for a read-only property, the callback's own return value after
 * TESSEL_ABORT, 0 for a failure of the host itself. */
int32_t tessel_errstatus(const tessel_host* host);
/* The last failure's result code (TESSEL_OK when nothing failed yet). */
int tessel_errcode(const tessel_host* host);
/* The last failure's text for a host, or for the calling thread when host is
 * NULL; "" when nothing failed yet. Valid until the next failing call of the
 * same host (or thread). Never NULL. */
const char* tessel_errmsg(const tessel_host* host);
/* The name of a result code, "TESSEL_TYPE" for TESSEL_TYPE; "TESSEL_?" for
 * any other number. Static. */
const char* tessel_errname(int code);

/* ---- Handles and values ----------------------------------------------------- */

/* A control on the host's form. The handle is the caller's: it stays valid,
 * even after the control is destroyed or its host closed (calls then return
 * TESSEL_DESTROYED), until tessel_control_free. */
typedef struct tessel_control tessel_control;
/* A picture for the control's picture properties (CustomBitmap), counted:
 * tessel_picture_retain adds an owner, tessel_picture_release drops one. */
typedef struct tessel_picture tessel_picture;
/* What a name finds in a control's tables: tessel_find. Belongs to the host
 * and is good for every control of the same class (tessel_control_class) of
 * that host; it stays readable while a handle of one of the host's controls
 * does, even after the host closes. */
typedef struct tessel_member tessel_member;

#define TESSEL_EMPTY 0
#define TESSEL_BOOLEAN 1
#define TESSEL_INTEGER 2
#define TESSEL_REAL 3
#define TESSEL_STRING 4
#define TESSEL_PICTURE 5

/* A typed automation value: a method's arguments and result, a property's
 * value, an event's arguments. kind says which field holds it:
 *   TESSEL_EMPTY    nothing (a method without a result)
 *   TESSEL_BOOLEAN  integer, 0 or 1
 *   TESSEL_INTEGER  integer: 32 bits travel; a colour (0x00BBGGRR, or
 *                   0x800000NN for a system colour) comes back unsigned,
 *                   every other number signed. Handles are integers too.
 *   TESSEL_REAL     real
 *   TESSEL_STRING   string and length, UTF-8 (string may be NULL when length is 0)
 *   TESSEL_PICTURE  picture; NULL is the null picture
 * Values handed out (results, event arguments) point into the library: see
 * each call for how long. */
typedef struct tessel_value {
    int kind;
    int64_t integer;
    double real;
    const char* string;
    size_t length;
    tessel_picture* picture;
} tessel_value;

/* Values to pass in, without allocating: a string value points at the text
 * given (NUL-terminated, or NULL for ""), which must live for the call. */
tessel_value tessel_empty(void);
tessel_value tessel_boolean(int b);
tessel_value tessel_integer(int64_t i);
tessel_value tessel_real(double d);
tessel_value tessel_string(const char* text);
tessel_value tessel_picture_value(tessel_picture* picture);

/* ---- The host ----------------------------------------------------------------- */

#define TESSEL_HEADLESS 0 /* a virtual screen and a clock that only tessel_wait moves */
#define TESSEL_DESKTOP 1  /* real windows through SDL2 on $DISPLAY or $WAYLAND_DISPLAY, real time */
#define TESSEL_AUTO 2     /* the desktop when a display is named in the environment, else headless */
#define TESSEL_SURFACE 3  /* the application owns windows, loop and clock: see Surfaces below */

typedef struct tessel_host_options {
    int backend;      /* TESSEL_HEADLESS, TESSEL_DESKTOP, TESSEL_AUTO or TESSEL_SURFACE */
    int width;        /* the headless screen, 1 to 32767 pixels a side and at most 67108864 (2^26)
                         in all, 8192 x 8192 say (the desktop brings its own) */
    int height;
    int depth;        /* 32, or 8 for a palette screen */
    /* Drive letters mapped to folders, each "X=DIR", for bitmap names such
     * as "C:\art\play.bmp"; drive_count entries (drives may be NULL when 0). */
    const char* const* drives;
    int drive_count;
    int quiet;        /* non-zero: message boxes are not printed to standard error */
} tessel_host_options;
#define TESSEL_HOST_OPTIONS_INIT {TESSEL_HEADLESS, 1024, 768, 32, NULL, 0, 0}

/* Opens the host with the options (NULL: TESSEL_HOST_OPTIONS_INIT) and sets
 * *host to it. On failure *host is NULL and tessel_errmsg(NULL) says why:
 * TESSEL_MISUSE for options out of range or a host already open in the
 * process, TESSEL_ERROR when the desktop cannot be had. */
int tessel_host_open(const tessel_host_options* options, tessel_host** host);
/* The registry file that ProgIds are looked up in, for the hosts opened
 * after this call (NULL: $TESSEL_REGISTRY, else
 * ~/.local/share/tessel/registry.reg). The text is copied. TESSEL_MISUSE while
 * a host is open. */
int tessel_set_registry(const char* path);
/* Destroys every control left (its module is released and unloaded when it
 * allows it), the form and every object the host made, and frees the host.
 * NULL is ignored. TESSEL_MISUSE (the host stays open) from inside a callback. */
int tessel_host_close(tessel_host* host);
/* 1 when the host is headless, 0 on the desktop and for a surface host. */
int tessel_host_headless(const tessel_host* host);
/* The screen's size: the virtual one headless, the real one on the desktop. */
int tessel_screen_size(tessel_host* host, int* width, int* height);
/* Places the form (screen coordinates) and sets its title (NULL for none); by
 * default it is at (0, 0) and as large as the screen. Make controls after it. */
int tessel_form(tessel_host* host, int x, int y, int width, int height, const char* title);
/* 1 while the form's window exists (a desktop user may close it), else 0. */
int tessel_form_alive(tessel_host* host);

/* Counts of what is alive in the process, to show that nothing leaks. */
typedef struct tessel_resources {
    int64_t controls;     /* controls of this host */
    int64_t objects;      /* automation objects alive (controls, pictures, fonts) */
    int64_t gdi_objects;  /* bitmaps, contexts, pens, brushes, fonts, palettes */
} tessel_resources;
int tessel_host_resources(tessel_host* host, tessel_resources* counts);

/* The desktop theme's colours, each 0xRRGGBB, that a control's system colours
 * (an OLE_COLOR 0x800000NN, such as the stock BackColor's default 0x80000005)
 * answer from wherever the control or its dialogs translate a colour. The
 * indexes each role answers are listed at tessel::Palette in tessel.hpp:
 * window 4 (and 0, 10, 11), window_text 7 and 6, base 5, text 8, button_face
 * 15, button_text 18, highlight 13 and 2, highlight_text 14 and 9, light 20,
 * mid 22, dark 16, 17, 3 and 12, shadow 21; the tooltip's colours are fixed.
 * Start from TESSEL_PALETTE_INIT (Windows' classic scheme, what a host draws
 * with until it sets a palette) and change the fields you have. */
typedef struct tessel_palette {
    uint32_t window;         /* the background of the application's windows */
    uint32_t window_text;
    uint32_t base;           /* the background of text and lists */
    uint32_t text;
    uint32_t button_face;
    uint32_t button_text;
    uint32_t highlight;
    uint32_t highlight_text;
    uint32_t light;
    uint32_t mid;
    uint32_t dark;
    uint32_t shadow;
} tessel_palette;
#define TESSEL_PALETTE_INIT                                                                    \
    {0xC0C0C0, 0x000000, 0xFFFFFF, 0x000000, 0xC0C0C0, 0x000000, 0x000080, 0xFFFFFF, 0xFFFFFF, \
     0xC0C0C0, 0x808080, 0x000000}
/* The system colour that answers the palette's window role: what the toolkit
 * widgets give as the ambient back colour. */
#define TESSEL_WINDOW_BACK_COLOR 0x80000004u
/* Sets the palette for the whole process (NULL: TESSEL_PALETTE_INIT) and
 * repaints every control's window at once: what is translated as it paints
 * shows the new colours; the background a control composed when its toolbar
 * was defined keeps the old ones until it is defined again. TESSEL_MISUSE,
 * and nothing changes, for a field above 0xFFFFFF. The palette goes back to
 * TESSEL_PALETTE_INIT when the host closes. */
int tessel_set_palette(tessel_host* host, const tessel_palette* palette);
int tessel_get_palette(tessel_host* host, tessel_palette* palette);
/* The container's ambient back colour: the BackColor a control made after
 * this call starts from when its property file sets none (0x00BBGGRR or a
 * system colour 0x80000000 to 0x80000018; TESSEL_MISUSE for another value).
 * 0x80000005 until set; the widgets set TESSEL_WINDOW_BACK_COLOR. Controls
 * made before keep their BackColor. */
int tessel_set_ambient_back_color(tessel_host* host, uint32_t color);
int tessel_ambient_back_color(tessel_host* host, uint32_t* color);

/* ---- Controls ------------------------------------------------------------------ */

typedef struct tessel_control_options {
    int x;            /* in the form's client area, -32768 to 32767 (a surface host: not looked at) */
    int y;
    int width;        /* -1: the control's own extent */
    int height;
    int user_mode;    /* 1 run mode, 0 design mode */
    const char* props;    /* a property bag file to load, or NULL for the defaults */
    const char* progid;   /* a class registered with `tessel register`, or NULL */
    const char* module;   /* a module file, or NULL: the TESSEL.OCX installed with the library */
} tessel_control_options;
#define TESSEL_CONTROL_OPTIONS_INIT {0, 0, -1, -1, 1, NULL, NULL, NULL}

/* Makes a control on the form with its module's class factory (the module is
 * loaded on first use) and sets *control to a new handle for it, or NULL on
 * failure (TESSEL_ERROR: a module or property file that cannot be used;
 * TESSEL_MISUSE: options out of range). May run message-box callbacks. */
int tessel_control_create(tessel_host* host, const tessel_control_options* options, tessel_control** control);
/* Destroys the control now, or, inside its own event, once its code returns.
 * Its event bindings go with it; the handle stays until tessel_control_free.
 * A control already destroyed is no failure. */
int tessel_control_destroy(tessel_control* control);
/* Frees the handle. A control still alive stays on the form, firing its bound
 * events, until tessel_control_destroy through another handle or the host's
 * close. NULL is ignored. */
void tessel_control_free(tessel_control* control);
/* 1 while the control is alive, else 0. */
int tessel_control_alive(const tessel_control* control);
/* The control's creation number within its host, from 1; 0 for NULL. */
int tessel_control_serial(const tessel_control* control);
/* A key that two controls share when they are of one class (same dispatch
 * tables): a binding's cache of tessel_find results may be shared between
 * them. NULL for a destroyed control. */
const void* tessel_control_class(const tessel_control* control);
/* The host of the control, or NULL once the host is closed. */
tessel_host* tessel_control_host(const tessel_control* control);
/* Writes the control's persisted properties as a property bag file. */
int tessel_control_save(tessel_control* control, const char* path);

/* ---- Calling members by name ------------------------------------------------------
 * Names are found without regard to case. A result (*result, which may be NULL
 * when unwanted) holds TESSEL_EMPTY for a method without one; its string and
 * picture belong to the host and stay valid until the next call into the
 * host that returns a value (tessel_picture_retain keeps a picture longer).
 * Failures: TESSEL_UNKNOWN, TESSEL_TYPE, TESSEL_READONLY, TESSEL_ARGUMENTS,
 * TESSEL_AUTOMATION with the control's own words in tessel_errmsg, and
 * TESSEL_DESTROYED, TESSEL_ABORT. Event callbacks may run inside. */

/* Calls a method with nargs arguments (args may be NULL when nargs is 0). */
int tessel_call(tessel_control* control, const char* method, const tessel_value* args, int nargs,
                tessel_value* result);
/* Reads and writes a property. */
int tessel_get(tessel_control* control, const char* property, tessel_value* result);
int tessel_set(tessel_control* control, const char* property, const tessel_value* value);

#define TESSEL_METHOD 0
#define TESSEL_PROPERTY 1
#define TESSEL_READONLY_PROPERTY 2
#define TESSEL_EVENT 3

/* Looks a name up once: *member gets what it finds (see tessel_member), and
 * *kind (may be NULL) its kind, TESSEL_METHOD to TESSEL_EVENT. TESSEL_UNKNOWN,
 * with *member NULL, when the control has no such name. */
int tessel_find(tessel_control* control, const char* name, const tessel_member** member, int* kind);
/* The member's name as the control spells it (static for the host's life) and
 * its dispatch id. */
const char* tessel_member_name(const tessel_member* member);
int32_t tessel_member_id(const tessel_member* member);

#define TESSEL_OP_CALL 0
#define TESSEL_OP_GET 1
#define TESSEL_OP_SET 2
/* Calls, reads (nargs 0) or writes (nargs 1) a member found with tessel_find,
 * without a name lookup: what a language binding does for every call. */
int tessel_invoke(tessel_control* control, const tessel_member* member, int op, const tessel_value* args,
                  int nargs, tessel_value* result);

/* ---- Events ---------------------------------------------------------------------- */

/* An event callback: the event's name as the control spells it ("ButtonPress")
 * and its arguments in their declared order. Names, strings and pictures are
 * valid only during the call. Return 0 to go on, anything else to end the
 * step (see Callbacks and re-entry); tessel_errstatus then gives the value. */
typedef int (*tessel_event_fn)(void* user, const char* event, const tessel_value* args, int nargs);

/* Binds fn with its user pointer to the named event (any case), in place of
 * what was bound; fn NULL unbinds. The library never frees user; fn is not
 * called after it is unbound or replaced, the control destroyed or the host
 * closed. TESSEL_UNKNOWN for a name that is no event. */
int tessel_on(tessel_control* control, const char* event, tessel_event_fn fn, void* user);

/* ---- Message boxes ----------------------------------------------------------------- */

/* Runs while a message box is open, with its text (valid during the call).
 * Setting *answered to 0 leaves the box to the host: closed at once headless,
 * a real window that the user closes on the desktop; it is 1 on entry. Return
 * 0 to go on, anything else to end the step. */
typedef int (*tessel_message_box_fn)(void* user, const char* text, int* answered);

/* Sets the message-box callback (NULL: none). Every box is also printed to
 * standard error as "message box: TEXT" unless the host was opened quiet. */
int tessel_on_message_box(tessel_host* host, tessel_message_box_fn fn, void* user);
/* The number of message-box texts kept; *count. Delivers pending messages
 * first, so boxes they cause are counted. Only the latest texts are kept, so
 * that a host that runs for hours does not grow: at most 1000, and no more of
 * them than fit in 256 KiB together (the newest is kept whatever its length);
 * the oldest go first, and the count stops growing there. Take every box of a
 * long run from the message-box callback or the log instead. */
int tessel_message_count(tessel_host* host, int* count);
/* The text of box index (0 the oldest, below tessel_message_count): *text,
 * valid until the next tessel_message_count. TESSEL_MISUSE out of range. */
int tessel_message(tessel_host* host, int index, const char** text);

/* ---- Input and time -------------------------------------------------------------------
 * Each call first delivers the pending messages and paints, and delivers what
 * its own step caused before it returns, so the screen is up to date. Event
 * and message-box callbacks may run inside; TESSEL_ABORT when one ended the
 * step. Coordinates are screen points, -32768 to 32767. */

#define TESSEL_LEFT 0
#define TESSEL_RIGHT 1
#define TESSEL_MIDDLE 2

/* Delivers the pending messages and paints, nothing else. */
int tessel_idle(tessel_host* host);
/* Moves the pointer to a screen point; the window under it gets the move. */
int tessel_move(tessel_host* host, int x, int y);
/* Presses and releases a mouse button where the pointer is. */
int tessel_down(tessel_host* host, int button);
int tessel_up(tessel_host* host, int button);
/* A move, a left press and a left release at a screen point. */
int tessel_click(tessel_host* host, int x, int y);
/* The modifier keys (0 or 1 each) of later mouse messages. */
int tessel_keys(tessel_host* host, int shift, int ctrl);
/* Lets ms milliseconds (0 to 2147483647) pass, delivering each timer tick that
 * falls due, in order; on the desktop time passes by itself and this only pumps. */
int tessel_wait(tessel_host* host, int64_t ms);
/* The host clock's time in milliseconds. */
int tessel_now(tessel_host* host, uint64_t* ms);
/* The desktop's event loop: returns when the form is closed, tessel_quit is
 * called or a callback ends a step (TESSEL_ABORT). Headless it returns at once. */
int tessel_run(tessel_host* host);
/* Asks tessel_run to return. May be called from a callback. */
int tessel_quit(tessel_host* host);

/* ---- Surfaces ---------------------------------------------------------------------------
 * In a TESSEL_SURFACE host nothing of Tessel's shows on screen: each control
 * draws into a frame buffer of its own that the application shows in its own
 * window, feeding it pointer input in surface coordinates (logical pixels,
 * (0, 0) the control's top-left corner) and driving time from its own loop.
 * These calls take any control of such a host (TESSEL_MISUSE for a control of
 * another kind of host) and deliver what they cause before they return, as
 * the input calls above do; event and message-box callbacks may run inside.
 * The notification callbacks (damage, popup, timers) run inside Tessel's
 * calls and must not call into the library: they only schedule. */

/* A rectangle, half-open: x + width and y + height lie outside. */
typedef struct tessel_rect {
    int x, y, width, height;
} tessel_rect;

/* Pixels handed out: 32-bit premultiplied ARGB in native byte order (one
 * uint32_t a pixel, 0xAARRGGBB; Cairo's CAIRO_FORMAT_ARGB32), top row first,
 * in device pixels (the logical size times the scale). damage lists the parts
 * changed since the last read (the whole buffer on the first read, after a
 * resize or a change of scale). Everything belongs to the library and stays
 * valid, unchanged, until the next call into the host or its controls. */
typedef struct tessel_frame {
    const uint32_t* pixels;
    int width;
    int height;
    int stride;  /* bytes from one row to the next */
    const tessel_rect* damage;
    int damage_count;
} tessel_frame;

typedef void (*tessel_notify_fn)(void* user);

/* Delivers the pending messages and paints, then fills *frame with the
 * control's pixels and the damage since the last read, which it clears. */
int tessel_surface_read(tessel_control* control, tessel_frame* frame);
/* Called when the surface has something new to show (a paint is pending or
 * changed pixels), at most once between two reads; NULL unbinds. */
int tessel_surface_on_damage(tessel_control* control, tessel_notify_fn fn, void* user);
/* Pointer input in surface coordinates. A press captures: the moves and the
 * release that follow reach this control wherever they are. */
int tessel_surface_move(tessel_control* control, int x, int y);
int tessel_surface_down(tessel_control* control, int x, int y, int button);
int tessel_surface_up(tessel_control* control, int x, int y, int button);
/* The pointer left the surface. */
int tessel_surface_leave(tessel_control* control);
/* The modifier keys (0 or 1 each) of later pointer input on any surface. */
int tessel_surface_modifiers(tessel_control* control, int shift, int ctrl);
/* Where the surface's top-left corner is on the screen and the screen's size
 * (logical pixels), which the tooltip is placed against; by default (0, 0) of
 * the screen the host was opened with (1024 x 768 unless the options said
 * otherwise). */
int tessel_surface_place(tessel_control* control, int screen_x, int screen_y, int screen_width,
                         int screen_height);
/* The device scale, 1 to 4 (TESSEL_MISUSE otherwise), and the one in effect. */
int tessel_surface_set_scale(tessel_control* control, int scale);
int tessel_surface_scale(tessel_control* control, int* scale);

/* The tooltip, as a popup of the application's toolkit: where it is in screen
 * coordinates (logical pixels) and whether it shows. */
typedef struct tessel_popup {
    int visible;
    int x, y, width, height;
} tessel_popup;
typedef void (*tessel_popup_fn)(void* user, const tessel_popup* popup);
/* Called when the tooltip shows, moves, changes or hides; NULL unbinds. The
 * popup is valid during the call. */
int tessel_surface_on_popup(tessel_control* control, tessel_popup_fn fn, void* user);
int tessel_surface_popup(tessel_control* control, tessel_popup* popup);
/* The tooltip's pixels, as tessel_surface_read gives the control's; an empty
 * frame (width 0) while it is hidden. */
int tessel_surface_read_popup(tessel_control* control, tessel_frame* frame);

/* The keyboard for this surface's control alone (the keys and rules of
 * tessel_key below): the application keeps its own focus chain and the
 * control is one stop on it. *used (may be NULL) is 1 when the key was used,
 * 0 when it was not: "Tab" or "Shift+Tab" leaving the control (the focus is
 * gone from it), "Tab" into a control with nothing to focus, or a key while
 * the control has no focus; on 0 the application hands its focus on or lets
 * the key go elsewhere. TESSEL_MISUSE for an unknown name. The ring shows
 * through the surface's damage; a pointer press on a surface hides it. Event
 * callbacks may run inside ("Space", "Enter"). */
int tessel_surface_key(tessel_control* control, const char* name, int* used);
/* The application moved its focus elsewhere: the control's button loses the
 * keyboard focus and its ring. */
int tessel_surface_focus_out(tessel_control* control);
/* How much of the surface the program shows from its top-left corner, when
 * less than the whole (a widget narrower than its toolbar): buttons that do
 * not lie wholly inside are out of the keyboard's reach, and a focused button
 * that it cuts hands the focus on. -1 for a side: all of it (the default).
 * TESSEL_MISUSE for a side below -1. */
int tessel_surface_set_visible_size(tessel_control* control, int width, int height);

/* Time from the application's loop, on tessel_now's clock (the monotonic
 * clock in a surface host). *due_ms is when the earliest timer falls due, and
 * *pending 1, or *pending 0 when no timer runs (nothing polls: with no timer
 * and no input the library does no work). */
int tessel_next_timer(tessel_host* host, int* pending, uint64_t* due_ms);
/* Delivers every timer tick due by now, in order, with what they cause. */
int tessel_run_timers(tessel_host* host);
/* Called when the next due time changes (a timer started, stopped or ran);
 * NULL unbinds. */
int tessel_on_timers_changed(tessel_host* host, tessel_notify_fn fn, void* user);

/* ---- The keyboard and the accessible view -------------------------------------------------
 * The control is mouse-only; the keyboard works above it. A focus moves among
 * the reacting buttons (not hidden, disabled, static or inactive) of the
 * controls' open forms, in reading order (top to bottom, then left to right),
 * the controls in the order they were made:
 *   "Tab"          enters the next control at its first reacting button (or,
 *                  when that is a radio button, at its group's member that is
 *                  on); from the last control it leaves (no focus).
 *   "Shift+Tab"    the same backwards.
 *   "Left", "Up"   the previous reacting button; "Right", "Down" the next;
 *   "Home", "End"  the first, the last (no wrapping).
 *   "Space", "Enter"  clicks the focused button through PressButton, with the
 *                  events, toggling and radio processing of a script's click.
 *   "Escape"       hides the focus ring; the focus stays.
 * While the focus came by keyboard a one-pixel dotted ring shows one pixel
 * inside the focused button, over the control's pixels; a pointer press hides
 * it. Opening another form moves the focus to that form's entry button. */

/* Sends a key by its name (exact spelling, as above); TESSEL_MISUSE for
 * another name. Event callbacks may run inside (Space, Enter). */
int tessel_key(tessel_host* host, const char* name);
/* Where the focus is: *serial the control's creation number
 * (tessel_control_serial), 0 when nothing has the focus; *button its
 * button's name (valid until the next call into the host; may be NULL when
 * unwanted); *ring 1 while the ring shows (may be NULL). */
int tessel_focus(tessel_host* host, int* serial, const char** button, int* ring);

#define TESSEL_PUSH 0
#define TESSEL_TOGGLE 1
#define TESSEL_RADIO 2 /* a member of a radio group, whatever its type */
/* One button of the open form, as assistive technology sees it. */
typedef struct tessel_button {
    const char* name;
    int kind;       /* TESSEL_PUSH, TESSEL_TOGGLE or TESSEL_RADIO */
    int state;      /* 0 normal, 1 disabled, 2 on, 3 hidden, 4 static, 5 inactive */
    int on;         /* 0 or 1 */
    int group;      /* radio buttons of one group share a number from 1; 0 for others */
    tessel_rect rect;     /* the control's coordinates */
    const char* label;    /* "" for none */
    const char* tooltip;  /* "" for none */
    int reacts;     /* 1 when the pointer (and the keyboard) can click it */
} tessel_button;
/* The open form's buttons in reading order: *buttons (count entries, none
 * while no form is open), valid until the next call into the host. Runs no
 * control code. */
int tessel_buttons(tessel_control* control, const tessel_button** buttons, int* count);
/* Called after a step in which the view changed (a form opened, or a
 * button's state, on flag, label, tooltip or position changed), once the
 * control's code has returned; it may call into the library. NULL unbinds. */
int tessel_on_buttons_changed(tessel_control* control, tessel_notify_fn fn, void* user);

/* ---- Logging ------------------------------------------------------------------------------ */

#define TESSEL_LOG_INFO 0
#define TESSEL_LOG_WARNING 1
#define TESSEL_LOG_ERROR 2
/* A log line: each message box's text (TESSEL_LOG_INFO), each error a control
 * reports and each warning of the host; text valid during the call. */
typedef void (*tessel_log_fn)(void* user, int level, const char* text);
/* Sends the host's messages to fn instead of standard error; NULL restores
 * standard error. */
int tessel_on_log(tessel_host* host, tessel_log_fn fn, void* user);

/* ---- The screen ------------------------------------------------------------------------ */

/* The colour shown at a screen point, as 0x00BBGGRR, after composition (the
 * form, its controls, pop-ups such as tooltips); 0xFFFFFFFF outside the screen. */
int tessel_pixel(tessel_host* host, int x, int y, uint32_t* color);
/* Writes the screen as a PNG file. */
int tessel_snapshot(tessel_host* host, const char* path);

/* ---- Pictures, bitmaps, palettes and modules -------------------------------------------
 * The host owns the bitmaps, palettes and modules it makes here and frees what
 * is left when it closes. TESSEL_ERROR for a file that cannot be used. */

/* A picture from a bitmap file, for CustomBitmap; the caller owns one reference. */
int tessel_load_picture(tessel_host* host, const char* path, tessel_picture** picture);
/* Adds an owner to a picture handed out (a result's, an event argument's)
 * and returns it; NULL is returned as NULL. */
tessel_picture* tessel_picture_retain(tessel_picture* picture);
/* Drops an owner; the last one frees the picture. NULL is ignored. */
void tessel_picture_release(tessel_picture* picture);
/* The picture's size in pixels and the bitmap handle it holds; 0 for NULL. */
int tessel_picture_width(const tessel_picture* picture);
int tessel_picture_height(const tessel_picture* picture);
uint32_t tessel_picture_handle(const tessel_picture* picture);

/* A bitmap handle from a bitmap file, for SetCustomBitmapHandle. */
int tessel_load_bitmap(tessel_host* host, const char* path, uint32_t* handle);
/* Deletes a bitmap or palette; TESSEL_MISUSE for a handle that is no live object. */
int tessel_delete_object(tessel_host* host, uint32_t handle);
/* A palette of count (1 to 256) colours, each 0x00BBGGRR, for
 * SetCustomColorPaletteHandle. */
int tessel_create_palette(tessel_host* host, const uint32_t* colors, int count, uint32_t* handle);
/* A folder of NAME.bmp files as a module instance, for hInstanceBitmapResource. */
int tessel_load_module(tessel_host* host, const char* folder, uint32_t* instance);

/* ---- The type library --------------------------------------------------------------------- */

/* Called for each constant of each enumeration, in the type library's order,
 * with names valid during the call. Return 0 to go on, else to stop (the call
 * then returns TESSEL_ABORT). */
typedef int (*tessel_constant_fn)(void* user, const char* enumeration, const char* constant, int32_t value);

/* Lists the enumeration constants of a module's type library (module NULL:
 * the TESSEL.OCX installed with the library). Needs no host; failures go to
 * tessel_errmsg(NULL): TESSEL_ERROR for a module that cannot be loaded. */
int tessel_enumerations(const char* module, tessel_constant_fn fn, void* user);

#ifdef __cplusplus
}
#endif

#endif
