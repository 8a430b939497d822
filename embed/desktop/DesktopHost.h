// What the embedding library and the desktop library say to each other. The
// desktop (libtessel-desktop.so, beside libtessel or in its tessel/ folder)
// is loaded only when a desktop host is made, so that a headless program
// never loads SDL and the many libraries it pulls in.
//
// The desktop is a client of surface mode, as the widgets are: it shows the
// host's form as a real window that lays the surfaces of the form's controls
// over the form's colour, each control's tooltip (its surface's popup) and
// each open dialog (a surface of its own) as real windows of their own, and
// turns the real pointer into the surfaces' input. It stands on the public
// API (tessel.hpp) and this header alone; what only the host knows (where its
// form is, which controls lie on it and where) it asks of the host's side.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tessel/tessel.hpp"

namespace embed::desktop {

struct DesktopSettings {
    // How many times larger the windows show, 1 to 4; 0 picks by the display's
    // density (2 at 144 dpi or more, else 1).
    int Scale = 0;
};

// The host's form as the desktop shows it.
struct FormState {
    bool Shown = false;        // the form's window exists and is visible
    tessel::Rect Place;        // on the screen, logical pixels
    std::string Title;         // UTF-8
    std::uint32_t Color = 0;   // where no control covers it, 0x00BBGGRR
};

// A control on the host's form: its surface, and where it lies in the form's
// client area (logical pixels).
struct FormControl {
    int Serial = 0;
    tessel::Surface Surface;
    tessel::Rect Place;
};

// The host's side. Each call is made on the host's thread, inside the host's
// wait (DesktopHost::WaitForEvents).
class DesktopSite {
public:
    virtual ~DesktopSite() = default;
    virtual FormState Form() = 0;
    // The live controls of the form in the order they were made: a later one
    // lies above an earlier one.
    virtual std::vector<FormControl> Controls() = 0;
    // The person or the window manager put the form's real window there, at
    // that size (logical pixels): the form takes that place.
    virtual void MoveForm(const tessel::Rect& place) = 0;
    // The form's close button: the form is asked to close and the run ends.
    virtual void CloseForm() = 0;
    // The process was asked to stop.
    virtual void Quit() = 0;
    virtual bool QuitRequested() = 0;
    // The host's clock, which deadlines are given on.
    virtual std::uint64_t NowMs() = 0;
};

class DesktopHost {
public:
    virtual ~DesktopHost() = default;
    // The scale in effect, 1 to 4, and the real screen's size divided by it.
    virtual int Scale() const = 0;
    virtual int ScreenWidthPx() const = 0;
    virtual int ScreenHeightPx() const = 0;
    // Whether the form's real window goes where the desktop puts new windows,
    // the form then taking that place, or where the form is; only before it
    // is first shown.
    virtual void LetDesktopPlace(bool lets) = 0;
    // A dialog opened (a message box, the About box, a property page): the
    // desktop shows its surface as a real window over the form until the
    // surface is no longer alive.
    virtual void ShowDialog(tessel::Surface dialog) = 0;
    // The host's wait: shows what changed, then sleeps until a real event
    // arrives or the host's clock reaches the deadline; the events become the
    // surfaces' input (whose handlers run inside). Always true: a person can
    // always do something more.
    virtual bool WaitForEvents(std::optional<std::uint64_t> deadlineMs) = 0;
    // Wakes the wait from any thread.
    virtual void Wake() = 0;
    // The keys pressed in the real windows since the last call, by the
    // keyboard's names ("Tab", "Shift+Tab", "Left", ...), oldest first.
    virtual std::vector<std::string> TakeKeys() = 0;
};

// The desktop library's one entry point: starts the desktop for the site, or
// returns null with the reason in *why.
using StartDesktopFunction = DesktopHost* (*)(const DesktopSettings* settings, DesktopSite* site, std::string* why);
inline constexpr const char* StartDesktopSymbol = "tessel_desktop_start";
inline constexpr const char* DesktopLibraryName = "libtessel-desktop.so";

// Loads the desktop library (once per process) and starts the desktop; null
// with the reason when the library or a display cannot be had. The site
// outlives the desktop.
std::unique_ptr<DesktopHost> LoadDesktop(const DesktopSettings& settings, DesktopSite* site, std::string* why);

}  // namespace embed::desktop
