// Radio groups. GroupList holds every group defined since the last reset, one
// entry a SetButtonGroup call, each member by its group token (the key after its
// first "_": form number, "_", button number):
//
//   "<;1_1;1_2;1_3;><;1_4;1_5;>"    two groups, buttons 1-3 and 4-5 of form 1
//   "<;>"                            a call that found no member
//
// The semicolons around each token keep 1_1 from matching inside 1_12. Entries
// are never removed one by one; a button may be in several groups.
#include "interact/RadioGroups.h"

#include <algorithm>
#include <new>

#include "control/TesselCtrl.h"
#include "model/TextFields.h"

namespace interact {

GroupScanMode GroupScan = GroupScanMode::Indexed;

bool GroupIndex::Refresh(const GroupListText& listText) {
    const std::string& list = listText.Text();
    const bool appendedOnly = Built && listText.RewriteCount() == IndexedRewrites && list.size() >= IndexedLength;
    if (appendedOnly && list.size() == IndexedLength) return true;
    if (!appendedOnly) Clear();
    try {
        // The segments as the general scan cuts them: from a "<" to the next ">"
        // after it, the next one looked for after that ">". A token is the text
        // between two neighbouring ";" of a segment. An append leaves every
        // segment read so far as it was, so the reading goes on where it stopped.
        std::size_t from = ParsedTo;
        std::vector<int> members;
        for (;;) {
            const std::size_t open = list.find('<', from);
            if (open == std::string::npos) break;
            const std::size_t close = list.find('>', open + 1);
            if (close == std::string::npos) break;
            members.clear();
            std::size_t semicolon = list.find(';', open + 1);
            while (semicolon < close) {
                const std::size_t next = list.find(';', semicolon + 1);
                if (next >= close) break;
                members.push_back(IdOf(list.substr(semicolon + 1, next - semicolon - 1)));
                semicolon = next;
            }
            AddSegment(members);
            from = close + 1;
        }
        ParsedTo = from;
        IndexedRewrites = listText.RewriteCount();
        IndexedLength = list.size();
        Built = true;
        return true;
    } catch (const std::bad_alloc&) {
        Clear();
        return false;
    }
}

int GroupIndex::IdOf(std::string token) {
    const auto [it, added] = Ids.try_emplace(std::move(token), int(Ids.size()));
    return it->second;
}

namespace {

std::uint64_t PairOf(int a, int b) {
    const auto low = std::uint32_t(std::min(a, b));
    const auto high = std::uint32_t(std::max(a, b));
    return std::uint64_t(low) << 32 | high;
}

}  // namespace

void GroupIndex::AddSegment(std::vector<int>& members) {
    std::sort(members.begin(), members.end());
    members.erase(std::unique(members.begin(), members.end()), members.end());
    if (members.size() <= MostPairedMembers) {
        for (std::size_t i = 0; i < members.size(); ++i)
            for (std::size_t j = i; j < members.size(); ++j) MatePairs.insert(PairOf(members[i], members[j]));
        return;
    }
    const auto [it, added] = WideNumbers.try_emplace(members, int(Wide.size()));
    if (!added) return;
    Wide.push_back(&it->first);
    for (const int member : members) WideOf[member].push_back(it->second);
}

bool GroupIndex::ShareSegment(std::string_view tokenA, std::string_view tokenB) const {
    const auto a = Ids.find(std::string(tokenA));
    const auto b = Ids.find(std::string(tokenB));
    if (a == Ids.end() || b == Ids.end()) return false;
    if (MatePairs.count(PairOf(a->second, b->second)) != 0) return true;
    const auto wideA = WideOf.find(a->second);
    const auto wideB = WideOf.find(b->second);
    if (wideA == WideOf.end() || wideB == WideOf.end()) return false;
    // The wide segments of the one in fewer, each searched for the other.
    const bool aFewer = wideA->second.size() <= wideB->second.size();
    const std::vector<int>& fewer = aFewer ? wideA->second : wideB->second;
    const int other = aFewer ? b->second : a->second;
    for (const int segment : fewer)
        if (std::binary_search(Wide[std::size_t(segment)]->begin(), Wide[std::size_t(segment)]->end(), other))
            return true;
    return false;
}

void GroupIndex::Clear() {
    Built = false;
    IndexedLength = 0;
    ParsedTo = 0;
    Ids.clear();
    MatePairs.clear();
    WideNumbers.clear();
    Wide.clear();
    WideOf.clear();
}

}  // namespace interact

using interact::GroupScan;
using interact::GroupScanMode;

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
    std::string names = TrimSpaces(groupString);
    if (names.empty() || names.back() != ';') names += ';';
    std::string entry = ";";
    // The names are taken in turn up to each ";"; the text ends with one, so the
    // walk along it reads each byte once.
    std::size_t start = 0;
    while (start < names.size()) {
        const std::size_t end = names.find(';', start);
        const std::string name = TrimSpaces(names.substr(start, end - start));
        start = end + 1;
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

namespace {

// The general test: the list cut apart segment by segment, each segment searched
// for both bracketed tokens.
bool ScanForSharedGroup(const std::string& list, const std::string& tokenA, const std::string& tokenB) {
    std::string rest = list;
    if (!Contains(rest, tokenA) || !Contains(rest, tokenB) || !Contains(rest, "<")) return false;
    for (;;) {
        SplitResult split = SplitField(rest, "<", ">");
        if (Contains(split.Field, tokenA) && Contains(split.Field, tokenB)) return true;
        rest = std::move(split.Rest);
        if (!Contains(rest, "<")) return false;
    }
}

// Whether the index can answer for a token: one holding ";" could match across
// two of the list's tokens, which only the scan sees.
bool Indexable(const std::string& token) { return token.find(';') == std::string::npos; }

// InSameGroup with the index already made to describe the list (fresh) or not.
bool SharedGroup(const std::string& list, const interact::GroupIndex& index, bool fresh, const std::string& keyA,
                 const std::string& keyB) {
    const std::string tokenA = GroupToken(keyA);
    const std::string tokenB = GroupToken(keyB);
    if (fresh && Indexable(tokenA) && Indexable(tokenB)) return index.ShareSegment(tokenA, tokenB);
    return ScanForSharedGroup(list, Bracketed(tokenA), Bracketed(tokenB));
}

}  // namespace

bool CTesselCtrl::InSameGroup(const std::string& keyA, const std::string& keyB) {
    const bool fresh = GroupScan == GroupScanMode::Indexed && Groups.Refresh(GroupList);
    return SharedGroup(GroupList, Groups, fresh, keyA, keyB);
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
    // The index is brought up to date once for the whole walk; nothing in the
    // walk changes the list.
    const bool fresh = GroupScan == GroupScanMode::Indexed && Groups.Refresh(GroupList);
    for (int i = 1; i <= count; ++i) {
        SymbolRecord* mate = FindRecord(OpenFormSlots.Key[i]);
        if (!mate) continue;
        if (OpenFormSlots.Key[i] == key) {
            RepaintSlot(i);
        } else if ((mate->Flags & GroupMark) && SharedGroup(GroupList, Groups, fresh, OpenFormSlots.Key[i], key)) {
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
