// Window timers on the host's clock.
//
// A timer falls due every interval after it was set. Like the platform's, a
// timer has at most one tick pending: when the pump comes late, the ticks that
// were missed are not made up, and the next one is an interval after the late
// delivery. On the virtual clock nothing is ever late, since AdvanceTime stops
// the clock at each due time in turn.
#include <algorithm>
#include <vector>

#include "platform/window/Backend.h"
#include "platform/window/MessageLoop.h"
#include "platform/window/WindowState.h"

namespace platform::detail {
namespace {

// The platform's bounds on an interval.
constexpr UINT MinimumIntervalMs = 10;
constexpr UINT MaximumIntervalMs = 0x7FFFFFFF;

struct TimerRecord {
    HWND Window;
    std::uintptr_t Id = 0;
    UINT IntervalMs = 0;
    std::uint64_t DueMs = 0;
    std::uint64_t Order = 0;  // breaks ties between timers due at the same time: first set, first served
};

struct TimerTable {
    std::vector<TimerRecord> Timers;
    std::uint64_t NextOrder = 0;
};

TimerTable& Table() {
    static TimerTable table;
    return table;
}

TimerRecord* Earliest() {
    TimerRecord* earliest = nullptr;
    for (TimerRecord& timer : Table().Timers) {
        if (earliest == nullptr || timer.DueMs < earliest->DueMs ||
            (timer.DueMs == earliest->DueMs && timer.Order < earliest->Order)) {
            earliest = &timer;
        }
    }
    return earliest;
}

}  // namespace

void KillWindowTimers(HWND window) {
    if (std::erase_if(Table().Timers, [window](const TimerRecord& timer) { return timer.Window == window; }) > 0)
        platform::CurrentBackend().TimersChanged();
}

void KillAllTimers() {
    if (Table().Timers.empty()) return;
    Table().Timers.clear();
    platform::CurrentBackend().TimersChanged();
}

bool DeliverDueTick(std::uint64_t nowMs) {
    TimerRecord* timer = Earliest();
    if (timer == nullptr || timer->DueMs > nowMs) return false;
    const HWND window = timer->Window;
    const std::uintptr_t id = timer->Id;
    std::uint64_t next = timer->DueMs + timer->IntervalMs;
    if (next <= nowMs) next = nowMs + timer->IntervalMs;  // missed ticks are not made up
    timer->DueMs = next;
    platform::CurrentBackend().TimersChanged();
    // The handler may kill or restart this timer or any other: nothing is held
    // across the call.
    Dispatch(window, WM_TIMER, WPARAM(id), 0);
    return true;
}

}  // namespace platform::detail

using namespace platform::detail;

std::uintptr_t SetTimer(HWND window, std::uintptr_t id, UINT intervalMs, void* callback) {
    // Timer procedures are not offered: ticks always come as WM_TIMER.
    if (Find(window) == nullptr || callback != nullptr) return 0;
    const UINT interval = std::clamp(intervalMs, MinimumIntervalMs, MaximumIntervalMs);
    TimerTable& table = Table();
    const std::uint64_t dueMs = platform::CurrentClock().NowMs() + interval;
    for (TimerRecord& timer : table.Timers) {
        if (timer.Window == window && timer.Id == id) {
            // Setting a running id restarts it; its pending tick, if any, is gone.
            timer.IntervalMs = interval;
            timer.DueMs = dueMs;
            timer.Order = table.NextOrder++;
            platform::CurrentBackend().TimersChanged();
            return id == 0 ? 1 : id;
        }
    }
    table.Timers.push_back(TimerRecord{window, id, interval, dueMs, table.NextOrder++});
    platform::CurrentBackend().TimersChanged();
    return id == 0 ? 1 : id;
}

BOOL KillTimer(HWND window, std::uintptr_t id) {
    auto& timers = Table().Timers;
    const auto found = std::find_if(timers.begin(), timers.end(), [&](const TimerRecord& timer) {
        return timer.Window == window && timer.Id == id;
    });
    if (found == timers.end()) return FALSE;
    timers.erase(found);
    platform::CurrentBackend().TimersChanged();
    return TRUE;
}

namespace platform {

std::optional<std::uint64_t> NextTimerDueMs() {
    const TimerRecord* earliest = Earliest();
    if (earliest == nullptr) return std::nullopt;
    return earliest->DueMs;
}

}  // namespace platform
