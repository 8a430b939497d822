// Timers on the virtual clock: ticks in time order at their intervals, restart,
// kill, and at most one pending tick when the pump comes late.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/window/MessageLoop.h"
#include "platform/winuser.h"

namespace {

// AtMs is the clock when the procedure ran, not when the tick was due, so a late delivery shows up
// in the comparison.
struct Tick {
    std::uint64_t AtMs;
    std::uintptr_t Id;
    // Lets EXPECT_EQ compare whole vectors, which checks order, times and count at once.
    friend bool operator==(const Tick&, const Tick&) = default;
};
std::vector<Tick> Ticks;
// Set by a test: on a tick of this id the procedure kills that timer and
// restarts timer 2.
std::uintptr_t KillOnTick = 0;

LRESULT TimerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_TIMER) {
        Ticks.push_back({platform::CurrentClock().NowMs(), std::uintptr_t(wParam)});
        // The tests use only nonzero timer ids, so the value 0 set by SetUp means that no tick
        // matches.
        if (wParam == KillOnTick) {
            KillTimer(window, KillOnTick);
            SetTimer(window, 2, 100, nullptr);
        }
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// GoogleTest finds this by argument-dependent lookup and prints readable ticks when a comparison
// fails.
void PrintTo(const Tick& tick, std::ostream* out) { *out << "{" << tick.AtMs << "ms id " << tick.Id << "}"; }

class Timers : public ::testing::Test {
protected:
    void SetUp() override {
        // The clock is installed before any timer is set, because due times are reckoned from it.
        // A fresh fixture starts at 0, which the tests without Clock.Set rely on.
        platform::SetClock(&Clock);
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = &TimerProc;
        windowClass.lpszClassName = "TimerWindow";
        RegisterClassA(&windowClass);
        Window = CreateWindowExA(0, "TimerWindow", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        ASSERT_TRUE(Window);
        Ticks.clear();
        KillOnTick = 0;
    }
    void TearDown() override {
        platform::DestroyAllWindows();
        // The platform holds a pointer to the fixture's clock, so it must let go before the
        // fixture is destroyed.
        platform::SetClock(nullptr);
    }
    platform::VirtualClock Clock;
    HWND Window;
};

TEST_F(Timers, TicksComeInTimeOrderAtTheirIntervals) {
    Clock.Set(1000);
    // From 1000 the timers fall due at 1200, 1400, 1600 and at 1300, 1600. On the tie at 1600
    // timer 200 comes first although its id is larger, so ties do not go by ascending id.
    ASSERT_EQ(SetTimer(Window, 200, 200, nullptr), 200u);
    ASSERT_EQ(SetTimer(Window, 112, 300, nullptr), 112u);
    platform::AdvanceTime(650);
    EXPECT_EQ(Ticks, (std::vector<Tick>{{1200, 200}, {1300, 112}, {1400, 200}, {1600, 200}, {1600, 112}}));
    // The clock ends at the full 1000 + 650 and does not stop at the last tick, 1600.
    EXPECT_EQ(Clock.NowMs(), 1650u);
    EXPECT_EQ(GetTickCount(), 1650u);
    Ticks.clear();
    // Reaches 1799, one millisecond before timer 200 is due. The single step after it lands on
    // 1800 exactly, and a tick due at the end of an advance must be delivered.
    platform::AdvanceTime(149);
    EXPECT_TRUE(Ticks.empty());
    platform::AdvanceTime(1);
    EXPECT_EQ(Ticks, (std::vector<Tick>{{1800, 200}}));
}

TEST_F(Timers, SettingARunningIdRestartsItAndKillingIsHarmless) {
    SetTimer(Window, 7, 100, nullptr);
    platform::AdvanceTime(90);
    // Without the restart the timer would tick at 100. Starting again at 90 moves the tick to 190,
    // which is also where the next advance ends.
    SetTimer(Window, 7, 100, nullptr);  // restarted at 90
    platform::AdvanceTime(100);
    EXPECT_EQ(Ticks, (std::vector<Tick>{{190, 7}}));
    EXPECT_TRUE(KillTimer(Window, 7));
    EXPECT_FALSE(KillTimer(Window, 7));
    EXPECT_FALSE(KillTimer(Window, 99));
    EXPECT_FALSE(KillTimer(nullptr, 7));
    Ticks.clear();
    platform::AdvanceTime(1000);
    EXPECT_TRUE(Ticks.empty());
}

TEST_F(Timers, AHandlerMayKillAndSetTimersBetweenTicks) {
    SetTimer(Window, 1, 50, nullptr);
    // Timer 1 ticks at 50, then kills itself and starts timer 2, which ticks at 150 and 250 within
    // the 260. AdvanceTime must therefore look up the due timers again after each tick.
    KillOnTick = 1;
    platform::AdvanceTime(260);
    EXPECT_EQ(Ticks, (std::vector<Tick>{{50, 1}, {150, 2}, {250, 2}}));
}

TEST_F(Timers, APumpThatComesLateFindsOneTickPerTimer) {
    SetTimer(Window, 1, 100, nullptr);
    // Ten intervals have passed, yet one tick arrives, stamped 1000. The next comes a full
    // interval later at 1100, so missed ticks are dropped and not made up.
    Clock.Set(1000);  // the clock jumps, as a busy host's real clock does
    platform::PumpMessages();
    EXPECT_EQ(Ticks, (std::vector<Tick>{{1000, 1}}));
    Ticks.clear();
    platform::AdvanceTime(100);
    EXPECT_EQ(Ticks, (std::vector<Tick>{{1100, 1}}));
}

TEST_F(Timers, TicksRunOnTheRealClockToo) {
    platform::MonotonicClock realClock;
    platform::SetClock(&realClock);
    SetTimer(Window, 3, 10, nullptr);
    platform::AdvanceTime(25);  // waits in real time
    // Two ticks fall due in 25 ms, but a slow host may merge them, so only a lower bound is
    // checked.
    EXPECT_GE(Ticks.size(), 1u);
    for (const Tick& tick : Ticks) EXPECT_EQ(tick.Id, 3u);
}

}  // namespace
