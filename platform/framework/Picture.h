// Pictures: the host's bitmap handed to the control as an automation object
// (IPictureDisp), shared by reference, and the holder a control keeps it in.
#pragma once

#include <memory>
#include <string>

#include "platform/framework/Dispatch.h"
#include "platform/wingdi.h"

constexpr SHORT PICTYPE_UNINITIALIZED = -1;
constexpr SHORT PICTYPE_NONE = 0;
constexpr SHORT PICTYPE_BITMAP = 1;

// A bitmap picture. It owns its bitmap (and palette) when made with ownership,
// and deletes them when the last reference goes.
// A device bitmap of a ".bmp" file on disk (a Linux path), owned by the
// caller; null with a message for a file that is not a regular file, is too
// large, is not a bitmap file or is damaged.
HBITMAP LoadBitmapFile(const std::string& path, std::string* error = nullptr);

class IPictureDisp {
public:
    // A picture of a ".bmp" file on disk (a Linux path), or null with a message.
    static LPPICTUREDISP FromBitmapFile(const std::string& path, std::string* error = nullptr);
    // A picture of an existing bitmap; with takeOwnership the picture deletes it.
    // Null for a handle that is not a live bitmap.
    static LPPICTUREDISP FromBitmap(HBITMAP bitmap, HPALETTE palette = nullptr, bool takeOwnership = false);
    // A picture of type PICTYPE_NONE: it renders nothing.
    static LPPICTUREDISP CreateNone();

    ~IPictureDisp();
    IPictureDisp(const IPictureDisp&) = delete;
    IPictureDisp& operator=(const IPictureDisp&) = delete;

    SHORT Type() const { return Bitmap ? PICTYPE_BITMAP : PICTYPE_NONE; }
    HBITMAP Handle() const { return Bitmap; }
    HPALETTE Palette() const { return PaletteHandle; }
    int WidthPx() const { return Width; }
    int HeightPx() const { return Height; }
    // Draws the source rectangle (pixels of the picture) scaled into the
    // destination rectangle of dc. False for an empty picture or a failed blit.
    BOOL Render(HDC dc, int x, int y, int cx, int cy, int srcX, int srcY, int srcCx, int srcCy) const;

private:
    IPictureDisp() = default;
    HBITMAP Bitmap;
    HPALETTE PaletteHandle;
    bool Owned = false;
    int Width = 0;
    int Height = 0;
};

class CPictureHolder {
public:
    CPictureHolder() = default;
    // Makes the holder hold an empty picture (PICTYPE_NONE).
    BOOL CreateEmpty();
    // Makes a picture of a bitmap; with transferOwnership the picture deletes it.
    BOOL CreateFromBitmap(HBITMAP bitmap, HPALETTE palette = nullptr, BOOL transferOwnership = FALSE);
    // Holds the given picture (a null one makes the holder empty).
    void SetPictureDispatch(LPPICTUREDISP picture);
    // The held picture, or null when empty.
    LPPICTUREDISP GetPictureDispatch() const;
    SHORT GetType() const;
    BOOL IsEmpty() const { return GetType() != PICTYPE_BITMAP; }
    // Draws the whole picture scaled into render (dc's coordinates). bounds is
    // the metafile bounds rectangle of the platform call and is not used for
    // bitmaps. An empty picture renders nothing.
    void Render(HDC dc, const RECT& render, const RECT& bounds) const;

    LPPICTUREDISP m_pPict;
};
