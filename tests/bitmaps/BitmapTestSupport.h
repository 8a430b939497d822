// Helpers of the bitmap tests: reading a bitmap's pixels and building bundle files.
#pragma once

#include <cstdint>
#include <cstring>
#include <optional>
#include <utility>
#include <string>
#include <vector>

#include "platform/wingdi.h"

namespace bitmaptest {

// The colour (0x00BBGGRR) of one pixel of a bitmap, CLR_INVALID when it has none.
inline COLORREF PixelOf(HBITMAP bitmap, int x, int y) {
    HDC dc = CreateCompatibleDC(HDC());
    const HGDIOBJ previous = SelectObject(dc, bitmap);
    const COLORREF c = previous ? GetPixel(dc, x, y) : CLR_INVALID;
    if (previous) SelectObject(dc, previous);
    DeleteDC(dc);
    return c;
}

// 0x00RRGGBB as the platform's COLORREF.
constexpr COLORREF Rgb(std::uint32_t rrggbb) {
    return RGB(BYTE(rrggbb >> 16), BYTE(rrggbb >> 8), BYTE(rrggbb));
}

struct BundleItem {
    BundleItem(std::string name, std::vector<std::uint8_t> data, std::optional<std::uint32_t> size = std::nullopt,
               std::optional<std::uint32_t> offset = std::nullopt)
        : Name(std::move(name)), Data(std::move(data)), Size(size), Offset(offset) {}
    std::string Name;                  // written into the 40-byte field as it is (cut at 40)
    std::vector<std::uint8_t> Data;    // a whole .bmp file image
    std::optional<std::uint32_t> Size;    // overrides the recorded size
    std::optional<std::uint32_t> Offset;  // overrides the recorded offset
};

inline void Put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(std::uint8_t(v));
    out.push_back(std::uint8_t(v >> 8));
}
inline void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    Put16(out, v);
    Put16(out, v >> 16);
}

// A bundle file: header, entry table, name table, then the data area right after.
inline std::vector<std::uint8_t> BundleBytes(const std::vector<BundleItem>& items) {
    const std::uint32_t n = std::uint32_t(items.size());
    const std::uint32_t areaAt = 12 + 48 * n;
    std::vector<std::uint8_t> area;
    std::vector<std::uint8_t> out;
    out.push_back('R');
    out.push_back('G');
    Put16(out, n);
    std::vector<std::uint32_t> offsets;
    for (const BundleItem& item : items) {
        offsets.push_back(std::uint32_t(area.size()));
        area.insert(area.end(), item.Data.begin(), item.Data.end());
    }
    Put32(out, areaAt);
    Put32(out, std::uint32_t(area.size()));
    for (std::size_t i = 0; i < items.size(); ++i) {
        Put32(out, items[i].Size.value_or(std::uint32_t(items[i].Data.size())));
        Put32(out, items[i].Offset.value_or(offsets[i]));
    }
    for (const BundleItem& item : items) {
        std::uint8_t field[40] = {};
        std::memcpy(field, item.Name.data(), std::min<std::size_t>(item.Name.size(), 40));
        out.insert(out.end(), field, field + 40);
    }
    out.insert(out.end(), area.begin(), area.end());
    return out;
}

}  // namespace bitmaptest
