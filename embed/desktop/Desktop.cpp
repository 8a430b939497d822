#include "embed/desktop/Desktop.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

#include "embed/desktop/SurfaceWindows.h"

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

// The event that wakes the wait from another thread; registered once.
Uint32 WakeEventType() {
    static const Uint32 type = SDL_RegisterEvents(1);
    return type;
}

}  // namespace

int ScaleForDpi(float dpi) { return dpi >= 144.0f ? 2 : 1; }

DesktopSession::DesktopSession(DesktopSite& site, int scale)
    : Site(site), ScaleFactor(scale), Windows(std::make_unique<SurfaceWindows>(site, scale)) {}

DesktopSession::~DesktopSession() {
    Windows.reset();
    if (WakeFd >= 0) close(WakeFd);
    if (StartedSdl) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        if (SDL_WasInit(0) == 0) SDL_Quit();
    }
}

std::vector<std::string> DesktopSession::TakeKeys() { return Windows->TakeKeys(); }
void DesktopSession::LetDesktopPlace(bool lets) { Windows->LetDesktopPlace(lets); }
void DesktopSession::ShowDialog(tessel::Surface dialog) { Windows->ShowDialog(std::move(dialog)); }

void DesktopSession::Wake() {
    if (WakeFd >= 0) {
        const std::uint64_t one = 1;
        (void)!write(WakeFd, &one, sizeof one);
        return;
    }
    // SDL_PushEvent may be called from any thread, and it wakes a waiting
    // SDL_WaitEventTimeout.
    if (WakeEventType() == Uint32(-1)) return;
    SDL_Event event{};
    event.type = WakeEventType();
    SDL_PushEvent(&event);
}

bool DesktopSession::WaitForEvents(std::optional<std::uint64_t> deadlineMs) {
    Windows->PresentAll();
    SDL_Event event;
    bool delivered = false;
    // A wake from another thread counts as an event: the caller looks again.
    const auto handle = [&](const SDL_Event& e) { return e.type == WakeEventType() || Windows->HandleEvent(e); };
    while (SDL_PollEvent(&event) != 0) delivered = handle(event) || delivered;
    if (delivered || Site.QuitRequested()) return true;

    int timeoutMs = -1;  // no timer runs: only the person can wake the loop
    if (deadlineMs) {
        const std::uint64_t nowMs = Site.NowMs();
        if (*deadlineMs <= nowMs) return true;
        // One millisecond more, so that the loop wakes after the timer fell due
        // rather than just before it and then spins.
        timeoutMs = int(std::min<std::uint64_t>(*deadlineMs - nowMs + 1, INT_MAX));
    }
    if (XDisplay != nullptr) {
        WaitOnX11(timeoutMs);
    } else if (SDL_WaitEventTimeout(&event, timeoutMs) != 0) {
        handle(event);
    }
    while (SDL_PollEvent(&event) != 0) handle(event);
    return true;
}

bool DesktopSession::WaitOnX11(int timeoutMs) {
    // Sends what is buffered; events that Xlib already read need no wait.
    if (XEventsQueued(XDisplay, 2 /* QueuedAfterFlush */) > 0) return true;
    pollfd ready[2] = {{XFd, POLLIN, 0}, {WakeFd, POLLIN, 0}};
    while (poll(ready, 2, timeoutMs) < 0) {
        if (errno != EINTR) return false;
    }
    if ((ready[1].revents & POLLIN) != 0) {
        std::uint64_t count = 0;
        (void)!read(WakeFd, &count, sizeof count);
    }
    return true;
}

void DesktopSession::FindX11Connection() {
    if (Driver != "x11") return;
    void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (x11 == nullptr) return;
    using ConnectionNumber = int (*)(void*);
    const auto connection = reinterpret_cast<ConnectionNumber>(dlsym(x11, "XConnectionNumber"));
    XEventsQueued = reinterpret_cast<int (*)(void*, int)>(dlsym(x11, "XEventsQueued"));
    if (connection == nullptr || XEventsQueued == nullptr) return;
    // The connection is the video driver's, shared by every window: a hidden
    // window that is never shown tells it.
    SDL_Window* probe = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_HIDDEN);
    if (probe == nullptr) return;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(probe, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11) {
        WakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (WakeFd >= 0) {
            XDisplay = info.info.x11.display;
            XFd = connection(XDisplay);
        }
    }
    SDL_DestroyWindow(probe);
}

std::unique_ptr<DesktopSession> TryStartDesktop(DesktopSite& site, const DesktopSettings& settings, std::string* why) {
    std::string ignored;
    if (why == nullptr) why = &ignored;
    if (settings.Scale < 0 || settings.Scale > 4) {
        *why = "the scale is 1 to 4, or 0 for the display's own";
        return nullptr;
    }
    // The window's pixels go to the display as they are (X11's shared-memory
    // images), never through an OpenGL texture: without a GPU that is a
    // software rasteriser with a thread for each core, and SDL would even
    // start one to find out.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    // No thread that only moves pixels from one buffer to another.
    SDL_SetHint(SDL_HINT_VIDEO_DOUBLE_BUFFER, "0");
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

    int scale = settings.Scale;
    if (scale == 0) {
        float diagonal = 0;
        float horizontal = 0;
        float vertical = 0;
        scale = SDL_GetDisplayDPI(0, &diagonal, &horizontal, &vertical) == 0 ? ScaleForDpi(horizontal) : 1;
    }
    std::unique_ptr<DesktopSession> session(new DesktopSession(site, scale));
    session->Driver = driver;
    session->StartedSdl = true;
    // The screen the host sees is the real display's in unscaled pixels.
    session->ScreenWidth = std::max(mode.w / scale, 1);
    session->ScreenHeight = std::max(mode.h / scale, 1);
    session->FindX11Connection();
    return session;
}

// The entry point that libtessel finds with dlsym.
extern "C" __attribute__((visibility("default"))) DesktopHost* tessel_desktop_start(const DesktopSettings* settings,
                                                                                    DesktopSite* site,
                                                                                    std::string* why) {
    if (site == nullptr) {
        if (why != nullptr) *why = "the desktop needs its host";
        return nullptr;
    }
    return TryStartDesktop(*site, settings != nullptr ? *settings : DesktopSettings{}, why).release();
}

}  // namespace embed::desktop
