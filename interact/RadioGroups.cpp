// Radio groups. GroupList holds every group defined since the last reset, one
// entry a SetButtonGroup call, each member by its group token (the key after its
// first "_": form number, "_", button number):
//
//   "<;1_1;1_2;1_3;><;1_4;1_5;>"    two groups, buttons 1-3 and 4-5 of form 1
//   "<;>"                            a call that found no member
//
// The semicolons around each token keep 1_1 from matching inside 1_12. Entries
// are never removed one by one; a button may be in several groups.
#include "control/TesselCtrl.h"
#include "model/TextFields.h"

namespace {

std::string GroupToken(const std::string& key) { return SplitField(key, "_", "").Field; }

// A token between semicolons, as it stands in a group entry.
std::string Bracketed(const std::string& token) {
    std::string text;
    text.reserve(token.size() + 2);
    text += ';';
    text += token;
    text += ';';
    return text;
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace

short CTesselCtrl::SetButtonGroup(const std::string& groupString) {
    std::string rest = TrimSpaces(groupString);
    if (rest.empty() || rest.back() != ';') rest += ';';
    std::string entry = ";";
    while (!rest.empty()) {
        SplitResult split = SplitField(rest, "", ";");
        rest = std::move(split.Rest);
        const std::string name = TrimSpaces(split.Field);
        // Names that are not defined, an empty one included, are skipped silently.
        if (name.empty()) continue;
        SymbolRecord* record = RecordByName(name);
        if (!record) continue;
        entry += GroupToken(record->Key);
        entry += ';';
        record->Flags |= GroupMark;
    }
    GroupList += '<';
    GroupList += entry;
    GroupList += '>';
    return 1;
}

bool CTesselCtrl::InSameGroup(const std::string& keyA, const std::string& keyB) {
    const std::string tokenA = Bracketed(GroupToken(keyA));
    const std::string tokenB = Bracketed(GroupToken(keyB));
    std::string rest = GroupList;
    if (!Contains(rest, tokenA) || !Contains(rest, tokenB) || !Contains(rest, "<")) return false;
    for (;;) {
        SplitResult split = SplitField(rest, "<", ">");
        if (Contains(split.Field, tokenA) && Contains(split.Field, tokenB)) return true;
        rest = std::move(split.Rest);
        if (!Contains(rest, "<")) return false;
    }
}

bool CTesselCtrl::ReleaseGroupMates(int slot) {
    if (slot < 1 || slot > MaxSlots) return false;
    const std::int32_t state = OpenFormSlots.State[slot];
    if (state == ButtonStateDisabled || state == ButtonStateHidden || state == ButtonStateStatic) return false;
    const SymbolRecord* clicked = FindRecord(OpenFormSlots.Key[slot]);
    if (!clicked) return false;
    // Kept aside, since the repaints below can report an error, and the box
    // lets the host reset the control or open another form.
    const RecordHandle handle = HandleOf(*clicked);
    const std::string key = handle.Key;
    const int count = SlotCount < MaxSlots ? SlotCount : MaxSlots;
    for (int i = 1; i <= count; ++i) {
        SymbolRecord* mate = FindRecord(OpenFormSlots.Key[i]);
        if (!mate) continue;
        if (OpenFormSlots.Key[i] == key) {
            RepaintSlot(i);
        } else if ((mate->Flags & GroupMark) && InSameGroup(OpenFormSlots.Key[i], key)) {
            // Whatever the mate's state was, disabled or hidden included, it
            // becomes a normal button that is off.
            mate->On = 0;
            mate->State = ButtonStateNormal;
            OpenFormSlots.State[i] = ButtonStateNormal;
            RepaintSlot(i);
        } else {
            continue;
        }
        // The clicked button left its slot meanwhile: its mates are no longer its own.
        if (!SlotShows(slot, handle)) return true;
    }
    return true;
}
