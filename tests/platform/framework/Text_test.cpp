/*
 * Checks the conversion between UTF-8 and Windows-1252 and the case folding limited to ASCII
 * letters.
 */
#include "platform/framework/Text.h"

#include <gtest/gtest.h>

namespace {

TEST(Text, Utf8ToAnsiMapsWindows1252AndReplacesTheRest) {
    struct Case {
        const char* Utf8;
        const char* Ansi;
    };
    const Case cases[] = {
        {"plain", "plain"},
        {"caf\xC3\xA9", "caf\xE9"},
        {"\xE2\x82\xAC 5", "\x80 5"},      // euro sign
        {"\xE2\x80\x9Cq\xE2\x80\x9D", "\x93q\x94"},
        {"\xE4\xB8\xAD", "?"},             // no Windows-1252 byte
        {"\xF0\x9F\x98\x80!", "?!"},       // outside the BMP
        {"\xC3", "?"},                     // cut short
        {"\xC0\xAF", "?"},                 // overlong
        {"a\x80z", "a?z"},                 // stray continuation byte
    };
    // Malformed or unmappable input yields one "?" per character or broken sequence, not per byte:
    // the four-byte emoji gives a single "?".
    for (const Case& c : cases) EXPECT_EQ(Utf8ToAnsi(c.Utf8), c.Ansi) << c.Utf8;
}

TEST(Text, EveryAnsiByteSurvivesTheRoundTrip) {
    std::string all;
    // Starts at 1, leaving out the null byte.
    for (int b = 1; b < 256; ++b) all += char(b);
    EXPECT_EQ(Utf8ToAnsi(AnsiToUtf8(all)), all);
}

TEST(Text, CaseFoldingTouchesOnlyAsciiLetters) {
    EXPECT_EQ(AsciiLower("RePaint \xC9"), "repaint \xC9");
    EXPECT_TRUE(EqualsIgnoreCase("REPAINT", "repaint"));
    // These bytes are the upper and lower case of one accented letter in Windows-1252, yet must
    // stay different.
    EXPECT_FALSE(EqualsIgnoreCase("\xC9", "\xE9"));
}

}  // namespace
