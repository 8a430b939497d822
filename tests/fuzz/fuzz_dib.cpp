// A .bmp file through ReadDibFile and DibToBitmap, blended as art with alpha
// is drawn (by the general path, then the fast paths), the palette built from
// it, and loaded by name at scale 2 as a strip's dense art and as a strip.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzControl.h"
#include "bitmaps/Dib.h"
#include "bitmaps/GlobalBlock.h"
#include "platform/files/File.h"
#include "platform/gdi/Dib.h"
#include "platform/gdi/Raster.h"
#include "platform/window/MessageLoop.h"
#include "tests/support/DibWriter.h"

namespace {

// Inputs are kept cheap, as image libraries' fuzz targets keep theirs: a header
// that declares more pixels than this is passed over, so that tiny run-length
// files declaring huge bitmaps cannot fill the corpus and slow every run down.
// The refusal of larger bitmaps is the budget's, tested on its own.
constexpr std::int64_t MaxFuzzPixels = std::int64_t(1) << 20;

bool TooManyPixels(const std::uint8_t* data, std::size_t size) {
    platform::gdi::DibLayout layout;
    if (size < 14 || !platform::gdi::ParseDibHeader(data + 14, size - 14, &layout)) return false;
    return std::int64_t(layout.WidthPx) * layout.HeightPx > MaxFuzzPixels;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (TooManyPixels(data, size)) return -1;  // kept out of the corpus
    fuzz::Harness& h = fuzz::Instance();
    h.Reset();
    const fuzz::EndOfInput end;
    const std::string path = h.WriteFile("input.bmp", data, size);

    CFile file;
    if (!file.Open(path.c_str(), CFile::modeRead | CFile::shareDenyWrite)) return 0;
    OwnedGlobal dib(ReadDibFile(file));
    file.Close();
    HDC dc = h.Ctrl.GetDC();
    if (const HBITMAP b = DibToBitmap(dc, dib.Get())) {
        // Laid over a small bitmap, both ways, as a strip with alpha is drawn.
        const HDC source = CreateCompatibleDC(dc);
        const HDC target = CreateCompatibleDC(dc);
        const HBITMAP under = CreateCompatibleBitmap(dc, 16, 16);
        const HGDIOBJ oldSource = SelectObject(source, b);
        const HGDIOBJ oldTarget = SelectObject(target, under);
        for (auto mode : {platform::gdi::FastPaths::Disabled, platform::gdi::FastPaths::Enabled}) {
            platform::gdi::SetFastPaths(mode);
            BlendBlt(target, -2, -1, 20, 20, source, 0, 0);
        }
        // The loop ends with the fast paths on: the load below takes them.
        SelectObject(source, oldSource);
        SelectObject(target, oldTarget);
        DeleteDC(source);
        DeleteDC(target);
        DeleteObject(under);
        DeleteObject(b);
    }
    CPalette palette;
    PaletteFromDib(dib.Get(), &palette);
    // The whole load, with the palette step asked for.
    h.Ctrl.CustomColorPalette = TRUE;
    if (const HBITMAP b = h.Ctrl.LoadBitmapFile(dc, path)) DeleteObject(b);
    h.Ctrl.ReleaseDC(dc);

    // By name at scale 2, both ways round: the input as the dense art of a
    // small strip, and as the strip whose dense art is a copy of it.
    static const std::vector<std::uint8_t> small = [] {
        tessel::test::DibSpec spec;
        spec.WidthPx = 4;
        spec.HeightPx = 6;
        spec.Pixels.assign(24, 0x336699);
        return tessel::test::BmpFile(spec);
    }();
    h.WriteFile("small.bmp", small.data(), small.size());
    h.WriteFile("small@2x.bmp", data, size);
    h.WriteFile("input@2x.bmp", data, size);
    h.Ctrl.BitmapPath = h.Folder;
    if (platform::SetWindowDeviceScale(h.Ctrl.m_hWnd, 2)) {
        HDC dense = h.Ctrl.GetDC();
        for (const char* name : {"small.bmp", "input.bmp"})
            if (const HBITMAP b = h.Ctrl.LoadNamedBitmap(dense, h.Ctrl.ApplyBitmapPath(name))) DeleteObject(b);
        h.Ctrl.ReleaseDC(dense);
        platform::SetWindowDeviceScale(h.Ctrl.m_hWnd, 0);
    }
    return 0;
}
