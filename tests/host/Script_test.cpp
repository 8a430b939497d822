// The script interface: controls through automation by name, events, errors,
// message boxes, persistence, and a long session that must leak nothing.
#include <gtest/gtest.h>

#include "platform/framework/MessageBox.h"
#include "platform/framework/Module.h"
#include "platform/gdi/HandleTable.h"
#include "tests/host/ScriptFixture.h"

namespace tessel::test {
namespace {

using host::RunOutcome;

// Each test hands Lua text to a script host that lives in the test's own process. Expect()
// requires the text to finish, while Run() returns the outcome and message where a failure or a
// quit is the point. Values are checked by asserts inside the Lua text, whose message becomes the
// test's; the C++ side then looks at what is left, such as globals, live controls, and the counts
// of objects and GDI handles. Those counts belong to the whole process, so the tests that expect
// exact numbers rely on earlier tests having released their controls.
class ScriptInterface : public ScriptFixture {};

TEST_F(ScriptInterface, MembersAreFoundInAnyCaseAndValuesKeepTheirLuaTypes) {
    // 0x80000005 has its top bit set: read back as a signed 32-bit number it would be -2147483643
    // and differ from Lua's 2147483653. In this raw string "C:\\" reaches Lua with both
    // backslashes, and Lua reads them as one.
    Expect(R"(
        local c = host.control{ x = 0, y = 0, width = 200, height = 60 }
        c.BitmapPath = "C:\\Ärt"                  -- UTF-8 in, UTF-8 out
        assert(c.bitmappath == "C:\\Ärt", c.bitmappath)
        c.LABELSHADOW = true
        assert(c.LabelShadow == true)
        c.labelfontsize = 20
        assert(math.type(c.LabelFontSize) == "integer" and c.LabelFontSize == 20)
        assert(c:getcontrolwidth() == 200 and c:GetControlHeight() == 60)
        c.BackColor = 0x80000005                  -- a system colour, as unsigned
        assert(c.BackColor == 0x80000005, c.BackColor)
        -- A method that returns nothing gives no value, as a Lua function
        -- without a return: not even a nil.
        assert(select("#", c:StartForm("Main")) == 0)
        assert(select("#", c:Repaint()) == 0)
        assert(select("#", c:GetControlWidth()) == 1)
        assert(c:ADDBUTTON("A", "0,,4,4,20,20") == 1)
        assert(c:EndForm() == 1)
        assert(c:OpenForm("main") == 1)
        assert(c:GetButtonX("a") == 4)
        assert(c:GetButtonTag("A") == "")
        assert(type(c.hWnd) == "number" and c.hWnd ~= 0)
    )");
}

TEST_F(ScriptInterface, AColourOfAllOnesComesBackAsGiven) {
    // All ones is -1 in a signed 32-bit value, while Lua's 0xFFFFFFFF is 4294967295, so a missing
    // conversion on the way back would fail the comparison.
    Expect(R"(
        local c = host.control{ width = 100, height = 40 }
        for _, name in ipairs{ "BackColor", "ForeColor", "LabelForeColor", "BorderShadowColor" } do
          c[name] = 0xFFFFFFFF
          assert(c[name] == 0xFFFFFFFF, name .. " came back as " .. tostring(c[name]))
        end
    )");
}

TEST_F(ScriptInterface, EnumerationConstantsComeFromTheTypeLibrary) {
    // Each constant is reachable both directly in tessel and through the table of its enumeration.
    // An unknown name raises an error instead of giving nil, so a misspelt constant cannot slip
    // into a call as a missing value; the lookup itself raises, hence the function around it for
    // pcall.
    Expect(R"(
        assert(tessel.LabelAlignHorzLeft == 0 and tessel.LabelAlignHorzCenter == 1 and tessel.LabelAlignHorzRight == 2)
        assert(tessel.LabelAlignVertRight == 2)
        assert(tessel.LabelFontNone == 0 and tessel.LabelFontWingdings == 14)
        assert(tessel.enumLabelFontName.LabelFontTimesNewRoman == 13)
        assert(tessel.labelalignhorzcenter == 1)   -- any case, as automation finds names
        local ok, message = pcall(function() return tessel.LabelAlignCentre end)
        assert(not ok and message:find("no constant named LabelAlignCentre"), message)
    )");
}

TEST_F(ScriptInterface, InterfaceErrorsRaiseCatchableErrorsWithTheFrameworksMessage) {
    // fails() asks three things of a call: that it raises, that the message contains the expected
    // text, and that it starts with the chunk's name and line. The final true in find() turns
    // patterns off, without which the parentheses in "(read-only property)" would not match
    // themselves. 70000 overflows because it does not fit a 16-bit integer. After host.destroy the
    // Lua value c still exists, but each use of it must raise.
    Expect(R"(
        local c = host.control{ width = 100, height = 40 }
        local function fails(f, expected)
          local ok, message = pcall(f)
          assert(not ok, "no error for " .. expected)
          assert(message:find(expected, 1, true), message)
          assert(message:find("^test:%d+:"), "no position in " .. message)
        end
        fails(function() c.ColorBits = 8 end, "Set not supported (read-only property): ColorBits")
        fails(function() c.hwnd = 1 end, "read-only property")
        fails(function() c:NoSuchMethod() end, "Unknown name: NoSuchMethod")
        fails(function() return c.NoSuchProperty end, "Unknown name: NoSuchProperty")
        fails(function() c.NoSuchProperty = 1 end, "Unknown name: NoSuchProperty")
        fails(function() c:AddButton("A") end, "Wrong number of arguments")
        fails(function() c:SetButtonState("A", "not a number", true) end, "Type mismatch")
        fails(function() c:MoveControl(0, 0, 70000, 10) end, "Overflow")
        fails(function() c:StartForm({}) end, "a table")
        fails(function() c.AddButton = 1 end, "is a method")
        fails(function() c.AddButton("A", "0,,0,0,1,1") end, "call it as c:AddButton")
        fails(function() c.ButtonPress = 3 end, "an event handler is a function")
        fails(function() host.control{ module = TEMP .. "/none.ocx" } end, "host.control: no module file")
        fails(function() host.control{ module = TEMP } end, "is not a regular file")
        fails(function() host.control{ progid = "No.Such.1" } end, "ProgID not registered: No.Such.1")
        -- The control still works after all of that.
        assert(c:GetControlWidth() == 100)
        host.destroy(c)
        fails(function() return c.BitmapPath end, "the control is destroyed")
        fails(function() c:Repaint() end, "the control is destroyed")
    )");
}

TEST_F(ScriptInterface, EventsReachTheAssignedHandlers) {
    // The control is at (10, 10), so the button covers the screen from there and (20, 20) hits it,
    // while (90, 45) is still on the control but off the button. Once ButtonPress is set to nil, a
    // second click may add just the ButtonDown entry. 0x0C is the shift bit 0x04 and the control
    // bit 0x08 together.
    Expect(R"(
        local c = host.control{ x = 10, y = 10, width = 100, height = 40 }
        c:StartForm("Main")
        c:AddButton("A", "0,,0,0,30,30")
        c:OpenForm("Main")
        seen = {}
        c.ButtonDown = function(name, index) seen[#seen + 1] = "down " .. name .. "[" .. index .. "]" end
        c.buttonpress = function(name, index) seen[#seen + 1] = "press " .. name end
        assert(c.ButtonPress ~= nil and c.ButtonUp == nil)
        host.click(20, 20)
        assert(seen[1] == "down A[]", seen[1])
        assert(seen[#seen] == "press A", tostring(seen[#seen]))
        c.ButtonPress = nil
        local before = #seen
        host.move(90, 45) host.click(20, 20)
        assert(#seen == before + 1, "only ButtonDown should remain bound")
        -- The modifier bits the host sets reach the events' Flags.
        local flags
        c.ButtonMouseMove = function(name, index, f) flags = f end
        host.move(90, 45)
        host.keys{ shift = true, ctrl = true }
        host.move(21, 21)
        assert(math.type(flags) == "integer" and flags & 0x0C == 0x0C, tostring(flags))
        host.keys{}
        host.move(90, 45) host.move(22, 22)
        assert(flags & 0x0C == 0, tostring(flags))
    )");
}

TEST_F(ScriptInterface, AnErrorInAHandlerEndsTheRunEvenUnderPcall) {
    Result r = Run(R"(
        local c = host.control{ x = 10, y = 10, width = 100, height = 40 }
        c:StartForm("Main")
        c:AddButton("A", "0,,0,0,30,30")
        c:OpenForm("Main")
        c.ButtonPress = function(name)
          local t = nil
          return t.field            -- line 8
        end
        pcall(host.click, 20, 20)
        after = true
    )");
    EXPECT_EQ(r.Outcome, RunOutcome::Failed);
    EXPECT_NE(r.Message.find("test:8:"), std::string::npos) << r.Message;
    EXPECT_NE(r.Message.find("ButtonPress handler"), std::string::npos) << r.Message;
    // Global() turns a value into text, so a global that was never assigned reads as "nil"; the
    // line after pcall did not run.
    EXPECT_EQ(Global("after"), "nil");
}

TEST_F(ScriptInterface, QuitFromAHandlerEndsTheRunAfterTheStep) {
    Result r = Run(R"(
        local c = host.control{ x = 10, y = 10, width = 100, height = 40 }
        c:StartForm("Main")
        c:AddButton("A", "0,,0,0,30,30")
        c:OpenForm("Main")
        c.ButtonDown = function() host.quit() end
        pcall(host.click, 20, 20)
        after = true
    )");
    // Quitting is an outcome of its own, neither Finished nor Failed, and pcall cannot hold it
    // back either.
    EXPECT_EQ(r.Outcome, RunOutcome::Quit) << r.Message;
    EXPECT_EQ(Global("after"), "nil");
}

TEST_F(ScriptInterface, AnErrorInTheMessageBoxHandlerEndsTheRun) {
    // Opening a form that does not exist raises a message box, so the handler's error arises in
    // the middle of the OpenForm call. The message has to name the handler, because the script
    // never calls it by itself.
    Result r = Run(R"(
        host.on_message_box = function(text) error("cannot handle " .. text) end
        local c = host.control{ width = 100, height = 40 }
        c:OpenForm("Nowhere")
        after = true
    )");
    EXPECT_EQ(r.Outcome, RunOutcome::Failed);
    EXPECT_NE(r.Message.find("test:2: cannot handle"), std::string::npos) << r.Message;
    EXPECT_NE(r.Message.find("host.on_message_box"), std::string::npos) << r.Message;
    EXPECT_EQ(Global("after"), "nil");
}

TEST_F(ScriptInterface, AHandlerMayDestroyItsOwnControl) {
    // The control goes away on the button's down event, while host.click still has the release to
    // deliver, so the rest of the click must cope with a control that is gone. The script's c
    // stays behind as a dead reference that prints as destroyed.
    Expect(R"(
        local c = host.control{ x = 10, y = 10, width = 100, height = 40 }
        c:StartForm("Main")
        c:AddButton("A", "0,,0,0,30,30")
        c:OpenForm("Main")
        c.ButtonDown = function() host.destroy(c) end
        host.click(20, 20)
        assert(tostring(c):find("destroyed"))
        assert(not pcall(function() return c.BitmapPath end))
    )");
    // Checked before TearDown, so it shows that host.destroy released the control and not the end
    // of the script host.
    EXPECT_EQ(Script->Controls.size(), 0u);
}

TEST_F(ScriptInterface, MessageBoxesAreRecordedAndShownToTheHandler) {
    // Form names ignore case, so "MAIN" collides with "Main", and the message quotes the name as
    // it was given the second time. The same text must reach both the list from host.messages()
    // and the handler.
    Expect(R"(
        shown = {}
        host.on_message_box = function(text) shown[#shown + 1] = text end
        local c = host.control{ width = 100, height = 40 }
        c:StartForm("Main")
        c:StartForm("MAIN")           -- reported: the name is taken
        local texts = host.messages()
        assert(#texts == 1 and texts[1] == "Form already defined: MAIN", texts[1])
        assert(#shown == 1 and shown[1] == texts[1])
    )");
}

TEST_F(ScriptInterface, SavedPropertiesLoadIntoANewControl) {
    // The three properties are a string, a number and a boolean, so each kind of value has to
    // survive the file. A missing file raises an error rather than giving a control with default
    // values.
    Expect(R"(
        local c = host.control{ width = 100, height = 40 }
        c.BitmapPath = "C:\\art"
        c.LabelFontSize = 21
        c.ShowToolTip = true
        host.save(c, TEMP .. "/tool.props")
        local d = host.control{ props = TEMP .. "/tool.props", width = 100, height = 40 }
        assert(d.BitmapPath == "C:\\art" and d.LabelFontSize == 21 and d.ShowToolTip == true)
        assert(not pcall(host.control, { props = TEMP .. "/missing.props" }))
    )");
}

TEST_F(ScriptInterface, InputTimeAndTheScreen) {
    // The form is 300 pixels wide, so column 10 is on it and column 400 on the bare desktop; a
    // point off the screen gives nil, not an error. The clock must advance by exactly the time
    // waited. In Lua "\137" is a decimal escape for 0x89, the first byte of a PNG file.
    Expect(R"(
        host.form{ x = 0, y = 0, width = 300, height = 200, title = "T" }
        assert(host.pixel(10, 10) == 0xC0C0C0)        -- the form
        assert(host.pixel(400, 10) == 0)              -- the desktop
        assert(host.pixel(5000, 10) == nil)           -- off the screen
        local t = host.now()
        host.wait(250)
        assert(host.now() == t + 250)
        host.keys{ shift = true }
        host.move(5, 5) host.down("left") host.up("left") host.down("right") host.up("right")
        host.snapshot(TEMP .. "/shot.png")
        assert(io.open(TEMP .. "/shot.png", "rb"):read(4) == "\137PNG")
    )");
}

TEST_F(ScriptInterface, HostObjectsForTheCustomBitmapMethods) {
    WriteFile(Dir / "pic.bmp", SolidBmp(8, 6, 0x0000FF));
    std::filesystem::create_directory(Dir / "module");
    // host.load_module accepts a folder, so a directory with a bitmap in it serves as the module
    // here.
    WriteFile(Dir / "module/ICON.bmp", SolidBmp(8, 6, 0x00FF00));
    // The bitmap handle stays the script's to delete after the control has been given it, and
    // deleting it a second time returns false. The host.load_ functions report a missing file as
    // nil, with a reason from load_bitmap, where host.control raises an error.
    Expect(R"(
        local c = host.control{ width = 100, height = 40 }
        local p = assert(host.load_picture(TEMP .. "/pic.bmp"))
        assert(p.width == 8 and p.height == 6)
        c.CustomBitmap = p
        local b = assert(host.load_bitmap(TEMP .. "/pic.bmp"))
        assert(c:SetCustomBitmapHandle(b) == 0)
        assert(host.delete_object(b) == true)
        assert(host.delete_object(b) == false)
        local pal = host.create_palette{ {255, 0, 0}, {0, 255, 0} }
        assert(c:SetCustomColorPaletteHandle(pal) == 0)
        local m = assert(host.load_module(TEMP .. "/module"))
        c.hInstanceBitmapResource = m
        assert(c.hInstanceBitmapResource == m)
        local none, why = host.load_bitmap(TEMP .. "/missing.bmp")
        assert(none == nil and why:find("cannot open"))
        assert(host.load_module(TEMP .. "/nowhere") == nil)
    )");
}

TEST_F(ScriptInterface, AThousandControlsComeAndGoWithoutTrace) {
    // One round first, so that what the platform keeps for good (stock objects,
    // cached font faces) is there before counting.
    const char* round = R"(
          local c = host.control{ x = i % 50, y = 0, width = 60, height = 30 }
          c.ShowToolTip = true
          c.LabelShadow = true
          c.ButtonPress = function() end
          c:StartForm("F" .. i)
          c:AddButton("B" .. i, "0,,0,0,20,20")
          c:SetButtonToolTip("B" .. i, "tip")
          c:SetButtonLabel("B" .. i, "label")
          c:OpenForm("F" .. i)
          host.move(i % 50 + 5, 5)
          host.wait(1600)
          host.move(900, 700)
          host.destroy(c)
    )";
    Expect(std::string("local i = 0 ") + round);
    // The baseline is taken after one full round, so the test asks for no growth over a thousand
    // more rounds, not for zero handles.
    const std::size_t gdiObjects = platform::gdi::Handles().LiveCount();
    // The closing collectgarbage() releases what only Lua still holds, which would otherwise be
    // counted as left over.
    Expect(std::string("for i = 1, 1000 do ") + round + " end collectgarbage()");
    EXPECT_TRUE(Script->Controls.empty());
    EXPECT_EQ(AfxGetObjectCount(), 0);
    EXPECT_EQ(platform::gdi::Handles().LiveCount(), gdiObjects);
}

TEST_F(ScriptInterface, ControlsLeftAliveAreDestroyedWithTheHost) {
    // The script keeps no reference to these controls and never destroys them; each also holds a
    // Lua function as its handler, which ties it to the Lua state.
    Expect(R"(
        for i = 1, 5 do host.control{ width = 10, height = 10 }.ButtonPress = function() end end
    )");
    // All five are still alive although the chunk has ended: a control lives until it is
    // destroyed, not until Lua forgets it.
    EXPECT_EQ(AfxGetObjectCount(), 5);
    // Ends the script host while the session is still there, the same order as in TearDown, whose
    // own reset then finds nothing to do. Global() and Run() must not be called after this, as
    // both use Script.
    Script.reset();
    EXPECT_EQ(AfxGetObjectCount(), 0);
}

}  // namespace
}  // namespace tessel::test
