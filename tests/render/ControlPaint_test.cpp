// Control painting on the screen: the size limit, the composed background kept
// across MoveControl, DrawLine, the wallpaper in run and design mode, and the
// CustomBitmap picture as the wallpaper.
#include <gtest/gtest.h>

#include <filesystem>

#include "RenderFixture.h"
#include "support/DibWriter.h"

namespace render_test {
namespace {

// The bitmap's pixels in SetUp repeat these two colours as 0xRRGGBB, while a COLORREF holds red in
// its low byte, so a change here must be made there as well.
constexpr COLORREF CornerColor = RGB(0xE0, 0x10, 0x10);
constexpr COLORREF RestColor = RGB(0x10, 0xE0, 0x10);

class ControlPaintTest : public RenderFixture {
protected:
    void SetUp() override {
        RenderFixture::SetUp();
        // The test's name is part of the path, so two tests of this fixture running side by side
        // do not write or delete each other's bitmaps.
        Dir = std::filesystem::temp_directory_path() /
              ("tessel_render_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(Dir);
        // 200 x 200: the corner colour in x < 60, y < 30, the rest colour elsewhere.
        tessel::test::DibSpec spec;
        spec.WidthPx = 200;
        spec.HeightPx = 200;
        spec.BitCount = 24;
        spec.Pixels.resize(200 * 200);
        // Row by row from the top: (59, 29) lands at 29 * 200 + 59 = 5859 and is the last pixel of
        // the corner, (60, 29) at 5860 has the rest colour.
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 200; ++x)
                spec.Pixels[std::size_t(y * 200 + x)] = (x < 60 && y < 30) ? 0xE01010u : 0x10E010u;
        ASSERT_TRUE(tessel::test::WriteBmpFile((Dir / "sky.bmp").string(), spec));
    }
    void TearDown() override {
        // The control goes first, so none is left using the directory when it is removed.
        RenderFixture::TearDown();
        // With an error_code remove_all reports a failure instead of throwing, so a leftover file
        // does not fail the test.
        std::error_code ignored;
        std::filesystem::remove_all(Dir, ignored);
    }
    // Needs a control from MakeControl. Both properties are set before the notification, which
    // resolves the name against them, and the pump lets the pending paint reach the screen that At
    // reads.
    void SetWallpaper(const std::string& name) {
        Control->BitmapPath = Dir.string();
        Control->Wallpaper = name;
        Control->OnWallpaperChanged();
        Pump();
    }
    std::filesystem::path Dir;
};

TEST_F(ControlPaintTest, TheSizeLimitOnA1024PixelScreen) {
    // A quarter of 1024 is 256. Both sides are cut to it only when both exceed it: 257 x 257 is
    // just over, while 256 x 1000 keeps its height because the width is exactly at the limit.
    struct Case {
        int W, H, ExpectedW, ExpectedH;
    } cases[] = {{300, 300, 256, 256}, {1000, 200, 1000, 200}, {257, 257, 256, 256}, {256, 1000, 256, 1000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.W) + "x" + std::to_string(c.H));
        // The texts pile up across rounds; without this the 1000 x 200 case would find the message
        // of the 300 x 300 case.
        AfxClearMessageBoxTexts();
        MakeControl(c.W, c.H);  // the first paint composes the background
        EXPECT_EQ(Control->GetControlWidth(), c.ExpectedW);
        EXPECT_EQ(Control->GetControlHeight(), c.ExpectedH);
        const SIZE size = render::BitmapSize(Control->ComposedBackground);
        EXPECT_EQ(size.cx, c.ExpectedW);
        EXPECT_EQ(size.cy, c.ExpectedH);
        // Comparing the widths is enough, since the two sides are either both cut or both kept.
        if (c.W != c.ExpectedW) {
            ASSERT_EQ(Messages().size(), 1u);
            EXPECT_EQ(Messages()[0],
                      "Use Morvane's Glintry control, if you do want to set BOTH width and height exceeding: 1/4 "
                      "screen width");
        } else {
            EXPECT_TRUE(Messages().empty());
        }
        Control.reset();
    }
}

TEST_F(ControlPaintTest, MoveControlKeepsTheOldCorner) {
    MakeControl(200, 200);
    SetWallpaper("sky.bmp");
    EXPECT_EQ(At(10, 10), CornerColor);
    EXPECT_EQ(At(150, 150), RestColor);

    // Shrinking crops the composed background to its top left 100 x 50 and does not scale it, so
    // the corner stays where it was.
    Control->MoveControl(ControlX, ControlY, 100, 50);
    Pump();
    SIZE size = render::BitmapSize(Control->ComposedBackground);
    EXPECT_EQ(size.cx, 100);
    EXPECT_EQ(size.cy, 50);
    EXPECT_EQ(At(10, 10), CornerColor);
    EXPECT_EQ(At(99, 49), RestColor);

    Control->MoveControl(ControlX, ControlY, 200, 200);
    Pump();
    size = render::BitmapSize(Control->ComposedBackground);
    EXPECT_EQ(size.cx, 200);
    EXPECT_EQ(At(10, 10), CornerColor);
    EXPECT_EQ(At(99, 49), RestColor);
    // What the shrinking cut off is not composed again from the wallpaper: the first column and
    // the first row beyond 100 x 50 come back in the back colour.
    EXPECT_EQ(At(100, 10), BackColor);
    EXPECT_EQ(At(10, 50), BackColor);
    EXPECT_EQ(At(150, 150), BackColor);
}

TEST_F(ControlPaintTest, DrawLineLeavesOutItsEndPointAndSurvivesRepaint) {
    MakeControl(100, 50);
    constexpr COLORREF Pen = RGB(0xC0, 0x00, 0x40);
    Control->ForeColor = LONG(Pen);
    Control->DrawLine(0, 0, 10, 0);
    Pump();
    for (int x = 0; x <= 9; ++x) EXPECT_EQ(At(x, 0), Pen) << x;
    EXPECT_EQ(At(10, 0), BackColor);
    EXPECT_EQ(At(0, 1), BackColor);
    // The line has to come back from what the control keeps, not just from pixels left on the
    // screen.
    Control->Repaint();
    Pump();
    for (int x = 0; x <= 9; ++x) EXPECT_EQ(At(x, 0), Pen) << x;
    EXPECT_EQ(At(10, 0), BackColor);
}

TEST_F(ControlPaintTest, DrawLineWithoutABackgroundComposesTheWallpaperFirst) {
    MakeControl(100, 50);
    // Set without OnWallpaperChanged, so that nothing composes this wallpaper before DrawLine
    // does.
    Control->BitmapPath = Dir.string();
    Control->Wallpaper = Dir.string() + "/sky.bmp";
    DeleteObject(Control->ComposedBackground);
    // Cleared after the deletion, because DrawLine must find no background here rather than a
    // handle to a deleted bitmap.
    Control->ComposedBackground = nullptr;
    Control->DrawLine(0, 40, 5, 40);
    Control->Repaint();
    Pump();
    EXPECT_EQ(At(10, 10), CornerColor);
    // ForeColor was not set in this test, so the line is drawn in black.
    EXPECT_EQ(At(0, 40), RGB(0, 0, 0));
}

TEST_F(ControlPaintTest, TheWallpaperInRunMode) {
    MakeControl(250, 100);
    // The button covers x 150 to 165 and y 10 to 21. The probe at (155, 15) is its column 5, clear
    // of the marker in column 2.
    AddSlot(1, 1, 150, 10, 16, 12);
    SetWallpaper("sky.bmp");
    // The bare name has been replaced by the full path, joined with a backslash.
    EXPECT_EQ(Control->Wallpaper, Dir.string() + "\\sky.bmp");
    EXPECT_EQ(At(10, 10), CornerColor);
    EXPECT_EQ(At(100, 50), RestColor);
    EXPECT_EQ(At(220, 50), BackColor);  // beyond the wallpaper
    EXPECT_EQ(At(155, 15), FrameColor(0));

    // An empty name leaves the background as it is.
    Control->Wallpaper = "";
    Control->OnWallpaperChanged();
    // Repaints everything, so the check below sees the background as it is now and not older
    // screen pixels.
    FullPaint();
    EXPECT_EQ(At(10, 10), CornerColor);

    // A missing bitmap is reported, and the background stays.
    SetWallpaper("missing.bmp");
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0], "Cannot find wallpaper file: " + Dir.string() + "\\missing.bmp");
    EXPECT_EQ(At(10, 10), CornerColor);
}

// A wallpaper of the control's very size is the background as it is; the
// lines drawn on it stay its own, and the next control with that wallpaper,
// made from the same kept picture, shows none of them.
TEST_F(ControlPaintTest, AWallpaperOfTheControlsSizeKeepsItsLinesToItself) {
    constexpr COLORREF Pen = RGB(0x20, 0x30, 0xC0);
    // The first round leaves a line at y = 120; only the second can show whether it leaked into
    // the kept picture.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        MakeControl(200, 200);
        AddSlot(1, 1, 150, 10, 16, 12);
        SetWallpaper("sky.bmp");
        EXPECT_EQ(At(10, 10), CornerColor);
        EXPECT_EQ(At(100, 100), RestColor);
        EXPECT_EQ(At(199, 199), RestColor);
        EXPECT_EQ(At(155, 15), FrameColor(0));
        EXPECT_EQ(At(20, 120), RestColor) << "a line of the control before";
        Control->ForeColor = LONG(Pen);
        Control->DrawLine(10, 120, 60, 120);
        Control->Repaint();
        Pump();
        EXPECT_EQ(At(20, 120), Pen);
    }
}

TEST_F(ControlPaintTest, TheWallpaperInDesignModeIsRawAndWithoutButtons) {
    MakeControl(250, 100, FALSE);
    AddSlot(1, 1, 150, 10, 16, 12);
    SetWallpaper("sky.bmp");
    EXPECT_EQ(At(10, 10), CornerColor);
    EXPECT_EQ(At(100, 50), RestColor);
    EXPECT_EQ(At(220, 50), BackColor);
    EXPECT_EQ(At(155, 15), RestColor);  // no button in design mode
    // The raw wallpaper, not a composition of the control's size.
    EXPECT_EQ(render::BitmapSize(Control->ComposedBackground).cx, 200);

    SetWallpaper("missing.bmp");
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0], "Cannot find wallpaper file: " + Dir.string() + "\\missing.bmp");
}

// BackColor 0x306090 beneath: alpha 128 of white gives (0x98, 0xB0, 0xC8),
// alpha 0 the back colour, alpha 255 white.
TEST_F(ControlPaintTest, AWallpaperWithAlphaLiesOverTheBackColourInBothModes) {
    tessel::test::DibSpec spec;
    spec.WidthPx = 3;
    spec.HeightPx = 1;
    spec.BitCount = 32;
    spec.Header = tessel::test::DibHeaderKind::V5;
    spec.Compression = tessel::test::DibCompression::Bitfields;
    spec.AlphaMask = 0xFF000000;
    spec.Pixels = {0x80FFFFFF, 0x00FFFFFF, 0xFFFFFFFF};
    ASSERT_TRUE(tessel::test::WriteBmpFile((Dir / "glass.bmp").string(), spec));
    for (BOOL userMode : {TRUE, FALSE}) {
        SCOPED_TRACE(userMode ? "run mode" : "design mode");
        MakeControl(100, 50, userMode);
        SetWallpaper("glass.bmp");
        // Red, for example: 255 * 128 / 255 + 0x30 * 127 / 255 = 128 + 23.9, rounded to 152 or
        // 0x98. The stored white is not premultiplied.
        EXPECT_EQ(At(0, 0), RGB(0x98, 0xB0, 0xC8));
        EXPECT_EQ(At(1, 0), BackColor);
        EXPECT_EQ(At(2, 0), RGB(255, 255, 255));
        EXPECT_EQ(At(3, 0), BackColor);
        // A line over it stays in what is shown, and so does the wallpaper.
        Control->ForeColor = LONG(RGB(1, 2, 3));
        // Runs down x = 1 over y 0 to 4, through the fully transparent pixel, and leaves its
        // neighbour at x = 0 alone.
        Control->DrawLine(1, 0, 1, 5);
        FullPaint();
        EXPECT_EQ(At(1, 0), RGB(1, 2, 3));
        EXPECT_EQ(At(0, 0), RGB(0x98, 0xB0, 0xC8));
    }
}

TEST_F(ControlPaintTest, ThePictureStretchedAsTheWallpaper) {
    MakeControl(200, 100);
    // Without a picture, a name without ".bmp" gives the plain back colour.
    SetWallpaper("picture");
    EXPECT_EQ(At(10, 10), BackColor);
    EXPECT_TRUE(Messages().empty());

    const HBITMAP picture = SolidDisplayBitmap(RGB(0, 0, 0xF0), 2, 2);
    // Colours just the top left pixel, as the right and bottom edges of a RECT are exclusive.
    FillRect(picture, RECT{0, 0, 1, 1}, CornerColor);
    ASSERT_TRUE(Control->CustomBitmap.CreateFromBitmap(picture, nullptr, TRUE));
    // The name is the same as before, yet the notification has to pick up the picture that exists
    // now.
    SetWallpaper("picture");
    EXPECT_EQ(At(0, 0), CornerColor);
    // Each of the 2 x 2 pixels becomes a block of 100 x 50, so (99, 49) is the last pixel of the
    // first block. The exact colours on both sides of the edge also rule out smoothing.
    EXPECT_EQ(At(99, 49), CornerColor);
    EXPECT_EQ(At(100, 49), RGB(0, 0, 0xF0));
    EXPECT_EQ(At(99, 50), RGB(0, 0, 0xF0));
    EXPECT_EQ(At(199, 99), RGB(0, 0, 0xF0));
}

TEST_F(ControlPaintTest, AResetLosesTheLinesAndTheStaticButtons) {
    MakeControl(100, 50);
    Control->ForeColor = LONG(RGB(0xC0, 0, 0));
    Control->DrawLine(0, 0, 10, 0);
    AddSlot(1, 1, 20, 10, 16, 12, ButtonStateStatic);
    FullPaint();
    // Read from the composed background and not from the screen: a static button is painted into
    // it, which is why the reset has to compose it anew.
    EXPECT_EQ(BackgroundAt(25, 15), FrameColor(0));
    Control->ResetControl();
    FullPaint();
    EXPECT_EQ(At(0, 0), BackColor);
    EXPECT_EQ(At(25, 15), BackColor);
}

TEST_F(ControlPaintTest, ThePaletteRuleTakesTheHostPaletteFirst) {
    MakeControl(100, 50);
    const HDC dc = GetDC(Control->m_hWnd);
    EXPECT_FALSE(bool(Control->SelectPaintPalette(dc)));  // no palette: none selected

    auto makePalette = [](BYTE red) {
        LOGPALETTE logPalette{0x300, 1, {{red, 0, 0, 0}}};
        return CreatePalette(&logPalette);
    };
    Control->DibPalette = new CPalette;
    Control->DibPalette->Attach(makePalette(10));
    const HPALETTE dibPalette = HPALETTE(Control->DibPalette->GetSafeHandle());
    const HPALETTE original = Control->SelectPaintPalette(dc);
    EXPECT_TRUE(bool(original));
    // SelectPalette returns the palette it replaces, so this one call shows what
    // SelectPaintPalette had chosen and puts the original back.
    EXPECT_EQ(SelectPalette(dc, original, FALSE), dibPalette);

    Control->HostPalette = makePalette(20);
    const HPALETTE before = Control->SelectPaintPalette(dc);
    // Holds only because the check above restored the DC's original palette. Both palettes are set
    // by now, and the host's wins.
    EXPECT_EQ(before, original);
    EXPECT_EQ(SelectPalette(dc, before, FALSE), Control->HostPalette);
    ReleaseDC(Control->m_hWnd, dc);
}

}  // namespace
}  // namespace render_test
