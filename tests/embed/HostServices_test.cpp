// What a library user expects around a host: messages to the application's
// logger, the version check, an explicit shutdown, the registry's place.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <tessel/tessel.hpp>

namespace {

namespace fs = std::filesystem;

// RTLD_NOLOAD makes dlopen give a handle only when the module is already in the process, so asking
// never loads it. A handle that is found still counts as one more reference; dlclose gives it
// back, or the probe itself would keep the module mapped after a shutdown.
bool ModuleMapped() {
    void* handle = dlopen(TESSEL_OCX_PATH, RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr) return false;
    dlclose(handle);
    return true;
}

// Each test gets a fresh directory of its own, so a registry file written by one test cannot be
// found by another.
class HostServicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A writable array, because mkdtemp replaces the X's in place.
        char pattern[] = "/tmp/tessel-services-XXXXXX";
        Dir = mkdtemp(pattern);
    }
    void TearDown() override { fs::remove_all(Dir); }
    fs::path Dir;
};

TEST_F(HostServicesTest, MessagesReachTheLoggerInsteadOfStandardError) {
    for (bool surface : {false, true}) {
        SCOPED_TRACE(surface ? "surface host" : "headless host");
        tessel::HostOptions options;
        options.Surface = surface;
        tessel::Host host(options);
        std::vector<std::pair<tessel::LogLevel, std::string>> lines;
        // lines goes out of scope before host does; OnLog({}) further down unbinds this handler
        // while lines still exists.
        host.OnLog([&](tessel::LogLevel level, const std::string& text) { lines.emplace_back(level, text); });
        tessel::Control c = host.CreateControl({});
        // Capturing starts after the control is made, so only what the calls below write counts.
        // GetCapturedStderr ends the capture, which must happen before the second one starts.
        testing::internal::CaptureStderr();
        c.Call("StartForm", {"Main"});
        c.Call("AddButton", {"B", "2,missing.bmp,0,0"});  // a usage error: a message box
        c.Call("AddButton", {"C", "2,missing.bmp,0,0"});  // the next one is latched, not shown
        host.Idle();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        // Two errors but one box: the second AddButton finds the latch closed. This is an ASSERT
        // because the loop below reads Messages()[0].
        ASSERT_EQ(host.Messages().size(), 1u);
        bool box = false;
        int errors = 0;
        for (const auto& [level, text] : lines) {
            if (level == tessel::LogLevel::Info && text == "message box: " + host.Messages()[0]) box = true;
            if (level == tessel::LogLevel::Error) {
                ++errors;
                EXPECT_NE(text.find("AddButton"), std::string::npos) << text;
            }
        }
        EXPECT_TRUE(box) << "the box's text at Info";
        EXPECT_EQ(errors, 2) << "each error the control reports, shown or not";

        // Unbound, standard error has them again.
        host.OnLog({});
        testing::internal::CaptureStderr();
        // Opens the error latch again; without it D's error would show no box and there would be
        // no "message box: " line to find.
        c.Call("ResetControl");
        c.Call("StartForm", {"Two"});
        c.Call("AddButton", {"D", "2,missing.bmp,0,0"});
        EXPECT_NE(testing::internal::GetCapturedStderr().find("message box: "), std::string::npos);
    }
}

// A host that lives long keeps only the latest texts: a thousand at most, and
// no more than 256 KiB of them, the oldest dropped first and the newest kept
// whole. Each reset opens the control's error latch for one more box.
TEST_F(HostServicesTest, MessagesKeepOnlyTheLatestTexts) {
    tessel::Host host;
    host.OnMessageBox([](const std::string&) { return false; }, true);
    tessel::Control c = host.CreateControl({});
    // An undefined button is the error, and its name becomes part of the box's text, so a caller
    // chooses both the mark and the length of each text.
    auto box = [&](const std::string& name) {
        c.Call("ResetControl");
        c.Call("SetButtonToolTip", {name, "x"});
    };
    // With 1005 texts and room for 1000, B1 to B5 are dropped and B6 is the oldest left.
    for (int i = 1; i <= 1005; ++i) box("B" + std::to_string(i));
    std::vector<std::string> kept = host.Messages();
    ASSERT_EQ(kept.size(), 1000u);
    EXPECT_EQ(kept.front(), "Button not defined: B6 for SetButtonToolTip");
    EXPECT_EQ(kept.back(), "Button not defined: B1005 for SetButtonToolTip");

    const std::string wide(100 * 1024, 'w');
    // Two of these texts come to a little over 200 KiB and fit; the third makes over 300 KiB, so
    // the short texts and then the one tagged 1 go. The tags tell which were dropped.
    for (char tag : {'1', '2', '3'}) box(tag + wide);
    kept = host.Messages();
    ASSERT_EQ(kept.size(), 2u) << "three texts of 100 KiB pass the 256 KiB";
    EXPECT_EQ(kept[0], "Button not defined: 2" + wide + " for SetButtonToolTip");
    // Longer than the whole 256 KiB by itself, so everything older goes and only the rule that the
    // newest is kept whole saves it.
    const std::string huge(300 * 1024, 'h');
    box(huge);
    kept = host.Messages();
    ASSERT_EQ(kept.size(), 1u) << "the newest stays, alone, whatever its length";
    EXPECT_EQ(kept[0], "Button not defined: " + huge + " for SetButtonToolTip");
}

TEST_F(HostServicesTest, AHeaderOfAnotherMajorVersionIsRefused) {
    EXPECT_EQ(tessel::VersionMajor(), TESSEL_VERSION_MAJOR);
    EXPECT_EQ(std::string(tessel::Version()), TESSEL_VERSION_STRING);
    tessel::HostOptions options;
    // Stands in for a program compiled against the header of the next major version.
    options.HeaderVersionMajor = TESSEL_VERSION_MAJOR + 1;
    try {
        tessel::Host host(options);
        FAIL() << "a header of another major version";
    } catch (const tessel::Error& e) {
        EXPECT_NE(std::string(e.what()).find(TESSEL_VERSION_STRING), std::string::npos) << e.what();
    }
    // Only one host may be open in a process, so this would throw if the refused one still held
    // the place.
    tessel::Host fine;  // nothing was left behind
    EXPECT_TRUE(fine.Headless());
}

TEST_F(HostServicesTest, ShutdownFreesEverythingAndLaterCallsThrow) {
    tessel::HostOptions options;
    options.Surface = true;
    tessel::Host host(options);
    tessel::Control c = host.CreateControl({});
    tessel::Surface surface = c.Surface();
    std::uint32_t bitmap = 0;
    {
        // Refused inside a handler, and nothing happens.
        c.Call("StartForm", {"Main"});
        bool refused = false;
        // The box is shown in the middle of the AddButton call below, so Shutdown is tried while
        // the host is still running a call. Catching the error here keeps it from ending that
        // call.
        host.OnMessageBox([&](const std::string&) {
            try {
                host.Shutdown();
            } catch (const tessel::Error&) {
                refused = true;
            }
            return true;
        }, true);
        c.Call("AddButton", {"B", "2,missing.bmp,0,0"});
        EXPECT_TRUE(refused);
        EXPECT_TRUE(c.Alive());
    }
    (void)bitmap;
    // Checked before the shutdown too, since otherwise the check after it would also pass for a
    // module that was never mapped.
    EXPECT_TRUE(ModuleMapped());
    host.Shutdown();
    EXPECT_FALSE(ModuleMapped()) << "the module is unloaded";
    // The control and surface objects outlive what they refer to: Alive answers false, while the
    // other calls throw.
    EXPECT_FALSE(c.Alive());
    EXPECT_FALSE(surface.Alive());
    EXPECT_THROW(surface.Read(), tessel::Error);
    EXPECT_THROW(c.Call("Repaint"), tessel::Error);
    for (const auto& call : std::vector<std::function<void()>>{
             [&] { host.CreateControl({}); }, [&] { host.Idle(); }, [&] { host.Move(1, 1); },
             [&] { host.RunTimers(); }, [&] { host.Wait(1); }, [&] { host.OnLog({}); }}) {
        try {
            call();
            // ADD_FAILURE, unlike FAIL, does not leave the test, so the remaining calls are still
            // tried.
            ADD_FAILURE() << "a call after Shutdown went through";
        } catch (const tessel::Error& e) {
            EXPECT_STREQ(e.what(), "the host is shut down");
        }
    }
    host.Shutdown();  // a second time changes nothing
    // A new host may be made now, and the old one's end leaves it alone.
    tessel::Host next;
    tessel::ControlOptions small;
    small.WidthPx = 40;
    small.HeightPx = 20;
    tessel::Control d = next.CreateControl(small);
    EXPECT_TRUE(d.Alive());
}

TEST_F(HostServicesTest, TheRegistryIsWhereTheHostSaysIt) {
    const std::string elsewhere = (Dir / "env.reg").string();
    // Set before the first host is made, so that host has both places to choose from and
    // RegistryPath must win.
    setenv("TESSEL_REGISTRY", elsewhere.c_str(), 1);
    const fs::path chosen = Dir / "chosen" / "registry.reg";
    {
        tessel::HostOptions options;
        options.RegistryPath = chosen.string();
        tessel::Host host(options);
        // The registration goes to the chosen file, and the environment's file is not even
        // created.
        EXPECT_EQ(tessel::RegisterModule(TESSEL_OCX_PATH, true), 0);
        EXPECT_TRUE(fs::exists(chosen));
        EXPECT_FALSE(fs::exists(elsewhere));
        tessel::ControlOptions byProgId;
        // Creating by ProgId succeeds only if the class is found in the registry just written.
        byProgId.ProgId = "TESSEL.TesselCtrl.1";
        EXPECT_TRUE(host.CreateControl(byProgId).Alive());
    }
    {
        // Without it the environment's registry holds no such class.
        tessel::Host host;
        tessel::ControlOptions byProgId;
        byProgId.ProgId = "TESSEL.TesselCtrl.1";
        EXPECT_THROW(host.CreateControl(byProgId), tessel::Error);
    }
    // The environment belongs to the whole process; left set, later tests would be pointed into a
    // directory that TearDown has removed.
    unsetenv("TESSEL_REGISTRY");
}

}  // namespace
