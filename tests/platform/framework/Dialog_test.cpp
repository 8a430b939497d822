/*
 * Runs a dialog built from a template in memory and checks the ways DoModal can end: a click on
 * OK, the default presenter, and a template that does not exist. The presenter runs inside DoModal
 * while the dialog is open, so it can measure the items and send mouse input before the result is
 * returned.
 */
#include "platform/framework/Dialog.h"

#include <gtest/gtest.h>

#include "platform/window/MessageLoop.h"

namespace {

DialogTemplate AboutTemplate() {
    DialogTemplate t;
    t.Style = 0x80C800C0;
    t.Caption = "About The Control";
    t.X = 34;
    t.Y = 22;
    t.Cx = 225;
    t.Cy = 50;
    // The order matters: the test below asks for the button's rectangle by its index, 1.
    t.Items = {
        {DialogItemKind::StaticText, IDC_STATIC, 40, 25, 98, 8, 0x50020000, "Second line", 0},
        {DialogItemKind::PushButton, IDOK, 185, 15, 32, 14, 0x50030001, "OK", 0},
    };
    return t;
}

TEST(Dialog, OkButtonClickedThroughTheScreenEndsDoModal) {
    CDialog dialog(AboutTemplate());
    bool closedByClick = false;
    SetDialogPresenter([&](CDialog& d) {
        EXPECT_GT(d.BaseUnits().X, 0);
        EXPECT_GT(d.BaseUnits().Y, 0);
        // Items are laid out in dialog units: x by a quarter of the average
        // character width, y by an eighth of the height.
        const RECT ok = d.ItemRect(1);
        // A worked case: with a base width of 7, (32 * 7 + 2) / 4 is 56 pixels. Adding 2 before
        // dividing by 4 rounds to the nearest pixel.
        EXPECT_EQ(ok.right - ok.left, (32 * d.BaseUnits().X + 2) / 4);
        RECT screen{};
        ASSERT_TRUE(d.GetItemScreenRect(IDOK, &screen));
        const POINT centre{(screen.left + screen.right) / 2, (screen.top + screen.bottom) / 2};
        // Input is given in screen coordinates, as from a real mouse. It takes the press, the
        // release and the pump for the button to report its click.
        platform::InjectMouse(WM_LBUTTONDOWN, centre, MK_LBUTTON);
        platform::InjectMouse(WM_LBUTTONUP, centre, 0);
        platform::PumpMessages();
        closedByClick = !d.IsOpen();
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    SetDialogPresenter(nullptr);
    EXPECT_TRUE(closedByClick);
    EXPECT_FALSE(dialog.m_hWnd);
    EXPECT_EQ(AfxDialogCaptions().back(), "About The Control");
}

TEST(Dialog, DefaultPresenterClosesWithOk) {
    CDialog dialog(AboutTemplate());
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "dialog: About The Control\n");
}

TEST(Dialog, MissingTemplateFails) {
    // No template is registered under this number, so DoModal gives -1, which no button id can be
    // confused with.
    CDialog dialog(4242u);
    EXPECT_EQ(dialog.DoModal(), -1);
}

}  // namespace
