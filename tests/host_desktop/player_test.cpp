// The media player example on a real X display, used with the real pointer:
// the hover look, the tooltip as a window of its own below the button after its
// delay, a click's events, the radio group switching, an error's message box
// that a person closes, and the form's close button ending the run. What the
// screen must show is the same script run headless through the same steps.
// Headless the form fills the screen; on the desktop it fits the control and
// the desktop places it, so the desktop shows headless point (x, y) at
// (x + Dx, y + Dy).
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>

#include "Program.h"
#include "DisplaySuite.h"

using namespace desktop_test;

namespace {

const std::string Tessel = std::string(TESSEL_BINARY_DIR) + "/bin/tessel";
const std::string Art = std::string(TESSEL_BINARY_DIR) + "/examples-art";
const std::string Player = std::string(TESSEL_SOURCE_DIR) + "/examples/player.lua";
const std::string Here = std::string(TESSEL_SOURCE_DIR) + "/tests/host_desktop";

// Where the example puts things, in screen coordinates: the control at (16, 16),
// 320 x 64; Play's middle at (48, 48) and Eject's at (304, 48); Stop at
// (100, 48). Each button is 48 x 48.
constexpr RECT ControlAboveTipRows{16, 16, 336, 77};
constexpr RECT PlayButton{24, 24, 72, 72};
constexpr RECT PauseButton{76, 24, 124, 72};

// Whether text holds lines that begin so, in this order (others may come between).
bool HasInOrder(const std::string& text, const std::vector<std::string>& starts) {
    std::size_t at = 0;
    for (const std::string& start : starts) {
        for (;;) {
            at = text.find(start, at);
            if (at == std::string::npos) return false;
            if (at == 0 || text[at - 1] == '\n') break;
            ++at;
        }
        at += start.size();
    }
    return true;
}

class PlayerOnDesktop : public DisplaySuite<1024, 768> {
protected:
    void SetUp() override {
        DisplaySuite::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(std::filesystem::exists(Art + "/player.rg")) << "the examples' art is not built in " << Art;
        Dir = std::filesystem::temp_directory_path() / ("tessel-desktop-" + std::to_string(getpid()));
        std::filesystem::create_directories(Dir);
    }
    void TearDown() override { std::filesystem::remove_all(Dir); }

    std::string In(const std::string& name) const { return (Dir / name).string(); }

    Screenshot Reference(const std::string& name) {
        Screenshot shot;
        std::string why;
        EXPECT_TRUE(ReadPng(In(name), &shot, &why)) << why;
        return shot;
    }

    // Polls the screen until the rectangle (headless coordinates) shows what
    // the reference shows.
    bool ScreenMatches(const Screenshot& reference, const RECT& r, std::string* last) {
        return PollUntil([&] {
            Screenshot shot;
            std::string why;
            if (!TakeScreenshot(&shot, &why)) {
                *last = why;
                return false;
            }
            *last = Differences(shot, reference, r, Dx, Dy);
            return last->empty();
        });
    }

    // Moves the real pointer to a headless point, as the desktop shows it.
    void PointAt(int x, int y, const std::string& then = "") {
        RunTool("xdotool mousemove " + std::to_string(x + Dx) + " " + std::to_string(y + Dy) + " " + then);
    }

    // Takes the fitted form's place: the control's corner is at its corner.
    void TakeFormPlace(const WindowGeometry& form) {
        Dx = form.X - ControlAboveTipRows.left;
        Dy = form.Y - ControlAboveTipRows.top;
    }

    int Dx = 0;
    int Dy = 0;

    std::filesystem::path Dir;
};

TEST_F(PlayerOnDesktop, HoverTooltipClickAndRadioGroupWithTheRealPointer) {
    {
        Program reference;
        ASSERT_TRUE(reference.Start({Tessel, "run", "--headless", "--screen", "1024x768", Here + "/reference.lua", Art,
                                     Player, Dir.string()},
                                    In("reference.out"), In("reference.err")));
        ASSERT_EQ(reference.Wait(60000), 0) << reference.Errors();
    }
    const Screenshot initial = Reference("initial.png");
    const Screenshot hover = Reference("hover.png");
    const Screenshot tooltip = Reference("tooltip.png");
    const Screenshot clicked = Reference("clicked.png");
    const Screenshot away = Reference("away.png");
    ASSERT_FALSE(Differences(initial, hover, ControlAboveTipRows).empty()) << "hovering changes nothing headless";
    ASSERT_FALSE(Differences(initial, clicked, PlayButton).empty()) << "the click does not switch Play on headless";

    RunTool("xdotool mousemove 2 2");
    Program player;
    ASSERT_TRUE(player.Start({Tessel, "run", Player, Art}, In("player.out"), In("player.err")));
    WindowGeometry form;
    ASSERT_TRUE(PollUntil([&] { return FindWindowNamed("^Tessel media player$", &form); }))
        << "no form window; the player said: " << player.Errors();
    // The form is the control's size: the script names it but does not place it.
    EXPECT_EQ(form.WidthPx, 320);
    EXPECT_EQ(form.HeightPx, 64);
    TakeFormPlace(form);
    std::string difference;
    EXPECT_TRUE(ScreenMatches(initial, ControlAboveTipRows, &difference)) << "before hovering: " << difference;

    // Hover: the button lights up and the events come.
    PointAt(48, 48);
    ASSERT_TRUE(PollUntil([&] { return HasInOrder(player.Output(), {"ButtonGotFocus Play", "ButtonMouseMove Play"}); }))
        << player.Output();
    EXPECT_TRUE(ScreenMatches(hover, ControlAboveTipRows, &difference)) << "hover look: " << difference;

    // The tooltip: a window of its own, centred under the button's middle, 5
    // pixels below it, on the tooltip colour.
    // It is the one small shown window besides the form.
    const auto tooltipWindow = [&](WindowGeometry* found) {
        for (const WindowGeometry& w : ShownWindows()) {
            if (w.Id == form.Id || w.WidthPx >= 200 || w.HeightPx >= 60) continue;
            *found = w;
            return true;
        }
        return false;
    };
    WindowGeometry tip;
    ASSERT_TRUE(PollUntil([&] { return tooltipWindow(&tip); })) << "no tooltip window";
    EXPECT_EQ(tip.X, 48 + Dx);
    EXPECT_EQ(tip.Y, 24 + 48 + 5 + Dy);
    const RECT tipRect{tip.X - Dx, tip.Y - Dy, tip.X - Dx + tip.WidthPx, tip.Y - Dy + tip.HeightPx};
    EXPECT_TRUE(ScreenMatches(tooltip, tipRect, &difference)) << "tooltip: " << difference;
    Screenshot shot;
    std::string why;
    ASSERT_TRUE(TakeScreenshot(&shot, &why)) << why;
    EXPECT_EQ(shot.At(tip.X + 1, tip.Y + 1), RGB(255, 255, 223));

    // The click: its events in order, the tooltip gone, Play on and Stop off.
    RunTool("xdotool click 1");
    ASSERT_TRUE(PollUntil([&] {
        return HasInOrder(player.Output(), {"ButtonDown Play", "ButtonUp Play", "ButtonPress2 Play", "ButtonPress Play"});
    })) << player.Output();
    EXPECT_TRUE(PollUntil([&] {
        WindowGeometry gone;
        return !tooltipWindow(&gone);
    })) << "the tooltip stayed after the click";
    EXPECT_TRUE(ScreenMatches(clicked, ControlAboveTipRows, &difference)) << "after the click: " << difference;

    // Leaving: the control sees the pointer go and rests its buttons.
    RunTool("xdotool mousemove 2 2");
    ASSERT_TRUE(PollUntil([&] { return HasInOrder(player.Output(), {"ButtonPress Play", "ButtonLostFocus Play"}); }))
        << player.Output();
    EXPECT_TRUE(ScreenMatches(away, ControlAboveTipRows, &difference)) << "after leaving: " << difference;
    EXPECT_FALSE(Differences(initial, away, PlayButton).empty());

    // The radio group: Pause switched on releases Play.
    PointAt(100, 48, "click 1");
    ASSERT_TRUE(PollUntil([&] { return HasInOrder(player.Output(), {"ButtonLostFocus Play", "ButtonPress Pause"}); }))
        << player.Output();
    RunTool("xdotool mousemove 2 2");
    EXPECT_TRUE(ScreenMatches(initial, PlayButton, &difference)) << "Play after Pause: " << difference;
    EXPECT_TRUE(PollUntil([&] {
        Screenshot shot;
        std::string why;
        return TakeScreenshot(&shot, &why) && !Differences(shot, initial, PauseButton, Dx, Dy).empty();
    })) << "Pause does not show switched on";

    // The form's close button ends the run cleanly.
    std::string closeProblem;
    ASSERT_TRUE(RequestClose(form.Id, &closeProblem)) << closeProblem;
    EXPECT_EQ(player.Wait(20000), 0) << player.Errors();
}

TEST_F(PlayerOnDesktop, AnErrorShowsAMessageBoxThatAPersonCloses) {
    RunTool("xdotool mousemove 2 2");
    Program player;
    ASSERT_TRUE(player.Start({Tessel, "run", Here + "/errors.lua", Art, Player}, In("errors.out"), In("errors.err")));
    ASSERT_TRUE(PollUntil([&] { return HasInOrder(player.Output(), {"ready"}); })) << player.Errors();
    WindowGeometry form;
    ASSERT_TRUE(PollUntil([&] { return FindWindowNamed("^Tessel media player$", &form); }));
    // The script places the form: the control is back at its own position.
    EXPECT_EQ(form.X, 0);
    EXPECT_EQ(form.Y, 0);
    EXPECT_EQ(form.WidthPx, 352);
    // The person clicks once the toolbar shows: Eject's red ring is on the screen.
    ASSERT_TRUE(PollUntil([&] {
        Screenshot shot;
        std::string why;
        return TakeScreenshot(&shot, &why) && shot.At(290 + Dx, 48 + Dy) == RGB(162, 65, 65);
    }));

    PointAt(304, 48, "click 1");
    WindowGeometry box;
    ASSERT_TRUE(PollUntil([&] { return FindWindowNamed("^Tessel$", &box); }))
        << "no message box; the player said: " << player.Output() << player.Errors();
    EXPECT_NE(player.Errors().find("message box: Cannot find form: NoSuchForm"), std::string::npos) << player.Errors();
    EXPECT_NEAR(box.X + box.WidthPx / 2, ScreenWidthPx / 2, 2);
    EXPECT_NEAR(box.Y + box.HeightPx / 2, ScreenHeightPx / 2, 2);

    // While the box is open the toolbar goes on hearing the pointer.
    PointAt(152, 48);
    EXPECT_TRUE(PollUntil([&] { return HasInOrder(player.Output(), {"opening NoSuchForm", "ButtonGotFocus Stop"}); }))
        << player.Output();
    EXPECT_EQ(player.Output().find("box closed"), std::string::npos);

    // The OK button's middle: above the bottom margin and frame.
    RunTool("xdotool mousemove " + std::to_string(box.X + box.WidthPx / 2) + " " +
            std::to_string(box.Y + box.HeightPx - 28) + " click 1");
    EXPECT_TRUE(PollUntil([&] { return HasInOrder(player.Output(), {"opening NoSuchForm", "box closed"}); }))
        << player.Output();
    EXPECT_TRUE(PollUntil([&] {
        WindowGeometry gone;
        return !FindWindowNamed("^Tessel$", &gone);
    }));

    std::string closeProblem;
    ASSERT_TRUE(RequestClose(form.Id, &closeProblem)) << closeProblem;
    EXPECT_EQ(player.Wait(20000), 0) << player.Errors();
}

}  // namespace
