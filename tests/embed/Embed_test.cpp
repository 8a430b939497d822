// The embedding API as a C++ host uses it: only the public header, only the
// shared library. Controls come from the real module file, loaded with dlopen.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <tessel/tessel.hpp>

namespace {

namespace fs = std::filesystem;

// A 24-bit bitmap file of stacked solid frames, top frame first.
void WriteStrip(const fs::path& path, int widthPx, int frameHeightPx, const std::vector<std::uint32_t>& frameColors) {
    // Writes the smallest header a 24-bit bitmap needs by hand, so the test leans on no bitmap
    // code but the control's own reader. The Toolbar strip of three 20 x 20 frames gives a height
    // of 60 and a file of 54 + 60 * 60 = 3654 bytes.
    const int heightPx = frameHeightPx * int(frameColors.size());
    // Bitmap rows are padded to a multiple of four bytes: 20 pixels take 60 bytes as they are,
    // while 21 would take 63 and be padded to 64.
    const int rowBytes = (widthPx * 3 + 3) & ~3;
    // 54 is the 14-byte file header plus the 40-byte info header. The zero fill matters: fields
    // not set below, such as the compression, must read as 0, which means plain uncompressed
    // pixels.
    std::vector<std::uint8_t> file(54 + std::size_t(rowBytes) * std::size_t(heightPx), 0);
    // Header fields are little-endian, so the low byte goes first whatever the byte order of the
    // machine.
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) file[at + std::size_t(i)] = std::uint8_t(v >> (8 * i));
    };
    file[0] = 'B';
    file[1] = 'M';
    put32(2, std::uint32_t(file.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, std::uint32_t(widthPx));
    // A positive height declares the rows bottom up, which the loop below relies on.
    put32(22, std::uint32_t(heightPx));
    // One plane and 24 bits a pixel are 16-bit fields; their high bytes stay 0 from the fill.
    file[26] = 1;
    file[28] = 24;
    // Here y counts rows in file order. With three frames of 20 rows, y = 0 picks (59 - 0) / 20 =
    // 2, the last colour, and y = 59 picks 0, the first.
    for (int y = 0; y < heightPx; ++y) {
        // Rows are stored bottom up.
        const std::uint32_t color = frameColors[std::size_t((heightPx - 1 - y) / frameHeightPx)];
        for (int x = 0; x < widthPx; ++x) {
            std::uint8_t* p = &file[54 + std::size_t(y) * std::size_t(rowBytes) + std::size_t(x) * 3];
            p[0] = std::uint8_t(color >> 16);  // blue
            p[1] = std::uint8_t(color >> 8);   // green
            p[2] = std::uint8_t(color);        // red
        }
    }
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
}

// Written as 0x00BBGGRR, the order Host::Pixel returns, so a pixel compares with them directly.
constexpr std::uint32_t Red = 0x0000FF, Green = 0x00FF00, Blue = 0xFF0000;

// RTLD_NOLOAD yields a handle only if the module is already in the process, so asking never loads
// it.
bool ModuleMapped() {
    void* handle = dlopen(TESSEL_OCX_PATH, RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr) return false;
    // The successful dlopen added a reference. Without giving it back, the probe itself would keep
    // the module mapped and the unload test could not pass.
    dlclose(handle);
    return true;
}

// Each test gets a directory and a registry path of its own, so nothing a test registers or writes
// carries over to the next.
class EmbedTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/tessel-embed-XXXXXX";
        Dir = mkdtemp(pattern);
        WriteStrip(Dir / "b.bmp", 20, 20, {Red, Green, Blue});
        Registry = (Dir / "registry.reg").string();
        setenv("TESSEL_REGISTRY", Registry.c_str(), 1);
    }
    void TearDown() override {
        // The locals of the test body, its host among them, are destroyed before TearDown runs, so
        // the variable and the files outlast their use.
        unsetenv("TESSEL_REGISTRY");
        fs::remove_all(Dir);
    }

    // A control at (10, 10) with one three-look button "B" at its corner.
    tessel::Control Toolbar(tessel::Host& host, tessel::ControlOptions options = {}) {
        // The options are a copy: a caller's ProgId or ModulePath is kept, while any position or
        // size it set is overwritten.
        options.X = 10;
        options.Y = 10;
        options.WidthPx = 100;
        options.HeightPx = 40;
        tessel::Control c = host.CreateControl(options);
        c.Set("bitmappath", Dir.string());  // names are found in any case
        // EXPECT and not ASSERT, because a fatal assertion returns nothing and this function must
        // return a control.
        EXPECT_TRUE(c.Call("StartForm", {"Main"}).IsEmpty()) << "StartForm returns nothing";
        EXPECT_EQ(c.Call("AddButton", {"B", "2,b.bmp,0,0"}).AsInteger(), 1);
        c.Call("EndForm");
        EXPECT_EQ(c.Call("OpenForm", {"Main"}).AsInteger(), 1);
        return c;
    }

    fs::path Dir;
    std::string Registry;
};

TEST_F(EmbedTest, AControlFromTheModuleShowsItsLooksAndFiresItsEvents) {
    tessel::Host host;
    tessel::Control c = Toolbar(host);
    std::vector<std::string> events;
    for (const char* name : {"ButtonDown", "ButtonUp", "ButtonPress"})
        c.On(name, [&events, name](const tessel::Args& a) { events.push_back(std::string(name) + " " + a.at(0).AsString()); });
    host.Idle();
    // Screen (15, 15) is (5, 5) within the button, since the control sits at (10, 10) with the
    // button at its corner.
    EXPECT_EQ(host.Pixel(15, 15), Red);  // frame 0 at rest
    host.Move(15, 15);
    EXPECT_EQ(host.Pixel(15, 15), Green);  // frame 1 under the pointer
    host.Down();
    EXPECT_EQ(host.Pixel(16, 16), Blue);  // frame 2 pressed (drawn one pixel down and right)
    host.Up();
    EXPECT_EQ(events, (std::vector<std::string>{"ButtonDown B", "ButtonUp B", "ButtonPress B"}));
    EXPECT_TRUE(ModuleMapped());

    const fs::path png = Dir / "screen.png";
    host.Snapshot(png.string());
    EXPECT_GT(fs::file_size(png), 0u);
}

TEST_F(EmbedTest, TheModuleIsUnloadedWithItsLastControlAndLoadsAgain) {
    {
        // The host lives in an inner block so that its destructor has run before the last check;
        // the control named again is left for it to destroy on purpose.
        tessel::Host host;
        tessel::Control a = Toolbar(host);
        tessel::Control b = Toolbar(host);
        host.Destroy(a);
        EXPECT_FALSE(a.Alive());
        EXPECT_TRUE(ModuleMapped()) << "b still holds the module";
        host.Destroy(b);
        EXPECT_FALSE(ModuleMapped());
        // Loading after a real unload must give a working control, not just a mapped file, hence
        // the pixel check that follows.
        tessel::Control again = Toolbar(host);
        EXPECT_TRUE(ModuleMapped());
        host.Idle();
        EXPECT_EQ(host.Pixel(15, 15), Red);
    }
    // The host's end destroyed the last control.
    EXPECT_FALSE(ModuleMapped());
}

TEST_F(EmbedTest, ByModulePathAndByRegisteredProgId) {
    // Registration comes first because the second control below is found by its ProgID alone.
    EXPECT_EQ(tessel::RegisterModule(TESSEL_OCX_PATH, true), 0);
    tessel::Host host;
    tessel::ControlOptions byPath;
    byPath.ModulePath = TESSEL_OCX_PATH;
    tessel::Control first = Toolbar(host, byPath);
    tessel::ControlOptions byProgId;
    byProgId.ProgId = "TESSEL.TesselCtrl.1";
    tessel::Control second = Toolbar(host, byProgId);
    // The two controls were reached by different routes, a path and a ProgID, yet must share one
    // class.
    EXPECT_EQ(first.ClassKey(), second.ClassKey()) << "one module, loaded once";
    EXPECT_EQ(second.Serial(), 2);
    std::vector<tessel::Enumeration> enums = host.Enumerations(byProgId);
    // Fatal, since enums[0] on an empty list would be undefined.
    ASSERT_FALSE(enums.empty());
    EXPECT_EQ(enums[0].Name, "enumLabelAlignHorz");
    host.Destroy(first);
    host.Destroy(second);
    EXPECT_EQ(tessel::RegisterModule(TESSEL_OCX_PATH, false), 0);
}

TEST_F(EmbedTest, ModulesThatCannotBeUsedGiveErrorsThatNameTheFault) {
    const fs::path text = Dir / "notes.txt";
    std::ofstream(text) << "not a module\n";
    const fs::path fifo = Dir / "pipe.ocx";
    // Opening a pipe for reading with no writer blocks, so the file's type has to be checked
    // before it is opened; otherwise this test would hang rather than fail.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // A genuine shared library that loads but lacks the entry point, which tells that fault apart
    // from a file that cannot be loaded at all.
    const std::string platformLibrary = (fs::path(TESSEL_OCX_PATH).parent_path() / "libtessel-platform.so.1").string();
    // Each case fills either the ProgID or the path, and Expected is a fragment of the message,
    // not all of it.
    struct Case {
        std::string ProgId, Path, Expected;
    } cases[] = {
        {"No.Such.1", "", "ProgID not registered: No.Such.1"},
        {"", (Dir / "missing.ocx").string(), "no module file"},
        {"", Dir.string(), "is not a regular file"},
        {"", fifo.string(), "is not a regular file"},
        {"", text.string(), "cannot load the module"},
        {"", platformLibrary, "is not a module: it has no DllGetClassObject"},
    };
    tessel::Host host;
    for (const Case& c : cases) {
        tessel::ControlOptions options;
        options.ProgId = c.ProgId;
        options.ModulePath = c.Path;
        try {
            host.CreateControl(options);
            // Not fatal, so the remaining cases are still tried.
            ADD_FAILURE() << "made a control from " << c.ProgId << c.Path;
        } catch (const tessel::Error& e) {
            EXPECT_NE(std::string(e.what()).find(c.Expected), std::string::npos) << e.what();
        }
    }
    EXPECT_THROW(tessel::RegisterModule(text.string(), true), tessel::Error);
}

TEST_F(EmbedTest, MisuseIsAnErrorThatSaysWhatHappened) {
    tessel::Host host;
    tessel::Control c = Toolbar(host);
    // Turns a call into its error text. A call that wrongly succeeds gives "no error", which then
    // shows in the failed comparison; an exception of another type escapes and fails the test.
    auto message = [](auto&& call) {
        try {
            call();
        } catch (const tessel::Error& e) {
            return std::string(e.what());
        }
        return std::string("no error");
    };
    EXPECT_EQ(message([&] { c.Call("Nope"); }), "Unknown name: Nope");
    EXPECT_NE(message([&] { c.Set("AddButton", 1); }).find("is a method"), std::string::npos);
    EXPECT_NE(message([&] { c.Call("AddButton", {"OnlyOne"}); }).find("AddButton"), std::string::npos);
    EXPECT_NE(message([&] { c.On("NoSuchEvent", [](const tessel::Args&) {}); }).find("NoSuchEvent"), std::string::npos);
    EXPECT_NE(message([&] { (void)tessel::Value(3).AsString(); }).find("integer"), std::string::npos);
    // The refused calls above left the control usable and its property as Toolbar set it.
    EXPECT_EQ(c.Get("BitmapPath").AsString(), Dir.string());
    host.Destroy(c);
    // The text in parentheses is the method or property that was asked for.
    EXPECT_EQ(message([&] { c.Call("Repaint"); }), "the control is destroyed (Repaint)");
    EXPECT_EQ(message([&] { c.Get("BackColor"); }), "the control is destroyed (BackColor)");
}

TEST_F(EmbedTest, AHandlersExceptionEndsTheStepAndReachesTheCaller) {
    tessel::Host host;
    tessel::Control c = Toolbar(host);
    int ups = 0;
    c.On("ButtonDown", [](const tessel::Args&) { throw std::runtime_error("from the handler"); });
    c.On("ButtonUp", [&ups](const tessel::Args&) { ++ups; });
    // EXPECT_THROW checks only the type, so the inner catch compares the text and rethrows for the
    // macro to see.
    EXPECT_THROW(
        {
            try {
                host.Click(15, 15);
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), "from the handler");
                throw;
            }
        },
        std::runtime_error);
    EXPECT_EQ(ups, 0) << "the click's release belongs to the step that ended";
    // An empty handler replaces the throwing one; otherwise the next click would throw as well.
    c.On("ButtonDown", {});
    host.Click(15, 15);
    // Exactly one: the second click's own release, with none arriving late from the click that was
    // cut short.
    EXPECT_EQ(ups, 1);
}

TEST_F(EmbedTest, AHandlerMayDestroyItsOwnControl) {
    tessel::Host host;
    tessel::Control c = Toolbar(host);
    // Destroying from inside a handler is deferred: the control still counts as alive here, and is
    // gone once Click has returned.
    c.On("ButtonDown", [&](const tessel::Args&) {
        host.Destroy(c);
        EXPECT_TRUE(c.Alive()) << "its code is still running";
    });
    host.Click(15, 15);
    EXPECT_FALSE(c.Alive());
    EXPECT_EQ(host.Pixel(15, 15), 0xC0C0C0u) << "the form shows where the control was";
}

TEST_F(EmbedTest, MessageBoxesReachTheHandler) {
    tessel::Host host;
    tessel::Control c = Toolbar(host);
    std::vector<std::string> seen;
    host.OnMessageBox([&](const std::string& text) {
        seen.push_back(text);
        return true;
    }, true);
    EXPECT_EQ(c.Call("SetButtonToolTip", {"Nobody", "x"}).AsInteger(), 0);
    // Fatal, because seen[0] is read next.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], "Button not defined: Nobody for SetButtonToolTip");
    // The host keeps its own list of messages, which must match what the handler was given.
    EXPECT_EQ(host.Messages(), seen);
}

}  // namespace
