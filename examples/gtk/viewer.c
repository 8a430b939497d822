/* An image viewer whose toolbar is a Tessel control in a GTK window:
 * open, zoom in and out, fit, rotate, previous and next image. One source
 * for GTK 4 and GTK 3: the Tessel calls are the same, and the few GTK calls
 * that differ are the block below.
 *
 *   viewer ARTDIR [IMAGE...]
 *
 * ARTDIR holds the toolbar's bitmaps, which examples/make_art.lua draws (the
 * build puts them in build/examples-art, with landscape.bmp to look at).
 * The images given are the ones previous and next step through; Open picks
 * another, and the images of its folder become the list. */
#include <math.h>
#include <string.h>

#include <tessel/gtk/tessel-gtk.h>

#if !GTK_CHECK_VERSION(4, 0, 0)
/* GTK 4's names for GTK 3's calls; GTK 3's widgets are shown with the window. */
#define gtk_init() gtk_init(NULL, NULL)
#define gtk_window_new() gtk_window_new(GTK_WINDOW_TOPLEVEL)
#define gtk_box_append(box, child) gtk_box_pack_start(box, child, gtk_widget_get_vexpand(child), TRUE, 0)
#define gtk_window_set_child(window, child) gtk_container_add(GTK_CONTAINER(window), child)
#define gtk_window_present(window) (gtk_widget_show_all(GTK_WIDGET(window)), gtk_window_present(window))
#endif

typedef struct {
    GtkWidget* window;
    GtkWidget* area;     /* draws the image */
    GPtrArray* files;    /* GFile*, the images to step through */
    guint index;
    cairo_surface_t* image;
    /* While fitted is set, Draw overwrites this with the factor it worked out, so the first zoom
       step after a fit continues from the size on screen. */
    double zoom;         /* image pixels to screen pixels, unless fitted */
    gboolean fitted;
    int quarterTurns;    /* clockwise, 0 to 3 */
} Viewer;

/* ---- The image ------------------------------------------------------------ */

#if GTK_CHECK_VERSION(4, 0, 0)
/* GdkTexture reads PNG, JPEG and TIFF itself and every other format that
 * gdk-pixbuf knows; its default memory layout is Cairo's ARGB32. */
static cairo_surface_t* LoadImage(GFile* file, GError** error) {
    GdkTexture* texture = gdk_texture_new_from_file(file, error);
    if (texture == NULL) return NULL;
    const int width = gdk_texture_get_width(texture), height = gdk_texture_get_height(texture);
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    gdk_texture_download(texture, cairo_image_surface_get_data(image), cairo_image_surface_get_stride(image));
    cairo_surface_mark_dirty(image);
    g_object_unref(texture);
    return image;
}
#else
/* gdk-pixbuf reads every format it knows (a stream: the file need not be
 * local); GDK makes the Cairo surface. */
static cairo_surface_t* LoadImage(GFile* file, GError** error) {
    GFileInputStream* stream = g_file_read(file, NULL, error);
    if (stream == NULL) return NULL;
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_stream(G_INPUT_STREAM(stream), NULL, error);
    g_object_unref(stream);
    if (pixbuf == NULL) return NULL;
    cairo_surface_t* image = gdk_cairo_surface_create_from_pixbuf(pixbuf, 1, NULL);
    g_object_unref(pixbuf);
    return image;
}
#endif

static void ShowTitle(Viewer* v) {
    if (v->files->len == 0) {
        gtk_window_set_title(GTK_WINDOW(v->window), "Viewer");
        return;
    }
    char* name = g_file_get_basename(g_ptr_array_index(v->files, v->index));
    char* title = v->fitted ? g_strdup_printf("%s (fitted) - Viewer", name)
                            : g_strdup_printf("%s (%d%%) - Viewer", name, (int)lround(v->zoom * 100));
    gtk_window_set_title(GTK_WINDOW(v->window), title);
    g_free(title);
    g_free(name);
}

/* Loads first and replaces afterwards: a file that cannot be read is reported, and the picture on
   show keeps its zoom and its turns. A new picture always starts fitted and upright. An index past
   the end, as with an empty list, does nothing. */
static void ShowImage(Viewer* v, guint index) {
    if (index >= v->files->len) return;
    GError* error = NULL;
    cairo_surface_t* image = LoadImage(g_ptr_array_index(v->files, index), &error);
    if (image == NULL) {
        g_printerr("viewer: %s\n", error->message);
        g_error_free(error);
        return;
    }
    if (v->image != NULL) cairo_surface_destroy(v->image);
    v->image = image;
    v->index = index;
    v->fitted = TRUE;
    v->quarterTurns = 0;
    ShowTitle(v);
    gtk_widget_queue_draw(v->area);
}

static void Draw(GtkDrawingArea* area, cairo_t* cr, int width, int height, gpointer data) {
    (void)area;
    Viewer* v = data;
    cairo_set_source_rgb(cr, 0.16, 0.17, 0.19);
    cairo_paint(cr);
    if (v->image == NULL) return;
    const double w = cairo_image_surface_get_width(v->image), h = cairo_image_surface_get_height(v->image);
    const gboolean sideways = v->quarterTurns % 2 == 1;
    if (v->fitted) v->zoom = fmin(width / (sideways ? h : w), height / (sideways ? w : h));
    cairo_translate(cr, width / 2.0, height / 2.0);
    cairo_rotate(cr, v->quarterTurns * G_PI / 2);
    cairo_scale(cr, v->zoom, v->zoom);
    cairo_set_source_surface(cr, v->image, -w / 2, -h / 2);
    cairo_pattern_set_filter(cairo_get_source(cr), v->zoom >= 2 ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_GOOD);
    cairo_paint(cr);
}

#if !GTK_CHECK_VERSION(4, 0, 0)
static gboolean OnDraw(GtkWidget* area, cairo_t* cr, gpointer data) {
    Draw(GTK_DRAWING_AREA(area), cr, gtk_widget_get_allocated_width(area), gtk_widget_get_allocated_height(area), data);
    return TRUE;
}
#endif

/* ---- Opening ---------------------------------------------------------------- */

static gboolean IsImageName(const char* name) {
    static const char* const suffixes[] = {".png", ".jpg", ".jpeg", ".bmp", ".gif", ".tif", ".tiff", ".webp"};
    /* Suffixes are compared in lower case, so PHOTO.JPG counts as an image too. */
    char* lower = g_ascii_strdown(name, -1);
    gboolean found = FALSE;
    for (size_t i = 0; i < G_N_ELEMENTS(suffixes) && !found; ++i) found = g_str_has_suffix(lower, suffixes[i]);
    g_free(lower);
    return found;
}

/* g_ptr_array_sort passes the addresses of the array's elements, not the elements, hence the extra
   dereference. */
static int CompareFiles(gconstpointer a, gconstpointer b) {
    char* x = g_file_get_basename(*(GFile* const*)a);
    char* y = g_file_get_basename(*(GFile* const*)b);
    const int order = g_utf8_collate(x, y);
    g_free(x);
    g_free(y);
    return order;
}

/* The images of the file's folder become the list, and the file shows. */
static void OpenFile(Viewer* v, GFile* file) {
    /* Emptying the array drops its reference to each file, so the caller must hold its own
       reference to file during this call, as OnChosen does. */
    g_ptr_array_set_size(v->files, 0);
    GFile* folder = g_file_get_parent(file);
    GFileEnumerator* entries =
        folder ? g_file_enumerate_children(folder, G_FILE_ATTRIBUTE_STANDARD_NAME, G_FILE_QUERY_INFO_NONE, NULL, NULL)
               : NULL;
    GFileInfo* info = NULL;
    /* A folder that is absent or cannot be listed simply adds nothing, and the fallback below then
       lists the file alone. */
    while (entries != NULL && (info = g_file_enumerator_next_file(entries, NULL, NULL)) != NULL) {
        if (IsImageName(g_file_info_get_name(info)))
            g_ptr_array_add(v->files, g_file_get_child(folder, g_file_info_get_name(info)));
        g_object_unref(info);
    }
    if (entries != NULL) g_object_unref(entries);
    if (folder != NULL) g_object_unref(folder);
    g_ptr_array_sort(v->files, CompareFiles);
    guint index = 0;
    for (guint i = 0; i < v->files->len; ++i)
        if (g_file_equal(g_ptr_array_index(v->files, i), file)) index = i;
    /* The array drops a reference for each element it removes, so it needs one of its own here. */
    if (v->files->len == 0) g_ptr_array_add(v->files, g_object_ref(file));
    ShowImage(v, index);
}

/* Runs once the person has answered. Whatever the answer, the reference that ChooseFile got when
   it made the dialog is given up here. */
static void OnChosen(GtkNativeDialog* dialog, int response, gpointer data) {
    if (response == GTK_RESPONSE_ACCEPT) {
        GFile* file = gtk_file_chooser_get_file(GTK_FILE_CHOOSER(dialog));
        if (file != NULL) {
            OpenFile(data, file);
            g_object_unref(file);
        }
    }
    g_object_unref(dialog);
}

/* Returns as soon as the dialog is shown; the choice arrives later in OnChosen. The dialog must
   therefore stay referenced when this function ends. */
static void ChooseFile(Viewer* v) {
    GtkFileChooserNative* dialog = gtk_file_chooser_native_new("Open an image", GTK_WINDOW(v->window),
                                                               GTK_FILE_CHOOSER_ACTION_OPEN, "_Open", "_Cancel");
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, "Images");
    gtk_file_filter_add_pixbuf_formats(filter);
    gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(dialog), filter);
    /* The chooser keeps its own reference to the filter. */
    g_object_unref(filter);
    g_signal_connect(dialog, "response", G_CALLBACK(OnChosen), v);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

/* ---- The toolbar ------------------------------------------------------------------ */

static const struct {
    const char* name;
    const char* tooltip;
} Buttons[] = {
    {"Open", "Open an image"}, {"ZoomIn", "Zoom in"}, {"ZoomOut", "Zoom out"}, {"Fit", "Fit to the window"},
    {"Rotate", "Rotate clockwise"}, {"Previous", "Previous image"}, {"Next", "Next image"},
};
/* Matched to Buttons by position, so both lists must keep the same order and length: entry 6 gives
   the button Next the bitmap viewer_following.bmp. */
static const char* const Bitmaps[] = {"open", "zoomin", "zoomout", "fit", "rotate", "previous", "following"};

/* Calls a method with one or two strings; a null b means that only a is passed. The result is
   tessel_call's own, which MakeToolbar does not look at. */
static int Call(tessel_control* bar, const char* method, const char* a, const char* b) {
    tessel_value args[2] = {tessel_string(a), tessel_string(b)};
    return tessel_call(bar, method, args, b != NULL ? 2 : 1, NULL);
}

/* ButtonPress(ButtonName, ButtonIndex): runs on the main loop, inside the
 * widget's handling of the release. */
static int OnButtonPress(void* user, const char* event, const tessel_value* args, int nargs) {
    (void)event;
    Viewer* v = user;
    if (nargs < 1 || args[0].kind != TESSEL_STRING) return 0;
    const char* name = args[0].string;
    if (strcmp(name, "Open") == 0) {
        ChooseFile(v);
    } else if (strcmp(name, "ZoomIn") == 0 || strcmp(name, "ZoomOut") == 0) {
        /* The fifth letter tells ZoomIn from ZoomOut. The factors are reciprocal, so a step in and
           a step out return to the start: 1 * 1.25 * 0.8 = 1. The limits keep the factor between
           0.02 and 64. */
        v->zoom = fmin(fmax(v->zoom * (name[4] == 'I' ? 1.25 : 0.8), 0.02), 64);
        v->fitted = FALSE;
    } else if (strcmp(name, "Fit") == 0) {
        /* Only the flag is set; the redraw requested below makes Draw work out the factor. */
        v->fitted = TRUE;
    } else if (strcmp(name, "Rotate") == 0) {
        v->quarterTurns = (v->quarterTurns + 1) % 4;
    } else if (strcmp(name, "Previous") == 0 && v->files->len > 0) {
        /* The length is added before 1 is taken away because the index is unsigned. From image 0
           of 5 this gives (0 + 5 - 1) % 5 = 4, the last one. */
        ShowImage(v, (v->index + v->files->len - 1) % v->files->len);
    } else if (strcmp(name, "Next") == 0 && v->files->len > 0) {
        ShowImage(v, (v->index + 1) % v->files->len);
    }
    /* Runs after every button, since zooming and fitting change the title as well as the picture. */
    ShowTitle(v);
    gtk_widget_queue_draw(v->area);
    return 0;
}

/* Defines the toolbar. BackColor is left alone: the widget gives the
 * window's background, which follows the theme. The control composes its
 * background when the toolbar is first drawn, so after a theme change the
 * toolbar is defined again from a reset, its buttons' on flags kept. */
static void DefineToolbar(tessel_control* bar, const int* on) {
    tessel_call(bar, "ResetControl", NULL, 0, NULL);
    Call(bar, "StartForm", "Main", NULL);
    for (size_t i = 0; i < G_N_ELEMENTS(Buttons); ++i) {
        /* Type 2: three looks (resting, under the pointer, pressed). */
        char* attributes = g_strdup_printf("2,viewer_%s.bmp,%d,5", Bitmaps[i], 4 + 40 * (int)i);
        Call(bar, "AddButton", Buttons[i].name, attributes);
        Call(bar, "SetButtonToolTip", Buttons[i].name, Buttons[i].tooltip);
        g_free(attributes);
    }
    Call(bar, "EndForm", NULL, NULL);
    Call(bar, "OpenForm", "Main", NULL);
    for (size_t i = 0; on != NULL && i < G_N_ELEMENTS(Buttons); ++i) {
        if (!on[i]) continue;
        tessel_value args[2] = {tessel_string(Buttons[i].name), tessel_integer(1)};
        tessel_call(bar, "SetButtonOn", args, 2, NULL);
    }
}

/* "palette-changed": the theme changed (dark or light, another theme). */
static void OnPaletteChanged(GtkWidget* widget, gpointer data) {
    (void)data;
    tessel_control* bar = tessel_gtk_widget_get_control(widget);
    int on[G_N_ELEMENTS(Buttons)] = {0};
    for (size_t i = 0; i < G_N_ELEMENTS(Buttons); ++i) {
        const tessel_value name = tessel_string(Buttons[i].name);
        tessel_value result;
        if (tessel_call(bar, "GetButtonOn", &name, 1, &result) == TESSEL_OK) on[i] = result.integer > 0;
    }
    DefineToolbar(bar, on);
}

static GtkWidget* MakeToolbar(Viewer* v, const char* art, GError** error) {
    tessel_control_options options = TESSEL_CONTROL_OPTIONS_INIT;
    options.width = 4 + 40 * (int)G_N_ELEMENTS(Buttons);
    options.height = 40;
    GtkWidget* widget = tessel_gtk_widget_new(&options, error);
    if (widget == NULL) return NULL;
    tessel_control* bar = tessel_gtk_widget_get_control(widget);
    tessel_value value = tessel_string(art);
    tessel_set(bar, "BitmapPath", &value);
    value = tessel_boolean(1);
    tessel_set(bar, "ShowToolTip", &value);
    DefineToolbar(bar, NULL);
    tessel_on(bar, "ButtonPress", OnButtonPress, v);
    g_signal_connect(widget, "palette-changed", G_CALLBACK(OnPaletteChanged), NULL);
    return widget;
}

/* ---- The program ---------------------------------------------------------------------- */

static void OnDestroy(GtkWidget* window, gpointer done) {
    (void)window;
    *(gboolean*)done = TRUE;
}

int main(int argc, char** argv) {
    if (argc < 2) {
        g_printerr("usage: %s ARTDIR [IMAGE...]\n", argv[0]);
        return 2;
    }
    gtk_init();
    Viewer viewer = {.files = g_ptr_array_new_with_free_func(g_object_unref), .zoom = 1, .fitted = TRUE};
    viewer.window = gtk_window_new();
    gtk_window_set_default_size(GTK_WINDOW(viewer.window), 640, 480);

    GError* error = NULL;
    GtkWidget* toolbar = MakeToolbar(&viewer, argv[1], &error);
    if (toolbar == NULL) {
        g_printerr("viewer: %s\n", error->message);
        g_error_free(error);
        return 1;
    }
    viewer.area = gtk_drawing_area_new();
    gtk_widget_set_vexpand(viewer.area, TRUE);
#if GTK_CHECK_VERSION(4, 0, 0)
    gtk_drawing_area_set_draw_func(GTK_DRAWING_AREA(viewer.area), Draw, &viewer, NULL);
#else
    g_signal_connect(viewer.area, "draw", G_CALLBACK(OnDraw), &viewer);
#endif
    /* In a narrow window the buttons that do not fit are in the toolbar's
     * overflow menu. */
    gtk_widget_set_halign(toolbar, GTK_ALIGN_START);
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_box_append(GTK_BOX(box), toolbar);
    gtk_box_append(GTK_BOX(box), viewer.area);
    gtk_window_set_child(GTK_WINDOW(viewer.window), box);

    for (int i = 2; i < argc; ++i) g_ptr_array_add(viewer.files, g_file_new_for_commandline_arg(argv[i]));
    ShowImage(&viewer, 0);
    ShowTitle(&viewer);

    gboolean done = FALSE;
    g_signal_connect(viewer.window, "destroy", G_CALLBACK(OnDestroy), &done);
    gtk_window_present(GTK_WINDOW(viewer.window));
    while (!done) g_main_context_iteration(NULL, TRUE);

    /* Everything Tessel holds goes, the module too. */
    tessel_gtk_shutdown();
    if (viewer.image != NULL) cairo_surface_destroy(viewer.image);
    g_ptr_array_unref(viewer.files);
    return 0;
}
