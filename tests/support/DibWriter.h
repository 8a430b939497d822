// DibWriter: builds device-independent bitmaps byte by byte for tests, in every
// form the bitmap format allows, so that readers can be fed known pictures.
//
//   DibSpec spec;                       // describe the picture
//   spec.WidthPx = 3; spec.HeightPx = 2;
//   spec.BitCount = 8;                  // 1, 4, 8, 16, 24 or 32
//   spec.Header = DibHeaderKind::Info;  // Core (12), Info (40), V4 (108), V5 (124)
//   spec.Compression = DibCompression::Rle8;
//   spec.Palette = {0x000000, 0xFF0000};  // 0x00RRGGBB, for 1, 4 and 8 bits
//   spec.Pixels = {0, 1, 1,  1, 0, 0};   // rows top-down: palette indices, or
//                                        // 0x00RRGGBB colours above 8 bits
//   std::vector<uint8_t> dib = PackedDib(spec);   // header, masks, table, bits
//   std::vector<uint8_t> bmp = BmpFile(spec);     // "BM" file header + the same
//   WriteBmpFile("/tmp/x.bmp", spec);
//
// The bits are stored in spec.Order (bottom-up by default, as most files are).
// Run-length images are encoded with both encoded and absolute runs, one
// end-of-line a row and an end-of-bitmap mark. Tests that need malformed or
// hand-made data set EncodedBits (the bytes then go in as they are) or change
// the returned bytes. The helper is header-only and depends on nothing but
// the standard library.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace tessel::test {

enum class DibHeaderKind : std::uint32_t { Core = 12, Info = 40, V4 = 108, V5 = 124 };
enum class DibCompression : std::uint32_t { Rgb = 0, Rle8 = 1, Rle4 = 2, Bitfields = 3 };
enum class DibRowOrder { BottomUp, TopDown };

struct DibSpec {
    int WidthPx = 1;
    int HeightPx = 1;
    int BitCount = 24;
    DibHeaderKind Header = DibHeaderKind::Info;
    DibCompression Compression = DibCompression::Rgb;
    DibRowOrder Order = DibRowOrder::BottomUp;
    std::vector<std::uint32_t> Palette;  // 0x00RRGGBB entries
    // When non-zero, written as biClrUsed; the table then holds that many
    // entries (Palette is padded with black or cut).
    std::uint32_t ColorsUsed = 0;
    // Masks of BI_BITFIELDS, red, green, blue. The defaults are 5-6-5 for 16
    // bits and 8-8-8 for 32 bits when left at zero.
    std::uint32_t Masks[3] = {0, 0, 0};
    // The alpha mask of a V4 or V5 header (0: none). With it, 32-bit pixels are
    // 0xAARRGGBB and their alpha is packed into its bits.
    std::uint32_t AlphaMask = 0;
    std::vector<std::uint32_t> Pixels;  // WidthPx * HeightPx, rows top-down
    std::optional<std::vector<std::uint8_t>> EncodedBits;  // replaces the bits
};

namespace dib_detail {

inline void Put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(std::uint8_t(v));
    out.push_back(std::uint8_t(v >> 8));
}
inline void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    Put16(out, v);
    Put16(out, v >> 16);
}

inline int TableEntries(const DibSpec& s) {
    if (s.ColorsUsed) return int(s.ColorsUsed);
    return s.BitCount <= 8 ? (1 << s.BitCount) : 0;
}

inline void Masks(const DibSpec& s, std::uint32_t m[3]) {
    for (int i = 0; i < 3; ++i) m[i] = s.Masks[i];
    if (m[0] | m[1] | m[2]) return;
    if (s.BitCount == 16 && s.Compression == DibCompression::Bitfields) {
        m[0] = 0xF800, m[1] = 0x07E0, m[2] = 0x001F;
    } else if (s.BitCount == 16) {
        m[0] = 0x7C00, m[1] = 0x03E0, m[2] = 0x001F;
    } else {
        m[0] = 0xFF0000, m[1] = 0x00FF00, m[2] = 0x0000FF;
    }
}

// An 8-bit channel scaled into a mask's bits.
inline std::uint32_t Pack(std::uint32_t channel, std::uint32_t mask) {
    if (!mask) return 0;
    int shift = 0;
    while (!((mask >> shift) & 1)) ++shift;
    const std::uint32_t max = mask >> shift;
    return (((channel * max + 127) / 255) << shift) & mask;
}

inline std::uint32_t Pixel(const DibSpec& s, int x, int y) {
    const std::size_t i = std::size_t(y) * s.WidthPx + x;
    return i < s.Pixels.size() ? s.Pixels[i] : 0;
}

// The rows of an uncompressed image, each padded to 32 bits, in file order.
inline void RawBits(const DibSpec& s, std::vector<std::uint8_t>& out) {
    std::uint32_t m[3];
    Masks(s, m);
    const std::size_t rowBytes = ((std::size_t(s.WidthPx) * s.BitCount + 31) / 32) * 4;
    for (int r = 0; r < s.HeightPx; ++r) {
        const int y = s.Order == DibRowOrder::TopDown ? r : s.HeightPx - 1 - r;
        std::vector<std::uint8_t> row(rowBytes, 0);
        for (int x = 0; x < s.WidthPx; ++x) {
            const std::uint32_t v = Pixel(s, x, y);
            if (s.BitCount <= 8) {
                const std::size_t bit = std::size_t(x) * s.BitCount;
                row[bit / 8] |= std::uint8_t((v & ((1u << s.BitCount) - 1)) << (8 - s.BitCount - bit % 8));
                continue;
            }
            const std::uint32_t red = (v >> 16) & 0xFF, green = (v >> 8) & 0xFF, blue = v & 0xFF;
            if (s.BitCount == 24) {
                row[3 * x] = std::uint8_t(blue);
                row[3 * x + 1] = std::uint8_t(green);
                row[3 * x + 2] = std::uint8_t(red);
                continue;
            }
            const std::uint32_t packed =
                Pack(red, m[0]) | Pack(green, m[1]) | Pack(blue, m[2]) | Pack(v >> 24, s.AlphaMask);
            const int bytes = s.BitCount / 8;
            for (int b = 0; b < bytes; ++b) row[bytes * x + b] = std::uint8_t(packed >> (8 * b));
        }
        out.insert(out.end(), row.begin(), row.end());
    }
}

// Run-length bits, rows bottom-up: a run of two or more equal pixels becomes an
// encoded run, three or more differing ones an absolute run.
inline void RleBits(const DibSpec& s, std::vector<std::uint8_t>& out) {
    const bool four = s.Compression == DibCompression::Rle4;
    for (int r = 0; r < s.HeightPx; ++r) {
        const int y = s.HeightPx - 1 - r;
        int x = 0;
        while (x < s.WidthPx) {
            const std::uint32_t v = Pixel(s, x, y) & (four ? 0x0F : 0xFF);
            int run = 1;
            while (x + run < s.WidthPx && run < 255 && (Pixel(s, x + run, y) & (four ? 0x0F : 0xFF)) == v) ++run;
            if (run >= 2 || s.WidthPx - x < 3) {
                out.push_back(std::uint8_t(run));
                out.push_back(std::uint8_t(four ? (v << 4) | v : v));
                x += run;
                continue;
            }
            // Absolute run: up to the next pair of equal pixels.
            int n = 1;
            while (x + n < s.WidthPx && n < 255) {
                if (x + n + 1 < s.WidthPx && Pixel(s, x + n, y) == Pixel(s, x + n + 1, y)) break;
                ++n;
            }
            if (n < 3) {
                out.push_back(1);
                out.push_back(std::uint8_t(four ? (v << 4) | v : v));
                x += 1;
                continue;
            }
            out.push_back(0);
            out.push_back(std::uint8_t(n));
            std::size_t bytes = 0;
            for (int i = 0; i < n; ++i) {
                const std::uint32_t p = Pixel(s, x + i, y) & (four ? 0x0F : 0xFF);
                if (!four) {
                    out.push_back(std::uint8_t(p));
                    ++bytes;
                } else if (i % 2 == 0) {
                    out.push_back(std::uint8_t(p << 4));
                    ++bytes;
                } else {
                    out.back() |= std::uint8_t(p);
                }
            }
            if (bytes % 2) out.push_back(0);
            x += n;
        }
        out.push_back(0);
        out.push_back(r == s.HeightPx - 1 ? 1 : 0);  // end of line, end of bitmap after the last
    }
}

}  // namespace dib_detail

// The packed DIB: header, masks (after a 40-byte header with BI_BITFIELDS),
// colour table, bits.
inline std::vector<std::uint8_t> PackedDib(const DibSpec& s) {
    using namespace dib_detail;
    std::vector<std::uint8_t> out;
    const auto headerBytes = std::uint32_t(s.Header);
    std::uint32_t m[3];
    Masks(s, m);
    std::vector<std::uint8_t> bits;
    if (s.EncodedBits)
        bits = *s.EncodedBits;
    else if (s.Compression == DibCompression::Rle8 || s.Compression == DibCompression::Rle4)
        RleBits(s, bits);
    else
        RawBits(s, bits);

    Put32(out, headerBytes);
    if (s.Header == DibHeaderKind::Core) {
        Put16(out, std::uint32_t(s.WidthPx));
        Put16(out, std::uint32_t(s.HeightPx));
        Put16(out, 1);
        Put16(out, std::uint32_t(s.BitCount));
    } else {
        Put32(out, std::uint32_t(s.WidthPx));
        Put32(out, std::uint32_t(s.Order == DibRowOrder::TopDown ? -s.HeightPx : s.HeightPx));
        Put16(out, 1);
        Put16(out, std::uint32_t(s.BitCount));
        Put32(out, std::uint32_t(s.Compression));
        Put32(out, std::uint32_t(bits.size()));
        Put32(out, 2835);  // 72 dpi
        Put32(out, 2835);
        Put32(out, s.ColorsUsed);
        Put32(out, 0);
        if (s.Header != DibHeaderKind::Info) {
            for (std::uint32_t mask : m) Put32(out, s.Compression == DibCompression::Bitfields ? mask : 0);
            Put32(out, s.AlphaMask);
            Put32(out, 0x73524742);  // 'sRGB'
            while (out.size() < headerBytes) out.push_back(0);  // end points, gamma, V5 fields
        } else if (s.Compression == DibCompression::Bitfields) {
            for (std::uint32_t mask : m) Put32(out, mask);
        }
    }
    const int entries = TableEntries(s);
    for (int i = 0; i < entries; ++i) {
        const std::uint32_t c = i < int(s.Palette.size()) ? s.Palette[i] : 0;
        out.push_back(std::uint8_t(c));
        out.push_back(std::uint8_t(c >> 8));
        out.push_back(std::uint8_t(c >> 16));
        if (s.Header != DibHeaderKind::Core) out.push_back(0);
    }
    out.insert(out.end(), bits.begin(), bits.end());
    return out;
}

// A whole ".bmp" file: the 14-byte file header, then the packed DIB.
inline std::vector<std::uint8_t> BmpFile(const DibSpec& s) {
    using namespace dib_detail;
    const std::vector<std::uint8_t> dib = PackedDib(s);
    std::vector<std::uint8_t> out;
    out.push_back('B');
    out.push_back('M');
    Put32(out, std::uint32_t(14 + dib.size()));
    Put32(out, 0);
    const std::size_t headerBytes = std::size_t(s.Header);
    const std::size_t masks =
        s.Header == DibHeaderKind::Info && s.Compression == DibCompression::Bitfields ? 12 : 0;
    const std::size_t table = std::size_t(TableEntries(s)) * (s.Header == DibHeaderKind::Core ? 3 : 4);
    Put32(out, std::uint32_t(14 + headerBytes + masks + table));
    out.insert(out.end(), dib.begin(), dib.end());
    return out;
}

inline bool WriteBmpFile(const std::string& path, const DibSpec& s) {
    const std::vector<std::uint8_t> bytes = BmpFile(s);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

}  // namespace tessel::test
