// Text at the automation boundary. Inside the control strings are Windows-1252
// bytes; hosts speak UTF-8. Conversions are total: a character that has no
// Windows-1252 byte becomes '?', and a malformed UTF-8 sequence becomes '?' too.
#pragma once

#include <string>
#include <string_view>

std::string Utf8ToAnsi(std::string_view utf8);
std::string AnsiToUtf8(std::string_view ansi);

// Lower-cases A to Z only, as the control's names are compared.
std::string AsciiLower(std::string_view text);
bool EqualsIgnoreCase(std::string_view a, std::string_view b);
