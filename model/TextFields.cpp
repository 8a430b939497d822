#include "model/TextFields.h"

#include <charconv>
#include <climits>
#include <utility>

SplitResult SplitField(const std::string& source, const std::string& left, const std::string& right) {
    if (source.empty()) return {};
    std::size_t p = 0;
    if (!left.empty()) {
        p = source.find(left);
        if (p == std::string::npos) return {};
    }
    const std::size_t s = p + left.size();
    if (right.empty()) return {source.substr(s), ""};
    const std::size_t e = source.find(right, s);
    if (e == std::string::npos) return {};
    return {source.substr(s, e - s), source.substr(e + right.size())};
}

std::string ReadField(std::string& text, const std::string& delimiter) {
    // SplitField with an empty left delimiter, done in place: the field is cut
    // off the front of text rather than the rest copied out.
    if (text.empty()) return {};
    if (delimiter.empty()) return std::exchange(text, std::string());
    const std::size_t e = text.find(delimiter);
    if (e == std::string::npos) {
        text.clear();
        return {};
    }
    std::string field = text.substr(0, e);
    text.erase(0, e + delimiter.size());
    return field;
}

std::string NthField(const std::string& source, int n, const std::string& delimiter) {
    if (n < 1) return "";
    std::string rest = source + delimiter;
    std::string field;
    for (int i = 0; i < n; ++i) {
        field = ReadField(rest, delimiter);
        // Once the text is used up every further field is "", so stop early.
        if (rest.empty() && i + 1 < n) return "";
    }
    return field;
}

std::string TrimLeftSpaces(const std::string& text) {
    const std::size_t first = text.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : text.substr(first);
}

std::string TrimRightSpaces(const std::string& text) {
    const std::size_t last = text.find_last_not_of(' ');
    return last == std::string::npos ? std::string() : text.substr(0, last + 1);
}

std::string TrimSpaces(const std::string& text) { return TrimRightSpaces(TrimLeftSpaces(text)); }

std::int32_t ToNumber(const std::string& text) {
    // As atoi reads: leading white space, an optional sign, then digits. Digits
    // past the 32-bit range clamp to it rather than wrap.
    std::size_t i = 0;
    const std::size_t n = text.size();
    auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; };
    while (i < n && isSpace(text[i])) ++i;
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    std::int64_t value = 0;
    const std::int64_t limit = negative ? -std::int64_t(INT32_MIN) : std::int64_t(INT32_MAX);
    while (i < n && text[i] >= '0' && text[i] <= '9') {
        value = value * 10 + (text[i] - '0');
        if (value > limit) value = limit;  // stays clamped for every further digit
        ++i;
    }
    return static_cast<std::int32_t>(negative ? -value : value);
}

std::string FromNumber(std::int32_t n) {
    // What "%d" writes: the digits, with a minus sign when negative.
    char buffer[16];
    const std::to_chars_result written = std::to_chars(buffer, buffer + sizeof buffer, n);
    return std::string(buffer, written.ptr);
}

std::string LowerCase(const std::string& text) {
    std::string lower = text;
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower;
}
