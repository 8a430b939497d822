// tessel preview: the sheet of a small toolbar, read back pixel by pixel.
#include <gtest/gtest.h>
#include <png.h>

#include "tests/host/HostTestSupport.h"
#include "tests/support/DibWriter.h"

namespace {

using tessel::test::ProgramResult;
using tessel::test::RunTessel;

struct Image {
    int WidthPx = 0;
    int HeightPx = 0;
    std::vector<std::uint8_t> Rgb;
    std::uint32_t At(int x, int y) const {  // 0xRRGGBB
        const std::size_t i = (std::size_t(y) * std::size_t(WidthPx) + std::size_t(x)) * 3;
        return (std::uint32_t(Rgb[i]) << 16) | (std::uint32_t(Rgb[i + 1]) << 8) | Rgb[i + 2];
    }
};

bool ReadPng(const std::string& path, Image* image) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) return false;
    png.format = PNG_FORMAT_RGB;
    image->WidthPx = int(png.width);
    image->HeightPx = int(png.height);
    image->Rgb.resize(PNG_IMAGE_SIZE(png));
    return png_image_finish_read(&png, nullptr, image->Rgb.data(), 0, nullptr) != 0;
}

// The top-left corners of the w x h blocks of one colour whose neighbours
// all round differ, in reading order.
std::vector<std::pair<int, int>> Blocks(const Image& image, std::uint32_t color, int w, int h) {
    std::vector<std::pair<int, int>> found;
    for (int y = 0; y + h <= image.HeightPx; ++y) {
        for (int x = 0; x + w <= image.WidthPx; ++x) {
            if (image.At(x, y) != color) continue;
            if ((x > 0 && image.At(x - 1, y) == color) || (y > 0 && image.At(x, y - 1) == color)) continue;
            bool whole = true;
            for (int yy = y; yy < y + h && whole; ++yy)
                for (int xx = x; xx < x + w && whole; ++xx) whole = image.At(xx, yy) == color;
            const bool edge = (x + w < image.WidthPx && image.At(x + w, y) == color) ||
                              (y + h < image.HeightPx && image.At(x, y + h) == color);
            if (whole && !edge) found.emplace_back(x, y);
        }
    }
    return found;
}

// Dark pixels (text) in rows y0 to y1, any column.
bool InkBetween(const Image& image, int y0, int y1) {
    for (int y = std::max(y0, 0); y < std::min(y1, image.HeightPx); ++y)
        for (int x = 0; x < image.WidthPx; ++x)
            if ((image.At(x, y) & 0xFF) < 0x60 && ((image.At(x, y) >> 16) & 0xFF) < 0x60) return true;
    return false;
}

class PreviewCommand : public ::testing::Test {
protected:
    void SetUp() override {
        // A toggle strip of six 12 x 10 frames, each one colour of its own.
        tessel::test::DibSpec spec;
        spec.WidthPx = 12;
        spec.HeightPx = 60;
        for (int k = 0; k < 6; ++k)
            for (int i = 0; i < 12 * 10; ++i) spec.Pixels.push_back(Colors[k]);
        tessel::test::WriteBmpFile(Dir / "t.bmp", spec);
        tessel::test::WriteFile(Dir / "bar.lua",
                                "local c = host.control { x = 0, y = 0, width = 100, height = 40 }\n"
                                "c.BitmapPath = arg[1]\n"
                                "c:StartForm('Main')\n"
                                "c:AddButton('Mute', '3,t.bmp,2,2')\n"
                                "c:SetButtonToolTip('Mute', 'Mute the sound')\n"
                                "c:AddButton('Solo', '3,t.bmp,20,2')\n"
                                "c.ButtonPress = function() error('a handler ran') end\n"
                                "c:OpenForm('Main')\n");
    }
    static constexpr std::uint32_t Colors[6] = {0xC00000, 0x00C000, 0x0000C0, 0xC0C000, 0x00C0C0, 0xC000C0};
    tessel::test::TempFolder Dir;
};

TEST_F(PreviewCommand, TheSheetShowsEveryFrameOfEveryButtonInOrderAndTheFindings) {
    const ProgramResult r = RunTessel({"preview", "bar.lua", Dir.Path, "--png", "sheet.png"}, Dir.Path);
    ASSERT_EQ(r.Status, 0) << r.Err;
    Image image;
    ASSERT_TRUE(ReadPng(Dir / "sheet.png", &image));
    // Each look of each button once: Mute's six frames on one row, left to
    // right, and Solo's six on a row below.
    std::vector<std::pair<int, int>> first;
    for (int k = 0; k < 6; ++k) {
        SCOPED_TRACE(k);
        const auto found = Blocks(image, Colors[k], 12, 10);
        ASSERT_EQ(found.size(), 2u);
        first.push_back(found[0]);
        EXPECT_GT(found[1].second, found[0].second);   // Solo below Mute
        EXPECT_EQ(found[1].first, found[0].first);     // in the same columns
        if (k > 0) {
            EXPECT_EQ(first[std::size_t(k)].second, first[0].second);
            EXPECT_GT(first[std::size_t(k)].first, first[std::size_t(k - 1)].first + 12);
        }
    }
    // Text under the frames (the captions and the texts) and at the bottom
    // (Solo has neither label nor tooltip: check's note).
    EXPECT_TRUE(InkBetween(image, first[0].second + 10, first[0].second + 40));
    EXPECT_TRUE(InkBetween(image, image.HeightPx - 26, image.HeightPx - 4));
    bool errorInk = false;  // the note is ink-coloured, no error's red
    for (int y = image.HeightPx - 26; y < image.HeightPx; ++y)
        for (int x = 0; x < image.WidthPx; ++x) errorInk = errorInk || image.At(x, y) == 0xB01010;
    EXPECT_FALSE(errorInk);

    // The same script and art give the same sheet, byte for byte.
    ASSERT_EQ(RunTessel({"preview", "--png", "again.png", "bar.lua", Dir.Path}, Dir.Path).Status, 0);
    EXPECT_EQ(tessel::test::ReadFile(Dir / "sheet.png"), tessel::test::ReadFile(Dir / "again.png"));
}

TEST_F(PreviewCommand, AFailingScriptStillGivesTheSheetOfWhatItDefined) {
    tessel::test::WriteFile(Dir / "broken.lua", tessel::test::ReadFile(Dir / "bar.lua") + "error('stop here')\n");
    const ProgramResult r = RunTessel({"preview", "broken.lua", Dir.Path, "--png", "sheet.png"}, Dir.Path);
    EXPECT_EQ(r.Status, 1);
    EXPECT_NE(r.Err.find("broken.lua:9: stop here"), std::string::npos) << r.Err;
    Image image;
    ASSERT_TRUE(ReadPng(Dir / "sheet.png", &image));
    EXPECT_EQ(Blocks(image, Colors[0], 12, 10).size(), 2u);
}

// The sheet shows the design in the script's own pixels: every scale the
// host may run at gives the sheet of scale 1.
TEST_F(PreviewCommand, EveryScaleGivesTheSameSheet) {
    ASSERT_EQ(RunTessel({"preview", "bar.lua", Dir.Path, "--png", "one.png"}, Dir.Path).Status, 0);
    for (const char* scale : {"1", "2", "3", "4", "auto"}) {
        SCOPED_TRACE(scale);
        const ProgramResult r = RunTessel({"preview", "--scale", scale, "bar.lua", Dir.Path, "--png", "s.png"}, Dir.Path);
        ASSERT_EQ(r.Status, 0) << r.Err;
        EXPECT_EQ(tessel::test::ReadFile(Dir / "s.png"), tessel::test::ReadFile(Dir / "one.png"));
        std::filesystem::remove(Dir / "s.png");
    }
}

// os.exit ends the script, not the preview: the sheet of what it defined is
// written, and only then is the status 0.
TEST_F(PreviewCommand, AScriptThatEndsWithOsExitStillGetsItsSheet) {
    for (const char* exit : {"os.exit(0)", "os.exit(true)"}) {
        SCOPED_TRACE(exit);
        tessel::test::WriteFile(Dir / "exits.lua", tessel::test::ReadFile(Dir / "bar.lua") + exit + "\n");
        std::filesystem::remove(Dir / "sheet.png");
        const ProgramResult r = RunTessel({"preview", "exits.lua", Dir.Path, "--png", "sheet.png"}, Dir.Path);
        EXPECT_EQ(r.Status, 0) << r.Err;
        Image image;
        ASSERT_TRUE(ReadPng(Dir / "sheet.png", &image));
        EXPECT_EQ(Blocks(image, Colors[0], 12, 10).size(), 2u);
    }
}

// Art with an alpha channel is laid over the control's back colour, as the
// toolbar shows it: clear pixels show that colour (not black), opaque ones the
// art, and a half-clear one the blend of the two.
TEST_F(PreviewCommand, AlphaArtLiesOverTheBackColour) {
    tessel::test::DibSpec spec;
    spec.WidthPx = 12;
    spec.HeightPx = 30;
    spec.BitCount = 32;
    spec.Header = tessel::test::DibHeaderKind::V5;
    spec.AlphaMask = 0xFF000000;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 12; ++x) spec.Pixels.push_back(x < 4 ? 0x00000000 : x < 8 ? 0x80FFFFFF : 0xFFC00000);
    tessel::test::WriteBmpFile(Dir / "a.bmp", spec);
    tessel::test::WriteFile(Dir / "alpha.lua",
                            "local c = host.control { x = 0, y = 0, width = 100, height = 40 }\n"
                            "c.BitmapPath = arg[1]\n"
                            "c.BackColor = 0x00406080\n"  // 0x00BBGGRR: red 0x80, green 0x60, blue 0x40
                            "c:StartForm('Main')\n"
                            "c:AddButton('Play', '2,a.bmp,2,2')\n");
    const ProgramResult r = RunTessel({"preview", "alpha.lua", Dir.Path, "--png", "alpha.png"}, Dir.Path);
    ASSERT_EQ(r.Status, 0) << r.Err;
    Image image;
    ASSERT_TRUE(ReadPng(Dir / "alpha.png", &image));
    // Three looks, each a 4-pixel block of the back colour, of the blend and of the art.
    const auto clear = Blocks(image, 0x806040, 4, 10);
    const auto half = Blocks(image, 0xC0B0A0, 4, 10);  // (255 * 128 + c * 127) / 255, rounded
    const auto solid = Blocks(image, 0xC00000, 4, 10);
    ASSERT_EQ(clear.size(), 3u);
    ASSERT_EQ(half.size(), 3u);
    ASSERT_EQ(solid.size(), 3u);
    for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(half[k].first, clear[k].first + 4);
        EXPECT_EQ(solid[k].first, clear[k].first + 8);
    }
}

// A large design flows down columns side by side: 500 buttons, every frame
// on the sheet, which stays within what a bitmap can be.
TEST_F(PreviewCommand, ALargeDesignFlowsIntoColumns) {
    tessel::test::WriteFile(Dir / "big.lua",
                            "local c = host.control { x = 0, y = 0, width = 800, height = 40 }\n"
                            "c.BitmapPath = arg[1]\n"
                            "for f = 1, 20 do\n"
                            "  c:StartForm('F' .. f)\n"
                            "  for b = 1, 25 do c:AddButton(('B%d_%d'):format(f, b), ('3,t.bmp,%d,2'):format(b * 14)) end\n"
                            "end\n");
    const ProgramResult r = RunTessel({"preview", "big.lua", Dir.Path, "--png", "big.png"}, Dir.Path);
    ASSERT_EQ(r.Status, 0) << r.Err;
    Image image;
    ASSERT_TRUE(ReadPng(Dir / "big.png", &image));
    EXPECT_LT(image.HeightPx, 8000) << "one column would be 36000 pixels high";
    for (int k : {0, 5}) EXPECT_EQ(Blocks(image, Colors[k], 12, 10).size(), 500u) << k;
}

// A sheet that would pass what a bitmap can be says its size and the limit.
TEST_F(PreviewCommand, ASheetTooLargeSaysItsSizeAndTheLimit) {
    tessel::test::WriteFile(Dir / "wide.lua",
                            "local c = host.control { x = 0, y = 0, width = 100, height = 40 }\n"
                            "c.BitmapPath = arg[1]\n"
                            "c:StartForm('Main')\n"
                            "c:AddButton('A', '3,t.bmp,2,2')\n"
                            "c:SetButtonToolTip('A', ('W'):rep(6000))\n");
    const ProgramResult r = RunTessel({"preview", "wide.lua", Dir.Path, "--png", "wide.png"}, Dir.Path);
    EXPECT_EQ(r.Status, 1);
    EXPECT_NE(r.Err.find("tessel preview: the sheet would be "), std::string::npos) << r.Err;
    EXPECT_NE(r.Err.find("pixels, more than a sheet can be (32768 pixels a side, 67108864 in all)"), std::string::npos)
        << r.Err;
    EXPECT_FALSE(std::filesystem::exists(Dir / "wide.png"));
}

TEST_F(PreviewCommand, CommandLine) {
    EXPECT_EQ(RunTessel({"preview", "bar.lua"}, Dir.Path).Status, 2);  // no --png
    EXPECT_EQ(RunTessel({"preview", "--png"}, Dir.Path).Status, 2);
    EXPECT_EQ(RunTessel({"preview", "missing.lua", "--png", "s.png"}, Dir.Path).Status, 2);
    EXPECT_EQ(RunTessel({"preview", "--scale", "9", "bar.lua", "--png", "s.png"}, Dir.Path).Status, 2);
    EXPECT_EQ(RunTessel({"preview", "--scale", "2", "bar.lua", Dir.Path, "--png", "s.png"}, Dir.Path).Status, 0);
    const ProgramResult help = RunTessel({"preview", "--help"}, Dir.Path);
    EXPECT_EQ(help.Status, 0);
    EXPECT_NE(help.Out.find("--watch"), std::string::npos);
    EXPECT_NE(RunTessel({"--help"}, Dir.Path).Out.find("preview SCRIPT.lua"), std::string::npos);
}

}  // namespace
