#include "render/Blit.h"

#include <cstdint>

#include "platform/gdi/Blend.h"
#include "platform/gdi/Raster.h"
#include "render/BlitScope.h"
#include "render/ScopedGdi.h"

namespace render {

namespace {

// A memory context for the length of one primitive: borrowed from the open
// BlitScope, or made and deleted here when none is open. Its selections are
// undone (by the ScopedSelect objects declared after it) before it goes back.
class PooledDc {
public:
    explicit PooledDc(HDC compatibleWith) : Dc(BlitScope::BorrowDc(compatibleWith, &Pooled)) {}
    ~PooledDc() { BlitScope::ReturnDc(Dc, Pooled); }
    PooledDc(const PooledDc&) = delete;
    PooledDc& operator=(const PooledDc&) = delete;
    operator HDC() const { return Dc; }

private:
    bool Pooled = false;
    HDC Dc;
};

}  // namespace

SIZE BitmapSize(HBITMAP bitmap) {
    BITMAP info{};
    if (GetObject(bitmap, sizeof(info), &info) == 0) return {};
    return {info.bmWidth, info.bmHeight};
}

bool CoversAsItIs(HDC dc, HBITMAP bitmap, int widthPx, int heightPx) {
    const SIZE size = BitmapSize(bitmap);
    if (size.cx != widthPx || size.cy != heightPx || BitmapHasAlpha(bitmap)) return false;
    PooledDc held(dc);
    ScopedSelect selected(held, bitmap);
    return GetDeviceScale(held) == GetDeviceScale(dc) && GetDeviceCaps(held, BITSPIXEL) == GetDeviceCaps(dc, BITSPIXEL);
}

BOOL DrawBitmap(HDC dc, HBITMAP bitmap, int x, int y) {
    PooledDc source(dc);
    ScopedSelect selected(source, bitmap);
    const SIZE size = BitmapSize(bitmap);
    return BitBlt(dc, x, y, size.cx, size.cy, source, 0, 0, SRCCOPY);
}

void DrawBitmapPart(HDC dc, HBITMAP bitmap, int x, int y, int widthPx, int heightPx, int srcX, int srcY) {
    PooledDc source(dc);
    ScopedSelect selected(source, bitmap);
    BitBlt(dc, x, y, widthPx, heightPx, source, srcX, srcY, SRCCOPY);
}

void RestoreRect(HDC dc, HBITMAP bitmap, int x, int y, int widthPx, int heightPx) {
    PooledDc source(dc);
    ScopedSelect selected(source, bitmap);
    BitBlt(dc, x, y, widthPx, heightPx, source, x, y, SRCCOPY);
}

HBITMAP CopyBitmap(HDC dc, HBITMAP bitmap) {
    const SIZE size = BitmapSize(bitmap);
    const HBITMAP copy = CreateCompatibleBitmap(dc, size.cx, size.cy);
    {
        PooledDc source(dc);
        PooledDc target(dc);
        ScopedSelect sourceSelected(source, bitmap);
        ScopedSelect targetSelected(target, copy);
        BitBlt(target, 0, 0, size.cx, size.cy, source, 0, 0, SRCCOPY);
    }
    return copy;
}

HBITMAP CropBitmap(HDC dc, HBITMAP bitmap, RECT rect) {
    const int widthPx = rect.right - rect.left;
    const int heightPx = rect.bottom - rect.top;
    const HBITMAP crop = CreateCompatibleBitmap(dc, widthPx, heightPx);
    {
        PooledDc source(dc);
        PooledDc target(dc);
        ScopedSelect sourceSelected(source, bitmap);
        ScopedSelect targetSelected(target, crop);
        BitBlt(target, 0, 0, widthPx, heightPx, source, rect.left, rect.top, SRCCOPY);
    }
    return crop;
}

void PasteBitmap(HDC dc, HBITMAP source, HBITMAP target, int x, int y, int widthPx, int heightPx) {
    // A zero in either direction means the whole source, in both directions.
    if (widthPx == 0 || heightPx == 0) {
        const SIZE size = BitmapSize(source);
        widthPx = size.cx;
        heightPx = size.cy;
    }
    PooledDc sourceDc(dc);
    PooledDc targetDc(dc);
    ScopedSelect sourceSelected(sourceDc, source);
    ScopedSelect targetSelected(targetDc, target);
    BitBlt(targetDc, x, y, widthPx, heightPx, sourceDc, 0, 0, SRCCOPY);
}

HBITMAP SolidBitmap(HDC dc, COLORREF color, int widthPx, int heightPx) {
    // Filled whole at once: the pixels are written once, not zeroed first.
    HBITMAP bitmap = CreateCompatibleBitmapToFill(dc, widthPx, heightPx);
    bool filled = false;
    {
        PooledDc target(dc);
        ScopedSelect selected(target, bitmap);
        ScopedBrush brush(CreateSolidBrush(color));
        const RECT all{0, 0, widthPx, heightPx};
        filled = FillRect(target, &all, brush) != 0;
    }
    if (bitmap && !filled) {
        // Whatever stopped the fill, the bitmap shows no stale memory.
        DeleteObject(bitmap);
        bitmap = CreateCompatibleBitmap(dc, widthPx, heightPx);
    }
    return bitmap;
}

namespace {

// The four passes of a masked composition into a scratch bitmap of the image's
// size: background, XOR image, AND mask, XOR image. Each result bit is
// ((background ^ image) & mask) ^ image: the background bit where the mask bit
// is 1, the image bit where it is 0. The contexts live as long as the object;
// the scratch bitmap is deleted with it unless taken.
class MaskedComposition {
public:
    // scratch: a bitmap of at least the image's size to compose in, or null to
    // make a new one that the object owns.
    MaskedComposition(HDC dc, HBITMAP image, HBITMAP mask, HBITMAP background, int backgroundX, int backgroundY,
                      HBITMAP scratch)
        : Size(BitmapSize(image)),
          Owned(scratch ? HBITMAP() : CreateCompatibleBitmap(dc, Size.cx, Size.cy)),
          ScratchBitmap(scratch ? scratch : Owned.Get()),
          ImageDc(dc),
          MaskDc(dc),
          BackgroundDc(dc),
          ScratchDc(dc),
          ImageSelected(ImageDc, image),
          MaskSelected(MaskDc, mask),
          BackgroundSelected(BackgroundDc, background),
          ScratchSelected(ScratchDc, ScratchBitmap) {
        BitBlt(ScratchDc, 0, 0, Size.cx, Size.cy, BackgroundDc, backgroundX, backgroundY, SRCCOPY);
        BitBlt(ScratchDc, 0, 0, Size.cx, Size.cy, ImageDc, 0, 0, SRCINVERT);
        BitBlt(ScratchDc, 0, 0, Size.cx, Size.cy, MaskDc, 0, 0, SRCAND);
        BitBlt(ScratchDc, 0, 0, Size.cx, Size.cy, ImageDc, 0, 0, SRCINVERT);
    }

    void DrawTo(HDC dc, int x, int y) const { BitBlt(dc, x, y, Size.cx, Size.cy, ScratchDc, 0, 0, SRCCOPY); }

    // Gives the scratch bitmap that this object made to the caller; it is
    // selected out when this object ends, before the caller can use it.
    HBITMAP TakeScratch() { return Owned.Release(); }

private:
    // Declaration order is teardown order reversed: the selections are undone
    // first, then the contexts given back, then an untaken scratch bitmap deleted.
    SIZE Size;
    ScopedBitmap Owned;
    HBITMAP ScratchBitmap;
    PooledDc ImageDc;
    PooledDc MaskDc;
    PooledDc BackgroundDc;
    PooledDc ScratchDc;
    ScopedSelect ImageSelected;
    ScopedSelect MaskSelected;
    ScopedSelect BackgroundSelected;
    ScopedSelect ScratchSelected;
};

// True when the background covers the rectangle at (x, y) of the image's size, so
// that the first pass sets every pixel of a scratch bitmap and a shared one
// leaves nothing of its earlier use.
bool CoversRect(HBITMAP background, int x, int y, SIZE size) {
    const SIZE backgroundSize = BitmapSize(background);
    return x >= 0 && y >= 0 && std::int64_t(x) + size.cx <= backgroundSize.cx &&
           std::int64_t(y) + size.cy <= backgroundSize.cy;
}

// A scratch bitmap for a composition of size at (x, y) over background: the
// shared one when the background covers it all, else one of its own in *owned.
HBITMAP ScratchOver(HDC dc, HBITMAP background, int x, int y, SIZE size, ScopedBitmap* owned) {
    if (CoversRect(background, x, y, size))
        if (const HBITMAP shared = BlitScope::BorrowScratch(dc, size.cx, size.cy)) return shared;
    owned->Reset(CreateCompatibleBitmap(dc, size.cx, size.cy));
    return owned->Get();
}

}  // namespace

void DrawMasked(HDC dc, HBITMAP image, HBITMAP mask, HBITMAP background, int x, int y) {
    // Composed off-screen so that the window never shows an intermediate pass;
    // the target receives only the finished result.
    const SIZE size = BitmapSize(image);
    const HBITMAP shared =
        CoversRect(background, x, y, size) ? BlitScope::BorrowScratch(dc, size.cx, size.cy) : HBITMAP();
    const MaskedComposition composition(dc, image, mask, background, x, y, shared);
    composition.DrawTo(dc, x, y);
}

HBITMAP ComposeMasked(HDC dc, HBITMAP image, HBITMAP mask, HBITMAP background) {
    HBITMAP result;
    {
        MaskedComposition composition(dc, image, mask, background, 0, 0, HBITMAP());
        result = composition.TakeScratch();
    }
    return result;
}

bool RectInside(HBITMAP bitmap, RECT rect) {
    const SIZE size = BitmapSize(bitmap);
    return rect.left >= 0 && rect.top >= 0 && rect.left <= rect.right && rect.top <= rect.bottom &&
           rect.right <= size.cx && rect.bottom <= size.cy;
}

void DrawMaskedFrames(HDC dc, HBITMAP strip, POINT imageAt, POINT maskAt, int widthPx, int heightPx,
                      HBITMAP background, int x, int y) {
    {
        // The four passes below computed at once, straight onto dc, when the
        // bitmaps allow it.
        PooledDc stripDc(dc);
        PooledDc backgroundDc(dc);
        const ScopedSelect stripSelected(stripDc, strip);
        const ScopedSelect backgroundSelected(backgroundDc, background);
        if (platform::gdi::ComposeMaskedOnePass(dc, x, y, widthPx, heightPx, backgroundDc, x, y, stripDc, imageAt.x,
                                                imageAt.y, stripDc, maskAt.x, maskAt.y))
            return;
    }
    ScopedBitmap owned;
    const HBITMAP scratch = ScratchOver(dc, background, x, y, SIZE{widthPx, heightPx}, &owned);
    PooledDc stripDc(dc);
    PooledDc backgroundDc(dc);
    PooledDc scratchDc(dc);
    const ScopedSelect stripSelected(stripDc, strip);
    const ScopedSelect backgroundSelected(backgroundDc, background);
    const ScopedSelect scratchSelected(scratchDc, scratch);
    BitBlt(scratchDc, 0, 0, widthPx, heightPx, backgroundDc, x, y, SRCCOPY);
    BitBlt(scratchDc, 0, 0, widthPx, heightPx, stripDc, imageAt.x, imageAt.y, SRCINVERT);
    BitBlt(scratchDc, 0, 0, widthPx, heightPx, stripDc, maskAt.x, maskAt.y, SRCAND);
    BitBlt(scratchDc, 0, 0, widthPx, heightPx, stripDc, imageAt.x, imageAt.y, SRCINVERT);
    BitBlt(dc, x, y, widthPx, heightPx, scratchDc, 0, 0, SRCCOPY);
}

void DrawBlended(HDC dc, HBITMAP strip, POINT frameAt, int widthPx, int heightPx, HBITMAP background, int x, int y) {
    const SIZE size{widthPx, heightPx};
    {
        PooledDc stripDc(dc);
        PooledDc backgroundDc(dc);
        const ScopedSelect stripSelected(stripDc, strip);
        const ScopedSelect backgroundSelected(backgroundDc, background);
        // The three steps below computed at once, straight onto dc, when the
        // paint's fast paths are on and the bitmaps allow it.
        if (GetPaintFastPaths() == PaintFastPaths::Enabled &&
            platform::gdi::ComposeBlendedOnePass(dc, x, y, widthPx, heightPx, backgroundDc, x, y, stripDc, frameAt.x,
                                                 frameAt.y))
            return;
    }
    ScopedBitmap owned;
    const HBITMAP scratch = ScratchOver(dc, background, x, y, size, &owned);
    PooledDc stripDc(dc);
    PooledDc backgroundDc(dc);
    PooledDc scratchDc(dc);
    const ScopedSelect stripSelected(stripDc, strip);
    const ScopedSelect backgroundSelected(backgroundDc, background);
    const ScopedSelect scratchSelected(scratchDc, scratch);
    BitBlt(scratchDc, 0, 0, widthPx, heightPx, backgroundDc, x, y, SRCCOPY);
    BlendBlt(scratchDc, 0, 0, widthPx, heightPx, stripDc, frameAt.x, frameAt.y);
    BitBlt(dc, x, y, widthPx, heightPx, scratchDc, 0, 0, SRCCOPY);
}

HBITMAP ComposeBlended(HDC dc, HBITMAP strip, POINT frameAt, int widthPx, int heightPx, HBITMAP background) {
    const HBITMAP composed = CreateCompatibleBitmap(dc, widthPx, heightPx);
    {
        PooledDc stripDc(dc);
        PooledDc backgroundDc(dc);
        PooledDc composedDc(dc);
        const ScopedSelect stripSelected(stripDc, strip);
        const ScopedSelect backgroundSelected(backgroundDc, background);
        const ScopedSelect composedSelected(composedDc, composed);
        BitBlt(composedDc, 0, 0, widthPx, heightPx, backgroundDc, 0, 0, SRCCOPY);
        BlendBlt(composedDc, 0, 0, widthPx, heightPx, stripDc, frameAt.x, frameAt.y);
    }
    return composed;
}

void BlendBitmap(HDC dc, HBITMAP source, HBITMAP target, int x, int y, int widthPx, int heightPx) {
    PooledDc sourceDc(dc);
    PooledDc targetDc(dc);
    ScopedSelect sourceSelected(sourceDc, source);
    ScopedSelect targetSelected(targetDc, target);
    BlendBlt(targetDc, x, y, widthPx, heightPx, sourceDc, 0, 0);
}

void DrawBitmapBlended(HDC dc, HBITMAP bitmap, int x, int y) {
    PooledDc source(dc);
    ScopedSelect selected(source, bitmap);
    const SIZE size = BitmapSize(bitmap);
    BlendBlt(dc, x, y, size.cx, size.cy, source, 0, 0);
}

COLORREF ReadPixel(HDC dc, HBITMAP bitmap, int x, int y) {
    PooledDc source(dc);
    ScopedSelect selected(source, bitmap);
    return GetPixel(source, x, y);
}

}  // namespace render
