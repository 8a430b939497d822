// Laying art with an alpha channel over what lies beneath it. Each colour
// channel becomes (source x alpha + beneath x (255 - alpha)) / 255, rounded to
// the nearest integer, from the source's straight (not premultiplied) alpha; a
// pixel of alpha 0 leaves what lies beneath untouched, one of alpha 255
// replaces it. On an Indexed8 bitmap the blended colour is stored as the
// nearest entry of the context's palette, as every colour drawn there is.
//
// Coordinates are logical, as BitBlt's: a context maps them by the scale of
// its bitmap, and art of another device scale than the destination's is
// resampled (each device pixel takes the alpha pixel under its centre).
//
// BlendBlt (wingdi.h) has a general path, one pixel at a time through colours
// in either format, and fast row loops for Xrgb8888 beneath; the fast paths
// switch off with platform::gdi::SetFastPaths and draw the same integers.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/gdi/Raster.h"
#include "platform/wingdi.h"

namespace platform::gdi {

// One channel blended: (source * alpha + beneath * (255 - alpha)) / 255, rounded.
constexpr std::uint32_t BlendChannel(std::uint32_t source, std::uint32_t beneath, std::uint32_t alpha) {
    return (source * alpha + beneath * (255 - alpha) + 127) / 255;
}

// The row loops of the fast paths, exposed for the benchmark and the tests.
// dst and beneath are Xrgb8888, argb straight 0xAARRGGBB; dst may be beneath.
// Each pixel's top byte is kept from beneath.
void BlendRow(std::uint32_t* dst, const std::uint32_t* beneath, const std::uint32_t* argb, std::size_t pixels);

// The background copied to a scratch bitmap, the image's frame blended over it
// and the result copied to dest at (x, y), done in one pass straight onto dest.
// Taken only when the fast paths are on, the image has an alpha plane, dest and
// background are Xrgb8888, dest's bitmap is neither of the others, and the
// background and image rectangles of widthPx x heightPx lie wholly inside their
// bitmaps (dest may clip, as the copy would), and the background's and the
// image's device scales divide dest's (a source of a lower scale is enlarged on
// the way, as BlendBlt would); FALSE otherwise, with nothing drawn, and the
// caller composes in a scratch bitmap.
BOOL ComposeBlendedOnePass(HDC dest, int x, int y, int widthPx, int heightPx, HDC background, int backgroundX,
                           int backgroundY, HDC image, int imageX, int imageY);

}  // namespace platform::gdi
