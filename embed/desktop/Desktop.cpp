#include "embed/desktop/Desktop.h"

#include <SDL.h>

#include <algorithm>
#include <climits>

#include "embed/desktop/MessageBoxWindow.h"
#include "embed/desktop/SdlMirrors.h"
#include "platform/framework/Dialog.h"
#include "platform/framework/MessageBox.h"
#include "platform/gdi/Surface.h"

namespace embed::desktop {
namespace {

// The drivers that show windows to a person; SDL's others (offscreen, dummy,
// a framebuffer console) would hide them where nobody looks.
constexpr const char* DesktopDrivers[] = {"x11", "wayland"};

bool IsDesktopDriver(const char* driver) {
    if (driver == nullptr) return false;
    for (const char* name : DesktopDrivers) {
        if (SDL_strcasecmp(driver, name) == 0) return true;
    }
    return false;
}

}  // namespace

DesktopSession::DesktopSession() : Mirrors(std::make_unique<SdlMirrors>()) {}

DesktopSession::~DesktopSession() {
    if (&platform::CurrentBackend() == this) platform::SetBackend(nullptr);
    if (&platform::CurrentClock() == &RealClock) platform::SetClock(nullptr);
    SetDialogPresenter({});
    SetMessageBoxPresenter({});
    Mirrors.reset();
    if (StartedSdl) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        if (SDL_WasInit(0) == 0) SDL_Quit();
    }
}

void DesktopSession::WindowCreated(HWND window) { Mirrors->WindowCreated(window); }
void DesktopSession::WindowDestroyed(HWND window) { Mirrors->WindowDestroyed(window); }
void DesktopSession::WindowMoved(HWND window) { Mirrors->WindowChanged(window); }
void DesktopSession::WindowShown(HWND window, bool) { Mirrors->WindowChanged(window); }
void DesktopSession::SurfaceUpdated(HWND window, const RECT& changedPx) { Mirrors->SurfaceUpdated(window, changedPx); }


bool DesktopSession::WaitForEvents(std::optional<std::uint64_t> deadlineMs) {
    Mirrors->PresentAll();
    SDL_Event event;
    bool delivered = false;
    while (SDL_PollEvent(&event) != 0) delivered = Mirrors->HandleEvent(event) || delivered;
    if (delivered || platform::QuitRequested()) return true;

    int timeoutMs = -1;  // no timer runs: only the person can wake the loop
    if (deadlineMs) {
        const std::uint64_t nowMs = platform::CurrentClock().NowMs();
        if (*deadlineMs <= nowMs) return true;
        // One millisecond more, so that the loop wakes after the timer fell due
        // rather than just before it and then spins.
        timeoutMs = int(std::min<std::uint64_t>(*deadlineMs - nowMs + 1, INT_MAX));
    }
    if (SDL_WaitEventTimeout(&event, timeoutMs) != 0) {
        Mirrors->HandleEvent(event);
        while (SDL_PollEvent(&event) != 0) Mirrors->HandleEvent(event);
    }
    return true;
}

std::unique_ptr<DesktopSession> TryStartDesktop(std::string* why) {
    std::string ignored;
    if (why == nullptr) why = &ignored;
    // Ctrl-C ends the program as any other; closing the form ends it cleanly.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // A message box may be the only window for a moment; closing it is no quit.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    SDL_SetHint(SDL_HINT_APP_NAME, "Tessel");
    const bool alreadyUp = SDL_WasInit(SDL_INIT_VIDEO) != 0;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        *why = std::string("no display: ") + SDL_GetError();
        return nullptr;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    SDL_DisplayMode mode{};
    std::string failure;
    if (!IsDesktopDriver(driver)) {
        failure = std::string("no desktop display (SDL's video driver is ") + (driver != nullptr ? driver : "none") + ")";
    } else if (SDL_GetDesktopDisplayMode(0, &mode) != 0 || mode.w <= 0 || mode.h <= 0) {
        failure = std::string("the display's size is unknown: ") + SDL_GetError();
    }
    if (!failure.empty()) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        if (!alreadyUp && SDL_WasInit(0) == 0) SDL_Quit();
        *why = failure;
        return nullptr;
    }

    std::unique_ptr<DesktopSession> session(new DesktopSession);
    session->Driver = driver;
    session->StartedSdl = true;
    // The screen's metrics are the real display's; the depth stays the host's
    // setting, since an 8-bit display is emulated on any desktop.
    platform::DisplaySettings display = platform::GetDisplaySettings();
    display.WidthPx = mode.w;
    display.HeightPx = mode.h;
    platform::SetDisplaySettings(display);
    session->Install();
    return session;
}

void DesktopSession::Install() {
    platform::SetClock(&RealClock);
    platform::SetBackend(this);
    SetMessageBoxPresenter(&PresentMessageBox);
    SetDialogPresenter(&PresentDialog);
}

}  // namespace embed::desktop
