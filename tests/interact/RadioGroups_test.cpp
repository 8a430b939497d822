// Radio groups: the group list's format, the token test, and what a click on a
// member does to the other members of the open form.
#include <random>

#include "InteractFixture.h"
#include "interact/RadioGroups.h"

namespace interact_test {
namespace {

class RadioTest : public InteractTest {
protected:
    void SetUp() override {
        InteractTest::SetUp();
        WriteStrip("b.bmp", 20, 20, 3);
        WriteStrip("t.bmp", 20, 20, 6);
        Ctrl = MakeControl(RECT{0, 0, 400, 100});
        ASSERT_TRUE(Ctrl);
        Ctrl->StartForm("Main");
        // a, b, C, d: plain buttons; t1, t2: toggles.
        for (const char* name : {"a", "b", "C", "d"}) Ctrl->AddButton(name, "2,b.bmp," + Next() + ",10");
        for (const char* name : {"t1", "t2"}) Ctrl->AddButton(name, "3,t.bmp," + Next() + ",10");
        Ctrl->StartForm("Other");
        Ctrl->AddButton("x", "2,b.bmp,10,10");
        platform::PumpMessages();
        TakeEvents();
    }
    std::string Next() {
        const int x = 10 + 30 * Count++;
        return std::to_string(x);
    }
    // The centre of button i (1-based) of the form Main, on the screen.
    static POINT Of(int i) { return POINT{10 + 30 * (i - 1) + 10, 20}; }
    void ClickOn(int i) { Click(Of(i).x, Of(i).y); }
    void Open() {
        ASSERT_EQ(Ctrl->OpenForm("Main"), 1);
        platform::PumpMessages();
        TakeEvents();
    }
    short State(const char* name) { return Ctrl->GetButtonState(name); }

    CTesselCtrl* Ctrl = nullptr;
    int Count = 0;
};

TEST_F(RadioTest, GroupListEntries) {
    struct Case {
        const char* Group;
        const char* Entry;
    };
    const Case cases[] = {
        {"A; B ;c", "<;1_1;1_2;1_3;>"},   // names trimmed and found in any case
        {"a;b;C;", "<;1_1;1_2;1_3;>"},    // a trailing ";" or none: the same
        {"  d  ", "<;1_4;>"},
        {"x;nope;;t1", "<;2_1;1_5;>"},    // across forms; unknown and empty names skipped
        {"nope;", "<;>"},
        {"", "<;>"},
    };
    std::string expected;
    for (const Case& c : cases) {
        EXPECT_EQ(Ctrl->SetButtonGroup(c.Group), 1) << c.Group;
        expected += c.Entry;
        EXPECT_EQ(Ctrl->GroupList, expected) << c.Group;
    }
    EXPECT_TRUE(AfxMessageBoxTexts().empty());
    EXPECT_TRUE(Ctrl->FindRecord("button_1_1")->Flags & GroupMark);
    EXPECT_FALSE(Ctrl->FindRecord("button_1_6")->Flags & GroupMark);
    Ctrl->ResetControl();
    EXPECT_EQ(Ctrl->GroupList, "");
}

TEST_F(RadioTest, TokensMatchOnlyWhole) {
    Ctrl->GroupList = "<;1_12;1_2;><;3_1;>";
    EXPECT_FALSE(Ctrl->InSameGroup("button_1_1", "button_1_2"));
    EXPECT_TRUE(Ctrl->InSameGroup("button_1_12", "button_1_2"));
    EXPECT_FALSE(Ctrl->InSameGroup("button_1_12", "button_3_1"));
    EXPECT_FALSE(Ctrl->InSameGroup("button_2_1", "button_2_1"));
    Ctrl->GroupList = "<;1_1;1_2";  // an entry without its end
    EXPECT_FALSE(Ctrl->InSameGroup("button_1_1", "button_1_2"));
}

// The token index against the general scan of the list, over lists built by
// random calls and lists written by hand with stray brackets and semicolons,
// each asked after every change, so that appends are indexed as they come.
TEST_F(RadioTest, TheGroupIndexAnswersAsTheScanOfTheList) {
    std::mt19937 random(20240612);
    const char* pieces[] = {"<", ">", ";", "1_1", "1_2", "1_12", "2_1", ";1_3;", "", "<;>", "1_"};
    std::vector<std::string> keys = {"button_1_1", "button_1_2", "button_1_12", "button_2_1", "button_1_3",
                                     "button_1_", "form_1", "button", "button_2_1;1_1"};
    for (int round = 0; round < 300; ++round) {
        if (round % 3 == 0) {
            Ctrl->GroupList.clear();
            for (int i = 0, n = int(random() % 12); i < n; ++i) Ctrl->GroupList += pieces[random() % std::size(pieces)];
        } else if (round % 6 == 1) {
            // Stray text appended to the list as it stands: the index reads on
            // from where it stopped, through a half entry's end.
            for (int i = 0, n = int(random() % 4); i < n; ++i) Ctrl->GroupList += pieces[random() % std::size(pieces)];
        } else {
            std::string names;
            for (int i = 0, n = int(random() % 4); i < n; ++i)
                names += std::string(1, "abCd"[random() % 4]) + (random() % 2 ? "; " : ";");
            Ctrl->SetButtonGroup(names);
        }
        for (int pair = 0; pair < 20; ++pair) {
            const std::string& a = keys[random() % keys.size()];
            const std::string& b = keys[random() % keys.size()];
            interact::GroupScan = interact::GroupScanMode::General;
            const bool general = Ctrl->InSameGroup(a, b);
            interact::GroupScan = interact::GroupScanMode::Indexed;
            ASSERT_EQ(Ctrl->InSameGroup(a, b), general) << Ctrl->GroupList << " " << a << " " << b;
        }
    }
}

// The same over groups of every width, from one member to a hundred, some
// made again with the same members, and a member of thousands of groups:
// every pair of buttons is asked.
TEST_F(RadioTest, TheGroupIndexAnswersAsTheScanOfTheListForWideAndManyGroups) {
    std::mt19937 random(20270103);
    Ctrl->StartForm("Wide");
    std::vector<std::string> names, keys;
    for (int i = 0; i < 120; ++i) {
        names.push_back("w" + std::to_string(i));
        Ctrl->AddButton(names.back(), "2,b.bmp,0,0");
        keys.push_back(Ctrl->RecordByName(names.back())->Key);
    }
    auto groupOf = [&](int first, int count) {
        std::string group;
        for (int i = 0; i < count; ++i) group += names[(first + i * 7) % names.size()] + ";";
        return group;
    };
    for (int width : {1, 2, 5, 31, 32, 33, 64, 100}) {
        for (int again = 0; again < 2; ++again) Ctrl->SetButtonGroup(groupOf(width, width));
        Ctrl->SetButtonGroup(groupOf(int(random() % 120), width));
    }
    for (int k = 0; k < 3000; ++k) Ctrl->SetButtonGroup(names[0] + ";" + names[1 + k % 3]);
    for (const std::string& a : keys)
        for (const std::string& b : keys) {
            interact::GroupScan = interact::GroupScanMode::General;
            const bool general = Ctrl->InSameGroup(a, b);
            interact::GroupScan = interact::GroupScanMode::Indexed;
            ASSERT_EQ(Ctrl->InSameGroup(a, b), general) << a << " " << b;
        }
}

TEST_F(RadioTest, ClickSwitchesOneMemberOnAndTheOthersOff) {
    Ctrl->SetButtonGroup("a;b");
    Open();
    ClickOn(1);
    EXPECT_EQ(State("a"), ButtonStateOn);
    EXPECT_EQ(Ctrl->GetButtonOn("a"), 1);
    TakeEvents();

    // A second click on the member that is on does nothing.
    ClickOn(1);
    EXPECT_EQ(TakeEvents(), (Log{"ButtonDown(a,)", "ButtonUp(a,)"}));
    EXPECT_EQ(State("a"), ButtonStateOn);

    ClickOn(2);
    EXPECT_EQ(State("b"), ButtonStateOn);
    EXPECT_EQ(State("a"), ButtonStateNormal);
    EXPECT_EQ(Ctrl->GetButtonOn("a"), 0);
    const Log events = TakeEvents();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back(), "ButtonPress(b,)");
}

TEST_F(RadioTest, MemberOfTwoGroupsReleasesBoth) {
    Ctrl->SetButtonGroup("a;b");
    Ctrl->SetButtonGroup("b;C");
    Open();
    ClickOn(1);
    ClickOn(3);
    // a and C share no group: both are on.
    EXPECT_EQ(State("a"), ButtonStateOn);
    EXPECT_EQ(State("C"), ButtonStateOn);
    ClickOn(2);
    EXPECT_EQ(State("b"), ButtonStateOn);
    EXPECT_EQ(State("a"), ButtonStateNormal);
    EXPECT_EQ(State("C"), ButtonStateNormal);
}

TEST_F(RadioTest, HiddenAndDisabledMatesBecomeNormalAndAreDrawn) {
    Ctrl->SetButtonGroup("a;b;C");
    Open();
    Ctrl->SetButtonState("b", ButtonStateHidden, TRUE);
    Ctrl->SetButtonState("C", ButtonStateDisabled, FALSE);
    EXPECT_EQ(Pixel(Of(2).x, Of(2).y), Back);
    ClickOn(1);
    EXPECT_EQ(State("b"), ButtonStateNormal);
    EXPECT_EQ(State("C"), ButtonStateNormal);
    EXPECT_EQ(Pixel(Of(2).x, Of(2).y), FrameColors[0]);
    EXPECT_EQ(Pixel(Of(3).x, Of(3).y), FrameColors[0]);
}

TEST_F(RadioTest, GroupDefinedWhileItsFormIsOpen) {
    Open();
    ClickOn(6);  // t2 on
    Ctrl->SetButtonGroup("t1;t2");
    // The slots took their flags before the group existed: t1 toggles alone.
    ClickOn(5);
    EXPECT_EQ(State("t1"), ButtonStateOn);
    EXPECT_EQ(State("t2"), ButtonStateOn);
    // But the rule that a member that is on ignores clicks reads the record.
    TakeEvents();
    ClickOn(5);
    EXPECT_EQ(State("t1"), ButtonStateOn);
    EXPECT_EQ(TakeEvents(), (Log{"ButtonDown(t1,)", "ButtonUp(t1,)"}));

    // Opened anew, the form does the radio processing.
    Ctrl->SetButtonOn("t1", 0);
    Ctrl->OpenForm("Other");
    Open();
    ClickOn(5);
    EXPECT_EQ(State("t1"), ButtonStateOn);
    EXPECT_EQ(State("t2"), ButtonStateNormal);
}

TEST_F(RadioTest, MembersOffTheOpenFormKeepTheirFlags) {
    Ctrl->SetButtonGroup("a;x");
    Ctrl->SetButtonOn("x", 1);
    Open();
    ClickOn(1);
    EXPECT_EQ(Ctrl->GetButtonOn("x"), 1);
}

}  // namespace
}  // namespace interact_test
