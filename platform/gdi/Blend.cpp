// BlendBlt and BitmapHasAlpha: clipping, the general pixel loop through
// colours, the fast Xrgb8888 row loop and the one-pass composition over a
// background; each at the device scales of the bitmaps it meets.
#include "platform/gdi/Blend.h"

#include <algorithm>
#include <new>
#include <vector>

#include "platform/gdi/ColorMap.h"
#include "platform/gdi/Objects.h"
#include "platform/gdi/PixelAccess.h"

namespace platform::gdi {

namespace {

// The general path for one row: each straight ARGB pixel blended through its
// colour over what dr holds, in either format.
void GeneralBlendRow(const BitmapObject& db, std::uint8_t* dr, int dstX, const std::uint32_t* argbRow, int widthPx,
                     ColorMapper& mapper) {
    for (int i = 0; i < widthPx; ++i) {
        const std::uint32_t argb = argbRow[i];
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

bool ClipAxis(std::int64_t dst, std::int64_t src, std::int64_t extent, std::int64_t dLo, std::int64_t dHi,
              std::int64_t sLo, std::int64_t sHi, std::int64_t* lo, std::int64_t* hi) {
    *lo = std::max({std::int64_t(0), dLo - dst, sLo - src});
    *hi = std::min({extent, dHi - dst, sHi - src});
    return *hi > *lo;
}

// The source position (device pixels, from the rectangle's start) that
// destination device pixel i samples: the one under its centre, when a
// logical pixel spans `to` destination and `from` source device pixels.
std::int64_t SampleOf(std::int64_t i, int from, int to) { return (2 * i + 1) * from / (2 * std::int64_t(to)); }

// A rectangle (logical pixels) of a context's bitmap, when it lies wholly
// inside the clip: its device position and the bitmap's scale.
struct WholeArea {
    BitmapObject* Bitmap = nullptr;
    POINT At{};
    int Scale = 1;
};

bool WholeRect(HDC dc, int x, int y, int widthPx, int heightPx, WholeArea* area) {
    DcObject* context = nullptr;
    Target t;
    if (!ResolveTarget(dc, &context, &t, Access::Read)) return false;
    const std::int64_t s = t.Scale;
    const std::int64_t sx = std::int64_t(x) * s + t.Origin.x, sy = std::int64_t(y) * s + t.Origin.y;
    if (sx < t.Clip.left || sy < t.Clip.top || sx + widthPx * s > t.Clip.right || sy + heightPx * s > t.Clip.bottom)
        return false;
    *area = WholeArea{t.Bitmap, POINT{int(sx), int(sy)}, t.Scale};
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
    if (!ResolveTarget(dest, &dc, &dt, Access::Write)) return FALSE;
    WholeArea bg, im;
    if (!WholeRect(background, backgroundX, backgroundY, widthPx, heightPx, &bg) ||
        !WholeRect(image, imageX, imageY, widthPx, heightPx, &im))
        return FALSE;
    BitmapObject& db = *dt.Bitmap;
    if (!im.Bitmap->Argb || &db == bg.Bitmap || &db == im.Bitmap) return FALSE;
    if (db.Format != PixelFormat::Xrgb8888 || bg.Bitmap->Format != PixelFormat::Xrgb8888) return FALSE;
    // A source of a lower scale that divides the destination's is enlarged on
    // the way, row by row (1 x art over a scale-2 window); any other mixture
    // takes the steps of a scratch bitmap.
    const int d = dt.Scale;
    if (d % bg.Scale != 0 || d % im.Scale != 0) return FALSE;
    const int kb = d / bg.Scale, ki = d / im.Scale;

    const std::int64_t w = std::int64_t(widthPx) * d, h = std::int64_t(heightPx) * d;
    const std::int64_t dx = std::int64_t(x) * d + dt.Origin.x, dy = std::int64_t(y) * d + dt.Origin.y;
    const std::int64_t x0 = std::max<std::int64_t>(0, dt.Clip.left - dx);
    const std::int64_t x1 = std::min<std::int64_t>(w, dt.Clip.right - dx);
    const std::int64_t y0 = std::max<std::int64_t>(0, dt.Clip.top - dy);
    const std::int64_t y1 = std::min<std::int64_t>(h, dt.Clip.bottom - dy);
    if (x1 <= x0 || y1 <= y0) return TRUE;
    NoteTouched(*dc, RECT{int(dx + x0), int(dy + y0), int(dx + x1), int(dy + y1)});
    const std::size_t count = std::size_t(x1 - x0);
    std::vector<std::uint32_t> scratch;
    if (kb > 1 || ki > 1) {
        try {
            scratch.resize(count * 2);
        } catch (const std::bad_alloc&) {
            return FALSE;
        }
    }
    // No scratch at all when both sources are at the destination's scale.
    std::uint32_t* const backgroundRow = scratch.empty() ? nullptr : scratch.data();
    std::uint32_t* const imageRow = scratch.empty() ? nullptr : scratch.data() + count;
    std::int64_t backgroundMade = -1, imageMade = -1;
    for (std::int64_t row = y0; row < y1; ++row) {
        auto* dr = reinterpret_cast<std::uint32_t*>(db.Row(int(dy + row))) + (dx + x0);
        const auto* bBase = reinterpret_cast<const std::uint32_t*>(bg.Bitmap->Row(int(bg.At.y + row / kb))) + bg.At.x;
        const std::uint32_t* iBase =
            im.Bitmap->Argb.get() + std::size_t(im.At.y + row / ki) * std::size_t(im.Bitmap->WidthPx) + im.At.x;
        const std::uint32_t* br = bBase + x0;
        const std::uint32_t* ir = iBase + x0;
        if (kb > 1) {
            if (row / kb != backgroundMade) EnlargeRow(backgroundRow, bBase, x0, count, kb);
            backgroundMade = row / kb;
            br = backgroundRow;
        }
        if (ki > 1) {
            if (row / ki != imageMade) EnlargeRow(imageRow, iBase, x0, count, ki);
            imageMade = row / ki;
            ir = imageRow;
        }
        BlendRow(dr, br, ir, count);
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
    if (!ResolveTarget(dest, &dc, &dt, Access::Write) || !ResolveTarget(src, &sc, &st, Access::Read)) return FALSE;
    // Opaque art is copied; BitBlt also takes care of a copy within one bitmap
    // and of sources at another scale.
    if (!st.Bitmap->Argb) return BitBlt(dest, x, y, widthPx, heightPx, src, srcX, srcY, SRCCOPY);
    if (widthPx <= 0 || heightPx <= 0) return TRUE;

    // Logical pixels to device pixels on each side.
    const int ds = dt.Scale, ss = st.Scale;
    const std::int64_t dx = std::int64_t(x) * ds + dt.Origin.x, dy = std::int64_t(y) * ds + dt.Origin.y;
    const std::int64_t sx = std::int64_t(srcX) * ss + st.Origin.x, sy = std::int64_t(srcY) * ss + st.Origin.y;
    const std::int64_t w = std::int64_t(widthPx) * ds, h = std::int64_t(heightPx) * ds;
    BitmapObject& db = *dt.Bitmap;
    const BitmapObject& sb = *st.Bitmap;
    const bool fast = GetFastPaths() == FastPaths::Enabled && db.Format == PixelFormat::Xrgb8888;
    ColorMapper mapper(db.Format, dc);
    // The source's colours come from its alpha plane, which no blend writes,
    // so a blend within one bitmap needs no copy aside.
    const auto blendRow = [&](std::int64_t dstY, std::int64_t dstX, const std::uint32_t* argb, std::size_t n) {
        std::uint8_t* dr = db.Row(int(dstY));
        if (fast) {
            auto* row = reinterpret_cast<std::uint32_t*>(dr) + dstX;
            BlendRow(row, row, argb, n);
        } else {
            GeneralBlendRow(db, dr, int(dstX), argb, int(n), mapper);
        }
    };
    const std::size_t planeWidth = std::size_t(sb.WidthPx);

    if (ds == ss) {
        std::int64_t x0, x1, y0, y1;
        if (!ClipAxis(dx, sx, w, dt.Clip.left, dt.Clip.right, st.Clip.left, st.Clip.right, &x0, &x1) ||
            !ClipAxis(dy, sy, h, dt.Clip.top, dt.Clip.bottom, st.Clip.top, st.Clip.bottom, &y0, &y1))
            return TRUE;
        NoteTouched(*dc, RECT{int(dx + x0), int(dy + y0), int(dx + x1), int(dy + y1)});
        for (std::int64_t row = y0; row < y1; ++row)
            blendRow(dy + row, dx + x0, sb.Argb.get() + std::size_t(sy + row) * planeWidth + std::size_t(sx + x0),
                     std::size_t(x1 - x0));
        return TRUE;
    }

    // Another scale: each destination device pixel takes the alpha pixel under
    // its centre (1 x art enlarged into a scale-2 context, and back); a pixel
    // whose sample lies outside the source is left as it is.
    const std::int64_t x0 = std::max<std::int64_t>(0, dt.Clip.left - dx);
    const std::int64_t x1 = std::min<std::int64_t>(w, dt.Clip.right - dx);
    const std::int64_t y0 = std::max<std::int64_t>(0, dt.Clip.top - dy);
    const std::int64_t y1 = std::min<std::int64_t>(h, dt.Clip.bottom - dy);
    if (x1 <= x0 || y1 <= y0) return TRUE;
    NoteTouched(*dc, RECT{int(dx + x0), int(dy + y0), int(dx + x1), int(dy + y1)});
    std::vector<std::int64_t> columns;
    std::vector<std::uint32_t> sampled;
    try {
        columns.resize(std::size_t(x1 - x0));
        sampled.resize(std::size_t(x1 - x0));
    } catch (const std::bad_alloc&) {
        return FALSE;
    }
    for (std::int64_t i = x0; i < x1; ++i) {
        const std::int64_t c = sx + SampleOf(i, ss, ds);
        columns[std::size_t(i - x0)] = c >= st.Clip.left && c < st.Clip.right ? c : -1;
    }
    std::int64_t made = -1;
    for (std::int64_t row = y0; row < y1; ++row) {
        const std::int64_t srow = sy + SampleOf(row, ss, ds);
        if (srow < st.Clip.top || srow >= st.Clip.bottom) continue;
        if (srow != made) {
            const std::uint32_t* plane = sb.Argb.get() + std::size_t(srow) * planeWidth;
            for (std::size_t i = 0; i < columns.size(); ++i) sampled[i] = columns[i] < 0 ? 0 : plane[columns[i]];
            made = srow;
        }
        blendRow(dy + row, dx + x0, sampled.data(), sampled.size());
    }
    return TRUE;
}
