// What the headless host shows and fires for the test toolbar (its pixels,
// and its events step by step as pointer scripts play), made by this test
// program itself in a child process (one host lives in a process, and the
// tests' own is the GTK widgets' surface host).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Toolbar.h"

namespace gtk_test {

constexpr int ScreenWidthPx = 640;
constexpr int ScreenHeightPx = 480;

// What the real pointer does in a test and the headless host does the same:
// steps "move X Y" (screen coordinates: the toolbar lies at the screen's
// corner), "down B" and "up B" (B as X numbers the buttons: 1 left, 2
// middle, 3 right), and "box", the program's failing call that raises the
// control's message box (answered once the control's timers ran while it
// showed). Played from the pointer far from the toolbar, and followed by
// the closing steps below.
struct PointerScript {
    const char* Name;
    std::vector<std::string> Steps;
};
inline std::string MoveStep(int x, int y) { return "move " + std::to_string(x) + " " + std::to_string(y); }
// The test program's scripts (Widget_test.cpp).
extern const std::vector<PointerScript> PointerScripts;
// After every script the pointer goes onto Fit and far away again: their
// events come once everything before them was delivered.
const std::vector<std::string>& ClosingSteps();

struct Reference {
    // Whole screens, 0x00BBGGRR, rows top-down: the toolbar at rest, with
    // the pointer on Open, and with Open's tooltip shown.
    std::vector<std::uint32_t> Rest, Hover, Tip;
    // For each pointer script, the events that each of its steps fired,
    // the closing steps' last.
    std::vector<std::vector<std::vector<std::string>>> Played;
    std::uint32_t At(const std::vector<std::uint32_t>& screen, int x, int y) const {
        return screen[std::size_t(y) * ScreenWidthPx + std::size_t(x)];
    }
};

// Runs this program as `PROGRAM --headless-reference DIR` and reads what it
// wrote; false with the reason when that failed.
bool MakeReference(Reference* reference, std::string* why);

// The child's side: writes the reference into dir; the exit status.
int WriteReference(const std::string& dir);

}  // namespace gtk_test
