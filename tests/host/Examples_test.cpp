// The examples as the suite runs them: their art drawn into a temporary
// folder by examples/make_art.lua, then each toolbar driven with the pointer,
// its events and a few of its pixels checked.
#include <gtest/gtest.h>

#include "host/BundleTool.h"
#include "tests/host/ScriptFixture.h"

namespace tessel::test {
namespace {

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
    static void SetUpTestSuite() {
        Art = new TempFolder();
        ArtError = MakeArt(Art->Path);
    }
    static void TearDownTestSuite() {
        delete Art;
        Art = nullptr;
    }
    void SetUp() override {
        ScriptFixture::SetUp();
        ASSERT_EQ(ArtError, "");
        lua_pushstring(Script->State(), Art->Path.c_str());
        lua_setglobal(Script->State(), "ART");
        Expect("PLAYER_ART, SWITCHER_ART, PLAYER_QUIET, SWITCHER_QUIET = ART, ART, true, true");
    }
    static inline TempFolder* Art = nullptr;
    static inline std::string ArtError;
};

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
    EXPECT_EQ(listing.Entries.size(), 6u);
}

// Pixels are 0x00BBGGRR; the art's colours are given as r, g, b.
constexpr std::uint32_t Rgb(int r, int g, int b) { return std::uint32_t(r | g << 8 | b << 16); }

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
    auto at = [&](int bx, int by) { return Sess->Pixel(16 + bx + faceDx, 16 + by + faceDy).value_or(0xFFFFFFFFu); };
    EXPECT_EQ(at(8, 8), Rgb(30, 110, 70));    // Play: on
    EXPECT_EQ(at(112, 8), Rgb(58, 64, 84));   // Stop: normal
    EXPECT_EQ(at(176, 8), Rgb(30, 110, 70));  // Repeat: on
    // The wallpaper shows between the buttons.
    EXPECT_EQ(Sess->Pixel(16 + 2, 16 + 1).value_or(0xFFFFFFFFu), Rgb(16, 18, 30));
}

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

TEST_F(ExamplesOnAPaletteDisplay, PlayerClicks) {
    Expect(R"(
        player = dofile(SOURCE .. "/examples/player.lua")
        host.click(player.centre("Pause"))
        assert(player.playing == "Pause")
        assert(player.control.ColorBits == 8)
        assert(#host.messages() == 0, host.messages()[1])
    )");
}

TEST_F(Examples, TheDemoSessionRuns) {
    std::string message;
    EXPECT_EQ(Script->RunFile(std::string(TESSEL_SOURCE_DIR) + "/examples/demo_session.lua", {Art->Path}, &message),
              host::RunOutcome::Finished)
        << message;
}

}  // namespace
}  // namespace tessel::test
