// The window layer's two hot paths: one pump cycle of a mouse move that
// repaints a button-sized region, and the composition of a full screen.
#include <benchmark/benchmark.h>

#include "platform/window/MessageLoop.h"
#include "platform/winuser.h"
#include "platform/wingdi.h"

namespace {

HBRUSH PaintBrush;

// Invalidates the 48 x 48 square under the pointer and paints it on WM_PAINT,
// as the control redraws one button when the pointer moves over it.
LRESULT ToolbarProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_MOUSEMOVE: {
        const int x = GET_X_LPARAM(lParam) / 48 * 48;
        const int y = GET_Y_LPARAM(lParam) / 48 * 48;
        const RECT button{x, y, x + 48, y + 48};
        InvalidateRect(window, &button, FALSE);
        return 0;
    }
    case WM_PAINT: {
        PAINTSTRUCT paint{};
        const HDC dc = BeginPaint(window, &paint);
        FillRect(dc, &paint.rcPaint, PaintBrush);
        EndPaint(window, &paint);
        return 0;
    }
    default: return DefWindowProcA(window, message, wParam, lParam);
    }
}

HWND MakeWindow(DWORD style, RECT r, HWND parent) {
    return CreateWindowExA(0, "BenchToolbar", "", style, r.left, r.top, r.right - r.left, r.bottom - r.top,
                           parent, nullptr, nullptr, nullptr);
}

void RegisterToolbarClass() {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = &ToolbarProc;
    windowClass.lpszClassName = "BenchToolbar";
    RegisterClassA(&windowClass);
    if (!PaintBrush) PaintBrush = CreateSolidBrush(RGB(40, 120, 200));
}

void BM_PumpMouseMoveAndRepaint(benchmark::State& state) {
    RegisterToolbarClass();
    const HWND toolbar = MakeWindow(WS_VISIBLE, {0, 0, 1024, 256}, nullptr);
    platform::PumpMessages();
    int step = 0;
    for (auto _ : state) {
        const POINT point{(step * 7) % 1024, (step * 3) % 256};
        ++step;
        platform::InjectMouse(WM_MOUSEMOVE, point, 0);
        platform::PumpMessages();
    }
    DestroyWindow(toolbar);
}
BENCHMARK(BM_PumpMouseMoveAndRepaint);

void BM_ComposeScreenWithThreeWindows(benchmark::State& state) {
    RegisterToolbarClass();
    const HWND form = MakeWindow(WS_VISIBLE, {0, 0, 1024, 768}, nullptr);
    const HWND control = MakeWindow(WS_CHILD | WS_VISIBLE, {0, 100, 1024, 356}, form);
    const HWND tip = MakeWindow(WS_POPUP | WS_DISABLED | WS_VISIBLE, {300, 360, 420, 380}, control);
    platform::PumpMessages();
    for (auto _ : state) {
        platform::ComposeScreenNow();
        benchmark::DoNotOptimize(platform::ScreenPixel(310, 365));
    }
    DestroyWindow(form);
    (void)tip;
}
BENCHMARK(BM_ComposeScreenWithThreeWindows)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
