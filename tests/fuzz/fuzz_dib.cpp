// A .bmp file through ReadDibFile and DibToBitmap, blended as art with alpha
// is drawn, and the palette built from it.
#include <cstddef>
#include <cstdint>

#include "FuzzControl.h"
#include "bitmaps/Dib.h"
#include "bitmaps/GlobalBlock.h"
#include "platform/files/File.h"
#include "platform/gdi/Dib.h"
#include "platform/gdi/Raster.h"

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
        for (auto mode : {platform::gdi::FastPaths::Enabled, platform::gdi::FastPaths::Disabled}) {
            platform::gdi::SetFastPaths(mode);
            BlendBlt(target, -2, -1, 20, 20, source, 0, 0);
        }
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
    return 0;
}
