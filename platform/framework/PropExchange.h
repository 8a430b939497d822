// Property exchange: one DoPropExchange serves loading, saving and resetting.
// Each PX_ call names a property, its field and its default, and in call order:
//   loading   reads the value into the field (the default when the store has no
//             usable value for it);
//   saving    writes the field;
//   resetting sets the field to the default.
//
// Two stores, as containers keep persisted properties:
//   - a binary stream: the values in exchange order, without names, each with a
//     one-byte type tag (1 string, 2 boolean, 3 16-bit, 4 32-bit) and its
//     little-endian payload (a string: 32-bit byte count, then the bytes). The
//     version item comes first, as a 32-bit item.
//   - a property bag: named values, one per line, as text a person can edit:
//         _Version = 65536
//         BitmapPath = "C:\\art"
//         AutoButtonBorder = False
//     Names are found without regard to case; strings are quoted with \" \\ \n
//     \t \r and \xHH escapes (an unquoted value is taken as text, trimmed);
//     booleans are True/False (or a number); numbers are decimal or 0x hex.
//     Blank lines and lines starting with '#' or ';' are ignored. The text is
//     UTF-8; the control's strings are Windows-1252 and converted both ways.
// A store that is truncated, of another version, or holds a value of the wrong
// type or out of range loads what it can; every other property keeps its default.
// Nothing is read past the end of the data.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/windef.h"

// Versions are major in the high 16 bits, minor in the low 16.
constexpr DWORD MAKELONG_VERSION(WORD major, WORD minor) { return (DWORD(major) << 16) | minor; }

enum class PropType : BYTE { String = 1, Bool = 2, Short = 3, Long = 4 };

class CPropExchange {
public:
    enum class Mode { Load, Save, Reset };
    explicit CPropExchange(Mode mode) : ExchangeMode(mode) {}
    virtual ~CPropExchange() = default;

    Mode GetMode() const { return ExchangeMode; }
    BOOL IsLoading() const { return ExchangeMode == Mode::Load; }
    BOOL IsSaving() const { return ExchangeMode == Mode::Save; }
    BOOL IsResetting() const { return ExchangeMode == Mode::Reset; }
    // The version loaded (or the default when the store had none), or the
    // version being saved.
    DWORD GetVersion() const { return Version; }

    // Exchanges the "_Version" item. Loading reads it (defaultVersion when absent
    // or unusable) into version; saving writes defaultVersion when convert is
    // true, else the version last loaded. Data of another version loads all the
    // same: the items that follow are exchanged as they come. Returns false only
    // when convert is false and loaded data has another version.
    virtual BOOL ExchangeVersion(DWORD& version, DWORD defaultVersion, BOOL convert);

    // One item. value points at a std::string, BOOL, SHORT or LONG as type says;
    // defaultValue at the same type. Returns false when a load fell back to the
    // default.
    virtual BOOL ExchangeProp(LPCSTR name, PropType type, void* value, const void* defaultValue) = 0;

protected:
    Mode ExchangeMode;
    DWORD Version = 0;
};

BOOL PX_String(CPropExchange* px, LPCSTR name, std::string& value, const std::string& defaultValue);
BOOL PX_String(CPropExchange* px, LPCSTR name, std::string& value, LPCSTR defaultValue = "");
BOOL PX_Bool(CPropExchange* px, LPCSTR name, BOOL& value, BOOL defaultValue);
BOOL PX_Short(CPropExchange* px, LPCSTR name, SHORT& value, SHORT defaultValue);
BOOL PX_Long(CPropExchange* px, LPCSTR name, LONG& value, LONG defaultValue);
// Colours and other unsigned 32-bit fields, stored as PX_Long.
BOOL PX_ULong(CPropExchange* px, LPCSTR name, DWORD& value, DWORD defaultValue);
BOOL PX_Color(CPropExchange* px, LPCSTR name, DWORD& value, DWORD defaultValue);

// Sets every item to its default.
class CResetPropExchange : public CPropExchange {
public:
    CResetPropExchange() : CPropExchange(Mode::Reset) {}
    BOOL ExchangeProp(LPCSTR name, PropType type, void* value, const void* defaultValue) override;
};

// Saves to or loads from a binary stream.
class CStreamPropExchange : public CPropExchange {
public:
    // Saving: appends to an empty buffer, read with Data().
    CStreamPropExchange();
    // Loading from bytes the caller keeps alive for the exchange.
    CStreamPropExchange(const BYTE* data, std::size_t bytes);
    const std::vector<BYTE>& Data() const { return Buffer; }
    BOOL ExchangeProp(LPCSTR name, PropType type, void* value, const void* defaultValue) override;
    // True once a load met damaged data (a wrong tag, a truncation).
    bool Damaged() const { return SawDamage; }

private:
    std::vector<BYTE> Buffer;
    const BYTE* In = nullptr;
    std::size_t InBytes = 0;
    std::size_t Pos = 0;
    bool Stopped = false;  // an unreadable item: every later item keeps its default
    bool SawDamage = false;
};

// Named values in text: see the top of this file.
class CPropertyBag {
public:
    // Parses text; malformed lines are skipped. The raw value text is kept and
    // interpreted by the exchange that reads it.
    static CPropertyBag Parse(std::string_view text);
    std::string ToText() const;
    // A missing file is an error; so is one that cannot be read.
    bool LoadFile(const std::string& path, std::string* error = nullptr);
    // Written through a temporary file and renamed, so a failure leaves the old file.
    bool SaveFile(const std::string& path, std::string* error = nullptr) const;

    // The raw text of the last entry with this name (ignoring case).
    const std::string* FindRaw(std::string_view name) const;
    void SetRaw(std::string_view name, std::string rawValue);
    void Clear() { Entries.clear(); }
    const std::vector<std::pair<std::string, std::string>>& Items() const { return Entries; }

    // Quoting and parsing of single values, shared with the exchange.
    static std::string QuoteString(std::string_view utf8);
    static std::optional<std::string> UnquoteString(std::string_view raw);  // UTF-8
    static std::optional<long long> ParseInteger(std::string_view raw);
    static std::optional<bool> ParseBool(std::string_view raw);

private:
    std::vector<std::pair<std::string, std::string>> Entries;
};

class CBagPropExchange : public CPropExchange {
public:
    // Saving into bag (entries are replaced or appended) or loading from it.
    CBagPropExchange(CPropertyBag& bag, Mode mode);
    BOOL ExchangeProp(LPCSTR name, PropType type, void* value, const void* defaultValue) override;

private:
    CPropertyBag& Bag;
};
