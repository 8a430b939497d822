// The UI thread's message loop, its clock, injected input and the composed
// screen: what a host (headless or desktop) drives the window layer with.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/winuser.h"
#include "platform/gdi/Surface.h"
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

// The real monotonic clock, counting from the clock's construction.
class MonotonicClock : public Clock {
public:
    std::uint64_t NowMs() const override {
        return std::uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::steady_clock::now() - Start)
                                 .count());
    }
private:
    std::chrono::steady_clock::time_point Start = std::chrono::steady_clock::now();
};
// True when the current clock is a VirtualClock (time passes only by AdvanceTime).
bool ClockIsVirtual();

// Delivers every queued message, then WM_PAINT to each window with an invalid
// region, then due WM_TIMER ticks, until nothing is left.
void PumpMessages();
// Lets time pass on the virtual clock, delivering every tick that falls due in
// order, with the messages and paints each one causes. On the real clock it
// pumps and waits (through the backend) until ms have passed.
void AdvanceTime(std::uint32_t ms);
// A nested pump that runs until done() is true (message boxes and dialogs), and
// returns true then. It returns false, with done() still false, when nothing is
// pending and nothing can arrive: always so on the virtual clock, where only the
// host moves time, and on the real clock when the backend has no events and no
// timer runs. Such a return is the caller's failure: its box was never closed.
bool RunModalLoop(const std::function<bool()>& done);
// A host's reason to end every nested pump early (its loop was asked to return
// while a box was open): checked by RunModalLoop at each step, which then
// returns false with its box still open, as when nothing can arrive. An empty
// function removes it.
void SetModalBreak(std::function<bool()> shouldBreak);
// When the earliest running timer falls due, if any timer runs.
std::optional<std::uint64_t> NextTimerDueMs();
// The desktop host's loop: waits through the backend until the next timer or an
// outside event, then pumps. Returns false when nothing can ever arrive.
bool WaitAndPump();

// Destroys every window (owners and parents first take their own with them),
// kills every timer and empties the queue: a host or test starting over.
void DestroyAllWindows();
// Invalidates every window, whole (the system colours changed): each paints
// again at the next pump.
void InvalidateAllWindows();

// The end of the host's event loop: set by PostQuitMessage-style requests
// (a handler calling host.quit(), the form's window closed).
void RequestQuit();
bool QuitRequested();
void ClearQuit();

// Mouse input from the host: moves the pointer to a screen point (for a move) and
// sends the message to the window under it in client coordinates.
// The message is posted: it arrives at the next pump. Its key-state word is
// keyState joined with the buttons held (a press sets its bit first, a release
// clears it first) and the modifier bits the host set. A point over no window
// moves the pointer and sends nothing.
void InjectMouse(UINT message, POINT screenPoint, WPARAM keyState);
// The same for a host that knows which window the pointer is over (a surface
// host: the application's toolkit found it): the pointer moves to screenPoint
// and the message goes to window at clientPoint, wherever other windows lie.
void InjectMouseTo(HWND window, UINT message, POINT clientPoint, POINT screenPoint);
// MK_SHIFT and MK_CONTROL bits added to every later injected mouse message.
void SetKeyModifiers(WPARAM modifierBits);
WPARAM KeyModifiers();
// Forgets held buttons and modifiers (a host starting over).
void ResetInputState();
// Forgets that the buttons of bits (MK_LBUTTON ...) are held, sending nothing:
// a press whose release will never be injected (its step ended).
void ReleaseHeldButtons(WPARAM bits);

// The screen: the composition of the visible windows, children clipped to their
// parents, pop-ups above, in z-order, at the display's device scale (a window
// of another scale is resampled onto it).
// The device pixel at the top-left corner of the logical pixel (x, y);
// CLR_INVALID outside the screen.
COLORREF ScreenPixel(int x, int y);
// The screen's device pixel (x, y), in device coordinates (0 to the display's
// scale x its size); CLR_INVALID outside.
COLORREF ScreenDevicePixel(int x, int y);
// Composes the screen at once, whether or not anything changed.
void ComposeScreenNow();
// Makes the screen's frame buffer now, at the display's size, rather than at
// the first read of a pixel: a host that reads the screen makes it before
// its windows, which then take their memory after it.
void PrepareScreen();
// The colour shown where no window is; black by default.
void SetDesktopColor(COLORREF color);
// The screen as its device pixels show it: the display's scale x its size.
bool WriteScreenPng(const std::string& path, std::string* error = nullptr);
// The same at scale (1 to 4) device pixels a logical pixel: at the display's
// scale the device image itself, else resampled from it (nearest pixel), so
// a scale-1 screen written at 3 has each pixel repeated 3 x 3 times.
bool WriteScreenPng(const std::string& path, int scale, std::string* error);

// The device scale of a window's surface: 1 to 4 device pixels a logical
// pixel, or 0 to follow its parent (a window without one, the display's
// scale). Its surface and those of the children that follow it are made again
// at the new scale and repainted whole; sizes, positions and messages stay in
// logical pixels. False for a window that does not exist or a scale out of range.
bool SetWindowDeviceScale(HWND window, int scale);
// The scale a window's surface is at; 0 for a window that does not exist.
int WindowDeviceScale(HWND window);
// The window's own pixels (its client area, display format, at its device
// scale: view->Scale x its client size), read in place
// without a context, so that nothing is reported as painted. False for a
// window that does not exist. Valid until the window is resized or painted.
bool GetWindowSurface(HWND window, platform::SurfaceView* view);
bool WriteWindowPng(HWND window, const std::string& path, std::string* error = nullptr);

}  // namespace platform
