// The UI thread's message loop, its clock, injected input and the composed
// screen: what a host (headless or desktop) drives the window layer with.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/winuser.h"
#include "platform/wingdi.h"

namespace platform {

// Time for timers. The host installs one before creating windows: a virtual
// clock that it advances, or the real monotonic clock.
class Clock {
public:
    virtual ~Clock() = default;
    virtual std::uint64_t NowMs() const = 0;
};
void SetClock(Clock* clock);  // null restores the default virtual clock
Clock& CurrentClock();

class VirtualClock : public Clock {
public:
    std::uint64_t NowMs() const override { return NowMsValue; }
    void Set(std::uint64_t ms) { NowMsValue = ms; }
private:
    std::uint64_t NowMsValue = 0;
};

// Delivers every queued message, then WM_PAINT to each window with an invalid
// region, then due WM_TIMER ticks, until nothing is left.
void PumpMessages();
// Lets time pass on the virtual clock, delivering every tick that falls due in
// order, with the messages and paints each one causes.
void AdvanceTime(std::uint32_t ms);
// A nested pump that runs until done() is true (message boxes and dialogs).
void RunModalLoop(const std::function<bool()>& done);

// Mouse input from the host: moves the pointer to a screen point (for a move) and
// sends the message to the window under it in client coordinates.
void InjectMouse(UINT message, POINT screenPoint, WPARAM keyState);

// The screen: the composition of the visible windows, children clipped to their
// parents, pop-ups above, in z-order.
COLORREF ScreenPixel(int x, int y);
bool WriteScreenPng(const std::string& path, std::string* error = nullptr);
bool WriteWindowPng(HWND window, const std::string& path, std::string* error = nullptr);

}  // namespace platform
