// The device scale: contexts of a scaled bitmap take logical coordinates and
// draw device pixels; transfers resample between scales; text is rasterised at
// the scale.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <utility>
#include <vector>

#include "platform/gdi/Raster.h"
#include "platform/gdi/Surface.h"
#include "platform/wingdi.h"
#include "tests/platform/gdi/GdiTestSupport.h"

namespace {

using tessel::test::MemoryBitmap;

// A display-format bitmap of a logical size at a device scale, selected into
// its own memory context.
class ScaledBitmap {
public:
    ScaledBitmap(int widthPx, int heightPx, int scale) {
        Dc = CreateCompatibleDC(nullptr);
        Bitmap = platform::CreateDeviceBitmap(widthPx, heightPx, scale);
        Previous = SelectObject(Dc, Bitmap);
    }
    ~ScaledBitmap() {
        SelectObject(Dc, Previous);
        DeleteDC(Dc);
        DeleteObject(Bitmap);
    }
    ScaledBitmap(const ScaledBitmap&) = delete;
    ScaledBitmap& operator=(const ScaledBitmap&) = delete;

    platform::SurfaceView View() const {
        platform::SurfaceView v;
        platform::GetSurface(Bitmap, &v);
        return v;
    }
    // The stored value of a device pixel (0x00RRGGBB on a 32-bit display).
    std::uint32_t Device(int x, int y) const {
        const platform::SurfaceView v = View();
        std::uint32_t p;
        std::memcpy(&p, v.Pixels + std::size_t(y) * v.PitchBytes + 4 * std::size_t(x), 4);
        return p;
    }
    void SetDevice(int x, int y, std::uint32_t value) {
        const platform::SurfaceView v = View();
        std::memcpy(v.Pixels + std::size_t(y) * v.PitchBytes + 4 * std::size_t(x), &value, 4);
    }
    void Fill(COLORREF color) {
        const platform::SurfaceView v = View();
        const HBRUSH brush = CreateSolidBrush(color);
        const RECT all{0, 0, v.WidthPx / v.Scale, v.HeightPx / v.Scale};
        FillRect(Dc, &all, brush);
        DeleteObject(brush);
    }

    HDC Dc;
    HBITMAP Bitmap;
    HGDIOBJ Previous;
};

// The device pixels painted in colour (stored 0x00RRGGBB), as a set of rows.
std::vector<std::vector<bool>> Painted(const ScaledBitmap& b, std::uint32_t stored) {
    const platform::SurfaceView v = b.View();
    std::vector<std::vector<bool>> rows(std::size_t(v.HeightPx), std::vector<bool>(std::size_t(v.WidthPx)));
    for (int y = 0; y < v.HeightPx; ++y)
        for (int x = 0; x < v.WidthPx; ++x) rows[std::size_t(y)][std::size_t(x)] = b.Device(x, y) == stored;
    return rows;
}

TEST(DeviceScale, BitmapsReportTheirLogicalSizeAndHoldScaleTimesThePixels) {
    ScaledBitmap window(5, 3, 2);
    EXPECT_EQ(GetDeviceScale(window.Dc), 2);
    // Bitmaps made for a scaled context are at its scale, whatever draws them.
    const HBITMAP made = CreateCompatibleBitmap(window.Dc, 7, 4);
    BITMAP info{};
    ASSERT_EQ(GetObject(made, sizeof info, &info), int(sizeof info));
    EXPECT_EQ(info.bmWidth, 7);
    EXPECT_EQ(info.bmHeight, 4);
    platform::SurfaceView view;
    ASSERT_TRUE(platform::GetSurface(made, &view));
    EXPECT_EQ(view.WidthPx, 14);
    EXPECT_EQ(view.HeightPx, 8);
    EXPECT_EQ(view.Scale, 2);
    // A memory context made compatible with it starts at its scale too.
    const HDC memory = CreateCompatibleDC(window.Dc);
    EXPECT_EQ(GetDeviceScale(memory), 2);
    DeleteDC(memory);
    DeleteObject(made);
    EXPECT_EQ(GetDeviceScale(HDC()), 0);
}

TEST(DeviceScale, DenseArtIsDeclaredOnlyWhenTheScaleDividesItsSize) {
    MemoryBitmap art(6, 4);
    EXPECT_FALSE(SetBitmapDeviceScale(art.Bitmap, 2));  // selected into a context
    const HBITMAP loose = CreateCompatibleBitmap(art.Dc, 6, 4);
    EXPECT_FALSE(SetBitmapDeviceScale(loose, 4));  // 4 does not divide 6
    EXPECT_FALSE(SetBitmapDeviceScale(loose, 5));  // beyond the largest scale
    EXPECT_FALSE(SetBitmapDeviceScale(HBITMAP(), 2));
    ASSERT_TRUE(SetBitmapDeviceScale(loose, 2));
    BITMAP info{};
    GetObject(loose, sizeof info, &info);
    EXPECT_EQ(info.bmWidth, 3);
    EXPECT_EQ(info.bmHeight, 2);
    DeleteObject(loose);
}

TEST(DeviceScale, PixelsFillsAndTransfersUseDevicePixels) {
    ScaledBitmap b(4, 4, 2);
    b.Fill(RGB(255, 255, 255));
    // A fill covers whole logical pixels.
    const RECT r{1, 1, 3, 2};
    const HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    FillRect(b.Dc, &r, red);
    DeleteObject(red);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(b.Device(x, y), (x >= 2 && x < 6 && y >= 2 && y < 4) ? 0xFF0000u : 0xFFFFFFu) << x << "," << y;
    // GetPixel reads the top-left device pixel of the logical pixel.
    b.SetDevice(1, 1, 0x0000FF);
    EXPECT_EQ(GetPixel(b.Dc, 0, 0), RGB(255, 255, 255));
    b.SetDevice(0, 0, 0x00FF00);
    EXPECT_EQ(GetPixel(b.Dc, 0, 0), RGB(0, 255, 0));
    EXPECT_EQ(GetPixel(b.Dc, 4, 0), CLR_INVALID);
    // SetPixel sets all four.
    SetPixel(b.Dc, 3, 3, RGB(0, 0, 255));
    for (int y = 6; y < 8; ++y)
        for (int x = 6; x < 8; ++x) EXPECT_EQ(b.Device(x, y), 0x0000FFu);
}

TEST(DeviceScale, TransfersCopyAtOneScaleAndEnlargeFromALowerOne) {
    for (const auto paths : {platform::gdi::FastPaths::Enabled, platform::gdi::FastPaths::Disabled}) {
        platform::gdi::SetFastPaths(paths);
        // 1 x art: a 2 x 2 checker of four colours.
        MemoryBitmap art(2, 2);
        art.SetStored(0, 0, 0x111111);
        art.SetStored(1, 0, 0x222222);
        art.SetStored(0, 1, 0x333333);
        art.SetStored(1, 1, 0x444444);
        ScaledBitmap window(4, 4, 3);
        window.Fill(RGB(0, 0, 0));
        ASSERT_TRUE(BitBlt(window.Dc, 1, 1, 2, 2, art.Dc, 0, 0, SRCCOPY));
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 12; ++x) {
                const bool inside = x >= 3 && x < 9 && y >= 3 && y < 9;
                const std::uint32_t expected = inside ? art.Stored((x - 3) / 3, (y - 3) / 3) : 0;
                ASSERT_EQ(window.Device(x, y), expected) << x << "," << y;
            }
        // Art at the window's own scale is copied device pixel for device pixel.
        ScaledBitmap dense(2, 2, 3);
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 6; ++x) dense.SetDevice(x, y, std::uint32_t(y * 6 + x + 1));
        ASSERT_TRUE(BitBlt(window.Dc, 2, 0, 2, 2, dense.Dc, 0, 0, SRCCOPY));
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 6; ++x) ASSERT_EQ(window.Device(6 + x, y), std::uint32_t(y * 6 + x + 1));
        // XOR from a lower scale enlarges too.
        ASSERT_TRUE(BitBlt(window.Dc, 1, 1, 2, 2, art.Dc, 0, 0, SRCINVERT));
        EXPECT_EQ(window.Device(3, 3), 0u);
        EXPECT_EQ(window.Device(8, 8), 0u);
    }
    platform::gdi::SetFastPaths(platform::gdi::FastPaths::Enabled);
}

TEST(DeviceScale, TheOnePassMaskedCompositionEnlargesAsTheFourPassesDo) {
    // Random 1 x images and masks composed over a scale-2 background, with the
    // fast path and with the four raster passes, at random places.
    std::mt19937 random(7);
    for (int round = 0; round < 20; ++round) {
        const int w = 1 + int(random() % 9), h = 1 + int(random() % 7);
        MemoryBitmap image(w, h), mask(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                image.SetStored(x, y, random() & 0xFFFFFF);
                mask.SetStored(x, y, (random() & 1) ? 0xFFFFFF : (random() % 3 == 0 ? random() & 0xFFFFFF : 0));
            }
        ScaledBitmap background(12, 10, 2), fast(12, 10, 2), slow(12, 10, 2);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 24; ++x) background.SetDevice(x, y, random() & 0xFFFFFF);
        const int x = int(random() % 12) - 2, y = int(random() % 10) - 2;
        const bool inside = x >= 0 && y >= 0 && x + w <= 12 && y + h <= 10;
        const BOOL took =
            platform::gdi::ComposeMaskedOnePass(fast.Dc, x, y, w, h, background.Dc, x, y, image.Dc, 0, 0, mask.Dc, 0, 0);
        EXPECT_EQ(took, inside ? TRUE : FALSE);
        if (!took) continue;
        const HBITMAP scratch = CreateCompatibleBitmap(slow.Dc, w, h);
        const HDC s = CreateCompatibleDC(slow.Dc);
        const HGDIOBJ previous = SelectObject(s, scratch);
        BitBlt(s, 0, 0, w, h, background.Dc, x, y, SRCCOPY);
        BitBlt(s, 0, 0, w, h, image.Dc, 0, 0, SRCINVERT);
        BitBlt(s, 0, 0, w, h, mask.Dc, 0, 0, SRCAND);
        BitBlt(s, 0, 0, w, h, image.Dc, 0, 0, SRCINVERT);
        BitBlt(slow.Dc, x, y, w, h, s, 0, 0, SRCCOPY);
        SelectObject(s, previous);
        DeleteDC(s);
        DeleteObject(scratch);
        for (int dy = 0; dy < 20; ++dy)
            for (int dx = 0; dx < 24; ++dx) ASSERT_EQ(fast.Device(dx, dy), slow.Device(dx, dy)) << round;
    }
}

// A context made from a scaled one holds its one-pixel stock bitmap, which
// no whole logical pixel fits: every line drawn into it, either way along
// either axis, by either path, stays inside that pixel.
TEST(DeviceScale, LinesIntoABitmapNarrowerThanALogicalPixelStayInside) {
    ScaledBitmap b(4, 4, 2);
    const HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 255));
    for (auto paths : {platform::gdi::FastPaths::Enabled, platform::gdi::FastPaths::Disabled}) {
        platform::gdi::SetFastPaths(paths);
        const HDC narrow = CreateCompatibleDC(b.Dc);
        ASSERT_NE(narrow, nullptr);
        const HGDIOBJ old = SelectObject(narrow, pen);
        for (const auto& [from, to] : {std::pair<POINT, POINT>{{1, 0}, {0, 0}}, {{0, 0}, {1, 0}}, {{0, 1}, {0, 0}},
                                       {{0, 0}, {0, 1}}, {{3, 0}, {-2, 0}}, {{0, 3}, {0, -2}}}) {
            MoveToEx(narrow, from.x, from.y, nullptr);
            EXPECT_TRUE(LineTo(narrow, to.x, to.y));
        }
        SelectObject(narrow, old);
        DeleteDC(narrow);
    }
    platform::gdi::SetFastPaths(platform::gdi::FastPaths::Enabled);
    DeleteObject(pen);
}

TEST(DeviceScale, LinesAreScaleDevicePixelsWideAndLeaveOutTheirEnd) {
    struct Case {
        POINT From, To;
        const char* What;
    };
    const Case cases[] = {
        {{1, 1}, {5, 1}, "left to right"},
        {{5, 2}, {1, 2}, "right to left"},
        {{2, 0}, {2, 4}, "downwards"},
        {{1, 1}, {5, 4}, "diagonal"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        // The line at scale 2 and the same line at scale 1 drawn by hand at
        // twice the coordinates with a two-pixel brush along its minor axis.
        ScaledBitmap b(6, 5, 2);
        b.Fill(RGB(255, 255, 255));
        const HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 255));
        const HGDIOBJ old = SelectObject(b.Dc, pen);
        MoveToEx(b.Dc, c.From.x, c.From.y, nullptr);
        LineTo(b.Dc, c.To.x, c.To.y);
        SelectObject(b.Dc, old);
        DeleteObject(pen);
        const auto painted = Painted(b, 0x0000FF);
        int count = 0;
        for (const auto& row : painted)
            for (bool p : row) count += p;
        const int dx = std::abs(int(c.To.x - c.From.x)), dy = std::abs(int(c.To.y - c.From.y));
        // 2 device pixels across for each of the 2 x max(dx, dy) steps.
        EXPECT_EQ(count, 2 * 2 * std::max(dx, dy));
        // The first device pixel is the start's top-left, the end's is left out.
        EXPECT_TRUE(painted[std::size_t(2 * c.From.y)][std::size_t(2 * c.From.x)]);
        EXPECT_FALSE(painted[std::size_t(2 * c.To.y)][std::size_t(2 * c.To.x)]);
        if (dx == 0 || dy == 0) {
            // A straight line covers whole logical pixels: each 2 x 2 block is
            // all painted or all left.
            for (int y = 0; y < 10; y += 2)
                for (int x = 0; x < 12; x += 2) {
                    const bool p = painted[std::size_t(y)][std::size_t(x)];
                    EXPECT_EQ(painted[std::size_t(y + 1)][std::size_t(x + 1)], p);
                    EXPECT_EQ(painted[std::size_t(y)][std::size_t(x + 1)], p);
                }
        } else {
            // A diagonal steps at device resolution: some block is split.
            bool split = false;
            for (int y = 0; y < 10; y += 2)
                for (int x = 0; x < 12; x += 2)
                    split = split || painted[std::size_t(y)][std::size_t(x)] != painted[std::size_t(y + 1)][std::size_t(x + 1)];
            EXPECT_TRUE(split);
        }
    }
}

TEST(DeviceScale, TextIsFreeTypesRenderingAtScaleTimesTheHeight) {
    // "Tessel" in 12-pixel Arial at scale 2 is, device pixel for device pixel,
    // the same text in 24-pixel Arial drawn at twice the place on a plain bitmap.
    for (const UINT align : {TA_LEFT, TA_CENTER, TA_RIGHT}) {
        SCOPED_TRACE(align);
        ScaledBitmap scaled(60, 20, 2);
        MemoryBitmap plain(120, 40);
        scaled.Fill(RGB(255, 255, 255));
        plain.FillStored(0xFFFFFF);
        const HFONT small = CreateFontA(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
        const HFONT large = CreateFontA(-24, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
        for (auto [dc, font, x, y] : {std::tuple{scaled.Dc, small, 30, 3}, std::tuple{plain.Dc, large, 60, 6}}) {
            const HGDIOBJ old = SelectObject(dc, font);
            SetBkMode(dc, TRANSPARENT);
            SetTextAlign(dc, align);
            SetTextColor(dc, RGB(0, 0, 0));
            TextOutA(dc, x, y, "Tessel", 6);
            SelectObject(dc, old);
        }
        int inked = 0, differing = 0, blocky = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 120; ++x) {
                inked += plain.Stored(x, y) != 0xFFFFFF;
                differing += scaled.Device(x, y) != plain.Stored(x, y);
            }
        for (int y = 0; y < 40; y += 2)
            for (int x = 0; x < 120; x += 2) blocky += scaled.Device(x, y) != scaled.Device(x + 1, y + 1);
        EXPECT_GT(inked, 100);
        EXPECT_EQ(differing, 0);
        EXPECT_GT(blocky, 10);  // glyph edges fall inside logical pixels

        // The extent is the font's own, so a layout does not move with the scale.
        SIZE atScale{}, atOne{};
        const HGDIOBJ old = SelectObject(scaled.Dc, small);
        GetTextExtentPointA(scaled.Dc, "Tessel", 6, &atScale);
        SelectObject(scaled.Dc, old);
        const HGDIOBJ oldPlain = SelectObject(plain.Dc, small);
        GetTextExtentPointA(plain.Dc, "Tessel", 6, &atOne);
        SelectObject(plain.Dc, oldPlain);
        EXPECT_EQ(atScale.cx, atOne.cx);
        EXPECT_EQ(atScale.cy, atOne.cy);
        DeleteObject(small);
        DeleteObject(large);
    }
}

// A window context at scale 2 reports as drawn every logical pixel any of
// whose device pixels it wrote, in its own coordinates: a draw that ends
// inside a logical pixel counts that whole pixel. A memory context made
// compatible with it holds one device pixel until a bitmap is selected, so a
// copy from it writes half a logical pixel across and down.
TEST(DeviceScale, AWindowContextReportsEveryLogicalPixelItDrewInWhole) {
    const HBITMAP target = platform::CreateDeviceBitmap(40, 30, 2);
    ASSERT_TRUE(target);
    struct Case {
        const char* Name;
        std::function<void(HDC window, HDC half)> Draw;
        bool Drew;
        RECT Touched;
    };
    const HBRUSH brush = CreateSolidBrush(RGB(10, 20, 30));
    const Case cases[] = {
        {"nothing", [](HDC, HDC) {}, false, {}},
        {"a filled rectangle",
         [&](HDC w, HDC) {
             const RECT r{2, 3, 6, 5};
             FillRect(w, &r, brush);
         },
         true, {2, 3, 6, 5}},
        {"half a pixel", [](HDC w, HDC half) { BitBlt(w, 3, 2, 1, 1, half, 0, 0, SRCCOPY); }, true, {3, 2, 4, 3}},
        {"half a pixel left of and above the origin",
         [](HDC w, HDC half) { BitBlt(w, -2, -1, 1, 1, half, 0, 0, SRCCOPY); }, true, {-2, -1, -1, 0}},
        {"a rectangle and half a pixel below it",
         [&](HDC w, HDC half) {
             const RECT r{1, 1, 4, 3};
             FillRect(w, &r, brush);
             BitBlt(w, 2, 5, 1, 1, half, 0, 0, SRCCOPY);
         },
         true, {1, 1, 4, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const HDC window = platform::CreateWindowDC(target, POINT{5, 4}, RECT{0, 0, 40, 30});
        ASSERT_TRUE(window);
        const HDC half = CreateCompatibleDC(window);
        c.Draw(window, half);
        DeleteDC(half);
        RECT touched{};
        EXPECT_EQ(platform::WindowDCTouched(window, &touched), c.Drew);
        if (c.Drew) {
            EXPECT_EQ((std::vector<LONG>{touched.left, touched.top, touched.right, touched.bottom}),
                      (std::vector<LONG>{c.Touched.left, c.Touched.top, c.Touched.right, c.Touched.bottom}));
        }
        platform::ReleaseWindowDC(window);
    }
    DeleteObject(brush);
    DeleteObject(target);
}

}  // namespace
