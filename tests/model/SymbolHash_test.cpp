#include "model/SymbolRecord.h"

#include <gtest/gtest.h>

namespace {

TEST(SymbolHash, GivesTheKnownBuckets) {
    const std::pair<std::string, unsigned> cases[] = {
        {"", 0},       {"a", 97},          {"form_1", 94}, {"form_2", 95},
        {"button_1_1", 49}, {"main", 206}, {"Main", 204},  {"\xE9", 10},
    };
    for (const auto& [text, bucket] : cases) EXPECT_EQ(SymbolHash(text), bucket) << text;
}

TEST(SymbolHash, StaysInRangeForLongAndHighBytes) {
    // Long texts drive the high nibble into the fold; every byte value counts signed.
    std::string text;
    for (int i = 0; i < 300; ++i) {
        text.push_back(static_cast<char>(i * 37 + 1));
        EXPECT_LT(SymbolHash(text), 257u);
    }
}

}  // namespace
