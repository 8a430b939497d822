// Global memory blocks.
#include <gtest/gtest.h>

#include "platform/wingdi.h"

TEST(GlobalMemory, ZeroedLockedFreedAndRefusingAbsurdSizes) {
    HGLOBAL g = GlobalAlloc(GHND, 100);
    ASSERT_TRUE(g);
    EXPECT_EQ(GlobalSize(g), 100u);
    auto* p = static_cast<std::uint8_t*>(GlobalLock(g));
    ASSERT_TRUE(p);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(p[i], 0);
    EXPECT_FALSE(GlobalUnlock(g));  // the last unlock
    EXPECT_FALSE(GlobalFree(g));
    EXPECT_FALSE(GlobalLock(g));  // stale
    EXPECT_EQ(GlobalFree(g), g);  // a failed free returns the handle
    EXPECT_FALSE(GlobalAlloc(GHND, std::size_t(1) << 40));
    EXPECT_FALSE(GlobalAlloc(GHND, ~std::size_t(0)));
}
