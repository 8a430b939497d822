// The tessel program as a user runs it: exit statuses, one-line errors, the
// bundle subcommand, and the outcome of a script's errors.
#include <gtest/gtest.h>

#include <png.h>
#include <sys/stat.h>

#include "tests/host/HostTestSupport.h"
#include "tests/host/PngWriter.h"

namespace tessel::test {
namespace {

// Each test lays out scripts, art or bundles in its own temporary folder, runs the tessel program
// there through Run, and judges it from outside: exit status, what it printed to Out and Err, and
// the files it left. Status 2 stands for a command line that cannot be carried out, 1 for work
// that failed, 0 for success. Some tests also put assert calls in the Lua script, so a wrong value
// inside the run surfaces as status 1 with its text in Err. Several tests run the program more
// than once on the same folder, and there the order of the runs matters. PNG results are decoded
// by ReadPng and compared pixel by pixel.
class Program : public ::testing::Test {
protected:
    TempFolder Dir;
    // The program runs against Dir, so a bare name such as "ok.lua" means the file the test has
    // just written there. Dir / name gives the full path instead.
    ProgramResult Run(const std::vector<std::string>& args) { return RunTessel(args, Dir.Path); }
};

TEST_F(Program, HelpDescribesTheCommandsAndTheScriptInterface) {
    ProgramResult main = Run({"--help"});
    EXPECT_EQ(main.Status, 0);
    for (const char* word : {"run", "bundle create", "bundle list", "register", "unregister", "typelib"})
        EXPECT_NE(main.Out.find(word), std::string::npos) << word;
    ProgramResult run = Run({"run", "--help"});
    EXPECT_EQ(run.Status, 0);
    for (const char* word : {"--headless", "--screen", "--depth", "--drive", "--png", "host.control", "host.wait",
                             "host.pixel", "host.on_message_box", "tessel."})
        EXPECT_NE(run.Out.find(word), std::string::npos) << word;
}

// A missing script or an unmapped drive folder counts as a bad command line (2), unlike an error
// inside a script (1).
TEST_F(Program, BadCommandLinesGiveOneLineAndStatusTwo) {
    // The script exists and is empty, so the cases that name it can fail only through their
    // options, such as a screen size without a height.
    WriteFile(Dir / "ok.lua", "");
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"frobnicate"},
        {"run"},
        {"run", "--bogus", "ok.lua"},
        {"run", "--screen", "12", "ok.lua"},
        {"run", "missing.lua"},
        {"run", "--drive", "Q=/no/such/folder", "ok.lua"},
        {"bundle"},
        {"bundle", "create", "out.rg"},
    };
    for (const auto& args : cases) {
        ProgramResult r = Run(args);
        EXPECT_EQ(r.Status, 2) << ::testing::PrintToString(args);
        // Exactly one line: a usage text printed after the error would fail here.
        EXPECT_EQ(LineCount(r.Err), 1) << ::testing::PrintToString(args) << ": " << r.Err;
    }
}

// The script's name is arg[0] as typed. What follows it goes to the script, both in arg and as
// varargs, and select('#', ...) gives 2 because the name is not among the varargs. The tabs in the
// expected output come from Lua's print.
TEST_F(Program, ScriptGetsItsArgumentsAndEndsWithZero) {
    WriteFile(Dir / "args.lua", "print(arg[0], arg[1], arg[2], select('#', ...))");
    ProgramResult r = Run({"run", "--headless", "args.lua", "one", "two"});
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Out, "args.lua\tone\ttwo\t2\n");
}

TEST_F(Program, ALuaErrorEndsTheRunWithStatusOneAndItsFileAndLine) {
    WriteFile(Dir / "bad.lua", "local x = 1\nerror('it broke')\n");
    ProgramResult r = Run({"run", "bad.lua"});
    EXPECT_EQ(r.Status, 1);
    EXPECT_NE(r.Err.find("bad.lua:2: it broke"), std::string::npos) << r.Err;
    // A syntax error is found while loading, before any line runs, yet it ends with the same
    // status as a runtime error. Only the file and line are compared, as the rest is Lua's own
    // wording.
    WriteFile(Dir / "syntax.lua", "local = 3\n");
    r = Run({"run", "syntax.lua"});
    EXPECT_EQ(r.Status, 1);
    EXPECT_NE(r.Err.find("syntax.lua:1:"), std::string::npos) << r.Err;
}

// With controls alive, an error in a handler still tears everything down: under
// the sanitizer build a leak would turn the status into LeakSanitizer's.
TEST_F(Program, AnErrorInAHandlerEndsTheRunWithStatusOneAndTearsDown) {
    // The click at (10, 10) lands on button A, whose ButtonDown handler fails on the script's
    // fourth line. The last print shows that the error leaves host.click and ends the script; if
    // the click swallowed it, "not reached" would appear in Out.
    WriteFile(Dir / "handler.lua",
              "local c = host.control{ x = 0, y = 0, width = 100, height = 40 }\n"
              "c:StartForm('Main') c:AddButton('A', '0,,0,0,30,30') c:OpenForm('Main')\n"
              "c.ButtonDown = function(name)\n"
              "  error('handler failed for ' .. name)\n"
              "end\n"
              "host.click(10, 10)\n"
              "print('not reached')\n");
    ProgramResult r = Run({"run", "--headless", "handler.lua"});
    EXPECT_EQ(r.Status, 1) << r.Err;
    EXPECT_NE(r.Err.find("handler.lua:4: handler failed for A"), std::string::npos) << r.Err;
    EXPECT_EQ(r.Err.find("LeakSanitizer"), std::string::npos) << r.Err;
    EXPECT_EQ(r.Out.find("not reached"), std::string::npos);
}

TEST_F(Program, QuitEndsTheRunEarlyWithZero) {
    // host.quit() does not return to the script, so "after" stays unprinted, and leaving this way
    // is not an error.
    WriteFile(Dir / "quit.lua", "print('before') host.quit() print('after')");
    ProgramResult r = Run({"run", "quit.lua"});
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Out, "before\n");
}

TEST_F(Program, PngIsWrittenAfterTheScript) {
    WriteFile(Dir / "empty.lua", "");
    // The script makes no control, so the picture's size can come only from --screen.
    ProgramResult r = Run({"run", "--headless", "--screen", "32x16", "--png", "shot.png", "empty.lua"});
    EXPECT_EQ(r.Status, 0) << r.Err;
    const std::string png = ReadFile(Dir / "shot.png");
    // A PNG starts with an 8-byte signature, then the IHDR chunk's 4-byte length and 4-byte type,
    // so the width is bytes 16 to 19 and the height 20 to 23. The check for more than 24 bytes
    // keeps the indexes below in range. Both sizes are under 256, so their last bytes, 19 and 23,
    // are enough.
    ASSERT_GT(png.size(), 24u);
    EXPECT_EQ(png.substr(1, 3), "PNG");
    // The IHDR chunk's width and height, big-endian.
    EXPECT_EQ(std::uint8_t(png[19]), 32);
    EXPECT_EQ(std::uint8_t(png[23]), 16);
}

// The pixels of a PNG file as 0x00RRGGBB words, rows top-down.
struct PngPixels {
    int WidthPx = 0;
    int HeightPx = 0;
    std::vector<std::uint32_t> Rgb;
    // No bounds check: x and y must lie inside the picture. In a 41-pixel-wide one, (8, 5) is word
    // 5 * 41 + 8 = 213.
    std::uint32_t At(int x, int y) const { return Rgb[std::size_t(y) * std::size_t(WidthPx) + std::size_t(x)]; }
};

// Uses libpng's simplified API, in which the output format has to be set between begin and finish.
// A false return means the pixels in out are not to be used, so callers assert on it.
bool ReadPng(const std::string& path, PngPixels* out) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return false;
    // The bytes B, G, R, A read as one little-endian word give 0xAARRGGBB. Clearing the top byte
    // below leaves 0x00RRGGBB, so colours compare without their alpha.
    image.format = PNG_FORMAT_BGRA;
    out->WidthPx = int(image.width);
    out->HeightPx = int(image.height);
    out->Rgb.assign(std::size_t(image.width) * image.height, 0);
    const bool read = png_image_finish_read(&image, nullptr, out->Rgb.data(), 0, nullptr) != 0;
    for (std::uint32_t& pixel : out->Rgb) pixel &= 0x00FFFFFF;
    return read;
}

TEST_F(Program, HeadlessScaleEnlargesThePngAndSnapshotsPixelForPixel) {
    // A small bitmap at an odd place on an odd-sized screen: a shifted,
    // filtered or cut enlargement shows at its edges.
    WriteFile(Dir / "stripes.bmp", SolidBmp(7, 5, 0x0000FF));
    WriteFile(Dir / "tool.lua",
              "local c = host.control{ x = 3, y = 2, width = 30, height = 20 }\n"
              "c.BitmapPath = arg[1]\n"
              "c:StartForm('Main') c:AddButton('A', '2,stripes.bmp,5,3') c:OpenForm('Main')\n"
              "host.form{ title = 'named only' }\n"
              "host.snapshot(arg[2])\n");
    // At both colour depths the enlarged run is compared with a plain run of the same depth, so
    // any change of colours at depth 8 affects both sides alike.
    for (int depth : {32, 8}) {
        SCOPED_TRACE(depth);
        const std::string bits = std::to_string(depth);
        ProgramResult plain = Run({"run", "--headless", "--depth", bits, "--screen", "41x27", "--png", "plain.png",
                                   "tool.lua", Dir.Path, "plain-snapshot.png"});
        ASSERT_EQ(plain.Status, 0) << plain.Err;
        ProgramResult doubled = Run({"run", "--headless", "--depth", bits, "--scale", "3", "--screen", "41x27", "--png",
                                     "tripled.png", "tool.lua", Dir.Path, "tripled-snapshot.png"});
        ASSERT_EQ(doubled.Status, 0) << doubled.Err;
        PngPixels one;
        ASSERT_TRUE(ReadPng(Dir / "plain.png", &one));
        // A form named only keeps the screen's size headless.
        ASSERT_EQ(one.WidthPx, 41);
        ASSERT_EQ(one.HeightPx, 27);
        for (const char* name : {"tripled.png", "tripled-snapshot.png"}) {
            PngPixels three;
            ASSERT_TRUE(ReadPng(Dir / name, &three)) << name;
            ASSERT_EQ(three.WidthPx, 3 * 41) << name;
            ASSERT_EQ(three.HeightPx, 3 * 27) << name;
            // Differences are counted and reported once; a check per pixel could print 123 * 81 =
            // 9963 failures.
            int differing = 0;
            for (int y = 0; y < three.HeightPx; ++y)
                for (int x = 0; x < three.WidthPx; ++x) differing += three.At(x, y) != one.At(x / 3, y / 3);
            EXPECT_EQ(differing, 0) << name;
        }
        // The control sits at (3, 2) and the button at (5, 3) inside it, so the corner is at (8,
        // 5). Without this check two blank pictures would also match each other.
        EXPECT_EQ(one.At(3 + 5, 2 + 3), 0x0000FFu);  // the bitmap's corner, blue
    }
}

TEST_F(Program, AtScaleTwoThePngIsTheDeviceImageFromDenseArt) {
    // play.bmp is blue; play@2x.bmp, twice its size, red; wrong@2x.bmp is
    // not twice wrong.bmp's size and is left alone.
    WriteFile(Dir / "play.bmp", SolidBmp(6, 4, 0x0000FF));
    WriteFile(Dir / "play@2x.bmp", SolidBmp(12, 8, 0xFF0000));
    WriteFile(Dir / "wrong.bmp", SolidBmp(6, 4, 0x0000FF));
    // Twice 6 x 4 is 12 x 8, so one extra row is enough to make this file unfit as the dense
    // version.
    WriteFile(Dir / "wrong@2x.bmp", SolidBmp(12, 9, 0xFF0000));
    // The script works in logical pixels although the device has twice as many: B stays at x = 20.
    // host.pixel gives 0x00BBGGRR, so 0x0000FF is red here, while in SolidBmp and PngPixels the
    // same number is blue.
    WriteFile(Dir / "dense.lua",
              "local c = host.control{ x = 0, y = 0, width = 40, height = 10 }\n"
              "c.BitmapPath = arg[1]\n"
              "c:StartForm('Main') c:AddButton('A', '1,play.bmp,2,3') c:AddButton('B', '1,wrong.bmp,20,3')\n"
              "c:OpenForm('Main')\n"
              "assert(c:GetButtonX('B') == 20, 'geometry stays logical')\n"
              "assert(host.pixel(2, 3) == 0x0000FF, 'host.pixel reads the dense art')\n");
    ProgramResult r = Run({"run", "--headless", "--scale", "2", "--screen", "50x20", "--png", "dense.png", "dense.lua",
                           Dir.Path});
    ASSERT_EQ(r.Status, 0) << r.Err;
    PngPixels two;
    ASSERT_TRUE(ReadPng(Dir / "dense.png", &two));
    ASSERT_EQ(two.WidthPx, 100);
    ASSERT_EQ(two.HeightPx, 40);
    // A's logical box, 6 x 4 at (2, 3), doubles to x 4 to 15 and y 6 to 13. B's starts at x = 40
    // and must still be blue.
    for (int y = 6; y < 14; ++y)
        for (int x = 4; x < 16; ++x) ASSERT_EQ(two.At(x, y), 0xFF0000u) << x << "," << y;  // dense, red
    for (int y = 6; y < 14; ++y)
        for (int x = 40; x < 52; ++x) ASSERT_EQ(two.At(x, y), 0x0000FFu) << x << "," << y;  // 1 x, enlarged
}

TEST_F(Program, DrivesMapToFolders) {
    std::filesystem::create_directory(Dir / "art");
    // The file is Blue.bmp, the script asks for blue.bmp, and the drive is X: in the script but x=
    // on the command line: letter case must not matter in either. Pixel (6, 6) lies just inside
    // the art placed at (5, 5), and 0xFF0000 is blue in host.pixel's order.
    WriteFile(Dir / "art/Blue.bmp", SolidBmp(10, 30, 0x0000FF));
    WriteFile(Dir / "drive.lua",
              "local c = host.control{ width = 100, height = 40 }\n"
              "c.BitmapPath = 'X:'\n"
              "c:StartForm('Main') c:AddButton('A', '2,blue.bmp,5,5') c:OpenForm('Main')\n"
              "assert(#host.messages() == 0, host.messages()[1])\n"
              "assert(host.pixel(6, 6) == 0xFF0000, string.format('%06X', host.pixel(6, 6)))\n");
    ProgramResult r = Run({"run", "--headless", "--drive", "x=" + (Dir / "art"), "drive.lua"});
    EXPECT_EQ(r.Status, 0) << r.Err;
    // The same script without the mapping has to fail, which shows that the first run found its
    // art through --drive.
    ProgramResult without = Run({"run", "--headless", "drive.lua"});
    EXPECT_EQ(without.Status, 1);
    EXPECT_NE(without.Err.find("message box: Can not find file: x:\\blue.bmp for A"), std::string::npos) << without.Err;
}

TEST_F(Program, RegisterThenCreateByProgIdThenUnregister) {
    if (!std::filesystem::exists(std::string(TESSEL_BINARY_DIR) + "/bin/TESSEL.OCX")) GTEST_SKIP() << "no TESSEL.OCX built";
    WriteFile(Dir / "progid.lua",
              "local c = host.control{ progid = 'TESSEL.TesselCtrl.1', width = 64, height = 20 }\n"
              "assert(c:GetControlWidth() == 64)\n");
    // The steps depend on each other through registry.reg in the test's folder: register writes
    // it, the run by ProgID reads it, and after unregister the same script must fail.
    ProgramResult registered = Run({"register"});
    ASSERT_EQ(registered.Status, 0) << registered.Err;
    const std::string registry = ReadFile(Dir / "registry.reg");
    EXPECT_NE(registry.find("TESSEL.TesselCtrl.1"), std::string::npos);
    EXPECT_NE(registry.find("TESSEL.OCX"), std::string::npos);
    EXPECT_EQ(Run({"run", "progid.lua"}).Status, 0);

    ProgramResult unregistered = Run({"unregister"});
    EXPECT_EQ(unregistered.Status, 0) << unregistered.Err;
    ProgramResult gone = Run({"run", "progid.lua"});
    EXPECT_EQ(gone.Status, 1);
    EXPECT_NE(gone.Err.find("ProgID not registered: TESSEL.TesselCtrl.1"), std::string::npos) << gone.Err;

    ProgramResult missing = Run({"register", Dir / "NOPE.OCX"});
    EXPECT_EQ(missing.Status, 1);
    EXPECT_EQ(LineCount(missing.Err), 1) << missing.Err;
}

TEST_F(Program, TypelibPrintsTheLibraryAsOdl) {
    ProgramResult r = Run({"typelib"});
    EXPECT_EQ(r.Status, 0) << r.Err;
    // "LabelFontWingdings = 14" checks that enum constants are printed with their values, not just
    // their names.
    for (const char* word : {"library TESSELLib", "enumLabelAlignHorz", "LabelFontWingdings = 14", "_DTessel",
                             "_DTesselEvents", "ButtonPress2"})
        EXPECT_NE(r.Out.find(word), std::string::npos) << word;
}

TEST_F(Program, BundleCreateThenList) {
    WriteFile(Dir / "play.bmp", SolidBmp(4, 12, 0x112233));
    WriteFile(Dir / "stop.bmp", SolidBmp(4, 12, 0x445566));
    // One input is given by bare name and one by full path; the listing is searched for both file
    // names.
    ProgramResult made = Run({"bundle", "create", "out.rg", "play.bmp", Dir / "stop.bmp"});
    ASSERT_EQ(made.Status, 0) << made.Err;
    ProgramResult listed = Run({"bundle", "list", "out.rg"});
    EXPECT_EQ(listed.Status, 0) << listed.Err;
    EXPECT_NE(listed.Out.find("play.bmp"), std::string::npos);
    EXPECT_NE(listed.Out.find("stop.bmp"), std::string::npos);
    EXPECT_EQ(listed.Out.find("problem"), std::string::npos);
    // The count is matched with its punctuation to pin the wording: "2 entries" here, "1 entry"
    // for the single-file bundle below.
    EXPECT_NE(made.Out.find(": 2 entries, "), std::string::npos) << made.Out;
    ProgramResult one = Run({"bundle", "create", "one.rg", "play.bmp"});
    EXPECT_NE(one.Out.find(": 1 entry, "), std::string::npos) << one.Out;
    EXPECT_NE(Run({"bundle", "list", "one.rg"}).Out.find(": 1 entry, "), std::string::npos);

    // A damaged copy: listed with its problem and status 1.
    std::string bytes = ReadFile(Dir / "out.rg");
    // Dropping just the last byte is enough for the length check to notice. The listing still goes
    // to Out, with the problem in it, whereas a file that is no bundle gets only a message in Err.
    WriteFile(Dir / "cut.rg", bytes.substr(0, bytes.size() - 1));
    ProgramResult damaged = Run({"bundle", "list", "cut.rg"});
    EXPECT_EQ(damaged.Status, 1);
    EXPECT_NE(damaged.Out.find("problem: file length"), std::string::npos) << damaged.Out;

    // A file that is no bundle at all: said so, and nothing else printed.
    WriteFile(Dir / "notes.rg", "hello, not a bundle");
    ProgramResult foreign = Run({"bundle", "list", "notes.rg"});
    EXPECT_EQ(foreign.Status, 1);
    EXPECT_TRUE(foreign.Out.empty()) << foreign.Out;
    EXPECT_NE(foreign.Err.find("notes.rg is not a bundle: wrong magic"), std::string::npos) << foreign.Err;
}

TEST_F(Program, AnUpperCasePngInputBecomesABmpEntryTheControlFinds) {
    PngSpec spec;
    spec.WidthPx = 4;
    spec.HeightPx = 12;
    spec.ColorType = PNG_COLOR_TYPE_RGB;
    // 48 pixels of three samples each, 144 values, the number PngBytes reads for a 4 x 12 RGB
    // picture.
    for (int i = 0; i < 4 * 12; ++i)
        for (std::uint32_t channel : {0x11u, 0x22u, 0x33u}) spec.Samples.push_back(channel);
    const std::vector<std::uint8_t> png = PngBytes(spec);
    WriteFile(Dir / "ICON.PNG", std::string(png.begin(), png.end()));
    ProgramResult made = Run({"bundle", "create", "out.rg", "ICON.PNG"});
    ASSERT_EQ(made.Status, 0) << made.Err;
    ProgramResult listed = Run({"bundle", "list", "out.rg"});
    // The extension is replaced while the stem keeps its capitals, so the script's icon.bmp
    // matches only if the lookup ignores case. The colour 0x112233 then comes back from host.pixel
    // as 0x332211, with red in the low byte.
    EXPECT_NE(listed.Out.find("ICON.bmp"), std::string::npos) << listed.Out;
    EXPECT_EQ(listed.Out.find(".PNG"), std::string::npos) << listed.Out;
    // The control asks for icon.bmp (any case) and finds the entry.
    WriteFile(Dir / "icon.lua",
              "local c = host.control{ width = 50, height = 50 }\n"
              "c.BitmapResource = 'out.rg'\n"
              "c:StartForm('Main')\n"
              "assert(c:AddButton('I', '2,icon.bmp,0,0') == 1)\n"
              "c:OpenForm('Main')\n"
              "assert(#host.messages() == 0, host.messages()[1])\n"
              "assert(host.pixel(2, 2) == 0x332211, string.format('%x', host.pixel(2, 2)))\n");
    ProgramResult run = Run({"run", "icon.lua"});
    EXPECT_EQ(run.Status, 0) << run.Err;
}

TEST_F(Program, BundleCreateRefusesWithAClearError) {
    WriteFile(Dir / "notes.txt", "hello, not a bitmap at all");
    // 36 letters and ".bmp" make 40 characters, too long for a name in a bundle.
    const std::string longName = std::string(36, 'x') + ".bmp";
    WriteFile(Dir / longName, SolidBmp(1, 1, 0));
    for (const auto& [file, expected] : std::vector<std::pair<std::string, std::string>>{
             {"notes.txt", "not a bitmap file"}, {longName, "name too long"}, {"absent.bmp", "cannot open"}}) {
        ProgramResult r = Run({"bundle", "create", "out.rg", file});
        EXPECT_EQ(r.Status, 1) << file;
        EXPECT_NE(r.Err.find(expected), std::string::npos) << r.Err;
        // The cases share one folder and one output name, so a file left behind by a refused
        // create would also fail the cases after it.
        EXPECT_FALSE(std::filesystem::exists(Dir / "out.rg")) << file;
    }
}

TEST_F(Program, SavesNeverWriteOverWhatIsNotARegularFile) {
    WriteFile(Dir / "a.bmp", SolidBmp(2, 2, 0xFF0000));
    // A pipe could be lost if a save replaced it by renaming a finished file over it, and opening
    // one for writing blocks while nobody reads.
    ASSERT_EQ(mkfifo((Dir / "pipe").c_str(), 0600), 0);
    std::filesystem::create_directories(Dir / "folder");
    WriteFile(Dir / "save.lua", "host.save(host.control{}, arg[1])\n");
    for (const char* target : {"pipe", "folder"}) {
        SCOPED_TRACE(target);
        // The type is taken before the runs and compared after each, so a refusal that still
        // replaced the target is caught.
        const auto type = std::filesystem::status(Dir / target).type();
        for (const std::vector<std::string>& args : {std::vector<std::string>{"bundle", "create", target, "a.bmp"},
                                                     std::vector<std::string>{"run", "save.lua", target}}) {
            ProgramResult r = Run(args);
            EXPECT_EQ(r.Status, 1) << args[0];
            EXPECT_NE(r.Err.find("not a regular file"), std::string::npos) << r.Err;
            EXPECT_EQ(std::filesystem::status(Dir / target).type(), type);
        }
    }
}

TEST_F(Program, MessagesNameTheRealFault) {
    std::filesystem::create_directories(Dir / "scripts");
    WriteFile(Dir / "snap.lua", "host.snapshot(arg[1])\n");
    WriteFile(Dir / "byname.lua", "host.control{ progid = 'TESSEL.TesselCtrl.1' }\n");
    // Expected must appear in Err. NotExpected is a misleading or doubled text that must not, such
    // as "not registered" when the registry could not even be read.
    const struct {
        const char* Case;
        std::vector<std::string> Args;
        std::string Expected;
        std::string NotExpected;
    } cases[] = {
        {"run of a folder", {"run", "scripts"}, "tessel run: scripts is a folder, not a script", "no such script"},
        {"check of a folder", {"check", "scripts"}, "tessel check: scripts is a folder, not a script", "no such script"},
        {"run of nothing", {"run", "absent.lua"}, "tessel run: no such script: absent.lua", ""},
        {"a snapshot into a folder", {"run", "snap.lua", "scripts"}, "cannot write scripts", "cannot write scripts: cannot write"},
        // The registry the program reads (the folder's registry.reg) is a folder here.
        {"a registry that cannot be read", {"run", "byname.lua"}, "cannot read the registry", "not registered"},
    };
    // The folder stands in the registry's place for all the cases, but byname.lua is the only
    // script here that creates a control by ProgID.
    std::filesystem::create_directories(Dir / "registry.reg");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        ProgramResult r = Run(c.Args);
        // Only non-zero is asked, because the cases differ: a missing script ends with 2, an error
        // in a script with 1.
        EXPECT_NE(r.Status, 0);
        EXPECT_NE(r.Err.find(c.Expected), std::string::npos) << r.Err;
        // An empty NotExpected has to be skipped, since find("") succeeds at position 0 and the
        // check would fail.
        if (!c.NotExpected.empty()) {
            EXPECT_EQ(r.Err.find(c.NotExpected), std::string::npos) << r.Err;
        }
    }
}

}  // namespace
}  // namespace tessel::test
