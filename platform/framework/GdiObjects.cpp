/*
 * Wraps drawing objects so that each handle has one owner from creation to deletion. The create
 * and load methods pass the platform's result straight to Attach, so a failed creation, which
 * yields null, comes back as FALSE. The base destructor deletes the handle still held.
 * ScopedSelect owns nothing; it borrows a context and restores the earlier selection there.
 */
#include "platform/framework/GdiObjects.h"

#include "platform/winuser.h"

CGdiObject::~CGdiObject() { DeleteObject(); }

BOOL CGdiObject::Attach(HGDIOBJ obj) {
    if (m_hObject || !obj) return FALSE;
    m_hObject = obj;
    return TRUE;
}

HGDIOBJ CGdiObject::Detach() {
    HGDIOBJ obj = m_hObject;
    // Clearing the field keeps the destructor from deleting a handle the caller now owns.
    m_hObject = nullptr;
    return obj;
}

BOOL CGdiObject::DeleteObject() {
    if (!m_hObject) return FALSE;
    // The handle is kept when the platform refuses, so a later call can try again.
    if (!::DeleteObject(m_hObject)) return FALSE;
    m_hObject = nullptr;
    return TRUE;
}

int CGdiObject::GetObject(int bufferBytes, void* buffer) const { return ::GetObject(m_hObject, bufferBytes, buffer); }

BOOL CFont::CreateFontA(int height, int width, int escapement, int orientation, int weight, BYTE italic,
                        BYTE underline, BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision,
                        BYTE quality, BYTE pitchAndFamily, LPCSTR faceName) {
    return Attach(::CreateFontA(height, width, escapement, orientation, weight, italic, underline, strikeOut, charSet,
                                outPrecision, clipPrecision, quality, pitchAndFamily, faceName));
}

BOOL CPalette::CreatePalette(const LOGPALETTE* logPalette) { return Attach(::CreatePalette(logPalette)); }

UINT CPalette::GetPaletteEntries(UINT start, UINT count, PALETTEENTRY* entries) const {
    return ::GetPaletteEntries(HPALETTE(m_hObject), start, count, entries);
}

BOOL CBitmap::CreateCompatibleBitmap(HDC dc, int widthPx, int heightPx) {
    return Attach(::CreateCompatibleBitmap(dc, widthPx, heightPx));
}

BOOL CBitmap::LoadBitmap(HINSTANCE instance, LPCSTR name) { return Attach(::LoadBitmapA(instance, name)); }

SIZE CBitmap::GetSize() const {
    BITMAP bm{};
    // A zero size also covers a handle the platform can't describe.
    if (!m_hObject || ::GetObject(m_hObject, sizeof bm, &bm) == 0) return SIZE{};
    return SIZE{bm.bmWidth, bm.bmHeight};
}

BOOL CPen::CreatePen(int style, int widthPx, COLORREF color) { return Attach(::CreatePen(style, widthPx, color)); }

BOOL CBrush::CreateSolidBrush(COLORREF color) { return Attach(::CreateSolidBrush(color)); }

ScopedSelect::ScopedSelect(HDC dc, HGDIOBJ obj) : Dc(dc), Previous(::SelectObject(dc, obj)) {}

ScopedSelect::~ScopedSelect() {
    // A null Previous means the selection failed, so there is nothing to put back.
    if (Previous) ::SelectObject(Dc, Previous);
}
