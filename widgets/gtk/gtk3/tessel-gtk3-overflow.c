/* The overflow button of a GTK 3 widget: a flat GtkMenuButton named
 * "tessel-overflow" ("More buttons" to assistive technology) whose menu lists
 * the buttons that the widget's width cuts off, as a tool bar's extension
 * does.
 *
 * Each item names its button as a screen reader would (label, else tooltip,
 * else name); toggles and radio members are check items showing their on
 * flag (radio members drawn as radio items); a button that does not react
 * (disabled, static, inactive) is insensitive. Choosing an item presses its
 * button through PressButton, with the events of the Space key, once the
 * menu has closed. The keyboard opens the menu with Space, Enter or Down. */
#include "tessel-gtk3-private.h"

#define OWNER_KEY "tessel-owner"
#define BUTTON_KEY "tessel-button"

typedef struct {
    GtkWidget* owner; /* held */
    char* name;
} Press;

static gboolean PressLater(gpointer data) {
    Press* press = data;
    tessel_gtk_widget_press(press->owner, press->name);
    g_object_unref(press->owner);
    g_free(press->name);
    g_free(press);
    return G_SOURCE_REMOVE;
}

static void OnChosen(GtkMenuItem* item, gpointer data) {
    const char* name = g_object_get_data(G_OBJECT(item), BUTTON_KEY);
    if (name == NULL) return;
    Press* press = g_new0(Press, 1);
    press->owner = g_object_ref(GTK_WIDGET(data));
    press->name = g_strdup(name);
    g_idle_add_full(G_PRIORITY_DEFAULT, PressLater, press, NULL);
}

/* Opens the menu as the keyboard does, its first item selected. */
void tessel_gtk_overflow_popup(GtkWidget* button) { g_signal_emit_by_name(button, "activate"); }

/* Down opens the menu too, as Space and Return do. */
static gboolean OnKeyPress(GtkWidget* button, GdkEventKey* event, gpointer data) {
    (void)data;
    if (event->keyval != GDK_KEY_Down && event->keyval != GDK_KEY_KP_Down) return FALSE;
    tessel_gtk_overflow_popup(button);
    return TRUE;
}

/* A flat button no larger than its icon needs, once per screen. */
static void CompactStyle(GdkScreen* screen) {
    if (screen == NULL || g_object_get_data(G_OBJECT(screen), "tessel-gtk3-overflow-style") != NULL) return;
    GtkCssProvider* provider = gtk_css_provider_new();
    static const char css[] = "#tessel-overflow { min-width: 0; min-height: 0; padding: 2px; }";
    gtk_css_provider_load_from_data(provider, css, -1, NULL);
    gtk_style_context_add_provider_for_screen(screen, GTK_STYLE_PROVIDER(provider),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_set_data_full(G_OBJECT(screen), "tessel-gtk3-overflow-style", provider, g_object_unref);
}

GtkWidget* tessel_gtk_overflow_new(GtkWidget* owner) {
    CompactStyle(gdk_screen_get_default());
    GtkWidget* button = gtk_menu_button_new();
    gtk_widget_set_name(button, "tessel-overflow");
    gtk_button_set_relief(GTK_BUTTON(button), GTK_RELIEF_NONE);
    /* The chevron of a tool bar's extension, in place of the menu's arrow. */
    GtkWidget* arrow = gtk_bin_get_child(GTK_BIN(button));
    if (arrow != NULL) gtk_container_remove(GTK_CONTAINER(button), arrow);
    GtkWidget* chevron = gtk_image_new_from_icon_name("pan-end-symbolic", GTK_ICON_SIZE_BUTTON);
    gtk_widget_show(chevron);
    gtk_container_add(GTK_CONTAINER(button), chevron);
    gtk_widget_set_focus_on_click(button, FALSE);
    gtk_widget_set_tooltip_text(button, "More buttons");
    atk_object_set_name(gtk_widget_get_accessible(button), "More buttons");
    GtkWidget* menu = gtk_menu_new();
    gtk_widget_set_name(menu, "tessel-overflow-menu");
    gtk_menu_button_set_popup(GTK_MENU_BUTTON(button), menu);
    g_object_set_data(G_OBJECT(button), OWNER_KEY, owner);
    g_signal_connect(button, "key-press-event", G_CALLBACK(OnKeyPress), NULL);
    return button;
}

static void Destroy(GtkWidget* item, gpointer data) {
    (void)data;
    gtk_widget_destroy(item);
}

void tessel_gtk_overflow_update(GtkWidget* overflow, const tessel_button* buttons, int count, int visibleWidthPx) {
    GtkWidget* owner = g_object_get_data(G_OBJECT(overflow), OWNER_KEY);
    GtkMenu* menu = gtk_menu_button_get_popup(GTK_MENU_BUTTON(overflow));
    if (owner == NULL || menu == NULL) return;
    gtk_container_foreach(GTK_CONTAINER(menu), Destroy, NULL);
    for (int i = 0; i < count; ++i) {
        const tessel_button* b = &buttons[i];
        if (!tessel_gtk_button_cut(b, visibleWidthPx)) continue;
        GtkWidget* item = NULL;
        if (b->kind == TESSEL_PUSH) {
            item = gtk_menu_item_new_with_label(tessel_gtk_button_name(b));
        } else {
            item = gtk_check_menu_item_new_with_label(tessel_gtk_button_name(b));
            gtk_check_menu_item_set_draw_as_radio(GTK_CHECK_MENU_ITEM(item), b->kind == TESSEL_RADIO);
            gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(item), b->on);
        }
        gtk_widget_set_sensitive(item, b->reacts);
        g_object_set_data_full(G_OBJECT(item), BUTTON_KEY, g_strdup(b->name), g_free);
        g_signal_connect(item, "activate", G_CALLBACK(OnChosen), owner);
        gtk_widget_show(item);
        gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
    }
}
