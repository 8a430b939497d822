// The desktop backend of the tessel program: the window layer shown in real
// windows through SDL2, fed by the real pointer and running on real time.
//
// A host starts it before it makes any window, keeps the session for the run
// and, once the script has run, waits and pumps (platform::WaitAndPump) until
// the form is closed or a quit is requested. The same scripts run
// under it as headless; only the windows, the pointer and the clock are real.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "embed/desktop/DesktopHost.h"
#include "platform/window/Backend.h"
#include "platform/window/MessageLoop.h"

namespace embed::desktop {

class SdlMirrors;

// The running desktop: SDL's video, the real windows, the clock and the
// presenters. While it lives it is the window layer's backend; destroying it
// closes its real windows and puts back the headless backend, the default
// clock and the default presenters (those it installed).
class DesktopSession : public platform::WindowBackend, public DesktopHost {
public:
    ~DesktopSession() override;
    DesktopSession(const DesktopSession&) = delete;
    DesktopSession& operator=(const DesktopSession&) = delete;

    void WindowCreated(HWND window) override;
    void WindowDestroyed(HWND window) override;
    void WindowMoved(HWND window) override;
    void WindowShown(HWND window, bool visible) override;
    void SurfaceUpdated(HWND window, const RECT& changedPx) override;
    // Shows what changed, then sleeps in SDL until a real event arrives or the
    // clock reaches the deadline; the events become the layer's input. Always
    // true: a person can always do something more.
    bool WaitForEvents(std::optional<std::uint64_t> deadlineMs) override;

    void Install() override;
    void PresentMessageBox(MessageBoxRequest& box) override;
    int Scale() const override { return ScaleFactor; }
    void LetDesktopPlace(HWND window, bool lets) override;
    void Wake() override;
    std::vector<std::string> TakeKeys() override;

    // "x11" or "wayland".
    const std::string& VideoDriver() const { return Driver; }
    // The real windows (tests and diagnostics).
    SdlMirrors& Windows() { return *Mirrors; }
private:
    friend std::unique_ptr<DesktopSession> TryStartDesktop(std::string* why, const DesktopSettings& settings);
    explicit DesktopSession(int scale);

    // On X11 the wait is a poll of the X connection and of WakeFd, never
    // SDL's own wait: that one wakes itself by sending a message to the newest
    // window over a second connection, which the server may take after the
    // window was destroyed, and Xlib ends the process over the error.
    void FindX11Connection();
    bool WaitOnX11(int timeoutMs);

    std::string Driver;
    int ScaleFactor = 1;
    void* XDisplay = nullptr;
    int XFd = -1;
    int (*XEventsQueued)(void* display, int mode) = nullptr;
    int WakeFd = -1;  // an eventfd that Wake writes
    platform::MonotonicClock RealClock;
    std::unique_ptr<SdlMirrors> Mirrors;
    bool StartedSdl = false;
};

// Starts the desktop when a real display is reachable through SDL (X11 or
// Wayland): sets the display's size from the real screen (keeping the depth
// already set, so that 8 bits is emulated), installs the monotonic clock, the
// backend and the desktop's message-box and dialog presenters. With a scale N
// the windows show N times larger, and the screen the layer sees is the real
// one divided by N. Returns null, with the reason in *why, when no desktop can
// be had; nothing is changed then.
std::unique_ptr<DesktopSession> TryStartDesktop(std::string* why, const DesktopSettings& settings = {});

// The scale that "auto" gives for a display of so many dots per inch.
int ScaleForDpi(float dpi);

}  // namespace embed::desktop
