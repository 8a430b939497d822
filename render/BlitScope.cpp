/*
 * Keeps memory contexts and scratch bitmaps for reuse until the scope that registered itself in
 * OpenScope ends. The static functions reach its lists through that pointer. A context leaves
 * FreeDcs while lent, so overlapping borrowers get different ones, whereas a scratch bitmap
 * carries no such mark.
 */
#include "render/BlitScope.h"

namespace render {

namespace {

BlitScope* OpenScope = nullptr;
PaintFastPaths FastPaths = PaintFastPaths::Enabled;

}  // namespace

void SetPaintFastPaths(PaintFastPaths mode) { FastPaths = mode; }
PaintFastPaths GetPaintFastPaths() { return FastPaths; }

BlitScope::BlitScope() {
    if (OpenScope == nullptr && FastPaths == PaintFastPaths::Enabled) {
        OpenScope = this;
        Owner = true;
    }
}

BlitScope::~BlitScope() {
    if (!Owner) return;
    OpenScope = nullptr;
    // AllDcs also covers contexts still lent. They go before the bitmaps, because GDI does not
    // delete a bitmap that is selected into a context.
    for (const HDC dc : AllDcs) DeleteDC(dc);
    for (const Scratch& scratch : Scratches) DeleteObject(scratch.Bitmap);
}

HDC BlitScope::BorrowDc(HDC dc, bool* pooled) {
    BlitScope* scope = OpenScope;
    *pooled = scope != nullptr;
    if (scope == nullptr) return CreateCompatibleDC(dc);
    if (!scope->FreeDcs.empty()) {
        const HDC memoryDc = scope->FreeDcs.back();
        scope->FreeDcs.pop_back();
        return memoryDc;
    }
    const HDC memoryDc = CreateCompatibleDC(dc);
    if (!memoryDc) {
        *pooled = false;
        return memoryDc;
    }
    // Recorded for deletion only; it enters FreeDcs when ReturnDc hands it back.
    scope->AllDcs.push_back(memoryDc);
    return memoryDc;
}

void BlitScope::ReturnDc(HDC memoryDc, bool pooled) {
    if (!memoryDc) return;
    if (!pooled || OpenScope == nullptr) {
        DeleteDC(memoryDc);
        return;
    }
    OpenScope->FreeDcs.push_back(memoryDc);
}

HBITMAP BlitScope::BorrowScratch(HDC dc, int widthPx, int heightPx) {
    BlitScope* scope = OpenScope;
    if (scope == nullptr || widthPx <= 0 || heightPx <= 0) return nullptr;
    // A scratch bitmap must have the format and the device scale a new one
    // compatible with dc would have.
    const int bitsPerPixel = GetDeviceCaps(dc, BITSPIXEL);
    const int scale = GetDeviceScale(dc);
    // The first fit wins, with old pixels left in it: a 100 x 40 scratch serves 80 x 30, but 120 x
    // 30 adds another.
    for (const Scratch& scratch : scope->Scratches) {
        if (scratch.WidthPx >= widthPx && scratch.HeightPx >= heightPx && scratch.BitsPerPixel == bitsPerPixel &&
            scratch.Scale == scale)
            return scratch.Bitmap;
    }
    const HBITMAP bitmap = CreateCompatibleBitmap(dc, widthPx, heightPx);
    if (!bitmap) return nullptr;
    scope->Scratches.push_back(Scratch{bitmap, widthPx, heightPx, bitsPerPixel, scale});
    return bitmap;
}

}  // namespace render
