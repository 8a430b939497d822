/*
 * Pins down the text helpers that cut delimited strings, trim them and convert numbers and case.
 * The tests pass literal input and compare the result, with missing delimiters, empty text and
 * out-of-range numbers among the input. ReadField takes its text by reference and shortens it, so
 * the checks in its tests form a sequence and must keep their order.
 */
#include "model/TextFields.h"

#include <gtest/gtest.h>

namespace {

// One call of SplitField: Source, Left and Right go in, Field and Rest are what must come out.
struct SplitCase {
    const char* Source;
    const char* Left;
    const char* Right;
    const char* Field;
    const char* Rest;
};

TEST(SplitField, CutsTheFieldAndTheRest) {
    // With an empty Left the field starts at the beginning, so "1, a.bmp," cut at "," gives "1"
    // and leaves " a.bmp,". With an empty Right it runs to the end, so "form_12" after "_" gives
    // "12" and leaves nothing.
    const SplitCase cases[] = {
        {"abc", "", ",", "", ""},  // no right delimiter: nothing, even from a non-empty source
        {"1, a.bmp,", "", ",", "1", " a.bmp,"},
        {",,5,", "", ",", "", ",5,"},
        {"x<a;b>y<c>", "<", ">", "a;b", "y<c>"},
        {"form_12", "_", "", "12", ""},
        {"", "", ",", "", ""},
        {"abc", "<", ">", "", ""},      // left delimiter missing
        {"a<b", "<", ">", "", ""},      // right delimiter missing after the left one
        {"a<>b", "<", ">", "", "b"},    // an empty field between the two
        {"a::b::c", "", "::", "a", "b::c"},  // delimiters are plain substrings
    };
    for (const SplitCase& c : cases) {
        const SplitResult r = SplitField(c.Source, c.Left, c.Right);
        EXPECT_EQ(r.Field, c.Field) << c.Source;
        EXPECT_EQ(r.Rest, c.Rest) << c.Source;
    }
}

TEST(ReadField, ReadsFieldsInTurnThenEmpty) {
    // The text ends in a delimiter because ReadField returns nothing for a last piece without one.
    std::string text = std::string("1,a.bmp,10") + ",";
    EXPECT_EQ(ReadField(text, ","), "1");
    EXPECT_EQ(ReadField(text, ","), "a.bmp");
    EXPECT_EQ(ReadField(text, ","), "10");
    EXPECT_EQ(text, "");
    EXPECT_EQ(ReadField(text, ","), "");
    EXPECT_EQ(ReadField(text, ","), "");
}

TEST(ReadField, EmptiesTheVariableWhenTheDelimiterIsMissing) {
    std::string text = "no delimiter";
    EXPECT_EQ(ReadField(text, ","), "");
    EXPECT_EQ(text, "");
}

TEST(NthField, PicksTheNthOrEmpty) {
    EXPECT_EQ(NthField("main;second", 1, ";"), "main");
    // A last piece needs no delimiter here, unlike in ReadField. Counting starts at 1, so 0 and -4
    // below select nothing.
    EXPECT_EQ(NthField("main;second", 2, ";"), "second");
    EXPECT_EQ(NthField("main;second", 3, ";"), "");
    EXPECT_EQ(NthField("main", 2, ";"), "");
    EXPECT_EQ(NthField("main", 0, ";"), "");
    EXPECT_EQ(NthField("main", -4, ";"), "");
    EXPECT_EQ(NthField("a;;c", 2, ";"), "");
    EXPECT_EQ(NthField("a;;c", 3, ";"), "c");
}

TEST(TrimSpaces, RemovesOnlyTheSpaceCharacter) {
    EXPECT_EQ(TrimSpaces("  a b  "), "a b");
    EXPECT_EQ(TrimSpaces("   "), "");
    EXPECT_EQ(TrimSpaces(""), "");
    EXPECT_EQ(TrimSpaces("\ta\t"), "\ta\t");
    EXPECT_EQ(TrimLeftSpaces("  a "), "a ");
    EXPECT_EQ(TrimRightSpaces("  a "), "  a");
}

TEST(ToNumber, ReadsAsAtoiDoes) {
    const std::pair<const char*, std::int32_t> cases[] = {
        {" 10", 10}, {"12px", 12}, {"-3", -3}, {"+7", 7}, {"", 0}, {"abc", 0}, {"   ", 0},
        {"4_2", 4}, {"\t\n 5", 5}, {"-", 0}, {"+-1", 0}, {"007", 7}, {"1 2", 1},
        {"2147483647", 2147483647}, {"-2147483648", INT32_MIN},
    };
    for (const auto& [text, value] : cases) EXPECT_EQ(ToNumber(text), value) << '"' << text << '"';
}

TEST(ToNumber, ClampsDigitsBeyondThirtyTwoBits) {
    // One past the limit already gives the limit itself; the value does not wrap round to the
    // other sign.
    EXPECT_EQ(ToNumber("2147483648"), INT32_MAX);
    EXPECT_EQ(ToNumber("99999999999999999999999999"), INT32_MAX);
    EXPECT_EQ(ToNumber("-2147483649"), INT32_MIN);
    EXPECT_EQ(ToNumber("-99999999999999999999999999x"), INT32_MIN);
}

TEST(FromNumber, WritesDecimal) {
    EXPECT_EQ(FromNumber(0), "0");
    EXPECT_EQ(FromNumber(42), "42");
    EXPECT_EQ(FromNumber(-7), "-7");
    EXPECT_EQ(FromNumber(INT32_MIN), "-2147483648");
}

TEST(LowerCase, ChangesOnlyAToZ) {
    EXPECT_EQ(LowerCase("C:\\Art\\PLAY.Bmp"), "c:\\art\\play.bmp");
    EXPECT_EQ(LowerCase("\xC9t\xE9"), "\xC9t\xE9");  // Windows-1252 capitals stay
}

}  // namespace
