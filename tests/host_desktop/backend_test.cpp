// The desktop host on a real X display, used through the embedding API as a
// C++ host uses it: a real window where the host places its form, its
// controls' pixels over the form's colour and cut at its edge, a tooltip as a
// window of its own, the real pointer reaching the control under it, the
// form's close button ending the run, a message box that a person closes with
// its OK button while the toolbar goes on hearing the pointer, and the palette
// of an emulated 8-bit display.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <tessel/tessel.hpp>

#include "DisplaySuite.h"

using namespace desktop_test;

namespace {

constexpr COLORREF Black = RGB(0, 0, 0);
constexpr COLORREF Grey = RGB(192, 192, 192);  // the form where no control covers it
constexpr COLORREF Red = RGB(200, 0, 0);
constexpr COLORREF Blue = RGB(0, 0, 210);
constexpr COLORREF TipYellow = RGB(255, 255, 223);

// What the handlers heard, from the host's thread, read on the person's.
class Heard {
public:
    void Add(const std::string& line) {
        std::lock_guard<std::mutex> lock(Mutex);
        Lines.push_back(line);
    }
    bool Has(const std::string& line) const {
        std::lock_guard<std::mutex> lock(Mutex);
        for (const std::string& l : Lines)
            if (l == line) return true;
        return false;
    }
    std::string All() const {
        std::lock_guard<std::mutex> lock(Mutex);
        std::string all;
        for (const std::string& l : Lines) all += l + "\n";
        return all;
    }

private:
    mutable std::mutex Mutex;
    std::vector<std::string> Lines;
};

int Count(const Heard& heard, const std::string& line) {
    int n = 0;
    const std::string all = heard.All();
    for (std::size_t at = all.find(line + "\n"); at != std::string::npos; at = all.find(line + "\n", at + 1))
        if (at == 0 || all[at - 1] == '\n') ++n;
    return n;
}

class DesktopBackend : public DisplaySuite<800, 600> {
protected:
    void SetUp() override {
        DisplaySuite::SetUp();
        if (HasFatalFailure()) return;
        RunTool("xdotool mousemove 799 599");
        tessel::HostOptions options;
        options.Headless = false;
        options.Scale = Scale();
        options.DepthBits = DepthBits();
        Host = std::make_unique<tessel::Host>(options);
    }
    void TearDown() override { Host.reset(); }

    virtual int DepthBits() const { return 32; }
    virtual int Scale() const { return 1; }

    // A control of one colour at (x, y) on the form: its back colour, which
    // it composes its background from as it first paints.
    tessel::Control Plain(int x, int y, int widthPx, int heightPx, COLORREF color) {
        tessel::ControlOptions place;
        place.X = x;
        place.Y = y;
        place.WidthPx = widthPx;
        place.HeightPx = heightPx;
        Host->SetAmbientBackColor(std::uint32_t(color));
        return Host->CreateControl(place);
    }

    // A control with the buttons named, 20 x 20 each at (10 + 30 i, 5), whose
    // events are heard.
    tessel::Control WithButtons(int x, int y, const std::vector<std::string>& names, Heard* heard) {
        tessel::Control c = Plain(x, y, 40 + 30 * int(names.size()), 30, Red);
        c.Set("ShowToolTip", true);
        c.Call("StartForm", {"Main"});
        for (std::size_t i = 0; i < names.size(); ++i) {
            c.Call("AddButton", {names[i], "0,," + std::to_string(10 + 30 * int(i)) + ",5,20,20"});
            c.Call("SetButtonToolTip", {names[i], names[i]});
        }
        c.Call("EndForm");
        c.Call("OpenForm", {"Main"});
        for (const char* event : {"ButtonGotFocus", "ButtonLostFocus", "ButtonDown", "ButtonUp", "ButtonPress"})
            c.On(event, [heard, event = std::string(event)](const tessel::Args& a) {
                heard->Add(event + " " + a[0].AsString());
            });
        return c;
    }

    // Lets the host show and take input until the screen shows condition.
    bool ScreenShows(const std::function<bool(const Screenshot&)>& condition, Screenshot* last = nullptr) {
        Screenshot shot;
        const bool held = PollUntil([&] {
            Host->Wait(20);
            std::string why;
            return TakeScreenshot(&shot, &why) && condition(shot);
        });
        if (last != nullptr) *last = shot;
        return held;
    }

    // Lets the host take real input until condition holds.
    bool Delivered(const std::function<bool()>& condition) {
        return PollUntil([&] {
            Host->Wait(20);
            return condition();
        });
    }

    std::unique_ptr<tessel::Host> Host;
};

TEST_F(DesktopBackend, TakesTheRealScreenSizeAndRunsOnRealTime) {
    EXPECT_FALSE(Host->Headless());
    EXPECT_EQ(Host->ScreenWidthPx(), ScreenWidthPx);
    EXPECT_EQ(Host->ScreenHeightPx(), ScreenHeightPx);
    const std::uint64_t start = Host->NowMs();
    EXPECT_TRUE(PollUntil([&] { return Host->NowMs() > start; }));
}

TEST_F(DesktopBackend, ShowsTheFormAndItsControlsWhereTheHostPlacesThem) {
    Host->PlaceForm(100, 50, 300, 200, "Desktop test");
    tessel::Control inside = Plain(20, 30, 100, 40, Red);
    // It reaches past the form's right edge: the part outside is cut.
    tessel::Control edge = Plain(280, 100, 60, 20, Blue);

    Screenshot shot;
    ASSERT_TRUE(ScreenShows([](const Screenshot& s) { return s.At(380, 150) == Blue; }, &shot));
    struct Expected {
        int X, Y;
        COLORREF Color;
    };
    const Expected table[] = {
        {100, 50, Grey},  {399, 249, Grey},  {99, 50, Black},  {400, 249, Black},
        {120, 80, Red},   {219, 119, Red},   {220, 119, Grey}, {119, 80, Grey},
        {380, 150, Blue}, {399, 169, Blue},  {400, 150, Black},
    };
    for (const Expected& e : table) EXPECT_EQ(shot.At(e.X, e.Y), e.Color) << "at " << e.X << ", " << e.Y;

    // What a control draws shows at once; where a control went, the form.
    inside.Set("ForeColor", 0xFFFFFF);
    inside.Call("DrawLine", {0, 0, 50, 0});
    ASSERT_TRUE(ScreenShows([](const Screenshot& s) { return s.At(120, 80) == RGB(255, 255, 255); }, &shot));
    EXPECT_EQ(shot.At(170, 80), Red);
    Host->Destroy(edge);
    ASSERT_TRUE(ScreenShows([](const Screenshot& s) { return s.At(380, 150) == Grey; }, &shot));
    EXPECT_EQ(shot.At(219, 119), Red);
}

TEST_F(DesktopBackend, RealPointerReachesTheControlUnderItAndTheTooltipIsAWindowOfItsOwn) {
    Host->PlaceForm(100, 50, 300, 200, "Desktop test");
    Heard heard;
    // Its buttons: A at (130, 85) to (150, 105) on the screen, B 30 further.
    tessel::Control bar = WithButtons(20, 30, {"A", "B"}, &heard);
    ASSERT_TRUE(ScreenShows([](const Screenshot& s) { return s.At(125, 85) == Red; }));

    RunTool("xdotool mousemove 140 95");
    ASSERT_TRUE(Delivered([&] { return heard.Has("ButtonGotFocus A"); })) << heard.All();
    // The tooltip: a window of its own below A, on the tooltip's colour.
    WindowGeometry tip;
    ASSERT_TRUE(PollUntil([&] {
        Host->Wait(20);
        for (const WindowGeometry& w : ShownWindows()) {
            if (w.WidthPx >= 200 || w.HeightPx >= 60) continue;
            tip = w;
            return true;
        }
        return false;
    })) << "no tooltip window";
    EXPECT_GE(tip.Y, 105);
    Screenshot shot;
    ASSERT_TRUE(ScreenShows([&](const Screenshot& s) { return s.At(tip.X + 1, tip.Y + 1) == TipYellow; }, &shot));

    RunTool("xdotool click 1");
    ASSERT_TRUE(Delivered([&] { return heard.Has("ButtonPress A"); })) << heard.All();
    EXPECT_TRUE(heard.Has("ButtonDown A"));
    EXPECT_TRUE(heard.Has("ButtonUp A"));

    // From A to B, then onto the bare form: each hears the pointer come and go.
    RunTool("xdotool mousemove 170 95");
    ASSERT_TRUE(Delivered([&] { return heard.Has("ButtonGotFocus B"); })) << heard.All();
    RunTool("xdotool mousemove 105 55");
    EXPECT_TRUE(Delivered([&] { return heard.Has("ButtonLostFocus B"); })) << heard.All();
}

TEST_F(DesktopBackend, TheFormsCloseButtonAsksItToCloseAndEndsTheRun) {
    Host->PlaceForm(10, 10, 120, 80, "Close me");
    tessel::Control c = Plain(0, 0, 60, 40, Red);
    std::atomic<bool> asked{false};
    std::atomic<bool> returned{false};
    std::string why;
    std::thread person([&] {
        WindowGeometry real;
        if (PollUntil([&] { return FindWindowNamed("^Close me$", &real); }) && RequestClose(real.Id, &why))
            asked = true;
        // A run that did not end is ended, so that the test can fail.
        PollUntil([&] { return returned.load(); });
        Host->Interrupt();
    });
    Host->Run();
    returned = true;
    person.join();
    ASSERT_TRUE(asked) << why;
    EXPECT_FALSE(Host->FormAlive());
}

TEST_F(DesktopBackend, MessageBoxIsARealWindowThatItsOkButtonCloses) {
    Host->PlaceForm(0, 0, ScreenWidthPx, ScreenHeightPx, "Desktop test");
    // Red in the middle of the screen, where the box will lie.
    tessel::Control back = Plain(200, 150, 400, 200, Red);
    Heard heard;
    tessel::Control bar = WithButtons(10, 10, {"A"}, &heard);
    ASSERT_TRUE(ScreenShows([](const Screenshot& s) { return s.At(400, 300) == Red; }));

    // The person: finds the box, looks at it, points at the toolbar (which
    // goes on hearing the pointer) and clicks the box's OK button.
    std::atomic<bool> clicked{false};
    std::atomic<bool> tickedWhileOpen{false};
    WindowGeometry box;
    Screenshot shot;
    std::thread person([&] {
        if (!PollUntil([&] { return FindWindowNamed("^Tessel$", &box); })) return;
        std::string why;
        PollUntil([&] { return TakeScreenshot(&shot, &why) && shot.At(box.X + box.WidthPx / 2, box.Y + 30) != Red; });
        RunTool("xdotool mousemove 30 25");
        PollUntil([&] { return heard.Has("ButtonGotFocus A"); });
        // The person takes a moment: long enough for A's tooltip timer to
        // run out behind the open box and its tooltip to show.
        tickedWhileOpen = PollUntil([&] {
            for (const WindowGeometry& w : ShownWindows())
                if (w.Id != box.Id && w.WidthPx < 100 && w.HeightPx < 60) return true;
            return false;
        });
        // The OK button's middle: above the bottom margin and frame.
        const int x = box.X + box.WidthPx / 2;
        const int y = box.Y + box.HeightPx - 28;
        RunTool("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1");
        clicked = true;
    });
    back.Call("OpenForm", {"Nowhere"});
    person.join();
    ASSERT_TRUE(clicked) << "no message box window appeared";
    EXPECT_EQ(Host->Messages(), std::vector<std::string>{"Cannot find form: Nowhere"});
    EXPECT_TRUE(heard.Has("ButtonGotFocus A")) << heard.All();
    EXPECT_TRUE(tickedWhileOpen) << "no timer ran while the box was open";
    // Centred on the screen, over the toolbar.
    EXPECT_NEAR(box.X + box.WidthPx / 2, ScreenWidthPx / 2, 2);
    EXPECT_NEAR(box.Y + box.HeightPx / 2, ScreenHeightPx / 2, 2);
    EXPECT_GT(box.WidthPx, 100);
    EXPECT_NE(shot.At(box.X + box.WidthPx / 2, box.Y + 30), Red);
    // Gone once closed.
    EXPECT_TRUE(PollUntil([&] {
        Host->Wait(20);
        WindowGeometry gone;
        return !FindWindowNamed("^Tessel$", &gone);
    }));
}

class EightBitDesktop : public DesktopBackend {
protected:
    int DepthBits() const override { return 8; }
};

TEST_F(EightBitDesktop, IndicesAreShownThroughTheSystemPalette) {
    // The form's grey is one of the static colours; a colour that is not one
    // shows as the static colour nearest to it, as on a palette display.
    Host->PlaceForm(0, 0, 200, 100, "Desktop test");
    tessel::Control c = Plain(100, 0, 100, 100, RGB(10, 10, 240));
    Screenshot shot;
    ASSERT_TRUE(ScreenShows([](const Screenshot& s) { return s.At(10, 10) == Grey; }, &shot));
    EXPECT_TRUE(ScreenShows([](const Screenshot& s) { return s.At(150, 50) == RGB(0, 0, 255); }, &shot))
        << std::hex << shot.At(150, 50);
}

// At scale 2 each logical pixel is 2 x 2 real ones. A form the desktop moved
// to an odd real place, left of and above the screen's corner, lies half a
// logical pixel off the grid: the host keeps it at the logical place that
// holds its real one, rounding down, and maps the real pointer the same way,
// so that points left of and above the form's logical origin round down too.
class ScaleTwoDesktop : public DesktopBackend {
protected:
    int Scale() const override { return 2; }
};

TEST_F(ScaleTwoDesktop, PlacesLeftOfAndAboveTheOriginRoundDown) {
    Host->PlaceForm(-20, -15, 100, 80, "Desktop test");
    Heard heard;
    // A button that the pointer hits at the form's (21, 16) alone: the
    // control's hit test leaves out a button's edges.
    tessel::Control c = Plain(0, 0, 100, 80, Red);
    c.Call("StartForm", {"Main"});
    c.Call("AddButton", {"Dot", "0,,20,15,2,2"});
    c.Call("EndForm");
    c.Call("OpenForm", {"Main"});
    for (const char* event : {"ButtonGotFocus", "ButtonLostFocus"})
        c.On(event, [&heard, event = std::string(event)](const tessel::Args& a) { heard.Add(event + " " + a[0].AsString()); });
    ASSERT_TRUE(ScreenShows([](const Screenshot& s) { return s.At(0, 0) == Red && s.At(159, 129) == Red; }));
    WindowGeometry real;
    ASSERT_TRUE(FindWindowNamed("^Desktop test$", &real));
    // As a person (or a desktop) moves it: one real pixel left and up. The
    // form's right edge, 100 pixels on, is then at 79.
    RunTool("xdotool windowmove -- " + std::to_string(real.Id) + " -41 -31");
    ASSERT_TRUE(Delivered([&] { return Host->Pixel(79, 10) == std::optional<std::uint32_t>(0); })) << "the form did not follow";
    EXPECT_EQ(Host->Pixel(78, 10), std::optional<std::uint32_t>(Red));
    EXPECT_EQ(Host->Pixel(10, 63), std::optional<std::uint32_t>(Red));
    EXPECT_EQ(Host->Pixel(10, 64), std::optional<std::uint32_t>(0));
    // Real 0 is the second half of logical -1 (the form's 20); real 1 and 2
    // are logical 0 (the form's 21, where the dot is).
    const struct {
        int RealX, RealY;
        bool OnDot;
    } points[] = {{1, 1, true}, {3, 4, false}, {2, 2, true}, {0, 0, false}, {2, 1, true}, {0, 3, false}};
    int got = 0;
    int lost = 0;
    for (const auto& p : points) {
        SCOPED_TRACE(std::to_string(p.RealX) + "," + std::to_string(p.RealY));
        RunTool("xdotool mousemove " + std::to_string(p.RealX) + " " + std::to_string(p.RealY));
        if (p.OnDot) {
            ++got;
            ASSERT_TRUE(Delivered([&] { return Count(heard, "ButtonGotFocus Dot") == got; })) << heard.All();
        } else {
            ++lost;
            ASSERT_TRUE(Delivered([&] { return Count(heard, "ButtonLostFocus Dot") == lost; })) << heard.All();
        }
    }
}

}  // namespace
