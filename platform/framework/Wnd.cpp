/*
 * Binds C++ window objects to window handles and routes window messages to their virtual handlers.
 * Creation parks the object in a thread-local slot; the first message to reach the shared
 * procedure claims it, records it in the permanent map and passes the message on. From then on the
 * handle finds the object, WindowProc picks a handler, and the base handlers fall back to default
 * processing through the saved current message. WM_DESTROY undoes the binding. Windows without an
 * attached object get non-owning wrappers from a second map, which is pruned as lookups miss the
 * permanent one.
 */
#include "platform/framework/Wnd.h"

#include <map>
#include <memory>
#include <vector>

namespace {

// Windows made through CWnd and their objects; temporaries for other windows.
std::map<std::uint32_t, CWnd*>& Permanent() {
    // The map holds plain pointers and owns nothing; an entry goes away through Detach, which the
    // destructor also reaches while a handle is set.
    static std::map<std::uint32_t, CWnd*> map;
    return map;
}

// This map owns its wrappers, so erasing an entry deletes the CWnd. That leaves the real window
// alone, because a wrapper's OwnsWindow stays false and its destructor then skips DestroyWindow.
std::map<std::uint32_t, std::unique_ptr<CWnd>>& Temporary() {
    static std::map<std::uint32_t, std::unique_ptr<CWnd>> map;
    return map;
}

// The object being created: the window procedure attaches it to the new window
// at the first message, before WM_CREATE is handled.
thread_local CWnd* Creating = nullptr;

bool DefaultClassRegistered = false;

// Deletes wrappers whose window has died. Pointers handed out earlier for those windows dangle
// afterwards.
void PruneTemporaries() {
    auto& temps = Temporary();
    for (auto it = temps.begin(); it != temps.end();) {
        if (!::IsWindow(HWND(it->first))) {
            // erase returns the following element, so the iterator advances here without the
            // increment used in the other branch.
            it = temps.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace

void AfxRegisterDefaultWndClass() {
    if (DefaultClassRegistered) return;
    WNDCLASSA wc{};
    wc.lpfnWndProc = &AfxWndProc;
    wc.lpszClassName = AfxDefaultWndClassName;
    // A failed registration leaves the flag false, so the next creation without a class name tries
    // again.
    if (RegisterClassA(&wc) != 0) DefaultClassRegistered = true;
}

void AfxFreeTemporaryWindows() { Temporary().clear(); }

LRESULT AfxCallWndProc(CWnd* wnd, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Messages nest: a handler for WM_PAINT that resizes its window can receive WM_SIZE before it
    // returns. Saving the outer message and putting it back lets a later Default() in the paint
    // handler still act on WM_PAINT.
    const CWnd::CurrentMessage saved = wnd->Current;
    wnd->Current = CWnd::CurrentMessage{message, wParam, lParam, true};
    const LRESULT result = wnd->WindowProc(message, wParam, lParam);
    if (message == WM_DESTROY) {
        // The window is going: the object lets go of it, and may delete itself.
        wnd->Current = saved;
        // The handler may already have detached the object or attached it to another window, so
        // the binding is dropped only if it still refers to this one. PostNcDestroy comes last
        // because it may delete the object, and nothing after it reads wnd.
        if (wnd->m_hWnd == window) {
            wnd->Detach();
            wnd->PostNcDestroy();
        }
        return result;
    }
    wnd->Current = saved;
    return result;
}

LRESULT AfxWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    CWnd* wnd = CWnd::FromHandlePermanent(window);
    // An unknown handle during a creation is taken to be the window being created. Attaching at
    // this point lets messages sent before CreateWindowExA returns, WM_CREATE among them, reach
    // the object.
    if (wnd == nullptr && Creating != nullptr) {
        wnd = Creating;
        // Cleared before dispatch, so that a child window created inside OnCreate is not attached
        // to this same object.
        Creating = nullptr;
        wnd->m_hWnd = window;
        wnd->OwnsWindow = true;
        Permanent()[window.Value] = wnd;
    }
    if (wnd == nullptr) return DefWindowProcA(window, message, wParam, lParam);
    return AfxCallWndProc(wnd, window, message, wParam, lParam);
}

CWnd::CWnd() : m_hWnd(nullptr) {}

// By now the derived parts are gone, so messages sent during this destruction reach CWnd's own
// handlers, not overrides. A derived class that needs its OnDestroy must destroy the window
// earlier.
CWnd::~CWnd() {
    if (m_hWnd && OwnsWindow && ::IsWindow(m_hWnd)) {
        ::DestroyWindow(m_hWnd);
    }
    // Still set for a wrapper, for a window that was already dead, or for one whose class uses
    // another procedure.
    if (m_hWnd) Detach();
}

void CWnd::Detach() {
    auto& map = Permanent();
    auto it = map.find(m_hWnd.Value);
    // The identity check matters for temporary wrappers: one may hold a handle that has since been
    // attached to another object, whose entry must survive.
    if (it != map.end() && it->second == this) map.erase(it);
    m_hWnd = nullptr;
    OwnsWindow = false;
}

BOOL CWnd::Create(LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                  void* context) {
    return CreateEx(0, className, windowName, style, rect, parent, id, context);
}

BOOL CWnd::CreateEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect,
                    CWnd* parent, UINT id, void* context) {
    // The rectangle's edges become a size: left 10, top 20, right 110, bottom 70 gives a 100 by 50
    // window at (10, 20).
    return CreateEx(exStyle, className, windowName, style, rect.left, rect.top, rect.right - rect.left,
                    rect.bottom - rect.top, parent != nullptr ? parent->m_hWnd : HWND(), id, context);
}

BOOL CWnd::CreateEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int widthPx,
                    int heightPx, HWND parent, UINT id, void* context) {
    if (m_hWnd) return FALSE;  // one window per object
    if (className == nullptr || *className == '\0') {
        AfxRegisterDefaultWndClass();
        className = AfxDefaultWndClassName;
    }
    // Creations can nest, so the previous pending object is kept and restored afterwards.
    CWnd* outer = Creating;
    Creating = this;
    // The window API uses the menu argument for the control id of a child window; for other styles
    // the id is dropped.
    HMENU menu = (style & WS_CHILD) != 0 ? HMENU(id) : HMENU();
    HWND window = ::CreateWindowExA(exStyle, className, windowName != nullptr ? windowName : "", style, x, y,
                                    widthPx, heightPx, parent, menu, HINSTANCE(), context);
    Creating = outer;  // still this object when the class was not ours
    if (!window) {
        // The object may have been attached before creation failed. If WM_DESTROY was delivered on
        // the way, it is detached already.
        if (m_hWnd) Detach();
        return FALSE;
    }
    if (!m_hWnd) {
        // A class with another procedure: the object wraps the window without
        // hearing its messages.
        m_hWnd = window;
        OwnsWindow = true;
        Permanent()[window.Value] = this;
    }
    return TRUE;
}

BOOL CWnd::DestroyWindow() {
    if (!m_hWnd) return FALSE;
    const HWND window = m_hWnd;
    const BOOL ok = ::DestroyWindow(window);
    if (m_hWnd == window) Detach();  // a window whose procedure is not ours
    return ok;
}

BOOL CWnd::IsWindow() const { return m_hWnd && ::IsWindow(m_hWnd); }
CWnd* CWnd::GetParent() const { return FromHandle(::GetParent(m_hWnd)); }
BOOL CWnd::ShowWindow(int command) { return ::ShowWindow(m_hWnd, command); }
BOOL CWnd::IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
BOOL CWnd::EnableWindow(BOOL enable) { return ::EnableWindow(m_hWnd, enable); }

BOOL CWnd::MoveWindow(int x, int y, int widthPx, int heightPx, BOOL repaint) {
    return ::MoveWindow(m_hWnd, x, y, widthPx, heightPx, repaint);
}

BOOL CWnd::MoveWindow(const RECT* rect, BOOL repaint) {
    if (rect == nullptr) return FALSE;
    return ::MoveWindow(m_hWnd, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, repaint);
}

BOOL CWnd::SetWindowPos(const CWnd*, int x, int y, int cx, int cy, UINT flags) {
    if (!IsWindow()) return FALSE;
    // With both flags set there is no geometry to change, and only the show and hide flags below
    // apply.
    if ((flags & (SWP_NOMOVE | SWP_NOSIZE)) != (SWP_NOMOVE | SWP_NOSIZE)) {
        RECT r{};
        ::GetWindowRect(m_hWnd, &r);
        POINT topLeft{r.left, r.top};
        const HWND parent = ::GetParent(m_hWnd);
        const LONG style = LONG(::GetWindowLongPtrA(m_hWnd, GWL_STYLE));
        // GetWindowRect answers in screen coordinates but MoveWindow expects a child's position
        // relative to its parent. With SWP_NOMOVE, a child at screen (150, 120) whose parent's
        // client area starts at (100, 100) must be passed as (50, 20), or it would jump. The style
        // is tested because GetParent can also return the owner of a non-child window.
        if (parent && (DWORD(style) & WS_CHILD) != 0) ::ScreenToClient(parent, &topLeft);
        const int nx = (flags & SWP_NOMOVE) != 0 ? topLeft.x : x;
        const int ny = (flags & SWP_NOMOVE) != 0 ? topLeft.y : y;
        const int ncx = (flags & SWP_NOSIZE) != 0 ? r.right - r.left : cx;
        const int ncy = (flags & SWP_NOSIZE) != 0 ? r.bottom - r.top : cy;
        if (!::MoveWindow(m_hWnd, nx, ny, ncx, ncy, (flags & SWP_NOREDRAW) == 0)) return FALSE;
    }
    if ((flags & SWP_SHOWWINDOW) != 0) ::ShowWindow(m_hWnd, (flags & SWP_NOACTIVATE) != 0 ? SW_SHOWNA : SW_SHOW);
    // Runs after the show step, so hiding wins if both flags are given.
    if ((flags & SWP_HIDEWINDOW) != 0) ::ShowWindow(m_hWnd, SW_HIDE);
    return TRUE;
}

BOOL CWnd::GetWindowRect(RECT* rect) const { return ::GetWindowRect(m_hWnd, rect); }
BOOL CWnd::GetClientRect(RECT* rect) const { return ::GetClientRect(m_hWnd, rect); }
BOOL CWnd::ClientToScreen(POINT* point) const { return ::ClientToScreen(m_hWnd, point); }
BOOL CWnd::ScreenToClient(POINT* point) const { return ::ScreenToClient(m_hWnd, point); }
BOOL CWnd::SetWindowText(LPCSTR text) { return ::SetWindowTextA(m_hWnd, text); }

std::string CWnd::GetWindowText() const {
    std::vector<char> buffer(256);
    for (;;) {
        const int n = ::GetWindowTextA(m_hWnd, buffer.data(), int(buffer.size()));
        if (n < 0) return {};
        // A text that fills the buffer may have been cut off, so a result is accepted only with
        // room to spare. With 256 bytes, 254 characters are returned at once, while 255 cause a
        // retry with 1024.
        if (std::size_t(n) + 1 < buffer.size()) return std::string(buffer.data(), std::size_t(n));
        // Ends the growth: sizes go up fourfold to 4194304 bytes, the first above this limit, and
        // whatever fits there is returned even if truncated.
        if (buffer.size() > (1u << 20)) return std::string(buffer.data(), std::size_t(n));
        buffer.resize(buffer.size() * 4);
    }
}

void CWnd::Invalidate(BOOL erase) { ::InvalidateRect(m_hWnd, nullptr, erase); }
void CWnd::InvalidateRect(const RECT* rect, BOOL erase) { ::InvalidateRect(m_hWnd, rect, erase); }
BOOL CWnd::UpdateWindow() { return ::UpdateWindow(m_hWnd); }
HDC CWnd::GetDC() { return ::GetDC(m_hWnd); }
int CWnd::ReleaseDC(HDC dc) { return ::ReleaseDC(m_hWnd, dc); }

std::uintptr_t CWnd::SetTimer(std::uintptr_t id, UINT intervalMs, void* callback) {
    return ::SetTimer(m_hWnd, id, intervalMs, callback);
}
BOOL CWnd::KillTimer(std::uintptr_t id) { return ::KillTimer(m_hWnd, id); }

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return ::SendMessageA(m_hWnd, message, wParam, lParam);
}
BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return ::PostMessageA(m_hWnd, message, wParam, lParam);
}

CWnd* CWnd::FromHandlePermanent(HWND window) {
    if (!window) return nullptr;
    auto& map = Permanent();
    auto it = map.find(window.Value);
    return it != map.end() ? it->second : nullptr;
}

CWnd* CWnd::FromHandle(HWND window) {
    if (CWnd* wnd = FromHandlePermanent(window)) return wnd;
    PruneTemporaries();
    if (!window || !::IsWindow(window)) return nullptr;
    auto& temps = Temporary();
    // Indexing inserts an empty slot for a new handle, filled below; repeated calls for a live
    // window return the same wrapper.
    auto& slot = temps[window.Value];
    if (!slot) {
        slot = std::make_unique<CWnd>();
        slot->m_hWnd = window;  // not owned: the wrapper never destroys it
    }
    return slot.get();
}

// Replays the message as it arrived. Changed arguments that a derived handler passes to its base
// are therefore ignored, as the base handlers do not use their parameters.
LRESULT CWnd::Default() {
    if (!Current.Active || !m_hWnd) return 0;
    return DefWindowProc(Current.Message, Current.WParam, Current.LParam);
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    return ::DefWindowProcA(m_hWnd, message, wParam, lParam);
}

void CWnd::PostNcDestroy() {}

namespace {
// The coordinates are signed 16-bit halves: with the mouse captured, a low word of 0xFFFB means x
// = -5, left of the client area.
POINT MousePoint(LPARAM lParam) { return POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}; }
}  // namespace

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE: return OnCreate(reinterpret_cast<CREATESTRUCTA*>(lParam));
    case WM_DESTROY: OnDestroy(); return 0;
    case WM_PAINT: OnPaint(); return 0;
    // Sizes are unsigned halves, unlike the signed positions of WM_MOVE: lParam 0x00C80140 gives
    // cx 320 and cy 200.
    case WM_SIZE: OnSize(UINT(wParam), LOWORD(std::uintptr_t(lParam)), HIWORD(std::uintptr_t(lParam))); return 0;
    case WM_MOVE: OnMove(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)); return 0;
    case WM_ACTIVATE:
        // The other window may be null or a temporary wrapper, so a handler should not store the
        // pointer.
        OnActivate(LOWORD(wParam), FromHandle(HWND(std::uint32_t(lParam))), HIWORD(wParam) != 0);
        return 0;
    case WM_TIMER: OnTimer(std::uintptr_t(wParam)); return 0;
    case WM_MOUSEMOVE: OnMouseMove(UINT(wParam), MousePoint(lParam)); return 0;
    case WM_LBUTTONDOWN: OnLButtonDown(UINT(wParam), MousePoint(lParam)); return 0;
    case WM_LBUTTONUP: OnLButtonUp(UINT(wParam), MousePoint(lParam)); return 0;
    case WM_RBUTTONDOWN: OnRButtonDown(UINT(wParam), MousePoint(lParam)); return 0;
    case WM_RBUTTONUP: OnRButtonUp(UINT(wParam), MousePoint(lParam)); return 0;
    case WM_MBUTTONDOWN: OnMButtonDown(UINT(wParam), MousePoint(lParam)); return 0;
    case WM_MBUTTONUP: OnMButtonUp(UINT(wParam), MousePoint(lParam)); return 0;
    case WM_CLOSE: OnClose(); return 0;
    case WM_COMMAND: return OnCommand(wParam, lParam) ? 0 : DefWindowProc(message, wParam, lParam);
    case WM_ERASEBKGND: return OnEraseBkgnd(HDC(std::uint32_t(wParam)));
    case WM_SHOWWINDOW: OnShowWindow(BOOL(wParam), UINT(lParam)); return 0;
    default: return DefWindowProc(message, wParam, lParam);
    }
}

// Only -1 fails the creation; any other default result is turned into 0.
int CWnd::OnCreate(CREATESTRUCTA*) { return Default() == -1 ? -1 : 0; }
void CWnd::OnDestroy() { Default(); }
void CWnd::OnPaint() { Default(); }
void CWnd::OnSize(UINT, int, int) { Default(); }
void CWnd::OnMove(int, int) { Default(); }
void CWnd::OnActivate(UINT, CWnd*, BOOL) { Default(); }
void CWnd::OnTimer(std::uintptr_t) { Default(); }
void CWnd::OnMouseMove(UINT, POINT) { Default(); }
void CWnd::OnLButtonDown(UINT, POINT) { Default(); }
void CWnd::OnLButtonUp(UINT, POINT) { Default(); }
void CWnd::OnRButtonDown(UINT, POINT) { Default(); }
void CWnd::OnRButtonUp(UINT, POINT) { Default(); }
void CWnd::OnMButtonDown(UINT, POINT) { Default(); }
void CWnd::OnMButtonUp(UINT, POINT) { Default(); }
void CWnd::OnClose() { Default(); }
// Does not call Default, because WindowProc already forwards an unhandled command; doing both
// would run the default procedure twice.
BOOL CWnd::OnCommand(WPARAM, LPARAM) { return FALSE; }
BOOL CWnd::OnEraseBkgnd(HDC) { return BOOL(Default()); }
void CWnd::OnShowWindow(BOOL, UINT) { Default(); }
