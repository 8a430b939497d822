// Colours to stored pixel values and back. On an Xrgb8888 bitmap a colour is
// stored as 0x00RRGGBB. On an Indexed8 bitmap it is the system palette index of
// the nearest entry of the palette selected into the context (the static
// colours when none is), as an 8-bit display shows it.
#pragma once

#include <array>
#include <cstdint>

#include "platform/gdi/Objects.h"

namespace platform::gdi {

// The emulated system palette of an 8-bit display. Used[i] marks the entries
// that hold a colour: the 20 static ones and those RealizePalette filled.
struct SystemPaletteState {
    std::array<PALETTEENTRY, 256> Entries{};
    std::array<bool, 256> Used{};
    std::uint32_t ForegroundPalette = 0;  // handle value of the palette realized in front
    std::uint32_t Version = 1;            // changes whenever an entry changes
};
SystemPaletteState& SystemPaletteData();
constexpr int FirstFreeEntry = 10;
constexpr int LastFreeEntry = 245;

constexpr std::uint32_t XrgbOf(COLORREF c) {
    return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}
constexpr COLORREF ColorOfXrgb(std::uint32_t v) {
    return ((v >> 16) & 0xFF) | (v & 0xFF00) | ((v & 0xFF) << 16);
}

// The system palette index whose colour is nearest (squared RGB distance; the
// lowest index wins a tie) among the entries in use.
std::uint8_t NearestSystemIndex(COLORREF color);
// The index a context with this palette stores for the colour.
std::uint8_t IndexThroughPalette(COLORREF color, const PaletteObject* palette);
// The stored value of a colour drawn through dc (null: the static colours).
std::uint32_t ColorToStored(PixelFormat format, COLORREF color, const DcObject* dc);

// Maps many colours for one conversion (a DIB, a blit between formats), with
// a small direct-mapped cache since nearest-colour search is slow.
class ColorMapper {
public:
    ColorMapper(PixelFormat format, const DcObject* dc);
    std::uint32_t Map(COLORREF color);

private:
    PixelFormat Format;
    const PaletteObject* Palette = nullptr;
    static constexpr int CacheSize = 4096;
    std::array<std::uint32_t, CacheSize> Keys;  // colour | 0x01000000 when filled
    std::array<std::uint8_t, CacheSize> Values;
};

}  // namespace platform::gdi
