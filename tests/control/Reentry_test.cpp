// Calls that report an error keep the host's loop running while the box is
// open, so the host may call the control from the box. Each error-reporting call
// meets each thing a host may do meanwhile (reset the control, destroy it,
// define its forms anew, open another form); the outer call must then carry on
// without the record it was working on, and later calls on that name must find
// what the box left. Run under the sanitizers, a stale record shows at once.
#include <functional>
#include <string>
#include <vector>

#include "tests/bitmaps/BitmapTestSupport.h"
#include "tests/support/ControlFixture.h"

namespace {

enum class Action { Reset, Destroy, Redefine, OpenOther };

const char* ActionName(Action a) {
    switch (a) {
        case Action::Reset: return "reset";
        case Action::Destroy: return "destroy";
        case Action::Redefine: return "redefine";
        case Action::OpenOther: return "open another form";
    }
    return "?";
}

class ReentryTest : public ControlFixture {
protected:
    // While a box is open the presenter does the action once, then closes the box.
    void ActInsideTheBox(Action action) {
        SetMessageBoxPresenter([this, action](MessageBoxRequest& box) {
            Messages.push_back(box.Text);
            if (!Acted) {
                Acted = true;
                switch (action) {
                    case Action::Reset: Ctrl->ResetControl(); break;
                    case Action::Destroy:
                        // The window goes now; the object goes once the call that
                        // showed the box has returned, as a container does it.
                        Ctrl->DestroyWindow();
                        DeleteAfterCall = true;
                        break;
                    case Action::Redefine:
                        Ctrl->ResetControl();
                        Ctrl->StartForm("Main");
                        Ctrl->AddButton("A", "0,,7,8,20,10");
                        Ctrl->OpenForm("Main");
                        break;
                    case Action::OpenOther: Ctrl->OpenForm("Other"); break;
                }
            }
            box.Close(IDOK);
        });
    }

    // Forms Main (buttons B and, for some calls, A) and Other (button O), in bitmap folder TempDir.
    void DefineForms(bool withA) {
        Ctrl->BitmapPath = TempDir;
        WriteBmp("a.bmp", Strip(10, 10, {0xFF0000, 0x00FF00, 0x0000FF}));
        Ctrl->StartForm("Other");
        Ctrl->AddButton("O", "0,,1,1,10,10");
        Ctrl->StartForm("Main");
        Ctrl->AddButton("B", "2,a.bmp,30,1");
        if (withA) Ctrl->AddButton("A", "2,a.bmp,1,1");
    }

    void WriteTheBundle(const std::string& name) {
        WriteBytes(name, bitmaptest::BundleBytes({{"a.bmp", tessel::test::BmpFile(Solid(10, 30, 0x00FF00))}}));
    }

    // Every per-button call on A, and a paint; what they find depends on the action.
    void UseTheNameAfterwards(Action action) {
        if (DeleteAfterCall) {
            Ctrl.reset();
            return;
        }
        const short tagged = Ctrl->SetButtonTag("A", "x");
        const std::string tag = Ctrl->GetButtonTag("A");
        Ctrl->SetButtonOn("A", 1);
        Ctrl->SetButtonXY("A", 3, 4);
        const LONG x = Ctrl->GetButtonX("A");
        Ctrl->SetButtonGroup("A;B");
        Ctrl->SetButtonState("A", 0, TRUE);
        Ctrl->ChangeButtonBitmap("A", "a.bmp");
        Ctrl->OpenForm("Main");
        Pump();
        if (action == Action::Reset) {
            EXPECT_EQ(tagged, 0);
            EXPECT_EQ(x, 0);
        } else {
            EXPECT_EQ(tagged, 1);
            EXPECT_EQ(tag, "x");
            EXPECT_EQ(x, 3);
        }
    }

    // The record A has now, null when there is none.
    SymbolRecord* RecordA() { return Ctrl ? Ctrl->RecordByName("A") : nullptr; }

    // A move onto the point, a left press and a release there, each delivered.
    void Click(POINT at) {
        platform::InjectMouse(WM_MOUSEMOVE, at, 0);
        Pump();
        platform::InjectMouse(WM_LBUTTONDOWN, at, 0);
        Pump();
        platform::InjectMouse(WM_LBUTTONUP, at, 0);
        Pump();
    }

    bool Acted = false;
    bool DeleteAfterCall = false;
};

struct ReportingCall {
    const char* Name;
    // Prepares the control; the call below then reports an error.
    std::function<void()> Prepare;
    std::function<void(CTesselCtrl&)> Call;
};

}  // namespace

TEST_F(ReentryTest, EveryErrorReportingCallSurvivesEveryActionFromItsBox) {
    const std::vector<ReportingCall> calls = {
        {"AddButton, file missing", [this] { DefineForms(false); },
         [](CTesselCtrl& c) { c.AddButton("A", "2,missing.bmp,1,1"); }},
        {"AddButton, bundle missing",
         [this] {
             DefineForms(false);
             Ctrl->BitmapResource = "gone.res";
         },
         [](CTesselCtrl& c) { c.AddButton("A", "2,a.bmp,1,1"); }},
        {"AddButton, bundle not a bundle",
         [this] {
             DefineForms(false);
             WriteBytes("bad.res", std::vector<std::uint8_t>(64, 'x'));
             Ctrl->BitmapResource = "bad.res";
         },
         [](CTesselCtrl& c) { c.AddButton("A", "2,a.bmp,1,1"); }},
        {"ChangeButtonBitmap, bundle missing",
         [this] {
             DefineForms(true);
             Ctrl->OpenForm("Main");
             Ctrl->BitmapResource = "gone.res";
         },
         [](CTesselCtrl& c) { c.ChangeButtonBitmap("A", "a.bmp"); }},
        {"ChangeButtonBitmap, bundle changed length",
         [this] {
             WriteTheBundle("b.res");
             Ctrl->BitmapResource = "b.res";
             DefineForms(true);
             Ctrl->OpenForm("Main");
             std::vector<std::uint8_t> longer = bitmaptest::BundleBytes(
                 {{"a.bmp", tessel::test::BmpFile(Solid(10, 30, 0x00FF00))}});
             longer.resize(longer.size() + 100);
             WriteBytes("b.res", longer);
         },
         [](CTesselCtrl& c) { c.ChangeButtonBitmap("A", "a.bmp"); }},
        {"SetButtonState disabled without a disabled frame",
         [this] {
             DefineForms(true);
             Ctrl->OpenForm("Main");
         },
         [](CTesselCtrl& c) { c.SetButtonState("A", ButtonStateDisabled, TRUE); }},
        {"OpenForm of an unknown form", [this] { DefineForms(true); },
         [](CTesselCtrl& c) { c.OpenForm("Nowhere"); }},
    };
    for (const ReportingCall& call : calls) {
        for (Action action : {Action::Reset, Action::Destroy, Action::Redefine, Action::OpenOther}) {
            SCOPED_TRACE(std::string(call.Name) + " x " + ActionName(action));
            RecreateControl(ControlMode::User);
            Messages.clear();
            Acted = false;
            DeleteAfterCall = false;
            call.Prepare();
            ActInsideTheBox(action);
            call.Call(*Ctrl);
            ASSERT_TRUE(Acted) << "the call showed no box";
            if (action == Action::Redefine) {
                // The outer call left the new definition alone: A is the button
                // the box defined, without the strip the outer call looked for.
                SymbolRecord* a = RecordA();
                ASSERT_NE(a, nullptr);
                EXPECT_EQ(a->X, 7);
                EXPECT_EQ(a->Bitmap, HBITMAP());
            }
            UseTheNameAfterwards(action);
            SetMessageBoxPresenter([this](MessageBoxRequest& box) {
                Messages.push_back(box.Text);
                box.Close(IDOK);
            });
        }
    }
}

TEST_F(ReentryTest, AnEventHandlerThatResetsOrOpensAnotherFormEndsTheClick) {
    for (Action action : {Action::Reset, Action::OpenOther, Action::Redefine}) {
        SCOPED_TRACE(ActionName(action));
        RecreateControl(ControlMode::User);
        DefineForms(true);
        Ctrl->AddButton("T", "3,a.bmp,60,1");  // a toggle
        Ctrl->OpenForm("Main");
        Pump();
        bool acted = false;
        Ctrl->AdviseEvents([&](DISPID, const std::string& name, const std::vector<Variant>&) {
            if (acted || name != "ButtonUp") return;
            acted = true;
            if (action == Action::Reset) Ctrl->ResetControl();
            if (action == Action::OpenOther) Ctrl->OpenForm("Other");
            if (action == Action::Redefine) {
                Ctrl->ResetControl();
                Ctrl->StartForm("Main");
                Ctrl->AddButton("Q", "0,,55,0,30,30");
                Ctrl->OpenForm("Main");
            }
        });
        Click(POINT{65, 5});
        EXPECT_TRUE(acted);
        // The click did not complete on whatever the slot holds now.
        if (SymbolRecord* q = Ctrl->RecordByName("Q")) {
            EXPECT_EQ(q->On, 0);
        }
        if (SymbolRecord* o = Ctrl->RecordByName("O")) {
            EXPECT_EQ(o->On, 0);
        }
        if (action == Action::OpenOther) {
            EXPECT_EQ(Ctrl->GetButtonOn("T"), 0);
        }
    }
}

// A handler in the middle of a click opens a form whose button in the same
// slot, under the pointer, does not react (disabled, hidden, static or
// inactive). The click ends there: that button gets no event and no click
// from the release. Made to react later, it is entered anew at the next move,
// as any button is, even when the pointer had moved onto it inside the
// handler while it still reacted (a handler that lets messages through).
TEST_F(ReentryTest, AHandlerThatPutsANonReactingButtonUnderThePressEndsTheClick) {
    const struct {
        const char* Name;
        short State;
    } states[] = {{"disabled", ButtonStateDisabled}, {"hidden", ButtonStateHidden}, {"static", ButtonStateStatic},
                  {"inactive", ButtonStateInactive}};
    for (const char* replacing : {"ButtonDown", "ButtonUp"}) {
        for (const bool movedInside : {false, true}) {
            for (const auto& st : states) {
                SCOPED_TRACE(std::string(st.Name) + " from " + replacing + (movedInside ? ", moved inside" : ""));
                RecreateControl(ControlMode::User);
                Ctrl->BitmapPath = TempDir;
                WriteBmp("a.bmp", Strip(10, 10, {0xFF0000, 0x00FF00, 0x0000FF}));
                Ctrl->StartForm("Other");
                Ctrl->AddButton("X", "2,a.bmp,1,1");
                if (!movedInside) Ctrl->SetButtonState("X", st.State, FALSE);
                Ctrl->StartForm("Main");
                Ctrl->AddButton("B", "2,a.bmp,1,1");
                Ctrl->OpenForm("Main");
                Pump();
                std::vector<std::string> seen;
                bool replaced = false;
                Ctrl->AdviseEvents([&](DISPID, const std::string& name, const std::vector<Variant>& args) {
                    seen.push_back(name + " " + (args.empty() ? "" : args[0].bstrVal));
                    if (replaced || name != replacing) return;
                    replaced = true;
                    Ctrl->OpenForm("Other");
                    if (movedInside) {
                        platform::InjectMouse(WM_MOUSEMOVE, POINT{6, 6}, 0);
                        Pump();
                        Ctrl->SetButtonState("X", st.State, TRUE);
                    }
                });
                Click(POINT{5, 5});
                ASSERT_TRUE(replaced);
                std::vector<std::string> expected = {"ButtonGotFocus B", "ButtonMouseMove B", "ButtonDown B"};
                if (std::string(replacing) == "ButtonUp") expected.push_back("ButtonUp B");
                if (movedInside) {
                    expected.push_back("ButtonGotFocus X");
                    expected.push_back("ButtonMouseMove X");
                }
                EXPECT_EQ(seen, expected);
                // X reacts from now on: the pointer, still on it, enters it at its next move.
                seen.clear();
                Ctrl->SetButtonState("X", ButtonStateNormal, TRUE);
                platform::InjectMouse(WM_MOUSEMOVE, POINT{7, 7}, 0);
                Pump();
                EXPECT_EQ(seen, (std::vector<std::string>{"ButtonGotFocus X", "ButtonMouseMove X"}));
            }
        }
    }
}

namespace {

// A control whose form Main starts with the buttons named, so that a reset
// and a redefinition from a box or handler make records under the same keys
// (button_1_1, button_1_2) as the ones the outer call holds.
class SameKeysTest : public ControlFixture {
protected:
    void Define(bool withStripOfA) {
        Ctrl->ResetControl();
        Ctrl->BitmapPath = TempDir;
        Ctrl->BitmapResource = "";
        Ctrl->StartForm("Main");
        Ctrl->AddButton("A", withStripOfA ? "3,t.bmp,0,0" : "0,,7,8,20,10");
        Ctrl->AddButton("B", "3,t.bmp,40,0");
        Ctrl->SetButtonGroup("A;B");
        Ctrl->OpenForm("Main");
    }
    // Redefines the form inside the next box (or event named `event`), once.
    void RedefineInside(const std::string& event = "") {
        auto redefine = [this] {
            if (Redefined) return;
            Redefined = true;
            Define(false);
            Ctrl->SetButtonOn("A", 1);
        };
        SetMessageBoxPresenter([redefine](MessageBoxRequest& box) {
            redefine();
            box.Close(IDOK);
        });
        if (!event.empty())
            Ctrl->AdviseEvents([redefine, event](DISPID, const std::string& name, const std::vector<Variant>&) {
                if (name == event) redefine();
            });
    }
    void Click(POINT at) {
        platform::InjectMouse(WM_MOUSEMOVE, at, 0);
        Pump();
        platform::InjectMouse(WM_LBUTTONDOWN, at, 0);
        Pump();
        platform::InjectMouse(WM_LBUTTONUP, at, 0);
        Pump();
    }
    bool Redefined = false;
};

}  // namespace

TEST_F(SameKeysTest, AHandleKeptAcrossAResetAndRedefinitionFindsNothing) {
    const struct {
        const char* Case;
        const char* Event;  // the event whose handler redefines; "" for the box only
        std::function<void()> Prepare;
        std::function<void()> Call;
    } cases[] = {
        {"AddButton whose bitmap is missing", "", [] {},
         [this] {
             Ctrl->StartForm("Main");
             Ctrl->AddButton("A", "3,missing.bmp,1,1");
         }},
        {"ChangeButtonBitmap from a bundle that is gone", "",
         [this] {
             Define(true);
             Ctrl->BitmapResource = "gone.res";
         },
         [this] { Ctrl->ChangeButtonBitmap("A", "t.bmp"); }},
        {"a click whose ButtonDown redefines", "ButtonDown", [this] { Define(true); },
         [this] { Click(POINT{5, 5}); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        RecreateControl(ControlMode::User);
        WriteBmp("t.bmp", Strip(10, 10, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0x00FFFF, 0xFF00FF}));
        Redefined = false;
        c.Prepare();
        Pump();
        RedefineInside(c.Event);
        c.Call();
        ASSERT_TRUE(Redefined) << "nothing redefined the form";
        // The outer call left the new records alone: A as the redefinition made
        // it, still on; B not switched by the click it never received.
        SymbolRecord* a = Ctrl->RecordByName("A");
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->Key, "button_1_1");
        EXPECT_EQ(a->X, 7);
        EXPECT_EQ(a->Bitmap, HBITMAP());
        EXPECT_EQ(a->On, 1);
        EXPECT_EQ(Ctrl->GetButtonOn("B"), 0);
    }
}
