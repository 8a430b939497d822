// The toolbar at GTK's scale factor 2, shown by a child process of its own:
// GTK takes its scale (GDK_SCALE) once, at gtk_init.
#pragma once

#include <string>

namespace gtk_test {

// The child's side: on the display of $DISPLAY, shows the test toolbar in
// an undecorated window at the screen's corner with GDK_SCALE=2 and writes a
// screenshot of the screen to pngPath; the exit status.
int ShowScaled(const std::string& pngPath);

}  // namespace gtk_test
