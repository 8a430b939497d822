// Mouse tracking costs: a move inside the hovered button, a move from one masked
// button to the next (two repaints, two events), with and without labels, and
// the hit test over 40 shaped buttons, with the direct pixel read and with the
// frame cut. Then how costs grow: a radio click after 1 000 to 100 000 groups, one
// SetButtonGroup of many names, and creating a control while many are alive.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "control/TesselCtrl.h"
#include "platform/framework/MessageBox.h"
#include "platform/window/MessageLoop.h"
#include "tests/support/DibWriter.h"

namespace interact {
extern bool ShapeFastPath;
}

namespace {

// A strip of 48 x 48 frames whose last frame is a mask: a black disc on white.
void WriteMaskedStrip(const std::string& path, int frames) {
    tessel::test::DibSpec spec;
    spec.WidthPx = 48;
    spec.HeightPx = 48 * frames;
    for (int f = 0; f < frames; ++f)
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 48; ++x) {
                const bool inside = (x - 24) * (x - 24) + (y - 24) * (y - 24) < 20 * 20;
                std::uint32_t c = 0x102030u * std::uint32_t(f + 1);
                if (f == frames - 1) c = inside ? 0x000000 : 0xFFFFFF;
                spec.Pixels.push_back(c);
            }
    tessel::test::WriteBmpFile(path, spec);
}

// A form window with one control in run mode whose form "Main" holds the
// buttons that define() adds.
class Host {
public:
    template <class Define>
    explicit Host(Define define) {
        platform::SetClock(&Clock);
        SetMessageBoxPresenter([](MessageBoxRequest& box) { box.Close(IDOK); });
        Dir = std::filesystem::temp_directory_path() / "tessel_bench_interact";
        Dir += std::to_string(::getpid());
        std::filesystem::create_directories(Dir);
        WriteMaskedStrip((Dir / "m.bmp").string(), 4);

        WNDCLASSA formClass{};
        formClass.lpfnWndProc = DefWindowProcA;
        formClass.lpszClassName = "BenchForm";
        RegisterClassA(&formClass);
        Form = CreateWindowExA(0, "BenchForm", "form", WS_POPUP | WS_VISIBLE, 0, 0, 1024, 768, nullptr, nullptr,
                               nullptr, nullptr);
        Ctrl = std::make_unique<CTesselCtrl>();
        Ctrl->SetClientSite(&Site);
        Ctrl->InitNew();
        Ctrl->BitmapPath = Dir.string();
        Ctrl->CreateControlWindow(Form, RECT{0, 0, 400, 200});
        Ctrl->AdviseEvents([this](DISPID, const std::string&, const std::vector<Variant>&) { ++EventCount; });
        Ctrl->StartForm("Main");
        define(*Ctrl);
        Ctrl->OpenForm("Main");
        platform::PumpMessages();
    }
    ~Host() {
        Ctrl.reset();
        platform::DestroyAllWindows();
        platform::SetClock(nullptr);
        std::error_code ignored;
        std::filesystem::remove_all(Dir, ignored);
    }
    void Move(int x, int y) { SendMessageA(Ctrl->GetSafeHwnd(), WM_MOUSEMOVE, 0, MAKELPARAM(x, y)); }
    void Click(int x, int y) {
        SendMessageA(Ctrl->GetSafeHwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
        SendMessageA(Ctrl->GetSafeHwnd(), WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    }

    platform::VirtualClock Clock;
    std::filesystem::path Dir;
    HWND Form = nullptr;
    CControlSite Site;
    std::unique_ptr<CTesselCtrl> Ctrl;
    long EventCount = 0;
};

void BM_MoveWithinHoveredButton(benchmark::State& state) {
    Host host([](CTesselCtrl& c) { c.AddButton("A", "5,m.bmp,10,10"); });
    host.Move(34, 34);
    int i = 0;
    for (auto _ : state) {
        ++i;
        host.Move(30 + (i & 7), 34);
    }
    state.counters["events"] = double(host.EventCount);
}
BENCHMARK(BM_MoveWithinHoveredButton);

void BM_MoveBetweenMaskedButtons(benchmark::State& state) {
    Host host([](CTesselCtrl& c) {
        c.AddButton("A", "5,m.bmp,10,10");
        c.AddButton("B", "5,m.bmp,60,10");
    });
    bool onA = false;
    long before = host.EventCount;
    for (auto _ : state) {
        onA = !onA;
        host.Move(onA ? 34 : 84, 34);
    }
    state.counters["events/move"] =
        benchmark::Counter(double(host.EventCount - before) / double(state.iterations()));
}
BENCHMARK(BM_MoveBetweenMaskedButtons);

// 40 shaped buttons on one spot; the point lies on the white corner of every
// mask, so each one is tested and none is hit.
void HitTest40Shaped(benchmark::State& state, bool fastPath) {
    Host host([](CTesselCtrl& c) {
        for (int i = 1; i <= 40; ++i) c.AddButton(std::to_string(i), "9,m.bmp,10,10");
    });
    interact::ShapeFastPath = fastPath;
    int hits = 0;
    for (auto _ : state) {
        hits += host.Ctrl->HitTestSlots(12, 12);
        benchmark::DoNotOptimize(hits);
    }
    interact::ShapeFastPath = true;
    if (hits != 0) state.SkipWithError("the corner should hit nothing");
}
void BM_HitTest40Shaped(benchmark::State& state) { HitTest40Shaped(state, true); }
void BM_HitTest40ShapedCutFrame(benchmark::State& state) { HitTest40Shaped(state, false); }
BENCHMARK(BM_HitTest40Shaped);
BENCHMARK(BM_HitTest40ShapedCutFrame);

// The same with a label on each button, as toolbars show them.
void BM_MoveBetweenLabelledButtons(benchmark::State& state) {
    Host host([](CTesselCtrl& c) {
        c.AddButton("A", "5,m.bmp,10,10");
        c.SetButtonLabel("A", "Play");
        c.AddButton("B", "5,m.bmp,60,10");
        c.SetButtonLabel("B", "Stop");
    });
    bool onA = false;
    for (auto _ : state) {
        onA = !onA;
        host.Move(onA ? 34 : 84, 34);
    }
}
BENCHMARK(BM_MoveBetweenLabelledButtons);

// A click on one of two radio buttons after N SetButtonGroup calls; the other
// 38 slots hold grouped buttons too, so every slot's groups are examined. The
// time a click takes stays flat as N grows.
void BM_RadioClickAfterGroups(benchmark::State& state) {
    const int calls = int(state.range(0));
    Host host([calls](CTesselCtrl& c) {
        c.AddButton("A", "5,m.bmp,10,10");
        c.AddButton("B", "5,m.bmp,60,10");
        for (int i = 0; i < 100; ++i) c.AddButton("G" + std::to_string(i), "0,,390,190,8,8");
        for (int k = 0; k < calls - 1; ++k)
            c.SetButtonGroup("G" + std::to_string(k % 100) + ";G" + std::to_string((k + 1) % 100));
        c.SetButtonGroup("A;B");
    });
    bool onA = false;
    for (auto _ : state) {
        onA = !onA;
        host.Click(onA ? 34 : 84, 34);
    }
    if (host.Ctrl->GetButtonOn("A") == host.Ctrl->GetButtonOn("B")) state.SkipWithError("not one radio on");
}
BENCHMARK(BM_RadioClickAfterGroups)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// Clicks on two members of a form of 40 after N SetButtonGroup calls that each
// name the first of them and one of the 39 others: every click releases mates
// that share thousands of groups with it. The time a click takes stays flat as
// N grows.
void BM_RadioClickOnMemberOfNGroups(benchmark::State& state) {
    const int calls = int(state.range(0));
    Host host([calls](CTesselCtrl& c) {
        c.AddButton("A", "5,m.bmp,10,10");
        c.AddButton("B0", "5,m.bmp,60,10");
        for (int i = 1; i < 39; ++i) c.AddButton("B" + std::to_string(i), "0,,390,190,8,8");
        for (int k = 0; k < calls; ++k) c.SetButtonGroup("A;B" + std::to_string(k % 39));
    });
    bool onA = false;
    for (auto _ : state) {
        onA = !onA;
        host.Click(onA ? 34 : 84, 34);
    }
    if (host.Ctrl->GetButtonOn("A") == host.Ctrl->GetButtonOn("B0")) state.SkipWithError("not one radio on");
}
BENCHMARK(BM_RadioClickOnMemberOfNGroups)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// One SetButtonGroup of the first N of 80 000 defined names; the time per name
// stays flat when the cost is linear in the string's length.
void BM_SetButtonGroupOfNames(benchmark::State& state) {
    const int count = int(state.range(0));
    Host host([](CTesselCtrl& c) {
        for (int i = 0; i < 80000; ++i) c.AddButton("N" + std::to_string(i), "0,,0,0,8,8");
    });
    std::string names;
    for (int i = 0; i < count; ++i) names += "N" + std::to_string(i) + ";";
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(host.Ctrl->SetButtonGroup(names));
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        host.Ctrl->GroupList.clear();
        state.ResumeTiming();
    }
    state.counters["ns/name"] = seconds / double(state.iterations()) / count * 1e9;
}
BENCHMARK(BM_SetButtonGroupOfNames)->Arg(10000)->Arg(80000)->Unit(benchmark::kMillisecond);

// Creating (and later destroying) one control in user mode while N others stay
// alive on the same form.
void BM_CreateControlWhileLive(benchmark::State& state) {
    const int live = int(state.range(0));
    platform::VirtualClock clock;
    platform::SetClock(&clock);
    WNDCLASSA formClass{};
    formClass.lpfnWndProc = DefWindowProcA;
    formClass.lpszClassName = "BenchLiveForm";
    RegisterClassA(&formClass);
    const HWND form = CreateWindowExA(0, "BenchLiveForm", "form", WS_POPUP | WS_VISIBLE, 0, 0, 1024, 768, nullptr,
                                      nullptr, nullptr, nullptr);
    CControlSite site;
    auto make = [&] {
        auto c = std::make_unique<CTesselCtrl>();
        c->SetClientSite(&site);
        c->InitNew();
        c->CreateControlWindow(form, RECT{0, 0, 40, 20});
        return c;
    };
    std::vector<std::unique_ptr<CTesselCtrl>> alive;
    for (int i = 0; i < live; ++i) alive.push_back(make());
    for (auto _ : state) {
        std::unique_ptr<CTesselCtrl> extra = make();
        state.PauseTiming();
        extra.reset();
        platform::PumpMessages();
        state.ResumeTiming();
    }
    alive.clear();
    platform::DestroyAllWindows();
    platform::SetClock(nullptr);
}
BENCHMARK(BM_CreateControlWhileLive)->Arg(100)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
