// Globally unique identifiers: class ids, interface ids and type library ids,
// written as "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" in the registry.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/windef.h"

struct GUID {
    std::uint32_t Data1 = 0;
    std::uint16_t Data2 = 0;
    std::uint16_t Data3 = 0;
    std::uint8_t Data4[8] = {};

    // Accepts the registry form with or without braces, hex digits in either case.
    // Anything else (wrong length, stray characters) gives no value.
    static std::optional<GUID> Parse(std::string_view text);
    // The registry form: braces, upper-case hex digits.
    std::string ToString() const;
    bool IsNull() const;

    friend bool operator==(const GUID& a, const GUID& b);
    friend bool operator<(const GUID& a, const GUID& b);
};

using CLSID = GUID;
using IID = GUID;
using REFGUID = const GUID&;
using REFCLSID = const GUID&;
using REFIID = const GUID&;
using LPCLSID = const GUID*;
using LCID = DWORD;

inline constexpr GUID GUID_NULL{};
// The interface a class factory answers to (AfxDllGetClassObject).
inline constexpr GUID IID_IClassFactory{0x00000001, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr GUID IID_IUnknown{0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr GUID IID_IDispatch{0x00020400, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
// The proxy/stub class that dispatch interfaces are marshalled with.
inline constexpr GUID CLSID_PSDispatch{0x00020420, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
