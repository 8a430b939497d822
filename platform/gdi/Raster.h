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

#ifndef __has_feature
#define __has_feature(x) 0
#endif

// The row loops are built twice, for the baseline instruction set and for
// AVX2, and the loader picks the one the processor runs: a read-modify-write row
// needs the wider registers to keep up with memcpy.
#if defined(__x86_64__) && !defined(__SANITIZE_ADDRESS__) && !__has_feature(address_sanitizer)
#define TESSEL_ROW_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define TESSEL_ROW_CLONES
#endif

namespace platform::gdi {

enum class FastPaths { Enabled, Disabled };
void SetFastPaths(FastPaths mode);
FastPaths GetFastPaths();

// The row loops of the fast paths, exposed for the benchmark.
void XorRow(std::uint8_t* __restrict dst, const std::uint8_t* __restrict src, std::size_t bytes);
void AndRow(std::uint8_t* __restrict dst, const std::uint8_t* __restrict src, std::size_t bytes);
// One row of a masked composition: each byte becomes ((background ^ image) &
// mask) ^ image, the background where the mask bit is 1, the image where it is 0.
void MaskedRow(std::uint8_t* __restrict dst, const std::uint8_t* __restrict background,
               const std::uint8_t* __restrict image, const std::uint8_t* __restrict mask, std::size_t bytes);

// The four passes of a masked composition in a scratch bitmap (background
// copied, image XORed, mask ANDed, image XORed) and the copy of the result to
// dest at (x, y), done in one pass straight onto dest. Taken only when the fast
// paths are on, all four bitmaps share one pixel format, dest's bitmap is none
// of the others, each source's device scale divides dest's (a source of a
// lower scale is enlarged row by row, as the passes would enlarge it), and the
// background, image and mask rectangles of widthPx x heightPx lie wholly inside
// their bitmaps (dest may clip, as the copy would); FALSE otherwise, with
// nothing drawn, and the caller takes the four passes.
BOOL ComposeMaskedOnePass(HDC dest, int x, int y, int widthPx, int heightPx, HDC background, int backgroundX,
                          int backgroundY, HDC image, int imageX, int imageY, HDC mask, int maskX, int maskY);

}  // namespace platform::gdi
