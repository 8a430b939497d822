// The window tree: creation and its failure, destruction with children and
// owned pop-ups, stale handles, geometry and the hit test of the pointer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/window/MessageLoop.h"
#include "platform/winuser.h"

namespace {

// Records creations, destructions and, in the last test, activations in the order they happen.
// Tests clear it after their set-up to compare only what follows.
std::vector<std::string> Journal;

// The buffer starts zeroed, so a window without text gives an empty string. Names longer than 63
// characters are cut.
std::string NameOf(HWND window) {
    char text[64] = {};
    GetWindowTextA(window, text, sizeof text);
    return text;
}

LRESULT JournalProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        Journal.push_back("create " + std::string(create->lpszName));
        // The pointer is the last argument of CreateWindowExA. The entry above is written before
        // this check, so a refused creation is journalled too.
        if (create->lpCreateParams != nullptr && *static_cast<int*>(create->lpCreateParams) == -1) return -1;
        return 0;
    }
    // The text must still be readable during WM_DESTROY, as the entry is built from it.
    if (message == WM_DESTROY) Journal.push_back("destroy " + NameOf(window));
    return DefWindowProcA(window, message, wParam, lParam);
}

class WindowTree : public ::testing::Test {
protected:
    void SetUp() override {
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = &JournalProc;
        windowClass.lpszClassName = "JournalWindow";
        ASSERT_NE(RegisterClassA(&windowClass), 0);
        Journal.clear();
    }
    void TearDown() override { platform::DestroyAllWindows(); }

    static HWND Make(const char* name, DWORD style, RECT r, HWND parent = nullptr, void* param = nullptr) {
        // The class was registered as "JournalWindow"; the different case here makes each creation
        // also check that class names are matched without regard to case.
        return CreateWindowExA(0, "journalwindow", name, style, r.left, r.top, r.right - r.left,
                               r.bottom - r.top, parent, nullptr, nullptr, param);
    }
};

TEST_F(WindowTree, CreateSendsParamsAndMinusOneFailsTheCreation) {
    int refuse = -1;
    EXPECT_FALSE(Make("refused", WS_VISIBLE, {0, 0, 10, 10}, nullptr, &refuse));
    // A refused window has already had WM_CREATE, so it must also get WM_DESTROY, in which a
    // procedure can release what it set up.
    EXPECT_EQ(Journal, (std::vector<std::string>{"create refused", "destroy refused"}));
    const HWND form = Make("form", WS_VISIBLE, {0, 0, 100, 100});
    ASSERT_TRUE(form);
    EXPECT_TRUE(IsWindow(form));
    // A child needs a live parent; a null class name gets the default procedure.
    EXPECT_FALSE(Make("orphan", WS_CHILD, {0, 0, 5, 5}));
    EXPECT_TRUE(CreateWindowExA(0, nullptr, "", WS_CHILD, 0, 0, 5, 5, form, nullptr, nullptr, nullptr));
}

TEST_F(WindowTree, DestroyTakesOwnedPopupsAndChildrenAndLeavesHandlesStale) {
    const HWND form = Make("form", WS_VISIBLE, {0, 0, 100, 100});
    const HWND control = Make("control", WS_CHILD | WS_VISIBLE, {10, 10, 50, 50}, form);
    const HWND tip = Make("tip", WS_POPUP | WS_DISABLED, {10, 10, 110, 40}, control);
    // Set only to prove further down that destroying a window also removes its timers.
    ASSERT_TRUE(SetTimer(control, 200, 200, nullptr));
    Journal.clear();
    EXPECT_TRUE(DestroyWindow(form));
    // The window passed to DestroyWindow is told first. The tip is owned by the control and goes
    // before it, although only the form was named in the call.
    EXPECT_EQ(Journal, (std::vector<std::string>{"destroy form", "destroy tip", "destroy control"}));
    // Each handle is now stale, and each call must refuse it with its own failure value, be it
    // FALSE, null or 0, instead of touching freed state.
    for (const HWND gone : {form, control, tip}) {
        EXPECT_FALSE(IsWindow(gone));
        RECT r{};
        EXPECT_FALSE(GetWindowRect(gone, &r));
        EXPECT_FALSE(ShowWindow(gone, SW_SHOW));
        EXPECT_FALSE(InvalidateRect(gone, nullptr, FALSE));
        EXPECT_FALSE(GetDC(gone));
        EXPECT_FALSE(PostMessageA(gone, WM_USER, 0, 0));
        EXPECT_EQ(SendMessageA(gone, WM_USER, 0, 0), 0);
        EXPECT_EQ(SetTimer(gone, 1, 100, nullptr), 0u);
    }
    EXPECT_FALSE(KillTimer(control, 200));  // killed with its window
    EXPECT_FALSE(DestroyWindow(form));
    EXPECT_FALSE(DestroyWindow(nullptr));
    // A new window never takes a stale handle's value.
    const HWND next = Make("next", 0, {0, 0, 1, 1});
    EXPECT_NE(next, form);
    EXPECT_NE(next, control);
    EXPECT_NE(next, tip);
}

TEST_F(WindowTree, DestroyDropsQueuedMessages) {
    const HWND form = Make("form", 0, {0, 0, 10, 10});
    const HWND other = Make("other", 0, {0, 0, 10, 10});
    ASSERT_TRUE(PostMessageA(form, WM_USER, 0, 0));
    ASSERT_TRUE(PostMessageA(other, WM_USER, 0, 0));
    DestroyWindow(form);
    // Removes the entry that destroying the form has just written, so the check below sees only
    // what the pump causes.
    Journal.clear();
    platform::PumpMessages();  // nothing reaches the destroyed window, nothing crashes
    EXPECT_TRUE(Journal.empty());
}

TEST_F(WindowTree, GeometryInScreenAndClientCoordinates) {
    // The form's corner is (100, 50), and its client area starts right there without a frame. The
    // control at (10, 20) thus lands at (110, 70), and its 100 x 40 size gives {110, 70, 210,
    // 110}.
    const HWND form = Make("form", WS_VISIBLE, {100, 50, 500, 350});
    const HWND control = Make("control", WS_CHILD | WS_VISIBLE, {10, 20, 110, 60}, form);
    const HWND tip = Make("tip", WS_POPUP, {300, 300, 400, 330}, control);
    RECT r{};
    ASSERT_TRUE(GetWindowRect(control, &r));
    EXPECT_EQ(r, (RECT{110, 70, 210, 110}));
    ASSERT_TRUE(GetClientRect(control, &r));
    EXPECT_EQ(r, (RECT{0, 0, 100, 40}));
    ASSERT_TRUE(GetWindowRect(tip, &r));  // pop-ups are placed in screen coordinates
    EXPECT_EQ(r, (RECT{300, 300, 400, 330}));
    // For a pop-up GetParent gives the owner, for a child the parent, though only the child is
    // positioned relative to it.
    EXPECT_EQ(GetParent(tip), control);
    EXPECT_EQ(GetParent(control), form);

    // Subtracting the control's corner (110, 70) gives (5, 5). The way back must restore the point
    // exactly.
    POINT p{115, 75};
    ASSERT_TRUE(ScreenToClient(control, &p));
    EXPECT_EQ(p, (POINT{5, 5}));
    ASSERT_TRUE(ClientToScreen(control, &p));
    EXPECT_EQ(p, (POINT{115, 75}));

    ASSERT_TRUE(MoveWindow(form, 0, 0, 400, 300, FALSE));
    ASSERT_TRUE(GetWindowRect(control, &r));  // a child moves with its parent
    EXPECT_EQ(r, (RECT{10, 20, 110, 60}));

    // Visibility depends on the whole chain of parents. Hiding the form leaves the control's own
    // WS_VISIBLE alone, so the control is visible again as soon as the form is, without a call of
    // its own.
    EXPECT_TRUE(IsWindowVisible(control));
    EXPECT_TRUE(ShowWindow(form, SW_HIDE));  // the previous visibility
    EXPECT_FALSE(IsWindowVisible(control));  // hidden with its parent
    EXPECT_FALSE(ShowWindow(form, SW_SHOWNA));
    EXPECT_TRUE(IsWindowVisible(control));

    // Left and top belong to the rectangle, right and bottom do not: 9 is inside, 10 is outside on
    // either axis.
    const RECT halfOpen{0, 0, 10, 10};
    EXPECT_TRUE(PtInRect(&halfOpen, POINT{9, 9}));
    EXPECT_FALSE(PtInRect(&halfOpen, POINT{10, 5}));
    EXPECT_FALSE(PtInRect(&halfOpen, POINT{5, 10}));
}

TEST_F(WindowTree, WindowFromPointPassesOverHiddenAndDisabledWindows) {
    // On the screen the control covers {10, 10, 210, 110}, the inner child {10, 10, 60, 60}, the
    // tip {20, 20, 120, 50} and the hidden box {150, 80, 250, 180}. The points below are chosen
    // from these overlaps.
    const HWND form = Make("form", WS_VISIBLE, {0, 0, 400, 300});
    const HWND control = Make("control", WS_CHILD | WS_VISIBLE, {10, 10, 210, 110}, form);
    const HWND inner = Make("inner", WS_CHILD | WS_VISIBLE, {0, 0, 50, 50}, control);
    const HWND tip = Make("tip", WS_POPUP | WS_DISABLED | WS_VISIBLE, {20, 20, 120, 50}, control);
    const HWND box = Make("box", WS_POPUP, {150, 80, 250, 180}, form);

    struct Case {
        POINT Screen;
        HWND Expected;
    };
    const Case cases[] = {
        {{30, 30}, inner},     // the disabled tip covers it: passed over
        {{100, 40}, control},  // under the disabled tip, past the inner child
        {{300, 200}, form},
        {{200, 100}, control},  // the box is hidden
        {{399, 299}, form},
        {{400, 300}, nullptr},  // right and bottom lie outside
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WindowFromPoint(c.Screen), c.Expected) << c.Screen.x << "," << c.Screen.y;
    }
    // (200, 100) lies in both the control and the box. It gave the control while the box was
    // hidden and must now give the pop-up above it.
    ShowWindow(box, SW_SHOWNA);
    EXPECT_EQ(WindowFromPoint(POINT{200, 100}), box);
    // A disabled child is skipped together with its own children.
    EnableWindow(control, FALSE);
    // The inner child is itself enabled and visible, but its disabled parent takes it out of the
    // search, so the form answers.
    EXPECT_EQ(WindowFromPoint(POINT{30, 30}), form);
    // The box is owned by the form, not by the control, so disabling the control does not affect
    // it.
    EXPECT_EQ(WindowFromPoint(POINT{200, 100}), box);
    EnableWindow(control, TRUE);
    ShowWindow(inner, SW_HIDE);
    EXPECT_EQ(WindowFromPoint(POINT{30, 30}), control);
    (void)tip;
}

TEST_F(WindowTree, UserDataTextAndScreenMetrics) {
    const HWND form = Make("form", 0, {0, 0, 10, 10});
    // The return value is the previous user data, which is 0 for a new window.
    EXPECT_EQ(SetWindowLongPtrA(form, GWLP_USERDATA, 1234), 0);
    EXPECT_EQ(GetWindowLongPtrA(form, GWLP_USERDATA), 1234);
    EXPECT_EQ(GetWindowLongPtrA(nullptr, GWLP_USERDATA), 0);
    // Four bytes hold three characters and the terminator, so "longer" is cut to "lon". The
    // returned length counts the characters copied, not the full text.
    char small[4];
    SetWindowTextA(form, "longer");
    EXPECT_EQ(GetWindowTextA(form, small, sizeof small), 3);
    EXPECT_STREQ(small, "lon");
    // These are the default screen dimensions. A test that changes the display settings has to
    // restore them, or this check fails after it.
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 768);
}

// Writes to the same Journal as JournalProc. Any state other than WA_ACTIVE is noted as inactive.
LRESULT ActivationProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_ACTIVATE) Journal.push_back(NameOf(window) + (wParam == WA_ACTIVE ? " active" : " inactive"));
    return DefWindowProcA(window, message, wParam, lParam);
}

TEST_F(WindowTree, ShowingActivatesUnlessToldNotTo) {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = &ActivationProc;
    windowClass.lpszClassName = "ActivationWindow";
    RegisterClassA(&windowClass);
    // Created visible, so it becomes active during creation, which gives the first entry without a
    // ShowWindow call.
    const HWND form = CreateWindowExA(0, "ActivationWindow", "form", WS_VISIBLE, 0, 0, 10, 10, nullptr,
                                      nullptr, nullptr, nullptr);
    const HWND tip = CreateWindowExA(0, "ActivationWindow", "tip", WS_POPUP, 0, 0, 10, 10, form, nullptr,
                                     nullptr, nullptr);
    const HWND dialog = CreateWindowExA(0, "ActivationWindow", "dialog", WS_POPUP, 0, 0, 10, 10, form,
                                        nullptr, nullptr, nullptr);
    // SW_SHOWNA shows the tip without activating it and must leave no entry. SW_SHOW does
    // activate, and the form hears that it lost activation before the dialog hears that it gained
    // it.
    ShowWindow(tip, SW_SHOWNA);
    ShowWindow(dialog, SW_SHOW);
    EXPECT_EQ(Journal, (std::vector<std::string>{"form active", "form inactive", "dialog active"}));
    EXPECT_EQ(GetActiveWindow(), dialog);
}

}  // namespace
