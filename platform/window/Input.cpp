// Pointer input that the host injects, and the pointer's position.
#include "platform/window/MessageLoop.h"
#include "platform/window/WindowState.h"

using namespace platform::detail;

namespace {

struct ButtonTransition {
    UINT Message;
    WPARAM Bit;
    bool Pressed;
};

// Which held-button bit each button message sets or clears before it is sent.
constexpr ButtonTransition ButtonTransitions[] = {
    {WM_LBUTTONDOWN, MK_LBUTTON, true},  {WM_LBUTTONUP, MK_LBUTTON, false},
    {WM_RBUTTONDOWN, MK_RBUTTON, true},  {WM_RBUTTONUP, MK_RBUTTON, false},
    {WM_MBUTTONDOWN, MK_MBUTTON, true},  {WM_MBUTTONUP, MK_MBUTTON, false},
};

}  // namespace

namespace platform {

namespace {

void TrackButtons(UINT message) {
    WindowManager& manager = Manager();
    for (const ButtonTransition& transition : ButtonTransitions) {
        if (transition.Message != message) continue;
        if (transition.Pressed) {
            manager.ButtonsHeld |= transition.Bit;
        } else {
            manager.ButtonsHeld &= ~transition.Bit;
        }
    }
}

}  // namespace

void InjectMouseTo(HWND window, UINT message, POINT clientPoint, POINT screenPoint) {
    if (message < WM_MOUSEMOVE || message > WM_MBUTTONUP) return;
    WindowManager& manager = Manager();
    manager.Cursor = screenPoint;
    TrackButtons(message);
    if (Find(window) == nullptr) return;
    PostMessageA(window, message, manager.ButtonsHeld | manager.Modifiers, MAKELPARAM(clientPoint.x, clientPoint.y));
}

void InjectMouse(UINT message, POINT screenPoint, WPARAM keyState) {
    if (message < WM_MOUSEMOVE || message > WM_MBUTTONUP) return;
    WindowManager& manager = Manager();
    manager.Cursor = screenPoint;
    TrackButtons(message);
    // Nothing captures the mouse: the message goes to whatever window lies under
    // the pointer now, even in the middle of a press.
    const HWND target = WindowFromPoint(screenPoint);
    if (!target) return;
    POINT client = screenPoint;
    ScreenToClient(target, &client);
    const WPARAM word = keyState | manager.ButtonsHeld | manager.Modifiers;
    PostMessageA(target, message, word, MAKELPARAM(client.x, client.y));
}

void SetKeyModifiers(WPARAM modifierBits) { Manager().Modifiers = modifierBits & (MK_SHIFT | MK_CONTROL); }

WPARAM KeyModifiers() { return Manager().Modifiers; }

void ResetInputState() {
    Manager().Modifiers = 0;
    Manager().ButtonsHeld = 0;
}

}  // namespace platform

BOOL GetCursorPos(POINT* point) {
    if (point == nullptr) return FALSE;
    *point = Manager().Cursor;
    return TRUE;
}

BOOL SetCursorPos(int x, int y) {
    Manager().Cursor = POINT{x, y};
    return TRUE;
}
