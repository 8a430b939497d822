// The message loop: queue before paints before ticks, injected mouse input and
// the nested loop of a modal box.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/window/MessageLoop.h"
#include "platform/winuser.h"

namespace {

// Runs the message pump on a virtual clock and compares the order of delivery with what each test
// expects. The window procedure appends paints, ticks and user messages to this journal and mouse
// messages to a second list; both are global because the procedure is a plain function. SetUp
// installs the clock, creates the form, pumps its first messages and only then clears the lists.
std::vector<std::string> Journal;

struct MouseSeen {
    HWND Window;
    UINT Message;
    WPARAM KeyState;
    POINT Client;
};
std::vector<MouseSeen> Mouse;

LRESULT LoopProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT: {
        Journal.push_back("paint");
        PAINTSTRUCT paint{};
        // Beginning the paint validates the window. Without it the area would stay invalid and the
        // paint would be asked for again.
        BeginPaint(window, &paint);
        EndPaint(window, &paint);
        return 0;
    }
    case WM_TIMER: Journal.push_back("timer"); return 0;
    case WM_USER: Journal.push_back("user " + std::to_string(wParam)); return 0;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
        // These macros keep the sign of each coordinate, so a point left of or above the client
        // area would be stored as negative.
        Mouse.push_back({window, message, wParam, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}});
        return 0;
    default: return DefWindowProcA(window, message, wParam, lParam);
    }
}

class MessageLoop : public ::testing::Test {
protected:
    void SetUp() override {
        // Set before any window or timer exists, so time moves only when a test moves it.
        platform::SetClock(&Clock);
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = &LoopProc;
        windowClass.lpszClassName = "LoopWindow";
        RegisterClassA(&windowClass);
        Form = Make(WS_VISIBLE, {0, 0, 400, 300});
        platform::PumpMessages();
        Journal.clear();
        Mouse.clear();
        platform::ResetInputState();
    }
    void TearDown() override {
        // The clock is a fixture member, so the windows go first and the pointer to it is then
        // withdrawn.
        platform::DestroyAllWindows();
        platform::SetClock(nullptr);
        platform::ResetInputState();
    }
    // Takes edges and passes on a size: 100,50,300,150 becomes a window of 200 by 100 at 100,50.
    // For a child the position counts from the parent's client area.
    static HWND Make(DWORD style, RECT r, HWND parent = nullptr) {
        return CreateWindowExA(0, "LoopWindow", "", style, r.left, r.top, r.right - r.left, r.bottom - r.top,
                               parent, nullptr, nullptr, nullptr);
    }
    platform::VirtualClock Clock;
    HWND Form;
};

// The requests are made in the reverse of the expected order, so the journal shows the pump's
// priorities and not the order of the calls. The timer of 10 ms is exactly due once the clock
// stands at 10.
TEST_F(MessageLoop, QueuedMessagesComeFirstThenPaintsThenTicks) {
    SetTimer(Form, 1, 10, nullptr);
    Clock.Set(10);
    InvalidateRect(Form, nullptr, FALSE);
    PostMessageA(Form, WM_USER, 1, 0);
    PostMessageA(Form, WM_USER, 2, 0);
    EXPECT_TRUE(Journal.empty());  // posting delivers nothing yet
    platform::PumpMessages();
    EXPECT_EQ(Journal, (std::vector<std::string>{"user 1", "user 2", "paint", "timer"}));
}

TEST_F(MessageLoop, MouseGoesToTheWindowUnderThePointerInClientCoordinates) {
    const HWND control = Make(WS_CHILD | WS_VISIBLE, {100, 50, 300, 150}, Form);
    // The tip covers the pointer at 120,70 but is disabled, so the hit passes through to the
    // control beneath, where the point becomes 20,20.
    const HWND tip = Make(WS_POPUP | WS_DISABLED | WS_VISIBLE, {110, 60, 200, 90}, control);
    platform::SetKeyModifiers(MK_SHIFT);
    platform::InjectMouse(WM_MOUSEMOVE, POINT{120, 70}, 0);
    platform::InjectMouse(WM_LBUTTONDOWN, POINT{120, 70}, 0);
    platform::InjectMouse(WM_MOUSEMOVE, POINT{350, 250}, 0);  // nothing captures: the form gets it
    platform::InjectMouse(WM_LBUTTONUP, POINT{350, 250}, 0);
    platform::SetKeyModifiers(MK_CONTROL);
    // The last pixel inside the control, whose right and bottom edges, 300 and 150, are exclusive.
    // In client coordinates it is 199,99.
    platform::InjectMouse(WM_RBUTTONDOWN, POINT{299, 149}, 0);
    platform::InjectMouse(WM_MBUTTONDOWN, POINT{500, 500}, 0);  // over no window: only moves the pointer
    POINT cursor{};
    GetCursorPos(&cursor);
    // Checked before the pump: injecting moves the pointer at once, while the messages are looked
    // at only after pumping.
    EXPECT_EQ(cursor, (POINT{500, 500}));
    platform::PumpMessages();
    ASSERT_EQ(Mouse.size(), 5u);
    struct Expected {
        HWND Window;
        UINT Message;
        WPARAM KeyState;
        POINT Client;
    };
    // A press already includes its own button in the key state and a release no longer does. The
    // modifiers are those set when the input was injected, so the first four rows keep Shift
    // although Control was set before the pump.
    const Expected expected[] = {
        {control, WM_MOUSEMOVE, MK_SHIFT, {20, 20}},
        {control, WM_LBUTTONDOWN, MK_SHIFT | MK_LBUTTON, {20, 20}},
        {Form, WM_MOUSEMOVE, MK_SHIFT | MK_LBUTTON, {350, 250}},
        {Form, WM_LBUTTONUP, MK_SHIFT, {350, 250}},
        {control, WM_RBUTTONDOWN, MK_CONTROL | MK_RBUTTON, {199, 99}},
    };
    for (std::size_t i = 0; i < Mouse.size(); ++i) {
        EXPECT_EQ(Mouse[i].Window, expected[i].Window) << i;
        EXPECT_EQ(Mouse[i].Message, expected[i].Message) << i;
        EXPECT_EQ(Mouse[i].KeyState, expected[i].KeyState) << i;
        EXPECT_EQ(Mouse[i].Client, expected[i].Client) << i;
    }
    SetCursorPos(7, 8);
    GetCursorPos(&cursor);
    EXPECT_EQ(cursor, (POINT{7, 8}));
    (void)tip;
}

TEST_F(MessageLoop, AModalLoopDeliversMessagesUntilItsOwnerEndsIt) {
    // The box is closed by a message that arrives while it is open, the way a
    // headless presenter or a desktop click closes it.
    bool closed = false;
    PostMessageA(Form, WM_USER, 5, 0);
    InvalidateRect(Form, nullptr, FALSE);
    EXPECT_TRUE(platform::RunModalLoop([&] {
        // The condition can be asked before anything was delivered, hence the test for an empty
        // journal. The user message comes first and leaves the box open; the paint after it closes
        // it.
        if (!Journal.empty() && Journal.back() == "paint") closed = true;
        return closed;
    }));
    EXPECT_EQ(Journal, (std::vector<std::string>{"user 5", "paint"}));
    // With nothing pending on the virtual clock the loop gives up instead of hanging.
    SetTimer(Form, 1, 100, nullptr);
    // The timer is due at 100 ms but the clock stays at 0, so it can never fire inside the loop.
    // False tells this apart from a loop ended by its condition.
    EXPECT_FALSE(platform::RunModalLoop([] { return false; }));
    EXPECT_EQ(Clock.NowMs(), 0u);  // a modal loop never moves the host's time
}

TEST_F(MessageLoop, NestedPumpsFromAHandlerKeepTheOrder) {
    // A handler that opens a modal loop (a message box) sees later messages
    // delivered inside it, then the outer pump carries on.
    static std::vector<std::string>* journal = &Journal;
    struct Nested {
        static LRESULT Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
            if (message == WM_USER && wParam == 1) {
                journal->push_back("box open");
                // The journal cannot be empty here, as a line was just added. The loop must test
                // its condition after each message: otherwise "user 3" would be delivered before
                // the box closes.
                platform::RunModalLoop([] { return journal->back() == "user 2"; });
                journal->push_back("box closed");
                return 0;
            }
            // The remaining messages share the ordinary procedure, which is what writes "user 2"
            // and "user 3".
            return LoopProc(window, message, wParam, lParam);
        }
    };
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = &Nested::Proc;
    windowClass.lpszClassName = "NestedWindow";
    RegisterClassA(&windowClass);
    // Created without the visible style, so no paint gets into the journal.
    const HWND window =
        CreateWindowExA(0, "NestedWindow", "", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    PostMessageA(window, WM_USER, 1, 0);
    PostMessageA(window, WM_USER, 2, 0);
    PostMessageA(window, WM_USER, 3, 0);
    platform::PumpMessages();
    EXPECT_EQ(Journal, (std::vector<std::string>{"box open", "user 2", "box closed", "user 3"}));
}

}  // namespace
