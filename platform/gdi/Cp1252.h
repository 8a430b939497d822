// Windows-1252 bytes to Unicode code points.
#pragma once

#include <cstdint>

namespace platform::gdi {

// 0x80 to 0x9F hold the code page's own letters and signs; the five bytes it
// leaves undefined keep their C1 control value. Every other byte is Latin-1.
inline char32_t Cp1252ToUnicode(std::uint8_t byte) {
    static constexpr char16_t High[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
    };
    if (byte >= 0x80 && byte <= 0x9F) return High[byte - 0x80];
    return byte;
}

}  // namespace platform::gdi
