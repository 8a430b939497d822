// The UI thread's message loop: the queue, the pump, the passing of time and the
// nested loops of modal boxes.
//
// One pump step delivers, in order of priority, the oldest posted message, else
// one WM_PAINT to a shown window with an invalid region, else the earliest timer
// tick that has fallen due. PumpMessages repeats the step until nothing is left.
#include <thread>

#include "platform/window/Backend.h"
#include "platform/window/MessageLoop.h"
#include "platform/window/WindowState.h"

using namespace platform::detail;

namespace platform {
namespace {

VirtualClock& DefaultClock() {
    static VirtualClock clock;
    return clock;
}

Clock* InstalledClock = nullptr;

HeadlessBackend& DefaultBackend() {
    static HeadlessBackend backend;
    return backend;
}

WindowBackend* InstalledBackend = nullptr;

// A guard, not a limit that correct code meets: a handler that posts to itself
// or invalidates itself on every message would otherwise keep one pump running
// for ever.
constexpr int MaximumStepsPerPump = 1'000'000;

bool PumpStep() {
    WindowManager& manager = Manager();
    if (!manager.Queue.empty()) {
        const MSG message = manager.Queue.front();
        manager.Queue.pop_front();
        Dispatch(message.hwnd, message.message, message.wParam, message.lParam);
        return true;
    }
    if (DeliverOnePaint()) return true;
    return DeliverDueTick(CurrentClock().NowMs());
}

}  // namespace

void SetClock(Clock* clock) { InstalledClock = clock; }

Clock& CurrentClock() { return InstalledClock != nullptr ? *InstalledClock : DefaultClock(); }

bool ClockIsVirtual() { return dynamic_cast<VirtualClock*>(&CurrentClock()) != nullptr; }

void SetBackend(WindowBackend* backend) { InstalledBackend = backend; }

WindowBackend& CurrentBackend() {
    return InstalledBackend != nullptr ? *InstalledBackend : DefaultBackend();
}

bool HeadlessBackend::WaitForEvents(std::optional<std::uint64_t> deadlineMs) {
    if (!deadlineMs || ClockIsVirtual()) return false;
    const std::uint64_t nowMs = CurrentClock().NowMs();
    if (*deadlineMs > nowMs) {
        std::this_thread::sleep_for(std::chrono::milliseconds(*deadlineMs - nowMs));
    }
    return true;
}

void PumpMessages() {
    for (int step = 0; step < MaximumStepsPerPump && PumpStep(); ++step) {
    }
}

void AdvanceTime(std::uint32_t ms) {
    PumpMessages();
    auto* virtualClock = dynamic_cast<VirtualClock*>(&CurrentClock());
    if (virtualClock == nullptr) {
        const std::uint64_t targetMs = CurrentClock().NowMs() + ms;
        while (CurrentClock().NowMs() < targetMs) {
            std::optional<std::uint64_t> deadline = NextTimerDueMs();
            if (!deadline || *deadline > targetMs) deadline = targetMs;
            CurrentBackend().WaitForEvents(deadline);
            PumpMessages();
        }
        return;
    }
    const std::uint64_t targetMs = virtualClock->NowMs() + ms;
    // Stop the clock at each due time in turn, so that every tick comes at its
    // own time and whatever it causes is delivered before the next one.
    for (;;) {
        const std::optional<std::uint64_t> due = NextTimerDueMs();
        if (!due || *due > targetMs) break;
        if (*due > virtualClock->NowMs()) virtualClock->Set(*due);
        PumpMessages();
    }
    virtualClock->Set(targetMs);
    PumpMessages();
}

bool RunModalLoop(const std::function<bool()>& done) {
    for (;;) {
        if (done && done()) return true;
        if (PumpStep()) continue;
        // Nothing is pending. On the virtual clock no time can pass until the
        // host moves it, which it cannot do while this loop holds the thread:
        // the loop gives up rather than hang, and the box it serves was never
        // closed. Headless presenters close their boxes before this point.
        if (ClockIsVirtual() || QuitRequested()) return done && done();
        if (!CurrentBackend().WaitForEvents(NextTimerDueMs())) return done && done();
    }
}

bool WaitAndPump() {
    PumpMessages();
    const bool more = CurrentBackend().WaitForEvents(NextTimerDueMs());
    PumpMessages();
    return more;
}

void RequestQuit() { Manager().Quit = true; }
bool QuitRequested() { return Manager().Quit; }
void ClearQuit() { Manager().Quit = false; }

}  // namespace platform

BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (Find(window) == nullptr) return FALSE;
    MSG queued{};
    queued.hwnd = window;
    queued.message = message;
    queued.wParam = wParam;
    queued.lParam = lParam;
    queued.time = DWORD(platform::CurrentClock().NowMs());
    queued.pt = Manager().Cursor;
    Manager().Queue.push_back(queued);
    platform::CurrentBackend().WorkPending(window);
    return TRUE;
}

LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return Dispatch(window, message, wParam, lParam);
}

DWORD GetTickCount() { return DWORD(platform::CurrentClock().NowMs()); }
