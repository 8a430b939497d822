// The module as a host meets it: creating a control through the loaded
// TESSEL.OCX (the embedding API, with the module already held by another
// control) beside creating the same control linked into the program, in one
// run; the first load of the module (load, create, destroy, unload); the first
// control of a fresh process; a whole toolbar made, painted once and
// destroyed, phase by phase; and the cheapest calls a host makes, each of
// which first checks its thread.
//
//   build/bin/bench_embed
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <tessel/tessel.hpp>

#include "control/TesselCtrl.h"
#include "platform/window/MessageLoop.h"
#include "platform/winuser.h"
#include "tests/bitmaps/BitmapTestSupport.h"
#include "tests/support/DibWriter.h"

namespace {

tessel::ControlOptions At(int x) {
    tessel::ControlOptions options;
    options.X = x;
    options.WidthPx = 320;
    options.HeightPx = 64;
    return options;
}

void BM_CreateThroughLoadedModule(benchmark::State& state) {
    tessel::Host host;
    tessel::Control keeper = host.CreateControl(At(0));  // keeps the module loaded
    for (auto _ : state) {
        tessel::Control c = host.CreateControl(At(400));
        host.Destroy(c);
    }
}
BENCHMARK(BM_CreateThroughLoadedModule);

void BM_CreateLinked(benchmark::State& state) {
    tessel::Host host;  // the same session: screen, clock, presenter
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.lpszClassName = "BenchEmbedForm";
    RegisterClassA(&windowClass);
    HWND form = CreateWindowExA(0, "BenchEmbedForm", "form", WS_POPUP | WS_VISIBLE, 0, 0, 1024, 768, nullptr, nullptr,
                                nullptr, nullptr);
    CControlSite site;
    // A control that stays, as the module's keeper does on the other side.
    auto keeper = std::make_unique<CTesselCtrl>();
    keeper->SetClientSite(&site);
    keeper->InitNew();
    keeper->CreateControlWindow(form, RECT{0, 0, 320, 64});
    platform::PumpMessages();
    for (auto _ : state) {
        auto control = std::make_unique<CTesselCtrl>();
        control->SetClientSite(&site);
        control->InitNew();
        control->CreateControlWindow(form, RECT{400, 0, 720, 64});
        // The API delivers what creation caused (the first paint) before it
        // returns, and again when the control goes.
        platform::PumpMessages();
        control.reset();
        platform::PumpMessages();
    }
    keeper.reset();
    DestroyWindow(form);
}
BENCHMARK(BM_CreateLinked);

void BM_FirstLoadOfTheModule(benchmark::State& state) {
    tessel::Host host;
    for (auto _ : state) {
        tessel::Control c = host.CreateControl(At(0));  // loads TESSEL.OCX
        host.Destroy(c);                                // and unloads it again
    }
}
BENCHMARK(BM_FirstLoadOfTheModule)->Unit(benchmark::kMicrosecond);

using Clock = std::chrono::steady_clock;

double MicrosecondsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::micro>(to - from).count();
}

// The first control of a process: this program started again with
// FirstControlFlag times, in its child, the first CreateControl (the module
// loaded, its registration data and type library read, the class factory
// asked, the first window made and painted) and the one after it.
constexpr const char* FirstControlFlag = "--first-control-child";

int FirstControlChild() {
    tessel::Host host;
    const Clock::time_point start = Clock::now();
    tessel::Control first = host.CreateControl(At(0));
    const Clock::time_point firstMade = Clock::now();
    tessel::Control second = host.CreateControl(At(400));
    const Clock::time_point secondMade = Clock::now();
    std::printf("%.3f %.3f\n", MicrosecondsBetween(start, firstMade), MicrosecondsBetween(firstMade, secondMade));
    return first.Alive() && second.Alive() ? 0 : 1;
}

// Runs the child and reads its two figures; false when it failed.
bool RunFirstControlChild(double* firstUs, double* secondUs) {
    int out[2];
    if (::pipe(out) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    char* argv[] = {self.data(), const_cast<char*>(FirstControlFlag), nullptr};
    pid_t child = 0;
    const int spawned = posix_spawn(&child, self.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    std::string text;
    char buffer[256];
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, std::size_t(n));
    ::close(out[0]);
    if (spawned != 0) return false;
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
           std::sscanf(text.c_str(), "%lf %lf", firstUs, secondUs) == 2;
}

void BM_FirstControlOfAProcess(benchmark::State& state) {
    double firstSum = 0, secondSum = 0;
    for (auto _ : state) {
        double firstUs = 0, secondUs = 0;
        if (!RunFirstControlChild(&firstUs, &secondUs)) {
            state.SkipWithError("the child process failed");
            return;
        }
        state.SetIterationTime(firstUs / 1e6);
        firstSum += firstUs;
        secondSum += secondUs;
    }
    state.counters["first_us"] = benchmark::Counter(firstSum, benchmark::Counter::kAvgIterations);
    state.counters["second_us"] = benchmark::Counter(secondSum, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_FirstControlOfAProcess)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(40);

// The art of a toolbar, written once: a 1024 x 256 wallpaper, a 48 x 192 strip
// of four frames (normal, hover, pressed, mask) as a file, and a bundle that
// holds a second strip of the same kind.
struct ToolbarArt {
    std::string Root;
    std::string Folder;

    // The art lies in a folder of its own whose name the control, which
    // lower-cases bitmap names, finds without regard to case.
    ToolbarArt() {
        static int made = 0;
        Root = "/tmp/tessel-bench-" + std::to_string(::getpid()) + "-" + std::to_string(++made);
        std::filesystem::create_directory(Root);
        Folder = Root + "/Art";
        std::filesystem::create_directory(Folder);
        tessel::test::DibSpec wall;
        wall.WidthPx = 1024;
        wall.HeightPx = 256;
        for (int y = 0; y < wall.HeightPx; ++y)
            for (int x = 0; x < wall.WidthPx; ++x)
                wall.Pixels.push_back(std::uint32_t((x * 255 / 1023) << 16 | (40 + y / 4) << 8 |
                                                    (96 + ((x / 16 + y / 16) % 2) * 64)));
        tessel::test::WriteBmpFile(Folder + "/wall.bmp", wall);
        tessel::test::WriteBmpFile(Folder + "/b.bmp", Strip(0xC80000));
        const std::vector<std::uint8_t> bundle =
            bitmaptest::BundleBytes({{"a.bmp", tessel::test::BmpFile(Strip(0x0000C8))}});
        std::FILE* f = std::fopen((Folder + "/strips.rg").c_str(), "wb");
        std::fwrite(bundle.data(), 1, bundle.size(), f);
        std::fclose(f);
    }
    ~ToolbarArt() {
        std::error_code ignored;
        std::filesystem::remove_all(Root, ignored);
    }

    // Frames of one colour each, then the mask: black inside a disc, white outside.
    static tessel::test::DibSpec Strip(std::uint32_t rgb) {
        tessel::test::DibSpec strip;
        strip.WidthPx = 48;
        strip.HeightPx = 4 * 48;
        const std::uint32_t frames[3] = {rgb, rgb >> 8 | 0x200000, rgb >> 16 | 0x002000};
        for (int y = 0; y < strip.HeightPx; ++y)
            for (int x = 0; x < strip.WidthPx; ++x) {
                const int k = y / 48, dx = x - 24, dy = y % 48 - 24;
                strip.Pixels.push_back(k < 3 ? frames[k] : dx * dx + dy * dy < 22 * 22 ? 0 : 0xFFFFFF);
            }
        return strip;
    }
};

// A whole toolbar as a host that rebuilds toolbars makes one: the control, its
// wallpaper and label settings, 40 buttons with labels (every other strip from
// the bundle, the rest from the file), the form opened, the first paint, and
// the control destroyed. No other control is alive, so the module is loaded
// with each toolbar and unloaded after it, as in a host that keeps one
// toolbar at a time. The phases are counted apart (us per toolbar).
void BM_MakeToolbar(benchmark::State& state) {
    tessel::Host host;
    const ToolbarArt art;
    enum Phase { Create, Wallpaper, Buttons, Open, Paint, Destroy, PhaseCount };
    const char* names[PhaseCount] = {"1_create_us", "2_wallpaper_us", "3_buttons_us", "4_openform_us",
                                     "5_paint_us", "6_destroy_us"};
    double sums[PhaseCount] = {};
    std::vector<std::string> buttonNames, attributes, labels;
    for (int i = 0; i < 40; ++i) {
        buttonNames.push_back("b" + std::to_string(i));
        const int x = 10 + (i % 20) * 50, y = 20 + (i / 20) * 100;
        attributes.push_back(std::string("5,") + (i % 2 ? "a.bmp," : "b.bmp,") + std::to_string(x) + "," +
                             std::to_string(y));
        labels.push_back("Item " + std::to_string(i + 1));
    }
    bool drawn = true;
    int checked = 0;
    tessel::ControlOptions options;
    options.WidthPx = 1024;
    options.HeightPx = 256;
    for (auto _ : state) {
        Clock::time_point at[PhaseCount + 1];
        at[0] = Clock::now();
        tessel::Control c = host.CreateControl(options);
        at[1] = Clock::now();
        c.Set("BitmapPath", art.Folder);
        c.Set("BitmapResource", "strips.rg");
        c.Set("Wallpaper", "wall.bmp");
        c.Set("AutoButtonBorder", true);
        c.Set("LabelFontName", 1);
        c.Set("LabelFontSize", 12);
        c.Set("LabelAlignHorz", 1);
        c.Set("LabelMarginVert", 50);
        at[2] = Clock::now();
        c.Call("StartForm", {"Main"});
        for (int i = 0; i < 40; ++i) {
            c.Call("AddButton", {buttonNames[i], attributes[i]});
            c.Call("SetButtonLabel", {buttonNames[i], labels[i]});
        }
        at[3] = Clock::now();
        c.Call("OpenForm", {"Main"});
        at[4] = Clock::now();
        host.Idle();
        at[5] = Clock::now();
        // The first button's picture (file) and the second's (bundle), and the
        // wallpaper, on the toolbar that fills the caches and the next.
        if (checked < 2) {
            drawn = drawn && host.Pixel(34, 44) == 0x0000C8u && host.Pixel(84, 44) == 0xC80000u &&
                    host.Pixel(1010, 240) == 0x006064FBu;
            ++checked;
        }
        host.Destroy(c);
        host.Idle();
        at[6] = Clock::now();
        for (int p = 0; p < PhaseCount; ++p) sums[p] += MicrosecondsBetween(at[p], at[p + 1]);
    }
    if (!drawn) state.SkipWithError("the toolbar was not drawn");
    for (int p = 0; p < PhaseCount; ++p)
        state.counters[names[p]] = benchmark::Counter(sums[p], benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_MakeToolbar)->Unit(benchmark::kMicrosecond);

}  // namespace

// A method found once and invoked by its member (what a language binding
// does), and a call that reads a field and nothing else.
void BM_InvokeFoundMember(benchmark::State& state) {
    tessel::Host host;
    tessel::Control c = host.CreateControl(At(0));
    const tessel::Member width = *c.Find("GetControlWidth");
    for (auto _ : state) benchmark::DoNotOptimize(c.Invoke(width, tessel::Control::Op::Call, {}));
}
BENCHMARK(BM_InvokeFoundMember);

void BM_SerialOfAControl(benchmark::State& state) {
    tessel::Host host;
    tessel::Control c = host.CreateControl(At(0));
    for (auto _ : state) benchmark::DoNotOptimize(c.Serial());
}
BENCHMARK(BM_SerialOfAControl);

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], FirstControlFlag) == 0) return FirstControlChild();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
