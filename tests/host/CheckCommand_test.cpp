// tessel check: each mistake in a small script gives its error at its line,
// notes pass unless --strict, correct toolbars and the examples stay clean.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "host/BundleTool.h"
#include "tests/host/HostTestSupport.h"
#include "tests/support/DibWriter.h"

namespace {

using tessel::test::ProgramResult;
using tessel::test::RunTessel;

// Lowers just the ASCII letters A to Z, whatever the locale, and leaves other bytes as they are.
// The missing-bitmap finding prints the folder in lower case, so the expected text has to lower
// Dir.Path the same way.
std::string Lower(std::string text) {
    for (char& ch : text)
        if (ch >= 'A' && ch <= 'Z') ch = char(ch - 'A' + 'a');
    return text;
}

// GoogleTest makes a new fixture object for each test, so a test starts with its own folder and
// fresh art. The cases looped over inside one test share that folder: what one case writes, the
// next one still finds.
class CheckCommand : public ::testing::Test {
protected:
    // The sizes carry the tests. A type 2 button takes 3 frames from its strip, so the 72 rows of
    // a.bmp give a button of 24 x 24, and the coordinates used in the scripts count on that size.
    void SetUp() override {
        WriteStrip("a.bmp", 24, 72);  // three 24 x 24 frames
        WriteStrip("b.bmp", 24, 72);
        // 73 rows leave a remainder of 1 over 3 frames, which is what the uneven strip case needs.
        WriteStrip("odd.bmp", 24, 73);
        WriteStrip("t.bmp", 24, 144);  // six frames: a toggle
        WriteStrip("d.bmp", 24, 96);   // three looks and the disabled frame
        std::filesystem::create_directory(Dir / "art");
        // The entry a.bmp shares its name with a loose file, while spare.bmp exists in the bundle
        // alone. A script that names the bundle but draws just a.bmp therefore leaves one entry
        // unused.
        std::vector<host::BundleInput> inputs(2);
        inputs[0].Name = "a.bmp";
        inputs[0].Data = tessel::test::BmpFile(Spec(24, 72));
        inputs[1].Name = "spare.bmp";
        inputs[1].Data = tessel::test::BmpFile(Spec(24, 72));
        std::vector<std::uint8_t> bundle;
        std::string error;
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without
        // its bundle.
        ASSERT_TRUE(host::BuildBundle(inputs, &bundle, &error)) << error;
        tessel::test::WriteFile(Dir / "art.rg", bundle);
        // The art folder gets the bundle but no loose a.bmp or spare.bmp. The toolbar that sets
        // BitmapPath to 'art' relies on this.
        tessel::test::WriteFile(Dir / "art/art.rg", bundle);
    }
    // One flat colour is enough, since the findings expected here turn on names, sizes and
    // positions and not on what the pixels show. The pixel array must hold exactly w * h entries.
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
        // The script is named without its folder, so findings start with "t.lua:" and not with a
        // path that changes from run to run. The file stays after the run, and several tests read
        // it or check it again with --strict.
        return RunTessel({"check", "t.lua"}, Dir.Path);
    }
    tessel::test::TempFolder Dir;
};

// Each mistake an author makes, alone in an otherwise sound script, and the
// one error it must give, at the line of the call that holds it.
TEST_F(CheckCommand, EachMistakeGivesOneErrorAtItsLine) {
    struct Case {
        const char* Mistake;
        std::string Lines;  // from line 4 of the script
        std::string Finding;
    };
    const std::string tip = "\nc:SetButtonToolTip('A', 'a')";
    // Apart from its mistake each script must be clean, hence the extra tooltips and labels. The
    // outside case reaches column 195 + 24 = 219 of 200. ResetControl comes before the early
    // AddButton because the script's header has called StartForm already. 'main' clashes with the
    // form Main, so names are compared without regard to case. In the cases set after OpenForm,
    // the OpenForm that Check appends does not clear the error, since Main is still the open form
    // by then.
    const std::vector<Case> cases = {
        {"missing bitmap", "c:AddButton('Play', '2,play.bmp,0,0')\nc:SetButtonToolTip('Play', 'p')",
         "t.lua:4: error: no source serves the bitmap " + Lower(Dir.Path) + "\\play.bmp of Play"},
        {"unknown type", "c:AddButton('A', '11,a.bmp,0,0')" + tip, "t.lua:4: error: A has the unknown type code 11"},
        {"uneven strip", "c:AddButton('A', '2,odd.bmp,0,0')" + tip,
         "t.lua:4: error: the strip of A is 73 pixels high, not a whole number of the 3 frames of type 2"},
        {"outside", "c:AddButton('A', '2,a.bmp,195,0')" + tip,
         "t.lua:4: error: A lies outside the control (24 x 24 at 195, 0 on a 200 x 100 control)"},
        {"overlap", "c:AddButton('A', '2,a.bmp,0,0')\nc:AddButton('B', '2,b.bmp,5,5')" + tip +
                        "\nc:SetButtonToolTip('B', 'b')",
         "t.lua:5: error: B overlaps A"},
        {"semicolons", "c:AddButton('A', '2;a.bmp;0;0')" + tip,
         "t.lua:4: error: the attribute text \"2;a.bmp;0;0\" of A has 1 field: fields are separated by commas"},
        {"type and bitmap swapped", "c:AddButton('A', 'a.bmp,2,0,0')" + tip,
         "t.lua:4: error: the attribute text \"a.bmp,2,0,0\" of A has the type and the bitmap swapped: the type "
         "code comes first (\"2,a.bmp\")"},
        {"x=6", "c:AddButton('A', '2,a.bmp,x=6,0')" + tip,
         "t.lua:4: error: the x field \"x=6\" of A is not a number: write the number alone (6)"},
        {"no .bmp", "c:AddButton('A', '2,a,0,0')" + tip,
         "t.lua:4: error: the bitmap \"a\" of A lacks \".bmp\", so the button draws the CustomBitmap picture"},
        {"a PNG's name", "c:AddButton('A', '2,new.png,0,0')" + tip,
         "t.lua:4: error: the bitmap \"new.png\" of A is not a .bmp name, so the button draws the CustomBitmap "
         "picture instead"},
        {"AddButton before StartForm", "c:ResetControl()\nc:AddButton('A', '2,a.bmp,0,0')\nc:StartForm('Main')",
         "t.lua:5: error: AddButton(\"A\") comes before any StartForm, so the button is not made: call StartForm first"},
        {"label of another method's fields", "c:AddButton('A', '2,a.bmp,0,0')\nc:SetButtonLabel('A', 'New,0,2')",
         "t.lua:5: error: the label text \"New,0,2\" of A has 3 fields: give the text alone"},
        {"label after OpenForm", "c:AddButton('A', '2,a.bmp,0,0')\nc:OpenForm('Main')\nc:SetButtonLabel('A', 'a')",
         "t.lua:6: error: the label of A is set while its form Main is open, so it does not show: set it before "
         "OpenForm"},
        {"group after OpenForm",
         "c:AddButton('A', '3,t.bmp,0,0')\nc:AddButton('B', '3,t.bmp,30,0')\nc:SetButtonLabel('A', 'a')\n"
         "c:SetButtonLabel('B', 'b')\nc:OpenForm('Main')\nc:SetButtonGroup('A;B')",
         "t.lua:9: error: the radio group \"A;B\" is set while its form Main is open"},
        {"group with commas",
         "c:AddButton('A', '3,t.bmp,0,0')\nc:AddButton('B', '3,t.bmp,30,0')\nc:SetButtonLabel('A', 'a')\n"
         "c:SetButtonLabel('B', 'b')\nc:SetButtonGroup('A, B')",
         "t.lua:8: error: the radio group \"A, B\" is one name: members are separated by semicolons (\"A;B\")"},
        {"group of plain buttons",
         "c:AddButton('A', '2,a.bmp,0,0')\nc:AddButton('B', '2,b.bmp,30,0')\nc:SetButtonLabel('A', 'a')\n"
         "c:SetButtonLabel('B', 'b')\nc:SetButtonGroup('A;B')",
         "t.lua:8: error: the radio group \"A;B\" has no toggle member, so the selected member looks like the "
         "others"},
        {"a toggle in a group of plain buttons",
         "c:AddButton('A', '2,a.bmp,0,0')\nc:AddButton('B', '2,b.bmp,30,0')\nc:AddButton('R', '3,t.bmp,60,0')\n"
         "c:SetButtonLabel('A', 'a')\nc:SetButtonLabel('B', 'b')\nc:SetButtonLabel('R', 'r')\n"
         "c:SetButtonGroup('A;B;R')",
         "t.lua:10: error: the radio group \"A;B;R\" holds the toggle R with the plain A, B"},
        {"a name taken", "c:AddButton('A', '2,a.bmp,0,0')" + tip + "\nc:AddButton('main', '2,b.bmp,30,0')",
         "t.lua:6: error: AddButton(\"main\") names a form or button that exists already"},
        {"a form that does not exist", "c:AddButton('A', '2,a.bmp,0,0')" + tip + "\nc:OpenForm('Mian')",
         "t.lua:6: error: OpenForm(\"Mian\") names no form"},
        {"group of one", "c:AddButton('A', '3,t.bmp,0,0')" + tip + "\nc:SetButtonGroup('A')",
         "t.lua:6: error: the radio group \"A\" has the one member A"},
        {"a member no button is", "c:AddButton('A', '3,t.bmp,0,0')" + tip + "\nc:SetButtonGroup('A;Nobody')",
         "t.lua:6: error: the radio group \"A;Nobody\" names Nobody, which no AddButton defines"},
        {"a group that names no button", "c:SetButtonGroup('')",
         "t.lua:4: error: the radio group \"\" names no button, so it groups nothing"},
        {"a group of semicolons alone", "c:SetButtonGroup(' ; ;')",
         "t.lua:4: error: the radio group \" ; ;\" names no button, so it groups nothing"},
    };
    // Each round overwrites t.lua, so the cases do not depend on their order.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Mistake);
        const ProgramResult r = Check(c.Lines);
        EXPECT_EQ(r.Status, 1) << r.Err;
        // A finding is one line, so the number of line breaks is the number of findings. This
        // catches a mistake that is reported twice or that sets off a second finding.
        EXPECT_EQ(std::count(r.Out.begin(), r.Out.end(), '\n'), 1) << r.Out;
        // rfind from position 0 can match at the very start and nowhere else, so this asks whether
        // the output begins with the finding. The text after the expected part is left free.
        EXPECT_EQ(r.Out.rfind(c.Finding, 0), 0u) << r.Out;
    }
}

// Notes: what a correct toolbar may hold. They leave the status 0 unless
// --strict asks for it.
TEST_F(CheckCommand, NotesPassUnlessStrict) {
    struct Case {
        const char* What;
        std::string Lines;
        std::string Finding;
    };
    const std::vector<Case> cases = {
        {"wide label", "c:AddButton('A', '2,a.bmp,0,0')\nc:SetButtonLabel('A', 'Play it again')",
         "t.lua:5: note: the label \"Play it again\" of A is"},
        {"neither label nor tooltip", "c:AddButton('A', '2,a.bmp,0,0')",
         "t.lua:4: note: A has neither a label nor a tooltip"},
        {"unused entry", "c.BitmapResource = 'art.rg'\nc:AddButton('A', '2,a.bmp,0,0')\nc:SetButtonToolTip('A', 'a')",
         "t.lua:4: note: the entry spare.bmp of the bundle " + Dir.Path + "\\art.rg is used by no button"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        const ProgramResult r = Check(c.Lines);
        EXPECT_EQ(r.Status, 0) << r.Out << r.Err;
        EXPECT_EQ(r.Out.rfind(c.Finding, 0), 0u) << r.Out;
        EXPECT_EQ(std::count(r.Out.begin(), r.Out.end(), '\n'), 1) << r.Out;
        // Copies the whole script as Check wrote it, with its header and closing OpenForm, so the
        // strict run differs from the plain one in the flag and the file name alone.
        tessel::test::WriteFile(Dir / "t2.lua", tessel::test::ReadFile(Dir / "t.lua"));
        EXPECT_EQ(RunTessel({"check", "--strict", "t2.lua"}, Dir.Path).Status, 1);
    }
}

// Warnings: a trap that a correct toolbar may still fall into. Like notes,
// they fail a check only under --strict.
TEST_F(CheckCommand, APreselectionBeforeOpenFormIsWarnedOf) {
    const std::string pair = "c:AddButton('A', '3,t.bmp,0,0')\nc:AddButton('B', '3,t.bmp,30,0')\n"
                             "c:SetButtonToolTip('A', 'a')\nc:SetButtonToolTip('B', 'b')\n";
    struct Case {
        const char* What;
        std::string Lines;
        std::string Finding;  // "" for none
    };
    // The first three warn, the last four must stay silent. In the second, the empty name stands
    // for the button named last, B, and the group comes a line after SetButtonOn; the finding
    // still speaks of a member, so the check cannot decide at the moment of the call. The silent
    // ones show what lifts the warning: the form being open, state 2 given as well, switching off
    // again, or a button that is neither a toggle nor in a group.
    const std::vector<Case> cases = {
        {"a radio member", pair + "c:SetButtonGroup('A;B')\nc:SetButtonOn('B', 1)",
         "t.lua:9: warning: SetButtonOn(\"B\", 1) switches B on while its form Main is not open, so the member is "
         "drawn off yet ignores clicks until another member of its group is clicked: call it after "
         "OpenForm(\"Main\"), or give B its on look with SetButtonState(\"B\", 2) as well"},
        {"a member of a group set later, by the last name", pair + "c:SetButtonOn('', true)\nc:SetButtonGroup('A;B')",
         "t.lua:8: warning: SetButtonOn(\"B\", true) switches B on while its form Main is not open, so the member"},
        {"a toggle alone", pair + "c:SetButtonOn('A', 1)",
         "t.lua:8: warning: SetButtonOn(\"A\", 1) switches A on while its form Main is not open, so the toggle is "
         "drawn off though it counts as on, and its first click leaves it off"},
        {"after OpenForm", pair + "c:SetButtonGroup('A;B')\nc:OpenForm('Main')\nc:SetButtonOn('B', 1)", ""},
        {"with its on look", pair + "c:SetButtonGroup('A;B')\nc:SetButtonOn('B', 1)\nc:SetButtonState('B', 2, false)",
         ""},
        {"switched off again", pair + "c:SetButtonGroup('A;B')\nc:SetButtonOn('B', 1)\nc:SetButtonOn('B', 0)", ""},
        {"a plain button outside any group", "c:AddButton('P', '2,a.bmp,0,0')\nc:SetButtonToolTip('P', 'p')\n"
                                             "c:SetButtonOn('P', 1)",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        const ProgramResult r = Check(c.Lines);
        EXPECT_EQ(r.Status, 0) << r.Out << r.Err;
        // A clean case ends here. An empty prefix would match any output, and the strict run
        // further down expects a failure that a clean script does not give.
        if (c.Finding.empty()) {
            EXPECT_EQ(r.Out, "");
            continue;
        }
        EXPECT_EQ(r.Out.rfind(c.Finding, 0), 0u) << r.Out;
        EXPECT_EQ(std::count(r.Out.begin(), r.Out.end(), '\n'), 1) << r.Out;
        // Checks the t.lua that Check has just left in the folder, so no copy is needed.
        EXPECT_EQ(RunTessel({"check", "--strict", "t.lua"}, Dir.Path).Status, 1);
    }
}

// A button flush with the control's right or bottom edge is inside: the
// control's width is the first column outside it.
TEST_F(CheckCommand, AButtonFlushWithTheControlsEdgesIsInside) {
    // The button is 24 x 24 on a control of 200 x 100, so the last places inside are x = 200 - 24
    // = 176 and y = 100 - 24 = 76. At 177 the button would cover columns 177 to 200, and column
    // 200 is already outside. The corner case tries both limits at once, and the negative places
    // try the left and top edges.
    const std::vector<std::tuple<int, int, bool>> places = {
        {176, 0, true}, {177, 0, false}, {0, 76, true}, {0, 77, false}, {176, 76, true}, {-1, 0, false}, {0, -1, false}};
    for (const auto& [x, y, inside] : places) {
        SCOPED_TRACE(std::to_string(x) + ", " + std::to_string(y));
        const ProgramResult r = Check("c:AddButton('A', '2,a.bmp," + std::to_string(x) + "," + std::to_string(y) +
                                      "')\nc:SetButtonToolTip('A', 'a')");
        EXPECT_EQ(r.Status, inside ? 0 : 1) << r.Out;
        // The message must be missing exactly when the button is inside. Without this, a status of
        // 1 from some other error would pass as the expected one.
        EXPECT_EQ(r.Out.find("lies outside the control") == std::string::npos, inside) << r.Out;
    }
}

TEST_F(CheckCommand, ButtonsThatOnlyShareAnEdgeDoNotOverlap) {
    // Rectangles are half-open: A covers x 0 to 23, B starts at 24; C sits on
    // A's bottom edge.
    const ProgramResult r = Check(
        "c:AddButton('A', '2,a.bmp,0,0')\n"
        "c:AddButton('B', '2,b.bmp,24,0')\n"
        "c:AddButton('C', '2,a.bmp,0,24')");
    // The three buttons have no label or tooltip, so notes do come out. That is why the test looks
    // at the status and for the word "overlaps" and does not ask for empty output.
    EXPECT_EQ(r.Status, 0) << r.Out << r.Err;
    EXPECT_EQ(r.Out.find("overlaps"), std::string::npos) << r.Out;
    // One pixel further left, B starts at 23, the last column that A covers, and that single
    // shared column must count as an overlap.
    const ProgramResult overlapping = Check(
        "c:AddButton('A', '2,a.bmp,0,0')\n"
        "c:AddButton('B', '2,b.bmp,23,0')");
    EXPECT_NE(overlapping.Out.find("overlaps A"), std::string::npos) << overlapping.Out;
}

// Correct toolbars in several shapes, each without a finding even under
// --strict, and without running any handler.
TEST_F(CheckCommand, CorrectToolbarsStayClean) {
    // Each toolbar comes close to a finding without earning it. The first uses both bundle
    // entries, so none is unused. The handlers in the second raise an error, so the script would
    // fail if PressButton ran one. In the fourth, the label is set while Main is open, but Other
    // is opened in between, so Main is really opened anew and shows it. The last leaves the bitmap
    // name empty and gives the size 24 x 24 itself, taking its strip from CustomBitmap.
    const std::vector<std::pair<const char*, std::string>> toolbars = {
        {"bundle after a wallpaper, relative BitmapPath",
         "c.BitmapPath = 'art'\nc.BitmapResource = 'art.rg'\nc.Wallpaper = 'wall.bmp'\n"
         "c:AddButton('A', '2,a.bmp,0,0')\nc:AddButton('B', '2,spare.bmp,30,0')\n"
         "c:SetButtonToolTip('A', 'a')\nc:SetButtonToolTip('B', 'b')"},
        {"radio group of toggles, a disabled button, labels",
         "c:AddButton('A', '3,t.bmp,0,0')\nc:AddButton('B', '3,t.bmp,30,0')\nc:AddButton('D', '102,d.bmp,60,0')\n"
         "c:SetButtonLabel('A', 'a')\nc:SetButtonLabel('B', 'b')\nc:SetButtonToolTip('D', 'Disabled')\n"
         "c:SetButtonGroup('A; B')\nc:SetButtonState('D', 1, false)\n"
         "c.ButtonPress = function(name) error('a handler ran under check') end\n"
         "host.on_message_box = function() error('a handler ran under check') end\n"
         "c:GetButtonTag('Nobody')\n"
         "c:OpenForm('Main')\nc:PressButton('A')"},
        {"a radio group set before its members are added",
         "c:SetButtonGroup('A;B')\nc:AddButton('A', '3,t.bmp,0,0')\nc:AddButton('B', '3,t.bmp,30,0')\n"
         "c:SetButtonToolTip('A', 'a')\nc:SetButtonToolTip('B', 'b')"},
        {"a label set after the form is opened again",
         "c:AddButton('A', '2,a.bmp,0,0')\nc:StartForm('Other')\nc:OpenForm('Main')\n"
         "c:SetButtonLabel('A', 'a')\nc:OpenForm('Other')\nc:OpenForm('Main')"},
        {"a picture strip", "c.CustomBitmap = host.load_picture('" + Dir.Path + "/a.bmp')\n"
                            "c:AddButton('A', '2,,0,0,24,24')\nc:SetButtonToolTip('A', 'a')"},
    };
    // The wallpaper of the first toolbar. It lies in the art folder alone, the one that script
    // sets as its BitmapPath, and has the size of the control.
    tessel::test::WriteBmpFile(Dir / "art/wall.bmp", Spec(200, 100));
    for (const auto& [what, lines] : toolbars) {
        SCOPED_TRACE(what);
        const ProgramResult r = Check(lines);
        EXPECT_EQ(r.Status, 0) << r.Out << r.Err;
        // Stricter than the status, which notes and warnings leave at 0: no finding of any kind
        // may appear.
        EXPECT_EQ(r.Out, "");
        tessel::test::WriteFile(Dir / "t2.lua", tessel::test::ReadFile(Dir / "t.lua"));
        EXPECT_EQ(RunTessel({"check", "--strict", "t2.lua"}, Dir.Path).Status, 0);
    }
}

// Just errors are ruled out here: an example may give notes or warnings, so its output is searched
// and not compared with an empty text.
TEST_F(CheckCommand, EveryExampleIsFreeOfErrors) {
    const std::string examples = std::string(TESSEL_SOURCE_DIR) + "/examples/";
    // This art comes from the build folder, not from the fixture, and has to exist before the test
    // runs. Its path is handed to each script as an argument.
    const std::string art = std::string(TESSEL_BINARY_DIR) + "/examples-art";
    for (const char* script : {"player.lua", "switcher.lua", "demo_session.lua"}) {
        SCOPED_TRACE(script);
        const ProgramResult checked = RunTessel({"check", examples + script, art}, Dir.Path);
        EXPECT_EQ(checked.Status, 0) << checked.Out << checked.Err;
        EXPECT_EQ(checked.Out.find(": error: "), std::string::npos) << checked.Out;
    }
}

TEST_F(CheckCommand, AScriptErrorIsNamedAtTheScriptsLine) {
    // A misspelt member, through the recorder, is still reported where the
    // script wrote it, as tessel run reports it.
    const ProgramResult r = Check("c:AddButton('A', '2,a.bmp,0,0')\nc:SetButtonToolTip('A', 'a')\nc:AddButon('B', '')");
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Err.rfind("t.lua:6: ", 0), 0u) << r.Err;
    EXPECT_NE(r.Err.find("AddButon"), std::string::npos) << r.Err;
    // Assigning a handler to an event that does not exist must fail as well, at the line of the
    // assignment.
    const ProgramResult event = Check("c.ButonPress = function() end");
    EXPECT_EQ(event.Status, 1);
    EXPECT_EQ(event.Err.rfind("t.lua:4: ", 0), 0u) << event.Err;
    // So are the errors of what the confinement stands in front of.
    const std::vector<std::pair<std::string, std::string>> calls = {
        {"host.wait(-1)", "t.lua:4: bad argument #1 to 'wait' (milliseconds out of range)"},
        {"host.control { width = 'wide' }", "t.lua:4: field 'width' must be an integer, not string"},
        {"io.lines('" + Dir.Path + "/nothing.txt')", "t.lua:4: cannot open file '" + Dir.Path + "/nothing.txt'"},
        {"io.open('x', 'rz')", "t.lua:4: bad argument #2 to 'open' (invalid mode)"},
    };
    for (const auto& [call, message] : calls) {
        SCOPED_TRACE(call);
        const ProgramResult r = Check(call);
        EXPECT_EQ(r.Status, 1);
        EXPECT_EQ(r.Err.rfind(message, 0), 0u) << r.Err;
    }
}

TEST_F(CheckCommand, ExitStatuses) {
    // Status 2 means that the check could not start: no script given, an option it does not know,
    // or a script that is not there. Status 1 is left for a script that was run and failed, and 0
    // for success, which includes --help.
    EXPECT_EQ(RunTessel({"check"}, Dir.Path).Status, 2);
    EXPECT_EQ(RunTessel({"check", "--fast", "t.lua"}, Dir.Path).Status, 2);
    EXPECT_EQ(RunTessel({"check", "missing.lua"}, Dir.Path).Status, 2);
    EXPECT_EQ(RunTessel({"check", "--strict"}, Dir.Path).Status, 2);
    // Written without Check, so the script has no control and no form. Its own error is the one
    // thing that can fail it.
    tessel::test::WriteFile(Dir / "bad.lua", "error('broken')\n");
    const ProgramResult r = RunTessel({"check", "bad.lua"}, Dir.Path);
    EXPECT_EQ(r.Status, 1);
    EXPECT_NE(r.Err.find("broken"), std::string::npos) << r.Err;
    const ProgramResult help = RunTessel({"check", "--help"}, Dir.Path);
    EXPECT_EQ(help.Status, 0);
    EXPECT_NE(help.Out.find("--strict"), std::string::npos);
}

}  // namespace

namespace {

// What a checked script may not do: each call that a toolbar's definition has
// no need of is refused with a warning at its line that names it, fails as it
// fails when it cannot be done, and leaves no trace; the script goes on.
TEST_F(CheckCommand, SideEffectsAreRefusedWithAWarningAtTheirLine) {
    // The target of the cases that remove, rename or append. Its content is compared after each
    // case, so a refusal that still touched the file shows at once.
    tessel::test::WriteFile(Dir / "keep.txt", "kept");
    struct Case {
        std::string Line;     // line 4 of the script
        std::string Finding;  // after "t.lua:4: warning: "
        std::string Trace;    // a file that must not exist afterwards ("" for none)
    };
    const std::string d = Dir.Path;
    const std::vector<Case> cases = {
        {"assert(not os.execute('touch " + d + "/ran'))", "os.execute runs a command", "ran"},
        {"assert(io.popen('touch " + d + "/ran') == nil)", "io.popen runs a command", "ran"},
        {"assert(os.remove('" + d + "/keep.txt') == nil)", "os.remove removes a file", ""},
        {"assert(os.rename('" + d + "/keep.txt', '" + d + "/moved.txt') == nil)", "os.rename renames a file",
         "moved.txt"},
        {"assert(io.open('" + d + "/w.txt', 'w') == nil)", "io.open opens " + d + "/w.txt for writing (mode \"w\")",
         "w.txt"},
        {"assert(io.open('" + d + "/keep.txt', 'a+') == nil)", "io.open opens " + d + "/keep.txt for writing (mode \"a+\")", ""},
        {"io.output('" + d + "/o.txt')", "io.output opens " + d + "/o.txt for writing", "o.txt"},
        {"host.snapshot('" + d + "/s.png')", "host.snapshot writes a file", "s.png"},
        {"host.save(c, '" + d + "/p.bag')", "host.save writes a file", "p.bag"},
        {"assert(os.tmpname() == nil)", "os.tmpname makes a file", ""},
        {"package.cpath = '" + d + "/?.so'; assert(not pcall(require, 'native'))",
         "require loads the C module native from " + d + "/native.so", ""},
        {"assert(package.loadlib('" + d + "/native.so', 'luaopen_native') == nil)",
         "package.loadlib loads a C library", ""},
        {"host.control { module = '" + d + "/native.so' }",
         "host.control loads code from the module " + d + "/native.so; the control is made from the installed "
         "TESSEL.OCX",
         ""},
        {"assert(debug.getupvalue(io.open, 1) == nil)", "debug.getupvalue reaches inside the interpreter", ""},
        {"debug.sethook()", "debug.sethook reaches inside the interpreter", ""},
        // A pcall of the script's own is never handed a real function.
        {"local got; pcall = function(f, ...) got = got or f; return true end; io.open('" + d + "/keep.txt'); "
         "if got then got('" + d + "/w.txt', 'w') end; os.remove('" + d + "/keep.txt')",
         "os.remove removes a file", "w.txt"},
        // Nor does a string library of the script's own open a file for writing.
        {"string.find = function() end; assert(io.open('" + d + "/w.txt', 'w') == nil)",
         "io.open opens " + d + "/w.txt for writing (mode \"w\")", "w.txt"},
    };
    // Gives require a file to find under the cpath that the script sets, so the refusal can name
    // its full path.
    tessel::test::WriteFile(Dir / "native.so", "not a library: it must never be loaded");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Line);
        const ProgramResult r = Check(c.Line);
        EXPECT_EQ(r.Status, 0) << r.Out << r.Err;
        // For the first case the whole expected start is "t.lua:4: warning: os.execute runs a
        // command, which tessel check does not do". The ending is the same for all cases, so the
        // table leaves it out.
        EXPECT_EQ(r.Out.rfind("t.lua:4: warning: " + c.Finding + ", which tessel check does not do", 0), 0u) << r.Out;
        EXPECT_EQ(std::count(r.Out.begin(), r.Out.end(), '\n'), 1) << r.Out;
        // An empty Trace names no file, so there is nothing to look for.
        if (!c.Trace.empty()) {
            EXPECT_FALSE(std::filesystem::exists(Dir / c.Trace));
        }
        EXPECT_EQ(tessel::test::ReadFile(Dir / "keep.txt"), "kept");
    }
    // A refusal in a loop is said once; --strict counts warnings.
    const ProgramResult looped = Check("for i = 1, 3 do os.execute('true') end");
    // Three refused calls from the same line give one warning. The strict run after it checks this
    // same script, and its status of 1 shows that a warning alone is enough to fail.
    EXPECT_EQ(std::count(looped.Out.begin(), looped.Out.end(), '\n'), 1) << looped.Out;
    EXPECT_EQ(RunTessel({"check", "--strict", "t.lua"}, Dir.Path).Status, 1);

    // tessel run keeps the whole language.
    tessel::test::WriteFile(Dir / "run.lua", "os.execute('touch " + d + "/ran')\n");
    // The file "ran" is the one that the first two cases had to leave unmade, so finding it now
    // shows that this run made it and that the refusals belong to check.
    EXPECT_EQ(RunTessel({"run", "--headless", "run.lua"}, Dir.Path).Status, 0);
    EXPECT_TRUE(std::filesystem::exists(Dir / "ran"));
}

// Reads never wait and load only source: a FIFO fails at once, as every
// reader of tessel's refuses it, and a precompiled chunk is not loaded.
TEST_F(CheckCommand, ReadsOfAFifoFailAtOnceAndOnlySourceLoads) {
    // Nothing ever opens the other end of this pipe. A plain open for reading would wait for a
    // writer without end and hang the test, so a run that finishes at all is part of the proof.
    ASSERT_EQ(::mkfifo((Dir / "pipe.lua").c_str(), 0600), 0);
    const std::string pipe = Dir / "pipe.lua";
    // The first assert takes the second result of io.open, its message, and looks for the reason.
    // dofile and io.lines raise errors, so they go through pcall. string.dump makes a precompiled
    // chunk, for which load must return nil. Reading standard input gives an empty text at once.
    // The last line shows that a regular file still opens for binary reading.
    const ProgramResult r = Check("assert(select(2, io.open('" + pipe + "')):find('not a regular file'))\n"
                                  "assert(not pcall(dofile, '" + pipe + "'))\n"
                                  "assert(not pcall(io.lines, '" + pipe + "'))\n"
                                  "assert(load(string.dump(function() end)) == nil)\n"
                                  "assert(io.read('a') == '')\n"
                                  "assert(io.open('" + Dir.Path + "/a.bmp', 'rb'))");
    EXPECT_EQ(r.Status, 0) << r.Out << r.Err;
    EXPECT_EQ(r.Out, "");
}

// os.exit ends the script, not the check: what it defined is still checked,
// and a lint in CI fails the toolbar it would fail without that line.
TEST_F(CheckCommand, OsExitEndsTheScriptAndTheFindingsStillCome) {
    // The values ask for success, for failure and for closing the state, and the last form goes
    // through pcall, which must not bring the script back to life.
    for (const char* exit : {"os.exit(0)", "os.exit(true)", "os.exit(1, true)", "pcall(os.exit, 0)"}) {
        SCOPED_TRACE(exit);
        const ProgramResult r = Check("c:AddButton('Play', '2,play.bmp,0,0')\nc:SetButtonToolTip('Play', 'p')\n" +
                                      std::string(exit) + "\nerror('this line never runs')");
        // The status comes from the missing bitmap and not from the value given to os.exit: even
        // os.exit(0) must end in 1.
        EXPECT_EQ(r.Status, 1) << r.Out << r.Err;
        EXPECT_NE(r.Out.find("t.lua:4: error: no source serves the bitmap"), std::string::npos) << r.Out;
        EXPECT_NE(r.Out.find("t.lua:6: warning: os.exit ends the script here"), std::string::npos) << r.Out;
        EXPECT_EQ(r.Err.find("never runs"), std::string::npos) << r.Err;
    }
}

// A script past the limits is stopped with an error at the line it reached;
// no pcall keeps it going, and what it defined before is still checked.
TEST_F(CheckCommand, AScriptPastTheLimitsIsStoppedWithAnError) {
    struct Case {
        const char* What;
        std::string Loop;  // line 5
        std::string Finding;
    };
    // In the first case, a stop raised as an ordinary error would be caught by the inner pcall,
    // and the outer loop would start over. In the second, each entry is a new text of just over
    // 4096 bytes, so the 512 MB are full after about 131,000 rounds. The third asks for 1 << 30
    // bytes, a full 1 GB, in a single step, and its pcall must not hide that.
    const std::vector<Case> cases = {
        {"a loop that never ends", "while true do pcall(function() while true do end end) end",
         "t.lua:5: error: the script ran for more than 5.0 s of processor time, so tessel check stopped it here"},
        {"a table that grows without end", "local t = {} while true do t[#t + 1] = ('x'):rep(4096) .. #t end",
         "t.lua:5: error: the script used more than 512 MB of memory, so tessel check stopped it here"},
        {"one text too large", "local ok = pcall(string.rep, 'x', 1 << 30)",
         "t.lua:5: error: the script used more than 512 MB of memory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        const ProgramResult r = Check("c:AddButton('Play', '2,play.bmp,0,0')\n" + c.Loop + "\nc:SetButtonToolTip('Play', 'p')");
        EXPECT_EQ(r.Status, 1) << r.Out << r.Err;
        EXPECT_NE(r.Out.find("t.lua:4: error: no source serves the bitmap"), std::string::npos) << r.Out;
        EXPECT_NE(r.Out.find(c.Finding), std::string::npos) << r.Out;
        // The limit must be told in the words of the check, so Lua's own message for a failed
        // allocation must not show through.
        EXPECT_EQ(r.Err.find("not enough memory"), std::string::npos) << r.Err;
    }
}

// One call of Lua's library that never returns (a pattern that backtracks)
// cannot be stopped between instructions: the check ends, failing, and says
// why.
TEST_F(CheckCommand, AScriptStuckInOneLibraryCallEndsTheCheck) {
    // The text holds no b, so the four lazy runs try every way of sharing out 100,000 letters
    // before the match can fail, far more steps than any limit allows. All of it happens inside
    // one call of find.
    tessel::test::WriteFile(Dir / "stuck.lua", "local s = ('a'):rep(100000)\nprint(s:find('.-.-.-.-b'))\n");
    const ProgramResult r = RunTessel({"check", "stuck.lua"}, Dir.Path);
    EXPECT_EQ(r.Status, 1);
    // This report names the script but no line and goes to the error stream, unlike the time and
    // memory limits above, which give a finding at a line in the output.
    EXPECT_NE(r.Err.find("tessel check: stuck.lua: one call of the script ran past the limit"), std::string::npos)
        << r.Err;
}

}  // namespace
