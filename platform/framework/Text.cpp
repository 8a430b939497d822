/*
 * Converts text between UTF-8 and Windows-1252 and compares names without regard to ASCII case.
 * Both conversions go through a Unicode code point and share one table for bytes 0x80 to 0x9F, so
 * each byte turned into UTF-8 comes back as the same byte. Nothing here keeps state or depends on
 * the locale.
 */
#include "platform/framework/Text.h"

#include <cstdint>

namespace {

// Code points of Windows-1252 bytes 0x80 to 0x9F; 0 marks the five bytes the
// code page leaves undefined (they map to the C1 controls of the same value).
constexpr std::uint16_t HighControls[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// Byte 0x80 gives 0x20AC from the table; byte 0x81 has a 0 there and gives 0x81 itself.
std::uint32_t CodePointOf(unsigned char byte) {
    if (byte >= 0x80 && byte < 0xA0) {
        std::uint16_t cp = HighControls[byte - 0x80];
        return cp != 0 ? cp : byte;
    }
    return byte;
}

// The inverse of CodePointOf, or -1 when no byte stands for the code point. 0x20AC matches entry 0
// and gives 0x80; 0x81 matches the empty entry 1 and gives 0x81; code point 0x80 gives -1, because
// its entry is taken.
int ByteOf(std::uint32_t cp) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return int(cp);
    for (int i = 0; i < 32; ++i) {
        if (HighControls[i] == cp) return 0x80 + i;
        if (HighControls[i] == 0 && cp == std::uint32_t(0x80 + i)) return 0x80 + i;
    }
    return -1;
}

// Three bytes are enough, as CodePointOf returns nothing above 0x2122. For example, 0x20AC becomes
// E2 82 AC.
void AppendUtf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

}  // namespace

std::string Utf8ToAnsi(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        unsigned char lead = static_cast<unsigned char>(utf8[i]);
        if (lead < 0x80) {
            out += char(lead);
            ++i;
            continue;
        }
        // Leads C0 and C1 only start overlong forms; F5 and up lie beyond Unicode.
        int extra = lead >= 0xC2 && lead < 0xE0 ? 1 : lead >= 0xE0 && lead < 0xF0 ? 2 : lead >= 0xF0 && lead < 0xF5 ? 3 : -1;
        // The last continuation byte must lie inside the input, so a sequence cut off at the end
        // is malformed and is never read past.
        bool valid = extra > 0 && i + std::size_t(extra) < utf8.size();
        std::uint32_t cp = 0;
        if (valid) {
            // Keeps the lead's payload bits: the mask is 0x1F, 0x0F or 0x07 for one, two or three
            // continuation bytes.
            cp = lead & (0x3F >> extra);
            for (int k = 1; k <= extra; ++k) {
                unsigned char c = static_cast<unsigned char>(utf8[i + std::size_t(k)]);
                if ((c & 0xC0) != 0x80) {
                    valid = false;
                    break;
                }
                cp = (cp << 6) | (c & 0x3F);
            }
            // Rejects overlong forms the lead byte alone does not reveal: E0 80 80 decodes to 0,
            // below the 0x800 a three-byte form must reach.
            constexpr std::uint32_t Smallest[4] = {0, 0x80, 0x800, 0x10000};
            if (valid && cp < Smallest[extra]) valid = false;
        }
        // The whole broken run costs one '?': the lead and the continuation bytes after it are
        // skipped, and decoding resumes at the next possible lead. E2 82 41 gives "?A".
        if (!valid) {
            out += '?';
            ++i;
            while (i < utf8.size() && (static_cast<unsigned char>(utf8[i]) & 0xC0) == 0x80) ++i;
            continue;
        }
        // Surrogates and values past 0x10FFFF get through the checks above but have no byte, so
        // they end as '?' here.
        int byte = ByteOf(cp);
        out += byte < 0 ? '?' : char(byte);
        i += std::size_t(extra) + 1;
    }
    return out;
}

std::string AnsiToUtf8(std::string_view ansi) {
    std::string out;
    out.reserve(ansi.size());
    for (char c : ansi) AppendUtf8(out, CodePointOf(static_cast<unsigned char>(c)));
    return out;
}

std::string AsciiLower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    }
    return out;
}

// Folds as AsciiLower does but in place, without building copies. Bytes above 0x7F must match
// exactly.
bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}
