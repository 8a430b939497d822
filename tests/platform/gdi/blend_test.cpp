// Art with an alpha channel: which DIBs are read with their alpha, the blend's
// integers in both pixel formats, hostile V4 and V5 headers, the fast row
// loops against the general path over random scenes, and blending at a device
// scale.
#include <gtest/gtest.h>

#include <random>

#include "../../support/DibWriter.h"
#include "GdiTestSupport.h"
#include "platform/gdi/Blend.h"
#include "platform/gdi/Raster.h"
#include "platform/gdi/Surface.h"

using namespace tessel::test;

namespace {

// A 32-bit DIB of 0xAARRGGBB pixels, given top row first.
DibSpec AlphaSpec(int widthPx, int heightPx, std::vector<std::uint32_t> pixels,
                  DibHeaderKind header = DibHeaderKind::V5, DibCompression compression = DibCompression::Bitfields,
                  std::uint32_t alphaMask = 0xFF000000) {
    DibSpec s;
    s.WidthPx = widthPx;
    s.HeightPx = heightPx;
    s.BitCount = 32;
    s.Header = header;
    s.Compression = compression;
    s.AlphaMask = alphaMask;
    s.Pixels = std::move(pixels);
    return s;
}

HBITMAP Load(const DibSpec& s) {
    const std::vector<std::uint8_t> bytes = PackedDib(s);
    return CreateDIBitmapFromPacked(nullptr, bytes.data(), bytes.size());
}

// Blends the whole of art over a w x h bitmap filled with under; returns the result.
COLORREF BlendOne(HBITMAP art, COLORREF under) {
    MemoryBitmap target(1, 1);
    SetPixel(target.Dc, 0, 0, under);
    MemoryBitmap source(art);
    EXPECT_TRUE(BlendBlt(target.Dc, 0, 0, 1, 1, source.Dc, 0, 0));
    return GetPixel(target.Dc, 0, 0);
}

// Half-alpha art whose every pixel has its own colour, so that a wrong sample
// shows; and what a pixel of it gives over white.
std::uint32_t ArtPixel(int x, int y) {
    return 0x80000000u | (std::uint32_t(40 * x + 20) << 16) | (std::uint32_t(60 * y + 10) << 8) |
           std::uint32_t(x * 7 + y * 13);
}

std::uint32_t OverWhite(std::uint32_t argb) {
    const std::uint32_t a = argb >> 24;
    return (platform::gdi::BlendChannel((argb >> 16) & 0xFF, 255, a) << 16) |
           (platform::gdi::BlendChannel((argb >> 8) & 0xFF, 255, a) << 8) |
           platform::gdi::BlendChannel(argb & 0xFF, 255, a);
}

class FastPathsScope {
public:
    explicit FastPathsScope(platform::gdi::FastPaths mode) { platform::gdi::SetFastPaths(mode); }
    ~FastPathsScope() { platform::gdi::SetFastPaths(platform::gdi::FastPaths::Enabled); }
};

TEST(Blend, WhichFilesAreReadWithAlpha) {
    struct Row {
        const char* Name;
        DibHeaderKind Header;
        DibCompression Compression;
        std::uint32_t AlphaMask;
        bool HasAlpha;
    };
    const Row rows[] = {
        // name                          header               compression                alpha mask  alpha
        {"V5 bit fields", DibHeaderKind::V5, DibCompression::Bitfields, 0xFF000000, true},
        {"V5 plain", DibHeaderKind::V5, DibCompression::Rgb, 0xFF000000, true},
        {"V4 bit fields", DibHeaderKind::V4, DibCompression::Bitfields, 0xFF000000, true},
        {"V5 four-bit alpha", DibHeaderKind::V5, DibCompression::Bitfields, 0x0F000000, true},
        {"V5 alpha mask zero", DibHeaderKind::V5, DibCompression::Bitfields, 0, false},
        {"V4 alpha mask zero", DibHeaderKind::V4, DibCompression::Rgb, 0, false},
        {"info header", DibHeaderKind::Info, DibCompression::Rgb, 0, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.Name);
        // The top byte is 0x80 in every file: it is alpha only where declared.
        DibSpec s = AlphaSpec(2, 1, {0x80FF0000, 0x8000FF00}, r.Header, r.Compression, r.AlphaMask);
        if (r.Header == DibHeaderKind::Info) s.AlphaMask = 0;
        std::vector<std::uint8_t> bytes = PackedDib(s);
        if (r.Header == DibHeaderKind::Info) {
            // A plain 32-bit file with its fourth bytes set.
            const std::size_t bits = bytes.size() - 8;
            bytes[bits + 3] = 0x80;
            bytes[bits + 7] = 0x80;
        }
        const HBITMAP b = CreateDIBitmapFromPacked(nullptr, bytes.data(), bytes.size());
        ASSERT_TRUE(b);
        EXPECT_EQ(BitmapHasAlpha(b) != FALSE, r.HasAlpha);
        // The colour plane shows the colours opaque, whatever the alpha.
        MemoryBitmap m(b);
        EXPECT_EQ(GetPixel(m.Dc, 0, 0), RGB(255, 0, 0));
        EXPECT_EQ(GetPixel(m.Dc, 1, 0), RGB(0, 255, 0));
        // Blended over white: half red where alpha is read, red itself elsewhere.
        MemoryBitmap target(2, 1);
        const RECT all{0, 0, 2, 1};
        const HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
        FillRect(target.Dc, &all, white);
        DeleteObject(white);
        BlendBlt(target.Dc, 0, 0, 2, 1, m.Dc, 0, 0);
        if (!r.HasAlpha) {
            EXPECT_EQ(GetPixel(target.Dc, 0, 0), RGB(255, 0, 0));
        } else if (r.AlphaMask == 0xFF000000) {
            EXPECT_EQ(GetPixel(target.Dc, 0, 0), RGB(255, 127, 127));
            EXPECT_EQ(GetPixel(target.Dc, 1, 0), RGB(127, 255, 127));
        } else {
            // 0x80 in a four-bit mask is 8 of 15: alpha 136.
            EXPECT_EQ(GetPixel(target.Dc, 0, 0), RGB(255, 119, 119));
        }
    }
}

TEST(Blend, HalfAlphaRedOverWhiteIsTheBlendedValueBothWays) {
    for (auto mode : {platform::gdi::FastPaths::Enabled, platform::gdi::FastPaths::Disabled}) {
        const FastPathsScope paths(mode);
        struct Case {
            std::uint32_t Argb;
            COLORREF Under;
            COLORREF Want;
        };
        const Case cases[] = {
            {0x80FF0000, RGB(255, 255, 255), RGB(255, 127, 127)},  // 128 / 255 red over white
            {0x7FFF0000, RGB(255, 255, 255), RGB(255, 128, 128)},
            {0x00FF0000, RGB(10, 20, 30), RGB(10, 20, 30)},  // transparent: what lies beneath
            {0xFF123456, RGB(10, 20, 30), RGB(0x12, 0x34, 0x56)},  // opaque: the art
            {0x40000000, RGB(200, 100, 0), RGB(150, 75, 0)},      // a shadow of a quarter
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.Argb);
            EXPECT_EQ(BlendOne(Load(AlphaSpec(1, 1, {c.Argb})), c.Under), c.Want);
        }
    }
}

TEST(Blend, OnAPaletteDisplayTheBlendedColourIsMatchedToThePalette) {
    const ScopedDisplayDepth depth(8);
    const PALETTEENTRY* system = platform::SystemPalette();
    // The nearest of the static colours, found here by brute force.
    auto nearest = [&](int r, int g, int b) {
        int best = -1;
        long bestDistance = 0;
        for (int i = 0; i < 256; ++i) {
            if (i >= 10 && i <= 245) continue;
            const long dr = system[i].peRed - r, dg = system[i].peGreen - g, db = system[i].peBlue - b;
            const long d = dr * dr + dg * dg + db * db;
            if (best < 0 || d < bestDistance) best = i, bestDistance = d;
        }
        return RGB(system[best].peRed, system[best].peGreen, system[best].peBlue);
    };
    struct Case {
        std::uint32_t Argb;
        COLORREF Under;
        int R, G, B;  // the blended colour before matching
    };
    const Case cases[] = {
        {0x80FF0000, RGB(255, 255, 255), 255, 127, 127},
        {0x80000080, RGB(255, 255, 255), 127, 127, 191},
        {0xC0000000, RGB(255, 255, 0), 63, 63, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Argb);
        const HBITMAP art = Load(AlphaSpec(1, 1, {c.Argb}));
        ASSERT_TRUE(BitmapHasAlpha(art));
        EXPECT_EQ(BlendOne(art, c.Under), nearest(c.R, c.G, c.B));
    }
    // Transparent art leaves the destination's index as it was.
    MemoryBitmap target(1, 1);
    target.SetStored(0, 0, 200);
    MemoryBitmap source(Load(AlphaSpec(1, 1, {0x00FF0000})));
    BlendBlt(target.Dc, 0, 0, 1, 1, source.Dc, 0, 0);
    EXPECT_EQ(target.Stored(0, 0), 200u);
}

TEST(Blend, OpaqueSourcesAreCopied) {
    MemoryBitmap source(3, 2), viaBlend(3, 2), viaCopy(3, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) source.SetStored(x, y, std::uint32_t(0x102030 * (x + 3 * y + 1)) & 0xFFFFFF);
    EXPECT_FALSE(BitmapHasAlpha(source.Bitmap));
    BlendBlt(viaBlend.Dc, 1, 0, 3, 2, source.Dc, 0, 0);
    BitBlt(viaCopy.Dc, 1, 0, 3, 2, source.Dc, 0, 0, SRCCOPY);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(viaBlend.Stored(x, y), viaCopy.Stored(x, y));
    EXPECT_FALSE(BitmapHasAlpha(HBITMAP()));
}

TEST(Blend, HostileV4AndV5HeadersAreRefusedCleanly) {
    const DibSpec s = AlphaSpec(3, 2, {0x80FF0000, 0xFF00FF00, 0x000000FF, 0x40FFFFFF, 0xC0000000, 0xFF808080});
    const std::vector<std::uint8_t> good = PackedDib(s);
    ASSERT_TRUE(CreateDIBitmapFromPacked(nullptr, good.data(), good.size()));
    // Every block cut short of its last row is refused, inside the header too.
    for (std::size_t cut = 0; cut < good.size(); ++cut) {
        SCOPED_TRACE(cut);
        std::vector<std::uint8_t> bytes(good.begin(), good.begin() + std::ptrdiff_t(cut));
        EXPECT_FALSE(CreateDIBitmapFromPacked(nullptr, bytes.data(), bytes.size()));
    }
    // Fields changed one at a time: refused where the picture cannot be read,
    // read (safely, whatever it shows) where it can.
    struct Patch {
        const char* Name;
        std::size_t At;
        std::uint32_t Value;
        bool Accepted;
    };
    const Patch patches[] = {
        {"header longer than the block", 0, 4096, false},
        {"header of 100 bytes: no alpha mask in it", 0, 100, true},
        {"width beyond the limit", 4, 70000, false},
        {"height of zero", 8, 0, false},
        {"alpha mask over the colour masks", 52, 0x00FFFFFF, true},
        {"alpha mask of one bit", 52, 0x80000000, true},
        {"16 bits per pixel with an alpha mask", 14, 16, true},
    };
    for (const Patch& p : patches) {
        SCOPED_TRACE(p.Name);
        std::vector<std::uint8_t> bytes = good;
        if (p.At == 14) {
            bytes[14] = std::uint8_t(p.Value);
            bytes[15] = 0;
        } else {
            for (int i = 0; i < 4; ++i) bytes[p.At + i] = std::uint8_t(p.Value >> (8 * i));
        }
        const HBITMAP b = CreateDIBitmapFromPacked(nullptr, bytes.data(), bytes.size());
        EXPECT_EQ(b != nullptr, p.Accepted);
        // Alpha is read at 32 bits only, from a header long enough to hold its mask.
        if ((p.At == 14 || p.At == 0) && b) {
            EXPECT_FALSE(BitmapHasAlpha(b));
        }
        if (b) DeleteObject(b);
    }
}

// Random art, targets and rectangles (clipped at every edge), drawn with the
// fast paths and without: every pixel the same.
TEST(Blend, FastPathsMatchTheGeneralPathOverRandomScenes) {
    std::mt19937 random(20261225);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    for (int scene = 0; scene < 200; ++scene) {
        SCOPED_TRACE(scene);
        const int sw = pick(1, 40), sh = pick(1, 12);
        std::vector<std::uint32_t> pixels(std::size_t(sw) * sh);
        for (auto& p : pixels) {
            const int kind = pick(0, 3);  // transparent, opaque, or anything
            const std::uint32_t alpha = kind == 0 ? 0 : kind == 1 ? 255 : std::uint32_t(pick(0, 255));
            p = (alpha << 24) | (std::uint32_t(random()) & 0xFFFFFF);
        }
        const HBITMAP art = Load(AlphaSpec(sw, sh, pixels));
        ASSERT_TRUE(art);
        MemoryBitmap source(art);
        const int tw = pick(1, 48), th = pick(1, 16);
        MemoryBitmap fast(tw, th), general(tw, th), background(tw, th), oneFast(tw, th), oneGeneral(tw, th);
        for (int y = 0; y < th; ++y)
            for (int x = 0; x < tw; ++x) {
                const std::uint32_t v = std::uint32_t(random()) & 0xFFFFFF;
                fast.SetStored(x, y, v);
                general.SetStored(x, y, v);
                background.SetStored(x, y, v ^ 0x00A5A5A5);
            }
        const int x = pick(-8, tw), y = pick(-4, th), w = pick(0, sw + 4), h = pick(0, sh + 4);
        const int sx = pick(-2, sw), sy = pick(-2, sh);
        {
            const FastPathsScope paths(platform::gdi::FastPaths::Enabled);
            BlendBlt(fast.Dc, x, y, w, h, source.Dc, sx, sy);
        }
        {
            const FastPathsScope paths(platform::gdi::FastPaths::Disabled);
            BlendBlt(general.Dc, x, y, w, h, source.Dc, sx, sy);
        }
        // The one-pass composition against the scratch bitmap it stands for,
        // where its rectangles lie inside their bitmaps.
        const int cw = pick(1, std::min(sw, tw)), ch = pick(1, std::min(sh, th));
        const int cx = pick(0, tw - cw), cy = pick(0, th - ch), ix = pick(0, sw - cw), iy = pick(0, sh - ch);
        const int dx = pick(-4, tw), dy = pick(-4, th);
        ASSERT_TRUE(platform::gdi::ComposeBlendedOnePass(oneFast.Dc, dx, dy, cw, ch, background.Dc, cx, cy, source.Dc,
                                                         ix, iy));
        {
            MemoryBitmap scratch(cw, ch);
            BitBlt(scratch.Dc, 0, 0, cw, ch, background.Dc, cx, cy, SRCCOPY);
            const FastPathsScope paths(platform::gdi::FastPaths::Disabled);
            BlendBlt(scratch.Dc, 0, 0, cw, ch, source.Dc, ix, iy);
            BitBlt(oneGeneral.Dc, dx, dy, cw, ch, scratch.Dc, 0, 0, SRCCOPY);
        }
        for (int py = 0; py < th; ++py)
            for (int px = 0; px < tw; ++px) {
                ASSERT_EQ(fast.Stored(px, py), general.Stored(px, py)) << px << "," << py;
                ASSERT_EQ(oneFast.Stored(px, py), oneGeneral.Stored(px, py)) << px << "," << py;
            }
    }
}

// A half-alpha strip blended over white in a context of scale 2, from 1 x art
// (each pixel enlarged to 2 x 2) and from @2x art (its own device pixels):
// every device pixel is the blended value of the art's pixel it shows, by
// BlendBlt and by the one-pass composition, with the fast paths and without;
// at scale 1 the same art blends pixel for pixel as it always did. The blend
// lands at logical (1, 1) from the art's logical (1, 0), 2 x 2 logical pixels.
TEST(Blend, HalfAlphaArtAtScaleTwoIsBlendedAtEveryDevicePixel) {
    struct Case {
        const char* Name;
        int ArtScale;     // 1: 3 x 2 art; 2: 6 x 4 art declared at scale 2
        int TargetScale;  // of the context blended into
    };
    const Case cases[] = {{"1 x art at scale 2", 1, 2}, {"@2x art at scale 2", 2, 2}, {"1 x art at scale 1", 1, 1}};
    constexpr int LogicalW = 4, LogicalH = 3;
    for (const Case& c : cases) {
        for (auto mode : {platform::gdi::FastPaths::Enabled, platform::gdi::FastPaths::Disabled}) {
            for (const bool onePass : {false, true}) {
                SCOPED_TRACE(std::string(c.Name) + (mode == platform::gdi::FastPaths::Enabled ? " fast" : " general") +
                             (onePass ? " one pass" : " BlendBlt"));
                const FastPathsScope paths(mode);
                const int aw = 3 * c.ArtScale, ah = 2 * c.ArtScale;
                std::vector<std::uint32_t> pixels;
                for (int y = 0; y < ah; ++y)
                    for (int x = 0; x < aw; ++x) pixels.push_back(ArtPixel(x, y));
                const HBITMAP art = Load(AlphaSpec(aw, ah, pixels));
                ASSERT_TRUE(art);
                ASSERT_TRUE(SetBitmapDeviceScale(art, c.ArtScale));
                MemoryBitmap source(art);
                MemoryBitmap target(platform::CreateDeviceBitmap(LogicalW, LogicalH, c.TargetScale));
                MemoryBitmap white(platform::CreateDeviceBitmap(LogicalW, LogicalH, c.TargetScale));
                const RECT all{0, 0, LogicalW, LogicalH};
                const HBRUSH brush = CreateSolidBrush(RGB(255, 255, 255));
                FillRect(target.Dc, &all, brush);
                FillRect(white.Dc, &all, brush);
                DeleteObject(brush);
                if (onePass) {
                    if (mode != platform::gdi::FastPaths::Enabled) continue;  // the one pass is a fast path
                    ASSERT_TRUE(platform::gdi::ComposeBlendedOnePass(target.Dc, 1, 1, 2, 2, white.Dc, 1, 1, source.Dc, 1, 0));
                } else {
                    ASSERT_TRUE(BlendBlt(target.Dc, 1, 1, 2, 2, source.Dc, 1, 0));
                }
                const int s = c.TargetScale;
                for (int y = 0; y < LogicalH * s; ++y) {
                    for (int x = 0; x < LogicalW * s; ++x) {
                        const int lx = x / s, ly = y / s;
                        std::uint32_t want = 0xFFFFFF;
                        if (lx >= 1 && lx < 3 && ly >= 1 && ly < 3) {
                            // The art's logical pixel (lx, ly - 1); within it,
                            // @2x art shows its own device pixel.
                            want = c.ArtScale == 2 ? OverWhite(ArtPixel(2 * lx + x % 2, 2 * (ly - 1) + y % 2))
                                                   : OverWhite(ArtPixel(lx, ly - 1));
                        }
                        ASSERT_EQ(target.Stored(x, y) & 0xFFFFFF, want) << x << "," << y;
                    }
                }
            }
        }
    }
}

// Blends whose rectangles reach past the art on every side, at one scale and
// between scales: only destination pixels whose sample lies inside the art
// change (each device pixel samples the art's device pixel under its centre),
// so nothing left of, above, right of or below the art is ever read.
TEST(Blend, OnlyThePartOverTheArtIsBlendedWhereverTheRectanglesReach) {
    struct Case {
        const char* Name;
        int ArtScale, TargetScale;
        int X, Y, W, H, SrcX, SrcY;  // logical, as BlendBlt takes them
    };
    // The art is 3 x 2 logical pixels; the target 7 x 6.
    const Case cases[] = {
        {"one scale, from left of and above the art", 1, 1, 1, 1, 4, 3, -2, -1},
        {"one scale, past the art's right and bottom", 1, 1, 0, 0, 5, 4, 1, 1},
        {"both at scale 2, from left of and above the art", 2, 2, 1, 1, 4, 3, -1, -1},
        {"1 x art at scale 2, past its last row and column", 1, 2, 1, 1, 5, 4, 1, 0},
        {"1 x art at scale 2, from left of and above it", 1, 2, 0, 0, 4, 4, -1, -2},
        {"@2x art at scale 1, past its last row and column", 2, 1, 2, 0, 5, 5, 1, 1},
        {"@2x art at scale 1, from left of and above it", 2, 1, 0, 1, 4, 3, -2, -1},
    };
    constexpr int TargetW = 7, TargetH = 6;
    for (const Case& c : cases) {
        for (auto mode : {platform::gdi::FastPaths::Enabled, platform::gdi::FastPaths::Disabled}) {
            SCOPED_TRACE(std::string(c.Name) + (mode == platform::gdi::FastPaths::Enabled ? " fast" : " general"));
            const FastPathsScope paths(mode);
            const int s = c.ArtScale, d = c.TargetScale;
            const int aw = 3 * s, ah = 2 * s;
            std::vector<std::uint32_t> pixels;
            for (int y = 0; y < ah; ++y)
                for (int x = 0; x < aw; ++x) pixels.push_back(ArtPixel(x, y));
            const HBITMAP art = Load(AlphaSpec(aw, ah, pixels));
            ASSERT_TRUE(art);
            ASSERT_TRUE(SetBitmapDeviceScale(art, s));
            MemoryBitmap source(art);
            MemoryBitmap target(platform::CreateDeviceBitmap(TargetW, TargetH, d));
            target.FillStored(0xFFFFFF);
            ASSERT_TRUE(BlendBlt(target.Dc, c.X, c.Y, c.W, c.H, source.Dc, c.SrcX, c.SrcY));
            // Device pixel i of the rectangle samples the art's device pixel
            // under its centre: (2i + 1) x s / 2d from the rectangle's start.
            const auto sample = [&](int i, int start) { return start * s + (2 * i + 1) * s / (2 * d); };
            int blended = 0;
            for (int y = 0; y < TargetH * d; ++y) {
                for (int x = 0; x < TargetW * d; ++x) {
                    std::uint32_t want = 0xFFFFFF;
                    const int i = x - c.X * d, j = y - c.Y * d;
                    if (i >= 0 && i < c.W * d && j >= 0 && j < c.H * d) {
                        const int ax = sample(i, c.SrcX), ay = sample(j, c.SrcY);
                        if (ax >= 0 && ax < aw && ay >= 0 && ay < ah) {
                            want = OverWhite(ArtPixel(ax, ay));
                            ++blended;
                        }
                    }
                    ASSERT_EQ(target.Stored(x, y) & 0xFFFFFF, want) << x << "," << y;
                }
            }
            EXPECT_GT(blended, 0);
        }
    }
}

}  // namespace
