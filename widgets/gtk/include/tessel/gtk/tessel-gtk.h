/* Tessel's GTK widget: a toolbar control inside any GTK window, for GTK 4
 * (libtessel-gtk4, pkg-config tessel-gtk4, CMake Tessel::Gtk4) and for GTK
 * 3.24 (libtessel-gtk3, pkg-config tessel-gtk3, CMake Tessel::Gtk3). This
 * header and its functions are the same for both, so a program moves
 * between them without touching its Tessel calls; what GTK 3's widget does
 * its own way is said at the end of this comment.
 *
 *     #include <tessel/gtk/tessel-gtk.h>
 *
 *     GError* error = NULL;
 *     GtkWidget* bar = tessel_gtk_widget_new(NULL, &error);
 *     if (bar == NULL) {
 *         g_printerr("%s\n", error->message);
 *         return 1;
 *     }
 *     tessel_control* control = tessel_gtk_widget_get_control(bar);
 *     tessel_value path = tessel_string("art");
 *     tessel_set(control, "BitmapPath", &path);
 *     ...
 *     gtk_box_append(GTK_BOX(box), bar);
 *
 * The widget shows its control's pixels (the same pixels the headless host
 * shows for the same toolbar, at a scale factor of 1; at a higher one drawn
 * at the device resolution, from @2x art where there is some), gives it the pointer (moves, the left, right and middle
 * buttons, leaving), runs its timers on the GLib main loop, shows its tooltip
 * as a popover beside the button and its message boxes as modal dialogs. Its
 * natural size is the control's extent, which follows the control when it
 * changes (a form of another size opened).
 *
 * Colours: before the process's first control is made the widgets fill the
 * host's palette (tessel_set_palette) from the GTK theme's named colours
 * (theme_bg_color, theme_fg_color, theme_base_color, theme_text_color,
 * theme_selected_bg_color, theme_selected_fg_color; light, mid, dark and
 * shadow mixed from the background) and give TESSEL_WINDOW_BACK_COLOR as the
 * ambient back colour, so a toolbar whose BackColor the program leaves alone
 * shows the window's background. When the theme changes (GtkSettings'
 * gtk-theme-name or gtk-application-prefer-dark-theme, or a new style) the
 * palette is set again and every widget emits "palette-changed" (no
 * arguments, no return value): what the control translates as it paints
 * shows the new colours at once, but its background was composed when the
 * toolbar was first drawn, so the handler defines the toolbar again
 * (ResetControl, then StartForm ...). The tooltip keeps its own colours.
 *
 * Overflow: given less width than its toolbar needs, the widget shows the
 * buttons that fit wholly and after them an overflow button (a GtkMenuButton
 * named "tessel-overflow", accessible label "More buttons") whose menu lists
 * the buttons cut off; choosing one presses it through PressButton, with the
 * events of the Space key. Toggles and radio members are check items
 * showing their on flag; buttons that do not react are insensitive items.
 * The widget's minimum width is then the overflow button's. See
 * tessel_gtk_widget_set_overflow.
 *
 * The keyboard: the widget is one stop of its window's focus chain while its
 * open form has a button to focus (it does not take the focus on a click).
 * Tab or Shift+Tab into it puts the keyboard focus, with its ring, on the
 * entry button, or on the button last used when it can still take it; the
 * arrows, Home and End move it; Space and Return click the focused button
 * through PressButton; Escape hides the ring (a second Escape goes on to the
 * window); Tab from its last button goes on to the overflow button while it
 * shows (Space, Return or Down open its menu) and then along the chain.
 *
 * To assistive technology it is a tool bar (GTK_ACCESSIBLE_ROLE_TOOLBAR)
 * labelled "Toolbar"; to name it otherwise, set its label:
 *     gtk_accessible_update_property(GTK_ACCESSIBLE(bar),
 *                                    GTK_ACCESSIBLE_PROPERTY_LABEL, "Formatting", -1);
 * Each button that shows has an accessible child of its own, drawing
 * nothing, over the button's rectangle: a button (pressed while a toggle is
 * on) or a radio button (checked while on), named by its label, else its
 * tooltip, else its name, described by its tooltip when that says more,
 * disabled while ButtonStateDisabled, with the action "button.press" that
 * clicks it through PressButton. The members of a radio group are the
 * children of a grouping child (a panel) of their own. GTK's focus is on
 * the child of the button that has the keyboard focus. The widget keeps the
 * control's tessel_on_buttons_changed for this.
 *
 * GTK 3: the widget is a GtkContainer (gtk_widget_show it, or show_all its
 * window), drawn through cairo from the rectangles the control changed. Its
 * tooltip is a popup window (GTK_WINDOW_POPUP) placed where the control says
 * on the screen. Its overflow menu is a GtkMenu (radio members drawn as radio
 * items). Its accessibility is ATK's: the tool bar (ATK_ROLE_TOOL_BAR,
 * "Toolbar" until atk_object_set_name(gtk_widget_get_accessible(bar), ...)
 * names it) has one AtkObject child per button that shows (push, toggle or
 * radio button; checked, pressed, enabled, focused and showing states; its
 * screen rectangle through AtkComponent; the action "press" through
 * AtkAction; radio members in an ATK_RELATION_MEMBER_OF of their group),
 * then the overflow button's while it shows. gtk_init (GTK 3's takes argc
 * and argv) must come first here too: without it the widget is an error.
 *
 * Everything runs on GTK's thread, the one that called gtk_init. Every widget
 * of the process stands on one shared Tessel host (tessel_gtk_host); the
 * control's members are called through the C interface of <tessel/tessel.h>
 * (tessel_call, tessel_set, tessel_on ...), whose event callbacks run inside
 * the pointer and timer handling of the widget, on the main loop. An event
 * callback may destroy the widget (or the whole window) it came from: the
 * control goes once its own code has returned.
 */
#ifndef TESSEL_GTK_TESSEL_GTK_H
#define TESSEL_GTK_TESSEL_GTK_H

#include <gtk/gtk.h>
#include <tessel/tessel.h>

G_BEGIN_DECLS

/* The domain of the errors below. Each error's code is the TESSEL_ result
 * code of the failure (TESSEL_ERROR for a module or ProgID that cannot be
 * used, TESSEL_MISUSE for a call at the wrong time) and its message says
 * what happened. */
#define TESSEL_GTK_ERROR (tessel_gtk_error_quark())
GQuark tessel_gtk_error_quark(void);

/* Turns the overflow button on (the default) or off. Off, a widget given
 * less width than its toolbar shows the toolbar cut off at its edge, and its
 * minimum width is the toolbar's. Does nothing for a widget that is not a
 * Tessel widget (with a critical warning). */
void tessel_gtk_widget_set_overflow(GtkWidget* widget, gboolean overflow);

/* Makes a new widget holding a new control, created with options (NULL for
 * TESSEL_CONTROL_OPTIONS_INIT: the TESSEL.OCX installed with the library, in
 * run mode, at its own extent; x and y are not looked at, as the widget is
 * where GTK lays it out). Returns a floating reference, as every GTK widget
 * constructor does. On failure returns NULL and sets *error (error may be
 * NULL): GTK not initialised yet (gtk_init not called), the shared host that
 * cannot be opened (another Tessel host is open in the process), a ProgID
 * that is not registered, a module or property file that cannot be used.
 * Message-box handlers may run inside (a property file the control reports
 * on). */
GtkWidget* tessel_gtk_widget_new(const tessel_control_options* options, GError** error);

/* The control the widget shows, for tessel_call, tessel_get, tessel_set and
 * tessel_on. It belongs to the widget: do not destroy or free it. It lives
 * as long as the widget and is destroyed with it (calls through it then
 * return TESSEL_DESTROYED while the pointer itself stays valid for the
 * widget's life). NULL when widget is not a Tessel widget. */
tessel_control* tessel_gtk_widget_get_control(GtkWidget* widget);

/* The process's one Tessel host that every widget shares, a surface host
 * (TESSEL_SURFACE), opened by the first widget or by this call, whichever
 * comes first. A program uses it to bind its own message-box handler
 * (tessel_on_message_box: it replaces the widgets' dialogs), its log callback
 * (tessel_on_log), load pictures and bitmaps (tessel_load_picture ...) and
 * read the last error (tessel_errmsg). It stays open until
 * tessel_gtk_shutdown. NULL when it cannot be opened (GTK not initialised,
 * another Tessel host open in the process), with the reason in *error (may
 * be NULL). Do not close it with tessel_host_close. */
tessel_host* tessel_gtk_host(GError** error);

/* Closes the shared host: every widget's control is destroyed (the widgets
 * stay, empty, until GTK destroys them), every object the host made is freed
 * and the module is unloaded. A later widget or tessel_gtk_host opens a new
 * host. A program that wants nothing left at its end calls it after its main
 * loop returns; calling it is never required for correctness. Does nothing
 * when no host is open or when called from inside one of the host's
 * callbacks. */
void tessel_gtk_shutdown(void);

G_END_DECLS

#endif
