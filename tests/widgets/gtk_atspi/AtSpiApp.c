/* The GTK program that the AT-SPI test reads from the outside: a window with
 * an entry and a Tessel toolbar (Cut labelled "Cut" with a tooltip that says
 * more, Bold a toggle whose tooltip repeats its name, Left and Right a radio
 * group with Left on, Secret hidden). It prints "ready" once shown and
 * "pressed NAME" for each ButtonPress, and ends on its own after a while so
 * that nothing outlives a test that failed. One source for the GTK 4 and the
 * GTK 3 widget, as a program moving between them would be.
 *
 *   gtk_atspi_app ARTDIR [SECONDS] */
#include <stdio.h>
#include <stdlib.h>
#include <tessel/gtk/tessel-gtk.h>

#if !GTK_CHECK_VERSION(4, 0, 0)
#define gtk_init() gtk_init(NULL, NULL)
#define gtk_window_new() gtk_window_new(GTK_WINDOW_TOPLEVEL)
#define gtk_box_append(box, child) gtk_box_pack_start(box, child, FALSE, FALSE, 0)
#define gtk_window_set_child(window, child) gtk_container_add(GTK_CONTAINER(window), child)
#define gtk_window_present(window) (gtk_widget_show_all(GTK_WIDGET(window)), gtk_window_present(window))
#endif

static void Call(tessel_control* bar, const char* method, const char* a, const char* b) {
    tessel_value args[2] = {tessel_string(a), tessel_string(b)};
    tessel_call(bar, method, args, b != NULL ? 2 : 1, NULL);
}

static void CallNumbers(tessel_control* bar, const char* method, const char* name, int n, int m, int count) {
    tessel_value args[3] = {tessel_string(name), tessel_integer(n), tessel_integer(m)};
    tessel_call(bar, method, args, count, NULL);
}

static int OnPress(void* user, const char* event, const tessel_value* args, int nargs) {
    (void)user;
    (void)event;
    if (nargs > 0 && args[0].kind == TESSEL_STRING) printf("pressed %s\n", args[0].string);
    fflush(stdout);
    return 0;
}

static gboolean Ready(gpointer data) {
    (void)data;
    printf("ready\n");
    fflush(stdout);
    return G_SOURCE_REMOVE;
}

static gboolean TimeUp(gpointer done) {
    *(gboolean*)done = TRUE;
    return G_SOURCE_REMOVE;
}

int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: gtk_atspi_app ARTDIR [SECONDS]\n");
        return 2;
    }
    g_set_prgname("tessel-gtk-atspi-app");
    g_set_application_name("tessel-gtk-atspi-app");
    gtk_init();
    tessel_control_options options = TESSEL_CONTROL_OPTIONS_INIT;
    options.width = 140;
    options.height = 36;
    GError* error = NULL;
    GtkWidget* toolbar = tessel_gtk_widget_new(&options, &error);
    if (toolbar == NULL) {
        fprintf(stderr, "%s\n", error->message);
        return 1;
    }
    tessel_control* bar = tessel_gtk_widget_get_control(toolbar);
    tessel_value path = tessel_string(argv[1]);
    tessel_set(bar, "BitmapPath", &path);
    Call(bar, "StartForm", "Main", NULL);
    Call(bar, "AddButton", "Cut", "2,edit_cut.bmp,4,4");
    Call(bar, "AddButton", "Bold", "3,edit_bold.bmp,34,4");
    Call(bar, "AddButton", "Left", "3,edit_left.bmp,72,4");
    Call(bar, "AddButton", "Right", "3,edit_right.bmp,102,4");
    Call(bar, "AddButton", "Secret", "2,edit_cut.bmp,110,0");
    Call(bar, "SetButtonToolTip", "Cut", "Cut the selection");
    Call(bar, "SetButtonToolTip", "Bold", "Bold");
    Call(bar, "SetButtonLabel", "Cut", "Cut");
    Call(bar, "EndForm", NULL, NULL);
    Call(bar, "SetButtonGroup", "Left;Right", NULL);
    Call(bar, "OpenForm", "Main", NULL);
    CallNumbers(bar, "SetButtonOn", "Left", 1, 0, 2);
    CallNumbers(bar, "SetButtonState", "Secret", 3, 1, 3);
    tessel_on(bar, "ButtonPress", OnPress, NULL);

    GtkWidget* window = gtk_window_new();
    gtk_window_set_title(GTK_WINDOW(window), "Tessel GTK AT-SPI");
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_box_append(GTK_BOX(box), gtk_entry_new());
    gtk_box_append(GTK_BOX(box), toolbar);
    gtk_window_set_child(GTK_WINDOW(window), box);
    gtk_window_present(GTK_WINDOW(window));
    g_idle_add(Ready, NULL);
    gboolean done = FALSE;
    g_timeout_add_seconds(argc > 2 ? (guint)atoi(argv[2]) : 60, TimeUp, &done);
    while (!done) g_main_context_iteration(NULL, TRUE);
    tessel_gtk_shutdown();
    return 0;
}
