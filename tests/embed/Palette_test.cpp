// The host's colours: the palette that system colours answer from, and the
// ambient back colour a container gives its controls.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include <tessel/tessel.hpp>

#include "support/DibWriter.h"

namespace {

namespace fs = std::filesystem;

// 0xRRGGBB as Host::Pixel reports it, 0x00BBGGRR.
std::uint32_t Bgr(std::uint32_t rgb) { return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF); }

// A 40 x 20 control at (x, y) of the form.
tessel::ControlOptions At(int x, int y) {
    tessel::ControlOptions options;
    options.X = x;
    options.Y = y;
    options.WidthPx = 40;
    options.HeightPx = 20;
    return options;
}

class PaletteTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/tessel-palette-XXXXXX";
        Dir = mkdtemp(pattern);
        // A 10 x 10 push button whose three frames are red: what is not red
        // in the control is its background.
        tessel::test::DibSpec strip;
        strip.WidthPx = 10;
        strip.HeightPx = 30;
        strip.Pixels.assign(300, 0xFF0000);
        ASSERT_TRUE(tessel::test::WriteBmpFile((Dir / "b.bmp").string(), strip));
    }
    void TearDown() override { fs::remove_all(Dir); }

    void Define(tessel::Control& c) {
        c.Set("BitmapPath", Dir.string());
        c.Call("StartForm", {"Main"});
        c.Call("AddButton", {"B", "2,b.bmp,4,4"});
        c.Call("EndForm");
        c.Call("OpenForm", {"Main"});
    }

    fs::path Dir;
};

TEST_F(PaletteTest, TheDefaultsAreTheClassicSchemeAndAHostEndPutsThemBack) {
    tessel::Palette dark;
    dark.Base = 0x202020;
    dark.Window = 0x303030;
    {
        tessel::Host host;
        EXPECT_EQ(host.GetPalette(), tessel::Palette{});
        EXPECT_EQ(host.AmbientBackColor(), 0x80000005u);
        tessel::Control c = host.CreateControl(At(0, 0));
        EXPECT_EQ(host.Pixel(30, 10), Bgr(0xFFFFFF)) << "the stock BackColor is the palette's base, white";
        host.SetPalette(dark);
        EXPECT_EQ(host.GetPalette(), dark);
    }
    tessel::Host next;
    EXPECT_EQ(next.GetPalette(), tessel::Palette{});
}

TEST_F(PaletteTest, WhatIsTranslatedAsItPaintsFollowsAtOnceAComposedBackgroundAtTheNextDefinition) {
    tessel::Host host;
    // In design mode the control fills itself with its back colour each time
    // it paints: a palette change shows at once.
    tessel::ControlOptions design = At(0, 40);
    design.UserMode = false;
    tessel::Control designed = host.CreateControl(design);
    tessel::Control c = host.CreateControl(At(0, 0));
    Define(c);
    EXPECT_EQ(host.Pixel(30, 10), Bgr(0xFFFFFF));
    EXPECT_EQ(host.Pixel(30, 50), Bgr(0xFFFFFF));
    tessel::Palette palette;
    palette.Base = 0x123456;
    host.SetPalette(palette);
    EXPECT_EQ(host.Pixel(30, 50), Bgr(0x123456));

    // At run time the background was composed once, when the toolbar was
    // first drawn: it keeps its colour, the button drawn as before, until
    // the toolbar is defined again.
    EXPECT_EQ(host.Pixel(30, 10), Bgr(0xFFFFFF));
    EXPECT_EQ(host.Pixel(5, 5), Bgr(0xFF0000));
    c.Call("ResetControl");
    Define(c);
    EXPECT_EQ(host.Pixel(30, 10), Bgr(0x123456));
    EXPECT_EQ(host.Pixel(5, 5), Bgr(0xFF0000));
}

TEST_F(PaletteTest, TheAmbientBackColourIsWhereNewControlsStart) {
    tessel::Host host;
    tessel::Control before = host.CreateControl(At(0, 0));
    tessel::Palette palette;
    palette.Window = 0xEFEBE7;
    host.SetPalette(palette);
    host.SetAmbientBackColor(tessel::WindowBackColor);
    tessel::Control after = host.CreateControl(At(0, 40));
    EXPECT_EQ(after.Get("BackColor").AsInteger(), std::int64_t(tessel::WindowBackColor));
    EXPECT_EQ(before.Get("BackColor").AsInteger(), 0x80000005);
    Define(after);
    EXPECT_EQ(host.Pixel(30, 50), Bgr(0xEFEBE7)) << "the window's background behind the buttons";
    EXPECT_EQ(host.Pixel(30, 10), Bgr(0xFFFFFF));

    // A program's own BackColor wins, and a plain colour is an ambient too.
    after.Set("BackColor", 0x0000FF);
    EXPECT_EQ(after.Get("BackColor").AsInteger(), 0x0000FF);
    host.SetAmbientBackColor(0x00FF00);
    EXPECT_EQ(host.CreateControl({}).Get("BackColor").AsInteger(), 0x00FF00);
}

TEST_F(PaletteTest, BadColoursAreRefusedAndChangeNothing) {
    tessel::Host host;
    tessel::Palette bad;
    bad.Dark = 0x1000000;
    try {
        host.SetPalette(bad);
        FAIL() << "a colour above 0xFFFFFF";
    } catch (const tessel::Error& e) {
        EXPECT_NE(std::string(e.what()).find("Dark"), std::string::npos) << e.what();
    }
    EXPECT_EQ(host.GetPalette(), tessel::Palette{});
    for (std::uint32_t color : {0x01000000u, 0x80000019u, 0xFFFFFFFFu}) {
        EXPECT_THROW(host.SetAmbientBackColor(color), tessel::Error) << std::hex << color;
    }
    EXPECT_EQ(host.AmbientBackColor(), 0x80000005u);
    host.Shutdown();
    EXPECT_THROW(host.SetPalette({}), tessel::Error);
    EXPECT_THROW(host.SetAmbientBackColor(0), tessel::Error);
}

}  // namespace
