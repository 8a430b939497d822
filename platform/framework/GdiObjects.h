// Owning wrappers of GDI objects. Each holds one handle and deletes it when the
// object is destroyed (unless it was detached); DeleteObject fails, as the
// platform does, while the object is still selected into a context.
#pragma once

#include "platform/wingdi.h"

class CGdiObject {
public:
    CGdiObject() = default;
    virtual ~CGdiObject();
    CGdiObject(const CGdiObject&) = delete;
    CGdiObject& operator=(const CGdiObject&) = delete;

    HGDIOBJ m_hObject;

    // Takes ownership of obj; false when this object already holds one or obj is null.
    BOOL Attach(HGDIOBJ obj);
    // Gives up ownership and returns the handle.
    HGDIOBJ Detach();
    // Deletes the held object; false when there is none or the platform refuses.
    BOOL DeleteObject();
    HGDIOBJ GetSafeHandle() const { return m_hObject; }
    int GetObject(int bufferBytes, void* buffer) const;
};

class CFont : public CGdiObject {
public:
    BOOL CreateFontA(int height, int width, int escapement, int orientation, int weight, BYTE italic,
                     BYTE underline, BYTE strikeOut, BYTE charSet, BYTE outPrecision,
                     BYTE clipPrecision, BYTE quality, BYTE pitchAndFamily, LPCSTR faceName);
    BOOL CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic,
                    BYTE underline, BYTE strikeOut, BYTE charSet, BYTE outPrecision,
                    BYTE clipPrecision, BYTE quality, BYTE pitchAndFamily, LPCSTR faceName) {
        return CreateFontA(height, width, escapement, orientation, weight, italic, underline, strikeOut,
                           charSet, outPrecision, clipPrecision, quality, pitchAndFamily, faceName);
    }
    operator HFONT() const { return HFONT(m_hObject); }
};

class CPalette : public CGdiObject {
public:
    BOOL CreatePalette(const LOGPALETTE* logPalette);
    UINT GetPaletteEntries(UINT start, UINT count, PALETTEENTRY* entries) const;
    operator HPALETTE() const { return HPALETTE(m_hObject); }
};

class CBitmap : public CGdiObject {
public:
    BOOL CreateCompatibleBitmap(HDC dc, int widthPx, int heightPx);
    // Loads a bitmap resource of a module (LoadBitmapA).
    BOOL LoadBitmap(HINSTANCE instance, LPCSTR name);
    // Width and height of the held bitmap; (0, 0) when there is none.
    SIZE GetSize() const;
    operator HBITMAP() const { return HBITMAP(m_hObject); }
};

class CPen : public CGdiObject {
public:
    BOOL CreatePen(int style, int widthPx, COLORREF color);
    operator HPEN() const { return HPEN(m_hObject); }
};

class CBrush : public CGdiObject {
public:
    BOOL CreateSolidBrush(COLORREF color);
    operator HBRUSH() const { return HBRUSH(m_hObject); }
};

// Selects an object into a context for the scope and selects the previous one
// back when the scope ends, so nothing stays selected when the context goes.
class ScopedSelect {
public:
    ScopedSelect(HDC dc, HGDIOBJ obj);
    ~ScopedSelect();
    ScopedSelect(const ScopedSelect&) = delete;
    ScopedSelect& operator=(const ScopedSelect&) = delete;
    bool Selected() const { return bool(Previous); }

private:
    HDC Dc;
    HGDIOBJ Previous;
};
