/* The keyboard as both GTK widgets give it to their controls: which GDK keys
 * are the surface keyboard's and by what name, and where the keyboard focus
 * of a control is. GDK's key values and the C interface only, so that one
 * source serves GTK 4 and GTK 3. */
#include "tessel-gtk-private.h"

const char* tessel_gtk_key_name(guint keyval) {
    switch (keyval) {
    case GDK_KEY_Left:
    case GDK_KEY_KP_Left: return "Left";
    case GDK_KEY_Right:
    case GDK_KEY_KP_Right: return "Right";
    case GDK_KEY_Up:
    case GDK_KEY_KP_Up: return "Up";
    case GDK_KEY_Down:
    case GDK_KEY_KP_Down: return "Down";
    case GDK_KEY_Home:
    case GDK_KEY_KP_Home: return "Home";
    case GDK_KEY_End:
    case GDK_KEY_KP_End: return "End";
    case GDK_KEY_space:
    case GDK_KEY_KP_Space: return "Space";
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_ISO_Enter: return "Enter";
    case GDK_KEY_Escape: return "Escape";
    default: return NULL;
    }
}

const char* tessel_gtk_focused_button(tessel_control* control, int* ring) {
    tessel_host* host = tessel_gtk_current_host();
    int serial = 0, shown = 0;
    const char* button = NULL;
    if (ring != NULL) *ring = 0;
    if (host == NULL || control == NULL || !tessel_control_alive(control)) return NULL;
    if (tessel_focus(host, &serial, &button, &shown) != TESSEL_OK) return NULL;
    if (serial == 0 || serial != tessel_control_serial(control)) return NULL;
    if (ring != NULL) *ring = shown;
    return button;
}
