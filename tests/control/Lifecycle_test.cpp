/*
 * Follows the control from creation through reset to destruction, and checks the events it sends
 * to its host. Errors pass a latch, ErrorShown: the first one opens a message box and closes the
 * latch, later ones stay silent until ResetControl opens it again. The same reset drops forms,
 * buttons and owned handles but leaves the persistent properties and the picture alone. The tests
 * call the control directly and read the outcome from its fields and from the fixture's Messages
 * and Events. RecreateControl and DestroyControl end the life of the current control, so whatever
 * is needed from it must be copied out before.
 */
#include <gtest/gtest.h>

#include "tests/support/ControlFixture.h"

namespace {

class LifecycleTest : public ControlFixture {};

TEST_F(LifecycleTest, OnlyTheFirstErrorOfEachResetIsShown) {
    Ctrl->OpenForm("Nothing");
    Ctrl->StartForm("Main");
    // A duplicate of Main, since names ignore case, but the latch is already closed and no second
    // message appears.
    Ctrl->StartForm("main");
    EXPECT_EQ(Messages, std::vector<std::string>{"Cannot find form: Nothing"});
    EXPECT_TRUE(Ctrl->ErrorShown);

    Ctrl->ResetControl();
    EXPECT_FALSE(Ctrl->ErrorShown);
    Ctrl->StartForm("Main");
    // The name is taken by the form, not by another button: forms and buttons share one set of
    // names.
    Ctrl->AddButton("Main", "0,,0,0,1,1");
    EXPECT_EQ(Messages, (std::vector<std::string>{"Cannot find form: Nothing", "Button already defined: Main"}));
}

TEST_F(LifecycleTest, TheLatchIsClosedWhileTheBoxIsOpen) {
    std::vector<std::string> shown;
    BOOL latchedWhileOpen = FALSE;
    SetMessageBoxPresenter([&](MessageBoxRequest& box) {
        shown.push_back(box.Text);
        latchedWhileOpen = Ctrl->ErrorShown;
        // If the latch closed only after the box returned, this nested error would open another
        // box from inside the presenter, and so on without end.
        Ctrl->ReportError("raised while the box is open");
        box.Close(IDOK);
    });
    Ctrl->ReportError("first");
    EXPECT_EQ(shown, std::vector<std::string>{"first"});
    EXPECT_TRUE(latchedWhileOpen);
    EXPECT_EQ(AfxMessageBoxTexts(), std::vector<std::string>{"first"});
}

TEST_F(LifecycleTest, ResetForgetsFormsButKeepsPropertiesAndPicture) {
    WriteBmp("pic.bmp", Solid(2, 2));
    Ctrl->CustomBitmap.SetPictureDispatch(IPictureDisp::FromBitmapFile(PathOf("pic.bmp")));
    Ctrl->BitmapPath = "C:\\art";
    Ctrl->SetBackColor(0x00123456);
    Ctrl->LabelFontSize = 30;
    Ctrl->StartForm("Main");
    Ctrl->AddButton("A", "0,,0,0,1,1");
    ASSERT_EQ(Ctrl->OpenForm("Main"), 1);

    Ctrl->ResetControl();
    EXPECT_EQ(Ctrl->FormCounter, 0);
    EXPECT_EQ(Ctrl->SlotCount, 0);
    EXPECT_EQ(Ctrl->OpenFormName, "");
    EXPECT_EQ(Ctrl->LastButtonName, "");
    // The same call returned 1 before the reset; now the form is unknown, which also raises the
    // one message checked next.
    EXPECT_EQ(Ctrl->OpenForm("Main"), 0);
    EXPECT_EQ(Messages, std::vector<std::string>{"Cannot find form: Main"});
    Ctrl->StartForm("Main");
    EXPECT_NE(Ctrl->FindRecord("form_1"), nullptr);  // numbering starts again

    EXPECT_EQ(Ctrl->BitmapPath, "C:\\art");
    EXPECT_EQ(Ctrl->GetBackColor(), 0x00123456u);
    EXPECT_EQ(Ctrl->LabelFontSize, 30);
    EXPECT_FALSE(Ctrl->CustomBitmap.IsEmpty());
}

TEST_F(LifecycleTest, ResetReleasesWhatTheControlOwns) {
    HDC dc = Ctrl->GetDC();
    const HBITMAP strip = CreateCompatibleBitmap(dc, 2, 2);
    const HBITMAP background = CreateCompatibleBitmap(dc, 2, 2);
    const HBITMAP hostCopy = CreateCompatibleBitmap(dc, 2, 2);
    Ctrl->ReleaseDC(dc);
    LOGPALETTE logPalette{0x300, 1, {{1, 2, 3, 0}}};
    const HPALETTE hostPalette = CreatePalette(&logPalette);
    Ctrl->StartForm("Main");
    Ctrl->AddButton("A", "0,,0,0,1,1");
    // Handles put straight into the control's fields become its property, so the reset has to free
    // them and the test must not.
    Ctrl->RecordByName("A")->Bitmap = strip;
    Ctrl->ComposedBackground = background;
    Ctrl->HostBitmapCopy = hostCopy;
    Ctrl->HostPalette = hostPalette;
    Ctrl->DibPalette = new CPalette;
    Ctrl->DibPalette->CreatePalette(&logPalette);
    Ctrl->TipFont = new CFont;
    Ctrl->GroupList = "<a;b>";
    Ctrl->BundleImage = GlobalAlloc(GHND, 8);

    Ctrl->ResetControl();
    // GetObjectType gives 0 for a handle that no longer names an object. This proves the objects
    // were deleted, where the checks below only prove that the fields were cleared.
    for (HGDIOBJ gone : {HGDIOBJ(strip), HGDIOBJ(background), HGDIOBJ(hostCopy), HGDIOBJ(hostPalette)})
        EXPECT_EQ(GetObjectType(gone), 0);
    EXPECT_FALSE(Ctrl->ComposedBackground);
    EXPECT_FALSE(Ctrl->HostBitmapCopy);
    EXPECT_FALSE(Ctrl->HostPalette);
    EXPECT_EQ(Ctrl->DibPalette, nullptr);
    EXPECT_EQ(Ctrl->TipFont, nullptr);
    EXPECT_FALSE(Ctrl->BundleImage);
    EXPECT_EQ(Ctrl->GroupList, "");
}

TEST_F(LifecycleTest, TheTooltipWindowExistsOnlyAtRunTime) {
    // The window exists from the start but stays hidden until there is a tip to show.
    ASSERT_TRUE(Ctrl->TipWindow.m_hWnd);
    EXPECT_FALSE(Ctrl->TipWindow.IsWindowVisible());
    RECT r{};
    Ctrl->TipWindow.GetWindowRect(&r);
    EXPECT_EQ(r.right - r.left, 100);
    EXPECT_EQ(r.bottom - r.top, 30);

    RecreateControl(ControlMode::Design);
    EXPECT_FALSE(Ctrl->TipWindow.m_hWnd);
}

TEST_F(LifecycleTest, ADesignTimeControlReleasesEverythingWhenDestroyed) {
    // The leak checker of the sanitizer build sees what would stay behind.
    RecreateControl(ControlMode::Design);
    Ctrl->StartForm("Main");
    // No file or picture was set up, yet pic gives the button a strip, so the control has a bitmap
    // to release when it is destroyed.
    Ctrl->AddButton("A", "2,pic,0,0,4,4");
    Ctrl->AddBundleEntry("x.bmp");
    // Copied out now because the record goes away with the control.
    const HBITMAP strip = Ctrl->RecordByName("A")->Bitmap;
    ASSERT_TRUE(strip);
    DestroyControl();
    EXPECT_EQ(GetObjectType(strip), 0);
}

TEST_F(LifecycleTest, ColorBitsIsTheDepthOfTheWindow) { EXPECT_EQ(Ctrl->GetColorBits(), 32); }

TEST_F(LifecycleTest, EventsCarryTheNameAnEmptyIndexAndTheFlags) {
    Ctrl->FireButtonDown("Play");
    Ctrl->FireButtonMouseMove("Play", MK_LBUTTON | MK_SHIFT);
    Ctrl->FireButtonPress2("Stop", 0);
    Ctrl->FireButtonUp("A");
    Ctrl->FireButtonPress("A");
    Ctrl->FireButtonGotFocus("A");
    Ctrl->FireButtonLostFocus("A");
    ASSERT_EQ(EventNames(), (std::vector<std::string>{"ButtonDown", "ButtonMouseMove", "ButtonPress2", "ButtonUp",
                                                      "ButtonPress", "ButtonGotFocus", "ButtonLostFocus"}));
    // In the order fired above, not in numerical order: ButtonPress2 is fired third and has id 7.
    const DISPID ids[] = {1, 3, 7, 2, 4, 5, 6};
    for (std::size_t i = 0; i < Events.size(); ++i) {
        EXPECT_EQ(Events[i].Id, ids[i]) << Events[i].Name;
        ASSERT_GE(Events[i].Args.size(), 2u);
        // The second argument is the button index, sent as an empty string with each of these
        // events.
        EXPECT_EQ(Events[i].Args[1], Variant::String("")) << Events[i].Name;
    }
    EXPECT_EQ(Events[0].Args, (std::vector<Variant>{Variant::String("Play"), Variant::String("")}));
    // The flags travel as a 16-bit value: MK_LBUTTON is 1 and MK_SHIFT is 4, so the host receives
    // 5.
    EXPECT_EQ(Events[1].Args[2], Variant::I2(SHORT(MK_LBUTTON | MK_SHIFT)));
    EXPECT_EQ(Events[2].Args[2], Variant::I2(0));
}

TEST_F(LifecycleTest, TheEventTableNamesTheSevenEvents) {
    const EventMap* map = Ctrl->GetEventMap();
    ASSERT_NE(map, nullptr);
    ASSERT_EQ(map->Entries().size(), 7u);
    // Ordered by id, starting at 1, so the loop reads id 7 from expected[6], which is ButtonPress2
    // with three parameters.
    const std::pair<const char*, std::size_t> expected[] = {
        {"ButtonDown", 2}, {"ButtonUp", 2}, {"ButtonMouseMove", 3}, {"ButtonPress", 2},
        {"ButtonGotFocus", 2}, {"ButtonLostFocus", 2}, {"ButtonPress2", 3},
    };
    for (DISPID id = 1; id <= 7; ++id) {
        const EventEntry* e = map->Find(id);
        ASSERT_NE(e, nullptr) << id;
        EXPECT_EQ(e->Name, expected[id - 1].first);
        ASSERT_EQ(e->Params.size(), expected[id - 1].second) << e->Name;
        EXPECT_EQ(e->Params[0].Name, "ButtonName");
        EXPECT_EQ(e->Params[0].Type, AutoType::String);
        EXPECT_EQ(e->Params[1].Name, "ButtonIndex");
        EXPECT_EQ(e->Params[1].Type, AutoType::String);
        if (e->Params.size() == 3) {
            EXPECT_EQ(e->Params[2].Name, "Flags");
            EXPECT_EQ(e->Params[2].Type, AutoType::I2);
        }
    }
    // Both lookups must return the same entry, and the one by name must ignore case.
    EXPECT_EQ(map->FindByName("buttonpress2"), map->Find(7));
}

TEST_F(LifecycleTest, EventNamesLeaveTheControlAsUtf8) {
    Ctrl->FireButtonPress("Caf\xE9");  // Windows-1252 inside the control
    ASSERT_EQ(Events.size(), 1u);
    // The single byte E9 becomes the two bytes C3 A9, so text is converted on its way out to the
    // host.
    EXPECT_EQ(Events[0].Args[0], Variant::String("Caf\xC3\xA9"));
}

}  // namespace
