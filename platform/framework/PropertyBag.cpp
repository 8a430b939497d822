/*
 * Holds named values as raw text and converts between that text, a file on disk and single typed
 * values. Parse splits text into name and raw value pairs without interpreting the values, and
 * ToText writes the pairs back; LoadFile and SaveFile add the file access around these two.
 * Interpretation is left to the static helpers, so a value of the wrong form is found only when it
 * is asked for as a string, integer or boolean.
 */
#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/files/File.h"
#include "platform/framework/PropExchange.h"
#include "platform/framework/Registry.h"
#include "platform/framework/Text.h"

namespace {

// Strips carriage returns too, so text with CRLF line ends parses like text with LF. The result is
// a view into the caller's characters.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

int Hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

constexpr std::size_t MaxBagBytes = 16u << 20;

}  // namespace

CPropertyBag CPropertyBag::Parse(std::string_view text) {
    CPropertyBag bag;
    while (!text.empty()) {
        std::size_t nl = text.find('\n');
        std::string_view line = Trim(text.substr(0, nl));
        text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
        if (line.empty() || line.front() == '#' || line.front() == ';') continue;
        // The first = separates name and value, so A = b=c gives the name A and the raw value b=c.
        std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        std::string_view name = Trim(line.substr(0, eq));
        if (name.empty()) continue;
        bag.Entries.emplace_back(std::string(name), std::string(Trim(line.substr(eq + 1))));
    }
    return bag;
}

std::string CPropertyBag::ToText() const {
    std::string out;
    // The raw text goes out as it is, so a string must have passed through QuoteString first: a
    // bare newline inside it would end the line early.
    for (const auto& [name, raw] : Entries) out += name + " = " + raw + "\n";
    return out;
}

bool CPropertyBag::LoadFile(const std::string& path, std::string* error) {
    // Only a regular file, never a FIFO or a device, and no more than the limit.
    std::string text;
    std::string why;
    // The entries are replaced only after a successful read, so a failed load leaves the bag as it
    // was.
    if (!platform::ReadRegularFile(path, &text, &why, MaxBagBytes)) {
        if (error != nullptr) *error = "cannot read property bag: " + why;
        return false;
    }
    *this = Parse(text);
    return true;
}

bool CPropertyBag::SaveFile(const std::string& path, std::string* error) const {
    return WriteFileAtomically(path, ToText(), error);
}

const std::string* CPropertyBag::FindRaw(std::string_view name) const {
    // Parse keeps repeated names as separate entries; searching from the end makes the later line
    // win.
    for (auto it = Entries.rbegin(); it != Entries.rend(); ++it) {
        if (EqualsIgnoreCase(it->first, name)) return &it->second;
    }
    return nullptr;
}

void CPropertyBag::SetRaw(std::string_view name, std::string rawValue) {
    for (auto& entry : Entries) {
        if (EqualsIgnoreCase(entry.first, name)) {
            entry.second = std::move(rawValue);
            return;
        }
    }
    Entries.emplace_back(std::string(name), std::move(rawValue));
}

std::string CPropertyBag::QuoteString(std::string_view utf8) {
    std::string out = "\"";
    for (char c : utf8) {
        unsigned char u = static_cast<unsigned char>(c);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            // Tested on the unsigned byte, because char can be signed and the bytes of UTF-8
            // sequences (0x80 and up) would then count as below 0x20. Those bytes pass through
            // unchanged.
            if (u < 0x20 || u == 0x7F) {
                char hex[8];
                std::snprintf(hex, sizeof hex, "\\x%02X", u);
                out += hex;
            } else {
                out += c;
            }
        }
    }
    return out + "\"";
}

std::optional<std::string> CPropertyBag::UnquoteString(std::string_view raw) {
    raw = Trim(raw);
    if (raw.empty() || raw.front() != '"') return std::string(raw);
    std::string out;
    std::size_t i = 1;
    for (; i < raw.size(); ++i) {
        char c = raw[i];
        if (c == '"') break;
        if (c != '\\') {
            out += c;
            continue;
        }
        if (++i >= raw.size()) return std::nullopt;
        switch (raw[i]) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'x': {
            // i stands on the x, so the digits are at i + 1 and i + 2. For \x41 they give 4 * 16 +
            // 1 = 65, the letter A.
            if (i + 2 >= raw.size()) return std::nullopt;
            int hi = Hex(raw[i + 1]), lo = Hex(raw[i + 2]);
            if (hi < 0 || lo < 0) return std::nullopt;
            out += char(hi * 16 + lo);
            i += 2;
            break;
        }
        default: return std::nullopt;
        }
    }
    if (i >= raw.size()) return std::nullopt;  // no closing quote
    if (!Trim(raw.substr(i + 1)).empty()) return std::nullopt;
    return out;
}

std::optional<long long> CPropertyBag::ParseInteger(std::string_view raw) {
    raw = Trim(raw);
    bool negative = false;
    if (!raw.empty() && (raw.front() == '-' || raw.front() == '+')) {
        negative = raw.front() == '-';
        raw.remove_prefix(1);
    }
    int base = 10;
    // The prefix counts only when something follows it, so 0x alone stays decimal and fails on the
    // x. The sign is already gone, so -0x10 gives -16.
    if (raw.size() > 2 && raw[0] == '0' && (raw[1] == 'x' || raw[1] == 'X')) {
        base = 16;
        raw.remove_prefix(2);
    }
    if (raw.empty()) return std::nullopt;
    long long v = 0;
    for (char c : raw) {
        int d = Hex(c);
        if (d < 0 || d >= base) return std::nullopt;
        // Checked before the multiplication: the largest v let through grows by at most one hex
        // digit, which still fits a long long, so the next line cannot overflow.
        if (v > (0x7FFFFFFFFFFFLL)) return std::nullopt;  // far beyond any 32-bit value
        v = v * base + d;
    }
    return negative ? -v : v;
}

std::optional<bool> CPropertyBag::ParseBool(std::string_view raw) {
    raw = Trim(raw);
    if (EqualsIgnoreCase(raw, "true")) return true;
    if (EqualsIgnoreCase(raw, "false")) return false;
    auto n = ParseInteger(raw);
    if (!n) return std::nullopt;
    return *n != 0;
}
