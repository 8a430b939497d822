// Painting benchmarks: the full paint of a toolbar of 40 masked 48 x 48 buttons
// with 12-pixel labels on a 1024 x 256 control, one button's hover look, and the
// masked draw alone.
//
//   build-render/bin/bench_render --benchmark_min_time=0.5
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <utility>

#include "control/TesselCtrl.h"
#include "model/ButtonType.h"
#include "model/TextFields.h"
#include "platform/gdi/Surface.h"
#include "platform/window/MessageLoop.h"
#include "render/Blit.h"
#include "render/BlitScope.h"

namespace {

constexpr int ButtonPx = 48;
constexpr int ButtonCount = 40;
constexpr int MaskedType = 5;  // normal, hover, pressed, mask

HBITMAP MakeStrip() {
    const HDC dc = CreateCompatibleDC(nullptr);
    const HBITMAP strip = render::SolidBitmap(dc, RGB(0, 0, 0), ButtonPx, ButtonPx * 4);
    const HGDIOBJ previous = SelectObject(dc, strip);
    for (int k = 0; k < 3; ++k) {
        const HBRUSH brush = CreateSolidBrush(RGB(60 * k, 200, 100));
        const RECT frame{0, k * ButtonPx, ButtonPx, (k + 1) * ButtonPx};
        FillRect(dc, &frame, brush);
        DeleteObject(brush);
    }
    // The mask: a white corner outside a black disc-like square.
    const HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
    const RECT corner{0, 3 * ButtonPx, 12, 3 * ButtonPx + 12};
    FillRect(dc, &corner, white);
    DeleteObject(white);
    SelectObject(dc, previous);
    DeleteDC(dc);
    return strip;
}

// A host window and a run-mode control holding one open form of 40 buttons.
struct Toolbar {
    platform::VirtualClock Clock;
    CControlSite Site;
    HWND Form;
    std::unique_ptr<CTesselCtrl> Control;

    Toolbar() {
        platform::SetDisplaySettings(platform::DisplaySettings{});
        platform::SetClock(&Clock);
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = DefWindowProcA;
        windowClass.lpszClassName = "BenchForm";
        RegisterClassA(&windowClass);
        Form = CreateWindowExA(0, "BenchForm", "form", WS_POPUP | WS_VISIBLE, 0, 0, 1024, 768, nullptr, nullptr,
                               nullptr, nullptr);
        Control = std::make_unique<CTesselCtrl>();
        Control->SetClientSite(&Site);
        Control->InitNew();
        Control->SetBackColor(RGB(40, 80, 120));
        Control->CreateControlWindow(Form, RECT{0, 0, 1024, 256});
        for (int slot = 1; slot <= ButtonCount; ++slot) {
            const std::string number = FromNumber(slot);
            const std::string key = "button_1_" + number;
            SymbolRecord* record = Control->AddRecord(key);
            std::string name = "B";
            name += number;
            record->Name = std::move(name);
            record->Bitmap = MakeStrip();
            const auto i = std::size_t(slot);
            auto& s = Control->OpenFormSlots;
            s.Key[i] = key;
            s.Type[i] = MaskedType;
            s.X[i] = 2 + ((slot - 1) % 20) * 50;
            s.Y[i] = 20 + ((slot - 1) / 20) * 120;
            s.Width[i] = ButtonPx;
            s.Height[i] = ButtonPx;
            s.FramesAcross[i] = 1;
            s.FramesDown[i] = FrameCount(MaskedType);
            s.State[i] = ButtonStateNormal;
            s.LabelText[i] = "Item " + number + ",1,2,5,5,1,12,0,0,0,0,0,0";
        }
        Control->SlotCount = ButtonCount;
        Control->AutoButtonBorder = TRUE;
        platform::PumpMessages();  // the first paint composes the background
    }
    ~Toolbar() {
        Control.reset();
        DestroyWindow(Form);
        platform::PumpMessages();
        platform::SetClock(nullptr);
    }
};

void BM_FullOnDraw(benchmark::State& state) {
    Toolbar toolbar;
    const HWND window = toolbar.Control->m_hWnd;
    const RECT bounds{0, 0, 1024, 256};
    const HDC dc = GetDC(window);
    for (auto _ : state) toolbar.Control->OnDraw(dc, bounds, bounds);
    ReleaseDC(window, dc);
}
BENCHMARK(BM_FullOnDraw)->Unit(benchmark::kMicrosecond);

void BM_PaintSlotHover(benchmark::State& state) {
    Toolbar toolbar;
    for (auto _ : state) toolbar.Control->PaintSlot(7, VisualHover);
}
BENCHMARK(BM_PaintSlotHover);

void BM_DrawMasked48(benchmark::State& state) {
    Toolbar toolbar;
    const HWND window = toolbar.Control->m_hWnd;
    const HDC dc = GetDC(window);
    const HBITMAP image = toolbar.Control->CutFrame(dc, 1, 0);
    const HBITMAP mask = toolbar.Control->CutFrame(dc, 1, 3);
    for (auto _ : state) render::DrawMasked(dc, image, mask, toolbar.Control->ComposedBackground, 300, 100);
    DeleteObject(image);
    DeleteObject(mask);
    ReleaseDC(window, dc);
}
BENCHMARK(BM_DrawMasked48);

// The same inside a paint's BlitScope, where the contexts and the scratch bitmap
// are shared between the calls.
void BM_DrawMasked48InPaintScope(benchmark::State& state) {
    Toolbar toolbar;
    const HWND window = toolbar.Control->m_hWnd;
    const HDC dc = GetDC(window);
    const HBITMAP image = toolbar.Control->CutFrame(dc, 1, 0);
    const HBITMAP mask = toolbar.Control->CutFrame(dc, 1, 3);
    {
        const render::BlitScope scope;
        for (auto _ : state) render::DrawMasked(dc, image, mask, toolbar.Control->ComposedBackground, 300, 100);
    }
    DeleteObject(image);
    DeleteObject(mask);
    ReleaseDC(window, dc);
}
BENCHMARK(BM_DrawMasked48InPaintScope);

}  // namespace

BENCHMARK_MAIN();
