// The text operations that take attribute strings and name lists apart. Texts
// are Windows-1252 bytes; only the space character counts as a space.
#pragma once

#include <cstdint>
#include <string>

struct SplitResult {
    std::string Field;
    std::string Rest;
};

// The field between the first left delimiter (the start when left is empty) and
// the next right delimiter (the end when right is empty), and what follows it.
// Both are "" when a delimiter is missing.
SplitResult SplitField(const std::string& source, const std::string& left, const std::string& right);
// The next field of text up to delimiter; text keeps what follows it.
std::string ReadField(std::string& text, const std::string& delimiter);
// The n-th field (1-based), or "".
std::string NthField(const std::string& source, int n, const std::string& delimiter);
std::string TrimLeftSpaces(const std::string& text);
std::string TrimRightSpaces(const std::string& text);
std::string TrimSpaces(const std::string& text);
// As atoi reads it; digits beyond the 32-bit range clamp to it.
std::int32_t ToNumber(const std::string& text);
std::string FromNumber(std::int32_t n);
// Lower-casing changes only A to Z.
std::string LowerCase(const std::string& text);
