// The window manager's state, shared by the files of the window layer (not a
// public header): the window records, the message queue, outstanding window
// contexts, the pointer and the activation.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/winuser.h"
#include "platform/wingdi.h"

// The window layer's internals are not part of the shared library's face.
#pragma GCC visibility push(hidden)
namespace platform::detail {

enum class WindowKind { TopLevel, Child, Popup };

struct WindowClass {
    WNDPROC Proc = nullptr;
    HBRUSH Background;
};

struct WindowRecord {
    HWND Handle;
    WindowKind Kind = WindowKind::TopLevel;
    WNDPROC Proc = nullptr;
    HBRUSH Background;  // the class's erase brush, may be null
    DWORD Style = 0;
    DWORD ExStyle = 0;
    HWND Parent;  // children: the parent; pop-ups and top-levels: the owner
    RECT Rect;    // children: parent's client coordinates; others: screen
    std::string Text;
    std::intptr_t UserData = 0;
    HMENU Menu;
    HINSTANCE Instance;

    // The client area's pixels, display format, at least 1 x 1 even for an
    // empty window so that a context can always be made; at the window's
    // device scale (SurfaceScale), so scale x the client size in device pixels.
    HBITMAP Surface;
    // The device scale the window was given (SetWindowDeviceScale); 0 follows
    // its parent's, and a window without a parent the display's.
    int OwnScale = 0;
    // Surfaces replaced by a resize while a context still drew into them; each is
    // deleted when its last context is released.
    std::vector<HBITMAP> RetiredSurfaces;

    bool Invalid = false;
    RECT InvalidRect;
    bool Erase = false;
    std::uint64_t InvalidSerial = 0;  // counts invalidations, to see whether a paint validated

    std::vector<std::uint32_t> Children;  // z-order, bottom first
    std::vector<std::uint32_t> Owned;     // pop-ups and top-levels this window owns, in creation order
    bool Destroying = false;

    int WidthPx() const { return Rect.right - Rect.left; }
    int HeightPx() const { return Rect.bottom - Rect.top; }
};

struct OutstandingDc {
    HWND Window;
    HBITMAP Target;
    bool FromBeginPaint = false;
};

struct WindowManager {
    // Ordered by handle, which is the order of creation: paints go parents first.
    std::map<std::uint32_t, std::unique_ptr<WindowRecord>> Windows;
    // Top-level and pop-up windows in z-order, bottom first.
    std::vector<std::uint32_t> TopLevels;
    // Handles are never reused, so a stale one can never reach a newer window.
    std::uint32_t NextHandle = 0x00010001;
    std::map<std::string, WindowClass> Classes;  // key: name with A-Z lowered
    std::unordered_map<std::uint32_t, OutstandingDc> Dcs;
    std::set<std::uint32_t> InvalidWindows;
    // Invalid windows found hidden by a paint: they wait here, out of every
    // later paint's way, until some window is shown again.
    std::set<std::uint32_t> ParkedInvalid;
    std::deque<MSG> Queue;

    POINT Cursor;
    WPARAM Modifiers = 0;
    WPARAM ButtonsHeld = 0;
    HWND Active;
    bool Quit = false;
    bool ScreenDirty = true;
};

WindowManager& Manager();
// The live record of a handle, or null for a null, stale or destroyed one.
WindowRecord* Find(HWND window);
// Visible itself and through all its parents.
bool IsShown(const WindowRecord& record);
// The screen position of the window's client origin.
POINT ScreenOrigin(const WindowRecord& record);
// Calls the window's procedure; 0 for a window that no longer exists.
LRESULT Dispatch(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void MarkScreenDirty();

// A zeroed bitmap in the display's format at a device scale (Paint.cpp).
HBITMAP CreateDisplayBitmap(int widthPx, int heightPx, int scale);
// The device scale the window's surface is made at.
int SurfaceScale(const WindowRecord& record);
// Paint and context bookkeeping (Paint.cpp).
void ResizeSurface(WindowRecord& record);
void FreeSurfaces(WindowRecord& record);
// Delivers one WM_PAINT to the first shown window with an invalid region.
bool DeliverOnePaint();
// The window no longer needs painting (validated or gone).
void ForgetInvalid(std::uint32_t window);
// A window was shown: the hidden invalid windows may show now too.
void UnparkInvalid();

// Timers (Timers.cpp).
void KillWindowTimers(HWND window);
void KillAllTimers();
bool DeliverDueTick(std::uint64_t nowMs);

}  // namespace platform::detail
#pragma GCC visibility pop
