#include "embed/SurfaceHost.h"

#include <algorithm>
#include <thread>

#include "platform/gdi/Surface.h"
#include "platform/window/MessageLoop.h"

namespace embed {
namespace {

constexpr const char* SurfaceFormClassName = "TesselSurfaceForm";

// Where the pointer is once it left every surface: on no window at all.
constexpr POINT Nowhere{-1000000, -1000000};

// Both style bits are needed: a pop-up that takes input, or a disabled child window, is not taken
// for a tooltip.
bool IsTipWindow(HWND window) {
    const auto style = DWORD(GetWindowLongPtrA(window, GWL_STYLE));
    return (style & WS_POPUP) != 0 && (style & WS_DISABLED) != 0;
}

// A callback of the application must not end a step of the window layer.
template <class Callback, class... Args>
void Notify(const Callback& callback, Args&&... args) {
    if (!callback) return;
    try {
        callback(std::forward<Args>(args)...);
    } catch (...) {
    }
}

}  // namespace

SurfaceHost::SurfaceHost() {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.lpszClassName = SurfaceFormClassName;
    RegisterClassA(&windowClass);
    platform::SetBackend(this);
}

SurfaceHost::~SurfaceHost() {
    // Another backend may have been installed since, and that one must stay.
    if (&platform::CurrentBackend() == this) platform::SetBackend(nullptr);
}

// The form has no parent, so a climb in SurfaceOf ends at it, and a report about the form itself
// finds no surface.
HWND SurfaceHost::NewForm(int widthPx, int heightPx) {
    return CreateWindowExA(0, SurfaceFormClassName, "", WS_OVERLAPPED | WS_VISIBLE, 0, 0, widthPx, heightPx,
                           nullptr, nullptr, nullptr, nullptr);
}

std::shared_ptr<SurfaceState> SurfaceHost::Attach(HWND form, HWND window, SurfaceKind kind) {
    auto surface = std::make_shared<SurfaceState>();
    surface->Kind = kind;
    surface->Form = form;
    surface->Window = window;
    // A control on the host's form draws at the scale the form has.
    if (kind == SurfaceKind::HostsForm) surface->Scale = std::max(platform::WindowDeviceScale(window), 1);
    // Until the application places it, a surface is at (0, 0) of the screen
    // the host was made with.
    surface->ScreenWidthPx = platform::GetDisplaySettings().WidthPx;
    surface->ScreenHeightPx = platform::GetDisplaySettings().HeightPx;
    ByWindow[window.Value] = surface;
    WindowMoved(window);  // the form takes the control's size
    return surface;
}

std::shared_ptr<SurfaceState> SurfaceHost::AttachDialog(HWND dialog, std::function<bool()> open) {
    auto surface = std::make_shared<SurfaceState>();
    surface->Kind = SurfaceKind::Dialog;
    surface->DialogOpen = std::move(open);
    surface->Form = dialog;
    surface->Window = dialog;
    surface->Scale = platform::WindowDeviceScale(dialog);
    surface->ScreenWidthPx = platform::GetDisplaySettings().WidthPx;
    surface->ScreenHeightPx = platform::GetDisplaySettings().HeightPx;
    ByWindow[dialog.Value] = surface;
    return surface;
}

RECT SurfaceHost::ScreenRect(const SurfaceState& surface) const {
    RECT client{};
    POINT corner{0, 0};
    if (!surface.Alive() || !GetClientRect(surface.Window, &client) || !ClientToScreen(surface.Window, &corner))
        return RECT{};
    return RECT{corner.x, corner.y, corner.x + client.right, corner.y + client.bottom};
}

void SurfaceHost::Release(SurfaceState& surface) {
    if (surface.Window) DestroyWindow(surface.Window);
    if (surface.Kind == SurfaceKind::OwnForm && surface.Form && IsWindow(surface.Form)) DestroyWindow(surface.Form);
    surface.Form = nullptr;
    surface.OnDamage = nullptr;
    surface.OnPopup = nullptr;
}

// Starts with the window itself, then tries each parent, so a window nested inside a control leads
// to that control's surface. Gives null when no window on the way up is a key of the map.
SurfaceState* SurfaceHost::SurfaceOf(HWND window) const {
    for (HWND current = window; current; current = GetParent(current)) {
        const auto found = ByWindow.find(current.Value);
        if (found != ByWindow.end()) return found->second.get();
    }
    return nullptr;
}

void SurfaceHost::Silence() {
    // The flag also stops damage and popup signals of a surface whose callbacks are set after this
    // loop.
    Silenced = true;
    OnTimers = nullptr;
    for (auto& [window, surface] : ByWindow) {
        surface->OnDamage = nullptr;
        surface->OnPopup = nullptr;
    }
}

void SurfaceHost::SignalDamage(SurfaceState& surface) {
    if (Silenced || surface.DamageSignalled || !surface.OnDamage) return;
    // Set before the callback runs: a callback that calls Read at once clears the flag, and
    // setting it afterwards would block each later signal until another read.
    surface.DamageSignalled = true;
    Notify(surface.OnDamage);
}

// Tells the application when the tooltip's state changed, or when it is visible and nothing was
// told since the last ReadPopup. A tip that moves from x 10 to x 12 is told even if unread;
// repeated paints at x 12 are told once per read; a tip that stays hidden is not told again.
void SurfaceHost::SignalPopup(SurfaceState& surface) {
    const tessel::PopupState now = PopupOf(surface);
    const bool moved = !(now.Visible == surface.Popup.Visible && now.X == surface.Popup.X && now.Y == surface.Popup.Y &&
                         now.WidthPx == surface.Popup.WidthPx && now.HeightPx == surface.Popup.HeightPx);
    surface.Popup = now;
    if (Silenced || (!moved && (surface.PopupSignalled || !now.Visible))) return;
    surface.PopupSignalled = true;
    Notify(surface.OnPopup, now);
}

tessel::PopupState SurfaceHost::PopupOf(const SurfaceState& surface) const {
    tessel::PopupState popup;
    if (!surface.Tip || !IsWindowVisible(surface.Tip)) return popup;
    RECT rect{};
    GetWindowRect(surface.Tip, &rect);
    popup.Visible = true;
    popup.X = rect.left;
    popup.Y = rect.top;
    // Right and bottom lie just outside the window: from 30 to 150 is a width of 120.
    popup.WidthPx = rect.right - rect.left;
    popup.HeightPx = rect.bottom - rect.top;
    return popup;
}

void SurfaceHost::UseScreenOf(const SurfaceState& surface) {
    // Starts from the current settings, so that the fields other than width and height keep their
    // values.
    platform::DisplaySettings display = platform::GetDisplaySettings();
    if (display.WidthPx == surface.ScreenWidthPx && display.HeightPx == surface.ScreenHeightPx) return;
    display.WidthPx = surface.ScreenWidthPx;
    display.HeightPx = surface.ScreenHeightPx;
    platform::SetDisplaySettings(display);
}

void SurfaceHost::Pointer(SurfaceState& surface, UINT message, int x, int y) {
    if (!surface.Alive()) return;
    UseScreenOf(surface);
    BringWindowToTop(surface.Form);
    PointerOn = &surface;
    // Where the window lies on the screen is the window layer's to say: where
    // the application placed a form of its own, where the host's form put a
    // control, where a dialog placed itself.
    POINT screen{x, y};
    ClientToScreen(surface.Window, &screen);
    platform::InjectMouseTo(surface.Window, message, POINT{x, y}, screen);
}

void SurfaceHost::Leave(SurfaceState& surface) {
    // A leave that comes after the pointer reached another surface changes
    // nothing: the pointer is there now.
    if (PointerOn != nullptr && PointerOn != &surface) return;
    PointerOn = nullptr;
    SetCursorPos(Nowhere.x, Nowhere.y);
}

void SurfaceHost::Place(SurfaceState& surface, int screenX, int screenY, int screenWidthPx, int screenHeightPx) {
    // The pointer on this surface moves with it: the application's window
    // moved under a pointer that stayed where it was on the window.
    if (PointerOn == &surface) {
        POINT cursor{};
        GetCursorPos(&cursor);
        SetCursorPos(cursor.x + screenX - surface.Origin.x, cursor.y + screenY - surface.Origin.y);
    }
    surface.Origin = POINT{screenX, screenY};
    surface.ScreenWidthPx = screenWidthPx;
    surface.ScreenHeightPx = screenHeightPx;
    // A control on the host's form, or a dialog, stays where the window
    // layer has it.
    if (surface.Form && surface.Kind == SurfaceKind::OwnForm) {
        RECT rect{};
        GetWindowRect(surface.Form, &rect);
        if (rect.left != screenX || rect.top != screenY)
            MoveWindow(surface.Form, screenX, screenY, rect.right - rect.left, rect.bottom - rect.top, FALSE);
    }
    UseScreenOf(surface);
}

void SurfaceHost::Rescale(SurfaceState& surface) {
    // The host's form is the host's: its controls draw at the display's scale.
    if (surface.Form && surface.Kind != SurfaceKind::HostsForm) platform::SetWindowDeviceScale(surface.Form, surface.Scale);
    if (surface.Tip) platform::SetWindowDeviceScale(surface.Tip, surface.Scale);
}

void SurfaceHost::AdoptTip(SurfaceState& surface, HWND window) {
    surface.Tip = window;
    platform::SetWindowDeviceScale(window, surface.Scale);
}

tessel::FrameBuffer SurfaceHost::Read(SurfaceState& surface) {
    tessel::FrameBuffer frame;
    // Cleared before anything can fail, so that even a read that gives an empty frame lets the
    // next paint signal again.
    surface.DamageSignalled = false;
    if (!surface.Alive() || !surface.Pixels.Sync(surface.Window, surface.Scale, &surface.Damage)) {
        surface.Damage.clear();
        return frame;
    }
    frame.Pixels = surface.Pixels.Pixels();
    frame.WidthPx = surface.Pixels.WidthPx();
    frame.HeightPx = surface.Pixels.HeightPx();
    frame.StrideBytes = surface.Pixels.StrideBytes();
    frame.Damage = surface.Damage;
    return frame;
}

tessel::FrameBuffer SurfaceHost::ReadPopup(SurfaceState& surface) {
    tessel::FrameBuffer frame;
    surface.PopupSignalled = false;
    surface.PopupDamage.clear();
    // A visible state implies that Tip is set, so Sync is not reached without a window. When the
    // tip is hidden or the sync fails, the mirror is emptied too, and no old tooltip pixels remain
    // in it.
    if (!PopupOf(surface).Visible || !surface.PopupPixels.Sync(surface.Tip, surface.Scale, &surface.PopupDamage)) {
        surface.PopupPixels.Clear();
        surface.PopupDamage.clear();
        return frame;
    }
    frame.Pixels = surface.PopupPixels.Pixels();
    frame.WidthPx = surface.PopupPixels.WidthPx();
    frame.HeightPx = surface.PopupPixels.HeightPx();
    frame.StrideBytes = surface.PopupPixels.StrideBytes();
    frame.Damage = surface.PopupDamage;
    return frame;
}

void SurfaceHost::WindowCreated(HWND window) { (void)window; }

void SurfaceHost::WindowDestroyed(HWND window) {
    const auto found = ByWindow.find(window.Value);
    if (found != ByWindow.end()) {
        std::shared_ptr<SurfaceState> surface = found->second;
        if (PointerOn == surface.get()) PointerOn = nullptr;
        surface->Window = nullptr;
        surface->Tip = nullptr;
        surface->DialogOpen = nullptr;
        surface->Pixels.Clear();
        surface->PopupPixels.Clear();
        ByWindow.erase(found);
        // Whoever shows a dialog hears that it went.
        if (surface->Kind == SurfaceKind::Dialog && !Silenced) Notify(surface->OnDamage);
        return;
    }
    if (SurfaceState* surface = SurfaceOf(window); surface != nullptr && surface->Tip == window) {
        surface->Tip = nullptr;
        SignalPopup(*surface);
    }
}

void SurfaceHost::WindowMoved(HWND window) {
    SurfaceState* surface = SurfaceOf(window);
    if (surface == nullptr) return;
    if (window == surface->Window && surface->Kind != SurfaceKind::OwnForm) {
        // On the host's form a control keeps the place it takes, and a dialog
        // the place it took: whoever shows them looks again.
        SignalDamage(*surface);
        return;
    }
    if (window == surface->Window) {
        // The form follows the control's size, so that the control's window
        // is all of it; a control that moves itself within its parent stays
        // at the form's corner (where the surface lies is the application's
        // to say).
        RECT control{};
        RECT form{};
        GetWindowRect(window, &control);
        GetWindowRect(surface->Form, &form);
        const int widthPx = control.right - control.left;
        const int heightPx = control.bottom - control.top;
        if (control.left != form.left || control.top != form.top) {
            MoveWindow(window, 0, 0, widthPx, heightPx, TRUE);
            return;  // the move back reports here again
        }
        if (form.right - form.left != widthPx || form.bottom - form.top != heightPx)
            MoveWindow(surface->Form, form.left, form.top, widthPx, heightPx, FALSE);
        SignalDamage(*surface);
        return;
    }
    if (IsTipWindow(window)) {
        if (surface->Tip != window) AdoptTip(*surface, window);
        SignalPopup(*surface);
    }
}

void SurfaceHost::WindowShown(HWND window, bool visible) {
    SurfaceState* surface = SurfaceOf(window);
    if (surface == nullptr || window == surface->Window || !IsTipWindow(window)) return;
    // A tip can be seen here first or in WindowMoved, so both adopt it; a new tip window replaces
    // the one known before.
    if (surface->Tip != window) AdoptTip(*surface, window);
    if (visible) surface->PopupPixels.MarkAll();
    SignalPopup(*surface);
}

void SurfaceHost::SurfaceUpdated(HWND window, const RECT& changedPx) {
    SurfaceState* surface = SurfaceOf(window);
    if (surface == nullptr) return;
    if (window == surface->Window) {
        // Marked before the signal, because the callback may read the surface at once and would
        // miss this rectangle otherwise.
        surface->Pixels.Mark(changedPx);
        SignalDamage(*surface);
    } else if (window == surface->Tip) {
        surface->PopupPixels.Mark(changedPx);
        SignalPopup(*surface);
    }
}

// No pixels are marked here: the signal only brings the application back to the surface. Work of
// any window other than the tip counts as the control's.
void SurfaceHost::WorkPending(HWND window) {
    SurfaceState* surface = SurfaceOf(window);
    if (surface == nullptr) return;
    if (window == surface->Tip) {
        SignalPopup(*surface);
    } else {
        SignalDamage(*surface);
    }
}

void SurfaceHost::TimersChanged() {
    const std::optional<std::uint64_t> due = platform::NextTimerDueMs();
    // The schedule can change without moving the next due time: if 500 was told and 500 is still
    // next, nothing is sent. A change to no timer at all is told as well.
    if (due == ToldDueMs) return;
    ToldDueMs = due;
    Notify(OnTimers);
}

bool SurfaceHost::WaitForEvents(std::optional<std::uint64_t> deadlineMs) {
    if (Waiter) return Waiter(deadlineMs);
    if (!deadlineMs) return false;
    const std::uint64_t nowMs = platform::CurrentClock().NowMs();
    if (*deadlineMs > nowMs) std::this_thread::sleep_for(std::chrono::milliseconds(*deadlineMs - nowMs));
    return true;
}

}  // namespace embed
