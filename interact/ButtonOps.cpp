// The script's per-button methods: state, on flag, tooltip and tag texts,
// position, and a click made from the script. Each changes the button's record
// and, when the button is on the open form, its slot too.
//
// Name handling differs from method to method and hosts rely on it:
//
//   method            trimmed  empty name = last AddButton  unknown name
//   SetButtonState    no       yes                          -1
//   SetButtonOn       no       yes                          -1
//   GetButtonOn       no       no                           -1
//   GetButtonState    no       no                           -1
//   SetButtonToolTip  yes      yes                          message, 0
//   SetButtonTag      yes      yes                          message, 0
//   GetButtonTag      no       no                           message, ""
//   SetButtonXY       yes      no                           0
//   GetButtonX/Y      yes      no                           0
//   PressButton       no       no                           nothing
#include "control/TesselCtrl.h"
#include "model/TextFields.h"
#include "render/Blit.h"

namespace {

// For the setters that take an empty name as the button the last AddButton named.
std::string OrLastName(const std::string& name, const std::string& lastName) {
    return name.empty() ? lastName : name;
}

}  // namespace

int CTesselCtrl::FindSlot(const std::string& key) {
    const std::string lower = LowerCase(key);
    const int count = SlotCount < MaxSlots ? SlotCount : MaxSlots;
    for (int i = 1; i <= count; ++i)
        if (OpenFormSlots.Key[i] == lower) return i;
    return -1;
}

short CTesselCtrl::SetButtonState(const std::string& buttonName, short state, BOOL repaint) {
    SymbolRecord* record = RecordByName(OrLastName(buttonName, LastButtonName));
    if (!record) return -1;
    const short previous = static_cast<short>(record->State);
    // Any value is kept; the tracking treats values outside 0 to 5 as normal
    // buttons that never complete a click.
    record->State = state;
    const int slot = FindSlot(record->Key);
    if (slot > 0) {
        OpenFormSlots.State[slot] = state;
        if (repaint) RepaintSlot(slot);
    }
    return previous;
}

short CTesselCtrl::SetButtonOn(const std::string& buttonName, short state) {
    SymbolRecord* record = RecordByName(OrLastName(buttonName, LastButtonName));
    if (!record) return -1;
    const short previous = static_cast<short>(record->On);
    record->On = state;
    const int slot = FindSlot(record->Key);
    // Off the open form the flag is kept but the state is left alone.
    if (slot < 1) return -1;
    if (OpenFormSlots.Flags[slot] & ToggleMark) {
        record->State = record->On ? ButtonStateOn : ButtonStateNormal;
        OpenFormSlots.State[slot] = record->State;
        RepaintSlot(slot);
    }
    return previous;
}

short CTesselCtrl::GetButtonOn(const std::string& buttonName) {
    const SymbolRecord* record = RecordByName(buttonName);
    return record ? static_cast<short>(record->On) : short(-1);
}

short CTesselCtrl::GetButtonState(const std::string& buttonName) {
    const SymbolRecord* record = RecordByName(buttonName);
    return record ? static_cast<short>(record->State) : short(-1);
}

short CTesselCtrl::SetButtonToolTip(const std::string& buttonName, const std::string& text) {
    const std::string name = OrLastName(TrimSpaces(buttonName), LastButtonName);
    SymbolRecord* record = RecordByName(name);
    if (!record) {
        ReportError("Button not defined: " + name + " for SetButtonToolTip");
        return 0;
    }
    // An empty text is stored as one: the tooltip timer still runs for it.
    record->ToolTip = text;
    return 1;
}

short CTesselCtrl::SetButtonTag(const std::string& buttonName, const std::string& text) {
    const std::string name = OrLastName(TrimSpaces(buttonName), LastButtonName);
    SymbolRecord* record = RecordByName(name);
    if (!record) {
        // The tag was once the button's status-bar text; hosts match this message.
        ReportError("Button not defined: " + name + " for SetButtonStatusbar");
        return 0;
    }
    record->Tag = text;
    return 1;
}

std::string CTesselCtrl::GetButtonTag(const std::string& buttonName) {
    const SymbolRecord* record = RecordByName(buttonName);
    if (!record) {
        ReportError("Button not defined: " + buttonName + " for SetButtonTag");
        return std::string();
    }
    return record->Tag.value_or(std::string());
}

short CTesselCtrl::SetButtonXY(const std::string& buttonName, LONG x, LONG y) {
    SymbolRecord* record = RecordByName(TrimSpaces(buttonName));
    if (!record) return 0;
    const std::int32_t oldX = record->X;
    const std::int32_t oldY = record->Y;
    record->X = x;
    record->Y = y;
    int slot = 0;
    const int count = SlotCount < MaxSlots ? SlotCount : MaxSlots;
    for (int i = 1; i <= count && slot == 0; ++i)
        if (OpenFormSlots.Key[i] == record->Key) slot = i;
    // Off the open form the new place shows when the form is next opened.
    if (slot == 0) return 0;
    OpenFormSlots.X[slot] = x;
    OpenFormSlots.Y[slot] = y;
    // Only the old rectangle is put back from the background; neighbours that
    // reach into it are not redrawn.
    HWND window = GetSafeHwnd();
    HDC dc = ::GetDC(window);
    render::RestoreRect(dc, ComposedBackground, oldX, oldY, record->Width, record->Height);
    ::ReleaseDC(window, dc);
    RepaintSlot(slot);
    return 1;
}

LONG CTesselCtrl::GetButtonX(const std::string& buttonName) {
    const SymbolRecord* record = RecordByName(TrimSpaces(buttonName));
    return record ? record->X : 0;
}

LONG CTesselCtrl::GetButtonY(const std::string& buttonName) {
    const SymbolRecord* record = RecordByName(TrimSpaces(buttonName));
    return record ? record->Y : 0;
}

void CTesselCtrl::PressButton(const std::string& buttonName) {
    const SymbolRecord* record = RecordByName(buttonName);
    if (!record) return;
    int slot = 0;
    const int count = SlotCount < MaxSlots ? SlotCount : MaxSlots;
    for (int i = 1; i <= count && slot == 0; ++i)
        if (OpenFormSlots.Key[i] == record->Key) slot = i;
    if (slot == 0) return;
    // The click is made as if the pointer were over the button; whatever the
    // re-tracking leaves hovered is then let go.
    HoverSlot = slot;
    ClickButton(slot);
    RepaintLastButton();
}
