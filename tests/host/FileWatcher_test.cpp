// The watcher of --watch: a save of a file it watches is a change; a save of
// any other file in the same folder, or of a file it no longer watches, is
// seen and passed over.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "host/FileWatcher.h"
#include "tests/host/HostTestSupport.h"

namespace {

bool PollUntil(const std::function<bool()>& condition) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

TEST(FileWatcher, OnlyAWatchedFileCountsAsAChange) {
    tessel::test::TempFolder dir;
    for (const char* name : {"toolbar.lua", "art.bmp", "notes.txt"}) tessel::test::WriteFile(dir / name, "1");
    tessel::Host host;
    host::FileWatcher watcher(host);
    ASSERT_TRUE(watcher.Working());

    struct Step {
        const char* What;
        std::vector<std::string> Watched;
        std::string Saved;
        bool Change;
    };
    const std::vector<Step> steps = {
        {"another file of the folder", {dir / "toolbar.lua", dir / "art.bmp"}, dir / "notes.txt", false},
        {"the script", {dir / "toolbar.lua", dir / "art.bmp"}, dir / "toolbar.lua", true},
        {"its art", {dir / "toolbar.lua", dir / "art.bmp"}, dir / "art.bmp", true},
        {"art the last run no longer opened", {dir / "toolbar.lua"}, dir / "art.bmp", false},
        {"a path spelt otherwise", {dir.Path + "/./toolbar.lua"}, dir / "toolbar.lua", true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.What);
        watcher.Watch(step.Watched);
        const std::uint64_t passed = watcher.EventsPassedOver();
        tessel::test::WriteFile(step.Saved, step.What);
        if (step.Change) {
            EXPECT_TRUE(PollUntil([&] { return watcher.TakeChange(); }));
            EXPECT_EQ(watcher.EventsPassedOver(), passed);
        } else {
            // The save's events were read and let pass: no change came of them.
            EXPECT_TRUE(PollUntil([&] { return watcher.EventsPassedOver() > passed; }));
            EXPECT_FALSE(watcher.TakeChange());
        }
    }
}

}  // namespace
