// Reading device-independent bitmaps: the header kinds, colour tables, bit
// fields and the two run-length encodings, into a device bitmap of a context's
// format. Nothing outside the bytes the caller vouches for is ever read.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/wingdi.h"

namespace platform::gdi {

// What a DIB header says, after checking it.
struct DibLayout {
    int WidthPx = 0;
    int HeightPx = 0;  // always positive; TopDown tells the row order
    bool TopDown = false;
    int BitCount = 0;
    DWORD Compression = BI_RGB;
    std::uint32_t Masks[3] = {0, 0, 0};  // red, green, blue, for 16 and 32 bits
    const std::uint8_t* Table = nullptr;  // colour table
    int TableEntries = 0;                 // entries that pixels can use
    int EntryBytes = 4;                   // 3 after a core header
    std::size_t HeaderAndTableBytes = 0;  // from the header to the end of the table
};

// Checks a header (and its masks and colour table) that has available bytes
// behind it. False for a header of an unknown size, a size refused by the
// limits, an unknown bit count or compression, or a table that does not fit.
bool ParseDibHeader(const std::uint8_t* header, std::size_t available, DibLayout* layout);

// Writes the pixels into a new bitmap of the context's format; null when the
// bits do not fit in bitsAvailable or an encoded run leaves the bitmap.
HBITMAP DecodeDib(HDC dc, const DibLayout& layout, const std::uint8_t* bits, std::size_t bitsAvailable);

}  // namespace platform::gdi
