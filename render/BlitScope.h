// A scope within which the blitting primitives share their memory contexts and
// DrawMasked's scratch bitmap instead of making and deleting them at each call.
//
// A paint runs dozens of primitives one after the other; each would otherwise
// create and delete up to four memory contexts and a scratch bitmap. While a
// BlitScope lives on the stack, a primitive borrows contexts from it and gives
// them back before it returns, with every bitmap it selected selected out again,
// so what each primitive promises holds unchanged: a bitmap can be selected
// elsewhere at once after each call, and the caller owns every bitmap returned.
// When the scope ends its contexts and scratch bitmaps are deleted, so nothing
// outlives the operation that opened it. Scopes nest: an inner scope while one
// is open does nothing.
//
// Painting happens on the UI thread only, as every call of the graphics layer
// does; the open scope is a plain process-wide pointer.
#pragma once

#include <vector>

#include "platform/wingdi.h"

namespace render {

// The fast paths of painting: the sharing of this scope, and the button drawing
// that blits frames straight from the strip instead of cropping them first.
// A test switches them off to compare both ways.
enum class PaintFastPaths { Enabled, Disabled };
void SetPaintFastPaths(PaintFastPaths mode);
PaintFastPaths GetPaintFastPaths();

class BlitScope {
public:
    BlitScope();
    ~BlitScope();
    BlitScope(const BlitScope&) = delete;
    BlitScope& operator=(const BlitScope&) = delete;

    // For the primitives: a memory context compatible with dc, from the open
    // scope when there is one, else new (null when none can be made).
    static HDC BorrowDc(HDC dc, bool* pooled);
    // Gives back a context from BorrowDc, its selections undone.
    static void ReturnDc(HDC memoryDc, bool pooled);
    // A scratch bitmap of at least widthPx x heightPx in dc's format and at its
    // device scale from the open scope, or null when there is none (the caller
    // makes its own).
    static HBITMAP BorrowScratch(HDC dc, int widthPx, int heightPx);

private:
    bool Owner = false;
    std::vector<HDC> FreeDcs;
    std::vector<HDC> AllDcs;
    struct Scratch {
        HBITMAP Bitmap;
        int WidthPx;
        int HeightPx;
        int BitsPerPixel;
        int Scale;
    };
    std::vector<Scratch> Scratches;
};

}  // namespace render
