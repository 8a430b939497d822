// The error trace: every error the control reports reaches the trace in order,
// with the member that raised it, whether the latch lets it become a message
// box or not, and the control's behaviour stays as it is without the trace.
#include <gtest/gtest.h>

#include <stdlib.h>

#include "control/ErrorTrace.h"
#include "tests/support/ControlFixture.h"

namespace {

class ErrorTrace : public ControlFixture {
protected:
    void SetUp() override {
        ControlFixture::SetUp();
        ::unsetenv("TESSEL_TRACE");
    }
    void TearDown() override {
        // The sink's lambda holds a pointer to this fixture. It has to go before the fixture does,
        // or a later error would be written into a Trace that no longer exists.
        tessel::SetErrorTraceSink({});
        ::unsetenv("TESSEL_TRACE");
        ControlFixture::TearDown();
    }
    void Capture() {
        // Each entry is copied, so it can be examined after the call that raised it has returned.
        tessel::SetErrorTraceSink([this](const tessel::ErrorTraceEntry& e) { Trace.push_back(e); });
    }
    // Goes through InvokeByName, as a host would, because the trace takes its member name from the
    // dispatched call. S_OK is expected even from calls that report an error: the fault shows in
    // the message box and the trace, not in the result code.
    Variant Call(const std::string& name, const std::vector<Variant>& args) {
        Variant result;
        DispError error;
        EXPECT_EQ(Ctrl->InvokeByName(name, DISPATCH_METHOD, args, &result, &error), S_OK) << error.Message;
        return result;
    }
    static Variant S(const char* text) { return Variant::String(text); }
    // Three faults: a missing bitmap, an unknown button for a tooltip and a
    // second form of the same name.
    void ThreeFaults() {
        // The order decides which fault gets the box. The missing play.bmp comes first and closes
        // the latch; Pley matches no button, and MAIN collides with Main because form names ignore
        // case.
        Call("StartForm", {S("Main")});
        Call("AddButton", {S("Play"), S("2,play.bmp,0,0")});
        Call("SetButtonToolTip", {S("Pley"), S("Play")});
        Call("StartForm", {S("MAIN")});
    }
    std::vector<tessel::ErrorTraceEntry> Trace;
};

TEST_F(ErrorTrace, EveryErrorArrivesInOrderWithItsMemberAndWhetherTheLatchHeldItBack) {
    Capture();
    ThreeFaults();
    ASSERT_EQ(Trace.size(), 3u);
    EXPECT_EQ(Trace[0].Member, "AddButton");
    EXPECT_EQ(Trace[0].Message, "Can not find file: play.bmp for Play");
    EXPECT_TRUE(Trace[0].Shown);
    EXPECT_EQ(Trace[1].Member, "SetButtonToolTip");
    EXPECT_EQ(Trace[1].Message, "Button not defined: Pley for SetButtonToolTip");
    EXPECT_FALSE(Trace[1].Shown);
    EXPECT_EQ(Trace[2].Member, "StartForm");
    EXPECT_EQ(Trace[2].Message, "Form already defined: MAIN");
    EXPECT_FALSE(Trace[2].Shown);
    // The latch still shows exactly one box.
    EXPECT_EQ(Messages, std::vector<std::string>{"Can not find file: play.bmp for Play"});
}

TEST_F(ErrorTrace, TheLatchOpensAgainAfterAResetAndTheTraceSaysSo) {
    Capture();
    ThreeFaults();
    Call("ResetControl", {});
    // The reset reopened the latch, so this fourth error is shown: four trace entries in all, but
    // two boxes, one on each side of the reset.
    Call("OpenForm", {S("Gone")});
    ASSERT_EQ(Trace.size(), 4u);
    EXPECT_EQ(Trace[3].Member, "OpenForm");
    EXPECT_EQ(Trace[3].Message, "Cannot find form: Gone");
    EXPECT_TRUE(Trace[3].Shown);
    EXPECT_EQ(Messages.size(), 2u);
}

TEST_F(ErrorTrace, AnErrorWhilePaintingIsTracedOutsideAnyCall) {
    WriteBmp("a.bmp", Solid(10, 30));
    Ctrl->BitmapPath = TempDir;
    Capture();
    Call("StartForm", {S("Main")});
    Call("AddButton", {S("A"), S("2,a.bmp,0,0")});
    Call("OpenForm", {S("Main")});
    Pump();
    // The 30-row strip has no frame for the disabled state, yet the call reports nothing, as the
    // empty Trace below confirms. The fault comes up only when the button is painted.
    Call("SetButtonState", {S("A"), Variant::I2(1), Variant::Bool(false)});
    ASSERT_TRUE(Trace.empty());
    Call("Repaint", {});
    Pump();
    ASSERT_FALSE(Trace.empty());
    // The painting happens outside a dispatched call, so there is no member to name and the entry
    // carries this fixed text instead.
    EXPECT_EQ(Trace[0].Member, "(no call)");
    EXPECT_EQ(Trace[0].Message, "There is no frame for disabled state for button: A");
    EXPECT_TRUE(Trace[0].Shown);
}

TEST_F(ErrorTrace, APropertyPutNamesTheProperty) {
    Capture();
    DispError error;
    // The put succeeds although none.bmp does not exist; the missing file is reported through the
    // trace only.
    ASSERT_EQ(Ctrl->InvokeByName("Wallpaper", DISPATCH_PROPERTYPUT, {S("none.bmp")}, nullptr, &error), S_OK);
    ASSERT_EQ(Trace.size(), 1u);
    EXPECT_EQ(Trace[0].Member, "Wallpaper");
    EXPECT_EQ(Trace[0].Message, "Cannot find wallpaper file: none.bmp");
}

TEST_F(ErrorTrace, TheEnvironmentSwitchWritesOneLineEachToStandardError) {
    struct Case {
        const char* Value;
        bool Traced;
    };
    for (const Case& c : {Case{"1", true}, Case{"0", false}, Case{"", false}}) {
        SCOPED_TRACE(c.Value);
        // All rounds share one control. Without the reset the latch would stay closed from the
        // round before, and Main would already be defined, so the faults would differ.
        Call("ResetControl", {});
        Messages.clear();
        ::setenv("TESSEL_TRACE", c.Value, 1);
        testing::internal::CaptureStderr();
        ThreeFaults();
        const std::string err = testing::internal::GetCapturedStderr();
        if (c.Traced) {
            // The marker in brackets mirrors Shown: the first fault is shown, the two after it are
            // latched.
            EXPECT_EQ(err,
                      "tessel trace: [shown] AddButton: Can not find file: play.bmp for Play\n"
                      "tessel trace: [latched] SetButtonToolTip: Button not defined: Pley for SetButtonToolTip\n"
                      "tessel trace: [latched] StartForm: Form already defined: MAIN\n");
        } else {
            EXPECT_EQ(err, "");
        }
        // One box in every round, so switching the trace on or off does not change what the user
        // sees.
        EXPECT_EQ(Messages.size(), 1u);
    }
}

TEST_F(ErrorTrace, TheTracedTableKeepsEveryMemberAsDeclared) {
    // Ids, names, kinds and parameters are what a host and the type library see.
    const DispatchMap* map = Ctrl->GetDispatchMap();
    ASSERT_NE(map, nullptr);
    // Asked for in lower case, so the lookup by name ignores case.
    const DispEntry* add = map->FindByName("addbutton");
    ASSERT_NE(add, nullptr);
    // A host may have bound to the number instead of the name, so the id has to stay fixed.
    EXPECT_EQ(add->Id, 26);
    ASSERT_EQ(add->Params.size(), 2u);
    EXPECT_EQ(add->Params[1].Name, "Attrib");
    const DispEntry* back = map->Find(DISPID_BACKCOLOR);
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->Bindable);
    EXPECT_TRUE(back->RequestEdit);
}

}  // namespace
