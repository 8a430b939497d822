// Surface hosts against the headless host, in one run: a hover across the
// buttons of a 40-button toolbar, the headless host moving its pointer beside
// a surface taking the move and handing out the damage (Read); and what a
// shown toolbar costs the application's loop while nothing happens, in CPU
// time over ten seconds of waiting until the next due time.
//
//   build/bin/bench_surface
//   build/bin/bench_surface --benchmark_filter=Idle     (the idle figures alone, 20 s)
#include <benchmark/benchmark.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <tessel/tessel.hpp>

namespace {

namespace fs = std::filesystem;

constexpr int Buttons = 40;
constexpr int PitchPx = 24;

// A 24-bit strip of three 20 x 20 looks, each a solid colour.
fs::path Art() {
    static const fs::path dir = [] {
        char pattern[] = "/tmp/tessel-bench-surface-XXXXXX";
        fs::path made = mkdtemp(pattern);
        std::vector<std::uint8_t> file(54 + 60 * 60, 0);
        auto put32 = [&](std::size_t at, std::uint32_t v) {
            for (int i = 0; i < 4; ++i) file[at + std::size_t(i)] = std::uint8_t(v >> (8 * i));
        };
        file[0] = 'B';
        file[1] = 'M';
        put32(2, std::uint32_t(file.size()));
        put32(10, 54);
        put32(14, 40);
        put32(18, 20);
        put32(22, 60);
        file[26] = 1;
        file[28] = 24;
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 20; ++x) file[54 + std::size_t(y * 60 + x * 3 + (y / 20))] = 0xC0;
        std::ofstream(made / "b.bmp", std::ios::binary).write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
        return made;
    }();
    return dir;
}

tessel::Control Toolbar(tessel::Host& host) {
    tessel::Control bar = host.CreateControl({.X = 0, .Y = 0, .WidthPx = Buttons * PitchPx + 4, .HeightPx = 28});
    bar.Set("BitmapPath", Art().string());
    bar.Call("StartForm", {"Main"});
    for (int i = 0; i < Buttons; ++i) bar.Call("AddButton", {"B" + std::to_string(i), "2,b.bmp," + std::to_string(2 + i * PitchPx) + ",4"});
    bar.Call("EndForm");
    bar.Call("OpenForm", {"Main"});
    return bar;
}

int ButtonCentre(std::int64_t step) { return 2 + int(step % Buttons) * PitchPx + 10; }

void BM_HoverHeadless(benchmark::State& state) {
    tessel::Host host;
    tessel::Control bar = Toolbar(host);
    host.Idle();
    std::int64_t step = 0;
    for (auto _ : state) host.Move(ButtonCentre(step++), 14);
}
BENCHMARK(BM_HoverHeadless);

void BM_HoverSurface(benchmark::State& state) {
    tessel::HostOptions options;
    options.Surface = true;
    tessel::Host host(options);
    tessel::Control bar = Toolbar(host);
    tessel::Surface surface = bar.Surface();
    surface.Read();
    std::int64_t step = 0;
    std::int64_t damagedPx = 0;
    for (auto _ : state) {
        surface.PointerMove(ButtonCentre(step++), 14);
        const tessel::FrameBuffer frame = surface.Read();
        for (const tessel::Rect& r : frame.Damage) damagedPx += std::int64_t(r.WidthPx) * r.HeightPx;
        benchmark::DoNotOptimize(frame.Pixels);
    }
    state.counters["damaged_px_per_move"] = benchmark::Counter(double(damagedPx) / double(state.iterations()));
    state.counters["frame_px"] = double((Buttons * PitchPx + 4) * 28);
}
BENCHMARK(BM_HoverSurface);

double CpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1e6;
}

// The application's loop for ten seconds: it waits (poll, as an event loop
// does) until the next due time or, with no timer, for the whole time, and
// runs the timers when they fall due.
void IdleLoop(benchmark::State& state, bool pointerResting) {
    tessel::HostOptions options;
    options.Surface = true;
    tessel::Host host(options);
    tessel::Control bar = Toolbar(host);
    tessel::Surface surface = bar.Surface();
    int damage = 0;
    int timersChanged = 0;
    surface.OnDamage([&] { ++damage; });
    host.OnTimersChanged([&] { ++timersChanged; });
    surface.Read();
    if (pointerResting) {
        surface.PointerMove(ButtonCentre(3), 14);
        surface.Read();
    }
    damage = 0;
    timersChanged = 0;
    int wakeups = 0;
    for (auto _ : state) {
        const std::uint64_t end = host.NowMs() + 10000;
        const double startCpu = CpuMs();
        for (std::uint64_t now = host.NowMs(); now < end; now = host.NowMs()) {
            const std::optional<std::uint64_t> due = host.NextTimerDueMs();
            const std::uint64_t until = due && *due < end ? *due : end;
            poll(nullptr, 0, int(until > now ? until - now : 0));
            if (due && host.NowMs() >= *due) {
                ++wakeups;
                host.RunTimers();
            }
        }
        state.counters["cpu_ms_in_10s"] = CpuMs() - startCpu;
    }
    state.counters["timer_wakeups"] = wakeups;
    state.counters["damage_callbacks"] = damage;
}

void BM_IdleShownToolbar(benchmark::State& state) { IdleLoop(state, false); }
void BM_IdlePointerResting(benchmark::State& state) { IdleLoop(state, true); }
// Ten seconds each: two repetitions whatever make bench asks for.
BENCHMARK(BM_IdleShownToolbar)->Iterations(1)->Repetitions(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_IdlePointerResting)->Iterations(1)->Repetitions(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
