// The blitting primitives: the small operations through which the control makes,
// copies, cuts, fills and composes device bitmaps.
//
// Every bitmap they create is compatible with the caller's context and belongs to
// the caller, who deletes it with DeleteObject. They never delete or change a
// bitmap they are given, except the target of PasteBitmap. Each makes its own
// memory contexts and deletes them before it returns, with every bitmap selected
// out first, so a bitmap can be selected elsewhere at once after each call. The
// caller's context is drawn on but never deleted. A failed creation shows as a
// null result; nothing is tested beyond that.
//
// Mask convention: where a mask pixel is white (every bit set) the background
// shows, where it is black the image shows; other values mix the two bit by bit.
#pragma once

#include "platform/wingdi.h"

namespace render {

// The size of a bitmap as the platform reports it; (0, 0) for a bad handle.
SIZE BitmapSize(HBITMAP bitmap);

// Copies the whole bitmap to dc at (x, y); the transfer's success flag.
BOOL DrawBitmap(HDC dc, HBITMAP bitmap, int x, int y);
// Copies widthPx x heightPx pixels from (srcX, srcY) of the bitmap to dc at (x, y).
void DrawBitmapPart(HDC dc, HBITMAP bitmap, int x, int y, int widthPx, int heightPx, int srcX, int srcY);
// Copies a rectangle of the bitmap to the same place on dc; with the composed
// background this puts back what lies under a part of the window.
void RestoreRect(HDC dc, HBITMAP bitmap, int x, int y, int widthPx, int heightPx);
// A new bitmap holding a copy of the whole bitmap.
HBITMAP CopyBitmap(HDC dc, HBITMAP bitmap);
// A new bitmap of the rectangle's size holding that rectangle of the bitmap; the
// source's own size is not consulted.
HBITMAP CropBitmap(HDC dc, HBITMAP bitmap, RECT rect);
// Copies source (from its origin) into target at (x, y). A width or height of 0
// makes the transfer the source's whole size.
void PasteBitmap(HDC dc, HBITMAP source, HBITMAP target, int x, int y, int widthPx, int heightPx);
// A new bitmap of widthPx x heightPx filled with color.
HBITMAP SolidBitmap(HDC dc, COLORREF color, int widthPx, int heightPx);
// True when bitmap is of dc's kind (its pixel format and device scale),
// widthPx x heightPx and opaque: pasted whole into a new bitmap of that kind
// and size, it would cover every pixel as it is.
bool CoversAsItIs(HDC dc, HBITMAP bitmap, int widthPx, int heightPx);
// Draws image through mask over background to dc at (x, y), in one transfer. The
// background bitmap is laid out in dc's coordinates (the composed background).
void DrawMasked(HDC dc, HBITMAP image, HBITMAP mask, HBITMAP background, int x, int y);
// The same composition as a new bitmap; background is of the image's size.
HBITMAP ComposeMasked(HDC dc, HBITMAP image, HBITMAP mask, HBITMAP background);
// The colour at (x, y) of the bitmap; CLR_INVALID outside it.
COLORREF ReadPixel(HDC dc, HBITMAP bitmap, int x, int y);

// ---- Fast path of the button drawing --------------------------------------------

// True when the rectangle lies inside the bitmap.
bool RectInside(HBITMAP bitmap, RECT rect);
// DrawMasked of two frames of one strip without cropping them first: the image is
// the widthPx x heightPx frame at imageAt of the strip, the mask the one at maskAt.
// Draws exactly what DrawMasked of the two crops draws when both frames lie inside
// the strip and the target rectangle inside the background; callers check that.
void DrawMaskedFrames(HDC dc, HBITMAP strip, POINT imageAt, POINT maskAt, int widthPx, int heightPx,
                      HBITMAP background, int x, int y);

// ---- Art with an alpha channel ---------------------------------------------------
//
// A strip or wallpaper read with its alpha (BitmapHasAlpha) is laid over what
// lies beneath it pixel by pixel (platform/gdi/Blend.h); an opaque one is copied.

// Lays the widthPx x heightPx frame at frameAt of the strip over the background
// (laid out in dc's coordinates, the composed background) and draws the result
// to dc at (x, y) in one transfer, so the window never shows the background
// alone. Pixels of the frame that lie outside the strip leave the background.
void DrawBlended(HDC dc, HBITMAP strip, POINT frameAt, int widthPx, int heightPx, HBITMAP background, int x, int y);
// The same composition as a new bitmap of widthPx x heightPx, owned by the
// caller; background is a bitmap of that size.
HBITMAP ComposeBlended(HDC dc, HBITMAP strip, POINT frameAt, int widthPx, int heightPx, HBITMAP background);
// Lays widthPx x heightPx pixels of source (from its origin) over target at (x, y).
void BlendBitmap(HDC dc, HBITMAP source, HBITMAP target, int x, int y, int widthPx, int heightPx);
// Lays the whole bitmap over what dc shows at (x, y).
void DrawBitmapBlended(HDC dc, HBITMAP bitmap, int x, int y);

}  // namespace render
