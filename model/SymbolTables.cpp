// The three hash tables of 257 buckets: records by internal key, names by
// lower-cased user name, and the bundle's entries by lower-cased entry name.
// New elements go in at the head of their chain, so a chain is searched from
// the most recent element to the oldest. The records and names also stand in a
// side index each (a text to its element), which finds an element without the
// walk; the chains, their order and the buckets stay as they are.
#include <new>

#include "control/TesselCtrl.h"
#include "model/TextFields.h"

namespace {

// Runs make, which copies texts into a fresh element; false when memory ran out.
template <typename Make>
bool CopyTexts(Make make) {
    try {
        make();
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

SymbolLookup LookupMode = SymbolLookup::Indexed;

// Enters an element into a side index under its own text; false when memory ran out.
template <typename Element>
bool IndexElement(std::unordered_map<std::string_view, Element*>& index, std::string_view text, Element* element) {
    try {
        index.emplace(text, element);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

}  // namespace

void SetSymbolLookup(SymbolLookup mode) { LookupMode = mode; }
SymbolLookup GetSymbolLookup() { return LookupMode; }

SymbolRecord* CTesselCtrl::FindRecord(const std::string& key) {
    if (LookupMode == SymbolLookup::Indexed) {
        const auto found = RecordByKeyIndex.find(std::string_view(key));
        return found == RecordByKeyIndex.end() ? nullptr : found->second;
    }
    for (SymbolRecord* r = SymbolTable[SymbolHash(key)]; r; r = r->Next)
        if (r->Key == key) return r;
    return nullptr;
}

SymbolRecord* CTesselCtrl::AddRecord(const std::string& key) {
    if (SymbolRecord* existing = FindRecord(key)) return existing;
    auto* record = new (std::nothrow) SymbolRecord;
    if (!record || !CopyTexts([&] { record->Key = key; }) || !IndexElement(RecordByKeyIndex, record->Key, record)) {
        delete record;
        ReportError("out of symbol table space");
        return nullptr;
    }
    record->Serial = ++LastSerial;
    SymbolRecord*& head = SymbolTable[SymbolHash(key)];
    record->Next = head;
    head = record;
    return record;
}

NameEntry* CTesselCtrl::FindName(const std::string& lowerName) {
    if (LookupMode == SymbolLookup::Indexed) {
        const auto found = EntryByNameIndex.find(std::string_view(lowerName));
        return found == EntryByNameIndex.end() ? nullptr : found->second;
    }
    for (NameEntry* e = NameIndex[SymbolHash(lowerName)]; e; e = e->Next)
        if (e->Name == lowerName) return e;
    return nullptr;
}

NameEntry* CTesselCtrl::AddName(const std::string& lowerName) {
    if (NameEntry* existing = FindName(lowerName)) return existing;
    auto* entry = new (std::nothrow) NameEntry;
    if (!entry || !CopyTexts([&] { entry->Name = lowerName; }) || !IndexElement(EntryByNameIndex, entry->Name, entry)) {
        delete entry;
        ReportError("out of symbol2 table space");
        return nullptr;
    }
    NameEntry*& head = NameIndex[SymbolHash(lowerName)];
    entry->Next = head;
    head = entry;
    return entry;
}

SymbolRecord* CTesselCtrl::RecordByName(const std::string& name) {
    NameEntry* entry = FindName(LowerCase(name));
    return entry ? entry->Record : nullptr;
}

RecordHandle CTesselCtrl::HandleOf(const SymbolRecord& record) { return RecordHandle{record.Key, record.Serial}; }

SymbolRecord* CTesselCtrl::Resolve(const RecordHandle& handle) {
    SymbolRecord* record = FindRecord(handle.Key);
    return record != nullptr && record->Serial == handle.Serial ? record : nullptr;
}

bool CTesselCtrl::SlotShows(int slot, const RecordHandle& handle) {
    const int count = SlotCount < MaxSlots ? SlotCount : MaxSlots;
    if (slot < 1 || slot > count || OpenFormSlots.Key[std::size_t(slot)] != handle.Key) return false;
    return Resolve(handle) != nullptr;
}

void CTesselCtrl::EmptySymbols() {
    SymbolTable.fill(nullptr);
    NameIndex.fill(nullptr);
    RecordByKeyIndex.clear();
    EntryByNameIndex.clear();
}

void CTesselCtrl::ClearSymbols() {
    // The side indexes view the texts released below.
    RecordByKeyIndex.clear();
    EntryByNameIndex.clear();
    for (SymbolRecord*& head : SymbolTable) {
        while (SymbolRecord* record = head) {
            head = record->Next;
            // The table owns every button's strip.
            if (record->Bitmap) DeleteObject(record->Bitmap);
            delete record;
        }
    }
    for (NameEntry*& head : NameIndex) {
        while (NameEntry* entry = head) {
            head = entry->Next;
            delete entry;
        }
    }
}

BundleEntry* CTesselCtrl::FindBundleEntry(const std::string& name) {
    const std::string lower = LowerCase(name);
    for (BundleEntry* e = BundleIndex[SymbolHash(lower)]; e; e = e->Next)
        if (e->Name == lower) return e;  // both sides lower-cased: a case-blind match
    return nullptr;
}

BundleEntry* CTesselCtrl::AddBundleEntry(const std::string& name) {
    if (BundleEntry* existing = FindBundleEntry(name)) return existing;
    const std::string lower = LowerCase(name);
    auto* entry = new (std::nothrow) BundleEntry;
    if (!entry || !CopyTexts([&] { entry->Name = lower; })) {
        delete entry;
        ReportError("out of symbol3 table space");
        return nullptr;
    }
    BundleEntry*& head = BundleIndex[SymbolHash(lower)];
    entry->Next = head;
    head = entry;
    return entry;
}

void CTesselCtrl::EmptyBundleIndex() { BundleIndex.fill(nullptr); }

void CTesselCtrl::ClearBundleIndex() {
    for (BundleEntry*& head : BundleIndex) {
        while (BundleEntry* entry = head) {
            head = entry->Next;
            delete entry;
        }
    }
}
