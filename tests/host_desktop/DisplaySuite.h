// A test suite on one X display of its own size, started before the suite's
// first test and stopped after its last. A test that cannot have the display
// fails at once with the reason: it is never skipped.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "VirtualDisplay.h"

namespace desktop_test {

template <int WidthPx, int HeightPx>
class DisplaySuite : public ::testing::Test {
protected:
    static constexpr int ScreenWidthPx = WidthPx;
    static constexpr int ScreenHeightPx = HeightPx;

    static void SetUpTestSuite() {
        Display = new VirtualDisplay;
        DisplayStarted = Display->Start(WidthPx, HeightPx, &DisplayProblem);
    }
    static void TearDownTestSuite() {
        delete Display;
        Display = nullptr;
    }
    // A suite's own SetUp calls this first and returns on a fatal failure.
    void SetUp() override { ASSERT_TRUE(DisplayStarted) << "no X display for the desktop tests: " << DisplayProblem; }

    static inline VirtualDisplay* Display = nullptr;
    static inline bool DisplayStarted = false;
    static inline std::string DisplayProblem;
};

}  // namespace desktop_test
