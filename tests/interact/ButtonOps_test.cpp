// The per-button methods: results, name handling (trimmed or not, the last
// button's name for an empty one), messages, and what they do to the screen.
#include <functional>

#include "InteractFixture.h"

namespace interact_test {
namespace {

// Runs the control's per-button calls by name and checks return values, message boxes, fired
// events and screen pixels. The fixture defines two forms and opens only the first, so A and T
// occupy slots 1 and 2, while X and Last are defined but off the open form. Tests reach the
// unopened pair to tell what a call stores from what it shows. Failing calls latch ErrorShown,
// which TakeMessage clears so that the next failure can be seen.
class ButtonOpsTest : public InteractTest {
protected:
    void SetUp() override {
        InteractTest::SetUp();
        // Frame k is filled with FrameColors[k], so one pixel tells which look is drawn: three
        // looks for plain buttons, six for the toggle type.
        WriteStrip("b.bmp", 20, 20, 3);
        WriteStrip("t.bmp", 20, 20, 6);
        Ctrl = MakeControl(RECT{0, 0, 300, 100});
        ASSERT_TRUE(Ctrl);
        Ctrl->StartForm("Main");
        // The attributes give type, strip file, left and top. With 20 x 20 frames A spans 10 to 30
        // both ways, so (20, 20) is its centre; T's centre is (50, 20).
        Ctrl->AddButton("A", "2,b.bmp,10,10");
        Ctrl->AddButton("T", "3,t.bmp,40,10");
        Ctrl->StartForm("Other");
        Ctrl->AddButton("X", "3,t.bmp,10,10");
        Ctrl->AddButton("Last", "2,b.bmp,40,10");  // the last AddButton: an empty name means it
        Ctrl->OpenForm("Main");
        platform::PumpMessages();
        TakeEvents();
    }
    // The one message box shown since the last call, or "" when none was.
    std::string TakeMessage() {
        const std::vector<std::string>& texts = AfxMessageBoxTexts();
        // Copied, because texts refers to the live list that is cleared two lines below.
        std::string text = texts.empty() ? "" : texts.back();
        EXPECT_LE(texts.size(), 1u);
        AfxClearMessageBoxTexts();
        // Without this reset the control would stay silent after its first message, and later rows
        // expecting one would fail.
        Ctrl->ErrorShown = FALSE;
        return text;
    }
    // Borrowed: the base fixture's Controls list owns it and destroys it in TearDown.
    CTesselCtrl* Ctrl = nullptr;
};

TEST_F(ButtonOpsTest, ResultsNameHandlingAndMessages) {
    struct Case {
        const char* What;
        std::function<std::string(CTesselCtrl&)> Call;
        std::string Result;
        std::string Message;
    };
    // Turns numeric results into text, so they share one Result column with the strings
    // GetButtonTag returns.
    const auto n = [](auto v) { return std::to_string(v); };
    const std::string undefined = "Button not defined: ";
    // The rows run in order on one control and build on each other: the first stores 7 in A and
    // gets the old 0, the second stores 0 and gets that 7 back. Reordering or removing a row can
    // break later ones.
    const std::vector<Case> cases = {
        {"state, previous", [&](CTesselCtrl& c) { return n(c.SetButtonState("A", 7, FALSE)); }, "0", ""},
        {"state, again", [&](CTesselCtrl& c) { return n(c.SetButtonState("a", 0, FALSE)); }, "7", ""},
        {"state, untrimmed", [&](CTesselCtrl& c) { return n(c.SetButtonState(" A", 0, FALSE)); }, "-1", ""},
        {"state, last name", [&](CTesselCtrl& c) { return n(c.SetButtonState("", 4, FALSE)); }, "0", ""},
        {"state read", [&](CTesselCtrl& c) { return n(c.GetButtonState("last")); }, "4", ""},
        {"state read untrimmed", [&](CTesselCtrl& c) { return n(c.GetButtonState("last ")); }, "-1", ""},
        {"state read empty", [&](CTesselCtrl& c) { return n(c.GetButtonState("")); }, "-1", ""},
        {"on, off the open form", [&](CTesselCtrl& c) { return n(c.SetButtonOn("X", 5)); }, "-1", ""},
        {"on stored anyway", [&](CTesselCtrl& c) { return n(c.GetButtonOn("x")); }, "5", ""},
        {"on, state untouched", [&](CTesselCtrl& c) { return n(c.GetButtonState("X")); }, "0", ""},
        {"on, open form", [&](CTesselCtrl& c) { return n(c.SetButtonOn("T", 1)); }, "0", ""},
        {"on, toggle sets state", [&](CTesselCtrl& c) { return n(c.GetButtonState("T")); }, "2", ""},
        {"on, plain button", [&](CTesselCtrl& c) { return n(c.SetButtonOn("A", -3)); }, "0", ""},
        {"on, plain keeps state", [&](CTesselCtrl& c) { return n(c.GetButtonState("A")); }, "0", ""},
        {"on read", [&](CTesselCtrl& c) { return n(c.GetButtonOn("A")); }, "-3", ""},
        {"on read untrimmed", [&](CTesselCtrl& c) { return n(c.GetButtonOn("A ")); }, "-1", ""},
        {"on, unknown", [&](CTesselCtrl& c) { return n(c.SetButtonOn("nope", 1)); }, "-1", ""},
        {"tooltip, trimmed", [&](CTesselCtrl& c) { return n(c.SetButtonToolTip("  A ", "hi")); }, "1", ""},
        {"tooltip, unknown",
         [&](CTesselCtrl& c) { return n(c.SetButtonToolTip(" nope ", "hi")); }, "0",
         undefined + "nope for SetButtonToolTip"},
        {"tag, last name", [&](CTesselCtrl& c) { return n(c.SetButtonTag("  ", "t1")); }, "1", ""},
        {"tag read", [&](CTesselCtrl& c) { return c.GetButtonTag("LAST"); }, "t1", ""},
        {"tag, unknown", [&](CTesselCtrl& c) { return n(c.SetButtonTag(" nope", "t")); }, "0",
         undefined + "nope for SetButtonStatusbar"},
        {"tag absent", [&](CTesselCtrl& c) { return c.GetButtonTag("A"); }, "", ""},
        {"tag read untrimmed", [&](CTesselCtrl& c) { return c.GetButtonTag(" A"); }, "",
         undefined + " A for SetButtonTag"},
        {"tag empty text", [&](CTesselCtrl& c) { return n(c.SetButtonTag("A", "")); }, "1", ""},
        {"xy, trimmed", [&](CTesselCtrl& c) { return n(c.SetButtonXY(" A ", 100, 50)); }, "1", ""},
        {"x read", [&](CTesselCtrl& c) { return n(c.GetButtonX(" a")); }, "100", ""},
        {"y read", [&](CTesselCtrl& c) { return n(c.GetButtonY("a  ")); }, "50", ""},
        {"xy off the open form", [&](CTesselCtrl& c) { return n(c.SetButtonXY("X", 7, 8)); }, "0", ""},
        {"x stored anyway", [&](CTesselCtrl& c) { return n(c.GetButtonX("X")); }, "7", ""},
        {"xy unknown", [&](CTesselCtrl& c) { return n(c.SetButtonXY("nope", 1, 1)); }, "0", ""},
        {"x unknown", [&](CTesselCtrl& c) { return n(c.GetButtonX("nope")); }, "0", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.Call(*Ctrl), c.Result) << c.What;
        // Taken after every row, even those expecting no message, so a stray box is blamed on the
        // row that caused it.
        EXPECT_EQ(TakeMessage(), c.Message) << c.What;
    }
    // The key holds form and slot number, so this is A on Main. It proves the padded name "  A "
    // reached A's record.
    EXPECT_EQ(Ctrl->FindRecord("button_1_1")->ToolTip, std::optional<std::string>("hi"));
    // Read from the record because GetButtonTag returns "" both for an absent tag and for an empty
    // one; here the optional must hold a value.
    EXPECT_EQ(Ctrl->FindRecord("button_1_1")->Tag, std::optional<std::string>(""));
}

TEST_F(ButtonOpsTest, OnlyTheFirstMessageIsShown) {
    Ctrl->SetButtonToolTip("one", "x");
    Ctrl->GetButtonTag("two");
    // TakeMessage is not called between the two failures, so the second one adds nothing to the
    // list.
    EXPECT_EQ(AfxMessageBoxTexts(), (std::vector<std::string>{"Button not defined: one for SetButtonToolTip"}));
}

TEST_F(ButtonOpsTest, SetButtonStateRepaintsOnlyWhenAsked) {
    Ctrl->SetButtonState("A", ButtonStateHidden, FALSE);
    // Pixel pumps messages before reading, so a repaint that was merely queued would show up here
    // too.
    EXPECT_EQ(Pixel(20, 20), FrameColors[0]);
    // The hit test uses the new state at once.
    EXPECT_EQ(Ctrl->HitTestSlots(20, 20), 0);
    // The state is already hidden, so this also shows that the repaint does not depend on the
    // state changing.
    Ctrl->SetButtonState("A", ButtonStateHidden, TRUE);
    EXPECT_EQ(Pixel(20, 20), Back);
}

TEST_F(ButtonOpsTest, SetButtonOnOfAToggleShowsItsOnLook) {
    Ctrl->SetButtonOn("T", 1);
    EXPECT_EQ(Pixel(50, 20), FrameColors[VisualOn]);
    Ctrl->SetButtonOn("A", 1);
    EXPECT_EQ(Pixel(20, 20), FrameColors[0]);
}

TEST_F(ButtonOpsTest, SetButtonXYRestoresOnlyTheOldRectangle) {
    EXPECT_EQ(Ctrl->SetButtonXY("A", 100, 50), 1);
    EXPECT_EQ(Pixel(20, 20), Back);
    EXPECT_EQ(Pixel(110, 60), FrameColors[0]);
    // Moved over T, then away: the part of T it covered is not redrawn.
    Ctrl->SetButtonXY("A", 35, 10);
    // At left 35, A spanned 35 to 55 and T spans 40 to 60. Leaving clears A's whole old rectangle,
    // so x = 45 turns to background while x = 58, which A never covered, keeps T's frame.
    Ctrl->SetButtonXY("A", 200, 50);
    EXPECT_EQ(Pixel(45, 20), Back);
    EXPECT_EQ(Pixel(58, 20), FrameColors[0]);
    EXPECT_EQ(Ctrl->HitTestSlots(210, 60), 1);
}

TEST_F(ButtonOpsTest, PressButtonClicksFromTheScript) {
    // The pointer has never been over the control: the re-tracking finds no slot.
    Ctrl->PressButton("T");
    EXPECT_EQ(TakeEvents(), (Log{"ButtonLostFocus(T,)", "ButtonPress2(T,,0)", "ButtonPress(T,)"}));
    EXPECT_EQ(Ctrl->GetButtonState("T"), ButtonStateOn);
    EXPECT_EQ(Pixel(50, 20), FrameColors[VisualOn]);
    EXPECT_EQ(Ctrl->HoverSlot, 0);

    // With the pointer on A, A is entered and let go again around the press.
    Move(20, 20, MK_SHIFT);
    // Drops the events of A being entered, leaving only those the press itself causes.
    TakeEvents();
    Ctrl->PressButton("T");
    // The 4 is MK_SHIFT from the last move: a scripted press reports the flags of the latest mouse
    // message, where the first press had 0.
    EXPECT_EQ(TakeEvents(), (Log{"ButtonLostFocus(T,)", "ButtonGotFocus(A,)", "ButtonMouseMove(A,,4)",
                                 "ButtonPress2(T,,4)", "ButtonPress(T,)", "ButtonLostFocus(A,)"}));
    EXPECT_EQ(Ctrl->GetButtonState("T"), ButtonStateNormal);
}

TEST_F(ButtonOpsTest, PressButtonThatIsRefusedOrOffTheFormOrUntrimmed) {
    Ctrl->PressButton(" T");
    Ctrl->PressButton("X");
    EXPECT_EQ(TakeEvents(), Log{});
    // X is a toggle, so a press that got through would have left it on.
    EXPECT_EQ(Ctrl->GetButtonState("X"), ButtonStateNormal);

    Ctrl->SetButtonState("A", ButtonStateDisabled, FALSE);
    Ctrl->PressButton("A");
    // The focus loss comes before the refusal, so a disabled button still fires this one event but
    // neither press event.
    EXPECT_EQ(TakeEvents(), Log{"ButtonLostFocus(A,)"});

    // An inactive button cannot be clicked with the pointer, but it can be pressed.
    Ctrl->SetButtonState("T", ButtonStateInactive, FALSE);
    Ctrl->PressButton("T");
    EXPECT_EQ(TakeEvents(), (Log{"ButtonLostFocus(T,)", "ButtonPress2(T,,0)", "ButtonPress(T,)"}));
}

TEST_F(ButtonOpsTest, FindSlotLowerCasesTheKey) {
    EXPECT_EQ(Ctrl->FindSlot("BUTTON_1_2"), 2);
    // X has this key, but its form is not open, so it has no slot. Not found is -1 here, whereas
    // HitTestSlots reports a miss as 0.
    EXPECT_EQ(Ctrl->FindSlot("button_2_1"), -1);
}

}  // namespace
}  // namespace interact_test
