// The desktop of the tessel program: SDL2's video on a real display, the
// real windows of the host's form, tooltips and dialogs (SurfaceWindows), and
// the wait for real events, which the host's loop waits in.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "embed/desktop/DesktopHost.h"

namespace embed::desktop {

class SurfaceWindows;

class DesktopSession : public DesktopHost {
public:
    ~DesktopSession() override;  // closes the real windows and SDL's video
    DesktopSession(const DesktopSession&) = delete;
    DesktopSession& operator=(const DesktopSession&) = delete;

    int Scale() const override { return ScaleFactor; }
    int ScreenWidthPx() const override { return ScreenWidth; }
    int ScreenHeightPx() const override { return ScreenHeight; }
    void LetDesktopPlace(bool lets) override;
    void ShowDialog(tessel::Surface dialog) override;
    bool WaitForEvents(std::optional<std::uint64_t> deadlineMs) override;
    void Wake() override;
    std::vector<std::string> TakeKeys() override;

    // "x11" or "wayland".
    const std::string& VideoDriver() const { return Driver; }

private:
    friend std::unique_ptr<DesktopSession> TryStartDesktop(DesktopSite& site, const DesktopSettings& settings,
                                                           std::string* why);
    DesktopSession(DesktopSite& site, int scale);

    // On X11 the wait is a poll of the X connection and of WakeFd, never
    // SDL's own wait: that one wakes itself by sending a message to the newest
    // window over a second connection, which the server may take after the
    // window was destroyed, and Xlib ends the process over the error.
    void FindX11Connection();
    bool WaitOnX11(int timeoutMs);

    DesktopSite& Site;
    std::string Driver;
    int ScaleFactor = 1;
    int ScreenWidth = 1;
    int ScreenHeight = 1;
    void* XDisplay = nullptr;
    int XFd = -1;
    int (*XEventsQueued)(void* display, int mode) = nullptr;
    int WakeFd = -1;  // an eventfd that Wake writes
    std::unique_ptr<SurfaceWindows> Windows;
    bool StartedSdl = false;
};

// Starts the desktop when a real display is reachable through SDL (X11 or
// Wayland): with a scale N the windows show N times larger, and the screen
// the host sees is the real one divided by N. Returns null, with the reason
// in *why, when no desktop can be had.
std::unique_ptr<DesktopSession> TryStartDesktop(DesktopSite& site, const DesktopSettings& settings, std::string* why);

// The scale that "auto" gives for a display of so many dots per inch.
int ScaleForDpi(float dpi);

}  // namespace embed::desktop
