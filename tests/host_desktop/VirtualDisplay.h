// A real X display for the desktop tests: an Xvfb server on a display number
// that it picks itself, the tools a person's hands stand in for (xdotool), and
// screenshots of the whole screen read back into pixels.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/windef.h"

namespace desktop_test {

class VirtualDisplay {
public:
    VirtualDisplay() = default;
    ~VirtualDisplay();  // stops the server
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    // Starts Xvfb with a black root of the given size at 24 bits and points
    // DISPLAY at it. False with the reason when no server could be had.
    bool Start(int widthPx, int heightPx, std::string* why);
    const std::string& Name() const { return DisplayName; }

private:
    pid_t Server = -1;
    std::string DisplayName;
};

struct Screenshot {
    int WidthPx = 0;
    int HeightPx = 0;
    std::vector<std::uint8_t> Rgb;  // three bytes a pixel, rows top-down
    // 0x00BBGGRR, as the window layer gives colours; CLR_INVALID outside.
    COLORREF At(int x, int y) const;
};

// The pixels of rectangle r (b's coordinates) that differ between two pictures
// of the screen, a's shifted by (dx, dy): empty when none do, else how many and
// the first of them.
std::string Differences(const Screenshot& a, const Screenshot& b, const RECT& r, int dx = 0, int dy = 0);

// The whole screen, through ImageMagick's import, as PNG read back.
bool TakeScreenshot(Screenshot* shot, std::string* why);
// A PNG file's pixels.
bool ReadPng(const std::string& path, Screenshot* shot, std::string* why);

// Runs a shell command with the test's DISPLAY; its standard output, trimmed.
std::string RunTool(const std::string& command, int* status = nullptr);

// Polls condition every 20 ms until it holds or timeoutMs passed; whether it held.
bool PollUntil(const std::function<bool()>& condition, int timeoutMs = 20000);

// The first X window whose name matches the regular expression, and its
// geometry, through xdotool; false when there is none.
struct WindowGeometry {
    unsigned long Id = 0;
    int X = 0, Y = 0, WidthPx = 0, HeightPx = 0;
};
bool FindWindowNamed(const std::string& pattern, WindowGeometry* found);
// Every shown X window whose name matches (an empty name matches too, as
// pop-ups have none).
std::vector<WindowGeometry> ShownWindows(const std::string& pattern = "");

// Asks the window to close as a window manager's close button does
// (WM_DELETE_WINDOW), through libX11.
bool RequestClose(unsigned long windowId, std::string* why);

}  // namespace desktop_test
