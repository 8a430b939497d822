// CWnd: a C++ object attached to a window of the window layer. One window
// procedure (AfxWndProc) serves every window made through CWnd; it finds the
// object attached to the window and calls its WindowProc, whose base version
// dispatches each message to a virtual handler (the message map). Every base
// handler runs the default window procedure on the message being handled
// (Default), so a derived handler that calls its base gets the default handling.
//
// Message  -> handler
//   WM_CREATE       OnCreate(CREATESTRUCTA*) -> 0, or -1 to fail the creation
//   WM_DESTROY      OnDestroy()
//   WM_PAINT        OnPaint()
//   WM_SIZE         OnSize(type, cx, cy)
//   WM_MOVE         OnMove(x, y)
//   WM_ACTIVATE     OnActivate(state, other window, minimized)
//   WM_TIMER        OnTimer(id)
//   WM_MOUSEMOVE    OnMouseMove(key flags, client point), and the same for
//   WM_[LRM]BUTTON{DOWN,UP}
//   WM_CLOSE        OnClose()
//   WM_COMMAND      OnCommand(wParam, lParam) -> TRUE when handled
//   WM_ERASEBKGND   OnEraseBkgnd(dc) -> non-zero when erased
//   WM_SHOWWINDOW   OnShowWindow(show, status)
//   anything else   DefWindowProc
#pragma once

#include <cstdint>
#include <string>

#include "platform/framework/CmdTarget.h"
#include "platform/winuser.h"

// SetWindowPos flags.
constexpr UINT SWP_NOSIZE = 0x0001;
constexpr UINT SWP_NOMOVE = 0x0002;
constexpr UINT SWP_NOZORDER = 0x0004;
constexpr UINT SWP_NOREDRAW = 0x0008;
constexpr UINT SWP_NOACTIVATE = 0x0010;
constexpr UINT SWP_SHOWWINDOW = 0x0040;
constexpr UINT SWP_HIDEWINDOW = 0x0080;

// The window class that CWnd::Create uses when it is given no class name.
inline constexpr const char* AfxDefaultWndClassName = "TesselAfxWnd";

class CWnd : public CCmdTarget {
public:
    CWnd();
    // Destroys the window if it still exists and this object made it.
    ~CWnd() override;

    HWND m_hWnd;

    // Creates the window with this object attached before WM_CREATE is sent. A
    // null or empty className selects the framework's default window class. The
    // rectangle is in the parent's client coordinates for a child window, in
    // screen coordinates otherwise. False when the window layer refuses the
    // window or OnCreate returned -1; the object is then left unattached.
    BOOL Create(LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent,
                UINT id, void* context = nullptr);
    BOOL CreateEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect,
                  CWnd* parent, UINT id, void* context = nullptr);
    // The same with a raw parent handle (the control's window under a host's window).
    BOOL CreateEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                  int widthPx, int heightPx, HWND parent, UINT id, void* context = nullptr);
    virtual BOOL DestroyWindow();

    HWND GetSafeHwnd() const { return m_hWnd; }
    BOOL IsWindow() const;
    CWnd* GetParent() const;

    BOOL ShowWindow(int command);
    BOOL IsWindowVisible() const;
    BOOL EnableWindow(BOOL enable = TRUE);
    BOOL MoveWindow(int x, int y, int widthPx, int heightPx, BOOL repaint = TRUE);
    BOOL MoveWindow(const RECT* rect, BOOL repaint = TRUE);
    // Moves and sizes like MoveWindow, honouring SWP_NOMOVE, SWP_NOSIZE,
    // SWP_SHOWWINDOW and SWP_HIDEWINDOW; z-order flags are accepted and ignored.
    BOOL SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags);
    BOOL GetWindowRect(RECT* rect) const;  // screen coordinates
    BOOL GetClientRect(RECT* rect) const;  // (0, 0, width, height)
    BOOL ClientToScreen(POINT* point) const;
    BOOL ScreenToClient(POINT* point) const;
    BOOL SetWindowText(LPCSTR text);
    std::string GetWindowText() const;

    void Invalidate(BOOL erase = TRUE);
    void InvalidateRect(const RECT* rect, BOOL erase = TRUE);
    BOOL UpdateWindow();
    HDC GetDC();
    int ReleaseDC(HDC dc);

    std::uintptr_t SetTimer(std::uintptr_t id, UINT intervalMs, void* callback);
    BOOL KillTimer(std::uintptr_t id);

    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

    // The object attached to a window made through CWnd. For any other live
    // window, a temporary wrapper that does not own the window: the framework
    // keeps it until that window is destroyed (and frees it at the next call
    // after that, or in AfxFreeTemporaryWindows); callers must not keep it
    // beyond the current message. Null for a null or dead handle.
    static CWnd* FromHandle(HWND window);
    // Only the attached object, never a temporary: null for other windows.
    static CWnd* FromHandlePermanent(HWND window);

    // Runs the default window procedure on the message being handled; 0 outside
    // a message.
    LRESULT Default();

protected:
    // The message map: see the table at the top of this file.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // Called after the window is gone and the object detached; the object may
    // delete itself here (the base does nothing).
    virtual void PostNcDestroy();

    virtual int OnCreate(CREATESTRUCTA* createStruct);
    virtual void OnDestroy();
    virtual void OnPaint();
    virtual void OnSize(UINT type, int cx, int cy);
    virtual void OnMove(int x, int y);
    virtual void OnActivate(UINT state, CWnd* other, BOOL minimized);
    virtual void OnTimer(std::uintptr_t id);
    virtual void OnMouseMove(UINT flags, POINT point);
    virtual void OnLButtonDown(UINT flags, POINT point);
    virtual void OnLButtonUp(UINT flags, POINT point);
    virtual void OnRButtonDown(UINT flags, POINT point);
    virtual void OnRButtonUp(UINT flags, POINT point);
    virtual void OnMButtonDown(UINT flags, POINT point);
    virtual void OnMButtonUp(UINT flags, POINT point);
    virtual void OnClose();
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    virtual BOOL OnEraseBkgnd(HDC dc);
    virtual void OnShowWindow(BOOL show, UINT status);

private:
    friend LRESULT AfxWndProc(HWND, UINT, WPARAM, LPARAM);
    friend LRESULT AfxCallWndProc(CWnd*, HWND, UINT, WPARAM, LPARAM);
    void Detach();

    struct CurrentMessage {
        UINT Message = 0;
        WPARAM WParam = 0;
        LPARAM LParam = 0;
        bool Active = false;
    };
    CurrentMessage Current;
    bool OwnsWindow = false;
};

// The window procedure of every window made through CWnd.
LRESULT AfxWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Registers the framework's default window class (done by Create on first use).
void AfxRegisterDefaultWndClass();
// Frees every temporary wrapper that FromHandle handed out.
void AfxFreeTemporaryWindows();
