/* The C interface seen from a C program alone: the header compiles as C, and
 * each group of calls keeps its contract (results, errors, callbacks, handle
 * lifetimes). Exits 0 when every check holds, 1 after printing the failures. */
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <tessel/tessel.h>

#include "check.h"

/* Runs the C interface of a headless host through groups of checks, most of them sharing one host
   and one toolbar that main creates. Calls without a host come first, then the groups, then the
   checks of handles that outlive their host. Callbacks write what they see into small structs
   passed as the user pointer, and the checks read these after the call that caused them. The
   groups depend on order: the thread group expects the shared toolbar to be the sole control, so
   others destroy and free what they make. Colours and palettes are put back after use. */
int failures = 0;

/* ---- What the callbacks saw -------------------------------------------------- */

struct seen {
    /* Each line reads "event name [index]". Only the first 16 since count was last set to 0 are
       kept; later events are dropped without a mark. */
    char events[16][64];
    int count;
    int abort_on_down; /* ButtonDown returns 7 */
    int destroy_on_press;
    /* Needed when destroy_on_press is set, as the callback then acts on both handles itself. */
    tessel_control* control;
    tessel_host* host;
    /* What closing the host from inside the event returned, kept here so that the check can be
       made after the click. */
    int close_rc;
};

static int on_event(void* user, const char* event, const tessel_value* args, int nargs) {
    struct seen* s = (struct seen*)user;
    /* A missing argument, or one that isn't a string, is written as "?", while an empty index
       gives "[]". A press of Go with no index thus becomes "ButtonPress Go []". The user pointer
       is read at once, so a binding made with NULL must not see its event raised. */
    if (s->count < 16) {
        const char* name = nargs > 0 && args[0].kind == TESSEL_STRING ? args[0].string : "?";
        const char* index = nargs > 1 && args[1].kind == TESSEL_STRING ? args[1].string : "?";
        snprintf(s->events[s->count++], sizeof s->events[0], "%s %s [%s]", event, name, index);
    }
    /* The event is recorded before this return, so an aborted step still shows what stopped it.
       The 7 comes back as the host's error status. */
    if (s->abort_on_down && strcmp(event, "ButtonDown") == 0) return 7;
    if (s->destroy_on_press && strcmp(event, "ButtonPress") == 0) {
        /* Inside its own event: the control goes once its code returns; the
         * host may not close here. */
        CHECK_RC(s->host, tessel_control_destroy(s->control), TESSEL_OK);
        s->close_rc = tessel_host_close(s->host);
    }
    return 0;
}

/* Compares whole lines, so the name and the index must match as well as the event. The order of
   the events is not looked at. */
static int seen_has(const struct seen* s, const char* line) {
    for (int i = 0; i < s->count; ++i)
        if (strcmp(s->events[i], line) == 0) return 1;
    return 0;
}

/* The text is copied because it is compared after the callback has returned, with the one the host
   keeps. That comparison needs a text shorter than 256 characters. */
struct boxes {
    int count;
    char last[256];
};

static int on_box(void* user, const char* text, int* answered) {
    struct boxes* b = (struct boxes*)user;
    ++b->count;
    snprintf(b->last, sizeof b->last, "%s", text);
    *answered = 1;
    return 0;
}

/* Called for each constant reported. It looks for one known triple of enumeration, name and value,
   and leaves the flag alone otherwise, so the caller has to start it at 0. */
static int on_constant(void* user, const char* enumeration, const char* constant, int32_t value) {
    int* found = (int*)user;
    if (strcmp(enumeration, "enumLabelAlignHorz") == 0 && strcmp(constant, "LabelAlignHorzCenter") == 0 && value == 1)
        *found = 1;
    return 0;
}

/* A control with one form of one 20 x 20 button without a bitmap at (10, 10). */
static tessel_control* make_bar(tessel_host* host, int x, int y) {
    /* Returns NULL when creation fails; otherwise the caller destroys and frees the control. The
       button lies 10 pixels in from the control's corner, so for a bar at (20, 20) it covers 30 to
       49 both ways and a click at (40, 40) hits its middle. */
    tessel_control_options options = TESSEL_CONTROL_OPTIONS_INIT;
    options.x = x;
    options.y = y;
    options.width = 100;
    options.height = 40;
    tessel_control* bar = NULL;
    CHECK_RC(host, tessel_control_create(host, &options, &bar), TESSEL_OK);
    if (bar == NULL) return NULL;
    tessel_value args[2];
    tessel_value result;
    args[0] = tessel_string("Main");
    CHECK_RC(host, tessel_call(bar, "StartForm", args, 1, &result), TESSEL_OK);
    CHECK(result.kind == TESSEL_EMPTY);
    args[0] = tessel_string("Go");
    /* The empty second field means no bitmap, so the size has to be given: position 10, 10 and
       then 20 by 20. */
    args[1] = tessel_string("0,,10,10,20,20");
    CHECK_RC(host, tessel_call(bar, "AddButton", args, 2, &result), TESSEL_OK);
    /* AddButton answers 1 when the button was added and 0 when the control refused it, which
       message_boxes relies on. The return code is TESSEL_OK in both cases. */
    CHECK(result.kind == TESSEL_INTEGER && result.integer == 1);
    CHECK_RC(host, tessel_call(bar, "EndForm", NULL, 0, NULL), TESSEL_OK);
    args[0] = tessel_string("Main");
    /* Written in lower case on purpose of the check: member names are found whatever their case. */
    CHECK_RC(host, tessel_call(bar, "openform", args, 1, &result), TESSEL_OK);
    CHECK(result.kind == TESSEL_INTEGER && result.integer == 1);
    return bar;
}

/* ---- The groups of checks ------------------------------------------------------ */

static void count_call(void* user) { ++*(int*)user; }

static void keyboard_and_view(tessel_host* host) {
    /* The bar gets a second form with two buttons beside the one from make_bar. It has its own
       place on the screen and is destroyed at the end, so the shared toolbar keeps its state. */
    tessel_control* bar = make_bar(host, 300, 20);
    if (bar == NULL) return;
    tessel_value args[3];
    args[0] = tessel_string("Keys");
    CHECK_RC(host, tessel_call(bar, "StartForm", args, 1, NULL), TESSEL_OK);
    args[0] = tessel_string("First");
    args[1] = tessel_string("0,,10,10,20,20");
    CHECK_RC(host, tessel_call(bar, "AddButton", args, 2, NULL), TESSEL_OK);
    args[0] = tessel_string("Next");
    args[1] = tessel_string("0,,40,10,20,14");
    CHECK_RC(host, tessel_call(bar, "AddButton", args, 2, NULL), TESSEL_OK);
    args[0] = tessel_string("Next");
    args[1] = tessel_string("Goes on");
    CHECK_RC(host, tessel_call(bar, "SetButtonToolTip", args, 2, NULL), TESSEL_OK);
    CHECK_RC(host, tessel_call(bar, "EndForm", NULL, 0, NULL), TESSEL_OK);
    args[0] = tessel_string("Keys");
    CHECK_RC(host, tessel_call(bar, "OpenForm", args, 1, NULL), TESSEL_OK);

    const tessel_button* buttons = NULL;
    int count = 0;
    CHECK_RC(host, tessel_buttons(bar, &buttons, &count), TESSEL_OK);
    /* The list holds the two buttons of the open form and not Go of the first form. The count is
       tested first in each of these checks, so that a short list is never indexed past its end. */
    CHECK(count == 2 && strcmp(buttons[1].name, "Next") == 0 && buttons[1].kind == TESSEL_PUSH);
    CHECK(count == 2 && buttons[1].rect.x == 40 && buttons[1].rect.y == 10 && buttons[1].rect.width == 20 &&
          buttons[1].rect.height == 14 && buttons[1].reacts == 1);
    CHECK(count == 2 && buttons[0].on == 0 && buttons[1].on == 0);
    /* The on flag as the control holds it, whatever the button's kind. */
    args[0] = tessel_string("First");
    args[1] = tessel_integer(1);
    CHECK_RC(host, tessel_call(bar, "SetButtonOn", args, 2, NULL), TESSEL_OK);
    /* The list is fetched again after each change before it is looked at. */
    CHECK_RC(host, tessel_buttons(bar, &buttons, &count), TESSEL_OK);
    CHECK(count == 2 && buttons[0].on == 1 && buttons[1].on == 0);
    CHECK(count == 2 && strcmp(buttons[1].tooltip, "Goes on") == 0 && strcmp(buttons[1].label, "") == 0);

    struct seen s = {0};
    CHECK_RC(host, tessel_on(bar, "ButtonPress", on_event, &s), TESSEL_OK);
    int changes = 0;
    /* Bound after SetButtonOn, so that change isn't counted. The key presses below don't count
       either: the one call expected comes from SetButtonState. */
    CHECK_RC(host, tessel_on_buttons_changed(bar, count_call, &changes), TESSEL_OK);
    /* The first Tab enters the first control made (the one of main), which
     * this group leaves alone: it walks on to its own bar. */
    int serial = -1, ring = 0;
    const char* name = NULL;
    /* Each Tab may stop at a control made earlier. The loop ends at this bar or when the focus has
       left the last control and the serial is 0, so it can't circle for ever. */
    do {
        CHECK_RC(host, tessel_key(host, "Tab"), TESSEL_OK);
        CHECK_RC(host, tessel_focus(host, &serial, &name, &ring), TESSEL_OK);
    } while (serial != 0 && serial != tessel_control_serial(bar));
    /* The serial is compared first, because there need be no button name when nothing has the
       focus. */
    CHECK(serial == tessel_control_serial(bar) && strcmp(name, "First") == 0 && ring == 1);
    CHECK_RC(host, tessel_key(host, "Right"), TESSEL_OK);
    CHECK_RC(host, tessel_key(host, "Space"), TESSEL_OK);
    /* Right moved from First to Next, and Space presses the button that has the focus. */
    CHECK(seen_has(&s, "ButtonPress Next []"));
    CHECK_RC(host, tessel_key(host, "Escape"), TESSEL_OK);
    CHECK_RC(host, tessel_focus(host, &serial, &name, &ring), TESSEL_OK);
    /* Escape takes the ring away but leaves the focus where it was. */
    CHECK(strcmp(name, "Next") == 0 && ring == 0);
    /* Key names, unlike member names, must be written in their exact case. */
    CHECK_RC(host, tessel_key(host, "space"), TESSEL_MISUSE);
    CHECK(strstr(tessel_errmsg(host), "Unknown key: space") != NULL);

    args[0] = tessel_string("Next");
    args[1] = tessel_integer(1);
    args[2] = tessel_boolean(1);
    CHECK_RC(host, tessel_call(bar, "SetButtonState", args, 3, NULL), TESSEL_OK);
    CHECK(changes == 1);
    CHECK_RC(host, tessel_buttons(bar, &buttons, &count), TESSEL_OK);
    /* In this state the button no longer reacts, though it stays in the list. */
    CHECK(count == 2 && buttons[1].state == 1 && buttons[1].reacts == 0);
    CHECK_RC(host, tessel_control_destroy(bar), TESSEL_OK);
    /* After the destruction the handle still gives a proper error, and it still has to be freed. */
    CHECK_RC(host, tessel_buttons(bar, &buttons, &count), TESSEL_DESTROYED);
    tessel_control_free(bar);
}

static void versions(void) {
    /* The header this program was compiled with and the library it runs with must be of the same
       version. */
    CHECK(strcmp(tessel_version(), TESSEL_VERSION_STRING) == 0);
    CHECK(tessel_version_number() == TESSEL_VERSION_NUMBER);
    CHECK(strcmp(tessel_errname(TESSEL_READONLY), "TESSEL_READONLY") == 0);
    /* An unknown code gives a text and not NULL, so CHECK_RC can print whatever a call returns. */
    CHECK(strcmp(tessel_errname(99), "TESSEL_?") == 0);
}

static void opening_refuses_bad_options(void) {
    tessel_host_options options = TESSEL_HOST_OPTIONS_INIT;
    tessel_host* host = (tessel_host*)&options; /* must be set to NULL on failure */
    options.depth = 16;
    CHECK_RC(NULL, tessel_host_open(&options, &host), TESSEL_MISUSE);
    CHECK(host == NULL);
    CHECK(strstr(tessel_errmsg(NULL), "depth") != NULL);
    /* Back to a depth that is accepted, so that the drive is the one thing wrong in the next call. */
    options.depth = 32;
    const char* drives[] = {"not a drive"};
    options.drives = drives;
    options.drive_count = 1;
    CHECK_RC(NULL, tessel_host_open(&options, &host), TESSEL_MISUSE);
    CHECK(strstr(tessel_errmsg(NULL), "X=DIR") != NULL);
    /* NULL options stand for the defaults, but there must be a place to put the host. */
    CHECK_RC(NULL, tessel_host_open(NULL, NULL), TESSEL_MISUSE);
}

static void members_by_name(tessel_host* host, tessel_control* bar) {
    tessel_value value;
    tessel_value result;
    /* A UTF-8 string goes in and comes back. */
    value = tessel_string("art/caf\xc3\xa9");
    CHECK_RC(host, tessel_set(bar, "BitmapPath", &value), TESSEL_OK);
    CHECK_RC(host, tessel_get(bar, "bitmappath", &result), TESSEL_OK);
    /* The length counts bytes, not characters: 4 for "art/", 3 for "caf" and 2 for the accented
       letter make 9. */
    CHECK(result.kind == TESSEL_STRING && result.length == 9 && strcmp(result.string, "art/caf\xc3\xa9") == 0);
    /* A colour comes back unsigned. */
    value = tessel_integer(0x80000005);
    CHECK_RC(host, tessel_set(bar, "BackColor", &value), TESSEL_OK);
    CHECK_RC(host, tessel_get(bar, "BackColor", &result), TESSEL_OK);
    /* Read as a signed 32-bit number this colour would be -2147483643. The value's integer is
       wider, so the colour stays positive. */
    CHECK(result.kind == TESSEL_INTEGER && result.integer == 0x80000005);
    value = tessel_integer(0x00C0C0C0);
    CHECK_RC(host, tessel_set(bar, "BackColor", &value), TESSEL_OK);
    value = tessel_boolean(1);
    CHECK_RC(host, tessel_set(bar, "ShowToolTip", &value), TESSEL_OK);
    CHECK_RC(host, tessel_get(bar, "ShowToolTip", &result), TESSEL_OK);
    CHECK(result.kind == TESSEL_BOOLEAN && result.integer == 1);

    /* Found once, invoked without a name. */
    const tessel_member* width = NULL;
    int kind = -1;
    /* Finding a member once gives a handle that can be invoked without looking up the name again.
       The 100 expected below is the width make_bar asked for. */
    CHECK_RC(host, tessel_find(bar, "GETCONTROLWIDTH", &width, &kind), TESSEL_OK);
    CHECK(kind == TESSEL_METHOD && strcmp(tessel_member_name(width), "GetControlWidth") == 0);
    CHECK_RC(host, tessel_invoke(bar, width, TESSEL_OP_CALL, NULL, 0, &result), TESSEL_OK);
    CHECK(result.kind == TESSEL_INTEGER && result.integer == 100);
    const tessel_member* press = NULL;
    CHECK_RC(host, tessel_find(bar, "buttonpress", &press, &kind), TESSEL_OK);
    CHECK(kind == TESSEL_EVENT);

    /* The control's own words for each kind of failure. */
    CHECK_RC(host, tessel_call(bar, "Nope", NULL, 0, &result), TESSEL_UNKNOWN);
    CHECK(strcmp(tessel_errmsg(host), "Unknown name: Nope") == 0);
    /* The status is a signed 32-bit number, so the constant needs the cast to compare equal. */
    CHECK(tessel_errstatus(host) == (int32_t)0x80020006);
    CHECK_RC(host, tessel_find(bar, "Nope", &press, NULL), TESSEL_UNKNOWN);
    /* It still held the ButtonPress member from above; a failed search must clear it. The NULL
       shows that the kind may be left out. */
    CHECK(press == NULL);
    value = tessel_integer(8);
    CHECK_RC(host, tessel_set(bar, "ColorBits", &value), TESSEL_READONLY);
    CHECK(strstr(tessel_errmsg(host), "ColorBits") != NULL);
    /* AddButton exists, but it is a method: as a property to set, the name counts as unknown. */
    CHECK_RC(host, tessel_set(bar, "AddButton", &value), TESSEL_UNKNOWN);
    tessel_value one = tessel_string("x");
    /* AddButton takes a name and a definition, so a single argument is too few. */
    CHECK_RC(host, tessel_call(bar, "AddButton", &one, 1, &result), TESSEL_ARGUMENTS);
    tessel_value odd = tessel_integer(0);
    /* No value has this kind. It is turned down as misuse of the interface, before it can count as
       a wrong type for OpenForm. */
    odd.kind = 42;
    CHECK_RC(host, tessel_call(bar, "OpenForm", &odd, 1, &result), TESSEL_MISUSE);
    /* NULL arguments are fine with a count of 0, as used above, but not when the count promises
       one. */
    CHECK_RC(host, tessel_call(bar, "OpenForm", NULL, 1, &result), TESSEL_MISUSE);
    CHECK_RC(host, tessel_on(bar, "GetControlWidth", on_event, NULL), TESSEL_UNKNOWN);
}

/* Values at their edges: a colour of all ones, a number too large for its
 * parameter, and strings given by pointer and length. */
static void values_at_their_edges(tessel_host* host, tessel_control* bar) {
    /* As a signed 32-bit number this would be -1, which must not come back in its place. */
    tessel_value value = tessel_integer(0xFFFFFFFF);
    tessel_value result;
    CHECK_RC(host, tessel_set(bar, "BackColor", &value), TESSEL_OK);
    CHECK_RC(host, tessel_get(bar, "BackColor", &result), TESSEL_OK);
    CHECK(result.kind == TESSEL_INTEGER && result.integer == 0xFFFFFFFF);
    value = tessel_integer(0x00C0C0C0);
    CHECK_RC(host, tessel_set(bar, "BackColor", &value), TESSEL_OK);

    /* Cut to 16 bits, 70000 would become 4464 and pass for another state. The call has to fail
       with a type error and not shorten the number. */
    tessel_value args[3] = {tessel_string("Go"), tessel_integer(70000), tessel_boolean(1)};
    CHECK_RC(host, tessel_call(bar, "SetButtonState", args, 3, &result), TESSEL_TYPE);
    CHECK(tessel_errstatus(host) == (int32_t)0x8002000A);

    /* The length is honoured: a shorter one cuts the text, and the text ends
     * at an embedded NUL. */
    const char* text = "art/longer";
    value = tessel_string(text);
    /* tessel_string has described the whole text; the smaller length set afterwards is what
       counts, so "art" is stored. */
    value.length = 3;
    CHECK_RC(host, tessel_set(bar, "BitmapPath", &value), TESSEL_OK);
    CHECK_RC(host, tessel_get(bar, "BitmapPath", &result), TESSEL_OK);
    CHECK(result.kind == TESSEL_STRING && result.length == 3 && strcmp(result.string, "art") == 0);
    /* The array has no terminating NUL of its own, so its length must be given. Of the 5 bytes,
       the two before the embedded NUL are kept. */
    static const char withNul[] = {'a', 'b', '\0', 'c', 'd'};
    value.string = withNul;
    value.length = sizeof withNul;
    CHECK_RC(host, tessel_set(bar, "BitmapPath", &value), TESSEL_OK);
    CHECK_RC(host, tessel_get(bar, "BitmapPath", &result), TESSEL_OK);
    CHECK(result.kind == TESSEL_STRING && strcmp(result.string, "ab") == 0);
    /* Clears the path again, since the groups that follow use the same toolbar. */
    value = tessel_string("");
    CHECK_RC(host, tessel_set(bar, "BitmapPath", &value), TESSEL_OK);
}

static void events_and_steps(tessel_host* host, tessel_control* bar) {
    struct seen s;
    memset(&s, 0, sizeof s);
    s.host = host;
    s.control = bar;
    CHECK_RC(host, tessel_on(bar, "ButtonDown", on_event, &s), TESSEL_OK);
    CHECK_RC(host, tessel_on(bar, "ButtonUp", on_event, &s), TESSEL_OK);
    /* The name is matched without regard to case, yet the callback is given "ButtonPress", as the
       recorded line shows. */
    CHECK_RC(host, tessel_on(bar, "BUTTONPRESS", on_event, &s), TESSEL_OK);
    /* The button is at (10, 10) in a control at (20, 20). */
    CHECK_RC(host, tessel_click(host, 40, 40), TESSEL_OK);
    CHECK(seen_has(&s, "ButtonDown Go []") && seen_has(&s, "ButtonUp Go []") && seen_has(&s, "ButtonPress Go []"));

    /* A callback that returns non-zero ends the step: nothing after it runs. */
    s.count = 0;
    s.abort_on_down = 1;
    CHECK_RC(host, tessel_click(host, 40, 40), TESSEL_ABORT);
    /* The host's status is the very number the callback returned, and the message names the event
       that ended the step. */
    CHECK(tessel_errstatus(host) == 7);
    CHECK(strstr(tessel_errmsg(host), "ButtonDown") != NULL);
    CHECK(seen_has(&s, "ButtonDown Go []") && !seen_has(&s, "ButtonUp Go []"));
    s.abort_on_down = 0;
    /* The click ended after its press, so the left button is let go here before the next click. */
    CHECK_RC(host, tessel_up(host, TESSEL_LEFT), TESSEL_OK);

    /* Unbinding stops the calls. */
    CHECK_RC(host, tessel_on(bar, "ButtonDown", NULL, NULL), TESSEL_OK);
    s.count = 0;
    CHECK_RC(host, tessel_click(host, 40, 40), TESSEL_OK);
    CHECK(!seen_has(&s, "ButtonDown Go []") && seen_has(&s, "ButtonPress Go []"));
}

static void a_handler_destroys_its_control(tessel_host* host) {
    tessel_control* bar = make_bar(host, 200, 20);
    struct seen s;
    memset(&s, 0, sizeof s);
    s.host = host;
    s.control = bar;
    s.destroy_on_press = 1;
    CHECK_RC(host, tessel_on(bar, "ButtonPress", on_event, &s), TESSEL_OK);
    /* The bar is at (200, 20), so its button's middle is at (220, 40). The control is destroyed
       during this click, which must still end normally. */
    CHECK_RC(host, tessel_click(host, 220, 40), TESSEL_OK);
    CHECK(seen_has(&s, "ButtonPress Go []"));
    CHECK(s.close_rc == TESSEL_MISUSE);
    CHECK(tessel_control_alive(bar) == 0);
    tessel_value result;
    CHECK_RC(host, tessel_call(bar, "GetControlWidth", NULL, 0, &result), TESSEL_DESTROYED);
    CHECK(strstr(tessel_errmsg(host), "destroyed") != NULL);
    /* Destroying a control that is already gone succeeds, unlike other calls on it, so clean-up
       code needn't ask first. */
    CHECK_RC(host, tessel_control_destroy(bar), TESSEL_OK);
    tessel_control_free(bar);
}

static void message_boxes(tessel_host* host, tessel_control* bar) {
    struct boxes b;
    memset(&b, 0, sizeof b);
    CHECK_RC(host, tessel_on_message_box(host, on_box, &b), TESSEL_OK);
    /* Boxes are counted from here, so the check holds whatever the earlier groups caused. */
    int before = 0;
    CHECK_RC(host, tessel_message_count(host, &before), TESSEL_OK);
    /* A second button of the same name is a usage error: the control reports it. */
    tessel_value args[2] = {tessel_string("Other"), tessel_empty()};
    CHECK_RC(host, tessel_call(bar, "StartForm", args, 1, NULL), TESSEL_OK);
    args[0] = tessel_string("Go");
    args[1] = tessel_string("0,,10,10,20,20");
    tessel_value result;
    CHECK_RC(host, tessel_call(bar, "AddButton", args, 2, &result), TESSEL_OK);
    /* Go already exists in the form Main, and the new form doesn't make the name free: a button's
       name is unique within the whole control. The call itself succeeds and the refusal shows in
       the 0. */
    CHECK(result.kind == TESSEL_INTEGER && result.integer == 0);
    int after = 0;
    CHECK_RC(host, tessel_message_count(host, &after), TESSEL_OK);
    CHECK(after == before + 1 && b.count == 1);
    const char* text = NULL;
    /* Messages are numbered from 0, so the newest is at after - 1 and the index after is already
       out of range. */
    CHECK_RC(host, tessel_message(host, after - 1, &text), TESSEL_OK);
    CHECK(text != NULL && strcmp(text, b.last) == 0 && strstr(text, "Go") != NULL);
    CHECK_RC(host, tessel_message(host, after, &text), TESSEL_MISUSE);
    /* b lives on this function's stack, so the binding is removed before returning. */
    CHECK_RC(host, tessel_on_message_box(host, NULL, NULL), TESSEL_OK);
}

static void the_screen(tessel_host* host) {
    uint32_t color = 0;
    /* This point lies outside the shared toolbar, which covers x 20 to 119 and y 20 to 59. */
    CHECK_RC(host, tessel_pixel(host, 500, 400, &color), TESSEL_OK);
    CHECK(color == 0x00C0C0C0); /* the form */
    /* Two different cases: 5000 is a valid coordinate beyond the 640-pixel screen and gives all
       ones, while 40000 is outside the range of coordinates and is an error. */
    CHECK_RC(host, tessel_pixel(host, 5000, 5, &color), TESSEL_OK);
    CHECK(color == 0xFFFFFFFFu);
    CHECK_RC(host, tessel_pixel(host, 40000, 5, &color), TESSEL_MISUSE);
    int w = 0, h = 0;
    CHECK_RC(host, tessel_screen_size(host, &w, &h), TESSEL_OK);
    CHECK(w == 640 && h == 480);
    uint64_t before = 0, after = 0;
    CHECK_RC(host, tessel_now(host, &before), TESSEL_OK);
    CHECK_RC(host, tessel_wait(host, 250), TESSEL_OK);
    CHECK_RC(host, tessel_now(host, &after), TESSEL_OK);
    /* Waiting moves the headless host's clock by exactly the time asked for, so the check is for
       equality and not for a range. */
    CHECK(after - before == 250);
    CHECK_RC(host, tessel_wait(host, -1), TESSEL_MISUSE);

    char path[] = "/tmp/tessel_c_testXXXXXX";
    int fd = mkstemp(path);
    CHECK(fd >= 0);
    CHECK_RC(host, tessel_snapshot(host, path), TESSEL_OK);
    FILE* f = fopen(path, "rb");
    unsigned char head[8] = {0};
    /* These 8 bytes are the signature every PNG file starts with. The file is read only if it
       could be opened. */
    CHECK(f != NULL && fread(head, 1, 8, f) == 8 && memcmp(head, "\x89PNG\r\n\x1a\n", 8) == 0);
    if (f != NULL) fclose(f);
    remove(path);
    CHECK_RC(host, tessel_snapshot(host, "/nonexistent/dir/x.png"), TESSEL_ERROR);
    CHECK(strstr(tessel_errmsg(host), "/nonexistent/dir/x.png") != NULL);
}

static void objects(tessel_host* host) {
    uint32_t colors[3] = {0x000000, 0x0000FF, 0xFFFFFF};
    uint32_t palette = 0;
    CHECK_RC(host, tessel_create_palette(host, colors, 3, &palette), TESSEL_OK);
    CHECK(palette != 0);
    CHECK_RC(host, tessel_delete_object(host, palette), TESSEL_OK);
    /* Once deleted, the handle is no longer valid, and a second deletion is reported instead of
       being ignored. */
    CHECK_RC(host, tessel_delete_object(host, palette), TESSEL_MISUSE);
    CHECK_RC(host, tessel_create_palette(host, colors, 0, &palette), TESSEL_MISUSE);
    /* Starts as some pointer other than NULL, which is never followed, so that the check shows the
       failed call cleared it. The bitmap handle below starts at 1 for the same reason. */
    tessel_picture* picture = (tessel_picture*)colors;
    CHECK_RC(host, tessel_load_picture(host, "/nonexistent.bmp", &picture), TESSEL_ERROR);
    CHECK(picture == NULL);
    uint32_t bitmap = 1;
    CHECK_RC(host, tessel_load_bitmap(host, "/nonexistent.bmp", &bitmap), TESSEL_ERROR);
    CHECK(bitmap == 0);
    /* The picture calls accept NULL: the width is 0, retaining gives NULL back and releasing does
       nothing. */
    CHECK(tessel_picture_width(NULL) == 0 && tessel_picture_retain(NULL) == NULL);
    tessel_picture_release(NULL);

    /* A picture lives while it has an owner and goes at its last release,
     * and its bitmap with it: the count of graphics objects says so. */
    char path[] = "/tmp/tessel_c_pictureXXXXXX";
    int fd = mkstemp(path);
    CHECK(fd >= 0);
    if (fd < 0) return;
    /* A 1 x 1 24-bit bitmap file. */
    static const unsigned char bmp[58] = {'B', 'M', 58, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 1, 0, 0, 0,
                                          1, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                          0, 0, 0, 0, 0, 0, 0, 0, 0, 0x30, 0x60, 0x90, 0};
    CHECK(write(fd, bmp, sizeof bmp) == (ssize_t)sizeof bmp);
    close(fd);
    tessel_resources before, now;
    /* Taken before loading, since objects made by earlier groups may still exist; just the
       difference is checked. */
    CHECK_RC(host, tessel_host_resources(host, &before), TESSEL_OK);
    picture = NULL;
    CHECK_RC(host, tessel_load_picture(host, path, &picture), TESSEL_OK);
    /* The file can go at once: the picture is used below without it. */
    remove(path);
    CHECK(picture != NULL && tessel_picture_width(picture) == 1 && tessel_picture_height(picture) == 1);
    CHECK_RC(host, tessel_host_resources(host, &now), TESSEL_OK);
    CHECK(now.gdi_objects == before.gdi_objects + 1);
    /* Retaining returns the same pointer and adds an owner. With the one from loading there are
       now two, so two releases are needed. */
    CHECK(tessel_picture_retain(picture) == picture);
    tessel_picture_release(picture);
    CHECK_RC(host, tessel_host_resources(host, &now), TESSEL_OK);
    CHECK(now.gdi_objects == before.gdi_objects + 1); /* one owner left */
    CHECK(tessel_picture_width(picture) == 1);
    tessel_picture_release(picture);
    CHECK_RC(host, tessel_host_resources(host, &now), TESSEL_OK);
    CHECK(now.gdi_objects == before.gdi_objects);
}

/* ---- Colours ----------------------------------------------------------------- */

static void colours(tessel_host* host) {
    tessel_palette palette = TESSEL_PALETTE_INIT;
    tessel_palette got;
    CHECK_RC(host, tessel_get_palette(host, &got), TESSEL_OK);
    /* A host starts with the same colours the initializer holds, compared here as whole structs. */
    CHECK(memcmp(&palette, &got, sizeof palette) == 0);
    palette.window = 0xEFEFEF;
    palette.shadow = 0x010203;
    CHECK_RC(host, tessel_set_palette(host, &palette), TESSEL_OK);
    CHECK_RC(host, tessel_get_palette(host, &got), TESSEL_OK);
    CHECK(got.window == 0xEFEFEF && got.shadow == 0x010203 && got.base == 0xFFFFFF);
    /* A colour out of range changes nothing. */
    palette.mid = 0x1000000;
    CHECK_RC(host, tessel_set_palette(host, &palette), TESSEL_MISUSE);
    CHECK_RC(host, tessel_get_palette(host, &got), TESSEL_OK);
    CHECK(got.mid == 0xC0C0C0 && got.window == 0xEFEFEF);
    CHECK_RC(host, tessel_get_palette(host, NULL), TESSEL_MISUSE);
    CHECK_RC(host, tessel_set_palette(host, NULL), TESSEL_OK);
    CHECK_RC(host, tessel_get_palette(host, &got), TESSEL_OK);
    /* Passing NULL brought back the default colours, undoing the 0xEFEFEF set above. */
    CHECK(got.window == 0xC0C0C0);

    uint32_t ambient = 0;
    CHECK_RC(host, tessel_ambient_back_color(host, &ambient), TESSEL_OK);
    CHECK(ambient == 0x80000005u);
    CHECK_RC(host, tessel_set_ambient_back_color(host, 0x80000019u), TESSEL_MISUSE);
    CHECK_RC(host, tessel_set_ambient_back_color(host, TESSEL_WINDOW_BACK_COLOR), TESSEL_OK);
    tessel_control* bar = NULL;
    CHECK_RC(host, tessel_control_create(host, NULL, &bar), TESSEL_OK);
    tessel_value back;
    CHECK_RC(host, tessel_get(bar, "BackColor", &back), TESSEL_OK);
    /* The new control was made without options and took the host's ambient colour as its
       BackColor. The cast keeps the comparison in 64 bits, as the value is returned unsigned. */
    CHECK(back.kind == TESSEL_INTEGER && back.integer == (int64_t)TESSEL_WINDOW_BACK_COLOR);
    CHECK_RC(host, tessel_control_destroy(bar), TESSEL_OK);
    tessel_control_free(bar);
    /* Back to the value read at the start, so that controls made later begin with the usual
       colour. */
    CHECK_RC(host, tessel_set_ambient_back_color(host, 0x80000005u), TESSEL_OK);
}

/* ---- Another thread ---------------------------------------------------------- */

struct off_thread {
    /* Filled in by the test before the thread starts; the results below are written by the thread
       and read after it has been joined, so no lock is needed. */
    tessel_host* host;
    tessel_control* bar;
    int rcs[6];
    int alive;
    char message[200];
};

static void* call_from_another_thread(void* user) {
    /* Tries a step, a property, creation, destruction, idling and closing, and stores each result.
       The checks are left to the first thread, so the failures counter is touched by one thread
       alone. */
    struct off_thread* t = (struct off_thread*)user;
    tessel_value path = tessel_string("changed");
    tessel_control* made = NULL;
    t->rcs[0] = tessel_click(t->host, 40, 40);
    t->rcs[1] = tessel_set(t->bar, "BitmapPath", &path);
    t->rcs[2] = tessel_control_create(t->host, NULL, &made);
    t->rcs[3] = tessel_control_destroy(t->bar);
    t->rcs[4] = tessel_idle(t->host);
    t->rcs[5] = tessel_host_close(t->host);
    t->alive = tessel_control_alive(t->bar);
    /* The refusal is this thread's own error, whichever handle is asked. */
    snprintf(t->message, sizeof t->message, "%s", tessel_errmsg(t->host));
    return NULL;
}

static void another_thread_is_refused(tessel_host* host, tessel_control* bar) {
    tessel_value path = tessel_string("kept");
    CHECK_RC(host, tessel_set(bar, "BitmapPath", &path), TESSEL_OK);
    struct off_thread t;
    memset(&t, 0, sizeof t);
    t.host = host;
    t.bar = bar;
    t.alive = -1;
    pthread_t thread;
    CHECK(pthread_create(&thread, NULL, call_from_another_thread, &t) == 0);
    pthread_join(thread, NULL);
    for (int i = 0; i < 6; ++i) CHECK(t.rcs[i] == TESSEL_MISUSE);
    /* On a foreign thread the control counts as not alive, although it is: the last check of this
       function gets 1 for the same handle. */
    CHECK(t.alive == 0);
    CHECK(strstr(t.message, "another thread") != NULL);
    /* Nothing changed. */
    tessel_value result;
    CHECK_RC(host, tessel_get(bar, "BitmapPath", &result), TESSEL_OK);
    CHECK(result.kind == TESSEL_STRING && strcmp(result.string, "kept") == 0);
    tessel_resources counts;
    CHECK_RC(host, tessel_host_resources(host, &counts), TESSEL_OK);
    /* The shared toolbar must be the one control left, so this group has to run while no other
       exists. It also shows that the refused creation and destruction did nothing. */
    CHECK(counts.controls == 1 && tessel_control_alive(bar) == 1);
}

static void nothing_is_left_behind(tessel_host* host) {
    tessel_resources start, end;
    /* One round first: what the platform keeps for good is there before counting. */
    tessel_control* bar = make_bar(host, 0, 300);
    tessel_control_destroy(bar);
    tessel_control_free(bar);
    CHECK_RC(host, tessel_host_resources(host, &start), TESSEL_OK);
    for (int i = 0; i < 50; ++i) {
        bar = make_bar(host, i, 300);
        /* on_event would follow the NULL, but nothing clicks these bars, so it isn't called. The
           binding is there to see that it is released with the control. */
        CHECK_RC(host, tessel_on(bar, "ButtonPress", on_event, NULL), TESSEL_OK);
        CHECK_RC(host, tessel_control_destroy(bar), TESSEL_OK);
        tessel_control_free(bar);
    }
    CHECK_RC(host, tessel_host_resources(host, &end), TESSEL_OK);
    /* After 50 rounds even a single object lost per control would show as a difference of 50. */
    CHECK(end.controls == start.controls && end.objects == start.objects && end.gdi_objects == start.gdi_objects);
}

int main(void) {
    versions();
    opening_refuses_bad_options();

    int found = 0;
    /* NULL for the path works without any host and must report the constant on_constant looks for.
       With a path that doesn't exist the call fails and names it. */
    CHECK_RC(NULL, tessel_enumerations(NULL, on_constant, &found), TESSEL_OK);
    CHECK(found == 1);
    CHECK_RC(NULL, tessel_enumerations("/nonexistent/TESSEL.OCX", on_constant, &found), TESSEL_ERROR);
    CHECK(strstr(tessel_errmsg(NULL), "/nonexistent/TESSEL.OCX") != NULL);

    tessel_host_options options = TESSEL_HOST_OPTIONS_INIT;
    options.width = 640;
    options.height = 480;
    options.quiet = 1;
    tessel_host* host = NULL;
    CHECK_RC(NULL, tessel_host_open(&options, &host), TESSEL_OK);
    if (host == NULL) return 1;
    tessel_host* second = NULL;
    CHECK_RC(NULL, tessel_host_open(&options, &second), TESSEL_MISUSE);
    /* One host at a time: the second open is refused, its handle is NULL, and the first host goes
       on working. */
    CHECK(second == NULL && tessel_host_headless(host) == 1);

    tessel_control* bar = make_bar(host, 20, 20);
    if (bar == NULL) return 1;
    /* Serials count from 1 in the order of creation, so this must be the first control made on the
       host. */
    CHECK(tessel_control_serial(bar) == 1 && tessel_control_alive(bar) == 1 && tessel_control_host(bar) == host);
    members_by_name(host, bar);
    values_at_their_edges(host, bar);
    events_and_steps(host, bar);
    a_handler_destroys_its_control(host);
    another_thread_is_refused(host, bar);
    message_boxes(host, bar);
    the_screen(host);
    keyboard_and_view(host);
    objects(host);
    colours(host);
    nothing_is_left_behind(host);

    /* The handle outlives its host: calls fail, freeing it is safe. */
    CHECK_RC(host, tessel_host_close(host), TESSEL_OK);
    CHECK(tessel_control_alive(bar) == 0 && tessel_control_host(bar) == NULL);
    tessel_value result;
    /* The host is gone, so the error is asked for with NULL; the control's handle reports itself
       as destroyed. */
    CHECK_RC(NULL, tessel_call(bar, "GetControlWidth", NULL, 0, &result), TESSEL_DESTROYED);
    tessel_control_free(bar);
    /* A new host may open once the old one is closed. */
    CHECK_RC(NULL, tessel_host_open(&options, &host), TESSEL_OK);
    CHECK_RC(host, tessel_host_close(host), TESSEL_OK);

    if (failures != 0) {
        fprintf(stderr, "%d checks failed\n", failures);
        return 1;
    }
    puts("all checks passed");
    return 0;
}
