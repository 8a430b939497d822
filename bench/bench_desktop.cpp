// The desktop host on a real X display of its own (an Xvfb server that the
// program starts): how long the media player's first frame takes, from the
// host's start to the toolbar's pixels on the screen, and how long a hover
// takes, from the pointer's move to the button's hover look on the screen.
//
// A second thread stands in for the person: it moves the X pointer and
// watches the screen through an X connection of its own, while the host's
// thread runs Host::Run; once the screen shows what it waits for, it notes
// the time and interrupts the loop. Each figure is wall time, at scale 1 and
// at scale 2.
//
//   build/bin/bench_desktop        (fails at once when Xvfb cannot be started)
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <tessel/tessel.hpp>

#include "host_desktop/VirtualDisplay.h"

// After Tessel's header: Xlib's macros (FocusOut, None ...) would take its names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

using Clock = std::chrono::steady_clock;

const std::string Art = std::string(TESSEL_BINARY_DIR) + "/examples-art";

// Where the form goes on the screen (logical pixels) and where the toolbar
// lies on it: the media player's control at (16, 16), Play at (8, 8) in it.
constexpr int FormX = 40;
constexpr int FormY = 40;
constexpr int FormWidthPx = 352;
constexpr int FormHeightPx = 96;
constexpr int ControlX = 16;
constexpr int ControlY = 16;
constexpr int PlayX = ControlX + 8;
constexpr int PlayY = ControlY + 8;
constexpr int ButtonPx = 48;
// Off every window of the host.
constexpr int AwayX = 900;
constexpr int AwayY = 700;

bool StartDisplay() {
    static desktop_test::VirtualDisplay display;
    static std::string why;
    static const bool started = display.Start(1024, 768, &why);
    if (!started) std::fprintf(stderr, "bench_desktop: no X display: %s\n", why.c_str());
    return started;
}

// The person's hands and eyes: an X connection of its own.
class Person {
public:
    Person() : Dpy(XOpenDisplay(nullptr)) {}
    ~Person() {
        if (Dpy != nullptr) XCloseDisplay(Dpy);
    }
    Person(const Person&) = delete;
    Person& operator=(const Person&) = delete;
    bool Ok() const { return Dpy != nullptr; }

    void MoveTo(int x, int y) {
        XWarpPointer(Dpy, None, DefaultRootWindow(Dpy), 0, 0, 0, 0, x, y);
        XFlush(Dpy);
    }
    // A rectangle of the screen in device pixels, 0x00RRGGBB a pixel.
    std::vector<std::uint32_t> Look(int x, int y, int widthPx, int heightPx) {
        std::vector<std::uint32_t> pixels;
        XImage* image = XGetImage(Dpy, DefaultRootWindow(Dpy), x, y, unsigned(widthPx), unsigned(heightPx), AllPlanes,
                                  ZPixmap);
        if (image == nullptr) return pixels;
        pixels.reserve(std::size_t(widthPx) * std::size_t(heightPx));
        for (int row = 0; row < heightPx; ++row)
            for (int column = 0; column < widthPx; ++column)
                pixels.push_back(std::uint32_t(XGetPixel(image, column, row) & 0xFFFFFF));
        XDestroyImage(image);
        return pixels;
    }
    // Waits until the rectangle shows what condition asks; false after 20 s.
    bool WaitFor(int x, int y, int widthPx, int heightPx,
                 const std::function<bool(const std::vector<std::uint32_t>&)>& condition) {
        const Clock::time_point end = Clock::now() + std::chrono::seconds(20);
        while (Clock::now() < end) {
            if (condition(Look(x, y, widthPx, heightPx))) return true;
            std::this_thread::yield();
        }
        return false;
    }

private:
    Display* Dpy;
};

bool AnyLit(const std::vector<std::uint32_t>& pixels) {
    for (std::uint32_t p : pixels)
        if (p != 0) return true;
    return false;
}

tessel::HostOptions DesktopOptions(int scale) {
    tessel::HostOptions options;
    options.Headless = false;
    options.Scale = scale;
    options.Title = "bench_desktop";
    return options;
}

// The media player's toolbar (examples/player.lua) on the host's placed form.
tessel::Control Player(tessel::Host& host) {
    host.PlaceForm(FormX, FormY, FormWidthPx, FormHeightPx, "bench_desktop");
    tessel::ControlOptions place;
    place.X = ControlX;
    place.Y = ControlY;
    place.WidthPx = 320;
    place.HeightPx = 64;
    tessel::Control c = host.CreateControl(place);
    c.Set("BitmapPath", Art);
    c.Set("BitmapResource", "player.rg");
    c.Set("Wallpaper", "wallpaper.bmp");
    c.Set("ShowToolTip", true);
    c.Set("LabelShadow", true);
    c.Set("LabelForeColor", 0xFFFFFF);
    c.Set("LabelFontSize", 11);
    c.Set("LabelFontBold", true);
    c.Call("StartForm", {"Player"});
    const char* names[] = {"Play", "Pause", "Stop", "Repeat"};
    const int xs[] = {8, 60, 112, 176};
    for (int i = 0; i < 4; ++i) {
        std::string lower = names[i];
        for (char& ch : lower) ch = char(ch | 0x20);
        c.Call("AddButton", {names[i], "3," + lower + ".bmp," + std::to_string(xs[i]) + ",8"});
        c.Call("SetButtonLabel", {names[i], names[i]});
        c.Call("SetButtonToolTip", {names[i], names[i]});
    }
    c.Call("AddButton", {"Eject", "9,eject.bmp,264,8"});
    c.Call("EndForm");
    c.Call("SetButtonGroup", {"Play;Pause;Stop"});
    c.Call("OpenForm", {"Player"});
    return c;
}

// Runs the host's loop while the person does what it does; the person ends
// the loop when done.
void RunWhile(tessel::Host& host, const std::function<void()>& person) {
    std::thread hands([&] {
        person();
        host.Interrupt();
    });
    host.Run();
    hands.join();
}

// The toolbar's middle row across the whole form, in device pixels.
struct Strip {
    int X, Y, WidthPx;
};
Strip MiddleRow(int scale) { return Strip{FormX * scale, (FormY + ControlY + 32) * scale, FormWidthPx * scale}; }

void BM_DesktopFirstFrame(benchmark::State& state) {
    const int scale = int(state.range(0));
    if (!StartDisplay()) {
        state.SkipWithError("no X display");
        return;
    }
    Person person;
    if (!person.Ok()) {
        state.SkipWithError("no X connection");
        return;
    }
    person.MoveTo(AwayX, AwayY);
    const Strip row = MiddleRow(scale);
    // What the row shows once the toolbar is up, from a first run.
    std::vector<std::uint32_t> shown;
    {
        tessel::Host host(DesktopOptions(scale));
        tessel::Control bar = Player(host);
        RunWhile(host, [&] {
            person.WaitFor(row.X, row.Y, row.WidthPx, 1, AnyLit);
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            shown = person.Look(row.X, row.Y, row.WidthPx, 1);
        });
    }
    if (!AnyLit(shown)) {
        state.SkipWithError("the toolbar never showed");
        return;
    }
    bool failed = false;
    for (auto _ : state) {
        // The last host's window is gone before the next one starts.
        person.WaitFor(row.X, row.Y, row.WidthPx, 1, [](const std::vector<std::uint32_t>& p) { return !AnyLit(p); });
        const Clock::time_point start = Clock::now();
        Clock::time_point seen = start;
        tessel::Host host(DesktopOptions(scale));
        tessel::Control bar = Player(host);
        RunWhile(host, [&] {
            failed |= !person.WaitFor(row.X, row.Y, row.WidthPx, 1,
                                      [&](const std::vector<std::uint32_t>& p) { return p == shown; });
            seen = Clock::now();
        });
        state.SetIterationTime(std::chrono::duration<double>(seen - start).count());
    }
    if (failed) state.SkipWithError("a first frame never showed");
}
BENCHMARK(BM_DesktopFirstFrame)->Arg(1)->Arg(2)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_DesktopHover(benchmark::State& state) {
    const int scale = int(state.range(0));
    if (!StartDisplay()) {
        state.SkipWithError("no X display");
        return;
    }
    Person person;
    if (!person.Ok()) {
        state.SkipWithError("no X connection");
        return;
    }
    person.MoveTo(AwayX, AwayY);
    tessel::Host host(DesktopOptions(scale));
    tessel::Control bar = Player(host);
    const int x = (FormX + PlayX) * scale;
    const int y = (FormY + PlayY) * scale;
    const int side = ButtonPx * scale;
    const int middleX = x + side / 2;
    const int middleY = y + side / 2;
    // The button at rest and hovered, from a first pass.
    std::vector<std::uint32_t> rest;
    std::vector<std::uint32_t> hover;
    RunWhile(host, [&] {
        person.WaitFor(x, y, side, side, AnyLit);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        rest = person.Look(x, y, side, side);
        person.MoveTo(middleX, middleY);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        hover = person.Look(x, y, side, side);
        person.MoveTo(AwayX, AwayY);
        person.WaitFor(x, y, side, side, [&](const std::vector<std::uint32_t>& p) { return p == rest; });
    });
    if (rest == hover) {
        state.SkipWithError("hovering changed nothing on the screen");
        return;
    }
    bool failed = false;
    for (auto _ : state) {
        Clock::time_point start;
        Clock::time_point seen;
        RunWhile(host, [&] {
            start = Clock::now();
            person.MoveTo(middleX, middleY);
            failed |= !person.WaitFor(x, y, side, side, [&](const std::vector<std::uint32_t>& p) { return p == hover; });
            seen = Clock::now();
            person.MoveTo(AwayX, AwayY);
            failed |= !person.WaitFor(x, y, side, side, [&](const std::vector<std::uint32_t>& p) { return p == rest; });
        });
        state.SetIterationTime(std::chrono::duration<double>(seen - start).count());
    }
    if (failed) state.SkipWithError("a hover never showed");
}
BENCHMARK(BM_DesktopHover)->Arg(1)->Arg(2)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

}  // namespace

BENCHMARK_MAIN();
