// Reading and writing one stored pixel value of a row, in either format.
#pragma once

#include <cstdint>
#include <cstring>

#include "platform/gdi/Surface.h"

namespace platform::gdi {

inline std::uint32_t ReadStored(PixelFormat format, const std::uint8_t* row, std::ptrdiff_t x) {
    if (format == PixelFormat::Indexed8) return row[x];
    std::uint32_t v;
    std::memcpy(&v, row + x * 4, 4);
    return v;
}

inline void WriteStored(PixelFormat format, std::uint8_t* row, std::ptrdiff_t x, std::uint32_t value) {
    if (format == PixelFormat::Indexed8) {
        row[x] = std::uint8_t(value);
        return;
    }
    std::memcpy(row + x * 4, &value, 4);
}

}  // namespace platform::gdi
