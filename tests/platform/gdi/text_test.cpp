// Fonts and text: extents by size and weight, alignment, transparency,
// Windows-1252 bytes and the glyph cache.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "GdiTestSupport.h"
#include "platform/gdi/Font.h"
#include "platform/gdi/Raster.h"

using namespace tessel::test;

namespace {

HFONT Font(int height, int weight, const char* face = "Arial", bool italic = false) {
    return CreateFontA(height, 0, 0, 0, weight, italic, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, face);
}

SIZE Extent(HDC dc, HFONT font, const char* text) {
    HGDIOBJ old = SelectObject(dc, font);
    SIZE s{};
    EXPECT_TRUE(GetTextExtentPointA(dc, text, int(std::strlen(text)), &s));
    SelectObject(dc, old);
    return s;
}

// The columns holding text colour after drawing.
std::pair<int, int> InkColumns(const MemoryBitmap& b, int widthPx, int heightPx) {
    int first = widthPx, last = -1;
    for (int y = 0; y < heightPx; ++y)
        for (int x = 0; x < widthPx; ++x)
            if (b.Stored(x, y) != 0xFFFFFF) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
    return {first, last};
}

}  // namespace

TEST(Text, ExtentsGrowWithSizeAndWeight) {
    MemoryBitmap b(1, 1);
    HFONT small = Font(-10, FW_NORMAL), large = Font(-20, FW_NORMAL), bold = Font(-20, FW_BOLD);
    const SIZE s = Extent(b.Dc, small, "Play"), l = Extent(b.Dc, large, "Play"), w = Extent(b.Dc, bold, "Play");
    EXPECT_GT(l.cx, s.cx);
    EXPECT_GT(l.cy, s.cy);
    EXPECT_GT(w.cx, l.cx);
    // A character height of 20 px gives a cell a little taller than 20.
    EXPECT_GE(l.cy, 20);
    EXPECT_LE(l.cy, 26);
    // A positive height is the cell height.
    HFONT cell = Font(20, FW_NORMAL);
    EXPECT_EQ(Extent(b.Dc, cell, "Play").cy, 20);
    // Appending a space changes the width, not the height.
    EXPECT_EQ(Extent(b.Dc, large, "Play ").cy, l.cy);
    EXPECT_GT(Extent(b.Dc, large, "Play ").cx, l.cx);
    for (HFONT f : {small, large, bold, cell}) EXPECT_TRUE(DeleteObject(f));
}

TEST(Text, MissingFacesAndOddNamesStillGiveAFont) {
    MemoryBitmap b(1, 1);
    for (const char* face : {"None", "No Such Face 12345", "Marlett", "Times New Roman", "Courier New", ""}) {
        HFONT f = Font(-12, FW_NORMAL, face);
        ASSERT_TRUE(f) << face;
        EXPECT_GT(Extent(b.Dc, f, "Ab").cx, 0) << face;
        DeleteObject(f);
    }
    // The fixed-pitch alias gives equal advances.
    HFONT mono = Font(-12, FW_NORMAL, "Courier New");
    EXPECT_EQ(Extent(b.Dc, mono, "iiii").cx, Extent(b.Dc, mono, "WWWW").cx);
    DeleteObject(mono);
    EXPECT_FALSE(GetTextExtentPointA(HDC(), "x", 1, nullptr));
}

TEST(Text, AlignmentPlacesTheTextAroundTheReferencePoint) {
    constexpr int W = 120, H = 30;
    HFONT f = Font(-14, FW_NORMAL);
    struct Case {
        UINT Align;
        int X;
    };
    SIZE size{};
    {
        MemoryBitmap probe(1, 1);
        size = Extent(probe.Dc, f, "Mix");
    }
    for (Case c : {Case{TA_LEFT, 10}, Case{TA_CENTER, 60}, Case{TA_RIGHT, 110}}) {
        MemoryBitmap b(W, H);
        b.FillStored(0xFFFFFF);
        HGDIOBJ old = SelectObject(b.Dc, f);
        SetBkMode(b.Dc, TRANSPARENT);
        SetTextAlign(b.Dc, c.Align | TA_TOP);
        SetTextColor(b.Dc, RGB(0, 0, 0));
        ASSERT_TRUE(TextOutA(b.Dc, c.X, 2, "Mix", 3));
        const auto [first, last] = InkColumns(b, W, H);
        const int left = c.Align == TA_LEFT ? c.X : c.Align == TA_CENTER ? c.X - size.cx / 2 : c.X - size.cx;
        EXPECT_NEAR(first, left, 2) << c.Align;
        EXPECT_NEAR(last + 1, left + size.cx, 3) << c.Align;
        SelectObject(b.Dc, old);
    }
    DeleteObject(f);
}

TEST(Text, TransparentKeepsTheBackgroundOpaqueFillsTheCell) {
    HFONT f = Font(-14, FW_NORMAL);
    MemoryBitmap b(60, 30);
    b.FillStored(0x123456);
    HGDIOBJ old = SelectObject(b.Dc, f);
    EXPECT_EQ(SetBkMode(b.Dc, TRANSPARENT), OPAQUE);
    SetTextColor(b.Dc, RGB(255, 0, 0));
    TextOutA(b.Dc, 2, 2, "l", 1);
    EXPECT_EQ(b.Stored(1, 2), 0x123456u);
    int red = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 60; ++x) red += b.Stored(x, y) == 0xFF0000;
    EXPECT_GT(red, 3);
    SetBkMode(b.Dc, OPAQUE);
    TextOutA(b.Dc, 30, 2, "l", 1);
    EXPECT_EQ(b.Stored(30, 2), 0xFFFFFFu);  // the white background of the cell
    SelectObject(b.Dc, old);
    DeleteObject(f);
}

TEST(Text, Windows1252BytesMapToTheirLetters) {
    MemoryBitmap b(1, 1);
    HFONT f = Font(-16, FW_NORMAL);
    // 0x80 is the euro sign, 0x97 an em dash: both wider than a missing glyph's
    // zero and distinct from each other.
    const SIZE euro = Extent(b.Dc, f, "\x80"), dash = Extent(b.Dc, f, "\x97"), e = Extent(b.Dc, f, "\xe9");
    EXPECT_GT(euro.cx, 0);
    EXPECT_GT(dash.cx, euro.cx);
    EXPECT_EQ(e.cx, Extent(b.Dc, f, "e").cx);  // é has the width of e
    DeleteObject(f);
}

TEST(Text, GlyphsAreRasterisedOncePerFace) {
    MemoryBitmap b(80, 30);
    HFONT f = Font(-13, FW_NORMAL, "Arial", true);
    HGDIOBJ old = SelectObject(b.Dc, f);
    TextOutA(b.Dc, 0, 0, "Qq", 2);
    const std::uint64_t before = platform::gdi::GlyphRasterCount();
    TextOutA(b.Dc, 0, 0, "qQqQ", 4);
    EXPECT_EQ(platform::gdi::GlyphRasterCount(), before);
    SelectObject(b.Dc, old);
    DeleteObject(f);
    // A new font of the same attributes, as each label drawing makes, reuses them.
    HFONT again = Font(-13, FW_NORMAL, "Arial", true);
    old = SelectObject(b.Dc, again);
    TextOutA(b.Dc, 0, 0, "Qq", 2);
    EXPECT_EQ(platform::gdi::GlyphRasterCount(), before);
    SelectObject(b.Dc, old);
    DeleteObject(again);
}

TEST(Text, EightBitDisplayDrawsInThePaletteColour) {
    ScopedDisplayDepth depth(8);
    MemoryBitmap b(40, 24);
    b.FillStored(255);
    HFONT f = Font(-16, FW_BOLD);
    HGDIOBJ old = SelectObject(b.Dc, f);
    SetBkMode(b.Dc, TRANSPARENT);
    SetTextColor(b.Dc, RGB(0, 0, 250));
    TextOutA(b.Dc, 2, 2, "H", 1);
    int blue = 0, other = 0;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 40; ++x) {
            const std::uint32_t v = b.Stored(x, y);
            blue += v == 252;
            other += v != 252 && v != 255;
        }
    EXPECT_GT(blue, 10);
    EXPECT_EQ(other, 0);
    SelectObject(b.Dc, old);
    DeleteObject(f);
}

// The fast glyph blend, by rows and through each string's kept run, against
// the pixel-by-pixel one: random texts (spaces and overlapping italics among
// them), sizes, colours, backgrounds with their unused top byte set, and
// positions clipped at every edge; each text is drawn twice, the second time
// from its kept run.
TEST(Text, TheFastGlyphBlendGivesTheSameIntegers) {
    std::mt19937 random(20240614);
    for (int round = 0; round < 80; ++round) {
        const int w = 5 + int(random() % 90), h = 5 + int(random() % 30);
        MemoryBitmap fast(w, h), slow(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const std::uint32_t v = random();
                fast.SetStored(x, y, v);
                slow.SetStored(x, y, v);
            }
        std::string text;
        for (int n = 1 + int(random() % 12); n > 0; --n) text += char(0x20 + random() % 0x5F);
        const HFONT font = Font(-int(6 + random() % 20), random() % 2 ? FW_BOLD : FW_NORMAL, "Arial", random() % 2);
        const COLORREF color = RGB(random() & 0xFF, random() & 0xFF, random() & 0xFF);
        const int x = int(random() % (w + 10)) - 10, y = int(random() % (h + 10)) - 10;
        const int x2 = int(random() % (w + 10)) - 10, y2 = int(random() % (h + 10)) - 10;
        for (MemoryBitmap* b : {&fast, &slow}) {
            platform::gdi::SetFastPaths(b == &fast ? platform::gdi::FastPaths::Enabled
                                                   : platform::gdi::FastPaths::Disabled);
            const HGDIOBJ previous = SelectObject(b->Dc, font);
            SetBkMode(b->Dc, TRANSPARENT);
            SetTextColor(b->Dc, color);
            TextOutA(b->Dc, x, y, text.c_str(), int(text.size()));
            TextOutA(b->Dc, x2, y2, text.c_str(), int(text.size()));
            SelectObject(b->Dc, previous);
        }
        platform::gdi::SetFastPaths(platform::gdi::FastPaths::Enabled);
        DeleteObject(font);
        for (int yy = 0; yy < h; ++yy)
            for (int xx = 0; xx < w; ++xx)
                ASSERT_EQ(fast.Stored(xx, yy), slow.Stored(xx, yy))
                    << "round " << round << " text '" << text << "' at " << xx << "," << yy;
    }
}

// Glyphs that overlap their neighbours (an italic's slant, the kerned pairs
// of "AVAW", "ff") cut off by a bitmap's right edge: what stays in the bitmap
// is what the same text shows in a bitmap wide enough for all of it, by the
// fast paths and the general one alike.
TEST(Text, OverlappingGlyphsCutOffAtTheRightEdgeKeepTheirPixels) {
    const std::string text = "AVAWAY ffjf Tyjy";
    for (const bool italic : {true, false}) {
        const HFONT font = Font(-22, FW_BOLD, "Arial", italic);
        for (const auto mode : {platform::gdi::FastPaths::Enabled, platform::gdi::FastPaths::Disabled}) {
            platform::gdi::SetFastPaths(mode);
            auto draw = [&](MemoryBitmap& b) {
                b.FillStored(0x00FFFFFF);
                const HGDIOBJ previous = SelectObject(b.Dc, font);
                SetBkMode(b.Dc, TRANSPARENT);
                SetTextColor(b.Dc, RGB(10, 20, 30));
                TextOutA(b.Dc, 3, 2, text.c_str(), int(text.size()));
                SelectObject(b.Dc, previous);
            };
            MemoryBitmap wide(260, 30);
            draw(wide);
            for (int w = 5; w < 240; w += 3) {
                MemoryBitmap cut(w, 30);
                draw(cut);
                for (int y = 0; y < 30; ++y)
                    for (int x = 0; x < w; ++x)
                        ASSERT_EQ(cut.Stored(x, y), wide.Stored(x, y))
                            << (italic ? "italic" : "upright") << " cut at " << w << ", pixel " << x << "," << y
                            << (mode == platform::gdi::FastPaths::Enabled ? " (fast)" : " (general)");
            }
        }
        platform::gdi::SetFastPaths(platform::gdi::FastPaths::Enabled);
        DeleteObject(font);
    }
}
