// The surface host: the window layer's backend when the application owns the
// windows, the loop and the clock.
//
// Each control gets a top-level window of its own (its form), placed where the
// application says the surface lies on the screen, the control filling it at
// its (0, 0). Nothing shows on a real screen: the backend hears of each paint
// of a control's window (damage), of its tooltip (a disabled pop-up that the
// control owns) showing, moving and hiding, of work waiting for a pump and of
// the timer schedule changing, and passes each on to the application's
// callbacks, so that the application's loop never polls.
//
// Pointer input goes straight to the control's window, never through a hit
// test: a surface that lies over another on the screen cannot take its input,
// and a press holds the pointer for its control until the release. The window
// that got the latest input lies on top, so that the control's own check of
// whether the pointer is still over it finds itself there.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "embed/FrameMirror.h"
#include "platform/window/Backend.h"
#include "tessel/tessel.hpp"

namespace embed {

// Whose window a surface shows.
enum class SurfaceKind {
    OwnForm,     // a surface host's control, alone on a form of its own that follows it
    HostsForm,   // a desktop host's control, at its place on the host's form
    Dialog,      // an open dialog: a top-level window of its own
};

// One surface.
struct SurfaceState {
    SurfaceKind Kind = SurfaceKind::OwnForm;
    HWND Form;    // the top-level window the surface's window lies in
    HWND Window;  // the control's window, or the dialog's
    HWND Tip;     // the control's tooltip, once it made one
    int Scale = 1;
    POINT Origin{0, 0};  // where the surface lies on the screen
    int ScreenWidthPx = 1024;
    int ScreenHeightPx = 768;
    FrameMirror Pixels;
    FrameMirror PopupPixels;
    std::vector<tessel::Rect> Damage;  // of the last read, kept for the C interface
    std::vector<tessel::Rect> PopupDamage;
    bool DamageSignalled = false;  // the callback ran since the last read
    bool PopupSignalled = false;
    std::function<void()> OnDamage;
    std::function<void(const tessel::PopupState&)> OnPopup;
    tessel::PopupState Popup;  // as last told
    std::function<bool()> DialogOpen;  // a dialog's: whether it is still open (not yet ended)
    bool Alive() const { return bool(Window); }
};

class SurfaceHost : public platform::WindowBackend {
public:
    SurfaceHost();
    ~SurfaceHost() override;
    SurfaceHost(const SurfaceHost&) = delete;
    SurfaceHost& operator=(const SurfaceHost&) = delete;

    // A form for a new control of the size given, at (0, 0) of the default
    // screen; null when it cannot be made.
    HWND NewForm(int widthPx, int heightPx);
    // The control's window was made on form: its surface from now on (kind
    // OwnForm or HostsForm).
    std::shared_ptr<SurfaceState> Attach(HWND form, HWND window, SurfaceKind kind = SurfaceKind::OwnForm);
    // The dialog's window is open: its surface until the window goes, when the
    // damage callback tells so once more.
    std::shared_ptr<SurfaceState> AttachDialog(HWND dialog, std::function<bool()> open);
    // The control is gone (or its window could not be made): its window goes,
    // and the form with it when it was the control's own.
    void Release(SurfaceState& surface);
    // Where the surface's window lies on the screen (logical pixels).
    RECT ScreenRect(const SurfaceState& surface) const;
    // While set, the wait for outside events is the desktop's (it shows what
    // changed and turns real input into the surfaces' input); else this host
    // only sleeps until the deadline.
    void SetWaiter(std::function<bool(std::optional<std::uint64_t> deadlineMs)> waiter) { Waiter = std::move(waiter); }

    // Pointer input in surface coordinates: message is WM_MOUSEMOVE or a
    // button message.
    void Pointer(SurfaceState& surface, UINT message, int x, int y);
    void Leave(SurfaceState& surface);
    void Place(SurfaceState& surface, int screenX, int screenY, int screenWidthPx, int screenHeightPx);
    // Puts the surface's windows (its form, and with it the control, and its
    // tooltip) at the surface's device scale, so that they draw at that
    // resolution: art for the scale, text rasterised at scale x its size.
    void Rescale(SurfaceState& surface);
    // The screen the controls measure against is the one of the surface that
    // the pointer is on (or that was placed last).
    void UseScreenOf(const SurfaceState& surface);

    tessel::FrameBuffer Read(SurfaceState& surface);
    tessel::FrameBuffer ReadPopup(SurfaceState& surface);
    tessel::PopupState PopupOf(const SurfaceState& surface) const;

    void SetTimersCallback(std::function<void()> callback) { OnTimers = std::move(callback); }
    // The host is ending: no callback of the application runs any more.
    void Silence();

    // The window layer's reports.
    void WindowCreated(HWND window) override;
    void WindowDestroyed(HWND window) override;
    void WindowMoved(HWND window) override;
    void WindowShown(HWND window, bool visible) override;
    void SurfaceUpdated(HWND window, const RECT& changedPx) override;
    void WorkPending(HWND window) override;
    void TimersChanged() override;
    // The application's loop brings every event: on the real clock this only
    // sleeps until a deadline (Host::Wait), and with none nothing can come;
    // under the desktop it is the desktop's wait.
    bool WaitForEvents(std::optional<std::uint64_t> deadlineMs) override;

private:
    // The surface a window belongs to: a control's window, or a pop-up it owns.
    SurfaceState* SurfaceOf(HWND window) const;
    // The control's tooltip window, drawn at the surface's scale.
    void AdoptTip(SurfaceState& surface, HWND window);
    void SignalDamage(SurfaceState& surface);
    void SignalPopup(SurfaceState& surface);

    std::map<std::uint32_t, std::shared_ptr<SurfaceState>> ByWindow;  // key: the control's window
    SurfaceState* PointerOn = nullptr;  // the surface the pointer was last on
    std::function<void()> OnTimers;
    std::function<bool(std::optional<std::uint64_t>)> Waiter;
    std::optional<std::uint64_t> ToldDueMs;
    bool Silenced = false;
};

}  // namespace embed
