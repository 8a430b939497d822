/*
 * Moves control properties between variables and a store, which is either a tagged byte stream or
 * a named property bag. The PX_ calls pass a typed pointer and a default to the exchange's
 * ExchangeProp, whose mode decides whether the value is reset, written or read. A load assigns the
 * default first, so a FALSE result leaves a usable value behind. The stream stores no names, so
 * its items must be loaded in the order they were saved; the bag finds each item by name.
 */
#include "platform/framework/PropExchange.h"

#include <cstring>
#include <limits>

#include "platform/framework/Text.h"

// ---- The version item and the PX_ calls -------------------------------------

BOOL CPropExchange::ExchangeVersion(DWORD& version, DWORD defaultVersion, BOOL convert) {
    switch (ExchangeMode) {
    case Mode::Reset:
        version = defaultVersion;
        Version = defaultVersion;
        return TRUE;
    case Mode::Save: {
        // With convert the data is written in the current format: version 1 with default 2 stores
        // 2. The caller's own version variable is not changed by a save.
        LONG stored = LONG(convert ? defaultVersion : version);
        LONG def = LONG(defaultVersion);
        Version = DWORD(stored);
        return ExchangeProp("_Version", PropType::Long, &stored, &def);
    }
    case Mode::Load:
    default: {
        LONG loaded = 0;
        LONG def = LONG(defaultVersion);
        // The result can be ignored because a failed load leaves the default in loaded, so data
        // without a version item counts as the default version.
        ExchangeProp("_Version", PropType::Long, &loaded, &def);
        version = DWORD(loaded);
        Version = version;
        // Without convert, a version other than the default is reported as FALSE, though version
        // and Version have already been set to what was found.
        return convert || version == defaultVersion;
    }
    }
}

BOOL PX_String(CPropExchange* px, LPCSTR name, std::string& value, const std::string& defaultValue) {
    if (px == nullptr) return FALSE;
    return px->ExchangeProp(name, PropType::String, &value, &defaultValue);
}

BOOL PX_String(CPropExchange* px, LPCSTR name, std::string& value, LPCSTR defaultValue) {
    return PX_String(px, name, value, std::string(defaultValue != nullptr ? defaultValue : ""));
}

BOOL PX_Bool(CPropExchange* px, LPCSTR name, BOOL& value, BOOL defaultValue) {
    if (px == nullptr) return FALSE;
    return px->ExchangeProp(name, PropType::Bool, &value, &defaultValue);
}

BOOL PX_Short(CPropExchange* px, LPCSTR name, SHORT& value, SHORT defaultValue) {
    if (px == nullptr) return FALSE;
    return px->ExchangeProp(name, PropType::Short, &value, &defaultValue);
}

BOOL PX_Long(CPropExchange* px, LPCSTR name, LONG& value, LONG defaultValue) {
    if (px == nullptr) return FALSE;
    return px->ExchangeProp(name, PropType::Long, &value, &defaultValue);
}

BOOL PX_ULong(CPropExchange* px, LPCSTR name, DWORD& value, DWORD defaultValue) {
    // The value travels as a signed LONG with the same bits: the colour 0x80000005 is stored as
    // -2147483643 and becomes 0x80000005 again on the way back. With a null px, v is untouched and
    // value keeps its content.
    LONG v = LONG(value);
    BOOL ok = PX_Long(px, name, v, LONG(defaultValue));
    value = DWORD(v);
    return ok;
}

BOOL PX_Color(CPropExchange* px, LPCSTR name, DWORD& value, DWORD defaultValue) {
    return PX_ULong(px, name, value, defaultValue);
}

namespace {

void AssignDefault(PropType type, void* value, const void* defaultValue) {
    // The pointers are untyped, so type must match the variable behind both of them exactly; a
    // Short tag on a LONG variable would set only part of it.
    switch (type) {
    case PropType::String: *static_cast<std::string*>(value) = *static_cast<const std::string*>(defaultValue); break;
    case PropType::Bool: *static_cast<BOOL*>(value) = *static_cast<const BOOL*>(defaultValue); break;
    case PropType::Short: *static_cast<SHORT*>(value) = *static_cast<const SHORT*>(defaultValue); break;
    case PropType::Long: *static_cast<LONG*>(value) = *static_cast<const LONG*>(defaultValue); break;
    }
}

}  // namespace

BOOL CResetPropExchange::ExchangeProp(LPCSTR, PropType type, void* value, const void* defaultValue) {
    AssignDefault(type, value, defaultValue);
    return TRUE;
}

// ---- Binary stream ----------------------------------------------------------

CStreamPropExchange::CStreamPropExchange() : CPropExchange(Mode::Save) {}

// The bytes are not copied, so the caller must keep them alive until the last exchange. Null data
// counts as zero bytes, whatever size was given.
CStreamPropExchange::CStreamPropExchange(const BYTE* data, std::size_t bytes)
    : CPropExchange(Mode::Load), In(data), InBytes(data != nullptr ? bytes : 0) {}

namespace {

void PutLe(std::vector<BYTE>& out, std::uint32_t v, int bytes) {
    // Low byte first, whatever the machine's own order: 0x00010000 in 4 bytes becomes 00 00 01 00.
    // GetLe reverses this and does no bounds check, so its callers must check first.
    for (int i = 0; i < bytes; ++i) out.push_back(BYTE(v >> (8 * i)));
}

std::uint32_t GetLe(const BYTE* p, int bytes) {
    std::uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v |= std::uint32_t(p[i]) << (8 * i);
    return v;
}

// Payload size of a fixed-size item; 0 for a string (its size comes with it).
std::size_t FixedPayload(BYTE tag) {
    // An unknown tag gives 0 too. The loader handles strings before asking, so there 0 can only
    // mean an unknown tag.
    switch (PropType(tag)) {
    case PropType::Bool: return 1;
    case PropType::Short: return 2;
    case PropType::Long: return 4;
    default: return 0;
    }
}

}  // namespace

BOOL CStreamPropExchange::ExchangeProp(LPCSTR, PropType type, void* value, const void* defaultValue) {
    if (ExchangeMode == Mode::Reset) {
        AssignDefault(type, value, defaultValue);
        return TRUE;
    }
    if (ExchangeMode == Mode::Save) {
        // Each item is a tag byte and its payload, with a 4-byte length before a string's bytes.
        // The string "ab" takes 1 + 4 + 2 = 7 bytes. Values equal to their default are written as
        // well, because a skipped item would shift the ones after it.
        Buffer.push_back(BYTE(type));
        switch (type) {
        case PropType::String: {
            const std::string& s = *static_cast<const std::string*>(value);
            PutLe(Buffer, std::uint32_t(s.size()), 4);
            Buffer.insert(Buffer.end(), s.begin(), s.end());
            break;
        }
        case PropType::Bool: Buffer.push_back(*static_cast<const BOOL*>(value) != 0 ? 1 : 0); break;
        case PropType::Short: PutLe(Buffer, std::uint16_t(*static_cast<const SHORT*>(value)), 2); break;
        case PropType::Long: PutLe(Buffer, std::uint32_t(*static_cast<const LONG*>(value)), 4); break;
        }
        return TRUE;
    }

    // Loading: every check is against the bytes left, so nothing past the end is read.
    AssignDefault(type, value, defaultValue);
    // Once stopped, the position can no longer be relied on to be the start of an item, so each
    // later call just keeps its default.
    if (Stopped) return FALSE;
    if (Pos >= InBytes) {
        Stopped = true;  // the stream ends here; later items keep their defaults
        return FALSE;
    }
    const BYTE tag = In[Pos];
    // Pos is below InBytes here, so the subtraction cannot wrap.
    const std::size_t left = InBytes - Pos - 1;
    std::size_t payload = 0;
    std::size_t header = 0;
    if (tag == BYTE(PropType::String)) {
        if (left < 4) {
            Stopped = SawDamage = true;
            return FALSE;
        }
        header = 4;
        payload = GetLe(In + Pos + 1, 4);
        // The length comes from the data, so it is compared with the space left rather than added
        // to a position, which could overflow. With 6 bytes left after the tag, 2 remain for text
        // and a length of 3 is damage.
        if (payload > left - 4) {
            Stopped = SawDamage = true;
            return FALSE;
        }
    } else if (FixedPayload(tag) != 0) {
        payload = FixedPayload(tag);
        if (payload > left) {
            Stopped = SawDamage = true;
            return FALSE;
        }
    } else {
        Stopped = SawDamage = true;  // an unknown tag: the rest cannot be found
        return FALSE;
    }
    const BYTE* p = In + Pos + 1 + header;
    // The position moves before the type is compared, so an item of the wrong type is stepped over
    // whole. A Short found where a Long is wanted skips 3 bytes, and the next call starts on the
    // next tag.
    Pos += 1 + header + payload;
    if (tag != BYTE(type)) {
        SawDamage = true;  // a value of another type: skipped, the default stays
        return FALSE;
    }
    switch (type) {
    case PropType::String: static_cast<std::string*>(value)->assign(reinterpret_cast<const char*>(p), payload); break;
    case PropType::Bool: *static_cast<BOOL*>(value) = p[0] != 0 ? TRUE : FALSE; break;
    // Going through 16 unsigned bits restores the sign: bytes FF FF give 0xFFFF, which is -1.
    case PropType::Short: *static_cast<SHORT*>(value) = SHORT(std::uint16_t(GetLe(p, 2))); break;
    case PropType::Long: *static_cast<LONG*>(value) = LONG(GetLe(p, 4)); break;
    }
    return TRUE;
}

// ---- Property bag exchange ----------------------------------------------------

CBagPropExchange::CBagPropExchange(CPropertyBag& bag, Mode mode) : CPropExchange(mode), Bag(bag) {}

BOOL CBagPropExchange::ExchangeProp(LPCSTR name, PropType type, void* value, const void* defaultValue) {
    // A null name is refused before any mode is looked at, so value does not even receive its
    // default.
    if (name == nullptr) return FALSE;
    if (ExchangeMode == Mode::Reset) {
        AssignDefault(type, value, defaultValue);
        return TRUE;
    }
    if (ExchangeMode == Mode::Save) {
        switch (type) {
        case PropType::String:
            // The control holds ANSI text while the bag holds quoted UTF-8; loading undoes the two
            // steps in reverse order.
            Bag.SetRaw(name, CPropertyBag::QuoteString(AnsiToUtf8(*static_cast<const std::string*>(value))));
            break;
        case PropType::Bool: Bag.SetRaw(name, *static_cast<const BOOL*>(value) != 0 ? "True" : "False"); break;
        case PropType::Short: Bag.SetRaw(name, std::to_string(*static_cast<const SHORT*>(value))); break;
        case PropType::Long: Bag.SetRaw(name, std::to_string(*static_cast<const LONG*>(value))); break;
        }
        return TRUE;
    }

    // Assigned ahead of the lookup so that a missing name, unreadable text or a number out of
    // range leaves the default in place.
    AssignDefault(type, value, defaultValue);
    const std::string* raw = Bag.FindRaw(name);
    if (raw == nullptr) return FALSE;
    switch (type) {
    case PropType::String: {
        auto text = CPropertyBag::UnquoteString(*raw);
        if (!text) return FALSE;
        *static_cast<std::string*>(value) = Utf8ToAnsi(*text);
        return TRUE;
    }
    case PropType::Bool: {
        auto b = CPropertyBag::ParseBool(*raw);
        if (!b) return FALSE;
        *static_cast<BOOL*>(value) = *b ? TRUE : FALSE;
        return TRUE;
    }
    case PropType::Short: {
        auto n = CPropertyBag::ParseInteger(*raw);
        // Checked before narrowing: 40000 is refused and the default stays, where a plain cast
        // would give -25536.
        if (!n || *n < -32768 || *n > 32767) return FALSE;
        *static_cast<SHORT*>(value) = SHORT(*n);
        return TRUE;
    }
    case PropType::Long: {
        // Unsigned values up to 0xFFFFFFFF are accepted too: colours are often
        // written that way by hand.
        auto n = CPropertyBag::ParseInteger(*raw);
        // Both notations of a 32-bit value end up as the same bits: 4294967295 and -1 both load as
        // -1, while 4294967296 is refused.
        if (!n || *n < std::numeric_limits<LONG>::min() || *n > 0xFFFFFFFFLL) return FALSE;
        *static_cast<LONG*>(value) = LONG(std::uint32_t(*n));
        return TRUE;
    }
    }
    return FALSE;
}
