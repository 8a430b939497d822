// The window tree: classes, creation and destruction, geometry, visibility,
// activation and the hit test of the pointer.
//
// Three kinds of window share one record: top-level (the host's form), child
// (the control, placed in its parent's client coordinates and clipped to it) and
// pop-up (tooltips and dialogs, placed in screen coordinates, above every
// top-level window and owned by the window given as parent). Windows have no
// frame here: the window rectangle and the client area are the same.
#include <algorithm>
#include <cstring>

#include "platform/gdi/Surface.h"
#include "platform/window/Backend.h"
#include "platform/window/MessageLoop.h"
#include "platform/window/WindowState.h"

namespace platform::detail {

// The one table of windows, classes and queued messages that this code shares. It is built on the
// first call, so no start-up order matters, and callers get a reference to the same object.
WindowManager& Manager() {
    static WindowManager manager;
    return manager;
}

// Turns a handle into its record, or null once the window is gone. Each record sits in its own
// allocation, so adding other windows does not move it, but destroying the window frees it. After
// anything that runs a window procedure, look the handle up again instead of keeping the pointer.
WindowRecord* Find(HWND window) {
    if (!window) return nullptr;
    auto& windows = Manager().Windows;
    const auto found = windows.find(window.Value);
    return found == windows.end() ? nullptr : found->second.get();
}

bool IsShown(const WindowRecord& record) {
    const WindowRecord* current = &record;
    while (current != nullptr) {
        if ((current->Style & WS_VISIBLE) == 0) return false;
        // The climb ends at the first window that is not a child, so a hidden owner does not hide
        // its pop-up.
        if (current->Kind != WindowKind::Child) return true;
        current = Find(current->Parent);
    }
    return false;  // a child whose parent is gone shows nowhere
}

// Adds up the offsets from the window to its top-level or pop-up ancestor. A child at (10, 20) in
// a child at (5, 5) in a form at (100, 50) gives (115, 75). When a parent is missing, the sum so
// far is returned.
POINT ScreenOrigin(const WindowRecord& record) {
    POINT origin{record.Rect.left, record.Rect.top};
    const WindowRecord* current = &record;
    while (current->Kind == WindowKind::Child) {
        current = Find(current->Parent);
        if (current == nullptr) break;
        origin.x += current->Rect.left;
        origin.y += current->Rect.top;
    }
    return origin;
}

// Calls the window's procedure directly, without going through the queue. A handle that no longer
// names a window yields 0, so callers need not check first. The procedure may destroy the window,
// which is why the record is not touched after the call.
LRESULT Dispatch(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    const WindowRecord* record = Find(window);
    if (record == nullptr) return 0;
    const WNDPROC proc = record->Proc != nullptr ? record->Proc : &DefWindowProcA;
    return proc(window, message, wParam, lParam);
}

// Only sets a flag: the composing waits until the screen's pixels are next asked for, so many
// changes in a row cost one composition.
void MarkScreenDirty() { Manager().ScreenDirty = true; }

}  // namespace platform::detail

using namespace platform::detail;

namespace {

// Class names match without regard to ASCII case: "Button" and "BUTTON" both become "button".
// Other bytes stay as they are, whatever the locale. The name must not be null.
std::string ClassKey(LPCSTR name) {
    std::string key = name;
    for (char& c : key) {
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    }
    return key;
}

// Integer atoms in place of a class name are not pointers and are never read.
bool IsNamePointer(LPCSTR name) { return std::uintptr_t(name) >= 0x10000; }

// The list that holds the window's place in the z-order, bottom first and top last. Top-level
// windows and pop-ups share one list and are told apart by Kind when they are drawn or hit.
std::vector<std::uint32_t>& SiblingList(const WindowRecord& record) {
    if (record.Kind == WindowKind::Child) {
        if (WindowRecord* parent = Find(record.Parent)) return parent->Children;
    }
    return Manager().TopLevels;
}

// Moves the handle to the end of its list: raising 3 in [3, 5, 8] gives [5, 8, 3]. This orders
// siblings only, so a raised top-level window still lies beneath every pop-up.
void RaiseToTop(const WindowRecord& record) {
    auto& siblings = SiblingList(record);
    const auto found = std::find(siblings.begin(), siblings.end(), record.Handle.Value);
    if (found == siblings.end()) return;
    siblings.erase(found);
    siblings.push_back(record.Handle.Value);
}

void InvalidateWhole(HWND window) { InvalidateRect(window, nullptr, TRUE); }

// Children are never activated. Visibility is not part of the test, so a caller that cares must
// check it.
bool CanActivate(const WindowRecord& record) {
    return record.Kind != WindowKind::Child && (record.Style & WS_DISABLED) == 0;
}

}  // namespace

WORD RegisterClassA(const WNDCLASSA* windowClass) {
    if (windowClass == nullptr || windowClass->lpszClassName == nullptr ||
        !IsNamePointer(windowClass->lpszClassName) || windowClass->lpszClassName[0] == '\0') {
        return 0;
    }
    auto& classes = Manager().Classes;
    // Registering a name again replaces its entry. Windows that already exist keep the procedure
    // and background copied into their records when they were created.
    classes[ClassKey(windowClass->lpszClassName)] =
        WindowClass{windowClass->lpfnWndProc, windowClass->hbrBackground};
    // The atom only needs to be non-zero and stable for a name.
    const auto position = classes.find(ClassKey(windowClass->lpszClassName));
    // The remainder runs from 0 to 0x3FFE, so the result lies between 0xC000 and 0xFFFE, which
    // fits a WORD and leaves 0 to mean failure.
    return WORD(0xC000 + std::distance(classes.begin(), position) % 0x3FFF);
}

// The record is complete and listed before WM_CREATE is sent, so the handler can already use its
// handle. The back end hears of the window only after the handler has accepted it. Null is
// returned when the parent is not valid, handles have run out, or the window did not survive its
// own creation.
HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                     int widthPx, int heightPx, HWND parent, HMENU menu, HINSTANCE instance,
                     void* param) {
    WindowManager& manager = Manager();
    const bool isChild = (style & WS_CHILD) != 0;
    // When both style bits are given, WS_CHILD wins.
    const bool isPopup = !isChild && (style & WS_POPUP) != 0;
    // A child must have a living parent. For the other kinds a null parent means no owner, but a
    // handle that is given must name a living window.
    if (isChild && Find(parent) == nullptr) return nullptr;
    if (parent && Find(parent) == nullptr) return nullptr;

    // An unknown class, an atom or a null name does not fail: the window then gets the default
    // procedure and no background.
    WindowClass windowClass{&DefWindowProcA, nullptr};
    if (className != nullptr && IsNamePointer(className)) {
        const auto found = manager.Classes.find(ClassKey(className));
        if (found != manager.Classes.end()) windowClass = found->second;
    }
    if (manager.NextHandle == 0) return nullptr;  // the 32-bit handle space is spent

    auto record = std::make_unique<WindowRecord>();
    // Handles count upwards and are not taken back when a window is destroyed, so a stale handle
    // finds nothing instead of naming a newer window.
    record->Handle = HWND(manager.NextHandle++);
    record->Kind = isChild ? WindowKind::Child : (isPopup ? WindowKind::Popup : WindowKind::TopLevel);
    record->Proc = windowClass.Proc;
    record->Background = windowClass.Background;
    record->Style = style;
    record->ExStyle = exStyle;
    record->Parent = parent;
    // A negative size counts as zero: x = 10 with a width of -5 gives left = right = 10, so a
    // rectangle is never inverted.
    record->Rect = RECT{x, y, x + std::max(widthPx, 0), y + std::max(heightPx, 0)};
    if (windowName != nullptr && IsNamePointer(windowName)) record->Text = windowName;
    record->Menu = menu;
    record->Instance = instance;
    ResizeSurface(*record);

    const HWND handle = record->Handle;
    // The reference outlives the move below, since that hands over the pointer and leaves the
    // record where it is. It must not be used once WM_CREATE has been sent, as the handler may
    // destroy the window.
    WindowRecord& stored = *record;
    manager.Windows.emplace(handle.Value, std::move(record));
    // The end of the list is the top, so a new window lies above its siblings.
    SiblingList(stored).push_back(handle.Value);
    // The owner keeps a list of what it owns so that DestroyWindow can take those windows along.
    // Children are found through Children instead.
    if (stored.Kind != WindowKind::Child) {
        if (WindowRecord* owner = Find(parent)) owner->Owned.push_back(handle.Value);
    }
    // A new window needs painting as a whole; it is painted once it shows.
    InvalidateWhole(handle);

    CREATESTRUCTA create{};
    create.lpCreateParams = param;
    create.hInstance = instance;
    create.hMenu = menu;
    create.hwndParent = parent;
    create.cy = std::max(heightPx, 0);
    create.cx = std::max(widthPx, 0);
    create.y = y;
    create.x = x;
    create.style = LONG(style);
    // This borrows the record's own string, so a handler that wants to keep the name must copy it.
    create.lpszName = stored.Text.c_str();
    create.lpszClass = className != nullptr && IsNamePointer(className) ? className : "";
    create.dwExStyle = exStyle;
    const LRESULT created = Dispatch(handle, WM_CREATE, 0, LPARAM(&create));
    if (Find(handle) == nullptr) return nullptr;  // the handler destroyed it
    // Only -1 refuses the window; the 0 that DefWindowProcA returns lets creation go on.
    if (created == -1) {
        DestroyWindow(handle);
        return nullptr;
    }
    platform::CurrentBackend().WindowCreated(handle);
    WindowRecord* live = Find(handle);
    // A window created visible does not pass through ShowWindow, so the notice to the back end and
    // the activation are done here. No WM_SHOWWINDOW is sent on this path.
    if (live != nullptr && (live->Style & WS_VISIBLE) != 0) {
        MarkScreenDirty();
        platform::CurrentBackend().WindowShown(handle, true);
        if (CanActivate(*live)) SetActiveWindow(handle);
    }
    // Activation sends WM_ACTIVATE, whose handler may destroy the window too, hence one more look.
    return Find(handle) != nullptr ? handle : nullptr;
}

BOOL DestroyWindow(HWND window) {
    WindowManager& manager = Manager();
    WindowRecord* record = Find(window);
    if (record == nullptr || record->Destroying) return FALSE;
    // Makes a nested call for the same window, such as one from its WM_DESTROY handler, return
    // FALSE instead of starting over. The record stays findable until the very end, so handlers
    // can still query the window.
    record->Destroying = true;

    // Owned windows go first, as on the platform; then the window hears of its
    // end, then its children go, each hearing of its own.
    const std::vector<std::uint32_t> owned = record->Owned;
    // This walks a copy, because each window destroyed removes itself from its owner's list. A
    // value that is already gone just returns FALSE.
    for (const std::uint32_t value : owned) DestroyWindow(HWND(value));

    Dispatch(window, WM_DESTROY, 0, 0);

    // A handler may have called DestroyAllWindows, which erases even records in mid-destruction,
    // so the pointer is fetched anew. The same holds after the children are destroyed.
    record = Find(window);
    if (record == nullptr) return TRUE;
    // Copied for the same reason as the owned windows: each child erases itself from this list.
    const std::vector<std::uint32_t> children = record->Children;
    for (const std::uint32_t value : children) DestroyWindow(HWND(value));

    record = Find(window);
    if (record == nullptr) return TRUE;
    platform::CurrentBackend().WindowDestroyed(window);
    KillWindowTimers(window);
    FreeSurfaces(*record);
    // Messages still queued for the window are dropped with it, as are its timers and its invalid
    // region, so nothing pending refers to a dead handle.
    std::erase_if(manager.Queue, [window](const MSG& message) { return message.hwnd == window; });
    ForgetInvalid(window.Value);
    if (record->Kind != WindowKind::Child) {
        if (WindowRecord* owner = Find(record->Parent)) std::erase(owner->Owned, window.Value);
    }
    // This must come before the record is erased, since the list is chosen from the record. A
    // child still finds its parent here, because a parent erases itself only after its children
    // are gone.
    auto& siblings = SiblingList(*record);
    std::erase(siblings, window.Value);
    // Activation is simply given up: no other window receives it and no WM_ACTIVATE is sent.
    if (manager.Active == window) manager.Active = nullptr;
    manager.Windows.erase(window.Value);
    MarkScreenDirty();
    return TRUE;
}

BOOL IsWindow(HWND window) { return Find(window) != nullptr ? TRUE : FALSE; }

LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    (void)lParam;
    WindowRecord* record = Find(window);
    if (record == nullptr) return 0;
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT paint{};
        // On the platform it is BeginPaint that validates the region, so a window that does not
        // handle WM_PAINT is not asked to paint again and again.
        if (BeginPaint(window, &paint)) EndPaint(window, &paint);
        return 0;
    }
    case WM_ERASEBKGND: {
        // Without a background brush nothing is erased, and 0 tells the sender so. Otherwise
        // wParam carries the device context to fill.
        if (!record->Background) return 0;
        RECT client{0, 0, record->WidthPx(), record->HeightPx()};
        FillRect(HDC(std::uint32_t(wParam)), &client, record->Background);
        return 1;
    }
    case WM_CLOSE:
        // The default answer to WM_CLOSE is to destroy the window, so a procedure that wants to
        // refuse must not pass the message on to here.
        DestroyWindow(window);
        return 0;
    default:
        return 0;
    }
}

// Returns the value that was replaced. 0 also stands for an unknown window or index, so it cannot
// be told apart from a previous value of 0.
std::intptr_t SetWindowLongPtrA(HWND window, int index, std::intptr_t value) {
    WindowRecord* record = Find(window);
    if (record == nullptr) return 0;
    std::intptr_t previous = 0;
    switch (index) {
    case GWLP_USERDATA:
        previous = record->UserData;
        record->UserData = value;
        return previous;
    case GWL_STYLE: {
        // The kind of a window is fixed at creation; the other bits change as
        // given, without a repaint, as on the platform.
        previous = std::intptr_t(record->Style);
        const DWORD kindBits = WS_CHILD | WS_POPUP;
        // The kind bits come from the old style and the rest from the new value, which keeps Style
        // in step with Kind. A child given WS_VISIBLE | WS_POPUP ends up as WS_CHILD | WS_VISIBLE.
        record->Style = (DWORD(value) & ~kindBits) | (record->Style & kindBits);
        // Runs only on the change from hidden to shown. Unlike ShowWindow, this path does not
        // raise or activate the window, nor does it send WM_SHOWWINDOW.
        if ((record->Style & WS_VISIBLE) != 0 && (DWORD(previous) & WS_VISIBLE) == 0) UnparkInvalid();
        MarkScreenDirty();
        return previous;
    }
    default:
        return 0;
    }
}

std::intptr_t GetWindowLongPtrA(HWND window, int index) {
    const WindowRecord* record = Find(window);
    if (record == nullptr) return 0;
    switch (index) {
    case GWLP_USERDATA: return record->UserData;
    case GWL_STYLE: return std::intptr_t(record->Style);
    default: return 0;
    }
}

// Also returns the owner of a pop-up or top-level window, since both relations are kept in Parent.
// An owner that no longer exists reads as null.
HWND GetParent(HWND window) {
    const WindowRecord* record = Find(window);
    if (record == nullptr || Find(record->Parent) == nullptr) return nullptr;
    return record->Parent;
}

BOOL GetWindowRect(HWND window, RECT* rect) {
    const WindowRecord* record = Find(window);
    if (record == nullptr || rect == nullptr) return FALSE;
    // A child's Rect is relative to its parent, so the screen position has to be worked out from
    // the whole chain.
    const POINT origin = ScreenOrigin(*record);
    *rect = RECT{origin.x, origin.y, origin.x + record->WidthPx(), origin.y + record->HeightPx()};
    return TRUE;
}

BOOL GetClientRect(HWND window, RECT* rect) {
    const WindowRecord* record = Find(window);
    if (record == nullptr || rect == nullptr) return FALSE;
    *rect = RECT{0, 0, record->WidthPx(), record->HeightPx()};
    return TRUE;
}

// x and y are in the parent's client coordinates for a child and in screen coordinates otherwise.
// Children need no update, as their places are relative to this window. TRUE means the window was
// found and moved, even if a handler destroyed it afterwards.
BOOL MoveWindow(HWND window, int x, int y, int widthPx, int heightPx, BOOL repaint) {
    WindowRecord* record = Find(window);
    if (record == nullptr) return FALSE;
    const RECT old = record->Rect;
    record->Rect = RECT{x, y, x + std::max(widthPx, 0), y + std::max(heightPx, 0)};
    // Compares sizes after clamping, so asking for a width of -5 on a window already 0 wide is not
    // a resize.
    const bool resized = record->WidthPx() != old.right - old.left ||
                         record->HeightPx() != old.bottom - old.top;
    const bool moved = x != old.left || y != old.top;
    if (resized) {
        ResizeSurface(*record);
        // What lay outside the old client area is no longer part of the region.
        if (record->Invalid) {
            RECT& invalid = record->InvalidRect;
            // The client area starts at (0, 0), so only the right and bottom edges can cut the
            // region. With an invalid span of 50 to 120, a new width of 100 leaves 50 to 100,
            // while a width of 40 leaves nothing and the region is dropped.
            invalid.right = std::min(invalid.right, record->WidthPx());
            invalid.bottom = std::min(invalid.bottom, record->HeightPx());
            if (invalid.right <= invalid.left || invalid.bottom <= invalid.top) {
                record->Invalid = false;
                ForgetInvalid(window.Value);
            }
        }
    }
    MarkScreenDirty();
    if (resized || moved) platform::CurrentBackend().WindowMoved(window);
    // MAKELPARAM keeps 16 bits of each value, x in the low word and y in the high one, so a
    // handler must read them as signed to get negative positions back.
    if (moved) Dispatch(window, WM_MOVE, 0, MAKELPARAM(x, y));
    if (resized && Find(window) != nullptr) {
        // The WM_MOVE handler may have destroyed or resized the window, so the size reported is
        // the one it has now, not the one asked for.
        const WindowRecord* live = Find(window);
        Dispatch(window, WM_SIZE, 0, MAKELPARAM(live->WidthPx(), live->HeightPx()));
    }
    if (repaint && Find(window) != nullptr) InvalidateWhole(window);
    return TRUE;
}

// Returns whether the window was visible before, not whether the call succeeded. Every command but
// SW_HIDE shows the window; they differ only in whether they also activate it.
BOOL ShowWindow(HWND window, int command) {
    WindowRecord* record = Find(window);
    if (record == nullptr) return FALSE;
    const bool wasVisible = (record->Style & WS_VISIBLE) != 0;
    if (command == SW_HIDE) {
        if (!wasVisible) return FALSE;
        // The style changes before the message goes out, so a handler that asks already sees the
        // window as hidden.
        record->Style &= ~WS_VISIBLE;
        MarkScreenDirty();
        Dispatch(window, WM_SHOWWINDOW, FALSE, 0);
        platform::CurrentBackend().WindowShown(window, false);
        if (Manager().Active == window) Manager().Active = nullptr;
        return TRUE;
    }
    // A window already visible is neither raised nor repainted, but may still be activated below.
    if (!wasVisible) {
        record->Style |= WS_VISIBLE;
        UnparkInvalid();
        RaiseToTop(*record);  // the window shown last lies on top of its siblings
        MarkScreenDirty();
        // Nothing is kept of a hidden window's looks: it paints anew when shown.
        InvalidateWhole(window);
        Dispatch(window, WM_SHOWWINDOW, TRUE, 0);
        platform::CurrentBackend().WindowShown(window, true);
    }
    record = Find(window);
    const bool activates = command != SW_SHOWNA && command != SW_SHOWNOACTIVATE;
    if (record != nullptr && activates && CanActivate(*record)) SetActiveWindow(window);
    return wasVisible ? TRUE : FALSE;
}

BOOL BringWindowToTop(HWND window) {
    const WindowRecord* record = Find(window);
    if (record == nullptr) return FALSE;
    const auto& siblings = SiblingList(*record);
    // Already on top: leaving early spares a needless composition of the screen.
    if (!siblings.empty() && siblings.back() == window.Value) return TRUE;
    RaiseToTop(*record);
    MarkScreenDirty();
    return TRUE;
}

BOOL IsWindowVisible(HWND window) {
    const WindowRecord* record = Find(window);
    return record != nullptr && IsShown(*record) ? TRUE : FALSE;
}

BOOL EnableWindow(HWND window, BOOL enable) {
    WindowRecord* record = Find(window);
    if (record == nullptr) return FALSE;
    const bool wasDisabled = (record->Style & WS_DISABLED) != 0;
    if (enable) {
        record->Style &= ~WS_DISABLED;
    } else {
        record->Style |= WS_DISABLED;
        // A disabled window cannot stay active. Enabling it again does not give the activation
        // back.
        if (Manager().Active == window) Manager().Active = nullptr;
    }
    return wasDisabled ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND window) {
    const WindowRecord* record = Find(window);
    return record != nullptr && (record->Style & WS_DISABLED) == 0 ? TRUE : FALSE;
}

// Returns the window that was active before. Null means either that there was none or that this
// window cannot be activated.
HWND SetActiveWindow(HWND window) {
    WindowManager& manager = Manager();
    WindowRecord* record = Find(window);
    if (record == nullptr || !CanActivate(*record)) return nullptr;
    const HWND previous = Find(manager.Active) != nullptr ? manager.Active : HWND();
    if (previous == window) return previous;
    // Set before either message is sent, so handlers see the new active window, and a handler that
    // activates the same window again returns early instead of recursing.
    manager.Active = window;
    if (previous) Dispatch(previous, WM_ACTIVATE, WA_INACTIVE, LPARAM(window.Value));
    Dispatch(window, WM_ACTIVATE, WA_ACTIVE, LPARAM(previous.Value));
    return previous;
}

HWND GetActiveWindow() {
    WindowManager& manager = Manager();
    return Find(manager.Active) != nullptr ? manager.Active : HWND();
}

BOOL SetWindowTextA(HWND window, LPCSTR text) {
    WindowRecord* record = Find(window);
    if (record == nullptr) return FALSE;
    record->Text = text != nullptr ? text : "";
    return TRUE;
}

int GetWindowTextA(HWND window, LPSTR buffer, int bufferBytes) {
    const WindowRecord* record = Find(window);
    if (record == nullptr || buffer == nullptr || bufferBytes <= 0) return 0;
    // One byte is kept for the terminator: "Hello" into a buffer of 4 gives "Hel" and returns 3.
    const std::size_t copied = std::min(record->Text.size(), std::size_t(bufferBytes - 1));
    std::memcpy(buffer, record->Text.data(), copied);
    buffer[copied] = '\0';
    return int(copied);
}

BOOL ClientToScreen(HWND window, POINT* point) {
    const WindowRecord* record = Find(window);
    if (record == nullptr || point == nullptr) return FALSE;
    const POINT origin = ScreenOrigin(*record);
    point->x += origin.x;
    point->y += origin.y;
    return TRUE;
}

BOOL ScreenToClient(HWND window, POINT* point) {
    const WindowRecord* record = Find(window);
    if (record == nullptr || point == nullptr) return FALSE;
    const POINT origin = ScreenOrigin(*record);
    point->x -= origin.x;
    point->y -= origin.y;
    return TRUE;
}

namespace {

// The deepest enabled, visible window of this subtree at the point, or null. A
// disabled window is passed over together with its children, and the search
// goes on with the windows beneath it.
HWND HitTest(const WindowRecord& record, POINT screenPoint) {
    if ((record.Style & WS_VISIBLE) == 0 || (record.Style & WS_DISABLED) != 0) return nullptr;
    const POINT origin = ScreenOrigin(record);
    const RECT bounds{origin.x, origin.y, origin.x + record.WidthPx(), origin.y + record.HeightPx()};
    // Children are clipped to their parent, so a point outside this window cannot hit any of them
    // and the whole subtree is skipped.
    if (!PtInRect(&bounds, screenPoint)) return nullptr;
    // Goes from the last child to the first, since the one drawn last lies on top.
    for (auto child = record.Children.rbegin(); child != record.Children.rend(); ++child) {
        if (const WindowRecord* childRecord = Find(HWND(*child))) {
            if (const HWND hit = HitTest(*childRecord, screenPoint)) return hit;
        }
    }
    return record.Handle;
}

}  // namespace

// Searches in the reverse of the order in which ComposeScreen draws, so the topmost window is
// asked first. A change to one order needs the same change in the other.
HWND WindowFromPoint(POINT screenPoint) {
    const auto& topLevels = Manager().TopLevels;
    // Pop-ups lie above every top-level window, whatever their order.
    for (const WindowKind layer : {WindowKind::Popup, WindowKind::TopLevel}) {
        for (auto value = topLevels.rbegin(); value != topLevels.rend(); ++value) {
            const WindowRecord* record = Find(HWND(*value));
            if (record == nullptr || record->Kind != layer) continue;
            if (const HWND hit = HitTest(*record, screenPoint)) return hit;
        }
    }
    return nullptr;
}

BOOL PtInRect(const RECT* rect, POINT point) {
    if (rect == nullptr) return FALSE;
    // The left and top edges belong to the rectangle, the right and bottom do not: a span of 0 to
    // 10 holds 0 and 9 but not 10, and an empty rectangle holds no point.
    return point.x >= rect->left && point.x < rect->right && point.y >= rect->top &&
                   point.y < rect->bottom
               ? TRUE
               : FALSE;
}

int GetSystemMetrics(int index) {
    const platform::DisplaySettings& display = platform::GetDisplaySettings();
    switch (index) {
    // Logical pixels: the display's scale is not multiplied in.
    case SM_CXSCREEN: return display.WidthPx;
    case SM_CYSCREEN: return display.HeightPx;
    default: return 0;
    }
}

namespace platform {

void DestroyAllWindows() {
    WindowManager& manager = Manager();
    // Top-level and pop-up windows take their children and owned windows along.
    while (!manager.Windows.empty()) {
        // The search starts afresh each round, because destroying one window may take others along
        // and handlers may change the map. The first entry serves when no window without a living
        // owner is found.
        std::uint32_t victim = manager.Windows.begin()->first;
        for (const auto& [value, record] : manager.Windows) {
            if (record->Kind != WindowKind::Child && Find(record->Parent) == nullptr) {
                victim = value;
                break;
            }
        }
        // Erasing the record directly keeps the loop moving when DestroyWindow refuses, as it does
        // when a handler of that window led here.
        if (!DestroyWindow(HWND(victim))) manager.Windows.erase(victim);  // a window mid-destruction
    }
    // Records erased directly leave their handles in these lists, and handlers may have queued
    // messages on the way, so the lists are emptied only after the last window is gone.
    manager.TopLevels.clear();
    manager.Queue.clear();
    manager.InvalidWindows.clear();
    manager.ParkedInvalid.clear();
    KillAllTimers();
    manager.Active = nullptr;
    MarkScreenDirty();
}

void InvalidateAllWindows() {
    std::vector<std::uint32_t> windows;
    // The handles are gathered first so that the map is not being walked while InvalidateRect
    // runs.
    for (const auto& [value, record] : Manager().Windows) windows.push_back(value);
    for (std::uint32_t value : windows) InvalidateRect(HWND(value), nullptr, FALSE);
}

namespace {

// Makes the surfaces of a window and of the children that follow it again at
// their scale, each repainted whole.
void Rescale(WindowRecord& record) {
    const HBITMAP before = record.Surface;
    ResizeSurface(record);
    // The same bitmap handle as before means the surface was kept, so its pixels need no repaint.
    if (record.Surface != before) InvalidateWhole(record.Handle);
    for (const std::uint32_t value : record.Children) {
        // A child with a scale of its own does not follow its parent, and neither does anything
        // below it by way of this call.
        if (WindowRecord* child = Find(HWND(value)); child != nullptr && child->OwnScale == 0) Rescale(*child);
    }
}

}  // namespace

// A scale of 1 to 4 fixes the window's own, while 0 makes a child follow its parent again. The
// logical rectangle does not change, so no WM_SIZE is sent.
bool SetWindowDeviceScale(HWND window, int scale) {
    WindowRecord* record = Find(window);
    if (record == nullptr || scale < 0 || scale > 4) return false;
    if (record->OwnScale == scale) return true;
    record->OwnScale = scale;
    Rescale(*record);
    MarkScreenDirty();
    if (Find(window) != nullptr) platform::CurrentBackend().WindowMoved(window);
    return true;
}

int WindowDeviceScale(HWND window) {
    const WindowRecord* record = Find(window);
    // Gives the scale in effect, not the raw OwnScale, whose 0 only means that none was set. Here
    // 0 means there is no such window.
    return record == nullptr ? 0 : SurfaceScale(*record);
}

}  // namespace platform
