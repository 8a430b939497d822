/*
 * Reads bitmap files into device bitmaps, wraps bitmaps in shared picture objects and draws them
 * scaled. A file is checked, turned into a bitmap handle and then passed to FromBitmap, which
 * records its size and whether the picture must delete it. A holder keeps one such picture and
 * forwards its own drawing to it. Failures come back as null or FALSE.
 */
#include "platform/framework/Picture.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "platform/files/File.h"
#include "platform/gdi/Dib.h"

namespace {

constexpr std::size_t MaxPictureFileBytes = 256u << 20;

}  // namespace

HBITMAP LoadBitmapFile(const std::string& path, std::string* error) {
    auto fail = [&](const std::string& what) -> HBITMAP {
        if (error != nullptr) *error = what + ": " + path;
        return HBITMAP();
    };
    std::string data;
    std::string why;
    // Only a regular file within the limit: a FIFO, a directory or /dev/zero is refused.
    if (!platform::ReadRegularFile(path, &data, &why, MaxPictureFileBytes)) {
        if (error != nullptr) *error = why;
        return HBITMAP();
    }
    // The size test must come first: it makes the two signature bytes and the offset field read
    // below certain to exist.
    if (data.size() < sizeof(BITMAPFILEHEADER) || data[0] != 'B' || data[1] != 'M') return fail("not a bitmap file");
    std::uint32_t bitsOffset = 0;
    // The offset sits at byte 10, which is not 4-byte aligned, hence memcpy. It counts from the
    // start of the file: with a 40-byte info header and no colour table it is 14 + 40 = 54.
    std::memcpy(&bitsOffset, data.data() + 10, sizeof bitsOffset);
    const std::size_t dibBytes = platform::gdi::CloseDibBitsGap(
        reinterpret_cast<std::uint8_t*>(data.data()) + sizeof(BITMAPFILEHEADER), data.size() - sizeof(BITMAPFILEHEADER),
        bitsOffset);
    HDC screen = CreateCompatibleDC(HDC());
    HBITMAP bitmap = CreateDIBitmapFromPacked(screen, data.data() + sizeof(BITMAPFILEHEADER), dibBytes);
    if (screen) DeleteDC(screen);
    if (!bitmap) return fail("damaged bitmap file");
    return bitmap;
}

LPPICTUREDISP IPictureDisp::FromBitmapFile(const std::string& path, std::string* error) {
    HBITMAP bitmap = LoadBitmapFile(path, error);
    if (!bitmap) return nullptr;
    return FromBitmap(bitmap, nullptr, true);
}

LPPICTUREDISP IPictureDisp::FromBitmap(HBITMAP bitmap, HPALETTE palette, bool takeOwnership) {
    BITMAP bm{};
    // GetObject both proves the handle is a live bitmap and supplies the size. On a null return
    // nothing has been taken over, so the handle stays with the caller.
    if (!bitmap || GetObject(bitmap, sizeof bm, &bm) == 0) return nullptr;
    LPPICTUREDISP picture(new IPictureDisp());
    picture->Bitmap = bitmap;
    picture->PaletteHandle = palette;
    picture->Owned = takeOwnership;
    picture->Width = bm.bmWidth;
    picture->Height = bm.bmHeight;
    return picture;
}

LPPICTUREDISP IPictureDisp::CreateNone() { return LPPICTUREDISP(new IPictureDisp()); }

IPictureDisp::~IPictureDisp() {
    // Ownership covers the bitmap and the palette together; a picture made without it leaves both
    // handles alone.
    if (!Owned) return;
    if (Bitmap) DeleteObject(Bitmap);
    if (PaletteHandle) DeleteObject(PaletteHandle);
}

BOOL IPictureDisp::Render(HDC dc, int x, int y, int cx, int cy, int srcX, int srcY, int srcCx, int srcCy) const {
    if (!Bitmap || cx <= 0 || cy <= 0 || srcCx <= 0 || srcCy <= 0) return FALSE;
    HDC memory = CreateCompatibleDC(dc);
    if (!memory) return FALSE;
    BOOL ok = FALSE;
    HGDIOBJ previous = SelectObject(memory, Bitmap);
    if (previous) {
        ok = StretchBlt(dc, x, y, cx, cy, memory, srcX, srcY, srcCx, srcCy, SRCCOPY);
        // The bitmap has to leave the memory DC before the DC goes, since a bitmap can be selected
        // into only one DC at a time and cannot be deleted while selected.
        SelectObject(memory, previous);
    }
    DeleteDC(memory);
    return ok;
}

BOOL CPictureHolder::CreateEmpty() {
    m_pPict = IPictureDisp::CreateNone();
    return TRUE;
}

BOOL CPictureHolder::CreateFromBitmap(HBITMAP bitmap, HPALETTE palette, BOOL transferOwnership) {
    LPPICTUREDISP picture = IPictureDisp::FromBitmap(bitmap, palette, transferOwnership != FALSE);
    // A refused bitmap leaves the previously held picture in place.
    if (!picture) return FALSE;
    m_pPict = std::move(picture);
    return TRUE;
}

void CPictureHolder::SetPictureDispatch(LPPICTUREDISP picture) {
    m_pPict = picture ? std::move(picture) : IPictureDisp::CreateNone();
}

LPPICTUREDISP CPictureHolder::GetPictureDispatch() const {
    // An empty picture is reported as null although m_pPict points to an object, so callers need
    // only one test.
    return m_pPict && m_pPict->Type() == PICTYPE_BITMAP ? m_pPict : nullptr;
}

SHORT CPictureHolder::GetType() const { return m_pPict ? m_pPict->Type() : PICTYPE_UNINITIALIZED; }

void CPictureHolder::Render(HDC dc, const RECT& render, const RECT&) const {
    if (!m_pPict || m_pPict->Type() != PICTYPE_BITMAP) return;
    // RECT edges are half-open, so left 10 and right 110 give a width of 100. A rectangle with no
    // area is turned away by the picture's Render.
    m_pPict->Render(dc, render.left, render.top, render.right - render.left, render.bottom - render.top, 0, 0,
                    m_pPict->WidthPx(), m_pPict->HeightPx());
}
