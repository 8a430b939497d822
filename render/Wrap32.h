// Pixel arithmetic that wraps at 32 bits, as the platform's coordinates do.
//
// A button's position and a picture button's size come from the host's
// attributes, and a label's margins from its label text, unchecked: any 32-bit
// value can reach the drawing. Sums and products of such values are formed in 64
// bits and wrapped back, so they never overflow; a button placed that far out
// simply lands outside the window.
#pragma once

#include <cstdint>

namespace render {

constexpr int Wrap32(std::int64_t value) { return int(std::uint32_t(std::uint64_t(value))); }

}  // namespace render
