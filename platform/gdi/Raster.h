// Bit-block transfers. Every raster operation works bit by bit on the stored
// pixel values, so a white mask (all bits set) keeps the destination under
// SRCAND on both the Xrgb8888 and the Indexed8 format.
//
// Each transfer has a general path, one loop over pixels through the operator
// table that also converts between formats, and fast paths for bitmaps of one
// format (whole rows with memcpy or vectorised XOR and AND loops). A test can
// switch the fast paths off and compare.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/wingdi.h"

namespace platform::gdi {

enum class FastPaths { Enabled, Disabled };
void SetFastPaths(FastPaths mode);
FastPaths GetFastPaths();

// The row loops of the fast paths, exposed for the benchmark.
void XorRow(std::uint8_t* __restrict dst, const std::uint8_t* __restrict src, std::size_t bytes);
void AndRow(std::uint8_t* __restrict dst, const std::uint8_t* __restrict src, std::size_t bytes);

}  // namespace platform::gdi
