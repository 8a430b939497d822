/*
 * Runs one Exchange method against different exchange objects: one that resets to defaults, a
 * binary stream, and a bag of named text values. The object passed in decides the direction, so
 * saving and loading use the same list of properties. The stream finds values by their position
 * and checks a type tag, while the bag finds them by name. Input that is missing, cut short or of
 * the wrong type must end in the property's default and never in a read past the end.
 */
#include "platform/framework/PropExchange.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// One property of every exchange kind, with defaults that differ from the
// values the tests store, so a fallback to the default is visible.
struct Sample {
    DWORD Version = 0;
    std::string Path;
    BOOL Flag = FALSE;
    SHORT Size = 0;
    LONG Margin = 0;
    std::string Tail;

    // The order of these calls is the layout of the stream, which holds no names. Moving or
    // inserting a call makes existing streams load wrongly; the version must stay first.
    void Exchange(CPropExchange* px) {
        px->ExchangeVersion(Version, MAKELONG_VERSION(1, 0), TRUE);
        PX_String(px, "Path", Path, "C:\\art");
        PX_Bool(px, "Flag", Flag, TRUE);
        PX_Short(px, "Size", Size, 12);
        PX_Long(px, "Margin", Margin, 5);
        PX_String(px, "Tail", Tail, std::string("end"));
    }
    void Set() {
        // The text holds an accented letter, quotes, a backslash and a newline, each of which
        // needs care when written as text.
        Path = "caf\xE9 \"q\" \\ line\nnext";
        Flag = FALSE;
        Size = -300;
        Margin = LONG(0x80808080);
        // A stored empty string must stay empty on loading and not be taken for a missing value,
        // which would give "end".
        Tail = "";
    }
    // Compares Version too, so the round-trip tests set it to 1.0 in the saved copy before
    // comparing whole structs.
    bool operator==(const Sample&) const = default;
};

Sample Defaults() {
    Sample s;
    CResetPropExchange px;
    s.Exchange(&px);
    return s;
}

TEST(PropExchange, ResetGivesEveryDefault) {
    Sample s;
    s.Set();
    CResetPropExchange px;
    s.Exchange(&px);
    EXPECT_EQ(s.Version, MAKELONG_VERSION(1, 0));
    EXPECT_EQ(s.Path, "C:\\art");
    EXPECT_EQ(s.Flag, TRUE);
    EXPECT_EQ(s.Size, 12);
    EXPECT_EQ(s.Margin, 5);
    EXPECT_EQ(s.Tail, "end");
}

TEST(PropExchange, StreamRoundTripKeepsEveryKind) {
    Sample saved;
    saved.Set();
    CStreamPropExchange out;
    saved.Exchange(&out);
    saved.Version = MAKELONG_VERSION(1, 0);

    Sample loaded = Defaults();
    loaded.Set();
    loaded.Path = "other";
    CStreamPropExchange in(out.Data().data(), out.Data().size());
    loaded.Exchange(&in);
    EXPECT_FALSE(in.Damaged());
    EXPECT_EQ(loaded, saved);
}

TEST(PropExchange, StreamHoldsValuesInOrderWithoutNames) {
    Sample s = Defaults();
    CStreamPropExchange out;
    s.Exchange(&out);
    const std::vector<BYTE>& d = out.Data();
    // The version item first: tag 4, 0x00010000 little-endian.
    ASSERT_GE(d.size(), 5u);
    EXPECT_EQ(d[0], 4);
    // The tag is d[0] and the value fills d[1] to d[4], lowest byte first, so the 1 of 0x00010000
    // is the third value byte.
    EXPECT_EQ(d[3], 1);
    const std::string text(d.begin(), d.end());
    EXPECT_EQ(text.find("Path"), std::string::npos);
    EXPECT_NE(text.find("C:\\art"), std::string::npos);
}

TEST(PropExchange, TruncatedStreamLoadsThePrefixAndDefaultsTheRest) {
    Sample saved;
    saved.Set();
    CStreamPropExchange out;
    saved.Exchange(&out);
    const std::vector<BYTE> full = out.Data();
    // Cut at every length: never a crash or a read past the end (ASan checks),
    // and each item is either the saved value or its default.
    const Sample def = Defaults();
    // The length stops one short of the full stream, so at least the last byte, which belongs to
    // Tail, is missing each time.
    for (std::size_t n = 0; n < full.size(); ++n) {
        // Each cut is copied to a buffer of exactly n bytes, so a read beyond the cut is also a
        // read beyond the memory.
        std::vector<BYTE> cut(full.begin(), full.begin() + std::ptrdiff_t(n));
        Sample s;
        s.Set();
        CStreamPropExchange in(cut.data(), cut.size());
        s.Exchange(&in);
        EXPECT_TRUE(s.Path == saved.Path || s.Path == def.Path) << n;
        EXPECT_TRUE(s.Margin == saved.Margin || s.Margin == def.Margin) << n;
        EXPECT_EQ(s.Tail, def.Tail) << n;  // the last item never survives a cut
    }
}

TEST(PropExchange, WrongTypeItemIsSkippedAndLaterItemsStillLoad) {
    // Version, then a 32-bit value where the string Path belongs, then the rest.
    std::vector<BYTE> d = {4, 0, 0, 1, 0,  4, 9, 9, 9, 9,  2, 0,  3, 0x2C, 0x01};
    Sample s;
    CStreamPropExchange in(d.data(), d.size());
    s.Exchange(&in);
    // The tag of the wrong item still tells how long it is, so the reader steps over its four
    // bytes and finds Flag in its place. The stream is marked as damaged even so.
    EXPECT_TRUE(in.Damaged());
    EXPECT_EQ(s.Path, "C:\\art");
    EXPECT_EQ(s.Flag, FALSE);
    // The bytes 0x2C and 0x01, lowest first, are 44 + 256 = 300. The data ends there, so Margin
    // falls back to 5.
    EXPECT_EQ(s.Size, 300);
    EXPECT_EQ(s.Margin, 5);
}

TEST(PropExchange, DamagedStreamsNeverReadPastTheirEnd) {
    const std::vector<std::vector<BYTE>> cases = {
        {4, 0, 0, 1, 0, 1, 0xFF, 0xFF, 0xFF, 0xFF, 'a'},  // a string longer than the stream
        {4, 0, 0, 1, 0, 1, 5, 0},                         // a string header cut short
        {4, 0, 0, 1, 0, 77, 1, 2, 3},                     // an unknown tag
        {4, 0, 0},                                        // a cut version
        {},
    };
    // The first case claims a length of 0xFFFFFFFF with one byte behind it, so a length has to be
    // compared with what is left before it is used. After such an item nothing further can be
    // located, and the last property gets its default as well.
    for (const auto& d : cases) {
        Sample s;
        CStreamPropExchange in(d.data(), d.size());
        s.Exchange(&in);
        EXPECT_EQ(s.Path, "C:\\art");
        EXPECT_EQ(s.Tail, "end");
    }
}

TEST(PropExchange, OtherVersionLoadsWhatFollows) {
    Sample saved;
    saved.Set();
    CStreamPropExchange out;
    saved.Exchange(&out);
    std::vector<BYTE> d = out.Data();
    // The third value byte of the version becomes 2, making it 0x00020000. The items behind it are
    // untouched and must load as before.
    d[3] = 2;  // version 2.0
    Sample s;
    CStreamPropExchange in(d.data(), d.size());
    s.Exchange(&in);
    EXPECT_EQ(in.GetVersion(), MAKELONG_VERSION(2, 0));
    EXPECT_EQ(s.Path, saved.Path);
    EXPECT_EQ(s.Margin, saved.Margin);
}

TEST(PropertyBag, RoundTripThroughTextKeepsEveryKind) {
    Sample saved;
    saved.Set();
    CPropertyBag bag;
    CBagPropExchange out(bag, CPropExchange::Mode::Save);
    saved.Exchange(&out);
    saved.Version = MAKELONG_VERSION(1, 0);

    // Only the text passes from one bag to the other, so whatever ToText writes, Parse must be
    // able to read back, escapes included.
    CPropertyBag reread = CPropertyBag::Parse(bag.ToText());
    Sample loaded;
    CBagPropExchange in(reread, CPropExchange::Mode::Load);
    loaded.Exchange(&in);
    EXPECT_EQ(loaded, saved);
}

TEST(PropertyBag, TextIsOneReadableLinePerValue) {
    Sample s;
    s.Set();
    CPropertyBag bag;
    CBagPropExchange out(bag, CPropExchange::Mode::Save);
    s.Exchange(&out);
    const std::string text = bag.ToText();
    // Version 1.0 is 0x00010000, which is 65536 in decimal.
    EXPECT_NE(text.find("_Version = 65536\n"), std::string::npos);
    EXPECT_NE(text.find("Flag = False\n"), std::string::npos);
    EXPECT_NE(text.find("Size = -300\n"), std::string::npos);
    // Windows-1252 é is written as UTF-8; quotes, backslashes and newlines are escaped.
    EXPECT_NE(text.find("Path = \"caf\xC3\xA9 \\\"q\\\" \\\\ line\\nnext\"\n"), std::string::npos) << text;
    // One line for the version and five for the properties. The newline inside Path is escaped, so
    // it does not add a seventh.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 6);
}

TEST(PropertyBag, HandEditedBagIsReadWithoutRegardToCase) {
    CPropertyBag bag = CPropertyBag::Parse(
        "# edited by hand\n"
        "  path =   D:\\pics  \n"
        "FLAG=false\n"
        "size = 0x10\n"
        "margin = 0xFFFFFFFF\n"
        "\n"
        "this line has no value\n");
    Sample s;
    CBagPropExchange in(bag, CPropExchange::Mode::Load);
    s.Exchange(&in);
    // Without quotes the backslash is an ordinary character, and the spaces around the value are
    // dropped.
    EXPECT_EQ(s.Path, "D:\\pics");
    EXPECT_EQ(s.Flag, FALSE);
    EXPECT_EQ(s.Size, 16);
    // A hexadecimal value is taken as a 32-bit pattern, so all ones gives -1 and no overflow.
    EXPECT_EQ(s.Margin, -1);
    EXPECT_EQ(s.Tail, "end");  // missing: default
}

TEST(PropertyBag, WrongTypedOrOutOfRangeValuesKeepTheirDefaults) {
    CPropertyBag bag = CPropertyBag::Parse(
        "Path = \"unterminated\n"
        "Flag = maybe\n"
        "Size = 70000\n"
        "Margin = twelve\n"
        "Tail = \"bad \\q escape\"\n");
    Sample s;
    // Filled with other values first, so a property that was skipped instead of set to its default
    // would show in the comparison.
    s.Set();
    CBagPropExchange in(bag, CPropExchange::Mode::Load);
    s.Exchange(&in);
    // No value here is usable: 70000 is too large for 16 bits, and an unclosed quote or unknown
    // escape rejects the whole string. The version is absent and must come out as the default too.
    EXPECT_EQ(s, Defaults());
}

}  // namespace
