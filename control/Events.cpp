// The control's outgoing events. Each carries the button's user name and an
// empty ButtonIndex; the mouse events add the low 16 bits of the key flags.
#include "control/TesselCtrl.h"

namespace {

// Both the event map and the Fire methods below take their ids from here, so the description and
// the fired event agree. A host's sink receives the number, not the name, so renumbering would
// break existing hosts.
enum EventId : DISPID {
    EventButtonDown = 1,
    EventButtonUp = 2,
    EventButtonMouseMove = 3,
    EventButtonPress = 4,
    EventButtonGotFocus = 5,
    EventButtonLostFocus = 6,
    EventButtonPress2 = 7,
};

std::vector<ParamInfo> NameParams() {
    return {{"ButtonName", AutoType::String, ""}, {"ButtonIndex", AutoType::String, ""}};
}

// The order and types must match the arguments passed to FireEvent: two strings, then a 16-bit
// integer for the short flags.
std::vector<ParamInfo> NameFlagParams() {
    return {{"ButtonName", AutoType::String, ""}, {"ButtonIndex", AutoType::String, ""}, {"Flags", AutoType::I2, ""}};
}

// Fills the second declared parameter; without it, flags would arrive in the place of ButtonIndex.
const std::string NoButtonIndex;

}  // namespace

const EventMap* CTesselCtrl::GetEventMap() const {
    // Built by the lambda on the first call and then shared by every control instance, so the
    // returned pointer stays valid between calls and must not be freed.
    static const EventMap map = [] {
        EventMap m;
        m.Event(EventButtonDown, "ButtonDown", NameParams())
            .Event(EventButtonUp, "ButtonUp", NameParams())
            .Event(EventButtonMouseMove, "ButtonMouseMove", NameFlagParams())
            .Event(EventButtonPress, "ButtonPress", NameParams())
            .Event(EventButtonGotFocus, "ButtonGotFocus", NameParams())
            .Event(EventButtonLostFocus, "ButtonLostFocus", NameParams())
            .Event(EventButtonPress2, "ButtonPress2", NameFlagParams());
        return m;
    }();
    return &map;
}

void CTesselCtrl::FireButtonDown(const std::string& name) { FireEvent(EventButtonDown, name, NoButtonIndex); }
void CTesselCtrl::FireButtonUp(const std::string& name) { FireEvent(EventButtonUp, name, NoButtonIndex); }
// The short is signed: a flag word of 0x8000 reaches the host as -32768.
void CTesselCtrl::FireButtonMouseMove(const std::string& name, short flags) {
    FireEvent(EventButtonMouseMove, name, NoButtonIndex, flags);
}
void CTesselCtrl::FireButtonPress(const std::string& name) { FireEvent(EventButtonPress, name, NoButtonIndex); }
void CTesselCtrl::FireButtonGotFocus(const std::string& name) { FireEvent(EventButtonGotFocus, name, NoButtonIndex); }
void CTesselCtrl::FireButtonLostFocus(const std::string& name) { FireEvent(EventButtonLostFocus, name, NoButtonIndex); }
// Has its own id beside ButtonPress because its parameter list is longer.
void CTesselCtrl::FireButtonPress2(const std::string& name, short flags) {
    FireEvent(EventButtonPress2, name, NoButtonIndex, flags);
}
