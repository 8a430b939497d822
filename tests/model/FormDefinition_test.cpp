/*
 * Drives StartForm, AddButton and EndForm on a real control and reads back the symbol records they
 * leave. A button's attribute text passes through field splitting, the bitmap name rule and the
 * strip's loading or making, and ends as position, size, frame counts and flags in the record.
 * StartForm has to come first, since a button joins the form started last. Messages collects what
 * the control reports, so the tests can tell a silent refusal from a reported one.
 */
#include <gtest/gtest.h>

#include "tests/support/ControlFixture.h"

namespace {

class FormDefinitionTest : public ControlFixture {
protected:
    // An unknown name fails the test but does not stop it. The caller then gets a blank static
    // record, so that reading a field through the result never goes through null.
    SymbolRecord& Button(const std::string& name) {
        SymbolRecord* r = Ctrl->RecordByName(name);
        EXPECT_NE(r, nullptr) << name;
        static SymbolRecord none;
        return r ? *r : none;
    }
};

TEST_F(FormDefinitionTest, AStripsSizeComesFromItsBitmapAndFrameCount) {
    // The height of 90 is shared out among the frames: type 2 has 3, giving 30, and type 3 has 6,
    // giving 15. The width stays 60, as the frames lie below each other.
    WriteBmp("a.bmp", Solid(60, 90));
    Ctrl->BitmapPath = TempDir;
    Ctrl->StartForm("Main");
    EXPECT_EQ(Ctrl->AddButton("A", "2,a.bmp,10,4"), 1);
    EXPECT_EQ(Ctrl->AddButton("B", "102,a.bmp,0,0"), 1);
    // Types 11 and -1 have no frames to divide the height by. The button is still added, with
    // height 0 and the bitmap's full width.
    EXPECT_EQ(Ctrl->AddButton("C", "11,a.bmp,0,0"), 1);
    EXPECT_EQ(Ctrl->AddButton("D", "-1,a.bmp,0,0"), 1);
    EXPECT_EQ(Ctrl->AddButton("E", "3,a.bmp,0,0"), 1);
    EXPECT_TRUE(Messages.empty());

    const SymbolRecord& a = Button("A");
    EXPECT_EQ(a.Key, "button_1_1");
    EXPECT_EQ(a.Name, "A");
    EXPECT_EQ(a.Type, 2);
    EXPECT_EQ(a.X, 10);
    EXPECT_EQ(a.Y, 4);
    EXPECT_EQ(a.Width, 60);
    EXPECT_EQ(a.Height, 30);
    EXPECT_EQ(a.FramesAcross, 1);
    EXPECT_EQ(a.FramesDown, 3);
    EXPECT_EQ(a.Flags, 0u);
    EXPECT_EQ(BitmapSize(a.Bitmap), (SIZE{60, 90}));

    EXPECT_EQ(Button("B").Height, 22);  // 90 / 4, the remainder dropped
    EXPECT_EQ(Button("B").FramesDown, 4);
    EXPECT_EQ(Button("C").Height, 0);  // unknown types have no frames
    EXPECT_EQ(Button("D").Height, 0);
    EXPECT_EQ(Button("D").Width, 60);
    EXPECT_EQ(Button("E").Flags, ToggleMark);
    EXPECT_EQ(Button("E").Height, 15);
    EXPECT_EQ(Ctrl->FindRecord("form_1")->ButtonCount, 5);
}

TEST_F(FormDefinitionTest, ButtonsWithoutABitmapFileTakeTheirSizeFromTheAttributes) {
    Ctrl->StartForm("Main");
    // The fields are type, file, x, y, width and height. Type 0 has no frames, so no strip is made
    // and the size is taken as written.
    ASSERT_EQ(Ctrl->AddButton("Plain", "0,,10,4,32,24"), 1);
    EXPECT_FALSE(Button("Plain").Bitmap);
    EXPECT_EQ(Button("Plain").Width, 32);
    EXPECT_EQ(Button("Plain").Height, 24);
    EXPECT_EQ(Button("Plain").FramesDown, 0);

    // A name without ".bmp" is a picture strip of width x (frames x height).
    ASSERT_EQ(Ctrl->AddButton("Pic", "2,icon.gif,1,2,16,8"), 1);
    // Type 2 has 3 frames of height 8, so the strip is 16 x 24. Type 102 below has 4 frames of
    // height 5, hence 5 x 20.
    EXPECT_EQ(BitmapSize(Button("Pic").Bitmap), (SIZE{16, 24}));
    EXPECT_EQ(Button("Pic").Width, 16);
    EXPECT_EQ(Button("Pic").Height, 8);
    ASSERT_EQ(Ctrl->AddButton("Empty", "102,,0,0,5,5"), 1);
    EXPECT_EQ(BitmapSize(Button("Empty").Bitmap), (SIZE{5, 20}));
    EXPECT_TRUE(Messages.empty());
}

TEST_F(FormDefinitionTest, MissingFieldsReadAsZero) {
    Ctrl->StartForm("Main");
    ASSERT_EQ(Ctrl->AddButton("A", ""), 1);
    EXPECT_EQ(Button("A").Type, 0);
    EXPECT_EQ(Button("A").X, 0);
    EXPECT_EQ(Button("A").Width, 0);
    ASSERT_EQ(Ctrl->AddButton("B", "0,,7,8,9,10,11,12"), 1);  // fields after the sixth are ignored
    EXPECT_EQ(Button("B").Height, 10);
}

TEST_F(FormDefinitionTest, BitmapNamesFollowThePathRule) {
    std::filesystem::create_directories(PathOf("art"));
    platform::SetDrive('C', TempDir);
    Ctrl->BitmapPath = "C:\\art";
    Ctrl->StartForm("Main");
    // The field is trimmed, lower-cased and put behind the bitmap path. A missing file is
    // reported, yet AddButton returns 1 and the button exists without a strip.
    ASSERT_EQ(Ctrl->AddButton("A", "2, Play.BMP ,0,0"), 1);
    EXPECT_EQ(Messages, std::vector<std::string>{"Can not find file: c:\\art\\play.bmp for A"});

    // Once the file is there the same field finds it, whatever the case on disk.
    WriteBmp("art/PLAY.bmp", Solid(8, 24));
    ASSERT_EQ(Ctrl->AddButton("B", "2, Play.BMP ,0,0"), 1);
    EXPECT_EQ(BitmapSize(Button("B").Bitmap), (SIZE{8, 24}));
}

TEST_F(FormDefinitionTest, NamesWithADriveOrALeadingSlashStandOnTheirOwn) {
    WriteBmp("Sub/A.bmp", Solid(4, 12));
    // Drive D stands for the folder Sub here, so the file is found only if the bitmap path C:\art
    // is not put in front of the name.
    platform::SetDrive('D', PathOf("Sub"));
    Ctrl->BitmapPath = "C:\\art";
    Ctrl->StartForm("Main");
    ASSERT_EQ(Ctrl->AddButton("Drive", "2,D:\\A.BMP,0,0"), 1);
    EXPECT_EQ(BitmapSize(Button("Drive").Bitmap), (SIZE{4, 12}));
    // The blank before the path shows that trimming comes before the test for a leading slash.
    ASSERT_EQ(Ctrl->AddButton("Linux", "2, " + PathOf("Sub/A.bmp") + ",0,0"), 1);
    EXPECT_EQ(BitmapSize(Button("Linux").Bitmap), (SIZE{4, 12}));
    EXPECT_TRUE(Messages.empty());

    ASSERT_EQ(Ctrl->AddButton("Gone", "2,D:\\Missing.bmp,0,0"), 1);
    EXPECT_EQ(Messages, std::vector<std::string>{"Can not find file: d:\\missing.bmp for Gone"});
}

TEST_F(FormDefinitionTest, WithoutABitmapPathNamesAreOnlyTrimmedAndLowerCased) {
    Ctrl->StartForm("Main");
    // Only the outer blanks go; the one inside the folder name stays.
    ASSERT_EQ(Ctrl->AddButton("A", "2,  Some Dir\\X.BMP  ,0,0"), 1);
    EXPECT_EQ(Messages, std::vector<std::string>{"Can not find file: some dir\\x.bmp for A"});
    EXPECT_FALSE(Button("A").Bitmap);
    EXPECT_EQ(Button("A").Width, 0);
    EXPECT_EQ(Button("A").Height, 0);
}

TEST_F(FormDefinitionTest, FormsAndButtonsShareOneNameSpace) {
    Ctrl->StartForm("Main");
    Ctrl->StartForm("MAIN");
    EXPECT_EQ(Messages, std::vector<std::string>{"Form already defined: MAIN"});
    // The refused second form took no number, so the next button still goes to form 1.
    EXPECT_EQ(Ctrl->EndForm(), 1);
    ASSERT_EQ(Ctrl->AddButton(" A ", "0,,0,0,1,1"), 1);
    EXPECT_EQ(Button("A").Name, "A");
    EXPECT_EQ(Ctrl->LastButtonName, "A");
    EXPECT_EQ(Ctrl->FindRecord("form_1")->ButtonCount, 1);  // went to Main

    Ctrl->ResetControl();  // opens the latch again
    Ctrl->StartForm("Main");
    Ctrl->AddButton("A", "0,,0,0,1,1");
    // LastButtonName takes the new name even when the button is refused.
    EXPECT_EQ(Ctrl->AddButton("a", "0,,0,0,1,1"), 0);
    EXPECT_EQ(Messages.back(), "Button already defined: a");
    EXPECT_EQ(Ctrl->LastButtonName, "a");

    Ctrl->ResetControl();
    Ctrl->StartForm("Main");
    EXPECT_EQ(Ctrl->AddButton(" main ", "0,,0,0,1,1"), 0);
    EXPECT_EQ(Messages.back(), "Button already defined: main");

    Ctrl->ResetControl();
    Ctrl->StartForm("Main");
    Ctrl->AddButton("Play", "0,,0,0,1,1");
    // The clash works in both directions: a form cannot take a button's name either, and the
    // refusal leaves the form count at 1.
    Ctrl->StartForm("PLAY");
    EXPECT_EQ(Messages.back(), "Form already defined: PLAY");
    EXPECT_EQ(Ctrl->EndForm(), 1);
}

TEST_F(FormDefinitionTest, AFormNameIsKeptAsGiven) {
    // Unlike a button's name, a form's name keeps its outer blanks. Lookup ignores the case but
    // not the blanks, so "main" does not find it.
    Ctrl->StartForm(" Main ");
    EXPECT_EQ(Ctrl->FindRecord("form_1")->Name, " Main ");
    EXPECT_NE(Ctrl->RecordByName(" main "), nullptr);
    EXPECT_EQ(Ctrl->RecordByName("main"), nullptr);
}

TEST_F(FormDefinitionTest, AddButtonBeforeAnyFormFailsSilently) {
    // The trimmed name is stored before the check for a form, so LastButtonName changes although
    // no record or name entry is made.
    EXPECT_EQ(Ctrl->AddButton(" Early ", "0,,0,0,1,1"), 0);
    EXPECT_EQ(Ctrl->LastButtonName, "Early");
    EXPECT_TRUE(Messages.empty());
    EXPECT_EQ(Ctrl->RecordByName("early"), nullptr);
    EXPECT_EQ(Ctrl->EndForm(), 0);
}

TEST_F(FormDefinitionTest, EndFormEndsNothing) {
    Ctrl->StartForm("One");
    Ctrl->StartForm("Two");
    // The result is the number of forms started so far. Calling it again changes nothing, and the
    // second form goes on taking buttons.
    EXPECT_EQ(Ctrl->EndForm(), 2);
    EXPECT_EQ(Ctrl->EndForm(), 2);
    ASSERT_EQ(Ctrl->AddButton("After", "0,,0,0,1,1"), 1);
    EXPECT_EQ(Button("After").Key, "button_2_1");
}

TEST_F(FormDefinitionTest, TheHostsBitmapGoesToTheNextButtonWithAStrip) {
    HDC dc = Ctrl->GetDC();
    const HBITMAP copy = CreateCompatibleBitmap(dc, 12, 36);
    Ctrl->ReleaseDC(dc);
    // The handle moves into the record of the button that takes it and the control's field is
    // cleared, so the bitmap has one owner. Its height of 36 over 3 frames gives 12, and the file
    // name in the attributes is not looked up.
    Ctrl->HostBitmapCopy = copy;
    Ctrl->StartForm("Main");
    Ctrl->AddButton("Plain", "0,,0,0,3,3");  // no strip: the copy keeps waiting
    EXPECT_EQ(Ctrl->HostBitmapCopy, copy);
    Ctrl->AddButton("Takes", "2,whatever.bmp,0,0");
    EXPECT_EQ(Button("Takes").Bitmap, copy);
    EXPECT_EQ(Button("Takes").Width, 12);
    EXPECT_EQ(Button("Takes").Height, 12);
    EXPECT_FALSE(Ctrl->HostBitmapCopy);
    Ctrl->AddButton("Next", "2,whatever.bmp,0,0");  // loads by name again
    EXPECT_EQ(Messages, std::vector<std::string>{"Can not find file: whatever.bmp for Next"});
}

TEST_F(FormDefinitionTest, AFormTakesMoreThanFortyButtons) {
    Ctrl->StartForm("Big");
    // The definition has no limit at 40; that limit applies only when a form is opened.
    for (int i = 1; i <= 45; ++i) EXPECT_EQ(Ctrl->AddButton("b" + std::to_string(i), "0,,0,0,1,1"), 1);
    EXPECT_EQ(Ctrl->FindRecord("form_1")->ButtonCount, 45);
    EXPECT_NE(Ctrl->FindRecord("button_1_45"), nullptr);
}

TEST_F(FormDefinitionTest, HugeNumbersInAttributesAreRefusedNotWrapped) {
    Ctrl->StartForm("Main");
    // The height is clamped to 2147483647. Seven such frames come to 15032385529, which does not
    // fit in 32 bits, so the product must not be taken in plain int.
    ASSERT_EQ(Ctrl->AddButton("Tall", "6,x,0,0,4,99999999999"), 1);
    // 7 frames of a clamped height cannot be made; the button is left without a strip.
    EXPECT_FALSE(Button("Tall").Bitmap);
    EXPECT_EQ(Button("Tall").Height, INT32_MAX);
}

}  // namespace
