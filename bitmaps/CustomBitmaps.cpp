// Bitmaps and palettes handed over by the host, the replacement of a button's
// strip, and the palette realized when the control's window is activated.
//
// Who owns what:
//   HostBitmapCopy  the control's own copy of the host's bitmap, until the next
//                   button (AddButton, or ChangeButtonBitmap with "") takes it
//                   as its strip; the host keeps and deletes its original.
//   HostPalette     the host's palette, owned by the control from the hand-over.
#include "control/TesselCtrl.h"
#include "model/ButtonType.h"
#include "model/TextFields.h"
#include "platform/files/File.h"
#include "render/Blit.h"

namespace {

// ChangeButtonBitmap and SetCustomColorPalette name their file the same way:
// the whole name lower-cased and trimmed, joined to BitmapPath unless it stands
// on its own.
std::string ResolveFileName(const CTesselCtrl& control, const std::string& fileName) {
    return control.ApplyBitmapPath(TrimSpaces(LowerCase(fileName)));
}

bool IsButtonKey(const std::string& key) { return key.rfind("button_", 0) == 0; }

// The frames a strip of a button of this type holds, stacked: the base type's
// frames, and the disabled frame of the codes from 100 on.
std::int32_t StripFrames(std::int32_t typeCode) { return BaseFrameCount(typeCode) + (typeCode >= 100 ? 1 : 0); }

}  // namespace

short CTesselCtrl::SetCustomBitmapHandle(LONG hBitmap) {
    if (HostBitmapCopy) {
        DeleteObject(HostBitmapCopy);
        HostBitmapCopy = nullptr;
    }
    const HBITMAP source(static_cast<std::uint32_t>(hBitmap));
    // A handle that is no live bitmap has no size to copy: no copy waits then.
    if (!source || GetObjectType(source) != OBJ_BITMAP) return 0;
    HDC dc = GetDC();
    HostBitmapCopy = render::CopyBitmap(dc, source);
    ReleaseDC(dc);
    return 0;
}

short CTesselCtrl::ChangeButtonBitmap(const std::string& buttonName, const std::string& fileName) {
    SymbolRecord* record = RecordByName(buttonName);
    // A form shares the name space but has no strip to replace.
    if (record == nullptr || !IsButtonKey(record->Key)) return 0;
    if (record->Bitmap) {
        DeleteObject(record->Bitmap);
        record->Bitmap = nullptr;
    }
    // Finding the new strip can report an error, and a host may reset or
    // redefine the control from the box: the record is found again afterwards.
    const RecordHandle handle = HandleOf(*record);
    const std::int32_t widthPx = record->Width;
    const std::int32_t stripHeightPx = record->Height * StripFrames(record->Type);
    record = nullptr;

    const std::string name = ResolveFileName(*this, fileName);
    HBITMAP strip = nullptr;
    if (HostBitmapCopy && fileName.empty()) {
        // The waiting copy becomes the strip; the record owns it from now on.
        strip = HostBitmapCopy;
        HostBitmapCopy = nullptr;
    } else if (name.find(".bmp") == std::string::npos) {
        strip = PictureStrip(widthPx, stripHeightPx);
    } else if (CFile opened; NamedBitmapExists(name, &opened)) {
        HDC dc = GetDC();
        strip = LoadNamedBitmap(dc, name, &opened);
        ReleaseDC(dc);
    }
    SymbolRecord* changed = Resolve(handle);
    if (!changed) {
        if (strip) DeleteObject(strip);
        return 0;
    }
    // A strip set meanwhile, from the box, gives way to this later one.
    if (changed->Bitmap) DeleteObject(changed->Bitmap);
    changed->Bitmap = strip;
    // The new strip is cut with the geometry fixed when the button was defined.
    const int slot = FindSlot(changed->Key);
    if (slot > 0) RepaintSlot(slot);
    return 0;
}

short CTesselCtrl::SetCustomColorPaletteHandle(LONG hPalette) {
    const HPALETTE palette(static_cast<std::uint32_t>(hPalette));
    // The palette already held is kept as it is: deleting it first would leave
    // the control holding a deleted handle.
    if (palette && palette == HostPalette) return 0;
    if (HostPalette) {
        DeleteObject(HostPalette);
        HostPalette = nullptr;
    }
    // Only a live palette is taken: the control deletes what it holds, and must
    // never delete a bitmap or a font of the host's under a palette's name.
    if (palette && GetObjectType(palette) == OBJ_PAL) HostPalette = palette;
    return 0;
}

short CTesselCtrl::SetCustomColorPalette(const std::string& fileName) {
    const std::string name = ResolveFileName(*this, fileName);
    CFile opened;
    if (!NamedBitmapExists(name, &opened)) return 0;
    delete DibPalette;
    DibPalette = nullptr;
    CustomColorPalette = TRUE;
    // Loading converts the bitmap, and the conversion builds DibPalette from its
    // colour table on a palette display; the bitmap itself is not wanted.
    HDC dc = GetDC();
    const HBITMAP bitmap = LoadNamedBitmap(dc, name, &opened);
    ReleaseDC(dc);
    if (bitmap) DeleteObject(bitmap);
    return 0;
}

void CTesselCtrl::OnActivate(UINT, CWnd*, BOOL) {
    Default();
    // Only the palette built from the bitmaps is realized here; the host's is
    // realized when painting.
    if (DibPalette == nullptr) return;
    HDC dc = GetDC();
    const HPALETTE previous = SelectPalette(dc, HPALETTE(*DibPalette), FALSE);
    RealizePalette(dc);
    UpdateWindow();
    if (previous) SelectPalette(dc, previous, FALSE);
    ReleaseDC(dc);
}
