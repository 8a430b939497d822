// BlendBlt and BitmapHasAlpha: clipping, the general pixel loop through
// colours, the fast Xrgb8888 row loop and the one-pass composition over a
// background.
#include "platform/gdi/Blend.h"

#include <algorithm>

#include "platform/gdi/ColorMap.h"
#include "platform/gdi/Objects.h"
#include "platform/gdi/PixelAccess.h"

namespace platform::gdi {

namespace {

// The general path: every pixel through its colour, in either format.
void GeneralBlendRows(BitmapObject& db, int dstX, int dstY, const BitmapObject& sb, int srcX, int srcY, int widthPx,
                      int heightPx, const DcObject* destDc) {
    ColorMapper mapper(db.Format, destDc);
    for (int row = 0; row < heightPx; ++row) {
        std::uint8_t* dr = db.Row(dstY + row);
        const std::uint8_t* sr = sb.Row(srcY + row);
        for (int i = 0; i < widthPx; ++i) {
            std::uint32_t argb;
            if (sb.Argb) {
                argb = sb.Argb[std::size_t(srcY + row) * std::size_t(sb.WidthPx) + std::size_t(srcX + i)];
            } else {
                const COLORREF c = StoredToColor(sb.Format, ReadStored(sb.Format, sr, srcX + i));
                argb = 0xFF000000u | (std::uint32_t(GetRValue(c)) << 16) | (std::uint32_t(GetGValue(c)) << 8) |
                       GetBValue(c);
            }
            const std::uint32_t alpha = argb >> 24;
            if (alpha == 0) continue;
            const std::uint32_t r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
            COLORREF out = RGB(r, g, b);
            if (alpha != 255) {
                const COLORREF under = StoredToColor(db.Format, ReadStored(db.Format, dr, dstX + i));
                out = RGB(BlendChannel(r, GetRValue(under), alpha), BlendChannel(g, GetGValue(under), alpha),
                          BlendChannel(b, GetBValue(under), alpha));
            }
            WriteStored(db.Format, dr, dstX + i, mapper.Map(out));
        }
    }
}

bool ClipAxis(std::int64_t dst, std::int64_t src, std::int64_t extent, std::int64_t dLo, std::int64_t dHi,
              std::int64_t sLo, std::int64_t sHi, std::int64_t* lo, std::int64_t* hi) {
    *lo = std::max({std::int64_t(0), dLo - dst, sLo - src});
    *hi = std::min({extent, dHi - dst, sHi - src});
    return *hi > *lo;
}

// The rectangle of a context's bitmap, when it lies wholly inside the clip.
bool WholeRect(HDC dc, int x, int y, int widthPx, int heightPx, BitmapObject** bitmap, POINT* at) {
    DcObject* context = nullptr;
    Target t;
    if (!ResolveTarget(dc, &context, &t)) return false;
    const std::int64_t sx = std::int64_t(x) + t.Origin.x, sy = std::int64_t(y) + t.Origin.y;
    if (sx < t.Clip.left || sy < t.Clip.top || sx + widthPx > t.Clip.right || sy + heightPx > t.Clip.bottom)
        return false;
    *bitmap = t.Bitmap;
    *at = POINT{int(sx), int(sy)};
    return true;
}

}  // namespace

// t / 255 rounded to the nearest integer, for t up to 255 x 255, is
// (t + 128 + ((t + 128) >> 8)) >> 8: the integers of BlendChannel without a
// division. Red and blue go side by side in one word, each in a 16-bit field:
// s x a + d x (255 - a) is at most 255 x 255 and every step stays below 65536
// in each field, so neither spills into the other.
TESSEL_ROW_CLONES
void BlendRow(std::uint32_t* dst, const std::uint32_t* beneath, const std::uint32_t* argb, std::size_t pixels) {
    for (std::size_t i = 0; i < pixels; ++i) {
        const std::uint32_t s = argb[i], d = beneath[i];
        const std::uint32_t a = s >> 24, ia = 255 - a;
        std::uint32_t rb = (s & 0x00FF00FFu) * a + (d & 0x00FF00FFu) * ia + 0x00800080u;
        rb = ((rb + ((rb >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
        std::uint32_t g = ((s >> 8) & 0xFF) * a + ((d >> 8) & 0xFF) * ia + 128;
        g = ((g + (g >> 8)) >> 8) & 0xFF;
        dst[i] = (d & 0xFF000000u) | rb | (g << 8);
    }
}

BOOL ComposeBlendedOnePass(HDC dest, int x, int y, int widthPx, int heightPx, HDC background, int backgroundX,
                           int backgroundY, HDC image, int imageX, int imageY) {
    if (GetFastPaths() != FastPaths::Enabled || widthPx <= 0 || heightPx <= 0) return FALSE;
    DcObject* dc = nullptr;
    Target dt;
    if (!ResolveTarget(dest, &dc, &dt)) return FALSE;
    BitmapObject *bb = nullptr, *ib = nullptr;
    POINT bAt, iAt;
    if (!WholeRect(background, backgroundX, backgroundY, widthPx, heightPx, &bb, &bAt) ||
        !WholeRect(image, imageX, imageY, widthPx, heightPx, &ib, &iAt))
        return FALSE;
    BitmapObject& db = *dt.Bitmap;
    if (!ib->Argb || &db == bb || &db == ib) return FALSE;
    if (db.Format != PixelFormat::Xrgb8888 || bb->Format != PixelFormat::Xrgb8888) return FALSE;

    const std::int64_t dx = std::int64_t(x) + dt.Origin.x, dy = std::int64_t(y) + dt.Origin.y;
    const std::int64_t x0 = std::max<std::int64_t>(0, dt.Clip.left - dx);
    const std::int64_t x1 = std::min<std::int64_t>(widthPx, dt.Clip.right - dx);
    const std::int64_t y0 = std::max<std::int64_t>(0, dt.Clip.top - dy);
    const std::int64_t y1 = std::min<std::int64_t>(heightPx, dt.Clip.bottom - dy);
    if (x1 <= x0 || y1 <= y0) return TRUE;
    for (std::int64_t row = y0; row < y1; ++row) {
        auto* dr = reinterpret_cast<std::uint32_t*>(db.Row(int(dy + row))) + (dx + x0);
        const auto* br = reinterpret_cast<const std::uint32_t*>(bb->Row(int(bAt.y + row))) + (bAt.x + x0);
        const std::uint32_t* ir =
            ib->Argb.get() + std::size_t(iAt.y + row) * std::size_t(ib->WidthPx) + std::size_t(iAt.x + x0);
        BlendRow(dr, br, ir, std::size_t(x1 - x0));
    }
    return TRUE;
}

}  // namespace platform::gdi

using namespace platform;
using namespace platform::gdi;

BOOL BitmapHasAlpha(HBITMAP bitmap) {
    const BitmapObject* b = FindBitmap(bitmap);
    return b != nullptr && b->Argb ? TRUE : FALSE;
}

BOOL BlendBlt(HDC dest, int x, int y, int widthPx, int heightPx, HDC src, int srcX, int srcY) {
    DcObject* dc = nullptr;
    DcObject* sc = nullptr;
    Target dt, st;
    if (!ResolveTarget(dest, &dc, &dt) || !ResolveTarget(src, &sc, &st)) return FALSE;
    // Opaque art is copied; BitBlt also takes care of a copy within one bitmap.
    if (!st.Bitmap->Argb) return BitBlt(dest, x, y, widthPx, heightPx, src, srcX, srcY, SRCCOPY);
    if (widthPx <= 0 || heightPx <= 0) return TRUE;

    const std::int64_t dx = std::int64_t(x) + dt.Origin.x, dy = std::int64_t(y) + dt.Origin.y;
    const std::int64_t sx = std::int64_t(srcX) + st.Origin.x, sy = std::int64_t(srcY) + st.Origin.y;
    std::int64_t x0, x1, y0, y1;
    if (!ClipAxis(dx, sx, widthPx, dt.Clip.left, dt.Clip.right, st.Clip.left, st.Clip.right, &x0, &x1) ||
        !ClipAxis(dy, sy, heightPx, dt.Clip.top, dt.Clip.bottom, st.Clip.top, st.Clip.bottom, &y0, &y1))
        return TRUE;
    BitmapObject& db = *dt.Bitmap;
    const BitmapObject& sb = *st.Bitmap;
    const int w = int(x1 - x0), h = int(y1 - y0);
    const int dstX = int(dx + x0), dstY = int(dy + y0), srcPx = int(sx + x0), srcPy = int(sy + y0);
    // The source's colours come from its alpha plane, which no blend writes,
    // so a blend within one bitmap needs no copy aside.
    if (GetFastPaths() == FastPaths::Enabled && db.Format == PixelFormat::Xrgb8888) {
        for (int row = 0; row < h; ++row) {
            auto* dr = reinterpret_cast<std::uint32_t*>(db.Row(dstY + row)) + dstX;
            BlendRow(dr, dr, sb.Argb.get() + std::size_t(srcPy + row) * std::size_t(sb.WidthPx) + std::size_t(srcPx),
                     std::size_t(w));
        }
    } else {
        GeneralBlendRows(db, dstX, dstY, sb, srcPx, srcPy, w, h, dc);
    }
    return TRUE;
}
