// One run of the host: the display settings, the clock, the drive table and the
// backend that the window layer is given, and the host's own top-level window
// (the form) that controls are children of. Destroying the session destroys
// every window and puts the platform back as it was found.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/window/Backend.h"
#include "platform/window/MessageLoop.h"
#include "platform/winuser.h"

namespace embed {

enum class BackendKind { Headless, Desktop, Surface };

struct SessionSettings {
    BackendKind Backend = BackendKind::Headless;
    int ScreenWidthPx = 1024;
    int ScreenHeightPx = 768;
    int DepthBits = 32;
    // Device pixels a logical pixel spans on the screen (1 to 4): the windows'
    // surfaces are made at this scale.
    int Scale = 1;
    std::vector<std::pair<char, std::string>> Drives;
    std::string Title;  // the form's title; "" for "Tessel"
    std::string RegistryPath;  // "" for $TESSEL_REGISTRY, else the user's
};

// The colour of the form where no control covers it: the classic button face.
constexpr COLORREF FormColor = 0x00C0C0C0;

// Whether a desktop could be reached (a display named in the environment).
bool DisplayReachable();

class Session {
public:
    explicit Session(const SessionSettings& settings);
    ~Session();
    // Does what the destructor does, now (a host shut down before its end);
    // the session then only answers Backend() and FormAlive() (false).
    void Close();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    BackendKind Backend() const { return Kind; }
    // The form; made on first use at (0, 0) and as large as the screen.
    HWND Form();
    // Places the form (screen coordinates) and sets its title (an empty one
    // keeps the title). False with a message for a size that is not positive.
    bool PlaceForm(int x, int y, int widthPx, int heightPx, const std::string& titleUtf8, std::string* error);
    // Sets the form's title, now or for when it is made.
    void SetTitle(const std::string& titleUtf8);
    // The form when it exists, else null (never makes it).
    HWND ExistingForm() const;
    // Whether the form's window still exists (a desktop user may close it).
    bool FormAlive() const;

private:
    BackendKind Kind;
    platform::VirtualClock Virtual;
    platform::MonotonicClock Monotonic;
    std::unique_ptr<platform::WindowBackend> DesktopBackend;  // null while headless
    HWND FormWindow;
    HBRUSH FormBrush;
    std::string TitleUtf8;
    bool Closed = false;
};

}  // namespace embed
