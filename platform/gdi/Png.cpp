// PNG output through libpng's simplified writer: 24-bit RGB, whatever the
// bitmap's format.
#include <png.h>

#include <new>
#include <vector>

#include "platform/gdi/Objects.h"
#include "platform/gdi/PixelAccess.h"

namespace platform {

// Flattens the colour plane into one packed RGB buffer and hands that to libpng in a single call.
// The Argb plane is not read, so art with alpha is written opaque. On failure the reason goes to
// error, which may be null; on success error is left untouched.
bool WritePng(HBITMAP bitmap, const std::string& path, std::string* error) {
    gdi::BitmapObject* b = gdi::FindBitmap(bitmap);
    if (!b) {
        if (error) *error = "not a bitmap handle";
        return false;
    }
    // A solid bitmap has null Pixels, so Row below would have nothing to point into until this
    // fills them.
    if (!gdi::Materialize(*b)) {
        if (error) *error = "out of memory";
        return false;
    }
    std::vector<std::uint8_t> rgb;
    try {
        // Three bytes a pixel with no row padding: a 3 x 2 bitmap takes 18 bytes.
        rgb.resize(std::size_t(b->WidthPx) * b->HeightPx * 3);
    } catch (const std::bad_alloc&) {
        if (error) *error = "out of memory";
        return false;
    }
    std::uint8_t* out = rgb.data();
    for (int y = 0; y < b->HeightPx; ++y) {
        const std::uint8_t* row = b->Row(y);
        for (int x = 0; x < b->WidthPx; ++x) {
            const COLORREF c = StoredToColor(b->Format, gdi::ReadStored(b->Format, row, x));
            *out++ = GetRValue(c);
            *out++ = GetGValue(c);
            *out++ = GetBValue(c);
        }
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(b->WidthPx);
    image.height = png_uint_32(b->HeightPx);
    image.format = PNG_FORMAT_RGB;
    // The row stride of 0 tells libpng the rows lie end to end, as the loop above packed them.
    if (!png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr)) {
        if (error) *error = std::string("cannot write ") + path + ": " + image.message;
        png_image_free(&image);
        return false;
    }
    png_image_free(&image);
    return true;
}

}  // namespace platform
