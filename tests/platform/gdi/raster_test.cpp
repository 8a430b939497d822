// BitBlt and StretchBlt: the operators bit by bit on both depths, clipping at
// every edge, transfers within one bitmap, and the fast paths against the
// general path.
#include <gtest/gtest.h>

#include <random>

#include "GdiTestSupport.h"
#include "platform/gdi/Raster.h"

using namespace tessel::test;

namespace {

// Expected works on stored values, not on colours: d is what the destination held and s what the
// source holds. At 8 bits these are palette indexes.
struct RopCase {
    DWORD Rop;
    const char* Name;
    std::uint32_t (*Expected)(std::uint32_t d, std::uint32_t s);
};

// FastPathsMatchGeneralPath picks from this table with random() % 3, so an operator added here is
// not reached there until that number grows too.
const RopCase RopCases[] = {
    {SRCCOPY, "SRCCOPY", [](std::uint32_t, std::uint32_t s) { return s; }},
    {SRCINVERT, "SRCINVERT", [](std::uint32_t d, std::uint32_t s) { return d ^ s; }},
    {SRCAND, "SRCAND", [](std::uint32_t d, std::uint32_t s) { return d & s; }},
};

// Every pair of these patterns meets once: all zeros, all ones, alternating
// bits both ways, one channel, and a mixed value.
std::vector<std::uint32_t> Patterns(int depth) {
    // The values must fit the depth: one byte at 8 bits, three bytes with the top one clear
    // otherwise. Any depth other than 8 gets the second list.
    if (depth == 8) return {0x00, 0xFF, 0xAA, 0x55, 0x0F, 0x96};
    return {0x000000, 0xFFFFFF, 0xAAAAAA, 0x555555, 0xFF0000, 0x12C3A5};
}

// The parameter is the display depth in bits per pixel. Each test sets it through
// ScopedDisplayDepth before making bitmaps, as a bitmap takes its depth when it is created.
class RasterDepth : public ::testing::TestWithParam<int> {};

}  // namespace

TEST_P(RasterDepth, TruthTableOfEachOperatorOnStoredValues) {
    ScopedDisplayDepth depth(GetParam());
    const std::vector<std::uint32_t> p = Patterns(GetParam());
    const int n = int(p.size());
    for (const RopCase& rop : RopCases) {
        // Rows carry the destination value and columns the source value, so one blit of 6 x 6
        // pixels covers all 36 pairs. At 8 bits, pixel (4, 2) has d = 0xAA and s = 0x0F: SRCINVERT
        // gives 0xA5 and SRCAND gives 0x0A.
        MemoryBitmap dst(n, n), src(n, n);
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                dst.SetStored(x, y, p[y]);
                src.SetStored(x, y, p[x]);
            }
        // The operator overwrites d in place, so the expected value below is worked out from the
        // patterns and not from the bitmap.
        ASSERT_TRUE(BitBlt(dst.Dc, 0, 0, n, n, src.Dc, 0, 0, rop.Rop));
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x)
                EXPECT_EQ(dst.Stored(x, y), rop.Expected(p[y], p[x])) << rop.Name << " d=" << p[y] << " s=" << p[x];
    }
}

TEST_P(RasterDepth, MaskConventionWhiteShowsBackgroundBlackShowsImage) {
    ScopedDisplayDepth depth(GetParam());
    // The convention needs white to have every bit set so that SRCAND keeps the value whole. At 8
    // bits that holds because white is index 255.
    const std::uint32_t white = GetParam() == 8 ? 0xFF : 0xFFFFFF;
    MemoryBitmap scratch(2, 1), image(2, 1), mask(2, 1);
    scratch.SetStored(0, 0, 0x21);
    scratch.SetStored(1, 0, 0x21);  // background
    image.SetStored(0, 0, 0x5A);
    image.SetStored(1, 0, 0x5A);
    mask.SetStored(0, 0, white);
    mask.SetStored(1, 0, 0);
    // The three passes compute ((d ^ i) & m) ^ i, and their order matters. Here 0x21 ^ 0x5A =
    // 0x7B; under white it survives the mask and 0x7B ^ 0x5A gives back 0x21, while under black it
    // becomes 0 and 0 ^ 0x5A leaves the image.
    BitBlt(scratch.Dc, 0, 0, 2, 1, image.Dc, 0, 0, SRCINVERT);
    BitBlt(scratch.Dc, 0, 0, 2, 1, mask.Dc, 0, 0, SRCAND);
    BitBlt(scratch.Dc, 0, 0, 2, 1, image.Dc, 0, 0, SRCINVERT);
    EXPECT_EQ(scratch.Stored(0, 0), 0x21u);
    EXPECT_EQ(scratch.Stored(1, 0), 0x5Au);
    // White reads back as white on both depths.
    SetPixel(scratch.Dc, 0, 0, RGB(255, 255, 255));
    EXPECT_EQ(scratch.Stored(0, 0), white);
    EXPECT_EQ(GetPixel(scratch.Dc, 0, 0), RGB(255, 255, 255));
}

// The TEST_P bodies above run once for each value listed here. Another depth also needs fitting
// answers from Patterns and from the white value of the mask test.
INSTANTIATE_TEST_SUITE_P(Depths, RasterDepth, ::testing::Values(32, 8));

TEST(Raster, ClippedAtEveryEdgeOfBothBitmaps) {
    struct Case {
        const char* Name;
        int X, Y, W, H, SrcX, SrcY;
    };
    // A 4 x 4 source of distinct values onto an 6 x 6 destination.
    const Case cases[] = {
        {"inside", 1, 1, 4, 4, 0, 0},        {"dest left", -2, 1, 4, 4, 0, 0},
        {"dest top", 1, -3, 4, 4, 0, 0},     {"dest right", 4, 1, 4, 4, 0, 0},
        {"dest bottom", 1, 5, 4, 4, 0, 0},   {"src left", 0, 0, 4, 4, -1, 0},
        {"src top", 0, 0, 4, 4, 0, -2},      {"src right", 0, 0, 4, 4, 3, 0},
        {"src bottom", 0, 0, 4, 4, 0, 1},    {"all sides", -1, -1, 10, 10, -2, -2},
        {"nothing", 10, 10, 4, 4, 0, 0},     {"source far", 0, 0, 4, 4, 100, -100},
    };
    // The source values run from 1 to 0x304, so none can be mistaken for the 0xEEEEEE background.
    // They do not fit in one byte, so this test relies on the default 32-bit depth.
    for (const Case& c : cases) {
        MemoryBitmap dst(6, 6), src(4, 4);
        dst.FillStored(0xEEEEEE);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) src.SetStored(x, y, std::uint32_t(0x100 * y + x + 1));
        // A blit that is clipped away entirely still succeeds, as "nothing" and "source far"
        // require.
        ASSERT_TRUE(BitBlt(dst.Dc, c.X, c.Y, c.W, c.H, src.Dc, c.SrcX, c.SrcY, SRCCOPY)) << c.Name;
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 6; ++x) {
                // Clipping must not shift the picture: a pixel keeps its source position whatever
                // is cut off. For "dest left", pixel (0, 1) reads source (2, 0), which is 3. For
                // "all sides", sx = x + 1 - 2, so the whole source lands with its corner at (1,
                // 1).
                const int sx = x - c.X + c.SrcX, sy = y - c.Y + c.SrcY;
                const bool inRequest = x >= c.X && x < c.X + c.W && y >= c.Y && y < c.Y + c.H;
                const bool inSource = sx >= 0 && sx < 4 && sy >= 0 && sy < 4;
                const std::uint32_t expected =
                    inRequest && inSource ? std::uint32_t(0x100 * sy + sx + 1) : 0xEEEEEEu;
                EXPECT_EQ(dst.Stored(x, y), expected) << c.Name << " at " << x << "," << y;
            }
    }
}

TEST(Raster, TransferWithinOneBitmapReadsTheOriginalPixels) {
    MemoryBitmap b(5, 1);
    for (int x = 0; x < 5; ++x) b.SetStored(x, 0, std::uint32_t(x + 1));
    // Source and destination overlap by three pixels. A plain left-to-right copy in place would
    // read pixels it had just written and spread the first value, giving 1, 1, 1, 1, 1.
    ASSERT_TRUE(BitBlt(b.Dc, 1, 0, 4, 1, b.Dc, 0, 0, SRCCOPY));
    const std::uint32_t expected[] = {1, 1, 2, 3, 4};
    for (int x = 0; x < 5; ++x) EXPECT_EQ(b.Stored(x, 0), expected[x]);
}

TEST(Raster, RefusesUnknownOperatorsAndHandles) {
    MemoryBitmap a(2, 2), b(2, 2);
    // The first call has two good handles and an operator code outside RopCases. The next two use
    // a known operator with a null source and with a live bitmap handle passed as a context, so
    // each call has a single reason to fail.
    EXPECT_FALSE(BitBlt(a.Dc, 0, 0, 2, 2, b.Dc, 0, 0, 0x00BB0226));
    EXPECT_FALSE(BitBlt(a.Dc, 0, 0, 2, 2, HDC(), 0, 0, SRCCOPY));
    EXPECT_FALSE(BitBlt(HDC(b.Bitmap.Value), 0, 0, 2, 2, b.Dc, 0, 0, SRCCOPY));
}

TEST(Raster, BlitBetweenDepthsConvertsColours) {
    MemoryBitmap src(1, 1);
    SetPixel(src.Dc, 0, 0, RGB(250, 5, 5));
    // The same colour in a bitmap filled whole, which holds no pixels.
    MemoryBitmap oneColour(3, 2);
    const HBRUSH brush = CreateSolidBrush(RGB(250, 5, 5));
    const RECT all{0, 0, 3, 2};
    FillRect(oneColour.Dc, &all, brush);
    DeleteObject(brush);
    // The switch must come after both sources are made and drawn: they keep their 32-bit colours,
    // while the destinations created below store palette indexes.
    ScopedDisplayDepth depth(8);
    MemoryBitmap dst(1, 1), wide(3, 2);
    ASSERT_TRUE(BitBlt(dst.Dc, 0, 0, 1, 1, src.Dc, 0, 0, SRCCOPY));
    EXPECT_EQ(dst.Stored(0, 0), 249u);  // the static red
    // A source that is one colour throughout needs the same conversion to an index as one with
    // pixels; the corner furthest from the origin is checked to see that it reached the whole
    // area.
    ASSERT_TRUE(BitBlt(wide.Dc, 0, 0, 3, 2, oneColour.Dc, 0, 0, SRCCOPY));
    EXPECT_EQ(wide.Stored(2, 1), 249u);
}

TEST(Raster, StretchSamplesNearestSourcePixel) {
    MemoryBitmap src(2, 2), dst(4, 4);
    src.SetStored(0, 0, 1);
    src.SetStored(1, 0, 2);
    src.SetStored(0, 1, 3);
    src.SetStored(1, 1, 4);
    // Each source pixel covers a 2 x 2 block. Destination (3, 2) gives 1 + 3 / 2 + 2 * (2 / 2) =
    // 4, the source pixel (1, 1).
    ASSERT_TRUE(StretchBlt(dst.Dc, 0, 0, 4, 4, src.Dc, 0, 0, 2, 2, SRCCOPY));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(dst.Stored(x, y), std::uint32_t(1 + x / 2 + 2 * (y / 2)));
    // Shrinking takes every other pixel, clipped to the destination.
    MemoryBitmap small(1, 1);
    // The request is two columns wide and starts at -1, so the one visible pixel is its second
    // column. Its centre falls on source column 3 * 4 / 4 = 3 and row 1 * 4 / 2 = 2. Ignoring the
    // cut column would read column 1 and give 3.
    ASSERT_TRUE(StretchBlt(small.Dc, -1, 0, 2, 1, dst.Dc, 0, 0, 4, 4, SRCCOPY));
    EXPECT_EQ(small.Stored(0, 0), 4u);  // source (3, 2)
}

// Shrinking samples the source pixel under each destination pixel's centre:
// from a source whose columns (and rows) all differ, 4 to 2 takes 1 and 3, and
// 3 to 2 takes 0 and 2.
TEST(Raster, ShrinkingPinsTheSampledColumnAndRow) {
    // The sampled position is (2 * i + 1) * source / (2 * dest), rounded down. From 4 to 2 that is
    // 4 / 4 = 1 and 12 / 4 = 3; from 3 to 2 it is 3 / 4 = 0 and 9 / 4 = 2.
    struct Case {
        int SourcePx;
        std::uint32_t Taken[2];
    } cases[] = {{4, {1, 3}}, {3, {0, 2}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.SourcePx);
        MemoryBitmap src(c.SourcePx, c.SourcePx), dst(2, 2);
        // The row goes into the upper hex digit and the column into the lower, so a wrong value
        // shows which of the two was sampled wrongly: 0x13 is row 1, column 3.
        for (int y = 0; y < c.SourcePx; ++y)
            for (int x = 0; x < c.SourcePx; ++x) src.SetStored(x, y, std::uint32_t(0x10 * y + x));
        ASSERT_TRUE(StretchBlt(dst.Dc, 0, 0, 2, 2, src.Dc, 0, 0, c.SourcePx, c.SourcePx, SRCCOPY));
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x) EXPECT_EQ(dst.Stored(x, y), 0x10 * c.Taken[y] + c.Taken[x]) << x << "," << y;
    }
}

// The fast paths against the general path, over operators, depths, sizes and
// offsets chosen by a seeded generator; sources and destinations are now and
// then of one colour throughout, as a bitmap filled whole (or never drawn
// into) is, which a copy reads without its pixels.
TEST(Raster, FastPathsMatchGeneralPath) {
    // The fixed seed makes a failing round repeatable. Adding or removing a draw from the
    // generator changes every case after it.
    std::mt19937 random(20240611);
    // The rectangle has to cover the whole bitmap, or the bitmap is not of one colour throughout
    // and the case meant here is not reached.
    const auto oneColour = [](MemoryBitmap& b, int widthPx, int heightPx, COLORREF colour) {
        const HBRUSH brush = CreateSolidBrush(colour);
        const RECT all{0, 0, widthPx, heightPx};
        FillRect(b.Dc, &all, brush);
        DeleteObject(brush);
    };
    for (int depthBits : {32, 8}) {
        ScopedDisplayDepth depth(depthBits);
        for (int round = 0; round < 120; ++round) {
            const int sw = 1 + int(random() % 40), sh = 1 + int(random() % 20);
            const int dw = 1 + int(random() % 40), dh = 1 + int(random() % 20);
            // The two destinations have the same size and get the same starting content, and both
            // read the same source, so a difference at the end comes from the path taken.
            MemoryBitmap src(sw, sh), fast(dw, dh), slow(dw, dh);
            const int kind = int(random() % 4);  // 0, 1: pixels; 2: source one colour; 3: both
            if (kind >= 2)
                oneColour(src, sw, sh, RGB(random() & 0xFF, random() & 0xFF, 0x40));
            else
                for (int y = 0; y < sh; ++y)
                    for (int x = 0; x < sw; ++x) src.SetStored(x, y, random() & (depthBits == 8 ? 0xFF : 0xFFFFFF));
            if (kind == 3) {
                // The colour is drawn once and used for both; drawing it separately would start
                // the destinations apart.
                const COLORREF colour = RGB(0x20, random() & 0xFF, random() & 0xFF);
                oneColour(fast, dw, dh, colour);
                oneColour(slow, dw, dh, colour);
            } else {
                for (int y = 0; y < dh; ++y)
                    for (int x = 0; x < dw; ++x) {
                        const std::uint32_t v = random() & (depthBits == 8 ? 0xFF : 0xFFFFFF);
                        fast.SetStored(x, y, v);
                        slow.SetStored(x, y, v);
                    }
            }
            const RopCase& rop = RopCases[random() % 3];
            // Positions run from -10 to 39 across and -10 to 19 down, and sizes start at 0, so the
            // cases include empty requests and ones cut off at either side or missing the bitmap
            // altogether.
            const int x = int(random() % 50) - 10, y = int(random() % 30) - 10;
            const int w = int(random() % 50), h = int(random() % 30);
            const int sx = int(random() % 50) - 10, sy = int(random() % 30) - 10;
            // Now and then the whole destination, from the source's corner.
            const bool whole = random() % 3 == 0;
            // The override applies to the blit alone; the fill below keeps the random rectangle.
            // The source may still be smaller than the destination, in which case the rest of the
            // destination stays as it was.
            const int bx = whole ? 0 : x, by = whole ? 0 : y, bw = whole ? dw : w, bh = whole ? dh : h;
            const int bsx = whole ? 0 : sx, bsy = whole ? 0 : sy;
            platform::gdi::SetFastPaths(platform::gdi::FastPaths::Enabled);
            BitBlt(fast.Dc, bx, by, bw, bh, src.Dc, bsx, bsy, rop.Rop);
            RECT r{x, y, x + w, y + h};
            HBRUSH brush = CreateSolidBrush(RGB(random() & 0xFF, 0x80, 0x10));
            FillRect(fast.Dc, &r, brush);
            // The switch is global and outlives the bitmaps, so both paths run with no assertion
            // in between: a failing ASSERT returns from the test and would leave the fast paths
            // off for the tests that follow.
            platform::gdi::SetFastPaths(platform::gdi::FastPaths::Disabled);
            BitBlt(slow.Dc, bx, by, bw, bh, src.Dc, bsx, bsy, rop.Rop);
            FillRect(slow.Dc, &r, brush);
            platform::gdi::SetFastPaths(platform::gdi::FastPaths::Enabled);
            DeleteObject(brush);
            for (int yy = 0; yy < dh; ++yy)
                for (int xx = 0; xx < dw; ++xx)
                    ASSERT_EQ(fast.Stored(xx, yy), slow.Stored(xx, yy))
                        << rop.Name << " round " << round << " depth " << depthBits;
        }
    }
}

// The one-pass masked composition against its four passes (background copied
// into a scratch bitmap, image XORed, mask ANDed, image XORed, scratch copied),
// with dest cut off on every side: each pixel must come from its own column
// and row of the background, image and mask, never from their first.
TEST(Raster, OnePassMaskedCompositionMatchesItsFourPasses) {
    std::mt19937 random(20261225);
    for (int depthBits : {32, 8}) {
        ScopedDisplayDepth depth(depthBits);
        const std::uint32_t colours = depthBits == 8 ? 0xFF : 0xFFFFFF;
        for (int round = 0; round < 200; ++round) {
            const int dw = 1 + int(random() % 24), dh = 1 + int(random() % 16);
            const int w = 1 + int(random() % 20), h = 1 + int(random() % 14);
            // The background has 6 spare pixels each way because bx and by go up to 6, so it is
            // never read outside its edges. The strip holds the image in its upper h rows and the
            // mask in its lower h rows, which makes one bitmap serve as two sources.
            MemoryBitmap background(w + 6, h + 6), strip(w, 2 * h), one(dw, dh), four(dw, dh), scratch(w, h);
            for (int y = 0; y < h + 6; ++y)
                for (int x = 0; x < w + 6; ++x) background.SetStored(x, y, random() & colours);
            // Each mask pixel has all bits set or none, so the result there is exactly the
            // background or the image.
            for (int y = 0; y < 2 * h; ++y)
                for (int x = 0; x < w; ++x)
                    strip.SetStored(x, y, y < h ? random() & colours : (random() % 2 ? colours : 0));
            // Both destinations start from one value, so a write outside the requested rectangle
            // shows up as a difference.
            const std::uint32_t start = random() & colours;
            one.FillStored(start);
            four.FillStored(start);
            // With these ranges the picture can be cut at any side or lie wholly outside, and the
            // call must still succeed. At x = -3, destination column 0 has to take column bx + 3
            // of the background and column 3 of the image and the mask.
            const int x = int(random() % 40) - 16, y = int(random() % 30) - 12;
            const int bx = int(random() % 7), by = int(random() % 7);
            platform::gdi::SetFastPaths(platform::gdi::FastPaths::Enabled);
            ASSERT_TRUE(platform::gdi::ComposeMaskedOnePass(one.Dc, x, y, w, h, background.Dc, bx, by, strip.Dc, 0, 0,
                                                            strip.Dc, 0, h));
            // The reference composes the full w x h picture in scratch, where nothing is cut off,
            // and meets the destination's edges in the last blit alone. Its blits run with fast
            // paths on, so it leans on FastPathsMatchGeneralPath for their correctness.
            BitBlt(scratch.Dc, 0, 0, w, h, background.Dc, bx, by, SRCCOPY);
            BitBlt(scratch.Dc, 0, 0, w, h, strip.Dc, 0, 0, SRCINVERT);
            BitBlt(scratch.Dc, 0, 0, w, h, strip.Dc, 0, h, SRCAND);
            BitBlt(scratch.Dc, 0, 0, w, h, strip.Dc, 0, 0, SRCINVERT);
            BitBlt(four.Dc, x, y, w, h, scratch.Dc, 0, 0, SRCCOPY);
            for (int yy = 0; yy < dh; ++yy)
                for (int xx = 0; xx < dw; ++xx)
                    ASSERT_EQ(one.Stored(xx, yy), four.Stored(xx, yy))
                        << "round " << round << " depth " << depthBits << " at " << xx << "," << yy << " drawn at " << x
                        << "," << y;
        }
    }
}
