// Surface hosts as an application with its own window and loop uses them:
// the frame buffer and its damage, the callbacks that replace polling, the
// application's clock, the tooltip as a popup, several controls at once.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <tessel/tessel.hpp>

#include "support/DibWriter.h"

namespace {

namespace fs = std::filesystem;

// A 24-bit bitmap file of stacked frames, each frame a solid colour with a
// darker square in its corner, so that looks differ in part of the button only.
void WriteStrip(const fs::path& path, int widthPx, int frameHeightPx, const std::vector<std::uint32_t>& frameColors) {
    tessel::test::DibSpec spec;
    spec.WidthPx = widthPx;
    spec.HeightPx = frameHeightPx * int(frameColors.size());
    for (int y = 0; y < spec.HeightPx; ++y) {
        const std::uint32_t bgr = frameColors[std::size_t(y / frameHeightPx)];
        // The colours are given as the screen reports them (0x00BBGGRR); the writer takes 0x00RRGGBB.
        const std::uint32_t rgb = ((bgr & 0xFF) << 16) | (bgr & 0xFF00) | ((bgr >> 16) & 0xFF);
        for (int x = 0; x < widthPx; ++x) spec.Pixels.push_back(x < 4 && y % frameHeightPx < 4 ? 0x202020u : rgb);
    }
    tessel::test::WriteBmpFile(path.string(), spec);
}

constexpr std::uint32_t Red = 0x0000FF, Green = 0x00FF00, Blue = 0xFF0000;
constexpr int ButtonCount = 5;
constexpr int PitchPx = 24;  // one button every so many pixels

// 0x00BBGGRR as the frame buffer holds it: 0xAARRGGBB, opaque.
std::uint32_t Argb(std::uint32_t bgr) {
    return 0xFF000000u | ((bgr & 0xFF) << 16) | (bgr & 0xFF00) | ((bgr >> 16) & 0xFF);
}

std::uint32_t At(const tessel::FrameBuffer& frame, int x, int y) {
    return frame.Pixels[std::size_t(y) * std::size_t(frame.StrideBytes / 4) + std::size_t(x)];
}

std::vector<std::uint32_t> Copy(const tessel::FrameBuffer& frame) {
    std::vector<std::uint32_t> pixels;
    for (int y = 0; y < frame.HeightPx; ++y)
        for (int x = 0; x < frame.WidthPx; ++x) pixels.push_back(At(frame, x, y));
    return pixels;
}

bool Inside(const std::vector<tessel::Rect>& rects, int x, int y) {
    for (const tessel::Rect& r : rects)
        if (x >= r.X && x < r.X + r.WidthPx && y >= r.Y && y < r.Y + r.HeightPx) return true;
    return false;
}

class SurfaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/tessel-surface-XXXXXX";
        Dir = mkdtemp(pattern);
        WriteStrip(Dir / "b.bmp", 20, 20, {Red, Green, Blue});
    }
    void TearDown() override { fs::remove_all(Dir); }

    static tessel::HostOptions SurfaceHost() {
        tessel::HostOptions options;
        options.Surface = true;
        return options;
    }

    // A toolbar of five buttons "B1".."B5" in a row, each with a tooltip.
    tessel::Control Toolbar(tessel::Host& host, std::vector<std::string>* events = nullptr) {
        tessel::ControlOptions options;
        options.WidthPx = ButtonCount * PitchPx + 4;
        options.HeightPx = 28;
        tessel::Control c = host.CreateControl(options);
        c.Set("BitmapPath", Dir.string());
        c.Set("ShowToolTip", true);
        c.Call("StartForm", {"Main"});
        for (int i = 1; i <= ButtonCount; ++i) {
            const std::string name = "B" + std::to_string(i);
            c.Call("AddButton", {name, "2,b.bmp," + std::to_string(2 + (i - 1) * PitchPx) + ",4"});
            c.Call("SetButtonToolTip", {name, "Tip of " + name});
        }
        c.Call("EndForm");
        c.Call("OpenForm", {"Main"});
        if (events != nullptr) {
            for (const char* name : {"ButtonGotFocus", "ButtonLostFocus", "ButtonDown", "ButtonUp", "ButtonPress"})
                c.On(name, [events, name](const tessel::Args& a) { events->push_back(std::string(name) + " " + a.at(0).AsString()); });
        }
        return c;
    }

    // Runs the application's side of time: waits until the next timer falls
    // due and runs it, until done() or the time is up.
    static bool RunTimersUntil(tessel::Host& host, const std::function<bool()>& done, std::uint64_t limitMs = 3000) {
        const std::uint64_t start = host.NowMs();
        while (!done()) {
            const std::optional<std::uint64_t> due = host.NextTimerDueMs();
            if (!due || *due > start + limitMs) return false;
            const std::uint64_t now = host.NowMs();
            if (*due > now) std::this_thread::sleep_for(std::chrono::milliseconds(*due - now));
            host.RunTimers();
        }
        return true;
    }

    fs::path Dir;
};

TEST_F(SurfaceTest, PixelsAreTheHeadlessHostsPixels) {
    std::vector<std::uint32_t> headless;
    int widthPx = 0;
    int heightPx = 0;
    {
        tessel::Host host;
        tessel::Control c = Toolbar(host);
        c.Call("SetButtonLabel", {"B2", "Go"});
        c.Call("OpenForm", {"Main"});
        host.Idle();
        widthPx = ButtonCount * PitchPx + 4;
        heightPx = 28;
        for (int y = 0; y < heightPx; ++y)
            for (int x = 0; x < widthPx; ++x) headless.push_back(Argb(*host.Pixel(x, y)));
    }
    tessel::Host host(SurfaceHost());
    EXPECT_FALSE(host.Headless());
    tessel::Control c = Toolbar(host);
    c.Call("SetButtonLabel", {"B2", "Go"});
    c.Call("OpenForm", {"Main"});
    tessel::Surface surface = c.Surface();
    tessel::FrameBuffer frame = surface.Read();
    ASSERT_EQ(frame.WidthPx, widthPx);
    ASSERT_EQ(frame.HeightPx, heightPx);
    EXPECT_EQ(surface.WidthPx(), widthPx);
    EXPECT_GE(frame.StrideBytes, widthPx * 4);
    EXPECT_EQ(Copy(frame), headless);
    ASSERT_EQ(frame.Damage.size(), 1u) << "the first read is all damage";
    EXPECT_EQ(frame.Damage[0], (tessel::Rect{0, 0, widthPx, heightPx}));
    EXPECT_TRUE(surface.Read().Damage.empty()) << "nothing changed since";

    // At scale 3 the 1 x art is enlarged, each of its pixels a 3 x 3 block;
    // input stays logical.
    surface.SetScale(3);
    EXPECT_EQ(surface.Scale(), 3);
    frame = surface.Read();
    ASSERT_EQ(frame.WidthPx, widthPx * 3);
    ASSERT_EQ(frame.HeightPx, heightPx * 3);
    EXPECT_EQ(frame.Damage, (std::vector<tessel::Rect>{{0, 0, widthPx * 3, heightPx * 3}}));
    for (int y = 0; y < frame.HeightPx; y += 5)
        for (int x = 0; x < frame.WidthPx; x += 7)
            ASSERT_EQ(At(frame, x, y), headless[std::size_t(y / 3) * std::size_t(widthPx) + std::size_t(x / 3)]) << x << "," << y;
    surface.PointerMove(2 + PitchPx + 10, 10);
    frame = surface.Read();
    EXPECT_EQ(At(frame, (2 + PitchPx + 10) * 3, 10 * 3), Argb(Green));
}

TEST_F(SurfaceTest, DamageIsWhatChangedAndOnlyThat) {
    tessel::Host host(SurfaceHost());
    tessel::Control c = Toolbar(host);
    tessel::Surface surface = c.Surface();
    tessel::FrameBuffer frame = surface.Read();
    std::vector<std::uint32_t> before = Copy(frame);
    const int width = frame.WidthPx;

    struct Step {
        const char* What;
        std::function<void()> Do;
    };
    const std::vector<Step> steps = {
        {"hover onto B2", [&] { surface.PointerMove(2 + PitchPx + 10, 10); }},
        {"hover from B2 to B4", [&] { surface.PointerMove(2 + 3 * PitchPx + 10, 10); }},
        {"press B4", [&] { surface.PointerDown(2 + 3 * PitchPx + 10, 10, tessel::MouseButton::Left); }},
        {"release B4", [&] { surface.PointerUp(2 + 3 * PitchPx + 10, 10, tessel::MouseButton::Left); }},
        {"move within B4", [&] { surface.PointerMove(2 + 3 * PitchPx + 12, 11); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.What);
        step.Do();
        frame = surface.Read();
        const std::vector<std::uint32_t> after = Copy(frame);
        bool anyChange = false;
        for (int y = 0; y < frame.HeightPx; ++y) {
            for (int x = 0; x < width; ++x) {
                const bool changed = after[std::size_t(y * width + x)] != before[std::size_t(y * width + x)];
                anyChange = anyChange || changed;
                if (changed) {
                    ASSERT_TRUE(Inside(frame.Damage, x, y)) << "a changed pixel outside the damage at " << x << "," << y;
                }
            }
        }
        // Each rectangle is tight: changed pixels touch each of its edges.
        for (const tessel::Rect& r : frame.Damage) {
            bool left = false, right = false, top = false, bottom = false;
            for (int y = r.Y; y < r.Y + r.HeightPx; ++y) {
                for (int x = r.X; x < r.X + r.WidthPx; ++x) {
                    if (after[std::size_t(y * width + x)] == before[std::size_t(y * width + x)]) continue;
                    left = left || x == r.X;
                    right = right || x == r.X + r.WidthPx - 1;
                    top = top || y == r.Y;
                    bottom = bottom || y == r.Y + r.HeightPx - 1;
                }
            }
            EXPECT_TRUE(left && right && top && bottom) << r.X << "," << r.Y << " " << r.WidthPx << "x" << r.HeightPx;
        }
        for (std::size_t i = 0; i < frame.Damage.size(); ++i)
            for (std::size_t j = i + 1; j < frame.Damage.size(); ++j) {
                const tessel::Rect& a = frame.Damage[i];
                const tessel::Rect& b = frame.Damage[j];
                EXPECT_TRUE(a.X + a.WidthPx <= b.X || b.X + b.WidthPx <= a.X || a.Y + a.HeightPx <= b.Y ||
                            b.Y + b.HeightPx <= a.Y)
                    << "damage rectangles overlap";
            }
        if (!anyChange) {
            EXPECT_TRUE(frame.Damage.empty());
        }
        before = after;
    }
    // Hovering from one button to another far off damages the two, not the
    // stretch between them.
    surface.PointerMove(2 + 10, 10);
    frame = surface.Read();
    ASSERT_EQ(frame.Damage.size(), 2u);
    EXPECT_LT(frame.Damage[0].WidthPx + frame.Damage[1].WidthPx, 2 * PitchPx);

    // A control that changes its size hands out a new buffer, all damage.
    c.Call("MoveControl", {7, 3, 200, 30});
    frame = surface.Read();
    EXPECT_EQ(frame.WidthPx, 200);
    EXPECT_EQ(frame.HeightPx, 30);
    EXPECT_EQ(surface.WidthPx(), 200);
    EXPECT_EQ(frame.Damage, (std::vector<tessel::Rect>{{0, 0, 200, 30}}));
    surface.PointerMove(4, 10);
    // The control stays at the surface's corner: its own check of whether the
    // pointer is still over it, a poll later, finds it there (had it stayed
    // at (7, 3), the pointer at the surface's (4, 10) would lie outside it).
    int polls = 0;
    ASSERT_TRUE(RunTimersUntil(host, [&] { return polls++ == 2; }));
    EXPECT_EQ(At(surface.Read(), 4, 10), Argb(Green));
}

TEST_F(SurfaceTest, CallbacksTellOfDamageAndTimersAndNothingPolls) {
    tessel::Host host(SurfaceHost());
    int timerCalls = 0;
    host.OnTimersChanged([&] { ++timerCalls; });
    tessel::Control c = Toolbar(host);
    c.Call("SetButtonToolTip", {"B1", ""});  // no tooltip timer for B1: only the leave poll
    tessel::Surface surface = c.Surface();
    int damageCalls = 0;
    surface.OnDamage([&] { ++damageCalls; });
    surface.Read();
    EXPECT_EQ(host.NextTimerDueMs(), std::nullopt) << "a shown toolbar with nothing going on runs no timer";

    c.Call("SetButtonState", {"B3", 2, true});  // on: a repaint of one button
    EXPECT_EQ(damageCalls, 1);
    c.Call("SetButtonState", {"B3", 0, true});
    EXPECT_EQ(damageCalls, 1) << "at most once between two reads";
    surface.Read();
    EXPECT_EQ(damageCalls, 1);

    std::vector<std::string> events;
    c.On("ButtonLostFocus", [&](const tessel::Args& a) { events.push_back("lost " + a.at(0).AsString()); });
    surface.PointerMove(12, 10);
    EXPECT_EQ(damageCalls, 2);
    const std::optional<std::uint64_t> due = host.NextTimerDueMs();
    ASSERT_TRUE(due.has_value()) << "tracking the pointer runs the leave poll";
    EXPECT_GE(timerCalls, 1);
    EXPECT_LE(*due, host.NowMs() + 200);
    // The application leaves; its loop runs the poll when it falls due, and
    // the poll ends the tracking and its timer.
    surface.PointerLeave();
    ASSERT_TRUE(RunTimersUntil(host, [&] { return !events.empty(); }));
    EXPECT_EQ(events, (std::vector<std::string>{"lost B1"}));
    EXPECT_EQ(host.NextTimerDueMs(), std::nullopt);
    const int told = timerCalls;
    host.RunTimers();
    EXPECT_EQ(timerCalls, told) << "nothing changed, nothing told";
}

TEST_F(SurfaceTest, TheTooltipIsAPopupPlacedAgainstTheSurfacesScreen) {
    tessel::Host host(SurfaceHost());
    tessel::Control c = Toolbar(host);
    tessel::Surface surface = c.Surface();
    std::vector<tessel::PopupState> told;
    surface.OnPopup([&](const tessel::PopupState& p) { told.push_back(p); });
    const int width = surface.WidthPx();
    // Near the bottom right corner of an 800 x 600 screen: the tooltip goes
    // above the button and ends at the button's right edge.
    surface.Place(800 - width, 600 - 40, 800, 600);
    EXPECT_EQ(host.ScreenWidthPx(), 800);
    EXPECT_FALSE(surface.Popup().Visible);
    EXPECT_EQ(surface.ReadPopup().WidthPx, 0);
    const int buttonLeft = 2 + 4 * PitchPx;  // B5
    surface.PointerMove(buttonLeft + 5, 10);
    ASSERT_TRUE(RunTimersUntil(host, [&] { return surface.Popup().Visible; }));
    const tessel::PopupState popup = surface.Popup();
    ASSERT_FALSE(told.empty());
    EXPECT_TRUE(told.back().Visible);
    EXPECT_EQ(popup.X + popup.WidthPx, 800 - width + buttonLeft + 20) << "right-aligned with the button";
    EXPECT_EQ(popup.Y + popup.HeightPx, 600 - 40 + 4 - 5) << "above the button, 5 pixels clear";
    EXPECT_GT(popup.WidthPx, 10);

    surface.SetScale(2);
    tessel::FrameBuffer tip = surface.ReadPopup();
    ASSERT_EQ(tip.WidthPx, popup.WidthPx * 2);
    ASSERT_EQ(tip.HeightPx, popup.HeightPx * 2);
    EXPECT_EQ(tip.Damage, (std::vector<tessel::Rect>{{0, 0, tip.WidthPx, tip.HeightPx}}));
    int black = 0;
    for (int y = 0; y < tip.HeightPx; ++y)
        for (int x = 0; x < tip.WidthPx; ++x) black += At(tip, x, y) == 0xFF000000u;
    EXPECT_GT(black, 0) << "the text and the dark edges";
    EXPECT_EQ(At(tip, 0, 0) >> 24, 0xFFu);

    // A left press hides it.
    surface.PointerDown(buttonLeft + 5, 10, tessel::MouseButton::Left);
    EXPECT_FALSE(surface.Popup().Visible);
    EXPECT_FALSE(told.back().Visible);
    EXPECT_EQ(surface.ReadPopup().WidthPx, 0);
    surface.PointerUp(buttonLeft + 5, 10, tessel::MouseButton::Left);

    // Away from the edges the tooltip starts below the button's middle.
    surface.Place(100, 100, 800, 600);
    surface.PointerMove(2 + 10, 10);
    ASSERT_TRUE(RunTimersUntil(host, [&] { return surface.Popup().Visible; }));
    EXPECT_EQ(surface.Popup().X, 100 + 2 + 10);
    EXPECT_EQ(surface.Popup().Y, 100 + 4 + 20 + 5);
}

TEST_F(SurfaceTest, TwoControlsAtOnceEachTakeTheirOwnInput) {
    tessel::Host host(SurfaceHost());
    int told = 0;
    host.OnTimersChanged([&] { ++told; });
    std::vector<std::string> eventsA;
    std::vector<std::string> eventsB;
    tessel::Control a = Toolbar(host, &eventsA);
    tessel::Control b = Toolbar(host, &eventsB);
    tessel::Surface sa = a.Surface();
    tessel::Surface sb = b.Surface();
    // Both at the same place on the screen: B lies over A, yet A's input is A's.
    sa.Read();
    sb.Read();
    sa.PointerMove(12, 10);
    EXPECT_EQ(eventsA, (std::vector<std::string>{"ButtonGotFocus B1"}));
    EXPECT_TRUE(eventsB.empty());
    EXPECT_EQ(At(sa.Read(), 12, 10), Argb(Green));
    EXPECT_TRUE(sb.Read().Damage.empty());
    sa.PointerDown(12, 10, tessel::MouseButton::Left);
    // A press captures: the release far outside still reaches A, which
    // finds no button under it.
    sa.PointerUp(500, 300, tessel::MouseButton::Left);
    EXPECT_EQ(eventsA, (std::vector<std::string>{"ButtonGotFocus B1", "ButtonDown B1", "ButtonLostFocus B1"}));
    EXPECT_TRUE(eventsB.empty());
    sa.PointerMove(12, 10);
    sa.PointerLeave();
    sb.PointerMove(2 + PitchPx + 10, 10);
    EXPECT_EQ(eventsB, (std::vector<std::string>{"ButtonGotFocus B2"}));
    // A's leave poll finds the pointer on B now.
    eventsA.clear();
    ASSERT_TRUE(RunTimersUntil(host, [&] { return !eventsA.empty(); }));
    EXPECT_EQ(eventsA, (std::vector<std::string>{"ButtonLostFocus B1"}));
    EXPECT_EQ(At(sb.Read(), 2 + PitchPx + 10, 10), Argb(Green)) << "B stays hovered";
    ASSERT_TRUE(host.NextTimerDueMs().has_value());
    const int before = told;
    host.Shutdown();  // B's timer goes with it, and nobody is told while the host ends
    EXPECT_EQ(told, before);
}

// The application tells of the pointer leaving one surface only after it
// reached the next: the late leave is old news and the pointer stays where it
// is, on the other surface, whose button stays hovered through its polls.
TEST_F(SurfaceTest, ALateLeaveOfASurfaceThePointerAlreadyLeftLeavesTheOtherHovered) {
    tessel::Host host(SurfaceHost());
    std::vector<std::string> eventsA;
    std::vector<std::string> eventsB;
    tessel::Control a = Toolbar(host, &eventsA);
    tessel::Control b = Toolbar(host, &eventsB);
    tessel::Surface sa = a.Surface();
    tessel::Surface sb = b.Surface();
    sa.Read();
    sb.Read();
    sa.PointerMove(12, 10);
    sb.PointerMove(2 + PitchPx + 10, 10);
    sa.PointerLeave();
    ASSERT_TRUE(RunTimersUntil(host, [&] { return eventsA.size() == 2; }));
    EXPECT_EQ(eventsA, (std::vector<std::string>{"ButtonGotFocus B1", "ButtonLostFocus B1"}));
    // B's own leave poll runs on, twice at least, and finds the pointer on B
    // (had it lost the pointer, its tracking and its timer would end here).
    int rounds = 0;
    RunTimersUntil(host, [&] { return rounds++ == 2; });
    EXPECT_EQ(eventsB, (std::vector<std::string>{"ButtonGotFocus B2"}));
    EXPECT_EQ(At(sb.Read(), 2 + PitchPx + 10, 10), Argb(Green));
}

// Each of the three buttons reaches the control as itself: the left one
// presses and clicks, the right one ends the hover with ButtonPress2, the
// middle one is no button the control knows; and while each is held, the
// Flags of ButtonMouseMove say which.
TEST_F(SurfaceTest, EachMouseButtonArrivesAsItself) {
    struct Case {
        tessel::MouseButton Button;
        const char* Name;
        std::vector<std::string> Events;
    };
    const Case cases[] = {
        {tessel::MouseButton::Left, "left",
         {"ButtonGotFocus B1", "ButtonMouseMove B1 0", "ButtonDown B1", "ButtonGotFocus B2", "ButtonMouseMove B2 1",
          "ButtonUp B2"}},
        {tessel::MouseButton::Right, "right",
         {"ButtonGotFocus B1", "ButtonMouseMove B1 0", "ButtonGotFocus B2", "ButtonMouseMove B2 2",
          "ButtonLostFocus B2", "ButtonPress2 B2 2"}},
        {tessel::MouseButton::Middle, "middle",
         {"ButtonGotFocus B1", "ButtonMouseMove B1 0", "ButtonGotFocus B2", "ButtonMouseMove B2 16"}},
    };
    tessel::Host host(SurfaceHost());
    tessel::Control c = Toolbar(host);
    std::vector<std::string> events;
    for (const char* name : {"ButtonGotFocus", "ButtonLostFocus", "ButtonDown", "ButtonUp", "ButtonPress"})
        c.On(name, [&events, name](const tessel::Args& a) {
            events.push_back(std::string(name) + " " + a.at(0).AsString());
        });
    for (const char* name : {"ButtonMouseMove", "ButtonPress2"})
        c.On(name, [&events, name](const tessel::Args& a) {
            events.push_back(std::string(name) + " " + a.at(0).AsString() + " " + std::to_string(a.at(2).AsInteger()));
        });
    tessel::Surface surface = c.Surface();
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Name);
        surface.PointerMove(12, 10);
        surface.PointerDown(12, 10, k.Button);
        surface.PointerMove(2 + PitchPx + 10, 10);
        surface.PointerUp(2 + PitchPx + 10, 10, k.Button);
        EXPECT_EQ(events, k.Events);
        surface.PointerMove(ButtonCount * PitchPx + 2, 26);  // off every button
        events.clear();
    }
}

// A tooltip hidden and shown again is news in all of it, even where its
// pixels are what they were when it was last read: the application may have
// let its own copy go when it hid the popup.
TEST_F(SurfaceTest, ATooltipShownAgainIsDamagedWhole) {
    tessel::Host host(SurfaceHost());
    tessel::Control c = Toolbar(host);
    c.Call("SetButtonToolTip", {"B1", "The same tip"});
    c.Call("SetButtonToolTip", {"B2", "The same tip"});
    tessel::Surface surface = c.Surface();
    surface.PointerMove(12, 10);
    ASSERT_TRUE(RunTimersUntil(host, [&] { return surface.Popup().Visible; }));
    const tessel::FrameBuffer first = surface.ReadPopup();
    const std::vector<std::uint32_t> pixels = Copy(first);
    // On to B2: B1's tooltip goes, and B2's, of the same text, comes soon after.
    surface.PointerMove(2 + PitchPx + 10, 10);
    EXPECT_FALSE(surface.Popup().Visible);
    ASSERT_TRUE(RunTimersUntil(host, [&] { return surface.Popup().Visible; }));
    EXPECT_EQ(surface.Popup().X, 2 + PitchPx + 10);
    const tessel::FrameBuffer again = surface.ReadPopup();
    ASSERT_EQ(again.WidthPx, first.WidthPx);
    ASSERT_EQ(again.HeightPx, first.HeightPx);
    EXPECT_EQ(Copy(again), pixels);
    EXPECT_EQ(again.Damage, (std::vector<tessel::Rect>{{0, 0, again.WidthPx, again.HeightPx}}));
}

// A tooltip that is showing when the scale changes is drawn again at the new
// scale (its text rasterised there, not enlarged), and the application, which
// read it before, is told so.
TEST_F(SurfaceTest, AScaleChangeRedrawsAShowingTooltipAndSaysSo) {
    tessel::Host host(SurfaceHost());
    tessel::Control c = Toolbar(host);
    tessel::Surface surface = c.Surface();
    int told = 0;
    surface.OnPopup([&](const tessel::PopupState&) { ++told; });
    surface.PointerMove(12, 10);
    ASSERT_TRUE(RunTimersUntil(host, [&] { return surface.Popup().Visible; }));
    const tessel::PopupState popup = surface.Popup();
    surface.ReadPopup();
    const int before = told;
    surface.SetScale(2);
    EXPECT_GT(told, before) << "a tooltip changed in place after the last read";
    EXPECT_EQ(surface.Popup().X, popup.X);
    EXPECT_EQ(surface.Popup().WidthPx, popup.WidthPx);
    const tessel::FrameBuffer tip = surface.ReadPopup();
    ASSERT_EQ(tip.WidthPx, popup.WidthPx * 2);
    ASSERT_EQ(tip.HeightPx, popup.HeightPx * 2);
    EXPECT_EQ(tip.Damage, (std::vector<tessel::Rect>{{0, 0, tip.WidthPx, tip.HeightPx}}));
    // Enlarged pixel for pixel, every 2 x 2 block would be of one colour; the
    // text drawn at scale 2 has finer detail than that.
    int finer = 0;
    for (int y = 0; y + 1 < tip.HeightPx; y += 2)
        for (int x = 0; x + 1 < tip.WidthPx; x += 2) {
            const std::uint32_t corner = At(tip, x, y);
            finer += At(tip, x + 1, y) != corner || At(tip, x, y + 1) != corner || At(tip, x + 1, y + 1) != corner;
        }
    EXPECT_GT(finer, 0);
}

TEST_F(SurfaceTest, AHandlerMayDestroyItsOwnControlDuringSurfaceInput) {
    tessel::Host host(SurfaceHost());
    tessel::Control c = Toolbar(host);
    tessel::Surface surface = c.Surface();
    surface.Read();
    c.On("ButtonDown", [&](const tessel::Args&) { host.Destroy(c); });
    surface.PointerMove(12, 10);
    surface.PointerDown(12, 10, tessel::MouseButton::Left);
    EXPECT_FALSE(c.Alive());
    EXPECT_FALSE(surface.Alive());
    EXPECT_THROW(surface.Read(), tessel::Error);
    EXPECT_THROW(surface.PointerUp(12, 10, tessel::MouseButton::Left), tessel::Error);
    EXPECT_EQ(host.NextTimerDueMs(), std::nullopt) << "its timers went with it";
    EXPECT_EQ(host.Resources().Controls, 0u);
    tessel::Control again = Toolbar(host);
    EXPECT_EQ(again.Surface().Read().WidthPx, ButtonCount * PitchPx + 4);
}

TEST_F(SurfaceTest, DialogsAreSurfacesThatTheApplicationShowsUntilTheirOkButtonClosesThem) {
    tessel::Host host(SurfaceHost());
    tessel::Control c = Toolbar(host);
    std::vector<std::string> seen;
    host.OnDialog([&](tessel::Surface dialog) {
        seen.push_back(dialog.Title());
        const tessel::Rect where = dialog.Bounds();
        // Centred on the 1024 x 768 screen that the host was made with.
        EXPECT_NEAR(where.X + where.WidthPx / 2, 512, 1);
        EXPECT_NEAR(where.Y + where.HeightPx / 2, 384, 1);
        const tessel::FrameBuffer frame = dialog.Read();
        EXPECT_EQ(frame.WidthPx, where.WidthPx);
        EXPECT_EQ(frame.HeightPx, where.HeightPx);
        ASSERT_EQ(frame.Damage.size(), 1u);
        // The application's loop, as a person clicks the OK button's middle.
        const int x = where.WidthPx / 2;
        const int y = where.HeightPx - 28;
        dialog.PointerMove(x, y);
        dialog.PointerDown(x, y, tessel::MouseButton::Left);
        EXPECT_TRUE(dialog.Alive()) << "a press alone closes nothing";
        dialog.PointerUp(x, y, tessel::MouseButton::Left);
        seen.push_back(dialog.Alive() ? "still open" : "closed");
    });
    c.Call("OpenForm", {"Nowhere"});
    EXPECT_EQ(seen, (std::vector<std::string>{"Tessel", "closed"}));
    EXPECT_EQ(host.Messages(), std::vector<std::string>{"Cannot find form: Nowhere"});

    // A callback that returns with its dialog open: the dialog closes then.
    seen.clear();
    tessel::Surface kept;
    host.OnDialog([&](tessel::Surface dialog) {
        kept = dialog;
        seen.push_back(dialog.Alive() ? "open" : "closed");
    });
    c.Call("AboutBox");
    EXPECT_EQ(seen, std::vector<std::string>{"open"});
    EXPECT_FALSE(kept.Alive());
    EXPECT_THROW(kept.Read(), tessel::Error);
    EXPECT_EQ(c.Surface().Title(), "");
    EXPECT_THROW(kept.Key("Tab"), tessel::Error);

    tessel::Host::ResourceCounts before = host.Resources();
    host.OnDialog({});
    c.Call("AboutBox");  // closed at once again
    EXPECT_EQ(host.Resources().GdiObjects, before.GdiObjects);
}

TEST_F(SurfaceTest, BadInputIsAClearError) {
    {
        tessel::Host host;
        tessel::Control c = Toolbar(host);
        try {
            c.Surface();
            FAIL() << "a headless host's control has no surface";
        } catch (const tessel::Error& e) {
            EXPECT_NE(std::string(e.what()).find("surface host"), std::string::npos) << e.what();
        }
        EXPECT_THROW(host.NextTimerDueMs(), tessel::Error);
        EXPECT_THROW(host.RunTimers(), tessel::Error);
        EXPECT_THROW(host.OnDialog([](tessel::Surface) {}), tessel::Error);
    }
    tessel::Host host(SurfaceHost());
    tessel::Surface surface = Toolbar(host).Surface();
    for (int scale : {0, 5, -1}) {
        EXPECT_THROW(surface.SetScale(scale), tessel::Error) << scale;
        EXPECT_EQ(surface.Scale(), 1);
    }
    EXPECT_THROW(surface.PointerMove(40000, 0), tessel::Error);
    EXPECT_THROW(host.PlaceForm(0, 0, 100, 100), tessel::Error) << "a surface host has no form";
    EXPECT_THROW(surface.Place(0, 0, 0, 600), tessel::Error);
    EXPECT_THROW(tessel::Surface().Read(), tessel::Error);
    EXPECT_FALSE(tessel::Surface().Alive());
}

}  // namespace
