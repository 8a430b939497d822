// Painting: one WM_PAINT however often a window is invalidated, the invalid
// rectangle and erase flag it carries, hidden windows waiting to be shown, and
// surfaces that keep what fits when resized.
#include <gtest/gtest.h>

#include <vector>

#include "platform/gdi/Surface.h"
#include "platform/window/MessageLoop.h"
#include "platform/winuser.h"
#include "platform/wingdi.h"

namespace {

// One record per WM_PAINT handled by PainterProc. It is copied out of the PAINTSTRUCT during the
// paint, so a test can still compare it once the pump has returned.
struct PaintSeen {
    HWND Window;
    RECT Area;
    BOOL Erase;
};
// The window procedure is a free function and cannot reach the fixture, so it reports here. SetUp
// empties it, and the tests empty it again between phases so that index 0 is the first paint of
// the current phase.
std::vector<PaintSeen> Paints;

// Paints its whole update area in the colour kept in its user data.
LRESULT PainterProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT) {
        PAINTSTRUCT paint{};
        // BeginPaint hands over the update rectangle and marks it valid. That is why several
        // invalidations end in one record and a further pump adds none.
        const HDC dc = BeginPaint(window, &paint);
        Paints.push_back({window, paint.rcPaint, paint.fErase});
        // MakePainter stores the colour only after CreateWindowExA has returned. A paint during
        // creation would read user data of 0 and come out black.
        const HBRUSH brush = CreateSolidBrush(COLORREF(GetWindowLongPtrA(window, GWLP_USERDATA)));
        RECT client{};
        GetClientRect(window, &client);
        FillRect(dc, &client, brush);
        // FillRect takes the brush as an argument and never selects it into the context, so it can
        // be deleted while painting is still going on.
        DeleteObject(brush);
        EndPaint(window, &paint);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// SetUp does not reset this counter, so a test must zero it before the pump it wants to measure.
int PaintsSeenByLazyProc = 0;
// Never begins painting and never passes WM_PAINT on.
LRESULT LazyProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT) {
        ++PaintsSeenByLazyProc;
        // Returning without BeginPaint leaves the window invalid. The pump must nevertheless not
        // deliver WM_PAINT again until a new invalidation arrives.
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

class Paint : public ::testing::Test {
protected:
    void SetUp() override {
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = &PainterProc;
        windowClass.lpszClassName = "Painter";
        RegisterClassA(&windowClass);
        windowClass.lpfnWndProc = &LazyProc;
        windowClass.lpszClassName = "Lazy";
        RegisterClassA(&windowClass);
        Paints.clear();
    }
    // Runs after a failed ASSERT too, so no window or pending paint reaches the next test.
    void TearDown() override { platform::DestroyAllWindows(); }

    static HWND MakePainter(DWORD style, RECT r, COLORREF color, HWND parent = nullptr) {
        // The rectangle holds edges while CreateWindowExA wants a size: {10, 10, 110, 40} becomes
        // 100 x 30 at (10, 10).
        const HWND window = CreateWindowExA(0, "Painter", "", style, r.left, r.top, r.right - r.left,
                                            r.bottom - r.top, parent, nullptr, nullptr, nullptr);
        SetWindowLongPtrA(window, GWLP_USERDATA, std::intptr_t(color));
        return window;
    }
};

TEST_F(Paint, ManyInvalidationsMakeOnePaintOfTheirUnion) {
    const HWND form = MakePainter(WS_VISIBLE, {0, 0, 200, 100}, RGB(1, 2, 3));
    platform::PumpMessages();
    // ASSERT and not EXPECT, because the next line indexes the vector and must not run when it is
    // empty.
    ASSERT_EQ(Paints.size(), 1u);  // the first paint of a new window
    EXPECT_EQ(Paints[0].Area, (RECT{0, 0, 200, 100}));
    Paints.clear();

    const RECT a{10, 10, 20, 20};
    const RECT b{50, 5, 60, 15};
    const RECT outside{150, 80, 400, 400};
    // The union of a and b is {10, 5, 60, 20}, and the second a adds nothing. The last rectangle
    // is cut by the 200 x 100 client area to {150, 80, 200, 100}, which stretches the union to
    // {10, 5, 200, 100}.
    InvalidateRect(form, &a, FALSE);
    InvalidateRect(form, &b, FALSE);
    InvalidateRect(form, &a, FALSE);
    InvalidateRect(form, &outside, FALSE);
    platform::PumpMessages();
    ASSERT_EQ(Paints.size(), 1u);
    EXPECT_EQ(Paints[0].Area, (RECT{10, 5, 200, 100}));  // clipped to the client area
    EXPECT_FALSE(Paints[0].Erase);

    Paints.clear();
    InvalidateRect(form, nullptr, TRUE);
    platform::PumpMessages();
    ASSERT_EQ(Paints.size(), 1u);
    EXPECT_EQ(Paints[0].Area, (RECT{0, 0, 200, 100}));
    EXPECT_TRUE(Paints[0].Erase);  // no class brush erased it, so the painter must

    Paints.clear();
    platform::PumpMessages();
    EXPECT_TRUE(Paints.empty());
}

TEST_F(Paint, HiddenWindowsPaintWhenShownAndUpdateWindowPaintsAtOnce) {
    const HWND tip = MakePainter(WS_POPUP, {10, 10, 110, 40}, RGB(255, 255, 225));
    InvalidateRect(tip, nullptr, FALSE);
    platform::PumpMessages();
    EXPECT_TRUE(Paints.empty());
    // The window is still hidden, so this only changes the geometry. The waiting paint must use
    // the size at the time of showing: 80 x 20 in client coordinates, neither the old 100 x 30 nor
    // offset by (300, 200).
    MoveWindow(tip, 300, 200, 80, 20, TRUE);
    ShowWindow(tip, SW_SHOWNA);
    platform::PumpMessages();
    ASSERT_EQ(Paints.size(), 1u);
    EXPECT_EQ(Paints[0].Area, (RECT{0, 0, 80, 20}));

    Paints.clear();
    InvalidateRect(tip, nullptr, FALSE);
    // UpdateWindow calls the procedure directly, so the record exists before any pump. The count
    // must stay at 1 after the pump, as that paint already validated the window.
    UpdateWindow(tip);
    EXPECT_EQ(Paints.size(), 1u);
    platform::PumpMessages();
    EXPECT_EQ(Paints.size(), 1u);
}

TEST_F(Paint, AWindowMadeVisibleByItsStyleAlsoPaints) {
    const HWND hidden = MakePainter(WS_POPUP, {0, 0, 30, 30}, RGB(0, 0, 0));
    InvalidateRect(hidden, nullptr, FALSE);
    platform::PumpMessages();
    EXPECT_TRUE(Paints.empty());
    // The style is written directly, without ShowWindow and without a new InvalidateRect, so the
    // paint below can only come from the invalidation made while hidden.
    SetWindowLongPtrA(hidden, GWL_STYLE, WS_POPUP | WS_VISIBLE);
    platform::PumpMessages();
    EXPECT_EQ(Paints.size(), 1u) << "the paint it waited for while hidden";
}

TEST_F(Paint, AProcedureThatNeverValidatesIsPaintedOncePerInvalidation) {
    const HWND lazy =
        CreateWindowExA(0, "Lazy", "", WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(lazy);
    PaintsSeenByLazyProc = 0;
    platform::PumpMessages();
    EXPECT_EQ(PaintsSeenByLazyProc, 1);
    InvalidateRect(lazy, nullptr, FALSE);
    platform::PumpMessages();
    EXPECT_EQ(PaintsSeenByLazyProc, 2);
}

TEST_F(Paint, GetDcDrawsIntoTheClientAreaAndStaleContextsAreRefused) {
    const HWND form = MakePainter(WS_VISIBLE, {0, 0, 20, 20}, RGB(0, 0, 0));
    const HWND other = MakePainter(WS_VISIBLE, {0, 0, 20, 20}, RGB(0, 0, 0));
    // Both first paints must be finished before drawing by hand. A paint still pending would later
    // fill the form black over the pixel.
    platform::PumpMessages();
    const HDC dc = GetDC(form);
    ASSERT_TRUE(dc);
    EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 32);
    SetPixel(dc, 3, 4, RGB(10, 20, 30));
    EXPECT_EQ(GetPixel(dc, 3, 4), RGB(10, 20, 30));
    // The refused release must leave the context valid, since the next line releases it through
    // its real owner. After that the handle is stale and a second release gives 0.
    EXPECT_EQ(ReleaseDC(other, dc), 0);  // not that window's context
    EXPECT_EQ(ReleaseDC(form, dc), 1);
    EXPECT_EQ(ReleaseDC(form, dc), 0);
    EXPECT_EQ(platform::ScreenPixel(3, 4), RGB(0, 0, 0));  // the other window lies above
    // No pump follows, so the form is not repainted. The pixel appears because the form kept it in
    // its own surface while covered.
    ShowWindow(other, SW_HIDE);
    EXPECT_EQ(platform::ScreenPixel(3, 4), RGB(10, 20, 30));
}

TEST_F(Paint, ResizingKeepsWhatFitsEvenWithAContextOut) {
    const HWND form = MakePainter(WS_VISIBLE, {0, 0, 20, 20}, RGB(200, 0, 0));
    platform::PumpMessages();
    const HDC held = GetDC(form);
    ASSERT_TRUE(held);
    // From 20 x 20 to 40 x 10 the shared part is 20 x 10, so (19, 9) is the last pixel that
    // survives. FALSE asks for no repaint, which keeps the new columns black for the checks below.
    ASSERT_TRUE(MoveWindow(form, 0, 0, 40, 10, FALSE));
    EXPECT_EQ(platform::ScreenPixel(19, 9), RGB(200, 0, 0));
    EXPECT_EQ(platform::ScreenPixel(25, 5), RGB(0, 0, 0));   // new, not yet painted
    EXPECT_EQ(platform::ScreenPixel(5, 15), RGB(0, 0, 0));   // cut off: desktop
    EXPECT_EQ(ReleaseDC(form, held), 1);  // the old surface goes with its last context
    // The size is unchanged, so TRUE matters here only for its repaint: the pump then fills the
    // columns that the first move left black.
    MoveWindow(form, 0, 0, 40, 10, TRUE);
    platform::PumpMessages();
    EXPECT_EQ(platform::ScreenPixel(25, 5), RGB(200, 0, 0));
}

}  // namespace
