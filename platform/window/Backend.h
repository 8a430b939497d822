// The seam between the window layer and what shows its windows to a person.
//
// The window layer keeps every window's surface, the message queue and the
// timers itself; a backend is told what changes and is asked to wait for
// outside events. The headless backend (the default) shows nothing and has no
// events of its own; a desktop backend mirrors each top-level and pop-up window
// on a real one and turns its input into InjectMouse calls, without the control
// noticing the difference.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/winuser.h"

namespace platform {

class WindowBackend {
public:
    virtual ~WindowBackend() = default;

    // A window was made (after its WM_CREATE succeeded) or is about to go.
    virtual void WindowCreated(HWND window) { (void)window; }
    virtual void WindowDestroyed(HWND window) { (void)window; }
    // Its position or size changed; GetWindowRect has the new screen rectangle.
    virtual void WindowMoved(HWND window) { (void)window; }
    virtual void WindowShown(HWND window, bool visible) {
        (void)window;
        (void)visible;
    }
    // Painting changed the given part of the window's surface (client
    // coordinates, logical pixels: every one any of whose device pixels changed).
    virtual void SurfaceUpdated(HWND window, const RECT& changedPx) {
        (void)window;
        (void)changedPx;
    }
    // The window needs what only a pump does: a message was posted to it or a
    // part of it was invalidated. A host whose loop is the application's
    // schedules its pump from here instead of polling.
    virtual void WorkPending(HWND window) { (void)window; }
    // A timer was set, killed or ran: NextTimerDueMs may have changed.
    virtual void TimersChanged() {}
    // Waits until outside events have been turned into messages or the clock
    // reaches deadlineMs (no deadline: wait as long as it takes). Returns false
    // when no outside event can ever arrive, so that a caller with nothing left
    // to wait for stops instead of hanging.
    virtual bool WaitForEvents(std::optional<std::uint64_t> deadlineMs) = 0;
};

// No real windows. On the virtual clock it returns at once; on the real clock it
// sleeps until the deadline, since timers are the only events that can come.
class HeadlessBackend : public WindowBackend {
public:
    bool WaitForEvents(std::optional<std::uint64_t> deadlineMs) override;
};

// The backend in use; null restores the headless one. The caller keeps ownership.
void SetBackend(WindowBackend* backend);
WindowBackend& CurrentBackend();

}  // namespace platform
