// Pixels, brushes, pens, rectangles and lines.
#include <algorithm>
#include <cstdlib>
#include <new>

#include "platform/gdi/ColorMap.h"
#include "platform/gdi/Objects.h"
#include "platform/gdi/PixelAccess.h"
#include "platform/gdi/Raster.h"

using namespace platform;
using namespace platform::gdi;

namespace {

// The right and bottom edges are outside. Coordinates stay 64-bit here so that scaled values are
// compared before anyone narrows them to int.
bool Inside(const RECT& r, std::int64_t x, std::int64_t y) {
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

}  // namespace

COLORREF GetPixel(HDC dc, int x, int y) {
    DcObject* c = nullptr;
    Target t;
    if (!ResolveTarget(dc, &c, &t, Access::Read)) return CLR_INVALID;
    const std::int64_t bx = std::int64_t(x) * t.Scale + t.Origin.x, by = std::int64_t(y) * t.Scale + t.Origin.y;
    if (!Inside(t.Clip, bx, by)) return CLR_INVALID;
    return StoredToColor(t.Bitmap->Format, ReadStored(t.Bitmap->Format, t.Bitmap->Row(int(by)), bx));
}

COLORREF SetPixel(HDC dc, int x, int y, COLORREF color) {
    DcObject* c = nullptr;
    Target t;
    if (!ResolveTarget(dc, &c, &t, Access::Write)) return CLR_INVALID;
    const std::int64_t bx = std::int64_t(x) * t.Scale + t.Origin.x, by = std::int64_t(y) * t.Scale + t.Origin.y;
    if (!Inside(t.Clip, bx, by)) return CLR_INVALID;
    const std::uint32_t stored = ColorToStored(t.Bitmap->Format, color, c);
    for (std::int64_t py = by; py < by + t.Scale; ++py)
        for (std::int64_t px = bx; px < bx + t.Scale; ++px)
            if (Inside(t.Clip, px, py)) WriteStored(t.Bitmap->Format, t.Bitmap->Row(int(py)), px, stored);
    NoteTouched(*c, RECT{int(bx), int(by), int(std::min<std::int64_t>(bx + t.Scale, t.Clip.right)),
                         int(std::min<std::int64_t>(by + t.Scale, t.Clip.bottom))});
    return StoredToColor(t.Bitmap->Format, stored);
}

// Null when memory runs out. Otherwise the handle table takes ownership, and the colour is kept
// without its high byte.
HBRUSH CreateSolidBrush(COLORREF color) {
    std::unique_ptr<BrushObject> b(new (std::nothrow) BrushObject);
    if (!b) return nullptr;
    b->Color = color & 0x00FFFFFF;
    return HBRUSH(Handles().Add(std::move(b)));
}

int FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
    const BrushObject* b = Handles().Get<BrushObject>(brush.Value);
    DcObject* c = nullptr;
    Target t;
    if (!rect || !b || !ResolveTarget(dc, &c, &t, Access::Fill)) return 0;
    const std::int64_t s = t.Scale;
    const std::int64_t left = std::max<std::int64_t>(std::int64_t(rect->left) * s + t.Origin.x, t.Clip.left);
    const std::int64_t right = std::min<std::int64_t>(std::int64_t(rect->right) * s + t.Origin.x, t.Clip.right);
    const std::int64_t top = std::max<std::int64_t>(std::int64_t(rect->top) * s + t.Origin.y, t.Clip.top);
    const std::int64_t bottom = std::min<std::int64_t>(std::int64_t(rect->bottom) * s + t.Origin.y, t.Clip.bottom);
    if (left >= right || top >= bottom) return 1;
    BitmapObject& bm = *t.Bitmap;
    const std::uint32_t stored = ColorToStored(bm.Format, b->Color, c);
    // A solid bitmap filled whole stays solid, of the new colour; any other
    // fill draws into its pixels, its own ones.
    const bool whole = left == 0 && top == 0 && right == bm.WidthPx && bottom == bm.HeightPx;
    if (bm.Solid && whole) {
        bm.SolidValue = stored;
        NoteTouched(*c, RECT{int(left), int(top), int(right), int(bottom)});
        return 1;
    }
    if (!Materialize(bm) || !OwnPixels(bm)) return 0;
    NoteTouched(*c, RECT{int(left), int(top), int(right), int(bottom)});
    const bool fast = GetFastPaths() == FastPaths::Enabled;
    for (std::int64_t y = top; y < bottom; ++y) {
        std::uint8_t* row = bm.Row(int(y));
        if (fast && bm.Format == PixelFormat::Xrgb8888) {
            std::uint32_t* p = reinterpret_cast<std::uint32_t*>(row) + left;
            std::fill(p, p + (right - left), stored);
        } else if (fast) {
            std::fill(row + left, row + right, std::uint8_t(stored));
        } else {
            for (std::int64_t x = left; x < right; ++x) WriteStored(bm.Format, row, x, stored);
        }
    }
    return 1;
}

// Style and width are stored unchecked. LineTo compares the style only with PS_NULL and does not
// read the width.
HPEN CreatePen(int style, int widthPx, COLORREF color) {
    std::unique_ptr<PenObject> p(new (std::nothrow) PenObject);
    if (!p) return nullptr;
    p->Style = style;
    p->WidthPx = widthPx;
    p->Color = color & 0x00FFFFFF;
    return HPEN(Handles().Add(std::move(p)));
}

// Needs only the context, not a drawing target. The position is kept in logical pixels, and the
// old one is handed out before it is overwritten.
BOOL MoveToEx(HDC dc, int x, int y, POINT* previous) {
    DcObject* c = FindDc(dc);
    if (!c) return FALSE;
    if (previous) *previous = c->Position;
    c->Position = {x, y};
    return TRUE;
}

BOOL LineTo(HDC dc, int x, int y) {
    DcObject* c = nullptr;
    Target t;
    if (!ResolveTarget(dc, &c, &t, Access::Write)) return FALSE;
    const PenObject* pen = Handles().Get<PenObject>(c->Pen.Value);
    const POINT from = c->Position;
    c->Position = {x, y};
    if (!pen || pen->Style == PS_NULL) return TRUE;
    // Every pen draws one logical pixel wide (the control uses only such
    // pens): s device pixels across the line at a device scale s.
    BitmapObject& bm = *t.Bitmap;
    const std::uint32_t stored = ColorToStored(bm.Format, pen->Color, c);
    const std::int64_t s = t.Scale;
    // Only the part of the line inside the clip costs anything: a horizontal or
    // vertical line (every border) is cut to the clip directly, and any line
    // whose bounding box misses the clip draws nothing.
    const std::int64_t ox = t.Origin.x, oy = t.Origin.y;
    const std::int64_t x0 = from.x * s + ox, y0 = from.y * s + oy, x1 = std::int64_t(x) * s + ox,
                       y1 = std::int64_t(y) * s + oy;
    if (std::max(x0, x1) + s <= t.Clip.left || std::min(x0, x1) >= t.Clip.right ||
        std::max(y0, y1) + s <= t.Clip.top || std::min(y0, y1) >= t.Clip.bottom)
        return TRUE;
    // The line's bounding box, cut to the clip, holds every pixel it draws.
    NoteTouched(*c, RECT{int(std::max<std::int64_t>(std::min(x0, x1), t.Clip.left)),
                         int(std::max<std::int64_t>(std::min(y0, y1), t.Clip.top)),
                         int(std::min<std::int64_t>(std::max(x0, x1) + s, t.Clip.right)),
                         int(std::min<std::int64_t>(std::max(y0, y1) + s, t.Clip.bottom))});
    if (y0 == y1 || x0 == x1) {
        // The end point is left out: the span is [start, end) in the direction
        // of travel, in whole logical pixels; across it the line is s rows (or
        // columns) thick.
        const bool horizontal = y0 == y1;
        const std::int64_t a = horizontal ? x0 : y0, b = horizontal ? x1 : y1;
        std::int64_t lo = a < b ? a : b + s, hi = a < b ? b : a + s;  // half-open
        lo = std::max<std::int64_t>(lo, horizontal ? t.Clip.left : t.Clip.top);
        hi = std::min<std::int64_t>(hi, horizontal ? t.Clip.right : t.Clip.bottom);
        const std::int64_t across = horizontal ? y0 : x0;
        const std::int64_t acrossLo = std::max<std::int64_t>(across, horizontal ? t.Clip.top : t.Clip.left);
        const std::int64_t acrossHi = std::min<std::int64_t>(across + s, horizontal ? t.Clip.bottom : t.Clip.right);
        // A clip narrower than a logical pixel can leave nothing of the span
        // though its box met the clip (a right-to-left span starts a pixel on).
        if (lo >= hi || acrossLo >= acrossHi) return TRUE;
        if (bm.Format == PixelFormat::Xrgb8888 && GetFastPaths() == FastPaths::Enabled) {
            if (horizontal) {
                for (std::int64_t r = acrossLo; r < acrossHi; ++r) {
                    auto* row = reinterpret_cast<std::uint32_t*>(bm.Row(int(r)));
                    std::fill(row + lo, row + hi, stored);
                }
            } else {
                for (std::int64_t v = lo; v < hi; ++v) {
                    auto* row = reinterpret_cast<std::uint32_t*>(bm.Row(int(v)));
                    std::fill(row + acrossLo, row + acrossHi, stored);
                }
            }
            return TRUE;
        }
        for (std::int64_t v = lo; v < hi; ++v) {
            for (std::int64_t w = across; w < across + s; ++w) {
                const std::int64_t bx = horizontal ? v : w, by = horizontal ? w : v;
                if (Inside(t.Clip, bx, by)) WriteStored(bm.Format, bm.Row(int(by)), bx, stored);
            }
        }
        return TRUE;
    }
    // Bresenham in device pixels from the start point, leaving out the end
    // point; each point is a run of s pixels across the line's main direction,
    // so the line is s device pixels thick and steps at device resolution.
    std::int64_t px = x0 - ox, py = y0 - oy;
    const std::int64_t ex = x1 - ox, ey = y1 - oy;
    const std::int64_t dx = std::llabs(ex - px), dy = -std::llabs(ey - py);
    const bool mostlyAcross = dx >= -dy;
    const int stepX = px < ex ? 1 : -1, stepY = py < ey ? 1 : -1;
    std::int64_t err = dx + dy;
    while (px != ex || py != ey) {
        for (std::int64_t k = 0; k < s; ++k) {
            const std::int64_t bx = px + ox + (mostlyAcross ? 0 : k), by = py + oy + (mostlyAcross ? k : 0);
            if (Inside(t.Clip, bx, by)) WriteStored(bm.Format, bm.Row(int(by)), bx, stored);
        }
        const std::int64_t e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            px += stepX;
        }
        if (e2 <= dx) {
            err += dx;
            py += stepY;
        }
    }
    return TRUE;
}
