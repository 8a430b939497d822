// The graphics layer's speed beside memcpy of the same bytes.
//
//   build-gdi/bin/bench_gdi --benchmark_min_time=0.2
//
// Targets: BitBlt SRCCOPY of 1024 x 256 at 80 % or more of memcpy's
// bandwidth, SRCINVERT and SRCAND at 70 %; a 48 x 48 BitBlt with its context
// selection under 1 us; CreateDIBitmap of a 256 x 256 24-bit DIB at 800
// Mpixel/s or more; TextOutA of "Play" at 12 px from a warm cache under 1 us.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "platform/gdi/Surface.h"
#include "platform/wingdi.h"

namespace {

constexpr int WideW = 1024, WideH = 256;
constexpr std::size_t WideBytes = std::size_t(WideW) * WideH * 4;

struct Pair {
    Pair(int w, int h) {
        DstDc = CreateCompatibleDC(nullptr);
        SrcDc = CreateCompatibleDC(nullptr);
        Dst = CreateCompatibleBitmap(DstDc, w, h);
        Src = CreateCompatibleBitmap(SrcDc, w, h);
        OldDst = SelectObject(DstDc, Dst);
        OldSrc = SelectObject(SrcDc, Src);
        platform::SurfaceView v;
        platform::GetSurface(Src, &v);
        for (int i = 0; i < v.PitchBytes * v.HeightPx; ++i) v.Pixels[i] = std::uint8_t(i * 31);
        platform::GetSurface(Dst, &v);
        for (int i = 0; i < v.PitchBytes * v.HeightPx; ++i) v.Pixels[i] = std::uint8_t(0xFF - i * 7);
    }
    ~Pair() {
        SelectObject(DstDc, OldDst);
        SelectObject(SrcDc, OldSrc);
        DeleteDC(DstDc);
        DeleteDC(SrcDc);
        DeleteObject(Dst);
        DeleteObject(Src);
    }
    HDC DstDc, SrcDc;
    HBITMAP Dst, Src;
    HGDIOBJ OldDst, OldSrc;
};

void BM_Memcpy_1024x256(benchmark::State& state) {
    std::vector<std::uint8_t> a(WideBytes, 1), b(WideBytes, 2);
    for (auto _ : state) {
        std::memcpy(a.data(), b.data(), WideBytes);
        benchmark::DoNotOptimize(a.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * WideBytes);
}
BENCHMARK(BM_Memcpy_1024x256);

void Blit(benchmark::State& state, DWORD rop) {
    Pair p(WideW, WideH);
    for (auto _ : state) {
        BitBlt(p.DstDc, 0, 0, WideW, WideH, p.SrcDc, 0, 0, rop);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * WideBytes);
}
void BM_BitBlt_SRCCOPY_1024x256(benchmark::State& state) { Blit(state, SRCCOPY); }
void BM_BitBlt_SRCINVERT_1024x256(benchmark::State& state) { Blit(state, SRCINVERT); }
void BM_BitBlt_SRCAND_1024x256(benchmark::State& state) { Blit(state, SRCAND); }
BENCHMARK(BM_BitBlt_SRCCOPY_1024x256);
BENCHMARK(BM_BitBlt_SRCINVERT_1024x256);
BENCHMARK(BM_BitBlt_SRCAND_1024x256);

// As the control draws a button frame: select the bitmap into a memory
// context, transfer, select the previous object back.
void BM_BitBlt_48x48_WithSelection(benchmark::State& state) {
    Pair p(48, 48);
    HBITMAP frame = CreateCompatibleBitmap(p.SrcDc, 48, 48);
    HDC mem = CreateCompatibleDC(p.DstDc);
    for (auto _ : state) {
        HGDIOBJ old = SelectObject(mem, frame);
        BitBlt(p.DstDc, 0, 0, 48, 48, mem, 0, 0, SRCCOPY);
        SelectObject(mem, old);
    }
    DeleteDC(mem);
    DeleteObject(frame);
}
BENCHMARK(BM_BitBlt_48x48_WithSelection);

// The same with the memory context made and deleted each time, as the
// blitting primitives do.
void BM_BitBlt_48x48_WithContext(benchmark::State& state) {
    Pair p(48, 48);
    HBITMAP frame = CreateCompatibleBitmap(p.SrcDc, 48, 48);
    for (auto _ : state) {
        HDC mem = CreateCompatibleDC(p.DstDc);
        HGDIOBJ old = SelectObject(mem, frame);
        BitBlt(p.DstDc, 0, 0, 48, 48, mem, 0, 0, SRCCOPY);
        SelectObject(mem, old);
        DeleteDC(mem);
    }
    DeleteObject(frame);
}
BENCHMARK(BM_BitBlt_48x48_WithContext);

void BM_CreateDIBitmap_256x256x24(benchmark::State& state) {
    constexpr int W = 256, H = 256;
    std::vector<std::uint8_t> dib(40 + std::size_t(W) * H * 3);
    BITMAPINFOHEADER h{40, W, H, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    std::memcpy(dib.data(), &h, 40);
    for (std::size_t i = 40; i < dib.size(); ++i) dib[i] = std::uint8_t(i * 13);
    HGLOBAL block = GlobalAlloc(GHND, dib.size());
    auto* p = static_cast<std::uint8_t*>(GlobalLock(block));
    std::memcpy(p, dib.data(), dib.size());
    const auto* header = reinterpret_cast<const BITMAPINFOHEADER*>(p);
    HDC dc = CreateCompatibleDC(nullptr);
    for (auto _ : state) {
        HBITMAP b = CreateDIBitmap(dc, header, CBM_INIT, p + 40, reinterpret_cast<const BITMAPINFO*>(p),
                                   DIB_RGB_COLORS);
        benchmark::DoNotOptimize(b);
        DeleteObject(b);
    }
    DeleteDC(dc);
    GlobalUnlock(block);
    GlobalFree(block);
    state.SetItemsProcessed(std::int64_t(state.iterations()) * W * H);
}
BENCHMARK(BM_CreateDIBitmap_256x256x24);

void BM_TextOutA_Play_12px(benchmark::State& state) {
    Pair p(100, 30);
    HFONT font = CreateFontA(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
    HGDIOBJ old = SelectObject(p.DstDc, font);
    SetBkMode(p.DstDc, TRANSPARENT);
    TextOutA(p.DstDc, 2, 2, "Play", 4);  // warm the cache
    for (auto _ : state) TextOutA(p.DstDc, 2, 2, "Play", 4);
    SelectObject(p.DstDc, old);
    DeleteObject(font);
}
BENCHMARK(BM_TextOutA_Play_12px);

// A label drawing as the control does it: a new font each time.
void BM_Label_NewFontEachTime(benchmark::State& state) {
    Pair p(100, 30);
    SetBkMode(p.DstDc, TRANSPARENT);
    for (auto _ : state) {
        HFONT font = CreateFontA(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
        HGDIOBJ old = SelectObject(p.DstDc, font);
        SIZE s;
        GetTextExtentPointA(p.DstDc, "Play ", 5, &s);
        TextOutA(p.DstDc, 2, 2, "Play", 4);
        SelectObject(p.DstDc, old);
        DeleteObject(font);
    }
}
BENCHMARK(BM_Label_NewFontEachTime);

// The three operators and memcpy of the same bytes, taken in turn within one
// loop so that all four meet the same machine; the counters give each
// operator's bandwidth as a fraction of memcpy's.
void BM_BitBltShareOfMemcpy_1024x256(benchmark::State& state) {
    Pair p(WideW, WideH);
    std::vector<std::uint8_t> a(WideBytes, 1), b(WideBytes, 2);
    const DWORD rops[3] = {SRCCOPY, SRCINVERT, SRCAND};
    double seconds[4] = {};
    for (auto _ : state) {
        auto t = std::chrono::steady_clock::now();
        std::memcpy(a.data(), b.data(), WideBytes);
        benchmark::DoNotOptimize(a.data());
        benchmark::ClobberMemory();
        for (int k = 0; k <= 3; ++k) {
            if (k > 0) {
                BitBlt(p.DstDc, 0, 0, WideW, WideH, p.SrcDc, 0, 0, rops[k - 1]);
                benchmark::ClobberMemory();
            }
            const auto next = std::chrono::steady_clock::now();
            seconds[k] += std::chrono::duration<double>(next - t).count();
            t = next;
        }
    }
    state.counters["SRCCOPY/memcpy"] = seconds[0] / seconds[1];
    state.counters["SRCINVERT/memcpy"] = seconds[0] / seconds[2];
    state.counters["SRCAND/memcpy"] = seconds[0] / seconds[3];
}
BENCHMARK(BM_BitBltShareOfMemcpy_1024x256);

// A 48 x 48 copy between bitmaps 48 pixels wide: the rows lie end to end in
// both, so the transfer is one run of 9 KB.
void BM_BitBlt_48x48_EndToEnd(benchmark::State& state) {
    Pair p(48, 48);
    for (auto _ : state) {
        BitBlt(p.DstDc, 0, 0, 48, 48, p.SrcDc, 0, 0, SRCCOPY);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * 48 * 48 * 4);
}
BENCHMARK(BM_BitBlt_48x48_EndToEnd);

}  // namespace

BENCHMARK_MAIN();
