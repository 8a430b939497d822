// The keyboard and the accessible view as a host uses them: keys move a focus
// among the open form's reacting buttons and click through PressButton; a ring
// shows over the focused button only while the focus came by keyboard.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <tessel/tessel.hpp>

#include "support/DibWriter.h"

namespace {

namespace fs = std::filesystem;
using tessel::test::DibSpec;

// Drives toolbars by key and pointer and checks the focus, the events, the focus ring's pixels and
// the list that Buttons() gives. The fixtures write solid-colour bitmap strips to a temporary
// folder, and Toolbar builds a control from them whose form each test opens itself. The first
// group of tests sends keys to the host, which passes the focus between its controls; the second
// sends them to one surface and checks the returned flag for whether the key was used. Expected
// pixels follow from the button positions, so moving a button or changing the 20-pixel frame size
// means recomputing them.
constexpr std::uint32_t Light = 0xC0C0C0, Dark = 0x202020;  // 0x00RRGGBB for the writer
constexpr std::uint32_t Black = 0x000000, White = 0xFFFFFF;  // as Pixel gives them, 0x00BBGGRR

// A strip of `frames` solid frames of 20 x 20, each of its own colour.
void WriteStrip(const fs::path& path, const std::vector<std::uint32_t>& frameColors) {
    DibSpec spec;
    spec.WidthPx = 20;
    spec.HeightPx = 20 * int(frameColors.size());
    // Rows 0 to 19 take the first colour, 20 to 39 the second and so on; a six-colour strip is 120
    // rows high.
    for (int y = 0; y < spec.HeightPx; ++y)
        for (int x = 0; x < spec.WidthPx; ++x) spec.Pixels.push_back(frameColors[std::size_t(y / 20)]);
    tessel::test::WriteBmpFile(path.string(), spec);
}

class KeyboardTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/tessel-keys-XXXXXX";
        Dir = mkdtemp(pattern);
        WriteStrip(Dir / "light.bmp", {Light, 0xD0D0D0, 0xE0E0E0});
        WriteStrip(Dir / "dark.bmp", {Dark, 0x303030, 0x404040});
        // Six frames, for the buttons whose attributes begin with 3; those beginning with 2 use
        // strips of three.
        WriteStrip(Dir / "toggle.bmp", {Light, 0xD0D0D0, 0xE0E0E0, 0x808080, 0x909090, 0xA0A0A0});
    }
    void TearDown() override { fs::remove_all(Dir); }

    // A control at (10, 10) with the buttons given as {name, attributes}.
    tessel::Control Toolbar(tessel::Host& host, const std::vector<std::pair<std::string, std::string>>& buttons,
                            int y = 10) {
        tessel::ControlOptions options;
        options.X = 10;
        options.Y = y;
        options.WidthPx = 200;
        options.HeightPx = 50;
        tessel::Control c = host.CreateControl(options);
        // Has to come before AddButton, whose attributes name the bitmaps without a folder.
        c.Set("BitmapPath", Dir.string());
        c.Call("StartForm", {"Main"});
        // The last two numbers of the attributes are the button's x and y inside the control:
        // "2,light.bmp,60,0" sits 60 pixels from the left edge.
        for (const auto& [name, attributes] : buttons) c.Call("AddButton", {name, attributes});
        // The form is complete but not open, so a test can still set states and groups before it
        // calls OpenForm.
        c.Call("EndForm");
        return c;
    }

    // Gives an empty string when nothing has the focus. The name alone does not tell which control
    // holds it; tests with several controls compare FocusControl as well.
    std::string Focused(tessel::Host& host) {
        const auto focus = host.Focus();
        return focus ? focus->Button : "";
    }

    fs::path Dir;
};

TEST_F(KeyboardTest, KeysMoveInReadingOrderOverReactingButtonsOnly) {
    tessel::Host host;
    // Defined out of reading order; B is disabled, H hidden, S static.
    tessel::Control c = Toolbar(host, {{"C", "2,light.bmp,60,0"},
                                       {"A", "2,light.bmp,0,0"},
                                       {"B", "2,light.bmp,30,0"},
                                       {"D", "2,light.bmp,0,25"},
                                       {"H", "2,light.bmp,30,25"},
                                       {"S", "2,light.bmp,60,25"}});
    c.Call("SetButtonState", {"B", 1, false});
    c.Call("SetButtonState", {"H", 3, false});
    c.Call("SetButtonState", {"S", 4, false});
    c.Call("OpenForm", {"Main"});

    struct Step {
        const char* Key;
        const char* Focus;
    };
    // The order is A, C, D. Without a focus an arrow does nothing and Tab enters at A. Right skips
    // B, and Down from C reaches D because S below it is static. Right on D and Up on A stay put,
    // so there is no wrapping, while Left from D goes back a row to C. Shift+Tab enters at A too,
    // not at the last button.
    const Step steps[] = {
        {"Left", ""},  {"Tab", "A"},  {"Right", "C"}, {"Down", "D"}, {"Right", "D"}, {"Home", "A"},
        {"Up", "A"},   {"End", "D"},  {"Left", "C"},  {"Tab", ""},   {"Shift+Tab", "A"},
        {"Shift+Tab", ""},
    };
    // Each step starts from the focus the one before it left, so one wrong move can make later
    // steps fail as well.
    for (const Step& step : steps) {
        host.Key(step.Key);
        EXPECT_EQ(Focused(host), step.Focus) << "after " << step.Key;
    }
}

// Non-reacting buttons side by side, two and three of them in a row, between
// the reacting ones: every arrow passes over all of them at once.
TEST_F(KeyboardTest, ArrowsPassOverEveryNonReactingButtonInARow) {
    tessel::Host host;
    // Reading order: A, B (disabled), X (inactive), C on the first row;
    // H (hidden), S (static), I (inactive), D on the second.
    tessel::Control c = Toolbar(host, {{"A", "2,light.bmp,0,0"},
                                       {"B", "2,light.bmp,25,0"},
                                       {"X", "2,light.bmp,50,0"},
                                       {"C", "2,light.bmp,75,0"},
                                       {"H", "2,light.bmp,0,25"},
                                       {"S", "2,light.bmp,25,25"},
                                       {"I", "2,light.bmp,50,25"},
                                       {"D", "2,light.bmp,75,25"}});
    for (const auto& [name, state] : {std::pair{"B", 1}, {"X", 5}, {"H", 3}, {"S", 4}, {"I", 5}})
        c.Call("SetButtonState", {name, state, false});
    c.Call("OpenForm", {"Main"});
    struct Step {
        const char* Key;
        const char* Focus;
    };
    const Step steps[] = {
        {"Tab", "A"},  {"Right", "C"}, {"Left", "A"}, {"Down", "C"}, {"Down", "D"}, {"Up", "C"},
        {"Up", "A"},   {"End", "D"},   {"Left", "C"}, {"Right", "D"}, {"Right", "D"}, {"Home", "A"},
    };
    for (const Step& step : steps) {
        host.Key(step.Key);
        EXPECT_EQ(Focused(host), step.Focus) << "after " << step.Key;
    }
}

TEST_F(KeyboardTest, SpaceAndEnterClickAsPressButtonDoes) {
    tessel::Host host;
    std::vector<std::vector<std::string>> runs;
    for (const char* how : {"PressButton", "Space", "Enter"}) {
        // A fresh control for each way, so Bold starts off each time and the three event lists can
        // be compared.
        tessel::Control c = Toolbar(host, {{"Play", "2,light.bmp,0,0"}, {"Bold", "3,toggle.bmp,30,0"}});
        c.Call("OpenForm", {"Main"});
        std::vector<std::string> events;
        for (const char* name : {"ButtonDown", "ButtonUp", "ButtonPress", "ButtonPress2", "ButtonGotFocus",
                                 "ButtonLostFocus", "ButtonMouseMove"})
            c.On(name, [&events, name](const tessel::Args& a) { events.push_back(std::string(name) + " " + a.at(0).AsString()); });
        // Compared as a string, since comparing the two character pointers would not compare the
        // text.
        if (std::string(how) == "PressButton") {
            c.Call("PressButton", {"Bold"});
        } else {
            host.Key("Tab");
            host.Key("Right");
            // Tab lands on Play and Right on Bold. Their events are recorded too, so the
            // comparison below also demands that moving the focus adds none of the listed events.
            host.Key(how);
        }
        EXPECT_EQ(c.Call("GetButtonOn", {"Bold"}).AsInteger(), 1) << how << " toggles";
        runs.push_back(events);
        // The handlers refer to this pass's events vector, so the control goes before the vector
        // does.
        host.Destroy(c);
    }
    // Three empty lists would be equal as well, so the reference run must have recorded something.
    EXPECT_FALSE(runs[0].empty());
    EXPECT_EQ(runs[1], runs[0]) << "Space";
    EXPECT_EQ(runs[2], runs[0]) << "Enter";
}

TEST_F(KeyboardTest, TabEntersARadioGroupAtItsMemberThatIsOn) {
    tessel::Host host;
    tessel::Control c = Toolbar(host, {{"Left", "3,toggle.bmp,0,0"},
                                       {"Center", "3,toggle.bmp,30,0"},
                                       {"Right", "3,toggle.bmp,60,0"}});
    c.Call("SetButtonGroup", {"Left;Center;Right"});
    // Center is not the first in reading order, so landing on it shows that the on state decides
    // the entry.
    c.Call("SetButtonOn", {"Center", 1});
    c.Call("OpenForm", {"Main"});
    host.Key("Tab");
    EXPECT_EQ(Focused(host), "Center");
    // The arrow moves the focus to Right; Space then does the click that switches the group over.
    host.Key("Right");
    host.Key("Space");
    EXPECT_EQ(c.Call("GetButtonOn", {"Right"}).AsInteger(), 1);
    EXPECT_EQ(c.Call("GetButtonOn", {"Center"}).AsInteger(), 0) << "the radio processing of a click";
}

TEST_F(KeyboardTest, TheRingShowsOnlyAfterKeysAndContrastsWithWhatIsBeneath) {
    tessel::Host host;
    tessel::Control c = Toolbar(host, {{"L", "2,light.bmp,0,0"}, {"K", "2,dark.bmp,30,0"}});
    c.Call("OpenForm", {"Main"});
    host.Idle();
    // L covers (10..29, 10..29) on the screen; its ring runs along x = 11 and
    // x = 28, y = 11 and y = 28, every other pixel from the ring's corner.
    const std::uint32_t rest = *host.Pixel(11, 11);
    host.Key("Tab");
    EXPECT_EQ(host.Pixel(11, 11), Black) << "a dot over the light face";
    // The ring starts with a dot at its corner, x = 11, so 12 is a gap and 13 is a dot again.
    EXPECT_EQ(host.Pixel(12, 11), rest) << "dotted";
    EXPECT_EQ(host.Pixel(13, 11), Black);
    EXPECT_EQ(host.Pixel(11, 13), Black);
    EXPECT_EQ(host.Pixel(10, 10), rest) << "one pixel inside the button";
    EXPECT_EQ(host.Pixel(15, 15), rest) << "the face itself is untouched";

    host.Key("Right");
    EXPECT_EQ(host.Pixel(11, 11), rest) << "the ring left L";
    // K starts at 10 + 30 = 40 on the screen, which puts its ring's corner at x = 41.
    EXPECT_EQ(host.Pixel(41, 11), White) << "a dot over the dark face";

    host.Key("Escape");
    EXPECT_NE(host.Pixel(41, 11), White);
    EXPECT_EQ(Focused(host), "K") << "Escape hides the ring, the focus stays";
    host.Key("Left");
    EXPECT_EQ(host.Pixel(11, 11), Black) << "a key shows it again";

    // A pointer press hides it: focus by pointer shows no ring.
    host.Click(45, 45);
    // The click at (45, 45) fell inside the control but below K, whose rows end at 29, so a press
    // that hits no button also hides the ring.
    EXPECT_EQ(host.Pixel(11, 11), rest);
    host.Click(15, 15);
    // This press is on L itself, which may then draw another of its frames, so the check rules out
    // the dot and does not ask for the resting colour.
    EXPECT_NE(host.Pixel(11, 11), Black);
}

// A button whose position is read from a number too large for it stands at
// the largest coordinate; its view ends there too, and keys pass it over
// without harm.
TEST_F(KeyboardTest, AButtonAtTheLargestCoordinateEndsThere) {
    tessel::Host host;
    tessel::Control c = Toolbar(host, {{"Far", "0,,99999999999999,99999999999999,20,20"}, {"Near", "0,,0,0,20,20"}});
    c.Call("OpenForm", {"Main"});
    const std::vector<tessel::ButtonInfo> view = c.Buttons();
    ASSERT_EQ(view.size(), 2u);
    EXPECT_EQ(view[1].Name, "Far");
    EXPECT_EQ((std::vector<int>{view[1].X, view[1].Y, view[1].WidthPx, view[1].HeightPx}),
              (std::vector<int>{2147483647, 2147483647, 0, 0}));
    host.Key("Tab");
    host.Key("End");
    EXPECT_EQ(Focused(host), "Far");
}

// A button far larger than its control (two thousand million pixels one way)
// gets its ring where the control shows it, at once: only the dots that can
// show are looked at.
TEST_F(KeyboardTest, TheRingOfAButtonLargerThanItsControlIsDrawnWhereItShows) {
    struct Case {
        const char* What;
        std::string Attributes;
        std::pair<int, int> Dot, Between;  // screen points
    };
    // The control is 200 x 50 at (10, 10); its last row is y = 59, its last column x = 209.
    const std::vector<Case> cases = {
        {"tall", "0,,0,0,20,2000000000", {11, 59}, {11, 58}},
        {"wide", "0,,0,0,2000000000,20", {209, 11}, {208, 11}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        tessel::Host host;
        tessel::Control bar = Toolbar(host, {{"Big", c.Attributes}});
        bar.Call("OpenForm", {"Main"});
        host.Idle();
        const std::uint32_t rest = *host.Pixel(c.Between.first, c.Between.second);
        host.Key("Tab");
        EXPECT_EQ(Focused(host), "Big");
        EXPECT_EQ(host.Pixel(11, 11), Black) << "the ring's corner";
        EXPECT_EQ(host.Pixel(c.Dot.first, c.Dot.second), Black) << "its last dot the control shows";
        EXPECT_EQ(host.Pixel(c.Between.first, c.Between.second), rest) << "dotted";
    }
}

// At a device scale of 2 the ring still shows: each of its dots covers a
// whole logical pixel, 2 x 2 device pixels, over the face's device pixels.
TEST_F(KeyboardTest, AtScaleTwoTheRingCoversWholeLogicalPixels) {
    tessel::HostOptions options;
    options.Surface = true;
    tessel::Host host(options);
    tessel::ControlOptions at;
    at.WidthPx = 60;
    at.HeightPx = 30;
    tessel::Control c = host.CreateControl(at);
    tessel::Surface surface = c.Surface();
    // From here on a read is in device pixels, while button positions stay logical: a logical x
    // covers device 2x and 2x + 1.
    surface.SetScale(2);
    c.Set("BitmapPath", Dir.string());
    c.Call("StartForm", {"Main"});
    c.Call("AddButton", {"L", "2,light.bmp,0,0"});
    c.Call("AddButton", {"K", "2,dark.bmp,30,0"});
    c.Call("EndForm");
    c.Call("OpenForm", {"Main"});
    const auto device = [&surface](int x, int y) {
        const tessel::FrameBuffer frame = surface.Read();
        // The stride is in bytes and a pixel takes four, hence the division; the mask drops the
        // top byte, which is not part of the colour.
        return frame.Pixels[std::size_t(y) * std::size_t(frame.StrideBytes / 4) + std::size_t(x)] & 0xFFFFFFu;
    };
    // Device (2, 2) is logical (1, 1), where the ring's corner dot will be, so this has to be read
    // before Tab.
    const std::uint32_t face = device(2, 2);
    // Light is a grey with three equal bytes, so it reads the same in either byte order.
    EXPECT_EQ(face, Light);
    host.Key("Tab");
    ASSERT_EQ(Focused(host), "L");
    // L covers logical (0..19, 0..19); its ring runs along logical x = 1 and
    // 18, y = 1 and 18, every other logical pixel from the corner.
    for (int dy = 0; dy < 2; ++dy)
        for (int dx = 0; dx < 2; ++dx) {
            // The loops visit all four device pixels of a logical one: logical x = 3 is device 6
            // and 7, and 18 is 36 and 37.
            EXPECT_EQ(device(2 + dx, 2 + dy), Black) << "logical (1, 1), device +" << dx << "," << dy;
            EXPECT_EQ(device(6 + dx, 2 + dy), Black) << "logical (3, 1)";
            EXPECT_EQ(device(4 + dx, 2 + dy), face) << "logical (2, 1): dotted";
            EXPECT_EQ(device(36 + dx, 6 + dy), Black) << "logical (18, 3): the far side";
        }
    EXPECT_EQ(device(8, 8), face) << "the face itself is untouched";
    host.Key("Right");
    ASSERT_EQ(Focused(host), "K");
    EXPECT_EQ(device(2, 2), face) << "the ring left L";
    // K's ring begins at logical x = 31, device 62 and 63; this line and the next test opposite
    // corners of the same dot.
    EXPECT_EQ(device(62, 2), 0xFFFFFFu) << "a dot over the dark face";
    EXPECT_EQ(device(63, 3), 0xFFFFFFu);
}

TEST_F(KeyboardTest, OpeningAnotherFormMovesTheFocusToItsEntry) {
    tessel::Host host;
    tessel::Control c = Toolbar(host, {{"A", "2,light.bmp,0,0"}, {"B", "2,light.bmp,30,0"}});
    c.Call("StartForm", {"Other"});
    c.Call("AddButton", {"X", "2,light.bmp,0,0"});
    c.Call("AddButton", {"Y", "2,light.bmp,30,0"});
    c.Call("EndForm");
    c.Call("OpenForm", {"Main"});
    // Opens the other form from inside the press event, so the form changes while the host is
    // still handling the Enter key.
    c.On("ButtonPress", [&c](const tessel::Args& a) {
        if (a.at(0).AsString() == "B") c.Call("OpenForm", {"Other"});
    });
    host.Key("Tab");
    host.Key("Right");
    host.Key("Enter");
    // B sat where Y is now; the focus goes to the new form's entry button and does not stay at the
    // old position.
    EXPECT_EQ(Focused(host), "X");
    EXPECT_EQ(host.Pixel(11, 11), Black) << "the ring follows";
    EXPECT_NE(host.Pixel(41, 11), Black);
}

TEST_F(KeyboardTest, TabPassesFromControlToControlThenLeaves) {
    tessel::Host host;
    tessel::Control first = Toolbar(host, {{"A", "2,light.bmp,0,0"}});
    tessel::Control empty = Toolbar(host, {}, 70);  // no form open: nothing to focus
    tessel::Control second = Toolbar(host, {{"Z", "2,light.bmp,0,0"}}, 130);
    first.Call("OpenForm", {"Main"});
    second.Call("OpenForm", {"Main"});
    // Each key, and the control that has the focus after it (none: out).
    const struct {
        const char* Key;
        const tessel::Control* Then;
    } steps[] = {
        {"Tab", &first},        {"Tab", &second},       {"Tab", nullptr},
        {"Shift+Tab", &second}, {"Shift+Tab", &first},  {"Shift+Tab", nullptr},
        {"Tab", &first},        {"Shift+Tab", nullptr}, {"Shift+Tab", &second},
    };
    int n = 0;
    for (const auto& step : steps) {
        host.Key(step.Key);
        const auto focus = host.Focus();
        if (step.Then == nullptr) {
            EXPECT_FALSE(focus) << "step " << n << ", " << step.Key;
        } else {
            EXPECT_TRUE(focus && focus->FocusControl == *step.Then) << "step " << n << ", " << step.Key;
        }
        ++n;
    }
    host.Destroy(second);
    EXPECT_FALSE(host.Focus()) << "a destroyed control's focus goes with it";
}

TEST_F(KeyboardTest, AnUnknownKeyIsAClearError) {
    tessel::Host host;
    try {
        // Key names are case-sensitive: "Tab" is accepted elsewhere in these tests, "tab" is not.
        host.Key("tab");
        FAIL() << "no error";
    } catch (const tessel::Error& e) {
        EXPECT_NE(std::string(e.what()).find("Unknown key: tab"), std::string::npos) << e.what();
        // The message has to list accepted names too, and Shift+Tab stands for that list.
        EXPECT_NE(std::string(e.what()).find("Shift+Tab"), std::string::npos) << e.what();
    }
}

// Buttons wider than tall and taller than wide, from a strip and from the
// attribute string's own size: the view gives each side its own length.
TEST_F(KeyboardTest, TheAccessibleViewGivesEachButtonItsOwnWidthAndHeight) {
    tessel::test::DibSpec wide;
    wide.WidthPx = 30;
    wide.HeightPx = 12 * 3;
    wide.Pixels.assign(std::size_t(wide.WidthPx * wide.HeightPx), Light);
    tessel::test::WriteBmpFile((Dir / "wide.bmp").string(), wide);
    tessel::Host host;
    tessel::Control c = Toolbar(host, {{"Wide", "2,wide.bmp,3,4"}, {"Tall", "0,,40,2,9,26"}});
    c.Call("OpenForm", {"Main"});
    const std::vector<tessel::ButtonInfo> view = c.Buttons();
    ASSERT_EQ(view.size(), 2u);
    EXPECT_EQ(view[0].Name, "Tall");  // its top is higher
    EXPECT_EQ((std::vector<int>{view[0].X, view[0].Y, view[0].WidthPx, view[0].HeightPx}),
              (std::vector<int>{40, 2, 9, 26}));
    EXPECT_EQ((std::vector<int>{view[1].X, view[1].Y, view[1].WidthPx, view[1].HeightPx}),
              (std::vector<int>{3, 4, 30, 12}));
}

TEST_F(KeyboardTest, TheAccessibleViewDescribesTheOpenFormAndTellsOfChanges) {
    tessel::Host host;
    tessel::Control c = Toolbar(host, {{"Save", "2,light.bmp,30,0"},
                                       {"Bold", "3,toggle.bmp,0,0"},
                                       {"One", "3,toggle.bmp,0,25"},
                                       {"Two", "3,toggle.bmp,30,25"}});
    c.Call("SetButtonLabel", {"Save", "Save it"});
    c.Call("SetButtonToolTip", {"Save", "Writes the file"});
    c.Call("SetButtonGroup", {"One;Two"});
    EXPECT_TRUE(c.Buttons().empty()) << "no form open";
    c.Call("OpenForm", {"Main"});

    // In reading order, not the order of definition: Save was added first but comes second, after
    // Bold at x = 0.
    const std::vector<tessel::ButtonInfo> view = c.Buttons();
    // The checks below index up to 3, so a shorter list has to end the test here.
    ASSERT_EQ(view.size(), 4u);
    EXPECT_EQ(view[0].Name, "Bold");
    EXPECT_EQ(view[0].ButtonKind, tessel::ButtonInfo::Kind::Toggle);
    EXPECT_EQ(view[1].Name, "Save");
    EXPECT_EQ(view[1].ButtonKind, tessel::ButtonInfo::Kind::Push);
    EXPECT_EQ(view[1].Label, "Save it");
    EXPECT_EQ(view[1].ToolTip, "Writes the file");
    EXPECT_EQ((std::vector<int>{view[1].X, view[1].Y, view[1].WidthPx, view[1].HeightPx}),
              (std::vector<int>{30, 0, 20, 20}));
    EXPECT_TRUE(view[1].Reacts);
    // One has the same attribute kind as Bold; its group is what makes it Radio instead of Toggle.
    EXPECT_EQ(view[2].ButtonKind, tessel::ButtonInfo::Kind::Radio);
    EXPECT_EQ(view[2].Group, view[3].Group);
    // Group 0 stands for no group, as Bold shows; the members of a group share a number other than
    // 0.
    EXPECT_NE(view[2].Group, 0);
    EXPECT_EQ(view[0].Group, 0);

    int changes = 0;
    c.On("ButtonPress", [](const tessel::Args&) {});
    c.OnButtonsChanged([&] { ++changes; });
    // The first point is over Bold, the second is beyond the buttons, so both entering and leaving
    // are covered.
    host.Move(15, 15);  // a hover changes nothing the view shows
    host.Move(150, 45);
    EXPECT_EQ(changes, 0);
    c.Call("SetButtonState", {"Save", 1, true});
    EXPECT_EQ(changes, 1);
    // Buttons() is asked again because view is a copy taken before the change.
    EXPECT_FALSE(c.Buttons()[1].Reacts);
    host.Click(15, 15);  // Bold toggles on
    // A click is a press and a release, yet the switch to on is reported once.
    EXPECT_EQ(changes, 2);
    EXPECT_TRUE(c.Buttons()[0].On);
    c.Call("SetButtonToolTip", {"Bold", "Bold text"});
    EXPECT_EQ(changes, 3);
    // An empty function unbinds the callback, so the next tooltip change leaves the count at 3.
    c.OnButtonsChanged({});
    c.Call("SetButtonToolTip", {"Bold", "Heavy"});
    EXPECT_EQ(changes, 3);
}

}  // namespace

// A surface's keyboard: the application's focus chain holds each surface as
// one stop, so a key reaches that control alone and says whether it was used.
class SurfaceKeyboardTest : public KeyboardTest {
protected:
    static tessel::HostOptions SurfaceOptions() {
        tessel::HostOptions options;
        options.Surface = true;
        return options;
    }
    // The pixel at (x, y) of a read, 0x00RRGGBB (the surface is opaque).
    static std::uint32_t At(const tessel::FrameBuffer& frame, int x, int y) {
        // The stride counts bytes, so the row is found through a byte pointer before the pixels
        // are read as 32-bit values.
        const auto* row = reinterpret_cast<const std::uint8_t*>(frame.Pixels) + std::ptrdiff_t(y) * frame.StrideBytes;
        return reinterpret_cast<const std::uint32_t*>(row)[x] & 0xFFFFFF;
    }
    // Right and bottom edges are exclusive: a rectangle at x = 0 with a width of 20 holds 0 to 19.
    static bool Damaged(const tessel::FrameBuffer& frame, int x, int y) {
        for (const tessel::Rect& r : frame.Damage)
            if (x >= r.X && x < r.X + r.WidthPx && y >= r.Y && y < r.Y + r.HeightPx) return true;
        return false;
    }
};

TEST_F(SurfaceKeyboardTest, KeysReachOneSurfaceAndTabLeavingIsNotUsed) {
    tessel::Host host(SurfaceOptions());
    tessel::Control first = Toolbar(host, {{"A", "2,light.bmp,0,0"}, {"B", "2,light.bmp,30,0"}});
    // Both toolbars stand at the same place; keys go by surface, so the overlap does not matter.
    tessel::Control second = Toolbar(host, {{"C", "2,light.bmp,0,0"}});
    first.Call("OpenForm", {"Main"});
    second.Call("OpenForm", {"Main"});
    tessel::Surface one = first.Surface();
    tessel::Surface two = second.Surface();
    std::vector<std::string> pressed;
    first.On("ButtonPress", [&](const tessel::Args& a) { pressed.push_back(a[0].AsString()); });

    EXPECT_FALSE(one.Key("Right")) << "no focus yet: the key is the application's";
    EXPECT_FALSE(host.Focus());
    EXPECT_TRUE(one.Key("Tab"));
    EXPECT_EQ(Focused(host), "A");
    // End goes to B, so the Enter that follows must press B and not the entry button.
    EXPECT_TRUE(one.Key("End"));
    EXPECT_TRUE(one.Key("Enter"));
    EXPECT_EQ(pressed, std::vector<std::string>{"B"});
    // Tab from the last button leaves this control and does not go on to the
    // next control of the host: the application's chain decides that.
    EXPECT_FALSE(one.Key("Tab"));
    // Unlike the host's own Key, where Tab would have gone on to the second control.
    EXPECT_FALSE(host.Focus());
    EXPECT_TRUE(one.Key("Shift+Tab")) << "Shift+Tab comes back in, at the entry button";
    EXPECT_EQ(Focused(host), "A");
    EXPECT_FALSE(one.Key("Shift+Tab"));

    // A key for another surface takes the focus from the first one.
    EXPECT_TRUE(one.Key("Tab"));
    EXPECT_TRUE(two.Key("Tab"));
    const auto focus = host.Focus();
    ASSERT_TRUE(focus);
    EXPECT_EQ(focus->FocusControl, second);
    EXPECT_EQ(focus->Button, "C");
    two.FocusOut();
    EXPECT_FALSE(host.Focus());

    // An unknown name throws; false is kept for valid keys that the surface did not use.
    EXPECT_THROW(one.Key("PageDown"), tessel::Error);
    // Nothing to focus: Tab is not used and the application passes it on.
    first.Call("SetButtonState", {"A", 5, true});
    // With A and B both out of action, Tab has no button to enter at.
    first.Call("SetButtonState", {"B", 3, true});
    EXPECT_FALSE(one.Key("Tab"));
}

TEST_F(SurfaceKeyboardTest, ButtonsTheVisibleSizeCutsAreOutOfTheKeyboardsReach) {
    tessel::Host host(SurfaceOptions());
    // A at 0..20, B at 30..50, C at 60..80: a visible width of 55 cuts C off.
    tessel::Control bar = Toolbar(host, {{"A", "2,light.bmp,0,0"}, {"B", "2,light.bmp,30,0"}, {"C", "2,light.bmp,60,0"}});
    bar.Call("OpenForm", {"Main"});
    tessel::Surface surface = bar.Surface();
    ASSERT_TRUE(surface.Key("Tab"));
    ASSERT_TRUE(surface.Key("End"));
    EXPECT_EQ(Focused(host), "C");
    surface.SetVisibleSize(55, -1);
    EXPECT_EQ(Focused(host), "B") << "the focused button that the size cuts hands the focus on";
    EXPECT_TRUE(surface.Key("Right"));
    EXPECT_EQ(Focused(host), "B") << "no further than the last button in reach";
    surface.Key("Home");
    surface.Key("End");
    EXPECT_EQ(Focused(host), "B");
    // The accessible view still has every button as it is.
    const std::vector<tessel::ButtonInfo> buttons = bar.Buttons();
    ASSERT_EQ(buttons.size(), 3u);
    EXPECT_TRUE(buttons[2].Reacts);
    // A button must fit wholly: 79 still cuts C's last column.
    surface.SetVisibleSize(79, -1);
    surface.Key("End");
    EXPECT_EQ(Focused(host), "B");
    surface.SetVisibleSize(-1, -1);
    surface.Key("End");
    EXPECT_EQ(Focused(host), "C");
    // The height cuts as the width does; nothing in reach leaves no focus.
    surface.SetVisibleSize(200, 10);
    EXPECT_FALSE(host.Focus());
    EXPECT_FALSE(surface.Key("Tab"));
    EXPECT_THROW(surface.SetVisibleSize(-2, 10), tessel::Error);
}

TEST_F(SurfaceKeyboardTest, TheRingComesAndGoesThroughTheSurfacesDamage) {
    tessel::Host host(SurfaceOptions());
    tessel::Control c = Toolbar(host, {{"L", "2,light.bmp,0,0"}, {"K", "2,dark.bmp,30,0"}});
    c.Call("OpenForm", {"Main"});
    tessel::Surface surface = c.Surface();
    int damage = 0;
    surface.OnDamage([&] { ++damage; });
    tessel::FrameBuffer frame = surface.Read();
    // Surface coordinates start at the control's own corner, so the ring's corner on L is (1, 1)
    // here and not (11, 11).
    const std::uint32_t rest = At(frame, 1, 1);
    // Clears what building and opening the form may have reported, so the count below belongs to
    // the key.
    damage = 0;

    ASSERT_TRUE(surface.Key("Tab"));
    EXPECT_GT(damage, 0) << "the ring is news for the application";
    frame = surface.Read();
    EXPECT_TRUE(Damaged(frame, 1, 1));
    EXPECT_EQ(At(frame, 1, 1), 0x000000u) << "a dot over the light face";
    EXPECT_EQ(At(frame, 2, 1), rest) << "dotted";
    EXPECT_EQ(At(frame, 0, 0), rest) << "one pixel inside the button";

    ASSERT_TRUE(surface.Key("Right"));
    frame = surface.Read();
    EXPECT_EQ(At(frame, 1, 1), rest);
    EXPECT_EQ(At(frame, 31, 1), 0xFFFFFFu) << "a dot over the dark face";

    // A pointer press on the surface hides the ring, the focus stays.
    surface.PointerDown(100, 40, tessel::MouseButton::Left);
    surface.PointerUp(100, 40, tessel::MouseButton::Left);
    frame = surface.Read();
    EXPECT_NE(At(frame, 31, 1), 0xFFFFFFu);
    EXPECT_EQ(Focused(host), "K");
    ASSERT_TRUE(surface.Key("Left"));
    EXPECT_EQ(At(surface.Read(), 1, 1), 0x000000u) << "a key shows it again";

    // The application's focus went elsewhere: the ring goes with it.
    surface.FocusOut();
    EXPECT_EQ(At(surface.Read(), 1, 1), rest);
    EXPECT_FALSE(host.Focus());
}
