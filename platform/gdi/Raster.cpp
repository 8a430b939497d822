// BitBlt and StretchBlt: clipping, the operator table, the general pixel loop
// and the fast row loops.
#include "platform/gdi/Raster.h"


#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "platform/gdi/ColorMap.h"
#include "platform/gdi/Objects.h"
#include "platform/gdi/PixelAccess.h"

namespace platform::gdi {

namespace {

FastPaths FastPathMode = FastPaths::Enabled;

enum class RopOp { Copy, Invert, And };

struct RopEntry {
    DWORD Code;
    RopOp Op;
    std::uint32_t (*Apply)(std::uint32_t dst, std::uint32_t src);
};

//  code        operator        each destination bit becomes
constexpr RopEntry RopTable[] = {
    {SRCCOPY, RopOp::Copy, [](std::uint32_t, std::uint32_t s) { return s; }},
    {SRCINVERT, RopOp::Invert, [](std::uint32_t d, std::uint32_t s) { return d ^ s; }},
    {SRCAND, RopOp::And, [](std::uint32_t d, std::uint32_t s) { return d & s; }},
};

const RopEntry* FindRop(DWORD code) {
    for (const RopEntry& r : RopTable)
        if (r.Code == code) return &r;
    return nullptr;
}

// A source of pixels: a bitmap's rows, or a snapshot of them.
struct Source {
    const std::uint8_t* Base;  // the pixel at (X, Y)
    int PitchBytes;
    PixelFormat Format;
};

struct Dest {
    std::uint8_t* Base;  // the pixel at (X, Y)
    int PitchBytes;
    PixelFormat Format;
};

void GeneralRows(const Dest& d, const Source& s, int widthPx, int heightPx, const RopEntry& rop,
                 const DcObject* destDc) {
    ColorMapper mapper(d.Format, destDc);
    for (int row = 0; row < heightPx; ++row) {
        std::uint8_t* dr = d.Base + std::ptrdiff_t(row) * d.PitchBytes;
        const std::uint8_t* sr = s.Base + std::ptrdiff_t(row) * s.PitchBytes;
        for (int i = 0; i < widthPx; ++i) {
            std::uint32_t sv = ReadStored(s.Format, sr, i);
            if (s.Format != d.Format) sv = mapper.Map(StoredToColor(s.Format, sv));
            WriteStored(d.Format, dr, i, rop.Apply(ReadStored(d.Format, dr, i), sv));
        }
    }
}

void FastRows(const Dest& d, const Source& s, int widthPx, int heightPx, RopOp op) {
    std::size_t bytes = std::size_t(widthPx) * BytesPerPixel(d.Format);
    // Rows that lie end to end in both bitmaps are one run.
    if (std::size_t(d.PitchBytes) == bytes && std::size_t(s.PitchBytes) == bytes) {
        bytes *= std::size_t(heightPx);
        heightPx = 1;
    }
    for (int row = 0; row < heightPx; ++row) {
        std::uint8_t* dr = d.Base + std::ptrdiff_t(row) * d.PitchBytes;
        const std::uint8_t* sr = s.Base + std::ptrdiff_t(row) * s.PitchBytes;
        switch (op) {
        case RopOp::Copy: std::memcpy(dr, sr, bytes); break;
        case RopOp::Invert: XorRow(dr, sr, bytes); break;
        case RopOp::And: AndRow(dr, sr, bytes); break;
        }
    }
}

// Clips one axis of a transfer to the destination and source ranges; false
// when nothing is left. lo and hi are offsets into the requested extent.
bool ClipAxis(std::int64_t dst, std::int64_t src, std::int64_t extent, std::int64_t dLo, std::int64_t dHi,
              std::int64_t sLo, std::int64_t sHi, std::int64_t* lo, std::int64_t* hi) {
    *lo = std::max({std::int64_t(0), dLo - dst, sLo - src});
    *hi = std::min({extent, dHi - dst, sHi - src});
    return *hi > *lo;
}

bool Overlaps(const BitmapObject* a, const BitmapObject* b) { return a == b; }

// Copies a rectangle of a bitmap aside, so that a transfer within one bitmap
// reads the pixels as they were before it began.
bool Snapshot(const BitmapObject& b, int x, int y, int widthPx, int heightPx, std::vector<std::uint8_t>* store,
              Source* source) {
    const std::size_t rowBytes = std::size_t(widthPx) * BytesPerPixel(b.Format);
    try {
        store->resize(rowBytes * std::size_t(heightPx));
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (int row = 0; row < heightPx; ++row)
        std::memcpy(store->data() + row * rowBytes, b.Row(y + row) + std::size_t(x) * BytesPerPixel(b.Format),
                    rowBytes);
    *source = {store->data(), int(rowBytes), b.Format};
    return true;
}

}  // namespace

void SetFastPaths(FastPaths mode) { FastPathMode = mode; }
FastPaths GetFastPaths() { return FastPathMode; }


TESSEL_ROW_CLONES
void XorRow(std::uint8_t* __restrict dst, const std::uint8_t* __restrict src, std::size_t bytes) {
    for (std::size_t i = 0; i < bytes; ++i) dst[i] ^= src[i];
}

TESSEL_ROW_CLONES
void AndRow(std::uint8_t* __restrict dst, const std::uint8_t* __restrict src, std::size_t bytes) {
    for (std::size_t i = 0; i < bytes; ++i) dst[i] &= src[i];
}

TESSEL_ROW_CLONES
void MaskedRow(std::uint8_t* __restrict dst, const std::uint8_t* __restrict background,
               const std::uint8_t* __restrict image, const std::uint8_t* __restrict mask, std::size_t bytes) {
    for (std::size_t i = 0; i < bytes; ++i) dst[i] = std::uint8_t(((background[i] ^ image[i]) & mask[i]) ^ image[i]);
}

namespace {

// A source rectangle (logical pixels) of a memory context, when it lies wholly
// inside the bitmap; with its scale, so that a caller can enlarge it.
struct ScaledSource {
    Source Pixels;
    int Scale = 1;
};

bool WholeSource(HDC dc, int x, int y, int widthPx, int heightPx, const BitmapObject** bitmap,
                 ScaledSource* source) {
    DcObject* context = nullptr;
    Target t;
    if (!ResolveTarget(dc, &context, &t, Access::Read)) return false;
    const std::int64_t s = t.Scale;
    const std::int64_t sx = std::int64_t(x) * s + t.Origin.x, sy = std::int64_t(y) * s + t.Origin.y;
    if (sx < t.Clip.left || sy < t.Clip.top || sx + widthPx * s > t.Clip.right || sy + heightPx * s > t.Clip.bottom)
        return false;
    *bitmap = t.Bitmap;
    source->Pixels = {t.Bitmap->Row(int(sy)) + std::size_t(sx) * BytesPerPixel(t.Bitmap->Format),
                      t.Bitmap->PitchBytes, t.Bitmap->Format};
    source->Scale = t.Scale;
    return true;
}

// Rows of a source of ratio k (destination scale over its own) at the
// destination's resolution, from device column `first` on, `count` pixels:
// the source's own row where k is 1, else each of its pixels repeated k times
// into a scratch row, made once for the k device rows that share it.
class EnlargedRows {
public:
    EnlargedRows(const ScaledSource& s, int k, std::int64_t first, std::size_t count, int bpp, std::uint8_t* scratch)
        : S(s), K(k), First(first), Count(count), Bpp(bpp), Scratch(scratch) {}

    const std::uint8_t* Row(std::int64_t row) {
        // Sources at the destination's scale (every one at scale 1) are read
        // in place, without a division a row.
        if (K == 1) return S.Pixels.Base + std::ptrdiff_t(row) * S.Pixels.PitchBytes + std::size_t(First) * Bpp;
        const std::uint8_t* base = S.Pixels.Base + std::ptrdiff_t(row / K) * S.Pixels.PitchBytes;
        if (row / K == Made) return Scratch;
        Made = row / K;
        if (Bpp == 4)
            EnlargeRow(reinterpret_cast<std::uint32_t*>(Scratch), reinterpret_cast<const std::uint32_t*>(base), First,
                       Count, K);
        else
            EnlargeRow(Scratch, base, First, Count, K);
        return Scratch;
    }

private:
    const ScaledSource& S;
    int K;
    std::int64_t First;
    std::size_t Count;
    int Bpp;
    std::uint8_t* Scratch;
    std::int64_t Made = -1;
};

}  // namespace

BOOL ComposeMaskedOnePass(HDC dest, int x, int y, int widthPx, int heightPx, HDC background, int backgroundX,
                          int backgroundY, HDC image, int imageX, int imageY, HDC mask, int maskX, int maskY) {
    if (FastPathMode != FastPaths::Enabled || widthPx <= 0 || heightPx <= 0) return FALSE;
    DcObject* dc = nullptr;
    Target dt;
    if (!ResolveTarget(dest, &dc, &dt, Access::Write)) return FALSE;
    const BitmapObject *bb = nullptr, *ib = nullptr, *mb = nullptr;
    ScaledSource bs, is, ms;
    if (!WholeSource(background, backgroundX, backgroundY, widthPx, heightPx, &bb, &bs) ||
        !WholeSource(image, imageX, imageY, widthPx, heightPx, &ib, &is) ||
        !WholeSource(mask, maskX, maskY, widthPx, heightPx, &mb, &ms))
        return FALSE;
    BitmapObject& db = *dt.Bitmap;
    if (&db == bb || &db == ib || &db == mb) return FALSE;
    if (bs.Pixels.Format != db.Format || is.Pixels.Format != db.Format || ms.Pixels.Format != db.Format) return FALSE;
    // A source of a lower scale that divides the destination's is enlarged on
    // the way, row by row (1 x art composed into a scale-2 window); any other
    // mixture takes the four passes.
    const int d = dt.Scale;
    if (d % bs.Scale != 0 || d % is.Scale != 0 || d % ms.Scale != 0) return FALSE;
    const int kb = d / bs.Scale, ki = d / is.Scale, km = d / ms.Scale;

    // The copy to dest clips to dest alone; each pixel's result stands on its own.
    const std::int64_t w = std::int64_t(widthPx) * d, h = std::int64_t(heightPx) * d;
    const std::int64_t dx = std::int64_t(x) * d + dt.Origin.x, dy = std::int64_t(y) * d + dt.Origin.y;
    const std::int64_t x0 = std::max<std::int64_t>(0, dt.Clip.left - dx);
    const std::int64_t x1 = std::min<std::int64_t>(w, dt.Clip.right - dx);
    const std::int64_t y0 = std::max<std::int64_t>(0, dt.Clip.top - dy);
    const std::int64_t y1 = std::min<std::int64_t>(h, dt.Clip.bottom - dy);
    if (x1 <= x0 || y1 <= y0) return TRUE;
    NoteTouched(*dc, RECT{int(dx + x0), int(dy + y0), int(dx + x1), int(dy + y1)});
    const int bpp = BytesPerPixel(db.Format);
    const std::size_t count = std::size_t(x1 - x0);
    const std::size_t bytes = count * bpp;
    std::vector<std::uint8_t> scratch;
    if (kb > 1 || ki > 1 || km > 1) {
        try {
            scratch.resize(bytes * 3);
        } catch (const std::bad_alloc&) {
            return FALSE;
        }
    }
    // No scratch at all when every source is at the destination's scale.
    auto part = [&](std::size_t k) { return scratch.empty() ? nullptr : scratch.data() + k * bytes; };
    EnlargedRows backgroundRows(bs, kb, x0, count, bpp, part(0)), imageRows(is, ki, x0, count, bpp, part(1)),
        maskRows(ms, km, x0, count, bpp, part(2));
    for (std::int64_t row = y0; row < y1; ++row) {
        std::uint8_t* dr = db.Row(int(dy + row)) + std::size_t(dx + x0) * bpp;
        MaskedRow(dr, backgroundRows.Row(row), imageRows.Row(row), maskRows.Row(row), bytes);
    }
    return TRUE;
}

}  // namespace platform::gdi

using namespace platform;
using namespace platform::gdi;

namespace {

// The pixels a transfer reads and writes, as ResolveTarget gives them for
// Access::Read and Access::Write.
bool ReadyPixels(const Target& dt, const Target& st) {
    return Materialize(*dt.Bitmap) && OwnPixels(*dt.Bitmap) && Materialize(*st.Bitmap);
}

// Every pixel of a rectangle of b set to one stored value.
void FillStored(BitmapObject& b, int x, int y, int widthPx, int heightPx, std::uint32_t stored) {
    for (int row = y; row < y + heightPx; ++row) {
        std::uint8_t* at = b.Row(row) + std::size_t(x) * BytesPerPixel(b.Format);
        if (b.Format == PixelFormat::Xrgb8888)
            std::fill_n(reinterpret_cast<std::uint32_t*>(at), widthPx, stored);
        else
            std::memset(at, int(stored & 0xFF), std::size_t(widthPx));
    }
}

// A transfer of widthPx x heightPx device pixels from (sx, sy) of the source's
// bitmap to (dx, dy) of the destination's, both already past their origins.
// The targets come resolved for Access::Fill and Access::Shape: the pixels
// are seen to here, once it is known what the transfer covers. A solid
// source copied is a fill of its one value (a solid destination covered
// whole stays solid), and a destination copied over whole is given pixels
// without first writing its own value into them.
BOOL DeviceBlt(DcObject* dc, const Target& dt, const Target& st, std::int64_t dx, std::int64_t dy,
               std::int64_t widthPx, std::int64_t heightPx, std::int64_t sx, std::int64_t sy, const RopEntry& rop) {
    std::int64_t x0, x1, y0, y1;
    if (!ClipAxis(dx, sx, widthPx, dt.Clip.left, dt.Clip.right, st.Clip.left, st.Clip.right, &x0, &x1) ||
        !ClipAxis(dy, sy, heightPx, dt.Clip.top, dt.Clip.bottom, st.Clip.top, st.Clip.bottom, &y0, &y1))
        return TRUE;

    BitmapObject& db = *dt.Bitmap;
    BitmapObject& sb = *st.Bitmap;
    const int w = int(x1 - x0), h = int(y1 - y0);
    const int dstX = int(dx + x0), dstY = int(dy + y0), srcPx = int(sx + x0), srcPy = int(sy + y0);
    const bool fast = FastPathMode == FastPaths::Enabled;
    const bool copy = rop.Op == RopOp::Copy;
    const bool whole = dstX == 0 && dstY == 0 && w == db.WidthPx && h == db.HeightPx;
    if (fast && copy && sb.Solid) {
        const std::uint32_t stored =
            sb.Format == db.Format ? sb.SolidValue
                                   : ColorMapper(db.Format, dc).Map(StoredToColor(sb.Format, sb.SolidValue));
        if (db.Solid && whole) {
            db.SolidValue = stored;
        } else {
            if (!Materialize(db) || !OwnPixels(db)) return FALSE;
            FillStored(db, dstX, dstY, w, h, stored);
        }
        NoteTouched(*dc, RECT{dstX, dstY, dstX + w, dstY + h});
        return TRUE;
    }
    if (!Materialize(sb) || !Materialize(db, fast && copy && whole ? Contents::Overwritten : Contents::Kept) ||
        !OwnPixels(db))
        return FALSE;
    NoteTouched(*dc, RECT{dstX, dstY, dstX + w, dstY + h});

    std::vector<std::uint8_t> store;
    Source source{sb.Row(srcPy) + std::size_t(srcPx) * BytesPerPixel(sb.Format), sb.PitchBytes, sb.Format};
    if (Overlaps(&db, &sb) && !Snapshot(sb, srcPx, srcPy, w, h, &store, &source)) return FALSE;
    const Dest d{db.Row(dstY) + std::size_t(dstX) * BytesPerPixel(db.Format), db.PitchBytes, db.Format};

    if (FastPathMode == FastPaths::Enabled && d.Format == source.Format)
        FastRows(d, source, w, h, rop.Op);
    else
        GeneralRows(d, source, w, h, rop, dc);
    return TRUE;
}

// The same from a source rectangle of another size, each destination pixel
// taking the source pixel under its centre; this is how art of one device
// scale reaches a bitmap of another. A row that samples the same source row as
// the row above it is, for a copy, that row again.
BOOL DeviceStretch(DcObject* dc, const Target& dt, const Target& st, std::int64_t dx, std::int64_t dy,
                   std::int64_t widthPx, std::int64_t heightPx, std::int64_t sx, std::int64_t sy,
                   std::int64_t srcWidthPx, std::int64_t srcHeightPx, const RopEntry& rop) {
    if (widthPx == srcWidthPx && heightPx == srcHeightPx)
        return DeviceBlt(dc, dt, st, dx, dy, widthPx, heightPx, sx, sy, rop);
    const std::int64_t x0 = std::max<std::int64_t>(0, dt.Clip.left - dx);
    const std::int64_t x1 = std::min<std::int64_t>(widthPx, dt.Clip.right - dx);
    const std::int64_t y0 = std::max<std::int64_t>(0, dt.Clip.top - dy);
    const std::int64_t y1 = std::min<std::int64_t>(heightPx, dt.Clip.bottom - dy);
    if (x1 <= x0 || y1 <= y0) return TRUE;
    NoteTouched(*dc, RECT{int(dx + x0), int(dy + y0), int(dx + x1), int(dy + y1)});

    std::vector<std::int32_t> columns;
    try {
        columns.resize(std::size_t(x1 - x0));
    } catch (const std::bad_alloc&) {
        return FALSE;
    }
    bool everyColumn = true;
    for (std::int64_t i = x0; i < x1; ++i) {
        const std::int64_t c = sx + (2 * i + 1) * srcWidthPx / (2 * widthPx);
        const bool inside = c >= st.Clip.left && c < st.Clip.right;
        columns[std::size_t(i - x0)] = inside ? std::int32_t(c) : -1;
        everyColumn = everyColumn && inside;
    }

    BitmapObject& db = *dt.Bitmap;
    const BitmapObject& sbOriginal = *st.Bitmap;
    // A stretch within one bitmap reads from a copy of the whole source bitmap.
    std::vector<std::uint8_t> store;
    const std::uint8_t* sBase = sbOriginal.Pixels.get();
    if (Overlaps(&db, &sbOriginal)) {
        try {
            store.assign(sBase, sBase + std::size_t(sbOriginal.PitchBytes) * sbOriginal.HeightPx);
        } catch (const std::bad_alloc&) {
            return FALSE;
        }
        sBase = store.data();
    }
    const bool fast = FastPathMode == FastPaths::Enabled && rop.Op == RopOp::Copy &&
                      sbOriginal.Format == db.Format && everyColumn;
    const int bpp = BytesPerPixel(db.Format);
    const std::size_t rowBytes = std::size_t(x1 - x0) * bpp;
    ColorMapper mapper(db.Format, dc);
    std::int64_t lastRow = -1;
    const std::uint8_t* lastDest = nullptr;
    for (std::int64_t j = y0; j < y1; ++j) {
        const std::int64_t srow = sy + (2 * j + 1) * srcHeightPx / (2 * heightPx);
        if (srow < st.Clip.top || srow >= st.Clip.bottom) continue;
        const std::uint8_t* sr = sBase + std::size_t(srow) * sbOriginal.PitchBytes;
        std::uint8_t* dr = db.Row(int(dy + j));
        if (fast) {
            std::uint8_t* to = dr + std::size_t(dx + x0) * bpp;
            if (srow == lastRow) {
                std::memcpy(to, lastDest, rowBytes);
            } else if (bpp == 4) {
                auto* out = reinterpret_cast<std::uint32_t*>(to);
                const auto* in = reinterpret_cast<const std::uint32_t*>(sr);
                for (std::size_t i = 0; i < columns.size(); ++i) out[i] = in[columns[i]];
            } else {
                for (std::size_t i = 0; i < columns.size(); ++i) to[i] = sr[columns[i]];
            }
            lastRow = srow;
            lastDest = to;
            continue;
        }
        for (std::int64_t i = x0; i < x1; ++i) {
            const std::int32_t c = columns[std::size_t(i - x0)];
            if (c < 0) continue;
            std::uint32_t sv = ReadStored(sbOriginal.Format, sr, c);
            if (sbOriginal.Format != db.Format) sv = mapper.Map(StoredToColor(sbOriginal.Format, sv));
            const std::int64_t di = dx + i;
            WriteStored(db.Format, dr, di, rop.Apply(ReadStored(db.Format, dr, di), sv));
        }
    }
    return TRUE;
}

}  // namespace

BOOL BitBlt(HDC dest, int x, int y, int widthPx, int heightPx, HDC src, int srcX, int srcY, DWORD rop) {
    const RopEntry* r = FindRop(rop);
    if (!r) return FALSE;
    DcObject* dc = nullptr;
    DcObject* sc = nullptr;
    Target dt, st;
    // DeviceBlt sees to the pixels of both sides itself.
    if (!ResolveTarget(dest, &dc, &dt, Access::Fill) || !ResolveTarget(src, &sc, &st, Access::Shape)) return FALSE;
    if (widthPx <= 0 || heightPx <= 0) return TRUE;
    // Logical pixels to device pixels on each side.
    const std::int64_t ds = dt.Scale, ss = st.Scale;
    const std::int64_t dx = std::int64_t(x) * ds + dt.Origin.x, dy = std::int64_t(y) * ds + dt.Origin.y;
    const std::int64_t sx = std::int64_t(srcX) * ss + st.Origin.x, sy = std::int64_t(srcY) * ss + st.Origin.y;
    if (ds == ss) return DeviceBlt(dc, dt, st, dx, dy, widthPx * ds, heightPx * ds, sx, sy, *r);
    if (!ReadyPixels(dt, st)) return FALSE;
    return DeviceStretch(dc, dt, st, dx, dy, widthPx * ds, heightPx * ds, sx, sy, widthPx * ss, heightPx * ss, *r);
}

BOOL StretchBlt(HDC dest, int x, int y, int widthPx, int heightPx, HDC src, int srcX, int srcY, int srcWidthPx,
                int srcHeightPx, DWORD rop) {
    const RopEntry* r = FindRop(rop);
    if (!r) return FALSE;
    DcObject* dc = nullptr;
    DcObject* sc = nullptr;
    Target dt, st;
    if (!ResolveTarget(dest, &dc, &dt, Access::Write) || !ResolveTarget(src, &sc, &st, Access::Read)) return FALSE;
    if (widthPx == srcWidthPx && heightPx == srcHeightPx && dt.Scale == st.Scale)
        return BitBlt(dest, x, y, widthPx, heightPx, src, srcX, srcY, rop);
    // Mirroring through negative extents is not supported.
    if (widthPx < 0 || heightPx < 0 || srcWidthPx < 0 || srcHeightPx < 0) return FALSE;
    if (widthPx == 0 || heightPx == 0 || srcWidthPx == 0 || srcHeightPx == 0) return TRUE;
    const std::int64_t ds = dt.Scale, ss = st.Scale;
    return DeviceStretch(dc, dt, st, std::int64_t(x) * ds + dt.Origin.x, std::int64_t(y) * ds + dt.Origin.y,
                         widthPx * ds, heightPx * ds, std::int64_t(srcX) * ss + st.Origin.x,
                         std::int64_t(srcY) * ss + st.Origin.y, srcWidthPx * ss, srcHeightPx * ss, *r);
}
