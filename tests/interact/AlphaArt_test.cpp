// Art with an alpha channel from files, as a script uses it: each pixel blended
// over the back colour, the wallpaper and the lines; the mask frame, not alpha,
// deciding where a shaped button is hit; a wallpaper with alpha over the back
// colour; the bundle serving such a file with its alpha.
#include <gtest/gtest.h>

#include "InteractFixture.h"
#include <algorithm>
#include <fstream>

#include "bitmaps/BitmapTestSupport.h"

namespace interact_test {
namespace {

using tessel::test::DibHeaderKind;
using tessel::test::DibCompression;
using tessel::test::DibSpec;

class AlphaArtTest : public InteractTest {
protected:
    void SetUp() override {
        InteractTest::SetUp();
        Ctrl = MakeControl(RECT{0, 0, 200, 60});
        ASSERT_TRUE(Ctrl);
    }

    // A 32-bit file with a V5 header and an alpha mask; pixels 0xAARRGGBB.
    void WriteAlphaFile(const std::string& file, int widthPx, int heightPx, std::vector<std::uint32_t> pixels) {
        WriteBmpFile((Dir / file).string(), AlphaSpec(widthPx, heightPx, std::move(pixels)));
    }
    static DibSpec AlphaSpec(int widthPx, int heightPx, std::vector<std::uint32_t> pixels) {
        DibSpec spec;
        spec.WidthPx = widthPx;
        spec.HeightPx = heightPx;
        spec.BitCount = 32;
        spec.Header = DibHeaderKind::V5;
        spec.Compression = DibCompression::Bitfields;
        spec.AlphaMask = 0xFF000000;
        spec.Pixels = std::move(pixels);
        return spec;
    }

    void WhiteBackColour() {
        Ctrl->SetBackColor(White);
        DeleteObject(Ctrl->ComposedBackground);
        Ctrl->ComposedBackground = nullptr;
        Ctrl->ComposeBackground();
    }

    CTesselCtrl* Ctrl = nullptr;
};

TEST_F(AlphaArtTest, HalfAlphaRedOverAWhiteBackColourGivesTheBlendedValue) {
    WhiteBackColour();
    // Type 1: one picture. Red at alpha 128, then transparent, then opaque blue.
    WriteAlphaFile("red.bmp", 3, 1, {0x80FF0000, 0x00FF0000, 0xFF0000FF});
    Ctrl->StartForm("Main");
    Ctrl->AddButton("Red", "1,red.bmp,10,10");
    Ctrl->OpenForm("Main");
    EXPECT_EQ(Pixel(10, 10), Rgb(255, 127, 127));
    EXPECT_EQ(Pixel(11, 10), White);
    EXPECT_EQ(Pixel(12, 10), Rgb(0, 0, 255));
}

TEST_F(AlphaArtTest, ASecondButtonOfTheSameFileBlendsToo) {
    // The second load of a file is served by the bitmap cache: its copy must
    // carry the alpha as the first did.
    WhiteBackColour();
    WriteAlphaFile("red.bmp", 3, 1, {0x80FF0000, 0x00FF0000, 0xFF0000FF});
    Ctrl->StartForm("Main");
    Ctrl->AddButton("Red", "1,red.bmp,10,10");
    Ctrl->AddButton("Again", "1,red.bmp,10,20");
    Ctrl->OpenForm("Main");
    for (int y : {10, 20}) {
        EXPECT_EQ(Pixel(10, y), Rgb(255, 127, 127)) << y;
        EXPECT_EQ(Pixel(11, y), White) << y;
    }
}

TEST_F(AlphaArtTest, AlphaDrawsAndTheMaskFrameDecidesTheClick) {
    // Type 9, shaped: normal, hover, pressed, mask. The looks are transparent on
    // the left half and opaque on the right; the mask says the opposite.
    std::vector<std::uint32_t> pixels;
    for (int f = 0; f < 4; ++f)
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x) {
                if (f == 3) pixels.push_back(x < 10 ? 0xFF000000 : 0xFFFFFFFF);
                else pixels.push_back(x < 10 ? 0x00FFFFFF : (0xFF000000 | ToDibColor(FrameColors[f])));
            }
    WriteAlphaFile("shape.bmp", 20, 80, pixels);
    Ctrl->StartForm("Main");
    Ctrl->AddButton("Shape", "9,shape.bmp,10,10");
    Ctrl->OpenForm("Main");
    // Drawn by alpha: the back colour on the left, the frame on the right.
    EXPECT_EQ(Pixel(15, 20), Back);
    EXPECT_EQ(Pixel(25, 20), FrameColors[0]);
    // Hit by the mask: the invisible left half is the button, the visible right half is not.
    EXPECT_EQ(Ctrl->HitTestSlots(15, 20), 1);
    EXPECT_EQ(Ctrl->HitTestSlots(25, 20), 0);
    Click(25, 20);
    EXPECT_EQ(TakeEvents(), Log{});
    Click(15, 20);
    const Log events = TakeEvents();
    EXPECT_NE(std::find(events.begin(), events.end(), "ButtonPress(Shape,)"), events.end())
        << ::testing::PrintToString(events);
}

TEST_F(AlphaArtTest, LinesAndTheWallpaperShowThroughSoftEdges) {
    WhiteBackColour();
    // The wallpaper: half red, then transparent.
    WriteAlphaFile("paper.bmp", 2, 1, {0x80FF0000, 0x00000000});
    Ctrl->Wallpaper = "paper.bmp";
    Ctrl->OnWallpaperChanged();
    platform::PumpMessages();
    EXPECT_EQ(Pixel(0, 0), Rgb(255, 127, 127));
    EXPECT_EQ(Pixel(1, 0), White);
    // A quarter-alpha black button over a line of the fore colour.
    Ctrl->ForeColor = LONG(Rgb(0, 0, 200));
    Ctrl->DrawLine(40, 10, 40, 30);
    WriteAlphaFile("shade.bmp", 4, 4, std::vector<std::uint32_t>(16, 0x40000000));
    Ctrl->StartForm("Main");
    Ctrl->AddButton("Shade", "1,shade.bmp,38,12");
    Ctrl->OpenForm("Main");
    EXPECT_EQ(Pixel(40, 13), Rgb(0, 0, 150));
    EXPECT_EQ(Pixel(39, 13), Rgb(191, 191, 191));
}

TEST_F(AlphaArtTest, AStaticButtonWithAlphaIsBlendedIntoTheBackground) {
    WhiteBackColour();
    WriteAlphaFile("red.bmp", 1, 1, {0x80FF0000});
    Ctrl->StartForm("Main");
    Ctrl->AddButton("Red", "1,red.bmp,10,10");
    Ctrl->OpenForm("Main");
    Ctrl->SetButtonState("Red", ButtonStateStatic, TRUE);
    Ctrl->SetButtonState("Red", ButtonStateHidden, TRUE);
    platform::PumpMessages();
    // Hiding restores the background, which now holds the blended button.
    EXPECT_EQ(Pixel(10, 10), Rgb(255, 127, 127));
}

TEST_F(AlphaArtTest, ABundleServesTheFileWithItsAlpha) {
    WhiteBackColour();
    const std::vector<std::uint8_t> file = tessel::test::BmpFile(AlphaSpec(1, 1, {0x80FF0000}));
    const std::vector<std::uint8_t> bundle = bitmaptest::BundleBytes({bitmaptest::BundleItem("red.bmp", file)});
    std::ofstream((Dir / "art.rg").string(), std::ios::binary)
        .write(reinterpret_cast<const char*>(bundle.data()), std::streamsize(bundle.size()));
    Ctrl->BitmapResource = (Dir / "art.rg").string();
    Ctrl->StartForm("Main");
    Ctrl->AddButton("Red", "1,red.bmp,10,10");
    Ctrl->OpenForm("Main");
    EXPECT_EQ(Pixel(10, 10), Rgb(255, 127, 127));
}

}  // namespace
}  // namespace interact_test
