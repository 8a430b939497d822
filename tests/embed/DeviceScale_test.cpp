// A device scale as hosts use it: HostOptions::Scale headless and a surface's
// SetScale. Art drawn for the scale (NAME@2x.bmp) is what the device pixels
// show, labels are rasterised at the device resolution, and everything the
// host and the script see stays logical.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <tessel/tessel.hpp>

#include "support/DibWriter.h"

namespace {

namespace fs = std::filesystem;

constexpr int FramePx = 12;  // the 1 x art's frames are 12 x 12

// A 24-bit bitmap file whose pixel (x, y), row 0 at the top, is color(x, y)
// as 0x00RRGGBB.
void WriteBmp(const fs::path& path, int widthPx, int heightPx, const std::function<std::uint32_t(int, int)>& color) {
    tessel::test::DibSpec spec;
    spec.WidthPx = widthPx;
    spec.HeightPx = heightPx;
    for (int y = 0; y < heightPx; ++y)
        for (int x = 0; x < widthPx; ++x) spec.Pixels.push_back(color(x, y));
    tessel::test::WriteBmpFile(path.string(), spec);
}

// The 1 x art: three solid frames. The dense art: each frame a checker of
// two colours of its own at device resolution, so that no 1 x art, enlarged,
// can look like it.
constexpr std::uint32_t Plain[3] = {0xC00000, 0x00C000, 0x0000C0};
std::uint32_t Dense(int frame, int x, int y) {
    return ((x + y) & 1) ? 0x101010u * std::uint32_t(frame + 1) : 0xF0E0D0u - 0x101010u * std::uint32_t(frame);
}
// 0x00RRGGBB as Host::Pixel gives it (0x00BBGGRR) and as a frame holds it.
std::uint32_t Bgr(std::uint32_t rgb) { return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF); }
std::uint32_t Argb(std::uint32_t rgb) { return 0xFF000000u | rgb; }

// The width and height a PNG file declares in its header.
std::pair<int, int> PngSize(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> head(24);
    in.read(reinterpret_cast<char*>(head.data()), 24);
    const auto be32 = [&](int at) { return int(head[at]) << 24 | int(head[at + 1]) << 16 | int(head[at + 2]) << 8 | int(head[at + 3]); };
    return {be32(16), be32(20)};
}

class DeviceScaleTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/tessel-scale-XXXXXX";
        Dir = mkdtemp(pattern);
        WriteBmp(Dir / "play.bmp", FramePx, 3 * FramePx, [](int, int y) { return Plain[y / FramePx]; });
        WriteBmp(Dir / "play@2x.bmp", 2 * FramePx, 6 * FramePx,
                 [](int x, int y) { return Dense(y / (2 * FramePx), x, y % (2 * FramePx)); });
        WriteBmp(Dir / "flat.bmp", 2 * FramePx, 3 * FramePx, [](int, int) { return 0xFFFFFFu; });
    }
    void TearDown() override { fs::remove_all(Dir); }

    // Play at (4, 3) and a white button labelled in black at (30, 3), both type 2.
    void Define(tessel::Control& c) {
        c.Set("BitmapPath", Dir.string());
        c.Call("StartForm", {"Main"});
        c.Call("AddButton", {"Play", "2,play.bmp,4,3"});
        c.Call("AddButton", {"Text", "2,flat.bmp,30,3"});
        c.Call("SetButtonLabel", {"Text", "Ag,1,1,0,0,1,11,1,0,0,0,0"});
        c.Call("EndForm");
        c.Call("OpenForm", {"Main"});
    }

    fs::path Dir;
};

TEST_F(DeviceScaleTest, AHeadlessHostAtScaleTwoShowsTheDenseArtAndWritesTheDeviceImage) {
    tessel::HostOptions options;
    options.ScreenWidthPx = 320;
    options.ScreenHeightPx = 200;
    options.Scale = 2;
    tessel::Host host(options);
    EXPECT_EQ(host.Scale(), 2);
    EXPECT_EQ(host.ScreenWidthPx(), 320);  // logical, as everything the host sees
    tessel::ControlOptions at;
    at.X = 10;
    at.Y = 20;
    at.WidthPx = 60;
    at.HeightPx = 20;
    tessel::Control c = host.CreateControl(at);
    Define(c);
    // Geometry is the 1 x art's.
    EXPECT_EQ(c.Call("GetButtonX", {"Text"}).AsInteger(), 30);
    EXPECT_EQ(c.Call("GetControlWidth").AsInteger(), 60);
    // Pixel reads the device pixel at the logical pixel's top-left corner:
    // the dense art's pixel (2x, 2y).
    for (int y = 0; y < FramePx; ++y)
        for (int x = 0; x < FramePx; ++x)
            ASSERT_EQ(host.Pixel(10 + 4 + x, 20 + 3 + y), Bgr(Dense(0, 2 * x, 2 * y))) << x << "," << y;
    // The pointer at logical points (the button's edges lie outside it but
    // for the last column and row); the hover frame of the dense art shows.
    host.Move(10 + 4 + FramePx - 1, 20 + 3 + FramePx - 1);
    EXPECT_EQ(host.Pixel(10 + 4, 20 + 3), Bgr(Dense(1, 0, 0)));
    host.Move(10 + 4 + FramePx, 20 + 3 + FramePx - 1);  // one pixel past the button
    EXPECT_EQ(host.Pixel(10 + 4, 20 + 3), Bgr(Dense(0, 0, 0)));

    host.Snapshot((Dir / "two.png").string());
    EXPECT_EQ(PngSize(Dir / "two.png"), (std::pair<int, int>{640, 400}));
    host.Snapshot((Dir / "one.png").string(), 1);
    EXPECT_EQ(PngSize(Dir / "one.png"), (std::pair<int, int>{320, 200}));
}

TEST_F(DeviceScaleTest, AtScaleOneTheOneTimesArtShows) {
    tessel::HostOptions options;
    options.ScreenWidthPx = 320;
    options.ScreenHeightPx = 200;
    tessel::Host host(options);
    tessel::ControlOptions at;
    at.WidthPx = 60;
    at.HeightPx = 20;
    tessel::Control c = host.CreateControl(at);
    Define(c);
    EXPECT_EQ(host.Pixel(4, 3), Bgr(Plain[0]));
    EXPECT_EQ(host.Pixel(4 + FramePx - 1, 3 + FramePx - 1), Bgr(Plain[0]));
    host.Move(9, 8);
    EXPECT_EQ(host.Pixel(4, 3), Bgr(Plain[1]));
}

TEST_F(DeviceScaleTest, ASurfaceAtScaleTwoHandsOutDenseArtAndDeviceResolutionLabels) {
    tessel::HostOptions options;
    options.Surface = true;
    tessel::Host host(options);
    tessel::ControlOptions at;
    at.WidthPx = 60;
    at.HeightPx = 20;
    tessel::Control c = host.CreateControl(at);
    tessel::Surface surface = c.Surface();
    surface.SetScale(2);
    Define(c);
    tessel::FrameBuffer frame = surface.Read();
    ASSERT_EQ(frame.WidthPx, 120);
    ASSERT_EQ(frame.HeightPx, 40);
    const auto at2 = [&](int x, int y) {
        return frame.Pixels[std::size_t(y) * std::size_t(frame.StrideBytes / 4) + std::size_t(x)];
    };
    // Play is the dense art, device pixel for device pixel.
    for (int y = 0; y < 2 * FramePx; ++y)
        for (int x = 0; x < 2 * FramePx; ++x) ASSERT_EQ(at2(8 + x, 6 + y), Argb(Dense(0, x, y))) << x << "," << y;
    // The label's glyph edges fall inside logical pixels: 2 x 2 blocks that
    // are not one colour, where enlarged glyphs would have none.
    int split = 0;
    for (int y = 6; y < 6 + 2 * FramePx; y += 2)
        for (int x = 60; x < 60 + 2 * FramePx; x += 2)
            split += at2(x, y) != at2(x + 1, y + 1) && at2(x, y + 1) != at2(x + 1, y);
    EXPECT_GT(split, 4);

    // Input stays logical: the last logical column of Play hovers it.
    surface.PointerMove(4 + FramePx - 1, 3 + FramePx - 1);
    frame = surface.Read();
    EXPECT_EQ(frame.Pixels[std::size_t(6) * std::size_t(frame.StrideBytes / 4) + 8], Argb(Dense(1, 0, 0)));
}

// Art with alpha at scale 2: a half-alpha strip over a white back colour is
// the blended value at every device pixel of the surface's frame, from the
// 1 x art enlarged and from @2x art; without @2x art each logical pixel is one
// colour, with it each device pixel is the dense art's own.
TEST_F(DeviceScaleTest, HalfAlphaArtAtScaleTwoBlendsAtEveryDevicePixel) {
    // 0xAARRGGBB at (x, y) of a frame; every pixel half transparent.
    const auto soft = [](int frame, int x, int y) {
        return 0x80000000u | (std::uint32_t(200 - 10 * frame) << 16) | (std::uint32_t(8 * x) << 8) | std::uint32_t(8 * y);
    };
    const auto write = [&](const fs::path& path, int scale) {
        tessel::test::DibSpec spec;
        spec.WidthPx = FramePx * scale;
        spec.HeightPx = 3 * FramePx * scale;
        spec.BitCount = 32;
        spec.Header = tessel::test::DibHeaderKind::V5;
        spec.Compression = tessel::test::DibCompression::Bitfields;
        spec.AlphaMask = 0xFF000000;
        for (int y = 0; y < spec.HeightPx; ++y)
            for (int x = 0; x < spec.WidthPx; ++x)
                spec.Pixels.push_back(scale == 1 ? soft(y / FramePx, x, y % FramePx)
                                                 : soft(y / (2 * FramePx), 32 + x, y % (2 * FramePx)));
        tessel::test::WriteBmpFile(path.string(), spec);
    };
    // Channel by channel over white, rounded as the blend rounds.
    const auto overWhite = [](std::uint32_t argb) {
        const std::uint32_t a = argb >> 24;
        std::uint32_t out = 0xFF000000u;
        for (int shift : {16, 8, 0}) out |= ((((argb >> shift) & 0xFF) * a + 255 * (255 - a) + 127) / 255) << shift;
        return out;
    };
    for (const bool dense : {false, true}) {
        SCOPED_TRACE(dense ? "@2x art" : "1 x art enlarged");
        write(Dir / "soft.bmp", 1);
        if (dense) write(Dir / "soft@2x.bmp", 2);
        tessel::HostOptions options;
        options.Surface = true;
        tessel::Host host(options);
        tessel::ControlOptions at;
        at.WidthPx = 40;
        at.HeightPx = 20;
        tessel::Control c = host.CreateControl(at);
        tessel::Surface surface = c.Surface();
        surface.SetScale(2);
        c.Set("BackColor", 0xFFFFFF);
        c.Set("BitmapPath", Dir.string());
        c.Call("StartForm", {"Main"});
        c.Call("AddButton", {"Soft", "2,soft.bmp,4,3"});
        c.Call("EndForm");
        c.Call("OpenForm", {"Main"});
        const tessel::FrameBuffer frame = surface.Read();
        ASSERT_EQ(frame.WidthPx, 80);
        for (int y = 0; y < 2 * FramePx; ++y) {
            for (int x = 0; x < 2 * FramePx; ++x) {
                const std::uint32_t want = dense ? overWhite(soft(0, 32 + x, y)) : overWhite(soft(0, x / 2, y / 2));
                ASSERT_EQ(frame.Pixels[std::size_t(6 + y) * std::size_t(frame.StrideBytes / 4) + std::size_t(8 + x)], want)
                    << x << "," << y;
            }
        }
        fs::remove(Dir / "soft@2x.bmp");
    }
}

}  // namespace
