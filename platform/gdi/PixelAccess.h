// Reading and writing one stored pixel value of a row, in either format, and
// enlarging a row of a lower device scale.
#pragma once

#include <cstddef>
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

// out[i] = in[(first + i) / k] for count pixels: a row of a source of ratio k
// (the destination's scale over its own) at the destination's resolution,
// from its device column `first` on.
template <class Pixel>
void EnlargeRow(Pixel* out, const Pixel* in, std::int64_t first, std::size_t count, int k) {
    std::int64_t from = first / k;
    int phase = int(first % k);
    std::size_t i = 0;
    // The ragged start, then whole groups of k, then the ragged end.
    for (; i < count && phase != 0; ++i) {
        out[i] = in[from];
        if (++phase == k) phase = 0, ++from;
    }
    if (k == 2) {
        for (; i + 2 <= count; i += 2, ++from) out[i] = out[i + 1] = in[from];
    } else {
        for (; i + std::size_t(k) <= count; i += std::size_t(k), ++from)
            for (int r = 0; r < k; ++r) out[i + std::size_t(r)] = in[from];
    }
    for (; i < count; ++i) out[i] = in[from];
}

}  // namespace platform::gdi
