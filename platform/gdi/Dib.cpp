// The DIB conversion.
//
// [SECTION] Header parsing: core (12 bytes) and info headers (40 bytes or more,
//           the V4 and V5 headers included), masks, colour table
// [SECTION] Pixel rows: the general per-pixel reader and the fast row loops
// [SECTION] Run-length decoding: BI_RLE8 and BI_RLE4
// [SECTION] The calls: CreateDIBitmap and CreateDIBitmapFromPacked
#include "platform/gdi/Dib.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

#include "platform/gdi/ColorMap.h"
#include "platform/gdi/GlobalMemory.h"
#include "platform/gdi/Objects.h"
#include "platform/gdi/PixelAccess.h"
#include "platform/gdi/Raster.h"

namespace platform::gdi {

namespace {

// Turns device-independent bitmaps into bitmap objects of the context's or the display's pixel
// format. ParseDibHeader checks a header against the bytes at hand and fills a DibLayout;
// DecodeDib then makes the bitmap and has a Decoder convert the rows, or DecodeRle unpack a
// run-length stream. Parsing must succeed first, because the later steps use the layout's sizes,
// masks and depth without testing them again. The layout's colour table points into the caller's
// header, so that memory has to stay in place until decoding ends.
std::uint16_t U16(const std::uint8_t* p) { return std::uint16_t(p[0] | (p[1] << 8)); }
// Built from single bytes, so p needs no alignment. The bytes are widened first because shifting
// an int of 0x80 or more by 24 would overflow.
std::uint32_t U32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
           (std::uint32_t(p[3]) << 24);
}

constexpr std::size_t CoreHeaderBytes = 12;
constexpr std::size_t InfoHeaderBytes = 40;
// A V4 header (108 bytes) and a V5 header (124) hold an alpha mask after the
// three colour masks.
constexpr std::size_t V4HeaderBytes = 108;
// The three colour masks take 4 bytes each from offset 40, which puts the alpha mask at 40 + 12 =
// 52.
constexpr std::size_t AlphaMaskAt = 52;

}  // namespace

// ---- [SECTION] Header parsing ----------------------------------------------

bool ParseDibHeader(const std::uint8_t* header, std::size_t available, DibLayout* layout) {
    // The first four bytes give the header's own size, which decides how the rest is read.
    if (!header || available < 4) return false;
    const std::uint32_t headerBytes = U32(header);
    DibLayout l;
    std::size_t tableStart = 0;
    std::uint64_t tableEntries = 0;
    if (headerBytes == CoreHeaderBytes) {
        if (available < CoreHeaderBytes) return false;
        // The core header's sizes are unsigned 16-bit numbers, so it cannot express a top-down
        // image. Its colour entries have three bytes, without a fourth to skip.
        l.WidthPx = U16(header + 4);
        l.HeightPx = U16(header + 6);
        l.BitCount = U16(header + 10);
        l.EntryBytes = 3;
        tableStart = CoreHeaderBytes;
        tableEntries = l.BitCount <= 8 ? (1u << l.BitCount) : 0;
    } else if (headerBytes >= InfoHeaderBytes) {
        if (available < headerBytes) return false;
        const auto width = std::int32_t(U32(header + 4));
        const auto height = std::int32_t(U32(header + 8));
        l.BitCount = U16(header + 14);
        l.Compression = U32(header + 16);
        const std::uint32_t colorsUsed = U32(header + 32);
        // INT32_MIN is refused because it has no positive counterpart for the negation below.
        if (width <= 0 || height == 0 || height == INT32_MIN) return false;
        l.WidthPx = width;
        // A height of -480 means 480 rows stored from the top down; a positive height means the
        // bottom row comes first.
        l.TopDown = height < 0;
        l.HeightPx = height < 0 ? -height : height;
        tableStart = headerBytes;
        if (l.Compression == BI_BITFIELDS) {
            // After a plain info header the three masks follow it; the longer
            // headers hold them at the same place inside themselves.
            if (headerBytes == InfoHeaderBytes) {
                if (available < InfoHeaderBytes + 12) return false;
                // The masks sit between header and colour table here, so the table starts at 40 +
                // 12 = 52.
                tableStart += 12;
            } else if (headerBytes < InfoHeaderBytes + 12) {
                // A header longer than 40 bytes but too short to hold the masks.
                return false;
            }
            // Offset 40 serves both cases: just past a plain header, or inside a longer one.
            for (int i = 0; i < 3; ++i) l.Masks[i] = U32(header + 40 + 4 * i);
        }
        // Zero colours used means a full table, 16 entries at 4 bits and 256 at 8. Deeper images
        // may declare one too; it is not used for their colours but must be stepped over to reach
        // the bits.
        tableEntries = colorsUsed != 0 ? colorsUsed : (l.BitCount <= 8 ? (1u << l.BitCount) : 0);
    } else {
        return false;
    }
    if (!SizeAllowed(l.WidthPx, l.HeightPx)) return false;
    // Multiplied in 64 bits, so the limit is tested on the true product.
    if (std::int64_t(l.WidthPx) * l.HeightPx > MaxDibPixels) return false;

    switch (l.BitCount) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32: break;
    default: return false;
    }
    // Which compression goes with which depth; run-length images are stored
    // bottom-up only.
    switch (l.Compression) {
    case BI_RGB: break;
    case BI_RLE8:
        if (l.BitCount != 8 || l.TopDown) return false;
        break;
    case BI_RLE4:
        if (l.BitCount != 4 || l.TopDown) return false;
        break;
    case BI_BITFIELDS:
        if (l.BitCount != 16 && l.BitCount != 32) return false;
        break;
    default: return false;
    }
    // Left at its default for other headers and depths. DecodeDib makes an alpha plane only when
    // this mask is not zero.
    if (headerBytes >= V4HeaderBytes && l.BitCount == 32) l.AlphaMask = U32(header + AlphaMaskAt);
    // Without masks of their own, 16-bit pixels hold five bits a channel with the top bit unused,
    // and 32-bit ones hold 0x00RRGGBB.
    if (l.Compression == BI_RGB && l.BitCount == 16) {
        l.Masks[0] = 0x7C00;
        l.Masks[1] = 0x03E0;
        l.Masks[2] = 0x001F;
    } else if (l.Compression == BI_RGB && l.BitCount == 32) {
        l.Masks[0] = 0x00FF0000;
        l.Masks[1] = 0x0000FF00;
        l.Masks[2] = 0x000000FF;
    }

    // The entry count can be a 32-bit number straight from the header, so the product needs 64
    // bits to avoid wrapping past the check below.
    const std::uint64_t tableBytes = tableEntries * std::uint64_t(l.EntryBytes);
    if (tableStart + tableBytes > available) return false;
    l.Table = header + tableStart;
    // Capped at what the depth can address: a 4-bit image declaring 256 entries uses 16, but the
    // line below still counts all 256 so that the bits are found behind them.
    l.TableEntries = l.BitCount <= 8 ? int(std::min<std::uint64_t>(tableEntries, 1u << l.BitCount)) : 0;
    l.HeaderAndTableBytes = std::size_t(tableStart + tableBytes);
    *layout = l;
    return true;
}

// ---- [SECTION] Pixel rows ---------------------------------------------------

namespace {

// Stored rows are padded to whole 32-bit words: 5 pixels at 24 bits are 120 bits, (120 + 31) / 32
// = 4 words, so 16 bytes.
std::uint64_t RowBytes(const DibLayout& l) { return ((std::uint64_t(l.WidthPx) * l.BitCount + 31) / 32) * 4; }

// One channel of a bit-field pixel, scaled to 0..255.
struct Channel {
    // Shift is the number of zero bits below the mask and Max the largest value the channel can
    // hold: mask 0x03E0 gives 5 and 31. This supposes the mask's bits are adjacent.
    int Shift = 0;
    std::uint32_t Max = 0;
    explicit Channel(std::uint32_t mask) {
        // A missing channel keeps Max at 0, which makes Scale return 0 rather than divide by it.
        if (mask == 0) return;
        Shift = std::countr_zero(mask);
        Max = mask >> Shift;
    }
    std::uint32_t Scale(std::uint32_t pixel, std::uint32_t mask) const {
        if (Max == 0) return 0;
        // Adding half of Max rounds to nearest: 16 out of 31 gives (4080 + 15) / 31 = 132, and 31
        // gives 255.
        return (((pixel & mask) >> Shift) * 255 + Max / 2) / Max;
    }
};

// Converts the rows of one image. The constructor maps the colour table once, so an indexed pixel
// costs a single lookup, whereas deeper pixels on the general path go through the mapper one by
// one.
class Decoder {
public:
    Decoder(const DibLayout& l, PixelFormat format, const DcObject* dc)
        : Layout(l),
          Format(format),
          Mapper(format, dc),
          Red(l.Masks[0]),
          Green(l.Masks[1]),
          Blue(l.Masks[2]),
          Alpha(l.AlphaMask) {
        // Indices past the colour table show black.
        for (int i = 0; i < 256; ++i) {
            COLORREF c = 0;
            if (i < l.TableEntries) {
                const std::uint8_t* e = l.Table + std::size_t(i) * l.EntryBytes;
                // Table entries are stored blue, green, red, hence the reversed indices.
                c = RGB(e[2], e[1], e[0]);
            }
            Lut[i] = Mapper.Map(c);
        }
    }

    // The mask keeps an index within the 256 entries.
    std::uint32_t IndexValue(int index) const { return Lut[index & 0xFF]; }

    // The general path: one pixel at a time, for every depth.
    void GeneralRow(const std::uint8_t* src, std::uint8_t* dst) {
        for (int x = 0; x < Layout.WidthPx; ++x) WriteStored(Format, dst, x, Pixel(src, x));
    }

    void Row(const std::uint8_t* src, std::uint8_t* dst) {
        // FastRow declines before it has written anything, so GeneralRow can simply do the whole
        // row.
        if (GetFastPaths() == FastPaths::Disabled || !FastRow(src, dst)) GeneralRow(src, dst);
    }

    // One row of a 32-bit DIB with an alpha mask as straight 0xAARRGGBB.
    void ArgbRow(const std::uint8_t* src, std::uint32_t* dst) {
        const int w = Layout.WidthPx;
        // With these masks the pixels are already laid out as 0xAARRGGBB, so a copy gives what the
        // scaling loop would.
        if (GetFastPaths() == FastPaths::Enabled && Layout.Masks[0] == 0x00FF0000 && Layout.Masks[1] == 0x0000FF00 &&
            Layout.Masks[2] == 0x000000FF && Layout.AlphaMask == 0xFF000000) {
            std::memcpy(dst, src, std::size_t(w) * 4);
            return;
        }
        for (int x = 0; x < w; ++x) {
            const std::uint32_t v = U32(src + 4 * std::size_t(x));
            // Scale yields at most 255, so the four shifted channels cannot run into each other.
            dst[x] = (Alpha.Scale(v, Layout.AlphaMask) << 24) | (Red.Scale(v, Layout.Masks[0]) << 16) |
                     (Green.Scale(v, Layout.Masks[1]) << 8) | Blue.Scale(v, Layout.Masks[2]);
        }
    }

private:
    std::uint32_t Pixel(const std::uint8_t* src, int x) {
        const int bpp = Layout.BitCount;
        if (bpp <= 8) {
            const std::size_t bit = std::size_t(x) * bpp;
            // The leftmost pixel sits in a byte's highest bits. At 4 bits, pixel 3 starts at bit
            // 12: byte 1, shifted by 8 - 4 - 4 = 0, which is the low half.
            const int index = (src[bit / 8] >> (8 - bpp - int(bit % 8))) & ((1 << bpp) - 1);
            return Lut[index];
        }
        std::uint32_t v;
        if (bpp == 16) {
            v = U16(src + 2 * std::size_t(x));
        } else if (bpp == 24) {
            const std::uint8_t* p = src + 3 * std::size_t(x);
            return Mapper.Map(RGB(p[2], p[1], p[0]));
        } else {
            v = U32(src + 4 * std::size_t(x));
        }
        return Mapper.Map(RGB(Red.Scale(v, Layout.Masks[0]), Green.Scale(v, Layout.Masks[1]),
                              Blue.Scale(v, Layout.Masks[2])));
    }

    // Row loops for the common cases onto Xrgb8888, written so that the
    // compiler vectorises them; false when no fast loop fits.
    bool FastRow(const std::uint8_t* __restrict src, std::uint8_t* dstBytes) {
        const int w = Layout.WidthPx;
        if (Format == PixelFormat::Indexed8) {
            // Other depths need a colour search or bit unpacking for each pixel and are left to
            // the general path.
            if (Layout.BitCount != 8) return false;
            // The table already holds palette indices for this format, so narrowing to a byte
            // loses nothing.
            for (int x = 0; x < w; ++x) dstBytes[x] = std::uint8_t(Lut[src[x]]);
            return true;
        }
        auto* __restrict dst = reinterpret_cast<std::uint32_t*>(dstBytes);
        switch (Layout.BitCount) {
        case 8:
            for (int x = 0; x < w; ++x) dst[x] = Lut[src[x]];
            return true;
        case 24:
            for (int x = 0; x < w; ++x)
                dst[x] = std::uint32_t(src[3 * x]) | (std::uint32_t(src[3 * x + 1]) << 8) |
                         (std::uint32_t(src[3 * x + 2]) << 16);
            return true;
        case 32:
            if (Layout.Masks[0] != 0x00FF0000 || Layout.Masks[1] != 0x0000FF00 || Layout.Masks[2] != 0x000000FF)
                return false;
            for (int x = 0; x < w; ++x) {
                std::uint32_t v;
                // Copied rather than read through a cast pointer, as src may not be aligned to 4
                // bytes.
                std::memcpy(&v, src + 4 * x, 4);
                // Drops the top byte, which may carry alpha, so the result equals the general
                // path's 0x00RRGGBB.
                dst[x] = v & 0x00FFFFFF;
            }
            return true;
        default: return false;
        }
    }

    // Held by reference: the layout must outlive the decoder.
    const DibLayout& Layout;
    PixelFormat Format;
    ColorMapper Mapper;
    Channel Red, Green, Blue, Alpha;
    // Stored pixel values by index, already in the target's format.
    std::uint32_t Lut[256];
};

// ---- [SECTION] Run-length decoding ----------------------------------------------

// Decodes BI_RLE8 or BI_RLE4 rows (bottom-up) into the bitmap. Pixels that the
// stream skips keep colour-table entry 0. False for a run or delta that leaves
// the bitmap, or a command or literal run cut off by the end of the data.
bool DecodeRle(const DibLayout& l, const std::uint8_t* data, std::size_t bytes, Decoder& decoder, BitmapObject& b) {
    const bool four = l.Compression == BI_RLE4;
    const std::int64_t w = l.WidthPx, h = l.HeightPx;
    std::int64_t x = 0, y = 0;
    std::size_t at = 0;
    auto put = [&](std::int64_t px, int index) {
        WriteStored(b.Format, b.Row(int(h - 1 - y)), px, decoder.IndexValue(index));
    };
    while (true) {
        if (at == bytes) return true;  // the end of the data ends the image too
        if (bytes - at < 2) return false;
        const int count = data[at], value = data[at + 1];
        at += 2;
        if (count > 0) {
            // After the last end of line y equals h, which is harmless until a run tries to write
            // there.
            if (y >= h || x + count > w) return false;
            // A 4-bit run alternates the two halves of its byte: count 5 with value 0x12 writes 1,
            // 2, 1, 2, 1.
            for (int i = 0; i < count; ++i)
                put(x + i, four ? ((i & 1) ? value & 0x0F : value >> 4) : value);
            x += count;
            continue;
        }
        switch (value) {
        case 0:  // end of line
            x = 0;
            ++y;
            break;
        case 1: return true;  // end of bitmap
        case 2: {             // delta
            if (bytes - at < 2) return false;
            const int dx = data[at], dy = data[at + 1];
            at += 2;
            // Moves go right and up the picture only. Landing exactly on w or h is allowed, since
            // nothing is written until a later run, which has its own check.
            if (x + dx > w || y + dy > h) return false;
            x += dx;
            y += dy;
            break;
        }
        default: {  // a literal run of value pixels, padded to a 16-bit boundary
            // Five 4-bit pixels take (5 + 1) / 2 = 3 bytes and are padded to 4.
            const std::size_t literalBytes = four ? (std::size_t(value) + 1) / 2 : std::size_t(value);
            const std::size_t padded = (literalBytes + 1) & ~std::size_t(1);
            // Asks for the pixel bytes without the padding, so a final run whose pad byte is
            // absent still decodes.
            if (y >= h || x + value > w || bytes - at < literalBytes) return false;
            for (int i = 0; i < value; ++i) {
                const std::uint8_t byte = data[at + (four ? std::size_t(i) / 2 : std::size_t(i))];
                put(x + i, four ? ((i & 1) ? byte & 0x0F : byte >> 4) : byte);
            }
            x += value;
            // Stops at the end of the data when the pad byte is absent, so that the test at the
            // top of the loop ends the image.
            at += std::min(padded, bytes - at);
            break;
        }
        }
    }
}

}  // namespace

// Moves the bits up against the colour table, where CreateDIBitmapFromPacked looks for them, and
// returns the shortened length. When there is no usable gap, the data and its length stay as they
// were.
std::size_t CloseDibBitsGap(std::uint8_t* dib, std::size_t dibBytes, std::uint32_t fileBitsOffset) {
    constexpr std::size_t FileHeaderBytes = 14;
    DibLayout l;
    if (!dib || !ParseDibHeader(dib, dibBytes, &l)) return dibBytes;
    if (fileBitsOffset < FileHeaderBytes) return dibBytes;
    // The offset counts from the start of the file, but dib begins after the 14-byte file header.
    // An offset of 70 becomes 56; with a 40-byte header and no table, 16 bytes are closed up.
    const std::size_t from = fileBitsOffset - FileHeaderBytes;
    const std::size_t to = l.HeaderAndTableBytes;
    if (from <= to || from >= dibBytes) return dibBytes;
    const bool encoded = l.Compression == BI_RLE8 || l.Compression == BI_RLE4;
    // An offset that leaves too few bytes for the rows is ignored. Run-length data has no size
    // known beforehand, so it is not tested.
    if (!encoded && RowBytes(l) * std::uint64_t(l.HeightPx) > dibBytes - from) return dibBytes;
    // Source and destination may overlap, which memcpy does not allow.
    std::memmove(dib + to, dib + from, dibBytes - from);
    return to + (dibBytes - from);
}

// bits points at the first stored row. A null dc means the display's format and the static
// colours. On failure no handle is made and the partly filled bitmap is freed by its owner.
HBITMAP DecodeDib(HDC dc, const DibLayout& l, const std::uint8_t* bits, std::size_t bitsAvailable) {
    PixelFormat format = DisplayFormat();
    DcObject* context = nullptr;
    if (dc) {
        Target target;
        if (!ResolveTarget(dc, &context, &target, Access::Shape)) return nullptr;
        format = target.Bitmap->Format;
    }
    if (!bits) return nullptr;
    const bool encoded = l.Compression == BI_RLE8 || l.Compression == BI_RLE4;
    const std::uint64_t rowBytes = RowBytes(l);
    // The row readers do not check bounds, so the whole image has to be present before they start.
    if (!encoded && rowBytes * std::uint64_t(l.HeightPx) > bitsAvailable) return nullptr;

    // Clearing would be wasted: the rows, or the background fill of a run-length image, overwrite
    // the pixels.
    std::unique_ptr<BitmapObject> b = MakeBitmap(l.WidthPx, l.HeightPx, format, Fill::Undefined);
    if (!b) return nullptr;
    b->Scale = DecodedScale;
    Decoder decoder(l, format, context);
    if (encoded) {
        // Must precede DecodeRle, whose stream may skip pixels that would otherwise show undefined
        // memory.
        const std::uint32_t background = decoder.IndexValue(0);
        for (int y = 0; y < l.HeightPx; ++y)
            for (int x = 0; x < l.WidthPx; ++x) WriteStored(format, b->Row(y), x, background);
        if (!DecodeRle(l, bits, bitsAvailable, decoder, *b)) return nullptr;
    } else {
        for (int row = 0; row < l.HeightPx; ++row) {
            // In a bottom-up image 3 rows high, stored row 0 goes to y = 2.
            const int y = l.TopDown ? row : l.HeightPx - 1 - row;
            decoder.Row(bits + std::size_t(rowBytes) * row, b->Row(y));
        }
        // The plane keeps full colours with their alpha beside the converted pixels, one word a
        // pixel without padding, the size OwnPixels copies.
        if (l.AlphaMask != 0) {
            const std::size_t w = std::size_t(l.WidthPx);
            std::uint32_t* plane = new (std::nothrow) std::uint32_t[w * std::size_t(l.HeightPx)];
            if (!plane) return nullptr;
            try {
                b->Argb = std::shared_ptr<std::uint32_t[]>(plane);
            } catch (const std::bad_alloc&) {
                return nullptr;  // the plane is freed with the failed owner
            }
            for (int row = 0; row < l.HeightPx; ++row) {
                // The same flip as for the colours, so that plane and pixels agree row by row.
                const int y = l.TopDown ? row : l.HeightPx - 1 - row;
                decoder.ArgbRow(bits + std::size_t(rowBytes) * row, b->Argb.get() + w * std::size_t(y));
            }
        }
    }
    return HBITMAP(Handles().Add(std::move(b)));
}

}  // namespace platform::gdi

// ---- [SECTION] The calls -------------------------------------------------------

using namespace platform::gdi;

// The sizes of header, info and bits are taken from the global blocks holding them, and the call
// fails when BytesLeftInGlobalBlock cannot tell one. With CBM_INIT the bits are decoded as info
// describes them.
HBITMAP CreateDIBitmap(HDC dc, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                       const BITMAPINFO* info, UINT usage) {
    if (usage != DIB_RGB_COLORS || !header) return nullptr;
    if (dc && !FindDc(dc)) return nullptr;
    std::size_t headerBytes = 0;
    if (!BytesLeftInGlobalBlock(header, &headerBytes)) return nullptr;
    DibLayout l;
    // Without CBM_INIT only the size is used, for a zeroed bitmap. The header must still parse in
    // full, its colour table included.
    if (!(init & CBM_INIT)) {
        if (!ParseDibHeader(reinterpret_cast<const std::uint8_t*>(header), headerBytes, &l)) return nullptr;
        DcObject* context = nullptr;
        Target target;
        const platform::PixelFormat format =
            dc && ResolveTarget(dc, &context, &target, Access::Shape) ? target.Bitmap->Format : DisplayFormat();
        std::unique_ptr<BitmapObject> b = MakeBitmap(l.WidthPx, l.HeightPx, format, Fill::Zeroed);
        return b ? HBITMAP(Handles().Add(std::move(b))) : nullptr;
    }
    std::size_t infoBytes = 0, bitsBytes = 0;
    if (!info || !bits || !BytesLeftInGlobalBlock(info, &infoBytes) || !BytesLeftInGlobalBlock(bits, &bitsBytes))
        return nullptr;
    if (!ParseDibHeader(reinterpret_cast<const std::uint8_t*>(info), infoBytes, &l)) return nullptr;
    return DecodeDib(dc, l, static_cast<const std::uint8_t*>(bits), bitsBytes);
}

// Expects the bits directly after the colour table; CloseDibBitsGap brings file data with a gap
// into that form. A null pointer is refused by ParseDibHeader, which also ensures the subtraction
// below cannot wrap.
HBITMAP CreateDIBitmapFromPacked(HDC dc, const void* packedDib, std::size_t packedBytes) {
    const auto* p = static_cast<const std::uint8_t*>(packedDib);
    DibLayout l;
    if (!ParseDibHeader(p, packedBytes, &l)) return nullptr;
    return DecodeDib(dc, l, p + l.HeaderAndTableBytes, packedBytes - l.HeaderAndTableBytes);
}
