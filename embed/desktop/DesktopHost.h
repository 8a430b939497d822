// What the embedding library asks of the desktop backend. The backend lives in
// a library of its own (libtessel-desktop.so, beside libtessel or in its
// tessel/ folder), loaded only when a desktop host is made, so that a headless
// program never loads SDL and the many libraries it pulls in.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/framework/MessageBox.h"
#include "platform/winuser.h"

namespace embed::desktop {

struct DesktopSettings {
    // How many times larger the windows show, 1 to 4; 0 picks by the display's
    // density (2 at 144 dpi or more, else 1).
    int Scale = 0;
};

class DesktopHost {
public:
    virtual ~DesktopHost() = default;
    // Installs the backend, the clock and the presenters again, after a host
    // that set up its own session replaced them.
    virtual void Install() = 0;
    // Shows a message box as a real window; returns once the person closed it.
    virtual void PresentMessageBox(MessageBoxRequest& box) = 0;
    // The scale in effect, 1 to 4.
    virtual int Scale() const = 0;
    // Whether the top-level window's real window goes where the desktop puts
    // new windows, the window then taking that place, or where the window is;
    // only before it is first shown.
    virtual void LetDesktopPlace(HWND window, bool lets) = 0;
    // Wakes the event wait from any thread.
    virtual void Wake() = 0;
    // The keys pressed in the real windows since the last call, by the
    // keyboard's names ("Tab", "Shift+Tab", "Left", ...), oldest first.
    virtual std::vector<std::string> TakeKeys() = 0;
};

// The desktop library's one entry point: starts the desktop (see
// TryStartDesktop), or returns null with the reason in *why.
using StartDesktopFunction = DesktopHost* (*)(const DesktopSettings* settings, std::string* why);
inline constexpr const char* StartDesktopSymbol = "tessel_desktop_start";
inline constexpr const char* DesktopLibraryName = "libtessel-desktop.so";

// Loads the desktop library (once per process) and starts the desktop; null
// with the reason when the library or a display cannot be had.
std::unique_ptr<DesktopHost> LoadDesktop(const DesktopSettings& settings, std::string* why);

}  // namespace embed::desktop
