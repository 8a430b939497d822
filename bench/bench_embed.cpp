// The module as a host meets it: creating a control through the loaded
// TESSEL.OCX (the embedding API, with the module already held by another
// control) beside creating the same control linked into the program, in one
// run; the first load of the module (load, create, destroy, unload); and the
// cheapest calls a host makes, each of which first checks its thread.
//
//   build/bin/bench_embed
#include <benchmark/benchmark.h>

#include <memory>

#include <tessel/tessel.hpp>

#include "control/TesselCtrl.h"
#include "platform/window/MessageLoop.h"
#include "platform/winuser.h"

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

BENCHMARK_MAIN();
