// Text: extents, the text attributes of a context and TextOutA.
//
// Glyphs come from the font's face instance as 8-bit coverage. On Xrgb8888 they
// are blended onto the destination in the text colour; an Indexed8 pixel takes
// the text colour where the coverage reaches one half, since blending would
// need colours the palette lacks.
#include <algorithm>

#include "platform/gdi/ColorMap.h"
#include "platform/gdi/Font.h"
#include "platform/gdi/Objects.h"
#include "platform/gdi/PixelAccess.h"
#include "platform/gdi/Raster.h"

using namespace platform;
using namespace platform::gdi;

namespace {

constexpr UINT GdiError = GDI_ERROR;
constexpr UINT HorizontalAlignMask = TA_CENTER | TA_RIGHT;  // bits 1 and 2
constexpr UINT VerticalAlignMask = 24;                      // TA_BOTTOM and TA_BASELINE
constexpr UINT TaBottom = TA_BOTTOM;
constexpr UINT TaBaseline = TA_BASELINE;

FaceInstance* FaceOf(const DcObject& c) { return InstanceOf(c.Font); }

int WidthOf(FaceInstance& face, const char* text, int length) {
    int width = 0;
    for (int i = 0; i < length; ++i) width += face.Glyph(std::uint8_t(text[i])).AdvancePx;
    return width;
}

// d + (c - d) * a / 255 for each channel of two Xrgb8888 values, rounded; red
// and blue share one multiply, being 16 bits apart.
inline std::uint32_t Blend(std::uint32_t d, std::uint32_t c, std::uint32_t a) {
    const std::uint32_t ia = 255 - a;
    std::uint32_t rb = (d & 0x00FF00FF) * ia + (c & 0x00FF00FF) * a + 0x00800080;
    rb = ((rb + ((rb >> 8) & 0x00FF00FF)) >> 8) & 0x00FF00FF;
    std::uint32_t g = ((d >> 8) & 0xFF) * ia + ((c >> 8) & 0xFF) * a + 0x80;
    g = (g + (g >> 8)) >> 8;
    return rb | (g << 8);
}

// One row of a glyph blended in the text colour. Blend leaves the pixel as it
// is at coverage 0 and gives the colour at 255, so the row needs no branch and
// the compiler can widen it. Glyph rows are short, so it is inlined rather
// than dispatched by instruction set.
inline void BlendRow(std::uint32_t* __restrict px, const std::uint8_t* __restrict cov, std::size_t count,
              std::uint32_t stored) {
    for (std::size_t x = 0; x < count; ++x) px[x] = Blend(px[x], stored, cov[x]);
}

void DrawGlyph(const GlyphImage& g, BitmapObject& b, const RECT& clip, std::int64_t penX, std::int64_t baseline,
               std::uint32_t stored) {
    const std::int64_t gx = penX + g.LeftPx, gy = baseline - g.TopPx;
    const std::int64_t x0 = std::max<std::int64_t>(gx, clip.left), x1 = std::min<std::int64_t>(gx + g.WidthPx, clip.right);
    const std::int64_t y0 = std::max<std::int64_t>(gy, clip.top), y1 = std::min<std::int64_t>(gy + g.HeightPx, clip.bottom);
    if (x0 >= x1 || y0 >= y1) return;
    for (std::int64_t y = y0; y < y1; ++y) {
        const std::uint8_t* cov = g.Coverage.data() + std::size_t(y - gy) * g.WidthPx - gx;
        std::uint8_t* row = b.Row(int(y));
        if (b.Format == PixelFormat::Indexed8) {
            for (std::int64_t x = x0; x < x1; ++x)
                if (cov[x] >= 128) row[x] = std::uint8_t(stored);
            continue;
        }
        auto* px = reinterpret_cast<std::uint32_t*>(row);
        if (GetFastPaths() == FastPaths::Enabled) {
            BlendRow(px + x0, cov + x0, std::size_t(x1 - x0), stored);
            continue;
        }
        for (std::int64_t x = x0; x < x1; ++x) {
            const int a = cov[x];
            if (a == 0) continue;
            if (a == 255) {
                px[x] = stored;
                continue;
            }
            px[x] = Blend(px[x], stored, std::uint32_t(a));
        }
    }
}

}  // namespace

BOOL GetTextExtentPointA(HDC dc, LPCSTR text, int length, SIZE* size) {
    DcObject* c = FindDc(dc);
    if (!c || !size || length < 0 || (!text && length > 0)) return FALSE;
    FaceInstance* face = FaceOf(*c);
    if (!face) return FALSE;
    size->cx = WidthOf(*face, text, length);
    size->cy = face->CellHeightPx();
    return TRUE;
}

int SetBkMode(HDC dc, int mode) {
    DcObject* c = FindDc(dc);
    if (!c || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
    const int previous = c->BkMode;
    c->BkMode = mode;
    return previous;
}

COLORREF SetBkColor(HDC dc, COLORREF color) {
    DcObject* c = FindDc(dc);
    if (!c) return CLR_INVALID;
    const COLORREF previous = c->BkColor;
    c->BkColor = color & 0x00FFFFFF;
    return previous;
}

UINT SetTextAlign(HDC dc, UINT align) {
    DcObject* c = FindDc(dc);
    if (!c) return GdiError;
    const UINT previous = c->TextAlign;
    c->TextAlign = align;
    return previous;
}

COLORREF SetTextColor(HDC dc, COLORREF color) {
    DcObject* c = FindDc(dc);
    if (!c) return CLR_INVALID;
    const COLORREF previous = c->TextColor;
    c->TextColor = color & 0x00FFFFFF;
    return previous;
}

BOOL TextOutA(HDC dc, int x, int y, LPCSTR text, int length) {
    DcObject* c = nullptr;
    Target t;
    if (!ResolveTarget(dc, &c, &t) || length < 0 || (!text && length > 0)) return FALSE;
    FaceInstance* face = FaceOf(*c);
    if (!face) return FALSE;
    const int width = WidthOf(*face, text, length);
    std::int64_t left = std::int64_t(x) + t.Origin.x;
    switch (c->TextAlign & HorizontalAlignMask) {
    case TA_CENTER: left -= width / 2; break;
    case TA_RIGHT: left -= width; break;
    default: break;
    }
    std::int64_t top = std::int64_t(y) + t.Origin.y;
    switch (c->TextAlign & VerticalAlignMask) {
    case TaBaseline: top -= face->AscentPx(); break;
    case TaBottom: top -= face->CellHeightPx(); break;
    default: break;
    }
    BitmapObject& b = *t.Bitmap;
    if (c->BkMode == OPAQUE) {
        const std::uint32_t bk = ColorToStored(b.Format, c->BkColor, c);
        const std::int64_t x0 = std::max<std::int64_t>(left, t.Clip.left), x1 = std::min<std::int64_t>(left + width, t.Clip.right);
        const std::int64_t y0 = std::max<std::int64_t>(top, t.Clip.top);
        const std::int64_t y1 = std::min<std::int64_t>(top + face->CellHeightPx(), t.Clip.bottom);
        for (std::int64_t yy = y0; yy < y1; ++yy)
            for (std::int64_t xx = x0; xx < x1; ++xx) WriteStored(b.Format, b.Row(int(yy)), xx, bk);
    }
    const std::uint32_t stored = ColorToStored(b.Format, c->TextColor, c);
    const std::int64_t baseline = top + face->AscentPx();
    std::int64_t pen = left;
    for (int i = 0; i < length; ++i) {
        const GlyphImage& g = face->Glyph(std::uint8_t(text[i]));
        if (!g.Coverage.empty()) DrawGlyph(g, b, t.Clip, pen, baseline, stored);
        pen += g.AdvancePx;
    }
    return TRUE;
}
