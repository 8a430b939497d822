// The desktop backend on a real X display: real windows where the window
// layer places them, showing its pixels, the real pointer reaching the window
// under it, the palette of an emulated 8-bit display, the form's close button
// and a message box that a person closes with its OK button.
#include <SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

#include "DisplaySuite.h"
#include "embed/desktop/Desktop.h"
#include "embed/desktop/MessageBoxWindow.h"
#include "embed/desktop/SdlMirrors.h"
#include "platform/framework/MessageBox.h"
#include "platform/gdi/Surface.h"
#include "platform/window/MessageLoop.h"
#include "platform/wingdi.h"
#include "platform/winuser.h"

using namespace desktop_test;

namespace {


struct Received {
    HWND Window;
    UINT Message;
    WPARAM KeyState;
    int X, Y;
};
std::vector<Received> Mouse;
// Read by the thread that plays the person, too.
std::atomic<int> TimerTicks{0};
int CloseMessages = 0;

LRESULT RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message >= WM_MOUSEMOVE && message <= WM_MBUTTONUP) {
        // The halves of lParam are signed: going through SHORT turns 0xFFFF into -1 instead of
        // 65535.
        Mouse.push_back(Received{window, message, wParam, int(SHORT(LOWORD(lParam))), int(SHORT(HIWORD(lParam)))});
    }
    if (message == WM_TIMER) ++TimerTicks;
    if (message == WM_CLOSE) {
        ++CloseMessages;
        return 0;  // kept open: the test looks at what the close asked for
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// Starts a desktop session for each test on the suite's shared 800 by 600 display. RecordingProc
// notes what the windows receive, while ScreenShows and Delivered drive the event handling, since
// the tests run no message loop of their own.
class DesktopBackend : public DisplaySuite<800, 600> {
protected:
    void SetUp() override {
        DisplaySuite::SetUp();
        // A failed ASSERT in the base SetUp returns from that function alone, so this one has to
        // check and leave too.
        if (HasFatalFailure()) return;
        platform::DisplaySettings display;
        // DepthBits is virtual, so a derived fixture chooses the depth before the session starts.
        display.BitsPerPixel = DepthBits();
        platform::SetDisplaySettings(display);
        std::string why;
        Session = embed::desktop::TryStartDesktop(&why);
        ASSERT_NE(Session, nullptr) << "the desktop did not start on " << Display->Name() << ": " << why;
        Mouse.clear();
        TimerTicks = 0;
        CloseMessages = 0;
        platform::ClearQuit();
        platform::ResetInputState();
    }

    void TearDown() override {
        // Windows go before the brushes that their classes paint with, and before the session that
        // shows them. The settings then return to their defaults, so an 8-bit test leaves no trace
        // for the next.
        platform::DestroyAllWindows();
        for (HBRUSH brush : Brushes) DeleteObject(brush);
        Session.reset();
        platform::SetDisplaySettings(platform::DisplaySettings{});
        platform::ClearQuit();
    }

    virtual int DepthBits() const { return 32; }

    HWND MakeWindow(DWORD style, int x, int y, int widthPx, int heightPx, COLORREF color, HWND parent = nullptr) {
        // The background colour belongs to the window class, so each window gets a class of its
        // own. The brush is stored first, which makes the count a fresh number: the first class is
        // DesktopTest1.
        HBRUSH brush = CreateSolidBrush(color);
        Brushes.push_back(brush);
        const std::string className = "DesktopTest" + std::to_string(Brushes.size());
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = RecordingProc;
        windowClass.hbrBackground = brush;
        windowClass.lpszClassName = className.c_str();
        RegisterClassA(&windowClass);
        return CreateWindowExA(0, className.c_str(), "Desktop test", style, x, y, widthPx, heightPx, parent, nullptr,
                               nullptr, nullptr);
    }

    // Delivers and presents until the screen shows condition, or fails.
    bool ScreenShows(const std::function<bool(const Screenshot&)>& condition, Screenshot* last = nullptr) {
        Screenshot shot;
        // A screenshot that could not be taken counts as "not yet" and is tried again. On a
        // timeout, last still receives the latest picture, for the caller to look at.
        const bool held = PollUntil([&] {
            Session->WaitForEvents(platform::CurrentClock().NowMs());
            platform::PumpMessages();
            std::string why;
            return TakeScreenshot(&shot, &why) && condition(shot);
        });
        if (last != nullptr) *last = shot;
        return held;
    }

    // Delivers real input until condition holds, or fails.
    bool Delivered(const std::function<bool()>& condition) {
        // Events are handled inside the poll, on the test's own thread, so a condition may read
        // the recorded messages without a lock.
        return PollUntil([&] {
            Session->WaitForEvents(platform::CurrentClock().NowMs() + 20);
            platform::PumpMessages();
            return condition();
        });
    }

    std::unique_ptr<embed::desktop::DesktopSession> Session;
    std::vector<HBRUSH> Brushes;
};


constexpr COLORREF Red = RGB(200, 0, 0);
constexpr COLORREF Blue = RGB(0, 0, 210);
constexpr COLORREF Yellow = RGB(255, 255, 223);

// The screen size must come from the X server, 800 by 600, and the session object must itself be
// the backend that the window layer uses.
TEST_F(DesktopBackend, TakesTheRealScreenSizeAndRunsOnRealTime) {
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), ScreenWidthPx);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), ScreenHeightPx);
    EXPECT_FALSE(platform::ClockIsVirtual());
    EXPECT_EQ(&platform::CurrentBackend(), Session.get());
    EXPECT_TRUE(Session->VideoDriver() == "x11" || Session->VideoDriver() == "wayland") << Session->VideoDriver();
}

// Checks placement by pixels. A child's position counts from its parent, so the blue child at 20,
// 30 in the form at 100, 50 starts at 120, 80 on the screen.
TEST_F(DesktopBackend, ShowsFormChildAndTooltipWhereTheLayerPlacesThem) {
    const HWND form = MakeWindow(WS_OVERLAPPED | WS_VISIBLE, 100, 50, 300, 200, Red);
    const HWND child = MakeWindow(WS_CHILD | WS_VISIBLE, 20, 30, 100, 40, Blue, form);
    // The child reaches past its parent's right edge: the part outside is cut.
    const HWND edge = MakeWindow(WS_CHILD | WS_VISIBLE, 280, 100, 60, 20, Blue, form);
    // A popup is placed in screen coordinates even with an owner, so this one starts at 150, 300,
    // below the form. It is created hidden, and SW_SHOWNA shows it without activating it.
    const HWND tip = MakeWindow(WS_POPUP | WS_DISABLED, 150, 300, 60, 20, Yellow, form);
    ASSERT_TRUE(form && child && edge && tip);
    ShowWindow(tip, SW_SHOWNA);

    Screenshot shot;
    // The tooltip is shown last, so the test waits for its colour and then checks the other
    // windows in the same picture.
    ASSERT_TRUE(ScreenShows([](const Screenshot& s) { return s.At(152, 302) == Yellow; }, &shot));
    struct Expected {
        int X, Y;
        COLORREF Color;
    };
    // Points lie in pairs just inside and just outside an edge. The form is 300 wide from x = 100,
    // so 399 is its last column and 400 is the black root. The child at 280 starts at 380 and
    // would reach 439, but is cut after 399.
    const Expected table[] = {
        {100, 50, Red},      {399, 249, Red},     {99, 50, RGB(0, 0, 0)}, {400, 249, RGB(0, 0, 0)},
        {120, 80, Blue},     {219, 119, Blue},    {220, 119, Red},        {119, 80, Red},
        {380, 150, Blue},    {399, 169, Blue},    {400, 150, RGB(0, 0, 0)},
        {150, 300, Yellow},  {209, 319, Yellow},  {210, 319, RGB(0, 0, 0)}, {150, 320, RGB(0, 0, 0)},
    };
    for (const Expected& e : table) EXPECT_EQ(shot.At(e.X, e.Y), e.Color) << "at " << e.X << ", " << e.Y;

    // The tooltip is a real window of its own, not pixels of the form.
    SDL_Window* tipWindow = Session->Windows().RealWindowOf(tip);
    ASSERT_NE(tipWindow, nullptr);
    EXPECT_NE(tipWindow, Session->Windows().RealWindowOf(form));
    EXPECT_NE(SDL_GetWindowFlags(tipWindow) & SDL_WINDOW_TOOLTIP, 0u);
    // A child has no real window: its pixels are part of the form's.
    EXPECT_EQ(Session->Windows().RealWindowOf(child), nullptr);

    // Hidden, moved and shown again, it shows at its new place only.
    ShowWindow(tip, SW_HIDE);
    MoveWindow(tip, 500, 400, 40, 16, TRUE);
    ShowWindow(tip, SW_SHOWNA);
    // Both halves are needed: the new place must be yellow and the old one black again, or a
    // leftover at the old place would go unnoticed.
    ASSERT_TRUE(ScreenShows(
        [](const Screenshot& s) { return s.At(500, 400) == Yellow && s.At(152, 302) == RGB(0, 0, 0); }, &shot));
    EXPECT_EQ(shot.At(539, 415), Yellow);
    EXPECT_EQ(shot.At(540, 415), RGB(0, 0, 0));

    // Painting into the child shows on the form's real window.
    HDC dc = GetDC(child);
    HBRUSH green = CreateSolidBrush(RGB(0, 160, 0));
    // Right and bottom are exclusive, so the square covers 10 to 19 in the child, which is 130 to
    // 139 and 90 to 99 on the screen. The pixels at 129, 90 and 140, 100 must therefore stay blue.
    const RECT square{10, 10, 20, 20};
    FillRect(dc, &square, green);
    DeleteObject(green);
    ReleaseDC(child, dc);
    ASSERT_TRUE(ScreenShows([](const Screenshot& s) { return s.At(130, 90) == RGB(0, 160, 0); }, &shot));
    EXPECT_EQ(shot.At(129, 90), Blue);
    EXPECT_EQ(shot.At(140, 100), Blue);
}

// Moves and clicks the X pointer through xdotool and checks which window hears of it, and where.
TEST_F(DesktopBackend, RealPointerReachesTheWindowUnderItInClientCoordinates) {
    const HWND form = MakeWindow(WS_OVERLAPPED | WS_VISIBLE, 100, 50, 300, 200, Red);
    const HWND child = MakeWindow(WS_CHILD | WS_VISIBLE, 20, 30, 100, 40, Blue, form);
    // The windows must be on the screen before the pointer moves, or the move could miss them.
    ASSERT_TRUE(ScreenShows([](const Screenshot& s) { return s.At(125, 85) == Blue; }));

    // Less the form's 100, 50 and the child's 20, 30, the screen point 130, 90 is 10, 10 in the
    // child.
    RunTool("xdotool mousemove 130 90");
    ASSERT_TRUE(Delivered([&] { return !Mouse.empty() && Mouse.back().X == 10 && Mouse.back().Y == 10; }));
    EXPECT_EQ(Mouse.back().Window, child);
    EXPECT_EQ(Mouse.back().Message, WM_MOUSEMOVE);
    POINT cursor{};
    GetCursorPos(&cursor);
    EXPECT_EQ(cursor.x, 130);
    EXPECT_EQ(cursor.y, 90);

    Mouse.clear();
    RunTool("xdotool click 1");
    ASSERT_TRUE(Delivered([&] { return Mouse.size() >= 2 && Mouse.back().Message == WM_LBUTTONUP; }));
    std::vector<Received> presses;
    // Further moves may be recorded around the click, so they are left out before the press and
    // release are counted.
    for (const Received& r : Mouse)
        if (r.Message != WM_MOUSEMOVE) presses.push_back(r);
    ASSERT_EQ(presses.size(), 2u);
    EXPECT_EQ(presses[0].Message, WM_LBUTTONDOWN);
    // The flags give the state after the event: the button is down in the press message and
    // already up in the release.
    EXPECT_NE(presses[0].KeyState & MK_LBUTTON, 0u);
    EXPECT_EQ(presses[1].KeyState & MK_LBUTTON, 0u);
    EXPECT_EQ(presses[1].Window, child);
    EXPECT_EQ(presses[1].X, 10);

    // On the form beside the child, and off every window: the layer's pointer
    // follows even where no window of it hears of the move.
    Mouse.clear();
    // Left of and above the child, so the form itself gets the move, at 105 - 100 = 5 and 55 - 50
    // = 5.
    RunTool("xdotool mousemove 105 55");
    ASSERT_TRUE(Delivered([&] { return !Mouse.empty() && Mouse.back().Window == form; }));
    EXPECT_EQ(Mouse.back().X, 5);
    EXPECT_EQ(Mouse.back().Y, 5);
    // No window lies at 700, 500, so no message can be waited for; the test asks for the cursor
    // position instead.
    RunTool("xdotool mousemove 700 500");
    ASSERT_TRUE(Delivered([&] {
        GetCursorPos(&cursor);
        return cursor.x == 700 && cursor.y == 500;
    }));
}

TEST_F(DesktopBackend, TheFormsCloseButtonAsksItToCloseAndEndsTheRun) {
    const HWND form = MakeWindow(WS_OVERLAPPED | WS_VISIBLE, 10, 10, 120, 80, Red);
    ASSERT_TRUE(ScreenShows([](const Screenshot& s) { return s.At(20, 20) == Red; }));
    SetWindowTextA(form, "Close me");
    WindowGeometry real;
    // The new title reaches the X window with a delay, so the search is repeated while events are
    // handled. The anchors make the name match exactly.
    ASSERT_TRUE(PollUntil([&] {
        Session->WaitForEvents(platform::CurrentClock().NowMs());
        return FindWindowNamed("^Close me$", &real);
    }));
    std::string why;
    ASSERT_TRUE(RequestClose(real.Id, &why)) << why;
    ASSERT_TRUE(Delivered([] { return CloseMessages > 0; }));
    // RecordingProc answers WM_CLOSE without destroying the form, so the request to quit must come
    // from the close itself and not from the window's end.
    EXPECT_TRUE(platform::QuitRequested());
}

TEST_F(DesktopBackend, MessageBoxIsARealWindowThatItsOkButtonCloses) {
    const HWND form = MakeWindow(WS_OVERLAPPED | WS_VISIBLE, 0, 0, ScreenWidthPx, ScreenHeightPx, Red);
    ASSERT_TRUE(ScreenShows([](const Screenshot& s) { return s.At(5, 5) == Red; }));
    SetTimer(form, 7, 50, nullptr);

    // The person: finds the box, looks at it, and clicks its OK button.
    std::atomic<bool> clicked{false};
    WindowGeometry box;
    Screenshot shot;
    std::thread person([&] {
        if (!PollUntil([&] { return FindWindowNamed("^Tessel$", &box); })) return;
        std::string why;
        PollUntil([&] { return TakeScreenshot(&shot, &why) && shot.At(box.X + box.WidthPx / 2, box.Y + 30) != Red; });
        // The box's modal loop goes on delivering the form's timer: the person
        // clicks once it has ticked, however slowly the machine runs.
        PollUntil([] { return TimerTicks > 0; });
        // The OK button's middle: above the bottom margin and frame.
        const int x = box.X + box.WidthPx / 2;
        const int y = box.Y + box.HeightPx - 28;
        RunTool("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1");
        clicked = true;
    });
    const int result = AfxMessageBox("Cannot find form: Nowhere");
    person.join();
    ASSERT_TRUE(clicked) << "no message box window appeared";
    EXPECT_EQ(result, IDOK);
    // The box was centred on the screen, and the form's timer went on ticking
    // while it was open.
    EXPECT_NEAR(box.X + box.WidthPx / 2, ScreenWidthPx / 2, 2);
    EXPECT_NEAR(box.Y + box.HeightPx / 2, ScreenHeightPx / 2, 2);
    EXPECT_GT(box.WidthPx, 100);
    EXPECT_GT(TimerTicks.load(), 0);
    EXPECT_NE(shot.At(box.X + box.WidthPx / 2, box.Y + 30), Red);
    // Gone once closed.
    EXPECT_TRUE(PollUntil([&] {
        Session->WaitForEvents(platform::CurrentClock().NowMs());
        WindowGeometry gone;
        return !FindWindowNamed("^Tessel$", &gone);
    }));
}

// Checks the dialog template alone, so it needs neither a display nor the fixture.
TEST(DesktopMessageBoxLayout, WrapsLongTextAndKeepsLineBreaks) {
    const DialogTemplate box = embed::desktop::MessageBoxTemplate(
        "First line\nword word word word word word word word word word word word word word word word word word "
        "word word word word word word word word word word word word word word word word word word word word");
    std::vector<std::string> lines;
    const DialogItem* ok = nullptr;
    for (const DialogItem& item : box.Items) {
        if (item.Kind == DialogItemKind::StaticText) lines.push_back(item.Text);
        if (item.Kind == DialogItemKind::PushButton) ok = &item;
    }
    // One item for the text before the line break, and at least two for the long run of words
    // after it.
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "First line");
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->Id, IDOK);
    EXPECT_EQ(ok->Text, "OK");
    // Below every line, centred.
    EXPECT_GE(ok->Y, box.Items[lines.size() - 1].Y + 8);
    // The halves are whole numbers, so rounding may shift the middle by one.
    EXPECT_NEAR(ok->X + ok->Cx / 2, box.Cx / 2, 1);
    EXPECT_NE(box.Style & DS_CENTER, 0u);
}

// Runs the same fixture with an emulated 8-bit display, where pixels are palette indices that have
// to be turned into colours for the real screen.
class EightBitDesktop : public DesktopBackend {
protected:
    int DepthBits() const override { return 8; }
};

TEST_F(EightBitDesktop, IndicesAreShownThroughTheSystemPalette) {
    // Dark red is one of the static colours; a colour that is not one shows as
    // the static colour nearest to it, as on a palette display.
    const PALETTEENTRY* palette = platform::SystemPalette();
    ASSERT_NE(palette, nullptr);
    const HWND form = MakeWindow(WS_OVERLAPPED | WS_VISIBLE, 0, 0, 200, 100, RGB(128, 0, 0));
    // 10, 10, 240 is not a static colour. Pure blue is nearest, with a squared distance of 100 +
    // 100 + 225 = 425, so the child must show as 0, 0, 255.
    const HWND child = MakeWindow(WS_CHILD | WS_VISIBLE, 100, 0, 100, 100, RGB(10, 10, 240), form);
    ASSERT_TRUE(form && child);
    Screenshot shot;
    ASSERT_TRUE(ScreenShows([](const Screenshot& s) { return s.At(10, 10) == RGB(128, 0, 0); }, &shot));
    EXPECT_EQ(shot.At(150, 50), RGB(0, 0, 255));
}

}  // namespace
