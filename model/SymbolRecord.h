// The records of forms and buttons and the chains of the three hash tables that
// hold them: records by internal key, names by lower-cased user name, and the
// entries of the resource bundle.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/windef.h"

// Flags of a record (and of a slot's copy of them).
constexpr std::uint32_t ToggleMark = 2;
constexpr std::uint32_t GroupMark = 8;

// One form or one button. A new record has its key, its serial number and
// every other field zero, null or absent. The record owns its texts and its
// strip bitmap.
struct SymbolRecord {
    std::string Key;
    // Unique among all the records a control ever made: a reset starts the keys
    // again from form_1, never the serial numbers.
    std::uint64_t Serial = 0;
    std::optional<std::string> Name;
    std::optional<std::string> LabelSpec;
    std::optional<std::string> Tag;
    std::optional<std::string> ToolTip;
    std::uint32_t Flags = 0;
    std::int32_t ButtonCount = 0;
    std::int32_t On = 0;
    std::int32_t State = 0;
    HBITMAP Bitmap = nullptr;
    std::int32_t FramesAcross = 0;
    std::int32_t FramesDown = 0;
    std::int32_t X = 0;
    std::int32_t Y = 0;
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    std::int32_t Type = 0;
    SymbolRecord* Next = nullptr;
};

// How a record is held across anything that can re-enter the control (an error
// report, whose box keeps the host's loop running, an event, a repaint that may
// report): never by pointer, but by its key and serial number, and found again
// afterwards through CTesselCtrl::Resolve. A reset frees the record and a
// redefinition makes a new one under the same key; either way the handle then
// finds nothing and the call carries on without the record.
struct RecordHandle {
    std::string Key;
    std::uint64_t Serial = 0;
};

// An entry of the name index: a lower-cased name and the record carrying it
// (not owned; null only between the entry's creation and the caller's assignment).
struct NameEntry {
    std::string Name;
    NameEntry* Next = nullptr;
    SymbolRecord* Record = nullptr;
};

// An entry of the bundle index: its lower-cased name, its size in the bundle and
// its offset in the bundle's data area.
struct BundleEntry {
    std::string Name;
    BundleEntry* Next = nullptr;
    std::uint32_t Size = 0;
    std::uint32_t Offset = 0;
};

constexpr int SymbolBucketCount = 257;
using SymbolBuckets = std::array<SymbolRecord*, SymbolBucketCount>;
using NameBuckets = std::array<NameEntry*, SymbolBucketCount>;
using BundleBuckets = std::array<BundleEntry*, SymbolBucketCount>;

// The ELF hash over the bytes of text, each byte taken as a signed value, modulo 257.
unsigned SymbolHash(const std::string& text);

// How FindRecord and FindName look an element up: through the side index that
// maps each text to its element, or by walking the bucket's chain. Both give the
// same element, since a text is in a table at most once; a test switches the
// index off to compare.
enum class SymbolLookup { Indexed, ChainWalk };
void SetSymbolLookup(SymbolLookup mode);
SymbolLookup GetSymbolLookup();
