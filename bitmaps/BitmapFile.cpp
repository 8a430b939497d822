// Loading a ".bmp" file into a device bitmap, with the palette step that builds
// DibPalette from the first colour table seen on a palette display.
#include <new>

#include "bitmaps/BitmapCache.h"
#include "bitmaps/Dib.h"
#include "bitmaps/GlobalBlock.h"
#include "control/TesselCtrl.h"
#include "platform/files/File.h"

HBITMAP CTesselCtrl::LoadBitmapFile(HDC dc, const std::string& path) {
    CFile file;
    // A file that exists but cannot be opened loads as no bitmap.
    if (!file.Open(path.c_str(), CFile::modeRead | CFile::shareDenyWrite)) return nullptr;
    return LoadBitmapFile(dc, file);
}

HBITMAP CTesselCtrl::LoadBitmapFile(HDC dc, CFile& file) {
    OwnedGlobal dib;
    {
        // Such a display takes no palette: the wish is dropped, as at every load,
        // and the file is read and decoded once while its stamp stays.
        if (bitmaps::BitmapCacheServes(dc)) {
            SelectLoadPalette(dc, nullptr);
            return bitmaps::FileBitmap(dc, file);
        }
        dib = OwnedGlobal(ReadDibFile(file));
        file.Close();
    }
    const HPALETTE previous = SelectLoadPalette(dc, dib.Get());
    const HBITMAP bitmap = DibToBitmap(dc, dib.Get());
    dib.Reset();
    if (previous) SelectPalette(dc, previous, FALSE);
    return bitmap;
}

HPALETTE CTesselCtrl::SelectLoadPalette(HDC dc, HGLOBAL dib) {
    if (GetDeviceCaps(dc, BITSPIXEL) > 8) {
        // A display of more than 256 colours needs no palette, so the wish is dropped.
        CustomColorPalette = FALSE;
        return nullptr;
    }
    if (!DibPalette && CustomColorPalette) {
        DibPalette = new (std::nothrow) CPalette;
        if (DibPalette && !PaletteFromDib(dib, DibPalette)) {
            delete DibPalette;
            DibPalette = nullptr;
        }
    }
    if (DibPalette && CustomColorPalette) {
        const HPALETTE previous = SelectPalette(dc, HPALETTE(*DibPalette), FALSE);
        RealizePalette(dc);
        return previous;
    }
    return nullptr;
}
