// The composed screen: z-order of top-level windows and pop-ups, children
// clipped to their parents, the desktop colour, PNG output and the 8-bit display.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/gdi/Surface.h"
#include "platform/window/MessageLoop.h"
#include "platform/winuser.h"
#include "platform/wingdi.h"

namespace {

// Fills the update rectangle with the colour in the window's user data, so a screen pixel tells
// which window's surface was composed there.
LRESULT SolidProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT) {
        PAINTSTRUCT paint{};
        const HDC dc = BeginPaint(window, &paint);
        const HBRUSH brush = CreateSolidBrush(COLORREF(GetWindowLongPtrA(window, GWLP_USERDATA)));
        FillRect(dc, &paint.rcPaint, brush);
        DeleteObject(brush);
        EndPaint(window, &paint);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

class Screen : public ::testing::Test {
protected:
    void SetUp() override {
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = &SolidProc;
        windowClass.lpszClassName = "Solid";
        RegisterClassA(&windowClass);
    }
    // Desktop colour and display settings belong to the platform and not to a window, so they
    // outlive a test unless put back. Other tests here expect a black desktop without setting it.
    void TearDown() override {
        platform::DestroyAllWindows();
        platform::SetDesktopColor(RGB(0, 0, 0));
        platform::SetDisplaySettings(platform::DisplaySettings{});
    }
    // Creates a window of the given colour, which takes effect at the next pump. The rectangle is
    // relative to the parent for WS_CHILD and in screen coordinates for WS_POPUP, even when a
    // pop-up has an owner.
    static HWND Make(DWORD style, RECT r, COLORREF color, HWND parent = nullptr) {
        const HWND window = CreateWindowExA(0, "Solid", "", style, r.left, r.top, r.right - r.left,
                                            r.bottom - r.top, parent, nullptr, nullptr, nullptr);
        SetWindowLongPtrA(window, GWLP_USERDATA, std::intptr_t(color));
        return window;
    }
};

constexpr COLORREF Red = RGB(255, 0, 0);
constexpr COLORREF Green = RGB(0, 255, 0);
constexpr COLORREF Blue = RGB(0, 0, 255);
constexpr COLORREF Yellow = RGB(255, 255, 0);
constexpr COLORREF Gray = RGB(128, 128, 128);

TEST_F(Screen, PopupsLieAboveEverythingInTheOrderTheyWereShown) {
    platform::SetDesktopColor(Gray);
    const HWND form = Make(WS_VISIBLE, {0, 0, 300, 200}, Red);
    const HWND control = Make(WS_CHILD | WS_VISIBLE, {50, 50, 250, 150}, Green, form);
    // Both pop-ups start hidden and are created in the order A, B. They are then shown in the
    // order B, A, so the result tells order of showing from order of creation.
    const HWND tipA = Make(WS_POPUP, {100, 100, 200, 130}, Blue, control);
    const HWND tipB = Make(WS_POPUP, {150, 110, 260, 140}, Yellow, control);
    // A top-level window made after the pop-ups still lies beneath them.
    const HWND later = Make(WS_VISIBLE, {90, 90, 400, 400}, Red);
    ShowWindow(tipB, SW_SHOWNA);
    ShowWindow(tipA, SW_SHOWNA);  // shown last: on top
    platform::PumpMessages();

    struct Case {
        int X, Y;
        COLORREF Expected;
    };
    // (170, 120) lies in both pop-ups and must be blue, as A was shown last; (210, 135) lies only
    // in B. (95, 95) is inside the green control but also inside the later window, which starts at
    // 90, so red proves that the later window covers the form's children. 299 and 300 straddle the
    // form's exclusive right edge.
    const Case cases[] = {
        {10, 10, Red},       {60, 60, Green},     {120, 120, Blue}, {170, 120, Blue},
        {210, 135, Yellow},  {95, 95, Red},       {350, 350, Red},  {500, 10, Gray},
        {299, 10, Red},      {300, 10, Gray},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::ScreenPixel(c.X, c.Y), c.Expected) << c.X << "," << c.Y;
    }
    // Points off the screen give CLR_INVALID and not the desktop colour, so a bad coordinate
    // cannot pass for an empty spot.
    EXPECT_EQ(platform::ScreenPixel(-1, 0), CLR_INVALID);
    EXPECT_EQ(platform::ScreenPixel(1024, 0), CLR_INVALID);

    // Hiding and showing again moves a pop-up to the top. Repeating it for A and then B reverses
    // the stack, and the overlap at (170, 120) turns from blue to yellow.
    ShowWindow(tipA, SW_HIDE);
    ShowWindow(tipA, SW_SHOWNA);
    ShowWindow(tipB, SW_HIDE);
    ShowWindow(tipB, SW_SHOWNA);  // now B is the last shown
    platform::PumpMessages();
    EXPECT_EQ(platform::ScreenPixel(170, 120), Yellow);
    (void)later;
}

TEST_F(Screen, ChildrenAreClippedToTheirParents) {
    // In screen coordinates the form is {10, 10, 110, 110}, the control {60, 60, 160, 160} and the
    // inner child {40, 40, 90, 90}. Clipping leaves the control visible up to 110 and the inner
    // child only from 60 to 90.
    const HWND form = Make(WS_VISIBLE, {10, 10, 110, 110}, Red);
    const HWND control = Make(WS_CHILD | WS_VISIBLE, {50, 50, 150, 150}, Green, form);
    const HWND inner = Make(WS_CHILD | WS_VISIBLE, {-20, -20, 30, 30}, Blue, control);
    platform::PumpMessages();
    EXPECT_EQ(platform::ScreenPixel(100, 100), Green);
    EXPECT_EQ(platform::ScreenPixel(115, 115), RGB(0, 0, 0));  // outside the form
    EXPECT_EQ(platform::ScreenPixel(65, 65), Blue);
    EXPECT_EQ(platform::ScreenPixel(55, 55), Red);  // the inner child's part outside its parent
    // The control now starts at the form's corner, so the inner child begins at (-10, -10) on the
    // screen and is cut to start at (10, 10), where its blue must show.
    MoveWindow(control, 0, 0, 100, 100, TRUE);
    platform::PumpMessages();
    EXPECT_EQ(platform::ScreenPixel(10, 10), Blue);
    (void)inner;
}

TEST_F(Screen, WritesTheScreenAndOneWindowAsPng) {
    const HWND form = Make(WS_VISIBLE, {0, 0, 30, 20}, Red);
    platform::PumpMessages();
    // The process id in the folder name keeps test processes running at the same time from
    // deleting each other's files.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("tessel-screen-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string screenPath = (folder / "screen.png").string();
    const std::string windowPath = (folder / "window.png").string();
    std::string error;
    EXPECT_TRUE(platform::WriteScreenPng(screenPath, &error)) << error;
    EXPECT_TRUE(platform::WriteWindowPng(form, windowPath, &error)) << error;
    // Only the file sizes are checked, not the pixels.
    EXPECT_GT(std::filesystem::file_size(screenPath), 8u);
    EXPECT_GT(std::filesystem::file_size(windowPath), 8u);
    // Two ways to fail: no window to read, and a folder that does not exist. The writer must
    // report false and not create the missing folder.
    EXPECT_FALSE(platform::WriteWindowPng(nullptr, windowPath, &error));
    EXPECT_FALSE(platform::WriteScreenPng((folder / "missing" / "x.png").string(), &error));
    std::filesystem::remove_all(folder);
}

TEST_F(Screen, AnEightBitDisplayShowsSystemPaletteColours) {
    // Set before the window is created, so that it is made and painted on the 640 x 480 display
    // with 8 bits per pixel. White and black are both among the system palette's fixed colours, so
    // they come back exact.
    platform::SetDisplaySettings(platform::DisplaySettings{640, 480, 8});
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 640);
    const HWND form = Make(WS_VISIBLE, {0, 0, 20, 20}, RGB(255, 255, 255));
    platform::PumpMessages();
    EXPECT_EQ(platform::ScreenPixel(5, 5), RGB(255, 255, 255));
    EXPECT_EQ(platform::ScreenPixel(30, 5), RGB(0, 0, 0));
    // The last pixel inside the smaller screen: it must give the desktop colour and not
    // CLR_INVALID.
    EXPECT_EQ(platform::ScreenPixel(639, 479), RGB(0, 0, 0));
    (void)form;
}

}  // namespace
