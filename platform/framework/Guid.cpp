/*
 * Converts class and interface identifiers between text and binary fields, and compares them.
 * Parsing reads the hex digits into sixteen bytes in written order and builds the fields from
 * those, so the result doesn't depend on the machine's byte order. Equality and ordering go field
 * by field, which lets identifiers serve as keys in sorted containers.
 */
#include "platform/framework/Guid.h"

#include <cstdio>
#include <cstring>
#include <tuple>

namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::optional<GUID> GUID::Parse(std::string_view text) {
    if (text.size() == 38) {
        if (text.front() != '{' || text.back() != '}') return std::nullopt;
        // Dropping the braces leaves 36 characters, so both forms share the path below.
        text = text.substr(1, 36);
    }
    if (text.size() != 36) return std::nullopt;
    // Hex digits with dashes at 8, 13, 18 and 23.
    std::uint8_t bytes[16] = {};
    int n = 0;
    for (std::size_t i = 0; i < 36;) {
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (text[i] != '-') return std::nullopt;
            ++i;
            continue;
        }
        int hi = HexValue(text[i]);
        // Reading i + 1 stays in range because each group between dashes has an even number of
        // digits.
        int lo = HexValue(text[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        bytes[n++] = std::uint8_t(hi * 16 + lo);
        i += 2;
    }
    GUID g;
    // The first written byte is the most significant: 00 02 04 00 gives 0x00020400.
    g.Data1 = (std::uint32_t(bytes[0]) << 24) | (std::uint32_t(bytes[1]) << 16) | (std::uint32_t(bytes[2]) << 8) | bytes[3];
    g.Data2 = std::uint16_t((bytes[4] << 8) | bytes[5]);
    g.Data3 = std::uint16_t((bytes[6] << 8) | bytes[7]);
    std::memcpy(g.Data4, bytes + 8, 8);
    return g;
}

std::string GUID::ToString() const {
    // The 38 characters and the terminator fit in 40 bytes.
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", unsigned(Data1),
                  unsigned(Data2), unsigned(Data3), Data4[0], Data4[1], Data4[2], Data4[3], Data4[4], Data4[5],
                  Data4[6], Data4[7]);
    return buffer;
}

bool GUID::IsNull() const { return *this == GUID_NULL; }

bool operator==(const GUID& a, const GUID& b) {
    return a.Data1 == b.Data1 && a.Data2 == b.Data2 && a.Data3 == b.Data3 && std::memcmp(a.Data4, b.Data4, 8) == 0;
}

bool operator<(const GUID& a, const GUID& b) {
    if (a.Data1 != b.Data1) return a.Data1 < b.Data1;
    if (a.Data2 != b.Data2) return a.Data2 < b.Data2;
    if (a.Data3 != b.Data3) return a.Data3 < b.Data3;
    return std::memcmp(a.Data4, b.Data4, 8) < 0;
}
