/*
 * Exercises the control's three lookup tables: records by exact key, name entries that lead to
 * records, and bundle entries by file name. Adding returns the existing entry if there is one, so
 * callers may add without looking first. Records and names can be looked up by walking the bucket
 * chains or through side indexes, and both ways must give the same pointers. Clearing has to empty
 * the chains and the indexes together, or a lookup could return a deleted record.
 */
#include <gtest/gtest.h>

#include <random>

#include "model/TextFields.h"

#include "tests/support/ControlFixture.h"

namespace {

class SymbolTablesTest : public ControlFixture {};

TEST_F(SymbolTablesTest, AddRecordFindsOrMakesAnEmptyRecord) {
    SymbolRecord* r = Ctrl->AddRecord("form_1");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->Key, "form_1");
    EXPECT_FALSE(r->Name);
    EXPECT_EQ(r->ButtonCount, 0);
    EXPECT_FALSE(r->Bitmap);
    EXPECT_EQ(Ctrl->AddRecord("form_1"), r);  // the existing one, nothing new
    EXPECT_EQ(Ctrl->FindRecord("form_1"), r);
    EXPECT_EQ(Ctrl->FindRecord("FORM_1"), nullptr);  // keys are exact
    EXPECT_EQ(Ctrl->FindRecord("form_2"), nullptr);
}

TEST_F(SymbolTablesTest, RecordsSharingABucketAreAllFound) {
    // 10 000 keys over 257 buckets: every chain holds many records.
    std::vector<SymbolRecord*> made;
    // That is about 39 records to a bucket on average. Comparing pointers afterwards also shows
    // that a record stays where it is while others are added.
    for (int i = 0; i < 10000; ++i) made.push_back(Ctrl->AddRecord("button_1_" + std::to_string(i)));
    for (int i = 0; i < 10000; ++i) ASSERT_EQ(Ctrl->FindRecord("button_1_" + std::to_string(i)), made[i]);
}

// Lookups through the side indexes against the walk of the chains, over random
// keys and names sharing buckets, looked up in other cases and after resets.
TEST_F(SymbolTablesTest, TheSideIndexesFindWhatTheChainsHold) {
    // The fixed seed makes a failing run repeatable.
    std::mt19937 random(20240613);
    std::vector<std::string> texts;
    for (int i = 0; i < 400; ++i) {
        std::string text;
        // Texts of 1 to 6 characters from a set of six repeat now and then, so some additions meet
        // an existing record. The byte \xE9 is negative where char is signed, which the hash and
        // the comparison have to handle alike in both lookups.
        for (int n = 1 + int(random() % 6); n > 0; --n) text += "aB_1\xE9 "[random() % 6];
        texts.push_back(text);
    }
    for (int round = 0; round < 4; ++round) {
        for (int i = 0; i < 300; ++i) {
            const std::string& text = texts[random() % texts.size()];
            SymbolRecord* record = Ctrl->AddRecord(text);
            // A text such as "aB" is the record's key as it stands, but its name entry is "ab". An
            // entry that already has a record keeps it.
            if (NameEntry* entry = Ctrl->AddName(LowerCase(text)); entry && !entry->Record) entry->Record = record;
        }
        for (const std::string& text : texts) {
            for (const std::string& asked : {text, LowerCase(text)}) {
                // The lookup mode is switched between the two sets of calls, with the chain walk
                // as the reference. Texts not added yet are asked for too, so both ways must also
                // agree on null. Indexed is set before the assertions, so a failure does not leave
                // the chain walk on.
                SetSymbolLookup(SymbolLookup::ChainWalk);
                SymbolRecord* const walked = Ctrl->FindRecord(asked);
                NameEntry* const walkedName = Ctrl->FindName(asked);
                SymbolRecord* const walkedByName = Ctrl->RecordByName(asked);
                SetSymbolLookup(SymbolLookup::Indexed);
                ASSERT_EQ(Ctrl->FindRecord(asked), walked) << asked;
                ASSERT_EQ(Ctrl->FindName(asked), walkedName) << asked;
                ASSERT_EQ(Ctrl->RecordByName(asked), walkedByName) << asked;
            }
        }
        // Rounds 0 and 1 build on each other, while 2 and 3 refill emptied tables. An index entry
        // that outlived the reset would show up there as a difference from the chains.
        if (round == 1) Ctrl->ResetControl();
    }
    Ctrl->ResetControl();
    EXPECT_EQ(Ctrl->FindRecord(texts[0]), nullptr);
    EXPECT_EQ(Ctrl->FindName(LowerCase(texts[0])), nullptr);
}

TEST_F(SymbolTablesTest, RecordByNameIgnoresCase) {
    Ctrl->StartForm("Main");
    SymbolRecord* form = Ctrl->FindRecord("form_1");
    ASSERT_NE(form, nullptr);
    for (const char* spelling : {"MAIN", "Main", "main", "mAiN"}) EXPECT_EQ(Ctrl->RecordByName(spelling), form) << spelling;
    // RecordByName does not trim, so callers have to remove blanks themselves.
    EXPECT_EQ(Ctrl->RecordByName("main "), nullptr);
    // The index keeps lower-cased names; FindName compares exactly.
    EXPECT_NE(Ctrl->FindName("main"), nullptr);
    EXPECT_EQ(Ctrl->FindName("Main"), nullptr);
}

TEST_F(SymbolTablesTest, AddNameGivesTheExistingEntry) {
    NameEntry* e = Ctrl->AddName("play");
    ASSERT_NE(e, nullptr);
    // A new entry leads nowhere until the caller sets its Record, so code that reads it must allow
    // for null.
    EXPECT_EQ(e->Record, nullptr);
    EXPECT_EQ(Ctrl->AddName("play"), e);
}

TEST_F(SymbolTablesTest, ClearSymbolsForgetsEverythingAndDeletesTheStrips) {
    HDC dc = Ctrl->GetDC();
    const HBITMAP strip = CreateCompatibleBitmap(dc, 4, 4);
    Ctrl->ReleaseDC(dc);
    Ctrl->StartForm("Main");
    SymbolRecord* button = Ctrl->AddRecord("button_1_1");
    // The record owns the bitmap from here on, so the test does not delete it itself.
    button->Bitmap = strip;
    Ctrl->AddName("b")->Record = button;

    Ctrl->ClearSymbols();
    EXPECT_EQ(Ctrl->FindRecord("form_1"), nullptr);
    EXPECT_EQ(Ctrl->FindRecord("button_1_1"), nullptr);
    EXPECT_EQ(Ctrl->RecordByName("main"), nullptr);
    EXPECT_EQ(Ctrl->RecordByName("b"), nullptr);
    // GetObjectType returns 0 for a handle that no longer names an object.
    EXPECT_EQ(GetObjectType(strip), 0);  // the strip was deleted with its record
}

TEST_F(SymbolTablesTest, BundleEntriesAreFoundInAnyCase) {
    // Adding and finding both ignore the case, since the entry is kept under its lower-cased name.
    // The extension is part of the name, so "play" alone finds nothing.
    BundleEntry* e = Ctrl->AddBundleEntry("PLAY.BMP");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->Name, "play.bmp");
    EXPECT_EQ(e->Size, 0u);
    EXPECT_EQ(e->Offset, 0u);
    EXPECT_EQ(Ctrl->FindBundleEntry("play.bmp"), e);
    EXPECT_EQ(Ctrl->FindBundleEntry("Play.Bmp"), e);
    EXPECT_EQ(Ctrl->AddBundleEntry("play.BMP"), e);
    EXPECT_EQ(Ctrl->FindBundleEntry("play"), nullptr);
    Ctrl->ClearBundleIndex();
    EXPECT_EQ(Ctrl->FindBundleEntry("play.bmp"), nullptr);
}

}  // namespace
