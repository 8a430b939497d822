// PngWriter: PNG files for tests, written with libpng in any colour type, bit
// depth and interlacing, from samples the test lays out itself.
//
//   PngSpec spec;
//   spec.WidthPx = 2; spec.HeightPx = 1;
//   spec.ColorType = PNG_COLOR_TYPE_RGB_ALPHA; spec.BitDepth = 8;
//   spec.Samples = {255, 0, 0, 255,  0, 0, 255, 0};   // rows top-down, one value a sample
//   std::vector<uint8_t> bytes = PngBytes(spec);
//
// Samples hold one value per channel (or per palette index), whatever the bit
// depth: they are packed (1, 2, 4 bits) or widened (16 bits, big-endian) here.
#pragma once

#include <png.h>

#include <cstdint>
#include <vector>

namespace tessel::test {

struct PngSpec {
    int WidthPx = 1;
    int HeightPx = 1;
    int ColorType = PNG_COLOR_TYPE_RGB_ALPHA;
    int BitDepth = 8;
    bool Interlaced = false;
    std::vector<std::uint32_t> Samples;
    std::vector<png_color> Palette;      // PNG_COLOR_TYPE_PALETTE
    std::vector<std::uint8_t> PaletteAlpha;  // tRNS for a palette
};

inline int ChannelsOf(int colorType) {
    switch (colorType) {
    case PNG_COLOR_TYPE_GRAY: return 1;
    case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
    case PNG_COLOR_TYPE_RGB: return 3;
    case PNG_COLOR_TYPE_PALETTE: return 1;
    default: return 4;
    }
}

inline std::vector<std::uint8_t> PngBytes(const PngSpec& spec) {
    const int channels = ChannelsOf(spec.ColorType);
    std::vector<std::vector<std::uint8_t>> rows(std::size_t(spec.HeightPx));
    for (int y = 0; y < spec.HeightPx; ++y) {
        std::vector<std::uint8_t>& row = rows[std::size_t(y)];
        const std::size_t bits = std::size_t(spec.WidthPx) * std::size_t(channels) * std::size_t(spec.BitDepth);
        row.assign((bits + 7) / 8, 0);
        for (int i = 0; i < spec.WidthPx * channels; ++i) {
            const std::uint32_t v = spec.Samples[std::size_t(y) * std::size_t(spec.WidthPx * channels) + std::size_t(i)];
            if (spec.BitDepth == 16) {
                row[std::size_t(2 * i)] = std::uint8_t(v >> 8);
                row[std::size_t(2 * i + 1)] = std::uint8_t(v);
            } else if (spec.BitDepth == 8) {
                row[std::size_t(i)] = std::uint8_t(v);
            } else {
                const int perByte = 8 / spec.BitDepth;
                const int shift = 8 - spec.BitDepth * (i % perByte + 1);
                row[std::size_t(i / perByte)] |= std::uint8_t(v << shift);
            }
        }
    }
    std::vector<std::uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t n) {
            auto* o = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(p));
            o->insert(o->end(), data, data + n);
        },
        nullptr);
    png_set_IHDR(png, info, png_uint_32(spec.WidthPx), png_uint_32(spec.HeightPx), spec.BitDepth, spec.ColorType,
                 spec.Interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!spec.Palette.empty()) png_set_PLTE(png, info, spec.Palette.data(), int(spec.Palette.size()));
    if (!spec.PaletteAlpha.empty())
        png_set_tRNS(png, info, spec.PaletteAlpha.data(), int(spec.PaletteAlpha.size()), nullptr);
    std::vector<png_bytep> pointers;
    for (auto& r : rows) pointers.push_back(r.data());
    png_set_rows(png, info, pointers.data());
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

}  // namespace tessel::test
