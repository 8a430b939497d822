/*
 * Builds bundle files in memory with BuildBundle, checks their bytes at fixed offsets, and has
 * DescribeBundle list them or name their damage. Most tests start from one sound bundle of two
 * bitmaps, either read back field by field or spoilt in one place. Its layout is the base for the
 * literal offsets: header at 0, size and offset records at 12 and 20, names at 28 and 68, data at
 * 108. A change to the format therefore has to be followed in these numbers as well. Errors and
 * problems are matched by a fragment of their text, so the rest of the wording may change.
 */
#include "host/BundleTool.h"

#include <gtest/gtest.h>

#include "tests/host/HostTestSupport.h"

namespace host {
namespace {

using tessel::test::SolidBmp;

// Reads a little-endian value. The caller must know that at + 3 lies inside the buffer. Each byte
// is widened before its shift, so a high byte of 0x80 or more does not run into the sign bit of
// int.
std::uint32_t Read32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
           std::uint32_t(b[at + 3]) << 24;
}

// The inverse of Read32, overwriting four bytes in place: 0x7FFFFFF0 becomes F0 FF FF 7F.
void Write32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + std::size_t(i)] = std::uint8_t(v >> (8 * i));
}

std::vector<std::uint8_t> TwoEntryBundle() {
    std::vector<std::uint8_t> bundle;
    std::string error;
    // EXPECT rather than ASSERT, because ASSERT returns without a value and so cannot be used in a
    // function that returns the bundle.
    EXPECT_TRUE(BuildBundle({{"play.bmp", SolidBmp(2, 3, 0xFF0000)}, {"Stop.BMP", SolidBmp(1, 1, 0x00FF00)}},
                            &bundle, &error))
        << error;
    return bundle;
}

TEST(BuildBundle, LaysOutHeaderTablesNamesAndData) {
    const auto play = SolidBmp(2, 3, 0xFF0000);
    const auto stop = SolidBmp(1, 1, 0x00FF00);
    const std::vector<std::uint8_t> bundle = TwoEntryBundle();
    const std::size_t areaOffset = 12 + 2 * 8 + 2 * 40;
    // Fatal on a mismatch, since the reads below index the bundle without a bounds check. The data
    // area starts at 12 + 16 + 80 = 108.
    ASSERT_EQ(bundle.size(), areaOffset + play.size() + stop.size());
    EXPECT_EQ(bundle[0], 'R');
    EXPECT_EQ(bundle[1], 'G');
    EXPECT_EQ(bundle[2] | bundle[3] << 8, 2);
    EXPECT_EQ(Read32(bundle, 4), areaOffset);
    EXPECT_EQ(Read32(bundle, 8), play.size() + stop.size());
    // Records: size, then offset from the data area.
    EXPECT_EQ(Read32(bundle, 12), play.size());
    EXPECT_EQ(Read32(bundle, 16), 0u);
    EXPECT_EQ(Read32(bundle, 20), stop.size());
    // The second offset equals the first size: bitmaps are packed with no gap between them.
    EXPECT_EQ(Read32(bundle, 24), play.size());
    // Names: NUL-terminated in 40-byte fields, spelled as given.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bundle[28])), "play.bmp");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bundle[68])), "Stop.BMP");
    EXPECT_TRUE(std::equal(play.begin(), play.end(), bundle.begin() + std::ptrdiff_t(areaOffset)));
}

// With no entries the data area offset is still written, as 12, and so points at the end of the
// file.
TEST(BuildBundle, AnEmptyBundleIsTwelveBytes) {
    std::vector<std::uint8_t> bundle;
    std::string error;
    ASSERT_TRUE(BuildBundle({}, &bundle, &error));
    EXPECT_EQ(bundle, (std::vector<std::uint8_t>{'R', 'G', 0, 0, 12, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_TRUE(DescribeBundle(bundle).Problems.empty());
}

TEST(BuildBundle, RefusesUnusableEntries) {
    const auto bmp = SolidBmp(1, 1, 0);
    std::vector<std::uint8_t> notBitmap(bmp);
    notBitmap[0] = 'X';
    std::vector<std::uint8_t> badHeader(bmp);
    // The DIB header follows the 14-byte file header and begins with its own size, so this spoils
    // that field and leaves the BM mark whole.
    Write32(badHeader, 14, 20);  // a DIB header size no reader knows
    struct Case {
        std::vector<BundleInput> Inputs;
        const char* Expected;
    };
    // Two names that differ only in case count as the same, and the message gives the later
    // spelling, A.BMP. The 40-byte name fails because its field must also hold a NUL.
    const std::vector<Case> cases = {
        {{{std::string(40, 'a'), bmp}}, "name too long"},
        {{{"a.bmp", bmp}, {"A.BMP", bmp}}, "two entries named A.BMP"},
        {{{"x.bmp", notBitmap}}, "not a bitmap file"},
        {{{"x.bmp", {'B', 'M', 0}}}, "too short"},
        {{{"x.bmp", badHeader}}, "bitmap header"},
        {{{"", bmp}}, "needs a name"},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> bundle;
        std::string error;
        EXPECT_FALSE(BuildBundle(c.Inputs, &bundle, &error));
        EXPECT_NE(error.find(c.Expected), std::string::npos) << error;
    }
    // 39 bytes is the longest name that fits.
    std::vector<std::uint8_t> bundle;
    std::string error;
    EXPECT_TRUE(BuildBundle({{std::string(39, 'a'), bmp}}, &bundle, &error)) << error;
}

TEST(DescribeBundle, ListsASoundBundle) {
    const BundleListing listing = DescribeBundle(TwoEntryBundle());
    EXPECT_TRUE(listing.Problems.empty());
    ASSERT_EQ(listing.Entries.size(), 2u);
    EXPECT_EQ(listing.Entries[1].Name, "Stop.BMP");
    EXPECT_EQ(listing.Entries[1].Offset, listing.Entries[0].SizeBytes);
}

TEST(DescribeBundle, SaysWhatIsWrongWithADamagedFile) {
    struct Case {
        const char* What;
        std::function<void(std::vector<std::uint8_t>&)> Damage;
        const char* Expected;
    };
    // Each case edits one place. Offsets 12 and 16 are the size and offset of the first record.
    // Copying 9 bytes of "PLAY.bmp" brings its NUL along, so the second name becomes the first in
    // another case. A count of 255 would need 12 + 255 * 48 = 12252 bytes of tables, far past the
    // data area at 108.
    const std::vector<Case> cases = {
        {"short", [](auto& b) { b.resize(7); }, "shorter than the 12-byte header"},
        {"magic", [](auto& b) { b[0] = 'X'; }, "wrong magic"},
        {"one byte more", [](auto& b) { b.push_back(0); }, "does not match the header"},
        {"truncated", [](auto& b) { b.erase(b.end() - 10, b.end()); }, "does not match the header"},
        {"entry outside", [](auto& b) { Write32(b, 16, 0x7FFFFFF0); }, "outside the data area"},
        {"tiny entry", [](auto& b) { Write32(b, 12, 4); }, "too small for a bitmap file"},
        {"name without NUL", [](auto& b) { std::fill(b.begin() + 28, b.begin() + 68, 'n'); }, "no NUL"},
        {"same name", [](auto& b) { std::copy_n("PLAY.bmp", 9, b.begin() + 68); }, "same name"},
        {"count too big", [](auto& b) { b[2] = 0xFF; }, "run into the data area"},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> bundle = TwoEntryBundle();
        c.Damage(bundle);
        const BundleListing listing = DescribeBundle(bundle);
        bool found = false;
        // One matching problem is enough, since a single edit may give rise to others.
        for (const std::string& p : listing.Problems) found = found || p.find(c.Expected) != std::string::npos;
        EXPECT_TRUE(found) << c.What << ": " << ::testing::PrintToString(listing.Problems);
    }
}

}  // namespace
}  // namespace host
