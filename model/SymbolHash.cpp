#include "model/SymbolRecord.h"

unsigned SymbolHash(const std::string& text) {
    std::uint32_t h = 0;
    for (char c : text) {
        if (c == '\0') break;  // the hash stops at the first zero, as over a C string
        // Each byte is widened with its sign: 0x80 to 0xFF count as -128 to -1.
        const auto value = static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(c)));
        h = (h << 4) + value;
        const std::uint32_t g = h & 0xF0000000u;
        if (g != 0) h = (h & 0x0FFFFFFFu) ^ (g >> 24);
    }
    return h % SymbolBucketCount;
}
