// The examples as the suite runs them: their art drawn into a temporary
// folder by examples/make_art.lua, then each toolbar driven with the pointer,
// its events and a few of its pixels checked.
#include <gtest/gtest.h>

#include <cstring>

#include "host/BundleTool.h"
#include "tests/host/ScriptFixture.h"

namespace tessel::test {
namespace {

// An empty return means success, so a failed run that left no message gets a fixed text instead
// and can't pass for a good one. The host and its script are locals and are gone on return, before
// a test's fixture sets up its own.
std::string MakeArt(const std::string& folder) {
    tessel::Host session{tessel::HostOptions{}};
    host::ScriptHost script(session);
    std::string message;
    if (script.RunFile(std::string(TESSEL_SOURCE_DIR) + "/examples/make_art.lua", {folder}, &message) !=
        host::RunOutcome::Finished)
        return message.empty() ? "make_art.lua failed" : message;
    return {};
}

// The art is drawn once for the suite.
class Examples : public ScriptFixture {
protected:
    // GoogleTest calls this before the first test of each suite. The palette suite below inherits
    // it and so draws its own art into the same two statics. The error is kept rather than
    // asserted here, so that SetUp can fail each test with it.
    static void SetUpTestSuite() {
        Art = new TempFolder();
        ArtError = MakeArt(Art->Path);
    }
    static void TearDownTestSuite() {
        delete Art;
        // Cleared so that no stale pointer is left between suites; the next SetUpTestSuite assigns
        // a new folder.
        Art = nullptr;
    }
    // The base SetUp comes first because Script is used right after it. A drawing error stops
    // here, and GoogleTest then skips the test body. The globals are set before a test runs its
    // dofile, so an example finds them from its first line.
    void SetUp() override {
        ScriptFixture::SetUp();
        ASSERT_EQ(ArtError, "");
        // Pushed through the Lua API rather than pasted into a chunk, so the path needs no
        // quoting.
        lua_pushstring(Script->State(), Art->Path.c_str());
        lua_setglobal(Script->State(), "ART");
        Expect("PLAYER_ART, SWITCHER_ART, PLAYER_QUIET, SWITCHER_QUIET = ART, ART, true, true");
    }
    static inline TempFolder* Art = nullptr;
    static inline std::string ArtError;
};

// Draws the art a second time into a fresh folder and compares the whole bundle byte for byte, so
// anything that varies between runs, such as an unstable entry order, fails the test.
TEST_F(Examples, TheArtIsReproducibleAndTheBundleSound) {
    const std::string first = ReadFile(*Art / "player.rg");
    TempFolder again;
    // Drawn again by the fixture's own host: one host lives at a time.
    std::string message;
    ASSERT_EQ(Script->RunFile(std::string(TESSEL_SOURCE_DIR) + "/examples/make_art.lua", {again.Path}, &message),
              host::RunOutcome::Finished)
        << message;
    EXPECT_EQ(ReadFile(again / "player.rg"), first);
    const std::vector<std::uint8_t> bytes(first.begin(), first.end());
    const host::BundleListing listing = host::DescribeBundle(bytes);
    EXPECT_TRUE(listing.Problems.empty()) << ::testing::PrintToString(listing.Problems);
    EXPECT_EQ(listing.Entries.size(), 12u) << "six bitmaps, each with its @2x";
}

// A bitmap file's size, depth and alpha mask, read from its headers.
struct BitmapFacts {
    std::int32_t WidthPx = 0, HeightPx = 0;
    int Bits = 0;
    std::uint32_t AlphaMask = 0;
};
// Offsets count from the start of the file: the file header takes 14 bytes and the info header
// follows. A read past the end gives 0, so a missing or cut-off file shows up as zero facts, not
// as a crash. The memcpy copes with unaligned offsets and takes the bytes in the machine's own
// order, which must be little-endian.
BitmapFacts FactsOf(const std::string& bytes) {
    BitmapFacts f;
    auto u32 = [&](std::size_t at) {
        std::uint32_t v = 0;
        if (at + 4 <= bytes.size()) std::memcpy(&v, bytes.data() + at, 4);
        return v;
    };
    f.WidthPx = std::int32_t(u32(18));
    f.HeightPx = std::int32_t(u32(22));
    // The depth is a 16-bit field; the upper half of this read belongs to the next field and is
    // masked off.
    f.Bits = int(u32(28) & 0xFFFF);
    // A header of 108 bytes or more holds the alpha mask 52 bytes in, at file offset 66. In a
    // plain 40-byte header that offset is already past the header, so the mask stays 0.
    if (u32(14) >= 108) f.AlphaMask = u32(14 + 52);
    return f;
}

TEST_F(Examples, EveryStripHasAlphaAndArtForDenseScreens) {
    const char* strips[] = {"play", "pause", "stop", "repeat", "eject", "next", "back", "dot", "guide/play",
                            "edit_new", "edit_open", "edit_save", "edit_cut", "edit_copy", "edit_paste",
                            "edit_bold", "edit_left", "edit_center", "edit_right", "viewer_open", "viewer_zoomin",
                            "viewer_zoomout", "viewer_fit", "viewer_rotate", "viewer_previous", "viewer_following"};
    for (const char* name : strips) {
        SCOPED_TRACE(name);
        const BitmapFacts one = FactsOf(ReadFile(*Art / (std::string(name) + ".bmp")));
        const BitmapFacts two = FactsOf(ReadFile(*Art / (std::string(name) + "@2x.bmp")));
        EXPECT_EQ(one.Bits, 32);
        EXPECT_EQ(one.AlphaMask, 0xFF000000u);
        EXPECT_EQ(two.AlphaMask, 0xFF000000u);
        // Without this, two widths of 0 would satisfy the doubling check, as 0 is twice 0.
        EXPECT_GT(one.WidthPx, 0);
        EXPECT_EQ(two.WidthPx, 2 * one.WidthPx);
        EXPECT_EQ(two.HeightPx, 2 * one.HeightPx);
    }
    const BitmapFacts wall = FactsOf(ReadFile(*Art / "wallpaper@2x.bmp"));
    EXPECT_EQ(wall.WidthPx, 640);
}

// The application toolbars' buttons have no plate: at rest, what lies
// around the glyph is the window's own colour, light or dark.
TEST_F(Examples, TheApplicationButtonsShowTheWindowAroundTheirGlyphs) {
    // Buttons start every 44 pixels from x = 4, so the sixth begins at 224 and ends before 260,
    // inside the 320-wide control. As the control sits at 0,0, button positions serve directly as
    // window positions for host.pixel. Six points on each button's edge are read: the corners, the
    // middle of the left side and the middle of the top. The backgrounds are all greys, so channel
    // order can't matter. Each control is destroyed before the next colour takes its place.
    Expect(R"(
        local buttons = {
          {"edit_new", 28, 28}, {"edit_bold", 28, 28}, {"edit_left", 28, 28},
          {"viewer_open", 36, 30}, {"viewer_rotate", 36, 30}, {"viewer_following", 36, 30},
        }
        for _, back in ipairs({0xEFEFEF, 0x353535, 0xFAFAFA, 0x242424, 0xD9D9D9}) do
          local c = host.control { x = 0, y = 0, width = 320, height = 40 }
          c.BackColor = back
          c:ResetControl()
          c.BitmapPath = ART
          c:StartForm("M")
          for i, b in ipairs(buttons) do
            local kind = (b[1]:find("bold") or b[1]:find("left")) and "3" or "2"
            c:AddButton("B" .. i, ("%s,%s.bmp,%d,4"):format(kind, b[1], 4 + 44 * (i - 1)))
          end
          c:EndForm()
          c:OpenForm("M")
          for i, b in ipairs(buttons) do
            local x, y, w, h = 4 + 44 * (i - 1), 4, b[2], b[3]
            for _, p in ipairs({{x, y}, {x + w - 1, y}, {x, y + h - 1}, {x + w - 1, y + h - 1}, {x, y + h // 2}, {x + w // 2, y}}) do
              local shown = host.pixel(p[1], p[2])
              assert(shown == back, ("%s on 0x%06X shows 0x%06X at %d,%d"):format(b[1], back, shown, p[1] - x, p[2] - y))
            end
          end
          host.destroy(c)
        end
    )");
}

// Pixels are 0x00BBGGRR; the art's colours are given as r, g, b.
constexpr std::uint32_t Rgb(int r, int g, int b) { return std::uint32_t(r | g << 8 | b << 16); }

// has() searches the whole event log, so it can't tell a second press from the first; the repeated
// click on Play therefore checks only events after count. For the same reason Eject's corner,
// about 31 pixels from its centre, is tried before the centre. Repeat is clicked three times so
// that it ends on, as the pixel checks expect, and the pointer is moved away before they read the
// buttons at rest.
TEST_F(Examples, PlayerRadioGroupToggleAndShapedButton) {
    Expect(R"(
        player = dofile(SOURCE .. "/examples/player.lua")
        local function has(line)
          for _, e in ipairs(player.events) do if e == line then return true end end
          return false
        end
        -- Hover over Play and wait for its tooltip.
        host.move(player.centre("Play"))
        assert(has("ButtonGotFocus Play"), "no focus event")
        host.wait(1600)
        host.click(player.centre("Play"))
        assert(has("ButtonDown Play") and has("ButtonUp Play") and has("ButtonPress Play"))
        assert(player.playing == "Play")
        -- Play is on, Stop (its group mate) was switched off.
        assert(player.control:GetButtonOn("Play") == 1 and player.control:GetButtonOn("Stop") == 0)
        -- A second click on a member that is on does nothing.
        local count = #player.events
        host.click(player.centre("Play"))
        for i = count + 1, #player.events do assert(not player.events[i]:find("^ButtonPress"), player.events[i]) end
        -- Repeat toggles on and off.
        host.click(player.centre("Repeat"))
        assert(player.repeating == true)
        host.click(player.centre("Repeat"))
        assert(player.repeating == false)
        host.click(player.centre("Repeat"))
        -- The round eject button is hit inside its circle only.
        local ex, ey = player.centre("Eject")
        host.click(ex - 22, ey - 22)
        assert(not has("ButtonPress Eject"), "the corner hit the round button")
        host.click(ex, ey)
        assert(has("ButtonPress Eject"))
        host.move(2, 2)
        host.wait(500)
    )");
    // Looks at rest, read at a point of each button's face away from glyph
    // and label: Play on (green), Stop off, Repeat on.
    const int faceDx = 6, faceDy = 20;
    // For Play at 8, 8 this reads window pixel 30, 44. The fallback has its top byte set, which no
    // Rgb() value here has, so an absent pixel can't match.
    auto at = [&](int bx, int by) { return Sess->Pixel(16 + bx + faceDx, 16 + by + faceDy).value_or(0xFFFFFFFFu); };
    EXPECT_EQ(at(8, 8), Rgb(30, 110, 70));    // Play: on
    EXPECT_EQ(at(112, 8), Rgb(58, 64, 84));   // Stop: normal
    EXPECT_EQ(at(176, 8), Rgb(30, 110, 70));  // Repeat: on
    // The wallpaper shows between the buttons.
    EXPECT_EQ(Sess->Pixel(16 + 2, 16 + 1).value_or(0xFFFFFFFFu), Rgb(16, 18, 30));
}

// Both clicks land on 56, 38, so the second one reaches the form that the first opened. The opened
// list also catches a form opened twice, which the current name alone would not show.
TEST_F(Examples, SwitcherOpensTheOtherFormFromAHandler) {
    Expect(R"(
        switcher = dofile(SOURCE .. "/examples/switcher.lua")
        assert(switcher.current == "Main")
        host.click(16 + 8 + 32, 16 + 8 + 14)       -- Next
        assert(switcher.current == "Tools", switcher.current)
        host.click(16 + 8 + 32, 16 + 8 + 14)       -- Back, in the same place
        assert(switcher.current == "Main")
        assert(table.concat(switcher.opened, ",") == "Main,Tools,Main")
    )");
}

// The same toolbar on an emulated 256-colour display.
class ExamplesOnAPaletteDisplay : public Examples {
protected:
    tessel::HostOptions Settings() const override {
        tessel::HostOptions settings;
        settings.DepthBits = 8;
        return settings;
    }
};

// The ColorBits check shows that the 8-bit depth from Settings reached the control, so the click
// was tried on the intended display.
TEST_F(ExamplesOnAPaletteDisplay, PlayerClicks) {
    Expect(R"(
        player = dofile(SOURCE .. "/examples/player.lua")
        host.click(player.centre("Pause"))
        assert(player.playing == "Pause")
        assert(player.control.ColorBits == 8)
        assert(#host.messages() == 0, host.messages()[1])
    )");
}

// The script gets the art folder as an argument, and only a finished run is required; its message
// is shown otherwise.
TEST_F(Examples, TheDemoSessionRuns) {
    std::string message;
    EXPECT_EQ(Script->RunFile(std::string(TESSEL_SOURCE_DIR) + "/examples/demo_session.lua", {Art->Path}, &message),
              host::RunOutcome::Finished)
        << message;
}

}  // namespace
}  // namespace tessel::test
