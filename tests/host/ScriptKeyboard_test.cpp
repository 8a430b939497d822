// host.key and host.focus from a script: the same keyboard the other hosts have.
#include "tests/host/ScriptFixture.h"

namespace tessel::test {
namespace {

using ScriptKeyboard = ScriptFixture;

// Each step relies on the focus the step before left: Tab takes an unfocused host to the first
// button, Open, with the ring shown; End jumps to the last, Save; and Space presses it, so the
// first recorded name is Save. ButtonPress has to be set before Space or the press goes
// unrecorded. Escape clears only what is checked, the ring. The two pcall cases expect an unknown
// name back in the error text.
TEST_F(ScriptKeyboard, KeysMoveTheFocusAndClick) {
    Expect(R"(
        local c = host.control{ x = 0, y = 0, width = 200, height = 60 }
        c:StartForm("Main")
        c:AddButton("Open", "0,,4,4,20,20")
        c:AddButton("Save", "0,,30,4,20,20")
        c:EndForm()
        c:OpenForm("Main")
        local pressed = {}
        c.ButtonPress = function(name) pressed[#pressed + 1] = name end
        assert(host.focus() == nil)
        host.key("Tab")
        local name, ring = host.focus()
        assert(name == "Open" and ring == true, tostring(name))
        host.key("End")
        host.key("Space")
        assert(pressed[1] == "Save", tostring(pressed[1]))
        host.key("Escape")
        assert(select(2, host.focus()) == false)
        local ok, message = pcall(host.key, "Return")
        assert(not ok and message:find("Unknown key: Return", 1, true), message)
        -- A name too long to be kept inside its string: nothing of it is
        -- left behind by the error (the sanitizers' build sees a leak).
        local long = ("Return"):rep(8)
        ok, message = pcall(host.key, long)
        assert(not ok and message:find("Unknown key: " .. long, 1, true), message)
    )");
}

}  // namespace
}  // namespace tessel::test
