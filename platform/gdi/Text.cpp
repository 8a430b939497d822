// Text: extents, the text attributes of a context and TextOutA.
//
// Glyphs come from the font's face instance as 8-bit coverage (with the fast
// paths, a string's glyphs come as one run). On Xrgb8888 they are blended onto
// the destination in the text colour; an Indexed8 pixel takes
// the text colour where the coverage reaches one half, since blending would
// need colours the palette lacks.
#include <algorithm>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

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

// One row of coverage blended in the text colour; a pixel at coverage 0 stays
// as it is. Several pixels at a time in 16-bit lanes, which hold every
// intermediate of Blend exactly, so the integers are Blend's: eight with AVX2
// where the processor has it, then four with SSE2, then one by one.
#if defined(__x86_64__)
__attribute__((target("avx2"), always_inline)) inline __m256i BlendLanes(__m256i d16, __m256i a16, __m256i color) {
    const __m256i t = _mm256_add_epi16(_mm256_add_epi16(_mm256_mullo_epi16(d16, _mm256_sub_epi16(_mm256_set1_epi16(255), a16)),
                                                        _mm256_mullo_epi16(color, a16)),
                                       _mm256_set1_epi16(128));
    return _mm256_srli_epi16(_mm256_add_epi16(t, _mm256_srli_epi16(t, 8)), 8);
}

__attribute__((target("avx2"))) std::size_t BlendEights(std::uint32_t* __restrict px,
                                                         const std::uint8_t* __restrict cov, std::size_t count,
                                                         std::uint32_t stored) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i color = _mm256_cvtepu8_epi16(_mm_set1_epi32(int(stored)));
    const __m256i channels = _mm256_set1_epi32(0x00FFFFFF);
    // Coverage byte k of the eight to bytes 4k to 4k + 3 (each half of the
    // register shuffles its own copy of the eight).
    const __m256i spread = _mm256_setr_epi8(0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 6,
                                            6, 6, 6, 7, 7, 7, 7);
    std::size_t x = 0;
    for (; x + 8 <= count; x += 8) {
        std::uint64_t eight;
        std::memcpy(&eight, cov + x, 8);
        if (eight == 0) continue;
        const __m256i a = _mm256_shuffle_epi8(_mm256_set1_epi64x(std::int64_t(eight)), spread);
        const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(px + x));
        const __m256i low = BlendLanes(_mm256_cvtepu8_epi16(_mm256_castsi256_si128(d)),
                                       _mm256_cvtepu8_epi16(_mm256_castsi256_si128(a)), color);
        const __m256i high = BlendLanes(_mm256_cvtepu8_epi16(_mm256_extracti128_si256(d, 1)),
                                        _mm256_cvtepu8_epi16(_mm256_extracti128_si256(a, 1)), color);
        // The pack interleaves the halves' quarters; the permute puts them back.
        __m256i r = _mm256_permute4x64_epi64(_mm256_packus_epi16(low, high), 0xD8);
        r = _mm256_and_si256(r, channels);
        r = _mm256_blendv_epi8(r, d, _mm256_cmpeq_epi32(a, zero));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(px + x), r);
    }
    return x;
}

// Read at load time, before the processor model may have been filled in for
// this library: hence the explicit init.
const bool HasAvx2 = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}();
#endif

inline void BlendRow(std::uint32_t* __restrict px, const std::uint8_t* __restrict cov, std::size_t count,
                     std::uint32_t stored) {
    std::size_t x = 0;
#if defined(__x86_64__)
    if (HasAvx2 && count >= 8) x = BlendEights(px, cov, count, stored);
#endif
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i color = _mm_unpacklo_epi8(_mm_set1_epi32(int(stored)), zero);
    const __m128i full = _mm_set1_epi16(255), half = _mm_set1_epi16(128);
    const __m128i channels = _mm_set1_epi32(0x00FFFFFF);
    auto blend = [&](__m128i d16, __m128i a16) {
        const __m128i t = _mm_add_epi16(
            _mm_add_epi16(_mm_mullo_epi16(d16, _mm_sub_epi16(full, a16)), _mm_mullo_epi16(color, a16)), half);
        return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
    };
    for (; x + 4 <= count; x += 4) {
        std::uint32_t four;
        std::memcpy(&four, cov + x, 4);
        if (four == 0) continue;
        __m128i a = _mm_cvtsi32_si128(int(four));
        a = _mm_unpacklo_epi8(a, a);
        a = _mm_unpacklo_epi16(a, a);  // each pixel's coverage in its four bytes
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(px + x));
        __m128i r = _mm_packus_epi16(blend(_mm_unpacklo_epi8(d, zero), _mm_unpacklo_epi8(a, zero)),
                                     blend(_mm_unpackhi_epi8(d, zero), _mm_unpackhi_epi8(a, zero)));
        r = _mm_and_si128(r, channels);
        const __m128i bare = _mm_cmpeq_epi32(a, zero);
        r = _mm_or_si128(_mm_and_si128(bare, d), _mm_andnot_si128(bare, r));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(px + x), r);
    }
#endif
    for (; x < count; ++x)
        if (cov[x] != 0) px[x] = Blend(px[x], stored, cov[x]);
}

// A glyph (or a string's run) drawn with its origin at the pen on the baseline,
// clipped. The general path goes pixel by pixel; the fast one by rows.
void DrawGlyph(const GlyphImage& g, BitmapObject& b, const RECT& clip, std::int64_t penX, std::int64_t baseline,
               std::uint32_t stored, bool fast) {
    const std::int64_t gx = penX + g.LeftPx, gy = baseline - g.TopPx;
    const std::int64_t x0 = std::max<std::int64_t>(gx, clip.left), x1 = std::min<std::int64_t>(gx + g.WidthPx, clip.right);
    const std::int64_t y0 = std::max<std::int64_t>(gy, clip.top), y1 = std::min<std::int64_t>(gy + g.HeightPx, clip.bottom);
    if (x0 >= x1 || y0 >= y1) return;
    const bool indexed = b.Format == PixelFormat::Indexed8;
    for (std::int64_t y = y0; y < y1; ++y) {
        const std::uint8_t* cov = g.Coverage.data() + std::size_t(y - gy) * g.WidthPx - gx;
        std::uint8_t* row = b.Row(int(y));
        if (indexed) {
            for (std::int64_t x = x0; x < x1; ++x)
                if (cov[x] >= 128) row[x] = std::uint8_t(stored);
            continue;
        }
        auto* px = reinterpret_cast<std::uint32_t*>(row);
        if (fast) {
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

// A string's run: its image, then the pixels that later glyphs cover again.
void DrawRun(const TextRun& run, BitmapObject& b, const RECT& clip, std::int64_t penX, std::int64_t baseline,
             std::uint32_t stored) {
    DrawGlyph(run.Image, b, clip, penX, baseline, stored, true);
    const std::int64_t gx = penX + run.Image.LeftPx, gy = baseline - run.Image.TopPx;
    for (const TextRun::Overlap& o : run.Overlaps) {
        const std::int64_t x = gx + o.XPx, y = gy + o.YPx;
        if (x < clip.left || x >= clip.right || y < clip.top || y >= clip.bottom) continue;
        std::uint8_t* row = b.Row(int(y));
        if (b.Format == PixelFormat::Indexed8) {
            if (o.Coverage >= 128) row[x] = std::uint8_t(stored);
            continue;
        }
        auto* px = reinterpret_cast<std::uint32_t*>(row) + x;
        *px = Blend(*px, stored, o.Coverage);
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
    if (!ResolveTarget(dc, &c, &t, Access::Write) || length < 0 || (!text && length > 0)) return FALSE;
    // The glyphs come from the face at the context's device scale, and are
    // placed on its device pixels.
    FaceInstance* face = InstanceOf(c->Font, t.Scale);
    if (!face) return FALSE;
    // Glyphs may reach past the text's box (overhangs, shadows): the whole
    // clip counts as drawn.
    NoteTouched(*c, t.Clip);
    // The fast path draws the string's run, its glyphs laid out once and kept,
    // which also knows the string's advance.
    const bool fast = GetFastPaths() == FastPaths::Enabled;
    const TextRun* run = fast ? face->Run(text, length) : nullptr;
    const int width = run ? run->Image.AdvancePx : WidthOf(*face, text, length);
    std::int64_t left = std::int64_t(x) * t.Scale + t.Origin.x;
    switch (c->TextAlign & HorizontalAlignMask) {
    case TA_CENTER: left -= width / 2; break;
    case TA_RIGHT: left -= width; break;
    default: break;
    }
    std::int64_t top = std::int64_t(y) * t.Scale + t.Origin.y;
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
    if (run) {
        DrawRun(*run, b, t.Clip, left, baseline, stored);
        return TRUE;
    }
    std::int64_t pen = left;
    for (int i = 0; i < length; ++i) {
        const GlyphImage& g = face->Glyph(std::uint8_t(text[i]));
        if (!g.Coverage.empty()) DrawGlyph(g, b, t.Clip, pen, baseline, stored, fast);
        pen += g.AdvancePx;
    }
    return TRUE;
}
