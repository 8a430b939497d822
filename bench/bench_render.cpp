// Painting benchmarks: the full paint of a toolbar of 40 masked 48 x 48 buttons
// with 12-pixel labels on a 1024 x 256 control, the same with strips with alpha
// beside it, one button's hover look, and the masked draw alone; beside the full paint, pixman's composite of the same
// toolbar (the background copied, then each button through an a8 mask straight
// onto the canvas), timed in the same run, when pixman is installed; and the
// full paint and the hover at device scale 2 beside scale 1, in one run.
//
//   build-render/bin/bench_render --benchmark_min_time=0.5
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#ifdef TESSEL_BENCH_PIXMAN
#include <pixman.h>
#endif

#include "control/TesselCtrl.h"
#include "model/ButtonType.h"
#include "model/TextFields.h"
#include "platform/gdi/Surface.h"
#include "platform/window/MessageLoop.h"
#include "render/Blit.h"
#include "render/BlitScope.h"
#include "platform/gdi/Raster.h"
#include "support/DibWriter.h"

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

// The same strip as art with alpha (a 32-bit DIB with a V5 header): the looks
// opaque inside, fading over a 6-pixel soft edge to transparent at the border,
// and transparent in the corner the mask leaves white.
HBITMAP MakeAlphaStrip() {
    tessel::test::DibSpec spec;
    spec.WidthPx = ButtonPx;
    spec.HeightPx = ButtonPx * 4;
    spec.BitCount = 32;
    spec.Header = tessel::test::DibHeaderKind::V5;
    spec.Compression = tessel::test::DibCompression::Bitfields;
    spec.AlphaMask = 0xFF000000;
    for (int k = 0; k < 4; ++k)
        for (int y = 0; y < ButtonPx; ++y)
            for (int x = 0; x < ButtonPx; ++x) {
                if (k == 3) {
                    spec.Pixels.push_back(x < 12 && y < 12 ? 0xFFFFFFFF : 0xFF000000);
                    continue;
                }
                const int edge = std::min({x, y, ButtonPx - 1 - x, ButtonPx - 1 - y});
                std::uint32_t alpha = edge >= 6 ? 255 : std::uint32_t(edge * 255 / 6);
                if (x < 12 && y < 12) alpha = 0;
                spec.Pixels.push_back(alpha << 24 | std::uint32_t(60 * k) << 16 | 200 << 8 | 100);
            }
    const std::vector<std::uint8_t> dib = tessel::test::PackedDib(spec);
    return CreateDIBitmapFromPacked(nullptr, dib.data(), dib.size());
}

// A host window and a run-mode control holding one open form of 40 buttons.
struct Toolbar {
    platform::VirtualClock Clock;
    CControlSite Site;
    HWND Form;
    std::unique_ptr<CTesselCtrl> Control;

    // At a device scale above 1 the form and the control draw at that
    // resolution (scale x scale device pixels a pixel) from the same 1 x strips.
    explicit Toolbar(int scale = 1) {
        platform::SetDisplaySettings(platform::DisplaySettings{});
        platform::SetClock(&Clock);
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = DefWindowProcA;
        windowClass.lpszClassName = "BenchForm";
        RegisterClassA(&windowClass);
        Form = CreateWindowExA(0, "BenchForm", "form", WS_POPUP | WS_VISIBLE, 0, 0, 1024, 768, nullptr, nullptr,
                               nullptr, nullptr);
        platform::SetWindowDeviceScale(Form, scale);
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

// The full paint of the toolbar with strips with alpha beside the same toolbar
// with 1-bit masks, alternated in one loop so that both meet the same machine:
// the counters give each one's average and alpha over mask.
void BM_FullOnDrawAlphaVsMask(benchmark::State& state) {
    Toolbar toolbar;
    const HWND window = toolbar.Control->m_hWnd;
    const RECT bounds{0, 0, 1024, 256};
    std::vector<SymbolRecord*> records;
    std::vector<HBITMAP> masked, alpha;
    for (int slot = 1; slot <= ButtonCount; ++slot) {
        SymbolRecord* record = toolbar.Control->FindRecord("button_1_" + FromNumber(slot));
        records.push_back(record);
        masked.push_back(record->Bitmap);
        alpha.push_back(MakeAlphaStrip());
    }
    auto use = [&](const std::vector<HBITMAP>& strips) {
        for (std::size_t i = 0; i < records.size(); ++i) records[i]->Bitmap = strips[i];
    };
    const HDC dc = GetDC(window);
    double maskSeconds = 0, alphaSeconds = 0;
    for (auto _ : state) {
        use(masked);
        const auto a = std::chrono::steady_clock::now();
        toolbar.Control->OnDraw(dc, bounds, bounds);
        benchmark::ClobberMemory();
        const auto b = std::chrono::steady_clock::now();
        use(alpha);
        toolbar.Control->OnDraw(dc, bounds, bounds);
        benchmark::ClobberMemory();
        const auto c = std::chrono::steady_clock::now();
        maskSeconds += std::chrono::duration<double>(b - a).count();
        alphaSeconds += std::chrono::duration<double>(c - b).count();
    }
    ReleaseDC(window, dc);
    use(masked);
    for (HBITMAP b : alpha) DeleteObject(b);
    const double n = double(state.iterations());
    state.counters["mask_us"] = maskSeconds / n * 1e6;
    state.counters["alpha_us"] = alphaSeconds / n * 1e6;
    state.counters["alpha/mask"] = maskSeconds > 0 ? alphaSeconds / maskSeconds : 0;
}
BENCHMARK(BM_FullOnDrawAlphaVsMask)->Unit(benchmark::kMicrosecond);

void BM_PaintSlotHover(benchmark::State& state) {
    Toolbar toolbar;
    for (auto _ : state) toolbar.Control->PaintSlot(7, VisualHover);
}
BENCHMARK(BM_PaintSlotHover);

// Two toolbars alike, one drawing at scale 1 and one at scale 2 (four times
// the device pixels, labels rasterised at twice their size), the same step
// alternated on each in one loop; the counters give each one's average and
// scale 2's over scale 1's. Each toolbar is first changed by setup; what
// setup returns lives until the loop ends, and goes before the toolbars.
template <class Setup, class Step>
void AlternateScales(benchmark::State& state, Setup setup, Step step) {
    Toolbar one(1), two(2);
    [[maybe_unused]] const auto changedOne = setup(one);
    [[maybe_unused]] const auto changedTwo = setup(two);
    double timeOne = 0, timeTwo = 0;
    for (auto _ : state) {
        const auto a = std::chrono::steady_clock::now();
        step(one);
        benchmark::ClobberMemory();
        const auto b = std::chrono::steady_clock::now();
        step(two);
        benchmark::ClobberMemory();
        const auto c = std::chrono::steady_clock::now();
        timeOne += std::chrono::duration<double>(b - a).count();
        timeTwo += std::chrono::duration<double>(c - b).count();
    }
    const double n = double(state.iterations());
    state.counters["scale1_us"] = timeOne / n * 1e6;
    state.counters["scale2_us"] = timeTwo / n * 1e6;
    state.counters["scale2/scale1"] = timeOne > 0 ? timeTwo / timeOne : 0;
}

// The same with the toolbars as they are made.
template <class Step>
void AlternateScales(benchmark::State& state, Step step) {
    AlternateScales(state, [](Toolbar&) { return 0; }, step);
}

void BM_FullOnDrawScaleTwoVsOne(benchmark::State& state) {
    AlternateScales(state, [](Toolbar& toolbar) {
        const HWND window = toolbar.Control->m_hWnd;
        const RECT bounds{0, 0, 1024, 256};
        const HDC dc = GetDC(window);
        toolbar.Control->OnDraw(dc, bounds, bounds);
        ReleaseDC(window, dc);
    });
}
BENCHMARK(BM_FullOnDrawScaleTwoVsOne)->Unit(benchmark::kMicrosecond);

// A toolbar's strips swapped for strips with alpha (1 x art) while it lives.
class AlphaStrips {
public:
    explicit AlphaStrips(Toolbar& toolbar) {
        for (int slot = 1; slot <= ButtonCount; ++slot) {
            SymbolRecord* record = toolbar.Control->FindRecord("button_1_" + FromNumber(slot));
            Records.push_back(record);
            Masked.push_back(record->Bitmap);
            record->Bitmap = MakeAlphaStrip();
        }
    }
    ~AlphaStrips() {
        for (std::size_t i = 0; i < Records.size(); ++i) {
            DeleteObject(Records[i]->Bitmap);
            Records[i]->Bitmap = Masked[i];
        }
    }
    AlphaStrips(const AlphaStrips&) = delete;
    AlphaStrips& operator=(const AlphaStrips&) = delete;

private:
    std::vector<SymbolRecord*> Records;
    std::vector<HBITMAP> Masked;
};

// The full paint with strips with alpha at scale 2 beside scale 1: the 1 x art
// is enlarged as it is blended.
void BM_FullOnDrawAlphaScaleTwoVsOne(benchmark::State& state) {
    AlternateScales(
        state, [](Toolbar& toolbar) { return std::make_unique<AlphaStrips>(toolbar); },
        [](Toolbar& toolbar) {
            const HWND window = toolbar.Control->m_hWnd;
            const RECT bounds{0, 0, 1024, 256};
            const HDC dc = GetDC(window);
            toolbar.Control->OnDraw(dc, bounds, bounds);
            ReleaseDC(window, dc);
        });
}
BENCHMARK(BM_FullOnDrawAlphaScaleTwoVsOne)->Unit(benchmark::kMicrosecond);

void BM_PaintSlotHoverScaleTwoVsOne(benchmark::State& state) {
    AlternateScales(state, [](Toolbar& toolbar) { toolbar.Control->PaintSlot(7, VisualHover); });
}
BENCHMARK(BM_PaintSlotHoverScaleTwoVsOne)->Unit(benchmark::kMicrosecond);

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

#ifdef TESSEL_BENCH_PIXMAN
// The toolbar's pixels for pixman: the composed background, a 48 x 48 button
// image and its a8 mask (0xFF where the image shows) for the buttons, all from
// the control's own bitmaps, and a canvas the size of the control. The buttons
// share the first button's image and mask, which stay in the nearest cache, or
// each has its own from its own strip, as the control's buttons do.
enum class Strips { Shared, OwnPerButton };

struct PixmanToolbar {
    std::vector<std::uint32_t> BackgroundPixels, CanvasPixels;
    std::vector<std::vector<std::uint32_t>> ImagePixels;
    std::vector<std::vector<std::uint8_t>> MaskPixels;
    pixman_image_t* Background = nullptr;
    pixman_image_t* Canvas = nullptr;
    std::vector<pixman_image_t*> Images, Masks;  // one pair, or one per button
    std::vector<std::pair<int, int>> Places;

    explicit PixmanToolbar(Toolbar& toolbar, Strips strips = Strips::Shared) {
        platform::SurfaceView view;
        platform::GetSurface(toolbar.Control->ComposedBackground, &view);
        BackgroundPixels.resize(std::size_t(view.WidthPx) * view.HeightPx);
        for (int y = 0; y < view.HeightPx; ++y)
            std::memcpy(&BackgroundPixels[std::size_t(y) * view.WidthPx], view.Pixels + std::size_t(y) * view.PitchBytes,
                        std::size_t(view.WidthPx) * 4);
        CanvasPixels.resize(BackgroundPixels.size());
        const int pairs = strips == Strips::Shared ? 1 : ButtonCount;
        ImagePixels.resize(std::size_t(pairs));
        MaskPixels.resize(std::size_t(pairs));
        for (int k = 0; k < pairs; ++k) {
            SymbolRecord* record = toolbar.Control->FindRecord("button_1_" + FromNumber(k + 1));
            platform::GetSurface(record->Bitmap, &view);
            auto& image = ImagePixels[std::size_t(k)];
            auto& mask = MaskPixels[std::size_t(k)];
            image.resize(ButtonPx * ButtonPx);
            mask.resize(ButtonPx * ButtonPx);
            for (int y = 0; y < ButtonPx; ++y)
                for (int x = 0; x < ButtonPx; ++x) {
                    std::uint32_t imagePx, maskPx;
                    std::memcpy(&imagePx, view.Pixels + std::size_t(y) * view.PitchBytes + 4 * x, 4);
                    std::memcpy(&maskPx, view.Pixels + std::size_t(y + 3 * ButtonPx) * view.PitchBytes + 4 * x, 4);
                    image[std::size_t(y) * ButtonPx + x] = imagePx | 0xFF000000u;
                    mask[std::size_t(y) * ButtonPx + x] = (maskPx & 0xFFFFFF) == 0 ? 0xFF : 0x00;
                }
            Images.push_back(
                pixman_image_create_bits(PIXMAN_a8r8g8b8, ButtonPx, ButtonPx, image.data(), ButtonPx * 4));
            Masks.push_back(pixman_image_create_bits(PIXMAN_a8, ButtonPx, ButtonPx,
                                                     reinterpret_cast<std::uint32_t*>(mask.data()), ButtonPx));
        }
        Background = pixman_image_create_bits(PIXMAN_x8r8g8b8, 1024, 256, BackgroundPixels.data(), 1024 * 4);
        Canvas = pixman_image_create_bits(PIXMAN_x8r8g8b8, 1024, 256, CanvasPixels.data(), 1024 * 4);
        for (int slot = 1; slot <= ButtonCount; ++slot)
            Places.emplace_back(toolbar.Control->OpenFormSlots.X[std::size_t(slot)],
                                toolbar.Control->OpenFormSlots.Y[std::size_t(slot)]);
    }
    ~PixmanToolbar() {
        pixman_image_unref(Background);
        pixman_image_unref(Canvas);
        for (pixman_image_t* image : Images) pixman_image_unref(image);
        for (pixman_image_t* mask : Masks) pixman_image_unref(mask);
    }
    void Paint() {
        pixman_image_composite32(PIXMAN_OP_SRC, Background, nullptr, Canvas, 0, 0, 0, 0, 0, 0, 1024, 256);
        for (std::size_t k = 0; k < Places.size(); ++k) {
            const std::size_t pair = Images.size() == 1 ? 0 : k;
            pixman_image_composite32(PIXMAN_OP_OVER, Images[pair], Masks[pair], Canvas, 0, 0, 0, 0, Places[k].first,
                                     Places[k].second, ButtonPx, ButtonPx);
        }
    }
};

void BM_PixmanToolbar(benchmark::State& state) {
    Toolbar toolbar;
    PixmanToolbar reference(toolbar);
    for (auto _ : state) {
        reference.Paint();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PixmanToolbar)->Unit(benchmark::kMicrosecond);

// A paint and pixman's, alternated in one loop so that both meet the same
// machine; the counters give each one's average and the first over pixman's.
template <class Paint>
void AlternateWithPixman(benchmark::State& state, PixmanToolbar& reference, const std::string& name, Paint paint) {
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        const auto a = std::chrono::steady_clock::now();
        paint();
        benchmark::ClobberMemory();
        const auto b = std::chrono::steady_clock::now();
        reference.Paint();
        benchmark::ClobberMemory();
        const auto c = std::chrono::steady_clock::now();
        ours += std::chrono::duration<double>(b - a).count();
        theirs += std::chrono::duration<double>(c - b).count();
    }
    const double n = double(state.iterations());
    state.counters[name + "_us"] = ours / n * 1e6;
    state.counters["pixman_us"] = theirs / n * 1e6;
    state.counters[name + "/pixman"] = theirs > 0 ? ours / theirs : 0;
}

// Our full paint beside pixman's.
void FullOnDrawVsPixman(benchmark::State& state, Strips strips) {
    Toolbar toolbar;
    PixmanToolbar reference(toolbar, strips);
    const HWND window = toolbar.Control->m_hWnd;
    const RECT bounds{0, 0, 1024, 256};
    const HDC dc = GetDC(window);
    AlternateWithPixman(state, reference, "ours", [&] { toolbar.Control->OnDraw(dc, bounds, bounds); });
    ReleaseDC(window, dc);
}
void BM_FullOnDrawVsPixman(benchmark::State& state) { FullOnDrawVsPixman(state, Strips::Shared); }
BENCHMARK(BM_FullOnDrawVsPixman)->Unit(benchmark::kMicrosecond);
// The same with pixman drawing each button from its own strip, as ours does.
void BM_FullOnDrawVsPixmanOwnStrips(benchmark::State& state) { FullOnDrawVsPixman(state, Strips::OwnPerButton); }
BENCHMARK(BM_FullOnDrawVsPixmanOwnStrips)->Unit(benchmark::kMicrosecond);

// The least any paint of these pixels can do, beside pixman's in one loop: the
// background copied whole, then each button composed in one pass from its own
// strip (its image and mask frames) and the background, straight onto a canvas,
// with no labels, borders, handles or per-button work of any kind.
void BM_FloorVsPixman(benchmark::State& state) {
    Toolbar toolbar;
    PixmanToolbar reference(toolbar);
    platform::SurfaceView background;
    platform::GetSurface(toolbar.Control->ComposedBackground, &background);
    std::vector<std::uint8_t> canvas(std::size_t(background.PitchBytes) * background.HeightPx);
    struct Button {
        const std::uint8_t* Image;
        const std::uint8_t* Mask;
        int Pitch, X, Y;
    };
    std::vector<Button> buttons;
    for (int slot = 1; slot <= ButtonCount; ++slot) {
        platform::SurfaceView strip;
        platform::GetSurface(toolbar.Control->FindRecord("button_1_" + FromNumber(slot))->Bitmap, &strip);
        const auto i = std::size_t(slot);
        buttons.push_back({strip.Pixels, strip.Pixels + std::size_t(3 * ButtonPx) * strip.PitchBytes, strip.PitchBytes,
                           toolbar.Control->OpenFormSlots.X[i], toolbar.Control->OpenFormSlots.Y[i]});
    }
    AlternateWithPixman(state, reference, "floor", [&] {
        std::memcpy(canvas.data(), background.Pixels, canvas.size());
        for (const Button& b : buttons)
            for (int row = 0; row < ButtonPx; ++row) {
                const std::size_t at = std::size_t(b.Y + row) * background.PitchBytes + std::size_t(b.X) * 4;
                platform::gdi::MaskedRow(canvas.data() + at, background.Pixels + at,
                                         b.Image + std::size_t(row) * b.Pitch, b.Mask + std::size_t(row) * b.Pitch,
                                         ButtonPx * 4);
            }
    });
}
BENCHMARK(BM_FloorVsPixman)->Unit(benchmark::kMicrosecond);
#endif

}  // namespace

BENCHMARK_MAIN();
