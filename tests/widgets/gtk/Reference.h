// What the headless host shows and fires for the test toolbar, made by this
// test program itself in a child process (one host lives in a process, and
// the tests' own is the GTK widgets' surface host).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace gtk_test {

constexpr int ScreenWidthPx = 640;
constexpr int ScreenHeightPx = 480;

struct Reference {
    // Whole screens, 0x00BBGGRR, rows top-down: the toolbar at rest, with
    // the pointer on Open, and with Open's tooltip shown.
    std::vector<std::uint32_t> Rest, Hover, Tip;
    // The events of a left click on Open, a right and a middle click on Fit
    // and leaving.
    std::vector<std::string> Events;
    // The events of a press on Open released far outside the toolbar.
    std::vector<std::string> DragEvents;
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
