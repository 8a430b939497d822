// What the window layer tells its backend: only the part a context drew as
// painted, work that waits for a pump, changes of the timer schedule; and the
// two calls a surface host stands on, input sent to a named window and a
// window brought to the top.
#include <gtest/gtest.h>

#include <vector>

#include "platform/gdi/Surface.h"
#include "platform/window/Backend.h"
#include "platform/window/MessageLoop.h"
#include "platform/winuser.h"
#include "platform/wingdi.h"

namespace {

// Drives real window calls and checks what reaches the layer's two outlets: a recording backend
// and a window procedure that stores mouse messages. The fixture builds one 100 by 50 window for
// each test, pumps its start-up messages and attaches the recorder last, so the lists hold only
// what the test itself causes. Painting is checked after the context is released, and injected
// input after a pump.
struct Recorder : platform::WindowBackend {
    std::vector<RECT> Updated;
    std::vector<HWND> Pending;
    int TimerChanges = 0;
    void SurfaceUpdated(HWND, const RECT& changedPx) override { Updated.push_back(changedPx); }
    void WorkPending(HWND window) override { Pending.push_back(window); }
    void TimersChanged() override { ++TimerChanges; }
    bool WaitForEvents(std::optional<std::uint64_t>) override { return false; }
};

// Global because a window procedure is a plain function and cannot reach the fixture. It outlives
// each test, so SetUp empties it.
std::vector<MSG> Received;
LRESULT RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The range takes in moves and the left, right and middle button messages. Time and point are
    // filled with zeros, so only the first four fields mean anything to a test.
    if (message >= WM_MOUSEMOVE && message <= WM_MBUTTONUP) Received.push_back(MSG{window, message, wParam, lParam, 0, {}});
    return DefWindowProcA(window, message, wParam, lParam);
}

class Backend : public ::testing::Test {
protected:
    void SetUp() override {
        // Windows go first, then held buttons and keys, then whatever is still queued, so nothing
        // from an earlier test enters this one.
        platform::DestroyAllWindows();
        platform::ResetInputState();
        platform::PumpMessages();
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = &RecordingProc;
        windowClass.lpszClassName = "Recorder";
        RegisterClassA(&windowClass);
        Window = CreateWindowExA(0, "Recorder", "", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 100, 50, nullptr, nullptr, nullptr,
                                 nullptr);
        platform::PumpMessages();
        Received.clear();
        // Attached only after the pump above, otherwise the window's own creation could appear in
        // the records.
        platform::SetBackend(&Seen);
    }
    void TearDown() override {
        // The recorder is a member of the fixture and dies with it, so it is detached before the
        // windows are destroyed.
        platform::SetBackend(nullptr);
        platform::DestroyAllWindows();
    }
    Recorder Seen;
    HWND Window;
};

// All four edges must match exactly. Right and bottom are exclusive, so the single pixel at 7,8 is
// the rectangle 7,8,8,9.
bool Same(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Each case takes and releases its own context, and a pair gives at most one report. Two fills are
// joined into their bounding box: 1,1,3,3 and 50,20,60,30 become 1,1,60,30.
TEST_F(Backend, OnlyWhatAContextDrewIsReportedPainted) {
    const HBRUSH brush = CreateSolidBrush(0x0000FF);
    struct Case {
        const char* What;
        // A plain function pointer, so the lambdas in the table cannot capture and get the brush
        // as an argument.
        void (*Draw)(HDC dc, HBRUSH brush);
        bool Reported;
        RECT Area;
    };
    // Areas are in client pixels, clipped to 100 by 50. The line's box counts its end point, so x
    // from 5 to 25 gives a right edge of 26, although LineTo leaves that last pixel undrawn.
    const Case cases[] = {
        {"nothing (a context taken to measure text)", [](HDC, HBRUSH) {}, false, {}},
        {"a filled rectangle", [](HDC dc, HBRUSH b) { RECT r{10, 5, 30, 25}; FillRect(dc, &r, b); }, true, {10, 5, 30, 25}},
        {"a fill cut by the client area", [](HDC dc, HBRUSH b) { RECT r{90, 40, 200, 200}; FillRect(dc, &r, b); }, true, {90, 40, 100, 50}},
        {"a fill wholly outside", [](HDC dc, HBRUSH b) { RECT r{200, 200, 300, 300}; FillRect(dc, &r, b); }, false, {}},
        {"two fills", [](HDC dc, HBRUSH b) { RECT r{1, 1, 3, 3}; FillRect(dc, &r, b); RECT s{50, 20, 60, 30}; FillRect(dc, &s, b); }, true, {1, 1, 60, 30}},
        {"a pixel", [](HDC dc, HBRUSH) { SetPixel(dc, 7, 8, 0xFF); }, true, {7, 8, 8, 9}},
        {"a line: its bounding box", [](HDC dc, HBRUSH) { MoveToEx(dc, 5, 10, nullptr); LineTo(dc, 25, 10); }, true, {5, 10, 26, 11}},
        {"text (the whole client area)", [](HDC dc, HBRUSH) { TextOutA(dc, 2, 2, "Go", 2); }, true, {0, 0, 100, 50}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        Seen.Updated.clear();
        const HDC dc = GetDC(Window);
        c.Draw(dc, brush);
        ReleaseDC(Window, dc);
        // Must stop the test on a mismatch, because the first element is read next.
        ASSERT_EQ(Seen.Updated.size(), c.Reported ? 1u : 0u);
        if (c.Reported) {
            const RECT& got = Seen.Updated[0];
            EXPECT_TRUE(Same(got, c.Area)) << got.left << "," << got.top << "," << got.right << "," << got.bottom;
        }
    }
    // A copy from another context reports where it landed.
    const HDC memory = CreateCompatibleDC(HDC());
    // The bitmap's contents do not matter here: only the 8 by 8 area at 40,30 is checked, which
    // ends at 48,38.
    const HBITMAP bitmap = CreateCompatibleBitmap(memory, 8, 8);
    const HGDIOBJ previous = SelectObject(memory, bitmap);
    Seen.Updated.clear();
    const HDC dc = GetDC(Window);
    BitBlt(dc, 40, 30, 8, 8, memory, 0, 0, SRCCOPY);
    ReleaseDC(Window, dc);
    ASSERT_EQ(Seen.Updated.size(), 1u);
    EXPECT_TRUE(Same(Seen.Updated[0], RECT{40, 30, 48, 38}))
        << Seen.Updated[0].left << "," << Seen.Updated[0].top << "," << Seen.Updated[0].right << "," << Seen.Updated[0].bottom;
    // Reading a window as a source reports nothing.
    Seen.Updated.clear();
    const HDC source = GetDC(Window);
    // The window is now the source and the memory context the destination.
    BitBlt(memory, 0, 0, 8, 8, source, 0, 0, SRCCOPY);
    ReleaseDC(Window, source);
    EXPECT_TRUE(Seen.Updated.empty());
    // GDI does not delete a bitmap that is still selected, so the old one goes back first.
    SelectObject(memory, previous);
    DeleteObject(bitmap);
    DeleteDC(memory);
    DeleteObject(brush);
}

TEST_F(Backend, WorkForAPumpAndTimerChangesAreTold) {
    InvalidateRect(Window, nullptr, FALSE);
    PostMessageA(Window, WM_USER, 0, 0);
    // The invalidation and the post are told separately, even though both concern the same window.
    EXPECT_EQ(Seen.Pending, (std::vector<HWND>{Window, Window}));
    platform::PumpMessages();

    Seen.TimerChanges = 0;
    SetTimer(Window, 7, 50, nullptr);
    EXPECT_EQ(Seen.TimerChanges, 1);
    EXPECT_FALSE(KillTimer(Window, 8));
    EXPECT_EQ(Seen.TimerChanges, 1) << "killing a timer that does not run changes nothing";
    EXPECT_TRUE(KillTimer(Window, 7));
    EXPECT_EQ(Seen.TimerChanges, 2);
}

TEST_F(Backend, InputGoesToTheNamedWindowAndTheTopWindowIsHit) {
    // Same place and size as the fixture's window but created later, so it lies on top and hides
    // it completely.
    const HWND over = CreateWindowExA(0, "Recorder", "", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 100, 50, nullptr, nullptr,
                                      nullptr, nullptr);
    platform::PumpMessages();
    Received.clear();
    EXPECT_EQ(WindowFromPoint(POINT{10, 10}), over);
    // Sent to the window beneath, the move reaches it, not the one on top.
    platform::InjectMouseTo(Window, WM_MOUSEMOVE, POINT{10, 10}, POINT{10, 10});
    // This point is outside the 100 by 50 window and still arrives, since the target is named and
    // not found by position.
    platform::InjectMouseTo(Window, WM_LBUTTONDOWN, POINT{400, -3}, POINT{400, -3});
    platform::PumpMessages();
    // Both windows share one procedure, so a message delivered to the upper one would be counted
    // here too.
    ASSERT_EQ(Received.size(), 2u);
    EXPECT_EQ(Received[0].hwnd, Window);
    EXPECT_EQ(Received[1].hwnd, Window);
    EXPECT_EQ(Received[1].wParam & MK_LBUTTON, WPARAM(MK_LBUTTON)) << "the press is held";
    POINT cursor{};
    GetCursorPos(&cursor);
    EXPECT_EQ(cursor.x, 400);
    EXPECT_TRUE(BringWindowToTop(Window));
    EXPECT_EQ(WindowFromPoint(POINT{10, 10}), Window);
    EXPECT_FALSE(BringWindowToTop(HWND()));
}

}  // namespace
