// The state machine seen from the host: the events of hover, press, release and
// leave in their order, the looks on the screen, clicks that complete and clicks
// that do not, the process-wide pressed slot, and the hit test.
#include "InteractFixture.h"

namespace interact {
extern bool ShapeFastPath;
}

namespace interact_test {
namespace {

// The control lies at (100, 50) on the screen; buttons are 48 x 48.
constexpr int OriginX = 100;
constexpr int OriginY = 50;

class TrackingTest : public InteractTest {
protected:
    void SetUp() override {
        InteractTest::SetUp();
        WriteStrip("b.bmp", 48, 48, 3);
        WriteStrip("t.bmp", 48, 48, 6);
        Ctrl = MakeControl(RECT{OriginX, OriginY, OriginX + 400, OriginY + 200});
        ASSERT_TRUE(Ctrl);
        Ctrl->StartForm("Main");
        ASSERT_EQ(Ctrl->AddButton("A", "2,b.bmp,10,10"), 1);
        ASSERT_EQ(Ctrl->AddButton("B", "2,b.bmp,70,10"), 1);
        ASSERT_EQ(Ctrl->AddButton("T", "3,t.bmp,130,10"), 1);
        ASSERT_EQ(Ctrl->OpenForm("Main"), 1);
        platform::PumpMessages();
        TakeEvents();
    }

    // Screen points of a button's centre, of empty space in the control, and outside it.
    static POINT Centre(int left) { return POINT{OriginX + left + 24, OriginY + 34}; }
    static void MoveTo(POINT p, WPARAM keys = 0) { Move(p.x, p.y, keys); }
    static void Down(POINT p) { Press(p.x, p.y, WM_LBUTTONDOWN); }
    static void Up(POINT p) { Press(p.x, p.y, WM_LBUTTONUP); }
    static COLORREF Look(POINT p) { return Pixel(p.x, p.y); }

    const POINT a = Centre(10);
    const POINT b = Centre(70);
    const POINT t = Centre(130);
    const POINT empty{OriginX + 300, OriginY + 150};
    const POINT outside{800, 600};
    CTesselCtrl* Ctrl = nullptr;
};

TEST_F(TrackingTest, ClickFiresItsSevenEventsInOrderAndShowsEachLook) {
    EXPECT_EQ(Look(a), FrameColors[0]);
    MoveTo(a);
    EXPECT_EQ(TakeEvents(), (Log{"ButtonGotFocus(A,)", "ButtonMouseMove(A,,0)"}));
    EXPECT_EQ(Look(a), FrameColors[1]);

    // Moving about inside the hovered button fires nothing.
    MoveTo(POINT{a.x + 5, a.y - 7});
    EXPECT_EQ(TakeEvents(), Log{});

    Down(a);
    EXPECT_EQ(TakeEvents(), Log{"ButtonDown(A,)"});
    EXPECT_EQ(Look(a), FrameColors[2]);

    // The flags are those of the press, the last message that set them.
    Up(a);
    EXPECT_EQ(TakeEvents(), (Log{"ButtonUp(A,)", "ButtonLostFocus(A,)", "ButtonGotFocus(A,)",
                                 "ButtonMouseMove(A,,1)", "ButtonPress2(A,,1)", "ButtonPress(A,)"}));
    EXPECT_EQ(Look(a), FrameColors[1]);
}

TEST_F(TrackingTest, RightReleaseOverAButtonEndsTrackingAndFiresOnlyPress2) {
    MoveTo(a);
    TakeEvents();
    Press(a.x, a.y, WM_RBUTTONDOWN);
    Press(a.x, a.y, WM_RBUTTONUP);
    EXPECT_EQ(TakeEvents(), (Log{"ButtonLostFocus(A,)", "ButtonPress2(A,,2)"}));
    EXPECT_EQ(Look(a), FrameColors[0]);
    EXPECT_FALSE(Ctrl->TrackTimerOn);

    // Over empty space nothing is fired.
    MoveTo(empty);
    Press(empty.x, empty.y, WM_RBUTTONDOWN);
    Press(empty.x, empty.y, WM_RBUTTONUP);
    EXPECT_EQ(TakeEvents(), Log{});
}

TEST_F(TrackingTest, MovingStraightOnFiresNothingForTheButtonLeft) {
    MoveTo(a);
    MoveTo(b);
    EXPECT_EQ(TakeEvents(),
              (Log{"ButtonGotFocus(A,)", "ButtonMouseMove(A,,0)", "ButtonGotFocus(B,)", "ButtonMouseMove(B,,0)"}));
    EXPECT_EQ(Look(a), FrameColors[0]);
    EXPECT_EQ(Look(b), FrameColors[1]);

    MoveTo(empty);
    EXPECT_EQ(TakeEvents(), Log{"ButtonLostFocus(B,)"});
    EXPECT_EQ(Look(b), FrameColors[0]);
    EXPECT_EQ(Ctrl->HoverSlot, 0);
}

TEST_F(TrackingTest, LeavePollLetsTheButtonGoWhenThePointerLeavesTheControl) {
    MoveTo(a);
    TakeEvents();
    // The move outside lands on the form, so the control hears nothing of it...
    MoveTo(outside);
    Wait(199);
    EXPECT_EQ(TakeEvents(), Log{});
    EXPECT_EQ(Look(a), FrameColors[1]);
    // ...until its 200 ms poll finds the pointer gone.
    Wait(1);
    EXPECT_EQ(TakeEvents(), Log{"ButtonLostFocus(A,)"});
    EXPECT_EQ(Look(a), FrameColors[0]);
    EXPECT_FALSE(Ctrl->TrackTimerOn);
    // Polling stopped: nothing more comes, and the next move starts it again.
    Wait(1000);
    EXPECT_EQ(TakeEvents(), Log{});
    MoveTo(b);
    EXPECT_TRUE(Ctrl->TrackTimerOn);
}

TEST_F(TrackingTest, LeavePollKeepsTrackingWhilePointerIsOverTheControl) {
    MoveTo(a);
    TakeEvents();
    Wait(1000);
    EXPECT_EQ(TakeEvents(), Log{});
    EXPECT_EQ(Ctrl->HoverSlot, 1);
}

TEST_F(TrackingTest, ClicksThatDoNotComplete) {
    // Press on A, drag onto B, release there: ButtonUp for B, no click.
    Down(a);
    MoveTo(b, MK_LBUTTON);
    Up(b);
    EXPECT_EQ(TakeEvents(),
              (Log{"ButtonDown(A,)", "ButtonGotFocus(B,)", "ButtonMouseMove(B,,1)", "ButtonUp(B,)"}));

    // Out to empty space and back: the move onto no slot forgot the press.
    Down(a);
    MoveTo(empty, MK_LBUTTON);
    MoveTo(a, MK_LBUTTON);
    Up(a);
    EXPECT_EQ(TakeEvents(), (Log{"ButtonDown(A,)", "ButtonLostFocus(A,)", "ButtonGotFocus(A,)",
                                 "ButtonMouseMove(A,,1)", "ButtonUp(A,)"}));

    // A state outside 0 to 5 reacts like a normal button but never clicks.
    MoveTo(empty);
    TakeEvents();
    EXPECT_EQ(Ctrl->SetButtonState("A", 9, TRUE), 0);
    MoveTo(a);
    EXPECT_EQ(Look(a), FrameColors[1]);
    Down(a);
    EXPECT_EQ(Look(a), FrameColors[2]);
    Up(a);
    EXPECT_EQ(TakeEvents(),
              (Log{"ButtonGotFocus(A,)", "ButtonMouseMove(A,,0)", "ButtonDown(A,)", "ButtonUp(A,)"}));
}

TEST_F(TrackingTest, DisabledButtonIsInertAndKeepsThePressFlag) {
    Ctrl->SetButtonState("B", ButtonStateDisabled, FALSE);
    MoveTo(a);
    MoveTo(b);
    EXPECT_EQ(TakeEvents(), (Log{"ButtonGotFocus(A,)", "ButtonMouseMove(A,,0)"}));
    EXPECT_EQ(Look(a), FrameColors[0]);
    EXPECT_EQ(Ctrl->HoverSlot, 0);
    Down(b);
    Up(b);
    EXPECT_EQ(TakeEvents(), Log{});
    EXPECT_TRUE(Ctrl->MouseDownFlag);
    EXPECT_EQ(CTesselCtrl::PressedSlot, 2);
}

TEST_F(TrackingTest, PressOnEmptySpaceThenDragOntoTheLastPressedSlotClicks) {
    Click(a.x, a.y);
    MoveTo(empty);
    Down(empty);
    EXPECT_EQ(CTesselCtrl::PressedSlot, 1);
    MoveTo(a, MK_LBUTTON);
    TakeEvents();
    Up(a);
    EXPECT_EQ(TakeEvents(), (Log{"ButtonUp(A,)", "ButtonLostFocus(A,)", "ButtonGotFocus(A,)",
                                 "ButtonMouseMove(A,,1)", "ButtonPress2(A,,1)", "ButtonPress(A,)"}));
}

TEST_F(TrackingTest, PressedSlotIsSharedByEveryControl) {
    WriteStrip("c.bmp", 40, 40, 3);
    CTesselCtrl* other = MakeControl(RECT{100, 400, 400, 500});
    ASSERT_TRUE(other);
    other->StartForm("Other");
    other->AddButton("C", "2,c.bmp,10,10");
    other->OpenForm("Other");
    platform::PumpMessages();
    const POINT c{130, 430};
    const POINT otherEmpty{300, 480};

    // A press on slot 2 of the first control: a drag in the second onto its
    // slot 1 completes nothing.
    Down(b);
    MoveTo(otherEmpty);
    Down(otherEmpty);
    MoveTo(c, MK_LBUTTON);
    TakeEvents();
    Up(c);
    EXPECT_EQ(TakeEvents(), Log{"ButtonUp(C,)"});

    // After a press on slot 1 of the first control, the same drag clicks C.
    MoveTo(a);
    Down(a);
    MoveTo(otherEmpty);
    Down(otherEmpty);
    MoveTo(c, MK_LBUTTON);
    TakeEvents();
    Up(c);
    const Log events = TakeEvents();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back(), "ButtonPress(C,)");
}

TEST_F(TrackingTest, FormOpenedByAPressKeepsThePressedSlot) {
    // The press is held by slot: a ButtonDown handler that opens a form whose
    // slot 1 lies under the pointer leaves the release to complete the click on
    // that slot's button.
    WriteStrip("n.bmp", 48, 48, 3);
    Ctrl->StartForm("Next");
    ASSERT_EQ(Ctrl->AddButton("N", "2,b.bmp,10,10"), 1);
    Ctrl->AdviseEvents([this](DISPID, const std::string& name, const std::vector<Variant>&) {
        if (name == "ButtonDown") Ctrl->OpenForm("Next");
    });
    MoveTo(a);
    TakeEvents();
    Down(a);
    Up(a);
    EXPECT_EQ(TakeEvents(), (Log{"ButtonDown(A,)", "ButtonUp(N,)", "ButtonLostFocus(N,)", "ButtonGotFocus(N,)",
                                 "ButtonMouseMove(N,,1)", "ButtonPress2(N,,1)", "ButtonPress(N,)"}));
    EXPECT_EQ(Look(a), FrameColors[1]);
}

TEST_F(TrackingTest, PressWhoseSlotIsGoneAfterItsHandlerClicksNothing) {
    // The handler opens a form of one button: slot 2, pressed, shows nothing now.
    Ctrl->StartForm("Small");
    ASSERT_EQ(Ctrl->AddButton("S", "2,b.bmp,10,10"), 1);
    Ctrl->AdviseEvents([this](DISPID, const std::string& name, const std::vector<Variant>&) {
        if (name == "ButtonDown") Ctrl->OpenForm("Small");
    });
    MoveTo(b);
    TakeEvents();
    Down(b);
    Up(b);
    MoveTo(a);
    Up(a);
    EXPECT_EQ(TakeEvents(), (Log{"ButtonDown(B,)", "ButtonGotFocus(S,)", "ButtonMouseMove(S,,0)", "ButtonUp(S,)"}));
}

TEST_F(TrackingTest, RepaintLastButtonLetsTheHoveredButtonGo) {
    Ctrl->RepaintLastButton();
    EXPECT_EQ(TakeEvents(), Log{});
    MoveTo(a);
    TakeEvents();
    Ctrl->RepaintLastButton();
    EXPECT_EQ(TakeEvents(), Log{"ButtonLostFocus(A,)"});
    EXPECT_EQ(Look(a), FrameColors[0]);
    EXPECT_EQ(Ctrl->HoverSlot, 0);
}

TEST_F(TrackingTest, ReenteringTheEnteredSlotAfterOpenFormFiresEventsAgain) {
    MoveTo(a);
    Ctrl->OpenForm("main");  // another spelling opens the same form anew
    TakeEvents();
    MoveTo(POINT{a.x + 1, a.y});
    EXPECT_EQ(TakeEvents(), (Log{"ButtonGotFocus(A,)", "ButtonMouseMove(A,,0)"}));
}

TEST_F(TrackingTest, ToggleButtonSwitchesOnAndOffWithItsOnLooks) {
    Click(t.x, t.y);
    EXPECT_EQ(Ctrl->GetButtonState("T"), ButtonStateOn);
    EXPECT_EQ(Ctrl->GetButtonOn("T"), 1);
    EXPECT_EQ(Look(t), FrameColors[VisualOnHover]);
    MoveTo(empty);
    EXPECT_EQ(Look(t), FrameColors[VisualOn]);
    MoveTo(t);
    Down(t);
    EXPECT_EQ(Look(t), FrameColors[VisualOnPressed]);
    Up(t);
    EXPECT_EQ(Ctrl->GetButtonState("T"), ButtonStateNormal);
    EXPECT_EQ(Ctrl->GetButtonOn("T"), 0);
    EXPECT_EQ(Look(t), FrameColors[VisualHover]);
}

TEST_F(TrackingTest, DesignModeIgnoresTheMouse) {
    CTesselCtrl* design = MakeControl(RECT{100, 400, 400, 500}, FALSE);
    ASSERT_TRUE(design);
    Move(150, 450);
    Press(150, 450, WM_LBUTTONDOWN);
    EXPECT_FALSE(design->TrackTimerOn);
    EXPECT_FALSE(design->MouseDownFlag);
    EXPECT_FALSE(design->TipWindow.GetSafeHwnd());
}

// ---- Hit test ---------------------------------------------------------------

class HitTest : public InteractTest {
protected:
    void SetUp() override {
        InteractTest::SetUp();
        Ctrl = MakeControl(RECT{0, 0, 400, 200});
        ASSERT_TRUE(Ctrl);
        Ctrl->StartForm("Main");
    }
    CTesselCtrl* Ctrl = nullptr;
};

TEST_F(HitTest, EdgesAreStrictAndTheLowestSlotWins) {
    WriteStrip("b.bmp", 20, 10, 3);
    Ctrl->AddButton("A", "2,b.bmp,10,10");  // (10, 10) to (30, 20), exclusive
    Ctrl->AddButton("B", "2,b.bmp,25,15");  // overlaps A's lower right corner
    Ctrl->AddButton("H", "2,b.bmp,100,10");
    Ctrl->SetButtonState("H", ButtonStateHidden, FALSE);
    Ctrl->OpenForm("Main");
    struct Case {
        int X, Y, Slot;
    };
    const Case cases[] = {
        {10, 15, 0}, {15, 10, 0},  // the left column and the top row
        {11, 11, 1}, {29, 19, 1},  // just inside
        {30, 12, 0}, {15, 20, 0},  // the right and bottom edges
        {27, 18, 1},               // inside both A and B: A, the lower slot
        {40, 22, 2},               // only B
        {105, 15, 0},              // a hidden button is not hit
    };
    for (const Case& c : cases) EXPECT_EQ(Ctrl->HitTestSlots(c.X, c.Y), c.Slot) << c.X << "," << c.Y;
}

TEST_F(HitTest, ShapedButtonsAreHitWhereTheirMaskFrameIsNotWhite) {
    // The mask (the last base frame) is black on the left half, white on the right.
    const auto leftHalf = [](int x, int) { return x < 10; };
    struct Case {
        const char* Type;
        int Frames;
        int MaskFrame;
    };
    const Case cases[] = {{"7", 1, 0}, {"8", 2, 1}, {"9", 4, 3}, {"10", 7, 6}, {"108", 3, 1}, {"110", 8, 6}};
    int n = 0;
    for (const Case& c : cases) {
        // Built by appending: gcc 12 misreads "s" + std::to_string(n) as an overlapping copy.
        std::string file = "s";
        file += std::to_string(n);
        WriteStrip(file + ".bmp", 20, 20, c.Frames, c.MaskFrame, leftHalf);
        std::string attributes = c.Type;
        attributes += "," + file + ".bmp," + std::to_string(10 + 30 * n) + ",10";
        Ctrl->AddButton(file, attributes);
        ++n;
    }
    Ctrl->OpenForm("Main");
    for (int i = 0; i < n; ++i) {
        const int x = 10 + 30 * i;
        EXPECT_EQ(Ctrl->HitTestSlots(x + 5, 20), i + 1) << cases[i].Type;
        EXPECT_EQ(Ctrl->HitTestSlots(x + 15, 20), 0) << cases[i].Type;
    }
}

TEST_F(HitTest, AWhitePixelOfAShapedButtonLetsTheButtonBelowBeHit) {
    WriteStrip("s.bmp", 20, 20, 2, 1, [](int x, int) { return x < 10; });
    WriteStrip("b.bmp", 20, 20, 3);
    Ctrl->AddButton("S", "8,s.bmp,10,10");
    Ctrl->AddButton("B", "2,b.bmp,10,10");
    Ctrl->OpenForm("Main");
    EXPECT_EQ(Ctrl->HitTestSlots(12, 15), 1);
    EXPECT_EQ(Ctrl->HitTestSlots(25, 15), 2);
}

TEST_F(HitTest, DirectPixelReadAgreesWithCuttingTheFrame) {
    // A ring: black between radius 4 and 8 around (10, 10). With the disabled
    // frame after it, the mask lies inside the strip, not at its end.
    WriteStrip("r.bmp", 20, 20, 5, 3, [](int x, int y) {
        const int d = (x - 10) * (x - 10) + (y - 10) * (y - 10);
        return d >= 16 && d <= 64;
    });
    Ctrl->AddButton("R", "109,r.bmp,5,5");
    Ctrl->OpenForm("Main");
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x) {
            interact::ShapeFastPath = true;
            const int fast = Ctrl->HitTestSlots(x, y);
            interact::ShapeFastPath = false;
            const int cut = Ctrl->HitTestSlots(x, y);
            ASSERT_EQ(fast, cut) << x << "," << y;
        }
    interact::ShapeFastPath = true;
}

}  // namespace
}  // namespace interact_test
