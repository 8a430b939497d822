// Reading device-independent bitmaps: the header kinds, colour tables, bit
// fields and the two run-length encodings, into a device bitmap of a context's
// format. Nothing outside the bytes the caller vouches for is ever read.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/wingdi.h"

namespace platform::gdi {

// The most pixels a bitmap read from a DIB may have: 2^25, which still holds a
// wallpaper for a 7680 x 4320 screen. A larger one is refused from its header,
// before any pixel memory is taken.
constexpr std::int64_t MaxDibPixels = std::int64_t(1) << 25;

// What a DIB header says, after checking it.
struct DibLayout {
    int WidthPx = 0;
    int HeightPx = 0;  // always positive; TopDown tells the row order
    bool TopDown = false;
    int BitCount = 0;
    DWORD Compression = BI_RGB;
    std::uint32_t Masks[3] = {0, 0, 0};  // red, green, blue, for 16 and 32 bits
    // The alpha mask of a 32-bit DIB with a V4 or V5 header (108 or more bytes)
    // that declares one; 0 for every other DIB, whose fourth byte is ignored.
    std::uint32_t AlphaMask = 0;
    const std::uint8_t* Table = nullptr;  // colour table
    int TableEntries = 0;                 // entries that pixels can use
    int EntryBytes = 4;                   // 3 after a core header
    std::size_t HeaderAndTableBytes = 0;  // from the header to the end of the table
};

// Checks a header (and its masks and colour table) that has available bytes
// behind it. False for a header of an unknown size, a size refused by the
// limits, an unknown bit count or compression, or a table that does not fit.
bool ParseDibHeader(const std::uint8_t* header, std::size_t available, DibLayout* layout);

// A ".bmp" file says in its file header (bfOffBits, counted from the file's
// start) where its bits begin; some writers leave a gap after the colour table
// to align them. Given the DIB that follows the 14-byte file header (dibBytes
// bytes) and that offset, moves the bits down to follow the table and returns
// the DIB's new length when the offset is honoured: it lies after the colour
// table and the bits fit inside the file from there (every row of uncompressed
// bits, at least one byte of encoded ones). Any other offset (0, one inside the
// header or the table, one past the end) is one that old writers leave, and is
// ignored: dibBytes comes back and nothing moves.
std::size_t CloseDibBitsGap(std::uint8_t* dib, std::size_t dibBytes, std::uint32_t fileBitsOffset);

// The device scale of every decoded bitmap: one device pixel a file pixel.
constexpr int DecodedScale = 1;

// Writes the pixels into a new bitmap of the context's format; null when the
// bits do not fit in bitsAvailable or an encoded run leaves the bitmap. A DIB
// with an alpha mask also gets the bitmap's Argb plane.
HBITMAP DecodeDib(HDC dc, const DibLayout& layout, const std::uint8_t* bits, std::size_t bitsAvailable);

}  // namespace platform::gdi
