// The desktop as a toolbar author uses it every day, on a real X display: a
// form that fits its controls and is named after the script, the toolbar shown
// twice as large pixel for pixel with the pointer mapped back, a window that
// rests without using the processor or threads of its own, and --watch running
// the script again when it or its art changes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "Program.h"
#include "DisplaySuite.h"

using namespace desktop_test;

namespace {

const std::string Tessel = std::string(TESSEL_BINARY_DIR) + "/bin/tessel";
const std::string Art = std::string(TESSEL_BINARY_DIR) + "/examples-art";
const std::string Player = std::string(TESSEL_SOURCE_DIR) + "/examples/player.lua";
const std::string Here = std::string(TESSEL_SOURCE_DIR) + "/tests/host_desktop";

std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t found = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++found;
    return found;
}

void WriteFile(const std::filesystem::path& path, const std::string& text) {
    // Written beside and renamed over, as editors save.
    const std::filesystem::path temporary = path.string() + ".new";
    std::ofstream(temporary) << text;
    std::filesystem::rename(temporary, path);
}

// The processor time a process has used, in clock ticks.
long CpuTicks(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The fields after the command's name, which is in parentheses.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    long user = 0;
    long system = 0;
    for (int i = 3; fields >> field; ++i) {
        if (i == 14) user = std::stol(field);
        if (i == 15) {
            system = std::stol(field);
            break;
        }
    }
    return user + system;
}

std::size_t ThreadCount(pid_t pid) {
    std::size_t threads = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task")) {
        (void)entry;
        ++threads;
    }
    return threads;
}

class EverydayDesktop : public DisplaySuite<1024, 768> {
protected:
    void SetUp() override {
        DisplaySuite::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(std::filesystem::exists(Art + "/player.rg")) << "the examples' art is not built in " << Art;
        Dir = std::filesystem::temp_directory_path() / ("tessel-everyday-" + std::to_string(getpid()));
        std::filesystem::remove_all(Dir);
        std::filesystem::create_directories(Dir);
        RunTool("xdotool mousemove 2 2");
    }
    void TearDown() override { std::filesystem::remove_all(Dir); }

    std::string In(const std::string& name) const { return (Dir / name).string(); }

    bool Shot(Screenshot* shot) {
        std::string why;
        return TakeScreenshot(shot, &why);
    }

    std::filesystem::path Dir;
};

TEST_F(EverydayDesktop, TheWindowsKeysMoveTheFocusAndClick) {
    WriteFile(In("keys.lua"), R"(
        host.form { x = 40, y = 40, width = 120, height = 40, title = "keys" }
        local c = host.control { x = 0, y = 0, width = 120, height = 40 }
        c:StartForm("Main")
        c:AddButton("Open", "0,,10,10,20,20")
        c:AddButton("Save", "0,,40,10,20,20")
        c:EndForm()
        c:OpenForm("Main")
        c.ButtonPress = function(name) print("pressed " .. name) io.stdout:flush() end
    )");
    Program run;
    ASSERT_TRUE(run.Start({Tessel, "run", In("keys.lua")}, In("keys.out"), In("keys.err")));
    WindowGeometry form;
    ASSERT_TRUE(PollUntil([&] { return FindWindowNamed("^keys$", &form); })) << run.Errors();
    // With no window manager the keys go to the window under the pointer.
    RunTool("xdotool mousemove " + std::to_string(form.X + 100) + " " + std::to_string(form.Y + 35));
    RunTool("xdotool key Tab Right space");
    EXPECT_TRUE(PollUntil([&] { return run.Output().find("pressed Save") != std::string::npos; })) << run.Output();
    // The ring shows one pixel inside Save, dotted, over the form's grey.
    Screenshot shot;
    EXPECT_TRUE(PollUntil([&] { return Shot(&shot) && shot.At(form.X + 41, form.Y + 11) == RGB(0, 0, 0); }));
    EXPECT_EQ(run.Output().find("pressed Open"), std::string::npos) << run.Output();
    std::string why;
    ASSERT_TRUE(RequestClose(form.Id, &why)) << why;
    EXPECT_EQ(run.Wait(20000), 0) << run.Errors();
}

TEST_F(EverydayDesktop, AnUnplacedFormFitsItsControlsAsTheyComeAndIsNamedAfterTheScript) {
    // The second control comes after the first was shown: the form grows to
    // the box of both, without a margin; its corner is the box's corner.
    WriteFile(In("fit.lua"), R"(
        host.control { x = 16, y = 8, width = 100, height = 40 }
        host.wait(50)
        host.control { x = 40, y = 60, width = 120, height = 30 }
    )");
    Program run;
    ASSERT_TRUE(run.Start({Tessel, "run", In("fit.lua")}, In("fit.out"), In("fit.err")));
    WindowGeometry form;
    ASSERT_TRUE(PollUntil([&] { return FindWindowNamed("^fit\\.lua$", &form); })) << run.Errors();
    ASSERT_TRUE(PollUntil([&] {
        FindWindowNamed("^fit\\.lua$", &form);
        return form.WidthPx == 160 - 16 && form.HeightPx == 90 - 8;
    })) << form.WidthPx << " x " << form.HeightPx << "; " << run.Errors();
    // The part of the box that no control covers shows the form.
    Screenshot shot;
    EXPECT_TRUE(PollUntil([&] { return Shot(&shot) && shot.At(form.X + form.WidthPx - 1, form.Y) == RGB(192, 192, 192); }));
    std::string why;
    ASSERT_TRUE(RequestClose(form.Id, &why)) << why;
    EXPECT_EQ(run.Wait(20000), 0) << run.Errors();
}

TEST_F(EverydayDesktop, AtScaleTwoTheScreenIsTheHeadlessPictureEnlargedAndThePointerMapsBack) {
    {
        Program reference;
        ASSERT_TRUE(reference.Start({Tessel, "run", "--headless", "--scale", "2", "--screen", "512x384",
                                     Here + "/reference.lua", Art, Player, Dir.string()},
                                    In("reference.out"), In("reference.err")));
        ASSERT_EQ(reference.Wait(60000), 0) << reference.Errors();
    }
    Screenshot initial;
    Screenshot tooltip;
    std::string why;
    ASSERT_TRUE(ReadPng(In("initial.png"), &initial, &why)) << why;
    ASSERT_TRUE(ReadPng(In("tooltip.png"), &tooltip, &why)) << why;
    ASSERT_EQ(initial.WidthPx, 1024) << "the headless picture is not enlarged";

    Program player;
    ASSERT_TRUE(player.Start({Tessel, "run", "--scale", "2", Player, Art}, In("player.out"), In("player.err")));
    WindowGeometry form;
    ASSERT_TRUE(PollUntil([&] { return FindWindowNamed("^Tessel media player$", &form); })) << player.Errors();
    EXPECT_EQ(form.WidthPx, 2 * 320);
    EXPECT_EQ(form.HeightPx, 2 * 64);
    // Headless the control's corner is at (16, 16), enlarged (32, 32).
    const int dx = form.X - 32;
    const int dy = form.Y - 32;
    const RECT control{32, 32, 32 + 640, 32 + 128};
    std::string difference;
    Screenshot shot;
    EXPECT_TRUE(PollUntil([&] {
        difference = Shot(&shot) ? Differences(shot, initial, control, dx, dy) : "no screenshot";
        return difference.empty();
    })) << difference;

    // Play's middle is at (32, 32) in the control: (64, 64) on the real screen.
    RunTool("xdotool mousemove " + std::to_string(form.X + 64) + " " + std::to_string(form.Y + 64));
    ASSERT_TRUE(PollUntil([&] { return player.Output().find("ButtonGotFocus Play") != std::string::npos; }))
        << player.Output();
    // The tooltip: a window of its own where the headless one is, enlarged.
    WindowGeometry tip;
    ASSERT_TRUE(PollUntil([&] {
        for (const WindowGeometry& w : ShownWindows()) {
            if (w.Id == form.Id || w.WidthPx >= 400 || w.HeightPx >= 100) continue;
            tip = w;
            return true;
        }
        return false;
    })) << "no tooltip window";
    EXPECT_EQ(tip.X, form.X + 2 * (48 - 16));
    EXPECT_EQ(tip.Y, form.Y + 2 * (24 + 48 + 5 - 16));
    const RECT tipRect{tip.X - dx, tip.Y - dy, tip.X - dx + tip.WidthPx, tip.Y - dy + tip.HeightPx};
    EXPECT_TRUE(PollUntil([&] {
        difference = Shot(&shot) ? Differences(shot, tooltip, tipRect, dx, dy) : "no screenshot";
        return difference.empty();
    })) << "tooltip: " << difference;

    // A click at the scaled place of Pause reaches Pause.
    RunTool("xdotool mousemove " + std::to_string(form.X + 2 * 84) + " " + std::to_string(form.Y + 2 * 32) +
            " click 1");
    EXPECT_TRUE(PollUntil([&] { return player.Output().find("ButtonPress Pause") != std::string::npos; }))
        << player.Output() << player.Errors();
    ASSERT_TRUE(RequestClose(form.Id, &why)) << why;
    EXPECT_EQ(player.Wait(20000), 0) << player.Errors();
}

TEST_F(EverydayDesktop, AtRestTheWindowUsesNoProcessorAndNoThreadOfItsOwn) {
    Program player;
    ASSERT_TRUE(player.Start({Tessel, "run", Player, Art}, In("player.out"), In("player.err")));
    WindowGeometry form;
    ASSERT_TRUE(PollUntil([&] { return FindWindowNamed("^Tessel media player$", &form); })) << player.Errors();
    Screenshot shot;
    // Eject's red ring shows: the toolbar is up.
    ASSERT_TRUE(PollUntil([&] { return Shot(&shot) && shot.At(form.X + 290 - 16, form.Y + 48 - 16) == RGB(162, 65, 65); }));
    // Settled: its processor time stays the same over ten polls in a row,
    // however long the start took on a busy machine.
    const pid_t pid = player.ProcessId();
    long last = -1;
    int quiet = 0;
    ASSERT_TRUE(PollUntil([&] {
        const long now = CpuTicks(pid);
        quiet = now == last ? quiet + 1 : 0;
        last = now;
        return quiet >= 10;
    }));
    EXPECT_EQ(ThreadCount(pid), 1u);
    // Then watched for three seconds: the span is what is measured, no wait
    // for something to happen.
    const long before = CpuTicks(pid);
    sleep(3);
    const long after = CpuTicks(pid);
    // Nothing at all, but for a clock tick that a last event may have begun.
    EXPECT_LE(after - before, 1) << "the resting window used " << (after - before) << " ticks in 3 s";
    std::string why;
    ASSERT_TRUE(RequestClose(form.Id, &why)) << why;
    EXPECT_EQ(player.Wait(20000), 0) << player.Errors();
}

TEST_F(EverydayDesktop, WatchRunsTheScriptAgainOnAChangedStripOrScriptAndSurvivesAnError) {
    // The player's art in a folder of the test's, with its own bundle.
    const std::filesystem::path art = Dir / "art";
    std::filesystem::create_directories(art);
    std::filesystem::copy_file(Art + "/player.rg", art / "player.rg");
    const std::string script = In("watch.lua");
    const auto version = [&](const std::string& name, const std::string& extra) {
        WriteFile(script, "PLAYER_ART = arg[1]\nPLAYER_QUIET = true\ndofile(arg[2])\nprint('run " + name + "')\n" +
                              extra);
    };
    version("a", "");
    Program watch;
    ASSERT_TRUE(watch.Start({Tessel, "run", "--watch", script, art.string(), Player}, In("watch.out"),
                            In("watch.err")));
    WindowGeometry form;
    ASSERT_TRUE(PollUntil([&] { return FindWindowNamed("^Tessel media player$", &form); })) << watch.Errors();
    ASSERT_TRUE(PollUntil([&] { return watch.Output().find("run a") != std::string::npos; }));
    // Play's picture, above its label, in the control at the form's corner.
    const RECT play{form.X + 8, form.Y + 8, form.X + 56, form.Y + 40};
    Screenshot shot;
    ASSERT_TRUE(PollUntil([&] { return Shot(&shot) && shot.At(form.X + 290 - 16, form.Y + 48 - 16) == RGB(162, 65, 65); }));
    const Screenshot before = shot;

    // A changed strip: the bundle now holds Stop's picture under Play's name.
    {
        const std::filesystem::path swap = Dir / "swap";
        std::filesystem::create_directories(swap);
        std::filesystem::copy_file(Art + "/stop.bmp", swap / "play.bmp");
        std::vector<std::string> args{Tessel, "bundle", "create", (art / "new.rg").string(), (swap / "play.bmp").string()};
        for (const char* name : {"pause.bmp", "stop.bmp", "repeat.bmp", "eject.bmp", "wallpaper.bmp"})
            args.push_back(Art + "/" + name);
        Program bundle;
        ASSERT_TRUE(bundle.Start(args, In("bundle.out"), In("bundle.err")));
        ASSERT_EQ(bundle.Wait(20000), 0) << bundle.Errors();
        std::filesystem::rename(art / "new.rg", art / "player.rg");
    }
    ASSERT_TRUE(PollUntil([&] { return Count(watch.Output(), "run a") == 2; })) << watch.Output() << watch.Errors();
    EXPECT_TRUE(PollUntil([&] { return Shot(&shot) && !Differences(shot, before, play, 0, 0).empty(); }))
        << "Play still shows its old picture";

    // A changed script runs, in the same window.
    version("b", "");
    ASSERT_TRUE(PollUntil([&] { return watch.Output().find("run b") != std::string::npos; })) << watch.Errors();
    WindowGeometry same;
    ASSERT_TRUE(PollUntil([&] { return FindWindowNamed("^Tessel media player$", &same); }));
    EXPECT_EQ(same.Id, form.Id);
    EXPECT_EQ(same.X, form.X);
    EXPECT_EQ(same.Y, form.Y);

    // A script with an error: the error in the title and on standard error,
    // the last good toolbar still there.
    version("c", "error('broken on purpose')\n");
    WindowGeometry broken;
    ASSERT_TRUE(PollUntil([&] { return FindWindowNamed("^watch\\.lua \\(error: .*broken on purpose", &broken); }))
        << watch.Errors();
    EXPECT_NE(watch.Errors().find("broken on purpose"), std::string::npos) << watch.Errors();
    ASSERT_TRUE(Shot(&shot));
    EXPECT_EQ(shot.At(form.X + 290 - 16, form.Y + 48 - 16), RGB(162, 65, 65)) << "the toolbar went with the error";

    // Fixed again: the toolbar is made anew and the title is the script's again.
    version("d", "");
    ASSERT_TRUE(PollUntil([&] { return watch.Output().find("run d") != std::string::npos; })) << watch.Errors();
    EXPECT_TRUE(PollUntil([&] { return FindWindowNamed("^Tessel media player$", &same); }));
    std::string why;
    ASSERT_TRUE(RequestClose(same.Id, &why)) << why;
    EXPECT_EQ(watch.Wait(20000), 0) << watch.Errors();
}

TEST_F(EverydayDesktop, WatchKeepsTheToolbarAfterAHandlerErrorAndClosesAMessageBoxOnAChange) {
    const std::string script = In("h.lua");
    const auto version = [&](const std::string& name, const std::string& extra) {
        WriteFile(script, "local c = host.control { x = 0, y = 0, width = 120, height = 60 }\n"
                          "c.BitmapPath = arg[1]\n"
                          "c:StartForm('Main')\n"
                          "c:AddButton('Play', '2,play.bmp,60,6')\n"
                          "c:OpenForm('Main')\n"
                          "c.ButtonGotFocus = function() error('handler broke on purpose') end\n"
                          "print('run " + name + "')\n" + extra);
    };
    version("a", "");
    Program watch;
    ASSERT_TRUE(watch.Start({Tessel, "run", "--watch", script, Art}, In("h.out"), In("h.err")));
    WindowGeometry form;
    ASSERT_TRUE(PollUntil([&] { return FindWindowNamed("^h\\.lua$", &form); })) << watch.Errors();
    ASSERT_TRUE(PollUntil([&] { return watch.Output().find("run a") != std::string::npos; }));
    ASSERT_TRUE(PollUntil([&] {
        FindWindowNamed("^h\\.lua$", &form);
        return form.WidthPx == 120 && form.HeightPx == 60;
    }));

    // The pointer enters Play: its handler fails. The error is in the title
    // and on standard error, once; the toolbar stays as it was.
    const int playX = form.X + 70, playY = form.Y + 20;
    Screenshot shot;
    ASSERT_TRUE(Shot(&shot));
    const COLORREF resting = shot.At(playX, playY);
    RunTool("xdotool mousemove " + std::to_string(playX) + " " + std::to_string(playY));
    WindowGeometry broken;
    ASSERT_TRUE(PollUntil([&] { return FindWindowNamed("^h\\.lua \\(error: .*handler broke on purpose", &broken); }))
        << watch.Errors();
    RunTool("xdotool mousemove 2 2");
    ASSERT_TRUE(PollUntil([&] { return Shot(&shot) && shot.At(playX, playY) == resting; }));
    // Entered again: once Play shows its hover look, the control has handled
    // the move, and a handler still bound would have failed again by then.
    RunTool("xdotool mousemove " + std::to_string(playX) + " " + std::to_string(playY));
    ASSERT_TRUE(PollUntil([&] { return Shot(&shot) && shot.At(playX, playY) != resting; }));
    EXPECT_EQ(Count(watch.Errors(), "handler broke on purpose"), 1u) << watch.Errors();
    EXPECT_EQ(broken.Id, form.Id);
    EXPECT_EQ(broken.WidthPx, 120);
    EXPECT_EQ(broken.HeightPx, 60);
    RunTool("xdotool mousemove 2 2");

    // The next save runs again; a message box it opens closes by itself at
    // the save after that, and that run goes on.
    version("b", "c:OpenForm('Nowhere')\nprint('after the box')\n");
    WindowGeometry box;
    ASSERT_TRUE(PollUntil([&] { return FindWindowNamed("^Tessel$", &box); })) << watch.Errors();
    EXPECT_EQ(watch.Output().find("after the box"), std::string::npos);
    version("c", "");
    ASSERT_TRUE(PollUntil([&] { return watch.Output().find("run c") != std::string::npos; })) << watch.Errors();
    EXPECT_TRUE(PollUntil([&] { return !FindWindowNamed("^Tessel$", &box); }));
    EXPECT_TRUE(PollUntil([&] { return FindWindowNamed("^h\\.lua$", &form); }));
    std::string why;
    ASSERT_TRUE(RequestClose(form.Id, &why)) << why;
    EXPECT_EQ(watch.Wait(20000), 0) << watch.Errors();
}

TEST_F(EverydayDesktop, PreviewWatchShowsTheSheetAndDrawsItAgainOnASave) {
    const std::string script = In("p.lua");
    const auto version = [&](int buttons) {
        std::string text = "local c = host.control { x = 0, y = 0, width = 240, height = 60 }\n"
                           "c.BitmapPath = arg[1]\nc:StartForm('Main')\n";
        for (int i = 0; i < buttons; ++i)
            text += "c:AddButton('B" + std::to_string(i) + "', '2,next.bmp," + std::to_string(i * 70) + ",0')\n";
        WriteFile(script, text + "c:OpenForm('Main')\n");
    };
    version(1);
    Program preview;
    ASSERT_TRUE(preview.Start({Tessel, "preview", "--watch", script, Art}, In("p.out"), In("p.err")));
    WindowGeometry sheet;
    ASSERT_TRUE(PollUntil([&] { return FindWindowNamed("^preview: p\\.lua$", &sheet) && sheet.HeightPx > 60; }))
        << preview.Errors();
    const int firstHeight = sheet.HeightPx;
    // The sheet on show: the paper's grey, and next.bmp's resting frame.
    Screenshot shot;
    ASSERT_TRUE(PollUntil([&] { return Shot(&shot) && shot.At(sheet.X + 2, sheet.Y + 2) == RGB(0xF4, 0xF4, 0xF4); }));

    // Two more buttons: the sheet grows by their rows, in the same window.
    version(3);
    WindowGeometry grown;
    ASSERT_TRUE(PollUntil([&] { return FindWindowNamed("^preview: p\\.lua$", &grown) && grown.HeightPx > firstHeight; }))
        << preview.Errors();
    EXPECT_EQ(grown.Id, sheet.Id);
    std::string why;
    ASSERT_TRUE(RequestClose(grown.Id, &why)) << why;
    EXPECT_EQ(preview.Wait(20000), 0) << preview.Errors();
}

}  // namespace
