// Values across the C++ API as a host passes them: colours up to 0xFFFFFFFF,
// numbers too large for their parameter, pictures shared and freed, and
// modules named by paths of every spelling.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <tessel/tessel.hpp>

namespace {

namespace fs = std::filesystem;

// Turns the outcome of a call into a number the tests can compare: the code carried by a thrown
// tessel::Error, or 0 when the call returns. Any other exception passes through and fails the
// test.
std::int32_t CodeOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const tessel::Error& e) {
        return e.Code();
    }
    return 0;
}

TEST(Colours, AllOnesComesBackAsItWasGiven) {
    tessel::Host host;
    tessel::Control c = host.CreateControl({});
    for (const char* property : {"BackColor", "ForeColor", "LabelForeColor", "LabelShadowColor",
                                 "BorderHighlightColor", "BorderShadowColor"}) {
        // The value is read back as a 64-bit number, so a sign-extended colour would show up as -1
        // instead of 4294967295.
        c.Set(property, 0xFFFFFFFFu);
        EXPECT_EQ(c.Get(property).AsInteger(), 0xFFFFFFFFll) << property;
        c.Set(property, 0x80000005u);  // a system colour
        EXPECT_EQ(c.Get(property).AsInteger(), 0x80000005ll) << property;
    }
}

TEST(Numbers, OneTooLargeForItsParameterIsATypeError) {
    tessel::Host host;
    host.OnMessageBox({}, true);
    tessel::Control c = host.CreateControl({});
    c.Call("StartForm", {"Main"});
    c.Call("AddButton", {"A", "0,,0,0,10,10"});
    // The literal does not fit a signed 32-bit integer, so the cast makes it the negative number
    // that Code() is compared with.
    constexpr std::int32_t Overflow = std::int32_t(0x8002000A);  // DISP_E_OVERFLOW
    // The oversized values would look harmless if their high bits were merely cut off: 70000 would
    // become 4464, -40000 would become 25536 and 2^32 + 1 would become 1. The edge cases must pass
    // with code 0. The lowest long is written as a subtraction because 2147483648 does not fit an
    // int.
    const struct {
        const char* Case;
        std::function<void()> Call;
        std::int32_t Code;
    } cases[] = {
        {"a short given 70000", [&] { c.Call("SetButtonState", {"A", 70000, true}); }, Overflow},
        {"a short given -40000", [&] { c.Call("SetButtonState", {"A", -40000, true}); }, Overflow},
        {"a long given 2^32 + 1", [&] { c.Call("SetButtonXY", {"A", 4294967297ll, 1}); }, Overflow},
        {"a short at its edge", [&] { c.Call("SetButtonState", {"A", 32767, true}); }, 0},
        {"a long at its edge", [&] { c.Call("SetButtonXY", {"A", -2147483647 - 1, 1}); }, 0},
    };
    for (const auto& k : cases) EXPECT_EQ(CodeOf(k.Call), k.Code) << k.Case;
}

TEST(Pictures, APictureIsFreedAtItsLastRelease) {
    char pattern[] = "/tmp/tessel-values-XXXXXX";
    const fs::path dir = mkdtemp(pattern);
    // A 2 x 2 24-bit bitmap file.
    std::vector<unsigned char> bmp = {'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 2, 0, 0, 0, 2, 0,
                                      0, 0, 1, 0, 24, 0};
    // Each row is 2 x 3 = 6 bytes, padded to 8, so two rows after the 54-byte header make 70. The
    // zeros fill the remaining header fields and the pixels.
    bmp.resize(70, 0);
    // The temporary stream closes at the end of this statement, so the file is complete before it
    // is loaded.
    std::ofstream(dir / "p.bmp", std::ios::binary).write(reinterpret_cast<const char*>(bmp.data()), std::streamsize(bmp.size()));

    tessel::Host host;
    tessel::Control c = host.CreateControl({});
    // Counted after the control exists, so later differences come from the picture alone.
    const std::size_t before = host.Resources().GdiObjects;
    {
        tessel::Picture picture = host.LoadPicture((dir / "p.bmp").string());
        // Copying shares the one bitmap: the count rises by one, not two.
        tessel::Picture copy = picture;
        EXPECT_EQ(host.Resources().GdiObjects, before + 1);
        c.Set("CustomBitmap", copy);
    }
    EXPECT_EQ(host.Resources().GdiObjects, before + 1) << "the control still holds it";
    c.Set("CustomBitmap", tessel::Picture());
    EXPECT_EQ(host.Resources().GdiObjects, before) << "the last release freed it";
    fs::remove_all(dir);
}

// RTLD_NOLOAD yields a handle only if the module is already mapped. That handle adds a reference,
// which dlclose gives back, so the check itself does not keep the module loaded.
bool ModuleMapped() {
    void* handle = dlopen(TESSEL_OCX_PATH, RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr) return false;
    dlclose(handle);
    return true;
}

TEST(Modules, ARelativeOrLinkedPathLoadsUnloadsAndLoadsAgain) {
    const fs::path module = TESSEL_OCX_PATH;
    char pattern[] = "/tmp/tessel-values-XXXXXX";
    const fs::path dir = mkdtemp(pattern);
    fs::create_symlink(module, dir / "linked.ocx");
    const fs::path saved = fs::current_path();
    // From the module's own folder the relative path is a bare file name, which dlopen by itself
    // would look up in the library search path, not in the current folder.
    fs::current_path(module.parent_path());
    const std::string relative = fs::relative(module, fs::current_path()).string();
    const std::vector<std::string> paths = {relative, "./" + relative, (dir / "linked.ocx").string(),
                                            fs::relative(dir / "linked.ocx").string()};
    {
        tessel::Host host;
        for (const std::string& path : paths) {
            SCOPED_TRACE(path);
            tessel::ControlOptions options;
            options.ModulePath = path;
            // The second round loads the module again after a complete unload.
            for (int round = 0; round < 2; ++round) {
                tessel::Control c = host.CreateControl(options);
                EXPECT_TRUE(ModuleMapped());
                c.Set("BackColor", 0x123456);
                EXPECT_EQ(c.Get("BackColor").AsInteger(), 0x123456);
                host.Destroy(c);
                EXPECT_FALSE(ModuleMapped()) << "unloaded with its last control";
            }
        }
    }
    // The working folder belongs to the whole process, so it is put back for the tests that
    // follow.
    fs::current_path(saved);
    fs::remove_all(dir);
}

}  // namespace
