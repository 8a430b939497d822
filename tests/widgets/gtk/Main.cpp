// The GTK widget's test program. Run as `PROGRAM --headless-reference DIR`
// it is the child that draws the headless reference (Reference.h) instead;
// as `PROGRAM --scaled-screenshot PNG` the child that shows the toolbar at
// GTK's scale 2 (Scaled.h).
#include <gtest/gtest.h>

#include <cstring>

#include "Reference.h"
#include "Scaled.h"

// GTK, GLib and fontconfig keep allocations for the process's life by
// design (type system, caches, the display connection), which LeakSanitizer
// would report with no Tessel frame in them; this program is therefore not
// leak-checked (AddressSanitizer still checks every access). What the widget
// holds of Tessel's is counted instead: each test ends with no control left
// alive in the host; the embedding API and the control are leak-checked by
// their own test programs.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--headless-reference") == 0) return gtk_test::WriteReference(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "--scaled-screenshot") == 0) return gtk_test::ShowScaled(argv[2]);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
