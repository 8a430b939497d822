// tessel check: one small faulty script a finding, the examples without any,
// and the exit statuses.
#include <gtest/gtest.h>

#include "host/BundleTool.h"
#include "tests/host/HostTestSupport.h"
#include "tests/support/DibWriter.h"

namespace {

using tessel::test::ProgramResult;
using tessel::test::RunTessel;

std::string Lower(std::string text) {
    for (char& ch : text)
        if (ch >= 'A' && ch <= 'Z') ch = char(ch - 'A' + 'a');
    return text;
}

class CheckCommand : public ::testing::Test {
protected:
    void SetUp() override {
        WriteStrip("a.bmp", 24, 72);  // three 24 x 24 frames
        WriteStrip("b.bmp", 24, 72);
        WriteStrip("odd.bmp", 24, 73);
        std::vector<host::BundleInput> inputs(2);
        inputs[0].Name = "a.bmp";
        inputs[0].Data = tessel::test::BmpFile(Spec(24, 72));
        inputs[1].Name = "spare.bmp";
        inputs[1].Data = tessel::test::BmpFile(Spec(24, 72));
        std::vector<std::uint8_t> bundle;
        std::string error;
        ASSERT_TRUE(host::BuildBundle(inputs, &bundle, &error)) << error;
        tessel::test::WriteFile(Dir / "art.rg", bundle);
    }
    static tessel::test::DibSpec Spec(int w, int h) {
        tessel::test::DibSpec spec;
        spec.WidthPx = w;
        spec.HeightPx = h;
        spec.Pixels.assign(std::size_t(w * h), 0x336699);
        return spec;
    }
    void WriteStrip(const std::string& name, int w, int h) { tessel::test::WriteBmpFile(Dir / name, Spec(w, h)); }
    // Runs tessel check on a script that has a 200 x 100 control c on form
    // Main, with BitmapPath set to the test's folder, then the given lines.
    ProgramResult Check(const std::string& lines) {
        tessel::test::WriteFile(Dir / "t.lua", "local c = host.control { x = 0, y = 0, width = 200, height = 100 }\n"
                                               "c.BitmapPath = '" + Dir.Path + "'\n"
                                               "c:StartForm('Main')\n" + lines + "\nc:OpenForm('Main')\n");
        return RunTessel({"check", "t.lua"}, Dir.Path);
    }
    tessel::test::TempFolder Dir;
};

TEST_F(CheckCommand, EachFaultGivesOneFindingNamedByItsButton) {
    struct Case {
        const char* Fault;
        std::string Lines;
        std::string Finding;
    };
    const std::vector<Case> cases = {
        {"missing bitmap", "c:AddButton('Play', '2,play.bmp,0,0')",
         "Play: no source serves the bitmap " + Lower(Dir.Path) + "\\play.bmp"},
        {"unknown type", "c:AddButton('A', '11,a.bmp,0,0')", "A: unknown type code 11"},
        {"uneven strip", "c:AddButton('A', '2,odd.bmp,0,0')",
         "A: the strip is 73 pixels high, not a whole number of the 3 frames of type 2"},
        {"outside", "c:AddButton('A', '2,a.bmp,195,0')",
         "A: lies outside the control (24 x 24 at 195, 0 on a 200 x 100 control)"},
        {"overlap", "c:AddButton('A', '2,a.bmp,0,0')\nc:AddButton('B', '2,b.bmp,5,5')", "B: overlaps A"},
        {"wide label", "c:AddButton('A', '2,a.bmp,0,0')\nc:SetButtonLabel('A', 'Play it again')",
         "A: the label \"Play it again\" is"},
        {"group of one", "c:AddButton('A', '2,a.bmp,0,0')\nc:SetButtonGroup('A;Nobody')",
         "A: the radio group \"A;Nobody\" has this one member"},
        {"unused entry", "c.BitmapResource = 'art.rg'\nc:AddButton('A', '2,a.bmp,0,0')",
         "spare.bmp: no button uses this entry of the bundle " + Dir.Path + "\\art.rg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Fault);
        const ProgramResult r = Check(c.Lines);
        EXPECT_EQ(r.Status, 1) << r.Err;
        EXPECT_EQ(std::count(r.Out.begin(), r.Out.end(), '\n'), 1) << r.Out;
        EXPECT_EQ(r.Out.rfind(c.Finding, 0), 0u) << r.Out;
    }
}

TEST_F(CheckCommand, ButtonsThatOnlyShareAnEdgeDoNotOverlap) {
    // Rectangles are half-open: A covers x 0 to 23, B starts at 24; C sits on
    // A's bottom edge.
    const ProgramResult r = Check(
        "assert(c:AddButton('A', '2,a.bmp,0,0') == 1)\n"
        "assert(c:AddButton('B', '2,b.bmp,24,0') == 1)\n"
        "assert(c:AddButton('C', '2,a.bmp,0,24') == 1)\n"
        "c:OpenForm('Main')");
    EXPECT_EQ(r.Status, 0) << r.Out << r.Err;
    EXPECT_EQ(r.Out, "");
    const ProgramResult overlapping = Check(
        "assert(c:AddButton('A', '2,a.bmp,0,0') == 1)\n"
        "assert(c:AddButton('B', '2,b.bmp,23,0') == 1)");
    EXPECT_EQ(overlapping.Out.rfind("B: overlaps A", 0), 0u) << overlapping.Out;
}

TEST_F(CheckCommand, ASoundScriptHasNoFindingAndBehavesAsUnderRun) {
    const ProgramResult r = Check(
        "c.BitmapResource = 'art.rg'\n"
        "assert(c:AddButton('A', '2,a.bmp,0,0') == 1)\n"
        "assert(c:AddButton('B', '2,spare.bmp,30,0') == 1)\n"
        "c:SetButtonLabel('B', 'b')\n"
        "c:SetButtonGroup('A;B')\n"
        "assert(c.BitmapPath ~= '')\n"
        "c.ButtonPress = function(name) print('pressed ' .. name) end\n"
        "c:OpenForm('Main')\n"
        "c:PressButton('A')\n"
        "assert(c:GetButtonOn('A') == 1)");
    EXPECT_EQ(r.Status, 0) << r.Out << r.Err;
    EXPECT_EQ(r.Out, "pressed A\n");
}

TEST_F(CheckCommand, EveryExampleIsClean) {
    // Without findings, check prints exactly what the script prints under run.
    const std::string examples = std::string(TESSEL_SOURCE_DIR) + "/examples/";
    const std::string art = std::string(TESSEL_BINARY_DIR) + "/examples-art";
    for (const char* script : {"player.lua", "switcher.lua", "demo_session.lua"}) {
        SCOPED_TRACE(script);
        const ProgramResult checked = RunTessel({"check", examples + script, art}, Dir.Path);
        const ProgramResult ran = RunTessel({"run", "--headless", examples + script, art}, Dir.Path);
        EXPECT_EQ(checked.Status, 0) << checked.Out << checked.Err;
        EXPECT_EQ(checked.Out, ran.Out);
    }
}

TEST_F(CheckCommand, ABadCommandLineGivesTwoAndAFailingScriptOne) {
    EXPECT_EQ(RunTessel({"check"}, Dir.Path).Status, 2);
    EXPECT_EQ(RunTessel({"check", "--fast", "t.lua"}, Dir.Path).Status, 2);
    EXPECT_EQ(RunTessel({"check", "missing.lua"}, Dir.Path).Status, 2);
    tessel::test::WriteFile(Dir / "bad.lua", "error('broken')\n");
    const ProgramResult r = RunTessel({"check", "bad.lua"}, Dir.Path);
    EXPECT_EQ(r.Status, 1);
    EXPECT_NE(r.Err.find("broken"), std::string::npos) << r.Err;
}

}  // namespace
