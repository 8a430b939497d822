/*
 * Tests a sample control through its public calls, first without a window and then with one inside
 * a form, and then the message box that runs a modal loop. Colour lookups, ambient properties and
 * persistence need only the object, while painting needs a parent window and a pumped message
 * queue. The system palette, the message box presenter and the list of recorded box texts outlive
 * a single test. A test that replaces the palette or presenter therefore puts the default back,
 * and one that checks the texts clears them first.
 */
#include "platform/framework/OleControl.h"

#include <gtest/gtest.h>

#include "SampleControl.h"
#include "platform/framework/MessageBox.h"
#include "platform/framework/Module.h"
#include "platform/window/MessageLoop.h"

namespace {

// Counts the paints and keeps the bounds of the last one, then hands the drawing to COleControl,
// so a test can tell that a paint message reached OnDraw and with which rectangle.
class Painting : public CSampleCtrl {
public:
    int Paints = 0;
    RECT LastBounds{};
    void OnDraw(HDC dc, const RECT& bounds, const RECT& invalid) override {
        ++Paints;
        LastBounds = bounds;
        COleControl::OnDraw(dc, bounds, invalid);
    }
};

// A top byte of 0x80 marks the low part as a system colour index, and an index without a colour,
// such as 200, gives black. Other values come back unchanged, even 0x01000005, whose low byte
// would be a valid index.
TEST(Control, TranslateColorLooksUpSystemColoursOnly) {
    CSampleCtrl c;
    EXPECT_EQ(c.TranslateColor(0x80000000 | COLOR_WINDOW), RGB(255, 255, 255));
    EXPECT_EQ(c.TranslateColor(0x80000000 | COLOR_BTNSHADOW), RGB(128, 128, 128));
    EXPECT_EQ(c.TranslateColor(0x80000000 | 200), RGB(0, 0, 0));
    EXPECT_EQ(c.TranslateColor(0x00123456), 0x00123456u);
    EXPECT_EQ(c.TranslateColor(0x01000005), 0x01000005u);
}

TEST(Control, SystemColoursAnswerFromThePaletteButTheTooltipsAndTheDesktops) {
    CSampleCtrl c;
    SystemPalette palette;
    // Each field gets its own grey, so an index answered from the wrong field shows up in the
    // table below.
    palette.Window = RGB(1, 1, 1);
    palette.WindowText = RGB(2, 2, 2);
    palette.Base = RGB(3, 3, 3);
    palette.Text = RGB(4, 4, 4);
    palette.ButtonFace = RGB(5, 5, 5);
    palette.ButtonText = RGB(6, 6, 6);
    palette.Highlight = RGB(7, 7, 7);
    palette.HighlightText = RGB(8, 8, 8);
    palette.Light = RGB(9, 9, 9);
    palette.Mid = RGB(10, 10, 10);
    palette.Dark = RGB(11, 11, 11);
    palette.Shadow = RGB(12, 12, 12);
    SetSystemPalette(palette);
    const struct {
        int Index;
        COLORREF Expected;
    } cases[] = {
        {COLOR_MENU, RGB(1, 1, 1)},          {COLOR_SCROLLBAR, RGB(1, 1, 1)},     {COLOR_ACTIVEBORDER, RGB(1, 1, 1)},
        {COLOR_INACTIVEBORDER, RGB(1, 1, 1)}, {COLOR_MENUTEXT, RGB(2, 2, 2)},     {COLOR_WINDOWFRAME, RGB(2, 2, 2)},
        {COLOR_WINDOW, RGB(3, 3, 3)},         {COLOR_WINDOWTEXT, RGB(4, 4, 4)},   {COLOR_BTNFACE, RGB(5, 5, 5)},
        {COLOR_BTNTEXT, RGB(6, 6, 6)},        {COLOR_HIGHLIGHT, RGB(7, 7, 7)},    {COLOR_ACTIVECAPTION, RGB(7, 7, 7)},
        {COLOR_HIGHLIGHTTEXT, RGB(8, 8, 8)},  {COLOR_CAPTIONTEXT, RGB(8, 8, 8)},  {COLOR_BTNHIGHLIGHT, RGB(9, 9, 9)},
        {COLOR_3DLIGHT, RGB(10, 10, 10)},     {COLOR_BTNSHADOW, RGB(11, 11, 11)}, {COLOR_GRAYTEXT, RGB(11, 11, 11)},
        {COLOR_INACTIVECAPTION, RGB(11, 11, 11)}, {COLOR_APPWORKSPACE, RGB(11, 11, 11)},
        {COLOR_3DDKSHADOW, RGB(12, 12, 12)},
        // The desktop and the tooltip keep their classic colours.
        {COLOR_BACKGROUND, RGB(0, 128, 128)}, {COLOR_INACTIVECAPTIONTEXT, RGB(192, 192, 192)},
        {COLOR_INFOTEXT, RGB(0, 0, 0)},       {COLOR_INFOBK, RGB(255, 255, 225)},
    };
    for (const auto& one : cases) EXPECT_EQ(c.TranslateColor(0x80000000 | one.Index), one.Expected) << one.Index;
    // 25 is one past COLOR_INFOBK (24) and has no colour, so it gives black even with a palette
    // set.
    EXPECT_EQ(c.TranslateColor(0x80000000 | 25), RGB(0, 0, 0));
    // An empty palette brings the classic colours back; without this, later tests would still see
    // the greys set above.
    SetSystemPalette({});
    EXPECT_EQ(c.TranslateColor(0x80000000 | COLOR_WINDOW), RGB(255, 255, 255));
    EXPECT_EQ(c.TranslateColor(0x80000000 | COLOR_MENU), RGB(192, 192, 192));
}

TEST(Control, AmbientUserModeIsReadFromTheSiteEachTime) {
    CSampleCtrl c;
    // With no site attached, the control reports user mode.
    EXPECT_TRUE(c.AmbientUserMode());
    CControlSite site;
    site.UserMode = FALSE;
    c.SetClientSite(&site);
    EXPECT_FALSE(c.AmbientUserMode());
    site.UserMode = TRUE;
    EXPECT_TRUE(c.AmbientUserMode());
}

TEST(Control, WindowIsAChildAndPaintsThroughOnDraw) {
    CWnd form;
    ASSERT_TRUE(form.CreateEx(0, nullptr, "form", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, HWND(), 0));
    {
        // The inner scope destroys the control before its form, and before the unload check that
        // follows it.
        Painting c;
        c.InitNew();
        // The rectangle holds edges, not a size: 110 - 10 gives the width 100 and 70 - 20 the
        // height 50.
        ASSERT_TRUE(c.CreateControlWindow(form.m_hWnd, RECT{10, 20, 110, 70}));
        EXPECT_EQ(CWnd::FromHandle(c.m_hWnd), &c);
        int cx = 0, cy = 0;
        c.GetControlSize(&cx, &cy);
        EXPECT_EQ(cx, 100);
        EXPECT_EQ(cy, 50);
        // Painting arrives as a message, so nothing is counted until the queue is pumped.
        platform::PumpMessages();
        EXPECT_GE(c.Paints, 1);
        // Bounds are in the control's own client coordinates, so the offset 10, 20 in the form is
        // gone.
        EXPECT_EQ(c.LastBounds, (RECT{0, 0, 100, 50}));
        EXPECT_TRUE(c.SetControlSize(40, 30));
        RECT r{};
        c.GetClientRect(&r);
        EXPECT_EQ(r, (RECT{0, 0, 40, 30}));
        // A living control keeps the module loaded; S_OK comes only after the scope ends.
        EXPECT_EQ(AfxDllCanUnloadNow(), S_FALSE);
        Variant hwnd;
        ASSERT_EQ(c.InvokeByName("hwnd", DISPATCH_PROPERTYGET, {}, &hwnd), S_OK);
        EXPECT_EQ(DWORD(hwnd.lVal), c.m_hWnd.Value);
    }
    EXPECT_EQ(AfxDllCanUnloadNow(), S_OK);
}

TEST(Control, PersistsExtentBackColorAndClearsTheModifiedFlag) {
    CSampleCtrl a;
    a.InitNew();
    // The default is a system colour reference, index 5 (COLOR_WINDOW), not an RGB value.
    EXPECT_EQ(a.GetBackColor(), 0x80000005u);
    a.SetBackColor(0x00FF00);
    a.SetControlSize(77, 33);
    EXPECT_TRUE(a.IsModified());
    CPropertyBag bag;
    a.SaveToPropertyBag(bag);
    EXPECT_FALSE(a.IsModified());
    std::vector<BYTE> stream = a.SaveToStream();

    // Neither control gets InitNew, so the values checked below come from loading: b from the bag,
    // d from the stream.
    CSampleCtrl b, d;
    b.LoadFromPropertyBag(bag);
    EXPECT_TRUE(d.LoadFromStream(stream));
    for (CSampleCtrl* c : {&b, &d}) {
        int cx = 0, cy = 0;
        c->GetControlSize(&cx, &cy);
        EXPECT_EQ(cx, 77);
        EXPECT_EQ(cy, 33);
        EXPECT_EQ(c->GetBackColor(), 0x00FF00u);
    }
}

// The presenter runs while the box is open and makes an automation call; the
// call completes before AfxMessageBox returns.
TEST(MessageBox, PresenterMayCallTheControlWhileTheBoxIsOpen) {
    AfxClearMessageBoxTexts();
    CSampleCtrl c;
    std::vector<std::string> order;
    SetMessageBoxPresenter([&](MessageBoxRequest& box) {
        order.push_back("open: " + box.Text);
        EXPECT_EQ(AfxOpenMessageBoxCount(), 1);
        Variant r;
        EXPECT_EQ(c.InvokeByName("AddButton", DISPATCH_METHOD, {Variant::String("in"), Variant::String("box")}, &r), S_OK);
        order.push_back("called");
        // The value given to Close becomes the result of AfxMessageBox.
        box.Close(IDOK);
    });
    EXPECT_EQ(AfxMessageBox("Button not defined: \xE9", MB_OK, 0), IDOK);
    order.push_back("returned");
    // The presenter captures this test's locals by reference, so it must be removed before they go
    // out of scope.
    SetMessageBoxPresenter(nullptr);
    // The single byte E9 reaches the presenter as UTF-8, C3 A9.
    EXPECT_EQ(order, (std::vector<std::string>{"open: Button not defined: \xC3\xA9", "called", "returned"}));
    EXPECT_EQ(c.Calls, (std::vector<std::string>{"AddButton in|box"}));
    EXPECT_EQ(AfxMessageBoxTexts(), (std::vector<std::string>{"Button not defined: \xC3\xA9"}));
    EXPECT_EQ(AfxOpenMessageBoxCount(), 0);
}

// A window whose WM_USER handler closes the open box: the box's modal loop must
// deliver it for AfxMessageBox to return.
class Closer : public CWnd {
public:
    std::function<void(int)> Close;
    // Stays -1 if WM_USER never arrives, which differs from arriving with no box open (0).
    int OpenBoxesSeen = -1;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_USER) {
            // Counted before closing, while the box is still open.
            OpenBoxesSeen = AfxOpenMessageBoxCount();
            if (Close) Close(IDCANCEL);
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

TEST(MessageBox, MessagesAreDeliveredUntilTheBoxIsClosed) {
    AfxClearMessageBoxTexts();
    Closer window;
    ASSERT_TRUE(window.CreateEx(0, nullptr, "w", WS_POPUP, 0, 0, 10, 10, HWND(), 0));
    SetMessageBoxPresenter([&](MessageBoxRequest& box) {
        // The presenter returns with the box still open. Posting only queues the message, so the
        // box's own loop has to dispatch it, and the handler then closes the box with IDCANCEL.
        window.Close = box.Close;
        window.PostMessage(WM_USER);
    });
    EXPECT_EQ(AfxMessageBox("later"), IDCANCEL);
    SetMessageBoxPresenter(nullptr);
    EXPECT_EQ(window.OpenBoxesSeen, 1);
    EXPECT_EQ(AfxMessageBoxTexts(), (std::vector<std::string>{"later"}));
}

// With no presenter set, each box writes one line to stderr, records its text and returns IDOK
// without waiting for input.
TEST(MessageBox, DefaultPresenterRecordsAndCloses) {
    AfxClearMessageBoxTexts();
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(AfxMessageBox("first"), IDOK);
    EXPECT_EQ(AfxMessageBox("second"), IDOK);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "message box: first\nmessage box: second\n");
    EXPECT_EQ(AfxMessageBoxTexts(), (std::vector<std::string>{"first", "second"}));
}

}  // namespace
