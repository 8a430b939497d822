// A .bmp file through ReadDibFile and DibToBitmap, and the palette built from it.
#include <cstddef>
#include <cstdint>

#include "FuzzControl.h"
#include "bitmaps/Dib.h"
#include "bitmaps/GlobalBlock.h"
#include "platform/files/File.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Harness& h = fuzz::Instance();
    h.Reset();
    const std::string path = h.WriteFile("input.bmp", data, size);

    CFile file;
    if (!file.Open(path.c_str(), CFile::modeRead | CFile::shareDenyWrite)) return 0;
    OwnedGlobal dib(ReadDibFile(file));
    file.Close();
    HDC dc = h.Ctrl.GetDC();
    if (const HBITMAP b = DibToBitmap(dc, dib.Get())) DeleteObject(b);
    CPalette palette;
    PaletteFromDib(dib.Get(), &palette);
    // The whole load, with the palette step asked for.
    h.Ctrl.CustomColorPalette = TRUE;
    if (const HBITMAP b = h.Ctrl.LoadBitmapFile(dc, path)) DeleteObject(b);
    h.Ctrl.ReleaseDC(dc);
    return 0;
}
