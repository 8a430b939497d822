/*
 * Runs five type functions over one table of codes, so that a code's base type, its two frame
 * counts and its toggle and shaped answers are pinned side by side.
 */
#include "model/ButtonType.h"

#include <gtest/gtest.h>

namespace {

struct TypeCase {
    std::int32_t Code;
    std::int32_t Base;
    std::int32_t BaseFrames;
    std::int32_t Frames;
    bool Toggle;
    bool Shaped;
};

TEST(ButtonType, FollowsTheTypeTable) {
    // 102 has base 2 and one frame more than it, 3 + 1 = 4. 200 loses 100 only once: base 100 has
    // no frames, but the extra one still counts, 0 + 1 = 1.
    const TypeCase cases[] = {
        {0, 0, 0, 0, false, false},   {1, 1, 1, 1, false, false},    {2, 2, 3, 3, false, false},
        {3, 3, 6, 6, true, false},    {4, 4, 2, 2, false, false},    {5, 5, 4, 4, false, false},
        {6, 6, 7, 7, true, false},    {7, 7, 1, 1, false, true},     {8, 8, 2, 2, false, true},
        {9, 9, 4, 4, false, true},    {10, 10, 7, 7, true, true},    {11, 11, 0, 0, false, false},
        {-1, -1, 0, 0, false, false}, {99, 99, 0, 0, false, false},  {100, 0, 0, 1, false, false},
        {102, 2, 3, 4, false, false}, {103, 3, 6, 7, true, false},   {110, 10, 7, 8, true, true},
        {200, 100, 0, 1, false, false}, {INT32_MIN, INT32_MIN, 0, 0, false, false},
    };
    for (const TypeCase& c : cases) {
        EXPECT_EQ(BaseType(c.Code), c.Base) << c.Code;
        EXPECT_EQ(BaseFrameCount(c.Code), c.BaseFrames) << c.Code;
        EXPECT_EQ(FrameCount(c.Code), c.Frames) << c.Code;
        EXPECT_EQ(IsToggleType(c.Code), c.Toggle) << c.Code;
        EXPECT_EQ(IsShapedType(c.Code), c.Shaped) << c.Code;
    }
}

}  // namespace
