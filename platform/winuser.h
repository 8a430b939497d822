// The window manager: windows, messages, painting, timers, the pointer and the
// screen's metrics, as the control and its framework call them.
#pragma once

#include "platform/windef.h"

// ---- Messages -------------------------------------------------------------

constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_MOVE = 0x0003;
constexpr UINT WM_SIZE = 0x0005;
constexpr UINT WM_ACTIVATE = 0x0006;
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_ERASEBKGND = 0x0014;
constexpr UINT WM_SHOWWINDOW = 0x0018;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_RBUTTONDOWN = 0x0204;
constexpr UINT WM_RBUTTONUP = 0x0205;
constexpr UINT WM_MBUTTONDOWN = 0x0207;
constexpr UINT WM_MBUTTONUP = 0x0208;
constexpr UINT WM_USER = 0x0400;

// Key-state word of mouse messages.
constexpr WPARAM MK_LBUTTON = 0x0001;
constexpr WPARAM MK_RBUTTON = 0x0002;
constexpr WPARAM MK_SHIFT = 0x0004;
constexpr WPARAM MK_CONTROL = 0x0008;
constexpr WPARAM MK_MBUTTON = 0x0010;

constexpr WPARAM WA_INACTIVE = 0;
constexpr WPARAM WA_ACTIVE = 1;

// ---- Styles ---------------------------------------------------------------

constexpr DWORD WS_OVERLAPPED = 0x00000000;
constexpr DWORD WS_POPUP = 0x80000000;
constexpr DWORD WS_CHILD = 0x40000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_DISABLED = 0x08000000;
constexpr DWORD WS_CLIPSIBLINGS = 0x04000000;
constexpr DWORD WS_CLIPCHILDREN = 0x02000000;
constexpr DWORD WS_CAPTION = 0x00C00000;
constexpr DWORD WS_BORDER = 0x00800000;
constexpr DWORD WS_SYSMENU = 0x00080000;
constexpr DWORD WS_GROUP = 0x00020000;
constexpr DWORD WS_TABSTOP = 0x00010000;

constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOWNOACTIVATE = 4;
constexpr int SW_SHOW = 5;
constexpr int SW_SHOWNA = 8;

constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;

constexpr int GWLP_USERDATA = -21;
constexpr int GWL_STYLE = -16;

// ---- Structures -----------------------------------------------------------

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};

struct CREATESTRUCTA {
    void* lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    int cy;
    int cx;
    int y;
    int x;
    LONG style;
    LPCSTR lpszName;
    LPCSTR lpszClass;
    DWORD dwExStyle;
};

struct PAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
};

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);

struct WNDCLASSA {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    void* hCursor;
    HBRUSH hbrBackground;
    LPCSTR lpszMenuName;
    LPCSTR lpszClassName;
};

// ---- Windows --------------------------------------------------------------

// Returns a non-zero atom; registering a name again replaces its procedure.
WORD RegisterClassA(const WNDCLASSA* windowClass);
// x, y are in the parent's client coordinates for a child, screen coordinates
// for a top-level or pop-up window. WM_CREATE is sent before it returns; -1 from
// it fails the creation (null).
HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                     int widthPx, int heightPx, HWND parent, HMENU menu, HINSTANCE instance, void* param);
BOOL DestroyWindow(HWND window);
BOOL IsWindow(HWND window);
LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
std::intptr_t SetWindowLongPtrA(HWND window, int index, std::intptr_t value);
std::intptr_t GetWindowLongPtrA(HWND window, int index);
HWND GetParent(HWND window);
BOOL GetWindowRect(HWND window, RECT* rect);  // screen coordinates
BOOL GetClientRect(HWND window, RECT* rect);  // (0, 0, width, height)
BOOL MoveWindow(HWND window, int x, int y, int widthPx, int heightPx, BOOL repaint);
BOOL ShowWindow(HWND window, int command);   // the previous visibility
BOOL IsWindowVisible(HWND window);
// Puts a top-level or pop-up window above its siblings (a child above its own).
BOOL BringWindowToTop(HWND window);
BOOL EnableWindow(HWND window, BOOL enable);
// The active top-level or pop-up window; activating one sends WM_ACTIVATE
// (WA_INACTIVE) to the one before and WM_ACTIVATE (WA_ACTIVE) to it.
HWND SetActiveWindow(HWND window);  // the window active before
HWND GetActiveWindow();
BOOL IsWindowEnabled(HWND window);
BOOL SetWindowTextA(HWND window, LPCSTR text);
int GetWindowTextA(HWND window, LPSTR buffer, int bufferBytes);
BOOL ClientToScreen(HWND window, POINT* point);
BOOL ScreenToClient(HWND window, POINT* point);
// The topmost visible, enabled window at a screen point; hidden and disabled
// windows are passed over.
HWND WindowFromPoint(POINT screenPoint);

// ---- Painting -------------------------------------------------------------

BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase);
BOOL UpdateWindow(HWND window);
HDC BeginPaint(HWND window, PAINTSTRUCT* paint);
BOOL EndPaint(HWND window, const PAINTSTRUCT* paint);
// A context drawing into the window's surface, origin at its client area.
HDC GetDC(HWND window);
int ReleaseDC(HWND window, HDC dc);

// ---- Messages -------------------------------------------------------------

BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// ---- Timers ---------------------------------------------------------------

// Setting an id that runs restarts it. Returns the id, 0 on failure.
std::uintptr_t SetTimer(HWND window, std::uintptr_t id, UINT intervalMs, void* callback);
BOOL KillTimer(HWND window, std::uintptr_t id);

// ---- Pointer and screen ---------------------------------------------------

BOOL GetCursorPos(POINT* point);
BOOL SetCursorPos(int x, int y);
int GetSystemMetrics(int index);
BOOL PtInRect(const RECT* rect, POINT point);
DWORD GetTickCount();

// ---- Module resources -----------------------------------------------------

// An instance handle for a module that the host loaded from a folder: its bitmap
// resources are the folder's NAME.bmp files. Null when the folder does not exist.
HINSTANCE LoadModule(LPCSTR folder);
BOOL FreeModule(HINSTANCE instance);
// The module's bitmap resource NAME, found without regard to case, as a device
// bitmap owned by the caller; null for an unknown handle, a missing resource or
// a file that does not convert.
HBITMAP LoadBitmapA(HINSTANCE instance, LPCSTR name);
