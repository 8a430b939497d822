/* The surface calls of the C interface seen from a C program with its own
 * loop: the frame and its damage, the callbacks that stand in for polling,
 * time driven from the program, the tooltip as a popup, the log, the version
 * check and the registry's place. Exits 0 when every check holds, 1 after
 * printing the failures. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include <tessel/tessel.h>

#include "check.h"

/* Writes a small bitmap strip into a fresh temporary folder, then drives toolbars through three
   groups of checks: registry and misuse on a headless host, pointer, popup and errors on a surface
   host, and the keyboard on another. Each group opens its own host and closes it before the next
   one starts, since the registry's place can't change while a host is open. The groups build their
   toolbars with make_bar, whose pictures come from the strip, so the folder must be filled first.
   Checks compare pixels with the strip's colours. A failed check adds to failures and the run goes
   on; main turns the sum into the exit code. */
int failures = 0;

/* A 24-bit bitmap of three stacked 20 x 20 frames: red, green, blue. */
static void write_strip(const char* path) {
    /* A row is 20 pixels of 3 bytes, 60 in all. That is already a multiple of 4, so the rows need
       no padding; another width might. */
    const int width = 20, height = 60, row = 60;
    unsigned char header[54] = {'B', 'M'};
    /* 54 header bytes and 60 rows of 60 bytes make 3654, or 0x0E46. The two bytes stored below,
       0x46 and then 0x0E, hold all of it; a file above 65535 bytes would need the next two as
       well. */
    const unsigned size = 54u + (unsigned)(row * height);
    header[2] = (unsigned char)size;
    header[3] = (unsigned char)(size >> 8);
    header[10] = 54;
    header[14] = 40;
    header[18] = (unsigned char)width;
    header[22] = (unsigned char)height;
    header[26] = 1;
    header[28] = 24;
    FILE* f = fopen(path, "wb");
    if (f == NULL) return;
    fwrite(header, 1, sizeof header, f);
    for (int y = 0; y < height; ++y) {
        const int frame = (height - 1 - y) / 20; /* rows are stored bottom up */
        for (int x = 0; x < width; ++x) {
            /* Bytes go out as blue, green, red. The first row written, y = 0, gives frame 59 / 20
               = 2 and is blue; the last, y = 59, gives frame 0 and is red, so red ends up on top. */
            const unsigned char bgr[3] = {frame == 2 ? 255 : 0, frame == 1 ? 255 : 0, frame == 0 ? 255 : 0};
            fwrite(bgr, 1, 3, f);
        }
    }
    fclose(f);
}

/* Set by main before any group runs. make_bar hands it over as BitmapPath and the registry file
   lies in it too. */
static char folder[64];

/* A toolbar of two buttons, A at (0, 0) and B at (30, 0), each with a tooltip. */
static tessel_control* make_bar(tessel_host* host) {
    /* Returns NULL when the control can't be made; otherwise the caller owns the handle and ends
       it with tessel_control_free. BitmapPath is set before the buttons, because their definitions
       name s.bmp without a folder. */
    tessel_control_options options = TESSEL_CONTROL_OPTIONS_INIT;
    options.width = 60;
    options.height = 20;
    tessel_control* bar = NULL;
    CHECK_RC(host, tessel_control_create(host, &options, &bar), TESSEL_OK);
    if (bar == NULL) return NULL;
    tessel_value args[2];
    args[0] = tessel_string(folder);
    CHECK_RC(host, tessel_set(bar, "BitmapPath", &args[0]), TESSEL_OK);
    args[0] = tessel_boolean(1);
    CHECK_RC(host, tessel_set(bar, "ShowToolTip", &args[0]), TESSEL_OK);
    args[0] = tessel_string("Main");
    CHECK_RC(host, tessel_call(bar, "StartForm", args, 1, NULL), TESSEL_OK);
    args[0] = tessel_string("A");
    args[1] = tessel_string("2,s.bmp,0,0");
    CHECK_RC(host, tessel_call(bar, "AddButton", args, 2, NULL), TESSEL_OK);
    /* args[0] still holds "A" from the AddButton call, so only the second argument changes. */
    args[1] = tessel_string("Tip of A");
    CHECK_RC(host, tessel_call(bar, "SetButtonToolTip", args, 2, NULL), TESSEL_OK);
    args[0] = tessel_string("B");
    args[1] = tessel_string("2,s.bmp,30,0");
    CHECK_RC(host, tessel_call(bar, "AddButton", args, 2, NULL), TESSEL_OK);
    CHECK_RC(host, tessel_call(bar, "EndForm", NULL, 0, NULL), TESSEL_OK);
    args[0] = tessel_string("Main");
    CHECK_RC(host, tessel_call(bar, "OpenForm", args, 1, NULL), TESSEL_OK);
    return bar;
}

/* The stride counts bytes and a pixel takes 4, so a stride of 240 gives 60 pixels a row and (5, 5)
   is entry 5 * 60 + 5 = 305. The stride is used and not the width because it may be larger.
   Nothing checks the range: x and y must lie inside the frame. */
static uint32_t at(const tessel_frame* frame, int x, int y) {
    return frame->pixels[(size_t)y * (size_t)(frame->stride / 4) + (size_t)x];
}

/* The user pointer must lead to an int. notified wraps this for the callbacks that return nothing. */
static int count_calls(void* user) { return ++*(int*)user; }
static void notified(void* user) { count_calls(user); }

/* The whole popup is copied at each call, so the checks can look at the latest state after the
   callback has returned. */
struct popup_seen {
    int calls;
    tessel_popup last;
};
static void on_popup(void* user, const tessel_popup* popup) {
    struct popup_seen* seen = (struct popup_seen*)user;
    ++seen->calls;
    seen->last = *popup;
}

struct log_seen {
    int info;
    int error;
};
/* Message boxes arrive at info level with a 13-character prefix, and just those are counted.
   Errors count whatever their text. */
static void on_log(void* user, int level, const char* text) {
    struct log_seen* seen = (struct log_seen*)user;
    if (level == TESSEL_LOG_INFO && strncmp(text, "message box: ", 13) == 0) ++seen->info;
    if (level == TESSEL_LOG_ERROR) ++seen->error;
}

/* The program's loop: sleeps until the next timer falls due and runs it,
 * until the popup shows (want 1) or no timer runs any more (want 0). */
static int run_timers(tessel_host* host, tessel_control* bar, int want_popup) {
    /* The bound keeps a timer that starts itself again and again from hanging the program; after
       100 rounds the wait counts as failed. */
    for (int round = 0; round < 100; ++round) {
        tessel_popup popup;
        CHECK_RC(host, tessel_surface_popup(bar, &popup), TESSEL_OK);
        int pending = 0;
        uint64_t due = 0, now = 0;
        CHECK_RC(host, tessel_next_timer(host, &pending, &due), TESSEL_OK);
        /* The state is looked at before sleeping, so a popup that already shows, or a host with no
           timer, returns at once. Waiting for a popup with no timer left can't succeed, hence the
           0 on the next line. */
        if (want_popup ? popup.visible : !pending) return 1;
        if (!pending) return 0;
        CHECK_RC(host, tessel_now(host, &now), TESSEL_OK);
        /* Both times are unsigned, so subtracting for a timer already overdue would wrap to a huge
           pause. 1250 ms becomes 1 second and 250000000 nanoseconds. */
        if (due > now) {
            struct timespec pause = {(time_t)((due - now) / 1000), (long)((due - now) % 1000) * 1000000L};
            nanosleep(&pause, NULL);
        }
        CHECK_RC(host, tessel_run_timers(host), TESSEL_OK);
    }
    return 0;
}

static void versions_and_registry(void) {
    CHECK_RC(NULL, tessel_check_version(TESSEL_VERSION_MAJOR), TESSEL_OK);
    /* The next major version is refused, and the message, asked for without a host, tells which
       version the library has. */
    CHECK_RC(NULL, tessel_check_version(TESSEL_VERSION_MAJOR + 1), TESSEL_MISUSE);
    CHECK(strstr(tessel_errmsg(NULL), TESSEL_VERSION_STRING) != NULL);
    char registry[128];
    snprintf(registry, sizeof registry, "%s/registry.reg", folder);
    CHECK_RC(NULL, tessel_set_registry(registry), TESSEL_OK);
    tessel_host* host = NULL;
    CHECK_RC(NULL, tessel_host_open(NULL, &host), TESSEL_OK);
    /* With a host open the registry can't be moved. The same call succeeds at the end of this
       group, once the host is closed. */
    CHECK_RC(NULL, tessel_set_registry(NULL), TESSEL_MISUSE);
    tessel_control_options options = TESSEL_CONTROL_OPTIONS_INIT;
    /* The registry is a file of this test's own folder, so what the user has registered elsewhere
       doesn't matter here and the name must be unknown. */
    options.progid = "TESSEL.TesselCtrl.1";
    tessel_control* bar = NULL;
    CHECK_RC(host, tessel_control_create(host, &options, &bar), TESSEL_ERROR);
    CHECK(strstr(tessel_errmsg(host), "not registered") != NULL);
    /* A surface call on a headless host's control is misuse. */
    bar = make_bar(host);
    tessel_frame frame;
    CHECK_RC(host, tessel_surface_read(bar, &frame), TESSEL_MISUSE);
    CHECK(strstr(tessel_errmsg(host), "surface host") != NULL);
    CHECK_RC(host, tessel_surface_key(bar, "Tab", NULL), TESSEL_MISUSE);
    int pending = 0;
    uint64_t due = 0;
    CHECK_RC(host, tessel_next_timer(host, &pending, &due), TESSEL_MISUSE);
    tessel_control_free(bar);
    CHECK_RC(host, tessel_host_close(host), TESSEL_OK);
    CHECK_RC(NULL, tessel_set_registry(NULL), TESSEL_OK);
}

static void surface(void) {
    tessel_host_options options = TESSEL_HOST_OPTIONS_INIT;
    options.backend = TESSEL_SURFACE;
    tessel_host* host = NULL;
    CHECK_RC(NULL, tessel_host_open(&options, &host), TESSEL_OK);
    if (host == NULL) return;
    CHECK(tessel_host_headless(host) == 0);
    /* Bound before the toolbar exists, as is the log. The counts checked later therefore include
       whatever building it caused. */
    int timer_calls = 0;
    CHECK_RC(host, tessel_on_timers_changed(host, notified, &timer_calls), TESSEL_OK);
    struct log_seen logged = {0, 0};
    CHECK_RC(host, tessel_on_log(host, on_log, &logged), TESSEL_OK);
    tessel_control* bar = make_bar(host);
    if (bar == NULL) return;
    int damage_calls = 0;
    CHECK_RC(host, tessel_surface_on_damage(bar, notified, &damage_calls), TESSEL_OK);

    tessel_frame frame;
    CHECK_RC(host, tessel_surface_read(bar, &frame), TESSEL_OK);
    CHECK(frame.width == 60 && frame.height == 20 && frame.stride >= 240);
    /* The first read hands out the whole frame as one damaged rectangle; later reads give just
       what changed since. */
    CHECK(frame.damage_count == 1 && frame.damage[0].width == 60 && frame.damage[0].height == 20);
    CHECK(at(&frame, 5, 5) == 0xFFFF0000u); /* red, opaque */
    CHECK(at(&frame, 35, 5) == 0xFFFF0000u);
    /* Preset to 1 so that the check for 0 shows the call really wrote it. */
    int pending = 1;
    uint64_t due = 0;
    CHECK_RC(host, tessel_next_timer(host, &pending, &due), TESSEL_OK);
    CHECK(pending == 0);

    /* Hovering B damages B alone. */
    CHECK_RC(host, tessel_surface_move(bar, 35, 5), TESSEL_OK);
    CHECK(damage_calls == 1);
    CHECK(timer_calls >= 1);
    CHECK_RC(host, tessel_surface_read(bar, &frame), TESSEL_OK);
    CHECK(at(&frame, 35, 5) == 0xFF00FF00u);
    CHECK(frame.damage_count == 1);
    /* B covers x 30 to 49, so the damage may end at 50 at most. The rectangle is looked at only
       when there is one. */
    if (frame.damage_count == 1) CHECK(frame.damage[0].x >= 30 && frame.damage[0].x + frame.damage[0].width <= 50);
    CHECK_RC(host, tessel_next_timer(host, &pending, &due), TESSEL_OK);
    CHECK(pending == 1);

    /* Leaving: the program's loop runs the timers until none runs. */
    CHECK_RC(host, tessel_surface_leave(bar), TESSEL_OK);
    /* B's red face is checked after the timers have run out, since leaving the button is finished
       by them. */
    CHECK(run_timers(host, bar, 0));
    CHECK_RC(host, tessel_surface_read(bar, &frame), TESSEL_OK);
    CHECK(at(&frame, 35, 5) == 0xFFFF0000u);

    /* The tooltip of A, placed on a screen of the program's. */
    struct popup_seen popups;
    memset(&popups, 0, sizeof popups);
    CHECK_RC(host, tessel_surface_on_popup(bar, on_popup, &popups), TESSEL_OK);
    CHECK_RC(host, tessel_surface_place(bar, 200, 100, 800, 600), TESSEL_OK);
    CHECK_RC(host, tessel_surface_move(bar, 5, 5), TESSEL_OK);
    CHECK(run_timers(host, bar, 1));
    CHECK(popups.calls >= 1 && popups.last.visible == 1);
    /* The popup is placed in screen coordinates: 200 + 10 = 210 across and 100 + 20 + 5 = 125
       down, five pixels below the bar's lower edge at 120. */
    CHECK(popups.last.x == 200 + 10 && popups.last.y == 100 + 20 + 5);
    CHECK_RC(host, tessel_surface_set_scale(bar, 2), TESSEL_OK);
    CHECK_RC(host, tessel_surface_read_popup(bar, &frame), TESSEL_OK);
    /* The popup's reported size stays unscaled, while its frame has twice as many pixels each way. */
    CHECK(frame.width == popups.last.width * 2 && frame.height == popups.last.height * 2);
    CHECK(frame.damage_count == 1);
    CHECK_RC(host, tessel_surface_down(bar, 5, 5, TESSEL_LEFT), TESSEL_OK);
    /* No timer runs in between: the press itself must hide the popup and report it before the call
       returns. */
    CHECK(popups.last.visible == 0);
    CHECK_RC(host, tessel_surface_read_popup(bar, &frame), TESSEL_OK);
    /* Reading a popup that doesn't show succeeds with an empty frame, so a caller has to look at
       the width before touching the pixels. */
    CHECK(frame.width == 0 && frame.pixels == NULL);
    CHECK_RC(host, tessel_surface_up(bar, 5, 5, TESSEL_LEFT), TESSEL_OK);
    CHECK_RC(host, tessel_surface_read(bar, &frame), TESSEL_OK);
    CHECK(frame.width == 120 && frame.height == 40);

    /* Bad input. */
    CHECK_RC(host, tessel_surface_set_scale(bar, 0), TESSEL_MISUSE);
    CHECK_RC(host, tessel_surface_set_scale(bar, 5), TESSEL_MISUSE);
    int scale = 0;
    CHECK_RC(host, tessel_surface_scale(bar, &scale), TESSEL_OK);
    /* The two refused scales left the earlier one in place. */
    CHECK(scale == 2);
    CHECK_RC(host, tessel_surface_down(bar, 5, 5, 9), TESSEL_MISUSE);
    CHECK_RC(host, tessel_surface_move(bar, 40000, 5), TESSEL_MISUSE);
    CHECK_RC(host, tessel_surface_read(bar, NULL), TESSEL_MISUSE);
    /* The screen a surface lies on: each side 1 to 32767, the place inside
     * the coordinates' range. */
    CHECK_RC(host, tessel_surface_place(bar, 0, 0, 800, 0), TESSEL_MISUSE);
    CHECK_RC(host, tessel_surface_place(bar, 0, 0, 800, 32768), TESSEL_MISUSE);
    CHECK_RC(host, tessel_surface_place(bar, 0, 0, 0, 600), TESSEL_MISUSE);
    CHECK_RC(host, tessel_surface_place(bar, 0, 0, -5, 600), TESSEL_MISUSE);
    CHECK_RC(host, tessel_surface_place(bar, 0, 40000, 800, 600), TESSEL_MISUSE);
    CHECK(strstr(tessel_errmsg(host), "out of range") != NULL);

    /* A usage error: its box and the error reach the log. */
    tessel_value args[2] = {tessel_string("C"), tessel_string("2,missing.bmp,0,0")};
    CHECK_RC(host, tessel_call(bar, "AddButton", args, 2, NULL), TESSEL_OK);
    /* The call itself succeeds, as the mistake is reported by the control. The exact counts also
       show that none of the misuse calls above reached the log. */
    CHECK(logged.info == 1 && logged.error == 1);

    /* A second control at once, destroyed while the first lives on. */
    tessel_control* other = make_bar(host);
    CHECK_RC(host, tessel_surface_read(other, &frame), TESSEL_OK);
    CHECK(frame.width == 60);
    CHECK_RC(host, tessel_control_destroy(other), TESSEL_OK);
    /* A destroyed control's handle still answers, with an error, until it is freed; destroying and
       freeing are separate steps. */
    CHECK_RC(host, tessel_surface_read(other, &frame), TESSEL_DESTROYED);
    tessel_control_free(other);
    CHECK_RC(host, tessel_surface_read(bar, &frame), TESSEL_OK);

    tessel_control_free(bar);
    CHECK_RC(host, tessel_host_close(host), TESSEL_OK);
}

/* The keyboard of one surface: keys move its focus and say whether they were
 * used, the ring shows through the damage, focus-out takes it away. */
static void keyboard(void) {
    tessel_host_options options = TESSEL_HOST_OPTIONS_INIT;
    options.backend = TESSEL_SURFACE;
    tessel_host* host = NULL;
    CHECK_RC(NULL, tessel_host_open(&options, &host), TESSEL_OK);
    if (host == NULL) return;
    tessel_control* bar = make_bar(host);
    if (bar == NULL) return;
    tessel_frame frame;
    CHECK_RC(host, tessel_surface_read(bar, &frame), TESSEL_OK);
    CHECK(at(&frame, 1, 1) == 0xFFFF0000u);

    /* Neither 0 nor 1, so each answer checked below must have been written by the call. */
    int used = -1;
    CHECK_RC(host, tessel_surface_key(bar, "Right", &used), TESSEL_OK);
    CHECK(used == 0); /* no focus yet: the key is the program's */
    CHECK_RC(host, tessel_surface_key(bar, "Tab", &used), TESSEL_OK);
    CHECK(used == 1);
    int serial = 0, ring = 0;
    const char* button = NULL;
    CHECK_RC(host, tessel_focus(host, &serial, &button, &ring), TESSEL_OK);
    CHECK(serial == tessel_control_serial(bar) && button != NULL && strcmp(button, "A") == 0 && ring == 1);
    CHECK_RC(host, tessel_surface_read(bar, &frame), TESSEL_OK);
    CHECK(at(&frame, 1, 1) == 0xFFFFFFFFu); /* a white dot over the red face */
    CHECK(at(&frame, 2, 1) == 0xFFFF0000u); /* dotted */

    /* Right takes the focus on to B, and the NULL shows that the answer may be left out. */
    CHECK_RC(host, tessel_surface_key(bar, "Right", NULL), TESSEL_OK);
    CHECK_RC(host, tessel_surface_key(bar, "Tab", &used), TESSEL_OK);
    CHECK(used == 0); /* Tab leaves the control: the program hands its focus on */
    CHECK_RC(host, tessel_focus(host, &serial, NULL, NULL), TESSEL_OK);
    CHECK(serial == 0);

    CHECK_RC(host, tessel_surface_key(bar, "Shift+Tab", &used), TESSEL_OK);
    CHECK(used == 1);
    CHECK_RC(host, tessel_focus(host, &serial, &button, NULL), TESSEL_OK);
    CHECK(button != NULL && strcmp(button, "A") == 0); /* back in at the entry button */
    /* End moves to B, so its ring would dot the face at (31, 1), the pixel that is checked after
       focus-out. */
    CHECK_RC(host, tessel_surface_key(bar, "End", NULL), TESSEL_OK);
    CHECK_RC(host, tessel_surface_focus_out(bar), TESSEL_OK);
    CHECK_RC(host, tessel_focus(host, &serial, NULL, NULL), TESSEL_OK);
    CHECK(serial == 0);
    CHECK_RC(host, tessel_surface_read(bar, &frame), TESSEL_OK);
    CHECK(at(&frame, 31, 1) == 0xFFFF0000u); /* the ring went */

    /* A visible size that cuts B off keeps the keyboard on A. */
    CHECK_RC(host, tessel_surface_set_visible_size(bar, 30, -1), TESSEL_OK);
    CHECK_RC(host, tessel_surface_key(bar, "Tab", NULL), TESSEL_OK);
    CHECK_RC(host, tessel_surface_key(bar, "End", NULL), TESSEL_OK);
    CHECK_RC(host, tessel_focus(host, &serial, &button, NULL), TESSEL_OK);
    CHECK(button != NULL && strcmp(button, "A") == 0);
    CHECK_RC(host, tessel_surface_set_visible_size(bar, -2, -1), TESSEL_MISUSE);
    CHECK_RC(host, tessel_surface_set_visible_size(bar, -1, -1), TESSEL_OK);
    CHECK_RC(host, tessel_surface_focus_out(bar), TESSEL_OK);

    CHECK_RC(host, tessel_surface_key(bar, "F1", &used), TESSEL_MISUSE);
    CHECK(strstr(tessel_errmsg(host), "Unknown key: F1") != NULL);
    CHECK_RC(host, tessel_surface_key(bar, NULL, &used), TESSEL_MISUSE);
    tessel_control_free(bar);
    CHECK_RC(host, tessel_host_close(host), TESSEL_OK);
}

int main(void) {
    snprintf(folder, sizeof folder, "/tmp/tessel_c_surfaceXXXXXX");
    /* mkdtemp replaces the X's in place, which is why the name is first copied into a writable
       array. */
    if (mkdtemp(folder) == NULL) return 1;
    char strip[96];
    snprintf(strip, sizeof strip, "%s/s.bmp", folder);
    write_strip(strip);
    versions_and_registry();
    surface();
    keyboard();
    /* rmdir takes just an empty folder, so both files go first. */
    remove(strip);
    char registry[128];
    snprintf(registry, sizeof registry, "%s/registry.reg", folder);
    remove(registry);
    rmdir(folder);
    if (failures != 0) {
        fprintf(stderr, "%d checks failed\n", failures);
        return 1;
    }
    return 0;
}
