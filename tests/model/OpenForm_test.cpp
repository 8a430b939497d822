/*
 * Opens forms and checks how the buttons' records are copied into the slot arrays, which are
 * indexed from 1 and valid up to SlotCount. The copy is a snapshot: a record changed by hand
 * afterwards reaches its slot only when the form is filled again. The tests therefore change
 * records before or between calls of OpenForm and compare the slots, the open form's name and the
 * messages.
 */
#include <gtest/gtest.h>

#include "tests/support/ControlFixture.h"

namespace {

class OpenFormTest : public ControlFixture {
protected:
    // Button i gets x = firstX + i, so a slot's X tells which button and which form filled it.
    // Type 0 with an empty file name keeps bitmaps out of these tests.
    void DefineForm(const std::string& name, int buttons, int firstX = 0) {
        Ctrl->StartForm(name);
        for (int i = 1; i <= buttons; ++i)
            Ctrl->AddButton(name + "_" + std::to_string(i), "0,," + std::to_string(firstX + i) + ",2,3,4");
    }
};

TEST_F(OpenFormTest, CopiesTheButtonsIntoTheSlots) {
    DefineForm("Main", 3);
    SymbolRecord* second = Ctrl->RecordByName("Main_2");
    second->LabelSpec = "Hello";
    second->State = 4;
    second->Flags = ToggleMark | GroupMark;
    ASSERT_EQ(Ctrl->OpenForm("Main"), 1);
    EXPECT_EQ(Ctrl->SlotCount, 3);
    EXPECT_EQ(Ctrl->OpenFormName, "Main");
    const OpenFormSlotArrays& s = Ctrl->OpenFormSlots;
    EXPECT_EQ(s.Key[2], "button_1_2");
    EXPECT_EQ(s.X[2], 2);
    EXPECT_EQ(s.Y[2], 2);
    EXPECT_EQ(s.Width[2], 3);
    EXPECT_EQ(s.Height[2], 4);
    EXPECT_EQ(s.State[2], 4);
    EXPECT_EQ(s.Flags[2], ToggleMark | GroupMark);
    EXPECT_EQ(s.LabelText[2], "Hello");
    EXPECT_EQ(s.LabelText[1], "");
    EXPECT_EQ(s.Key[3], "button_1_3");
}

TEST_F(OpenFormTest, ReopeningCountsCase) {
    DefineForm("Main", 2);
    EXPECT_EQ(Ctrl->OpenForm("Main"), 1);
    // The changed X shows whether the slots were filled again: it stays 1 after the refused call
    // and becomes 77 after the one that refills.
    Ctrl->RecordByName("Main_1")->X = 77;
    EXPECT_EQ(Ctrl->OpenForm("Main"), 0);  // already open: nothing happens
    EXPECT_EQ(Ctrl->OpenFormSlots.X[1], 1);
    EXPECT_EQ(Ctrl->OpenForm(" main "), 1);  // another spelling fills the slots again
    EXPECT_EQ(Ctrl->OpenFormSlots.X[1], 77);
    EXPECT_EQ(Ctrl->OpenFormName, "main");
    EXPECT_TRUE(Messages.empty());
}

TEST_F(OpenFormTest, AnUnknownNameIsReportedAndChangesNothing) {
    DefineForm("Main", 2);
    ASSERT_EQ(Ctrl->OpenForm("Main"), 1);
    // A hover slot left from earlier would point into the wrong form once the slots change.
    Ctrl->HoverSlot = 2;
    EXPECT_EQ(Ctrl->OpenForm(" X "), 0);
    EXPECT_EQ(Messages, std::vector<std::string>{"Cannot find form: X"});
    EXPECT_EQ(Ctrl->HoverSlot, 0);  // reset on every call
    EXPECT_EQ(Ctrl->OpenFormName, "Main");
    EXPECT_EQ(Ctrl->SlotCount, 2);
}

TEST_F(OpenFormTest, EmptyFormsAndButtonNamesOpenWithNoSlots) {
    DefineForm("Main", 2);
    Ctrl->StartForm("Empty");
    EXPECT_EQ(Ctrl->OpenForm("Empty"), 1);
    EXPECT_EQ(Ctrl->SlotCount, 0);
    EXPECT_EQ(Ctrl->OpenForm("Main_1"), 1);  // a button's record has no buttons
    EXPECT_EQ(Ctrl->SlotCount, 0);
    EXPECT_TRUE(Messages.empty());
}

TEST_F(OpenFormTest, AShorterFormLeavesTheOldSlotsBehindItsCount) {
    DefineForm("Five", 5);
    DefineForm("Three", 3, 100);
    ASSERT_EQ(Ctrl->OpenForm("Five"), 1);
    ASSERT_EQ(Ctrl->OpenForm("Three"), 1);
    EXPECT_EQ(Ctrl->SlotCount, 3);
    EXPECT_EQ(Ctrl->OpenFormSlots.X[1], 101);
    // Slots 4 and 5 still hold the buttons of Five, so a loop over the slots must stop at
    // SlotCount and not at an empty key.
    EXPECT_EQ(Ctrl->OpenFormSlots.Key[4], "button_1_4");
    EXPECT_EQ(Ctrl->OpenFormSlots.Key[5], "button_1_5");
}

TEST_F(OpenFormTest, ANameWithASemicolonFillsFromTheFirstPart) {
    DefineForm("Main", 2);
    // The whole name is looked up first, but the slots are filled from the part before the
    // semicolon. This form has no buttons of its own, so the 2 slots can only come from Main.
    Ctrl->StartForm("Main;Other");
    ASSERT_EQ(Ctrl->OpenForm("Main;Other"), 1);
    EXPECT_EQ(Ctrl->SlotCount, 2);  // the slots of Main
    EXPECT_EQ(Ctrl->OpenFormName, "Main;Other");

    DefineForm("Solo", 1, 50);
    Ctrl->StartForm("Nowhere ;Solo");
    ASSERT_EQ(Ctrl->OpenForm("Solo"), 1);
    // The outer blanks are trimmed and the whole name is found, so the call returns 1 although its
    // first part names no form and is reported.
    EXPECT_EQ(Ctrl->OpenForm(" Nowhere ;Solo "), 1);  // found whole, filled from "Nowhere"
    EXPECT_EQ(Messages, std::vector<std::string>{"Cannot find form: Nowhere"});
    EXPECT_EQ(Ctrl->SlotCount, 1);  // the slots stay as Solo left them
    EXPECT_EQ(Ctrl->OpenFormSlots.X[1], 51);
}

TEST_F(OpenFormTest, AStateSetWhileClosedIsInTheSlot) {
    DefineForm("Main", 1);
    Ctrl->RecordByName("Main_1")->State = ButtonStateDisabled;
    ASSERT_EQ(Ctrl->OpenForm("Main"), 1);
    EXPECT_EQ(Ctrl->OpenFormSlots.State[1], ButtonStateDisabled);
}

TEST_F(OpenFormTest, OnlyTheFirstFortyButtonsAreOpened) {
    DefineForm("Big", 45);
    // Buttons 41 to 45 get no slot, but the call still counts as a success.
    ASSERT_EQ(Ctrl->OpenForm("Big"), 1);
    EXPECT_EQ(Ctrl->SlotCount, 40);
    EXPECT_EQ(Ctrl->OpenFormSlots.Key[40], "button_1_40");
    EXPECT_EQ(Ctrl->OpenFormSlots.X[40], 40);
}

TEST_F(OpenFormTest, OpeningReleasesTheBundleImage) {
    Ctrl->BundleImage = GlobalAlloc(GHND, 16);
    ASSERT_TRUE(Ctrl->BundleImage);
    // The image is released even when the name is unknown, so it cannot be relied on after any
    // call that gets this far.
    EXPECT_EQ(Ctrl->OpenForm("Nothing"), 0);
    EXPECT_FALSE(Ctrl->BundleImage);
}

}  // namespace
