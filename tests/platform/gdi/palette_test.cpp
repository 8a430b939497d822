// Palettes, the system palette of an 8-bit display, and colour mapping.
#include <gtest/gtest.h>

#include "GdiTestSupport.h"

using namespace tessel::test;

namespace {

struct LogPalette {
    explicit LogPalette(std::vector<PALETTEENTRY> entries)
        : Store(sizeof(LOGPALETTE) + entries.size() * sizeof(PALETTEENTRY)) {
        auto* lp = reinterpret_cast<LOGPALETTE*>(Store.data());
        lp->palVersion = 0x300;
        lp->palNumEntries = WORD(entries.size());
        for (std::size_t i = 0; i < entries.size(); ++i) lp->palPalEntry[i] = entries[i];
    }
    LOGPALETTE* Get() { return reinterpret_cast<LOGPALETTE*>(Store.data()); }
    std::vector<std::uint8_t> Store;
};

}  // namespace

TEST(Palette, SystemPaletteHoldsTheStaticColours) {
    const PALETTEENTRY* sys = platform::SystemPalette();
    EXPECT_EQ(RGB(sys[0].peRed, sys[0].peGreen, sys[0].peBlue), RGB(0, 0, 0));
    EXPECT_EQ(RGB(sys[255].peRed, sys[255].peGreen, sys[255].peBlue), RGB(255, 255, 255));
    EXPECT_EQ(RGB(sys[249].peRed, sys[249].peGreen, sys[249].peBlue), RGB(255, 0, 0));
    EXPECT_EQ(RGB(sys[7].peRed, sys[7].peGreen, sys[7].peBlue), RGB(192, 192, 192));
}

TEST(Palette, CreateSelectRealizeAndDelete) {
    ScopedDisplayDepth depth(8);
    LogPalette bad({{1, 2, 3, 0}});
    bad.Get()->palVersion = 0x200;
    EXPECT_FALSE(CreatePalette(bad.Get()));
    EXPECT_FALSE(CreatePalette(nullptr));

    LogPalette lp({{10, 20, 30, 0}, {255, 255, 255, 0}, {40, 50, 60, 0}});
    HPALETTE p = CreatePalette(lp.Get());
    ASSERT_TRUE(p);
    EXPECT_EQ(GetPaletteEntries(p, 0, 0, nullptr), 3u);
    PALETTEENTRY e[3];
    EXPECT_EQ(GetPaletteEntries(p, 1, 5, e), 2u);
    EXPECT_EQ(e[1].peRed, 40);

    MemoryBitmap b(2, 1);
    EXPECT_EQ(GetDeviceCaps(b.Dc, BITSPIXEL), 8);
    EXPECT_EQ(GetDeviceCaps(b.Dc, RASTERCAPS) & RC_PALETTE, RC_PALETTE);
    HPALETTE previous = SelectPalette(b.Dc, p, FALSE);
    EXPECT_EQ(previous, HPALETTE(GetStockObject(DEFAULT_PALETTE)));
    EXPECT_FALSE(DeleteObject(p));  // selected
    // White is a static colour already; the two others take free entries.
    EXPECT_EQ(RealizePalette(b.Dc), 2u);
    EXPECT_EQ(RealizePalette(b.Dc), 0u);  // nothing new the second time
    const PALETTEENTRY* sys = platform::SystemPalette();
    int found = 0;
    for (int i = 10; i <= 245; ++i) found += sys[i].peRed == 10 && sys[i].peGreen == 20 && sys[i].peBlue == 30;
    EXPECT_EQ(found, 1);

    SetPixel(b.Dc, 0, 0, RGB(12, 21, 29));
    EXPECT_EQ(GetPixel(b.Dc, 0, 0), RGB(10, 20, 30));
    SetPixel(b.Dc, 1, 0, RGB(250, 250, 250));
    EXPECT_EQ(b.Stored(1, 0), 255u);

    EXPECT_EQ(SelectPalette(b.Dc, previous, FALSE), p);
    EXPECT_TRUE(DeleteObject(p));
}

TEST(Palette, WithoutPaletteColoursMapToNearestStaticColour) {
    ScopedDisplayDepth depth(8);
    MemoryBitmap b(1, 1);
    struct Case {
        COLORREF Color;
        std::uint32_t Index;
    };
    const Case cases[] = {
        {RGB(0, 0, 0), 0},       {RGB(255, 255, 255), 255}, {RGB(250, 10, 10), 249}, {RGB(10, 10, 120), 4},
        {RGB(190, 190, 190), 7}, {RGB(130, 128, 126), 248}, {RGB(0, 250, 250), 254},
    };
    HBRUSH brushes[std::size(cases)];
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        brushes[i] = CreateSolidBrush(cases[i].Color);
        RECT r{0, 0, 1, 1};
        FillRect(b.Dc, &r, brushes[i]);
        EXPECT_EQ(b.Stored(0, 0), cases[i].Index) << i;
        DeleteObject(brushes[i]);
    }
}

// A colour exactly between two entries goes to the lower index: among the static
// colours without a palette, and on a full system palette, both where a realized
// colour stands between two entries and where a palette's own entries tie.
TEST(Palette, NearestColourTiesGoToTheLowerIndex) {
    ScopedDisplayDepth depth(8);
    MemoryBitmap b(1, 1);
    auto drawn = [&b](COLORREF color) {
        SetPixel(b.Dc, 0, 0, color);
        return b.Stored(0, 0);
    };
    // Black (0) and dark red (1); black (0) and navy (4); silver (7) and the
    // grey at 247, one of the last ten.
    EXPECT_EQ(drawn(RGB(64, 0, 0)), 0u);
    EXPECT_EQ(drawn(RGB(0, 0, 64)), 0u);
    EXPECT_EQ(drawn(RGB(176, 176, 178)), 7u);

    // 236 colours fill every free entry: reds 0, 2, 4, ... in two rows of blue.
    std::vector<PALETTEENTRY> entries;
    for (int k = 0; k < 118; ++k) entries.push_back({BYTE(2 * k), 0, 200, 0});
    for (int k = 0; k < 118; ++k) entries.push_back({BYTE(2 * k), 100, 50, 0});
    LogPalette full(entries);
    const HPALETTE fullPalette = CreatePalette(full.Get());
    ASSERT_TRUE(fullPalette);
    const HPALETTE previous = SelectPalette(b.Dc, fullPalette, FALSE);
    ASSERT_EQ(RealizePalette(b.Dc), 236u);
    const PALETTEENTRY* sys = platform::SystemPalette();
    ASSERT_EQ(sys[10].peRed, 0);
    ASSERT_EQ(sys[11].peRed, 2);
    // Between the palette's entries 0 and 1, which hold system entries 10 and 11.
    EXPECT_EQ(drawn(RGB(1, 0, 200)), 10u);
    EXPECT_EQ(drawn(RGB(3, 0, 200)), 11u);

    // A background palette finds no free entry: its colour maps to the nearest
    // used one, and a tie goes to the lower.
    LogPalette between({{5, 100, 50, 0}});
    const HPALETTE betweenPalette = CreatePalette(between.Get());
    SelectPalette(b.Dc, betweenPalette, TRUE);
    EXPECT_EQ(RealizePalette(b.Dc), 0u);
    EXPECT_EQ(drawn(RGB(5, 100, 50)), 130u);  // (4, 100, 50) at 130 over (6, 100, 50) at 131

    SelectPalette(b.Dc, previous, FALSE);
    DeleteObject(fullPalette);
    DeleteObject(betweenPalette);
}
