// The promises the embedding API makes about its own use: one host a process,
// one thread a host, re-entry (a handler destroying its control, deleting its
// host, throwing between a press and a release) and the texts of its errors.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <tessel/tessel.h>
#include <tessel/tessel.hpp>

namespace {

// A control at (10, 10) holding button B: 20 x 20 at the control's corner,
// drawn without a bitmap, so the test needs no files; and C beside it, 20
// pixels to the right, when asked for.
tessel::Control Toolbar(tessel::Host& host, bool withC = false) {
    tessel::ControlOptions options;
    options.X = 10;
    options.Y = 10;
    options.WidthPx = 100;
    options.HeightPx = 40;
    tessel::Control c = host.CreateControl(options);
    c.Call("StartForm", {"Main"});
    c.Call("AddButton", {"B", "0,,0,0,20,20"});
    if (withC) c.Call("AddButton", {"C", "0,,40,0,20,20"});
    c.Call("EndForm");
    c.Call("OpenForm", {"Main"});
    return c;
}

constexpr const char* AllEvents[] = {"ButtonDown",     "ButtonUp",     "ButtonGotFocus", "ButtonLostFocus",
                                     "ButtonMouseMove", "ButtonPress2", "ButtonPress"};

// Binds every event to a handler that logs its name, then calls also.
void LogEvents(tessel::Control& c, std::vector<std::string>& log, const std::function<void(const std::string&)>& also = {}) {
    for (const char* name : AllEvents)
        c.On(name, [&log, also, name](const tessel::Args&) {
            log.push_back(name);
            if (also) also(name);
        });
}

std::string ErrorOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const tessel::Error& e) {
        return e.what();
    }
    return "no error";
}

TEST(OneHost, ASecondHostIsRefusedAndTheFirstKeepsItsSettings) {
    tessel::Host first;
    std::vector<std::string> boxes;
    first.OnMessageBox([&](const std::string& text) {
        boxes.push_back(text);
        return true;
    }, true);
    const std::string refusal = ErrorOf([] { tessel::Host second; });
    EXPECT_NE(refusal.find("already open"), std::string::npos) << refusal;

    // The refused host touched nothing: the first one's box handler still runs.
    tessel::Control c = Toolbar(first);
    c.Call("SetButtonToolTip", {"Nobody", "x"});
    EXPECT_EQ(boxes, (std::vector<std::string>{"Button not defined: Nobody for SetButtonToolTip"}));
}

TEST(OneHost, ANewHostMayBeMadeOnceTheLastHasEnded) {
    { tessel::Host first; }
    tessel::Host again;
    EXPECT_TRUE(again.Headless());
}

TEST(OneThread, EveryCallFromAnotherThreadIsRefusedAndChangesNothing) {
    tessel::Host host;
    host.OnMessageBox({}, true);
    tessel::Control c = Toolbar(host);
    tessel::Picture none;
    c.Set("BitmapPath", "kept");
    // Each entry point, called from another thread.
    const std::vector<std::pair<const char*, std::function<void()>>> calls = {
        {"Move", [&] { host.Move(15, 15); }},
        {"Click", [&] { host.Click(15, 15); }},
        {"Idle", [&] { host.Idle(); }},
        {"Wait", [&] { host.Wait(10); }},
        {"Pixel", [&] { (void)host.Pixel(1, 1); }},
        {"ScreenWidthPx", [&] { (void)host.ScreenWidthPx(); }},
        {"CreateControl", [&] { host.CreateControl({}); }},
        {"Destroy", [&] { host.Destroy(c); }},
        {"LoadModule", [&] { host.LoadModule("/nowhere"); }},
        {"Messages", [&] { (void)host.Messages(); }},
        {"Resources", [&] { (void)host.Resources(); }},
        {"Call", [&] { c.Call("AddButton", {"X", "0,,30,0,10,10"}); }},
        {"Set", [&] { c.Set("BitmapPath", "changed"); }},
        {"Get", [&] { c.Get("BitmapPath"); }},
        {"On", [&] { c.On("ButtonPress", [](const tessel::Args&) {}); }},
        {"Alive", [&] { (void)c.Alive(); }},
        {"Save", [&] { c.Save("/tmp/never-written.bag"); }},
        {"Picture", [&] { (void)none.WidthPx(); }},
        {"a second host", [&] { tessel::Host second; }},
    };
    for (const auto& entry : calls) {
        // Named apart: clang 14 does not let a lambda capture a structured binding.
        const char* name = entry.first;
        const std::function<void()>& call = entry.second;
        std::string error;
        std::thread([&] { error = ErrorOf(call); }).join();
        const bool refused = error.find("another thread") != std::string::npos || error.find("already open") != std::string::npos;
        EXPECT_TRUE(refused) << name << ": " << error;
    }
    // Nothing happened: no button X, the tag as it was, the control alive.
    EXPECT_TRUE(c.Alive());
    EXPECT_EQ(c.Get("BitmapPath").AsString(), "kept");
    EXPECT_EQ(c.Call("GetButtonX", {"X"}).AsInteger(), 0) << "no button X was made";
    EXPECT_EQ(host.Pixel(15, 15), host.Pixel(16, 16)) << "the move and click did nothing";
    EXPECT_EQ(host.Resources().Controls, 1u);
    // Interrupt is the one call any thread may make.
    std::thread([&] { host.Interrupt(); }).join();
}

TEST(OneThread, SurfaceCallsFromAnotherThreadAreRefused) {
    tessel::HostOptions options;
    options.Surface = true;
    tessel::Host host(options);
    tessel::Control c = Toolbar(host);
    tessel::Surface surface = c.Surface();
    const std::vector<std::pair<const char*, std::function<void()>>> calls = {
        {"Read", [&] { (void)surface.Read(); }},
        {"PointerMove", [&] { surface.PointerMove(5, 5); }},
        {"Place", [&] { surface.Place(0, 0, 800, 600); }},
        {"SetScale", [&] { surface.SetScale(2); }},
        {"NextTimerDueMs", [&] { (void)host.NextTimerDueMs(); }},
        {"RunTimers", [&] { host.RunTimers(); }},
        {"OnLog", [&] { host.OnLog({}); }},
        {"Shutdown", [&] { host.Shutdown(); }},
    };
    for (const auto& entry : calls) {
        // Named apart: clang 14 does not let a lambda capture a structured binding.
        const char* name = entry.first;
        const std::function<void()>& call = entry.second;
        std::string error;
        std::thread([&] { error = ErrorOf(call); }).join();
        EXPECT_NE(error.find("thread"), std::string::npos) << name << ": " << error;
    }
    EXPECT_EQ(surface.Scale(), 1);
    EXPECT_TRUE(c.Alive());
}

// A program may end with its host still open, by exit() as by a return from
// main: the process ends cleanly, whatever order its statics go in.
[[noreturn]] void ExitWithTheHostOpen() {
    tessel_host_options options = TESSEL_HOST_OPTIONS_INIT;
    options.backend = TESSEL_SURFACE;
    options.quiet = 1;
    tessel_host* host = nullptr;
    tessel_control* control = nullptr;
    tessel_control_options place = TESSEL_CONTROL_OPTIONS_INIT;
    if (tessel_host_open(&options, &host) != TESSEL_OK || tessel_control_create(host, &place, &control) != TESSEL_OK)
        std::exit(3);
    tessel_control_free(control);  // the control stays, on the host's form
    std::exit(0);
}

// The statement runs in a fresh process of its own, as a program's would.
TEST(OneHost, AProgramThatExitsWithItsHostOpenEndsCleanly) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(ExitWithTheHostOpen(), ::testing::ExitedWithCode(0), "");
}

TEST(OneHost, AHostShutDownLetsTheNextBeMade) {
    tessel::Host first;
    first.Shutdown();
    EXPECT_EQ(ErrorOf([] { tessel::Host second; }), "no error");
}

TEST(OneThread, AnotherThreadMayHaveAHostOnceTheFirstHasEnded) {
    { tessel::Host first; }
    std::string error = "none";
    std::thread([&] {
        error = ErrorOf([] {
            tessel::Host host;
            Toolbar(host);
            host.Click(15, 15);
        });
    }).join();
    EXPECT_EQ(error, "no error");
}

TEST(Reentry, NoHandlerOfAControlDestroyedInItsOwnButtonDownRuns) {
    tessel::Host host;
    tessel::Control c = Toolbar(host);
    std::vector<std::string> log;
    LogEvents(c, log, [&](const std::string& name) {
        if (name == "ButtonDown") host.Destroy(c);
    });
    host.Move(15, 15);
    log.clear();
    host.Click(15, 15);
    EXPECT_EQ(log, std::vector<std::string>{"ButtonDown"});
    EXPECT_FALSE(c.Alive());
}

TEST(Reentry, AfterAHandlerThrowsNoFurtherHandlerOfItsStepRuns) {
    // Each event in turn throws; what ran is the events before it, and it.
    const std::vector<std::string> click = {"ButtonGotFocus", "ButtonMouseMove", "ButtonDown", "ButtonUp",
                                            "ButtonLostFocus"};
    for (std::size_t thrower = 0; thrower < click.size(); ++thrower) {
        SCOPED_TRACE(click[thrower]);
        tessel::Host host;
        tessel::Control c = Toolbar(host);
        std::vector<std::string> log;
        LogEvents(c, log, [&](const std::string& name) {
            if (name == click[thrower]) throw std::runtime_error(name);
        });
        EXPECT_THROW(host.Click(15, 15), std::runtime_error);
        EXPECT_EQ(log, std::vector<std::string>(click.begin(), click.begin() + std::ptrdiff_t(thrower) + 1));
    }
}

// A handler that ends the step while a control is being made (here the box
// the control shows when it is made larger than a quarter of the screen both
// ways) makes the making fail: the call throws, and no control is left
// behind on the host.
TEST(Reentry, AControlWhoseMakingAHandlerEndsIsNotLeftBehind) {
    for (bool surface : {false, true}) {
        SCOPED_TRACE(surface ? "surface host" : "headless host");
        tessel::HostOptions settings;
        settings.Surface = surface;
        tessel::Host host(settings);
        int boxes = 0;
        host.OnMessageBox([&](const std::string&) -> bool {
            ++boxes;
            throw std::runtime_error("from the box");
        }, true);
        tessel::ControlOptions large;
        large.WidthPx = 600;
        large.HeightPx = 400;
        EXPECT_THROW(host.CreateControl(large), std::runtime_error);
        EXPECT_EQ(boxes, 1);
        EXPECT_EQ(host.Resources().Controls, 0u);
        host.OnMessageBox({}, true);
        EXPECT_NO_THROW(host.CreateControl(large));
        EXPECT_EQ(host.Resources().Controls, 1u);
    }
}

TEST(Reentry, AThrowingHandlerDuringAClickLetsTheLeftButtonGo) {
    tessel::Host host;
    tessel::Control c = Toolbar(host, true);
    c.On("ButtonDown", [](const tessel::Args&) { throw std::runtime_error("from the handler"); });
    EXPECT_THROW(host.Click(15, 15), std::runtime_error);
    c.On("ButtonDown", {});
    // With the button let go, the next move reports no held button.
    std::vector<std::int64_t> flags;
    c.On("ButtonMouseMove", [&](const tessel::Args& a) { flags.push_back(a.at(2).AsInteger()); });
    host.Move(55, 15);
    EXPECT_EQ(flags, std::vector<std::int64_t>{0});
}

TEST(Reentry, AHostDeletedInsideItsOwnHandlerEndsWhenTheCallReturns) {
    auto host = std::make_unique<tessel::Host>();
    tessel::Control c = Toolbar(*host);
    std::vector<std::string> log;
    tessel::Host* raw = host.get();
    LogEvents(c, log, [&](const std::string& name) {
        if (name == "ButtonDown") host.reset();
    });
    raw->Click(15, 15);  // the object is gone, its end waited for this call
    EXPECT_FALSE(c.Alive());
    EXPECT_EQ(log, (std::vector<std::string>{"ButtonGotFocus", "ButtonMouseMove", "ButtonDown"}));
    EXPECT_EQ(ErrorOf([&] { c.Call("Repaint"); }), "the control is destroyed (Repaint)");
    // The process is free for a new host.
    tessel::Host next;
    Toolbar(next);
}

TEST(Messages, AnUnknownEventIsAnUnknownName) {
    tessel::Host host;
    tessel::Control c = Toolbar(host);
    EXPECT_EQ(ErrorOf([&] { c.On("NoSuchEvent", [](const tessel::Args&) {}); }), "Unknown name: NoSuchEvent");
}

TEST(Limits, AHeadlessScreenTheGraphicsLayerCannotMakeIsRefused) {
    for (const auto& [w, h] : std::vector<std::pair<int, int>>{{16384, 16384}, {32767, 2049}, {8193, 8192}}) {
        tessel::HostOptions options;
        options.ScreenWidthPx = w;
        options.ScreenHeightPx = h;
        const std::string error = ErrorOf([&] { tessel::Host host(options); });
        EXPECT_NE(error.find("at most 67108864 pixels"), std::string::npos) << w << "x" << h << ": " << error;
    }
    tessel::HostOptions wide;
    wide.ScreenWidthPx = 32767;
    wide.ScreenHeightPx = 16;
    tessel::Host host(wide);
    EXPECT_EQ(host.ScreenWidthPx(), 32767);
    EXPECT_TRUE(host.Pixel(32766, 15).has_value());
}

TEST(Saving, ControlSaveNeverWritesOverWhatIsNotARegularFile) {
    char pattern[] = "/tmp/tessel-rules-XXXXXX";
    const std::string dir = mkdtemp(pattern);
    const std::string fifo = dir + "/pipe";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    tessel::Host host;
    tessel::Control c = Toolbar(host);
    for (const std::string& target : {fifo, dir}) {
        const std::string error = ErrorOf([&] { c.Save(target); });
        EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
    }
    struct stat info {};
    ASSERT_EQ(stat(fifo.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    c.Save(dir + "/saved.bag");
    unlink((dir + "/saved.bag").c_str());
    unlink(fifo.c_str());
    rmdir(dir.c_str());
}

}  // namespace
