// Tooltips: the delays, the window's size, colours and frame, its place against
// the button and the screen's edges, and when it goes away.
#include "InteractFixture.h"

namespace interact_test {
namespace {

class ToolTipTest : public InteractTest {
protected:
    void SetUp() override {
        InteractTest::SetUp();
        WriteStrip("b.bmp", 48, 48, 3);
    }

    // A control at (left, top) showing tooltips, with its form "Main" started.
    CTesselCtrl* Make(int left, int top, int widthPx, int heightPx) {
        CTesselCtrl* ctrl = MakeControl(RECT{left, top, left + widthPx, top + heightPx});
        if (!ctrl) return nullptr;
        ctrl->ShowToolTip = TRUE;
        ctrl->StartForm("Main");
        return ctrl;
    }
    void Finish(CTesselCtrl* ctrl) {
        ctrl->OpenForm("Main");
        platform::PumpMessages();
        TakeEvents();
    }
    static bool Shown(CTesselCtrl* ctrl) { return IsWindowVisible(ctrl->TipWindow.GetSafeHwnd()); }
    static RECT TipRect(CTesselCtrl* ctrl) {
        RECT r{};
        GetWindowRect(ctrl->TipWindow.GetSafeHwnd(), &r);
        return r;
    }
    // The extent of a text in the tooltip's font, measured as the control measures it.
    static SIZE Extent(const std::string& text) {
        HFONT font = CreateFontA(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "MS Sans Serif");
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ previous = SelectObject(dc, font);
        SIZE size{};
        GetTextExtentPointA(dc, text.c_str(), int(text.size()), &size);
        SelectObject(dc, previous);
        DeleteDC(dc);
        DeleteObject(font);
        return size;
    }
};

TEST_F(ToolTipTest, ShowsAfter1500msBelowTheButtonWithItsFrameAndColours) {
    CTesselCtrl* ctrl = Make(100, 50, 300, 100);
    ASSERT_TRUE(ctrl);
    ctrl->AddButton("A", "2,b.bmp,10,10");
    ctrl->SetButtonToolTip("A", "Play the tune");
    Finish(ctrl);

    Move(130, 80);
    Wait(1499);
    EXPECT_FALSE(Shown(ctrl));
    Wait(1);
    ASSERT_TRUE(Shown(ctrl));

    const SIZE text = Extent("Play the tune");
    ASSERT_GT(text.cx, 0);
    const int w = text.cx + 10;
    const int h = text.cy + 2;
    // Button at (110, 60), 48 x 48: the tip starts at its centre, 5 pixels below.
    const RECT r = TipRect(ctrl);
    EXPECT_EQ(r.left, 110 + 24);
    EXPECT_EQ(r.top, 60 + 48 + 5);
    EXPECT_EQ(r.right - r.left, w);
    EXPECT_EQ(r.bottom - r.top, h);

    const int x0 = r.left;
    const int y0 = r.top;
    const COLORREF light = 0xDFDFDF;
    const COLORREF ground = Rgb(255, 255, 223);
    EXPECT_EQ(Pixel(x0, y0), light);
    EXPECT_EQ(Pixel(x0 + w - 2, y0), light);
    EXPECT_EQ(Pixel(x0, y0 + h - 2), light);
    EXPECT_EQ(Pixel(x0 + w - 1, y0), Black);  // the top-right corner is the dark edge's
    EXPECT_EQ(Pixel(x0, y0 + h - 1), Black);
    EXPECT_EQ(Pixel(x0 + w - 1, y0 + h - 1), Black);
    EXPECT_EQ(Pixel(x0 + 1, y0 + h - 2), ground);  // below the text, inside the frame
    EXPECT_EQ(Pixel(x0 + w - 2, y0 + h - 2), ground);
    EXPECT_EQ(Pixel(x0 + w, y0 + h), Back);  // just outside: the control below
    // The text is dark and spread around the middle.
    int darkLeft = 0, darkRight = 0;
    for (int y = y0 + 1; y < y0 + h - 1; ++y)
        for (int x = x0 + 1; x < x0 + w - 1; ++x) {
            const COLORREF c = Pixel(x, y);
            if ((c & 0xFF) < 0x80 && ((c >> 16) & 0xFF) < 0x80) (x < x0 + w / 2 ? darkLeft : darkRight)++;
        }
    EXPECT_GT(darkLeft, 0);
    EXPECT_GT(darkRight, 0);
    // Later ticks leave it as it is.
    Wait(3000);
    EXPECT_TRUE(Shown(ctrl));
    EXPECT_EQ(TipRect(ctrl).left, r.left);
}

TEST_F(ToolTipTest, GoesAboveNearTheScreensBottomAndRightAlignsNearItsRightEdge) {
    struct Case {
        int Top, ButtonX;
        bool Above, RightAligned;
    };
    // The controls reach the screen's right edge; buttons lie 10 below their top.
    const Case cases[] = {
        {600, 10, false, false},
        {690, 10, true, false},   // 700 + 48 + 5 + h passes 768 - 30
        {600, 376, false, true},  // 976 + 24 + w passes 1024
        {690, 376, true, true},
    };
    const std::string text = "Tip";
    const SIZE extent = Extent(text);
    const int w = extent.cx + 10;
    const int h = extent.cy + 2;
    for (const Case& c : cases) {
        // EnteredSlot outlives the control before: as a fresh module would have it.
        CTesselCtrl::EnteredSlot = 0;
        CTesselCtrl* ctrl = Make(600, c.Top, 424, 60);
        ASSERT_TRUE(ctrl);
        ctrl->AddButton("A", "2,b.bmp," + std::to_string(c.ButtonX) + ",10");
        ctrl->SetButtonToolTip("", text);  // the last button added
        Finish(ctrl);
        const int buttonLeft = 600 + c.ButtonX;
        const int buttonTop = c.Top + 10;
        Move(buttonLeft + 20, buttonTop + 20);
        Wait(1500);
        ASSERT_TRUE(Shown(ctrl));
        const RECT r = TipRect(ctrl);
        EXPECT_EQ(r.top, c.Above ? buttonTop - h - 5 : buttonTop + 48 + 5) << c.Top << "," << c.ButtonX;
        EXPECT_EQ(r.left, c.RightAligned ? buttonLeft + 48 - w : buttonLeft + 24) << c.Top << "," << c.ButtonX;
        Controls.clear();
        platform::PumpMessages();
    }
}

// A button as large as a coordinate holds: its tooltip is placed by the same
// rule, in wide integers, and goes above, since below it passes the screen.
TEST_F(ToolTipTest, TheTipOfAButtonAsLargeAsACoordinateHoldsIsPlacedByTheSameRule) {
    CTesselCtrl* ctrl = Make(100, 100, 200, 60);
    ASSERT_TRUE(ctrl);
    ctrl->AddButton("A", "0,,0,0,2147483647,2147483647");
    ctrl->SetButtonToolTip("", "Tip");
    Finish(ctrl);
    Move(120, 120);
    Wait(1500);
    ASSERT_TRUE(Shown(ctrl));
    const SIZE extent = Extent("Tip");
    const RECT r = TipRect(ctrl);
    EXPECT_EQ(r.top, 100 - (extent.cy + 2) - 5) << "above the button's top";
    EXPECT_EQ(r.left, 2147483647 - (extent.cx + 10)) << "right-aligned, where its rectangle still fits";
    EXPECT_EQ(r.right, 2147483647);
}

TEST_F(ToolTipTest, NextButtonsTipComesAfter200ms) {
    CTesselCtrl* ctrl = Make(100, 50, 300, 100);
    ASSERT_TRUE(ctrl);
    ctrl->AddButton("A", "2,b.bmp,10,10");
    ctrl->AddButton("B", "2,b.bmp,70,10");
    ctrl->SetButtonToolTip("A", "first");
    ctrl->SetButtonToolTip("B", "second");
    Finish(ctrl);
    Move(130, 80);
    Wait(1500);
    ASSERT_TRUE(Shown(ctrl));
    Move(190, 80);
    EXPECT_FALSE(Shown(ctrl));
    Wait(199);
    EXPECT_FALSE(Shown(ctrl));
    Wait(1);
    ASSERT_TRUE(Shown(ctrl));
    EXPECT_EQ(TipRect(ctrl).left, 170 + 24);
    EXPECT_EQ(ctrl->TipWindow.Text, "second");
}

TEST_F(ToolTipTest, NoTipAfterAClickOrLeavingOrWithShowToolTipFalse) {
    CTesselCtrl* ctrl = Make(100, 50, 300, 100);
    ASSERT_TRUE(ctrl);
    ctrl->AddButton("A", "2,b.bmp,10,10");
    ctrl->SetButtonToolTip("A", "tip");
    Finish(ctrl);

    // After a click it goes, and stays away while the pointer rests there.
    Move(130, 80);
    Wait(1500);
    ASSERT_TRUE(Shown(ctrl));
    Press(130, 80, WM_LBUTTONDOWN);
    EXPECT_FALSE(Shown(ctrl));
    Press(130, 80, WM_LBUTTONUP);
    Wait(5000);
    EXPECT_FALSE(Shown(ctrl));
    EXPECT_EQ(ctrl->TipTimerId, 0);

    // Leaving for empty space cancels a pending tip.
    Move(300, 130);
    Move(130, 81);
    Wait(1000);
    Move(300, 130);
    Wait(2000);
    EXPECT_FALSE(Shown(ctrl));

    // With ShowToolTip false no timer is armed at all.
    ctrl->ShowToolTip = FALSE;
    Move(131, 80);
    EXPECT_EQ(ctrl->TipTimerId, 0);
    Wait(3000);
    EXPECT_FALSE(Shown(ctrl));
}

// A reset releases the tooltip's font: a tip showing then goes with it, and
// nothing paints from the released font when the screen is drawn again.
TEST_F(ToolTipTest, AResetTakesAShowingTipAway) {
    CTesselCtrl* ctrl = Make(100, 50, 300, 100);
    ASSERT_TRUE(ctrl);
    ctrl->AddButton("A", "2,b.bmp,10,10");
    ctrl->SetButtonToolTip("A", "tip");
    Finish(ctrl);
    Move(130, 80);
    Wait(1500);
    ASSERT_TRUE(Shown(ctrl));
    ctrl->ResetControl();
    EXPECT_FALSE(Shown(ctrl));
    platform::InvalidateAllWindows();
    platform::PumpMessages();
    Wait(3000);
    EXPECT_FALSE(Shown(ctrl));
}

// The button the pointer entered goes with its control: the same button
// of another control is entered afresh, with its tooltip.
TEST_F(ToolTipTest, AControlDestroyedUnderThePointerLeavesNoEntryBehind) {
    CTesselCtrl* first = Make(100, 50, 100, 80);
    ASSERT_TRUE(first);
    first->AddButton("A", "2,b.bmp,10,10");
    first->SetButtonToolTip("A", "first");
    Finish(first);
    CTesselCtrl* second = Make(300, 50, 100, 80);
    ASSERT_TRUE(second);
    second->AddButton("A", "2,b.bmp,10,10");
    second->SetButtonToolTip("A", "second");
    Finish(second);
    Move(130, 80);
    ASSERT_EQ(first->HoverSlot, 1);
    Controls.erase(Controls.begin());
    platform::PumpMessages();
    Move(330, 80);
    Wait(1500);
    EXPECT_TRUE(Shown(second));
}

TEST_F(ToolTipTest, EmptyTextArmsTheTimerButShowsNothing) {
    CTesselCtrl* ctrl = Make(100, 50, 300, 100);
    ASSERT_TRUE(ctrl);
    ctrl->AddButton("A", "2,b.bmp,10,10");
    ctrl->SetButtonToolTip("A", "");
    Finish(ctrl);
    Move(130, 80);
    EXPECT_EQ(ctrl->TipTimerId, 112);
    Wait(3000);
    EXPECT_FALSE(Shown(ctrl));
}

TEST_F(ToolTipTest, HoveredButtonIsRedrawnInItsHoverLookWhenTheTipShows) {
    CTesselCtrl* ctrl = Make(100, 50, 300, 100);
    ASSERT_TRUE(ctrl);
    ctrl->AddButton("A", "2,b.bmp,10,10");
    ctrl->SetButtonToolTip("A", "tip");
    Finish(ctrl);
    Move(130, 80);
    // Repainting while hovered puts the resting look back...
    ctrl->SetButtonState("A", ButtonStateNormal, TRUE);
    EXPECT_EQ(Pixel(120, 70), FrameColors[0]);
    // ...and showing the tip redraws the hover look.
    Wait(1500);
    ASSERT_TRUE(Shown(ctrl));
    EXPECT_EQ(Pixel(120, 70), FrameColors[1]);
}

}  // namespace
}  // namespace interact_test
