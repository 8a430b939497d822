/*
 * Checks how an argument list becomes run options, and how the requested backend and a yes-or-no
 * flag decide which backend is used. The parser's result tests false on refusal, with the reason
 * in the error string, so each success case asserts the result before dereferencing it.
 */
#include "host/CommandLine.h"

#include <gtest/gtest.h>

#include "host/Run.h"

namespace host {
namespace {

TEST(RunOptions, ReadsEveryOptionThenTheScriptAndItsArguments) {
    std::string error;
    // A value may be the next argument ("--screen 640x480") or follow an equals sign
    // ("--depth=8"); both forms are mixed here on purpose of coverage, and "--headless" appears on
    // both sides of the script.
    auto options = ParseRunOptions({"--headless", "--screen", "640x480", "--depth=8", "--drive", "c=/srv/art",
                                    "--scale", "3", "--watch", "--png", "out.png", "tool.lua", "--headless", "x"},
                                   &error);
    ASSERT_TRUE(options) << error;
    EXPECT_EQ(options->Backend, BackendChoice::Headless);
    EXPECT_EQ(options->ScreenWidthPx, 640);
    EXPECT_EQ(options->ScreenHeightPx, 480);
    EXPECT_EQ(options->DepthBits, 8);
    ASSERT_EQ(options->Drives.size(), 1u);
    // The drive was given as a lower-case "c", so this also checks that the letter is stored in
    // upper case.
    EXPECT_EQ(options->Drives[0].first, 'C');
    EXPECT_EQ(options->Drives[0].second, "/srv/art");
    EXPECT_EQ(options->PngPath, "out.png");
    EXPECT_EQ(options->Scale, 3);
    EXPECT_TRUE(options->Watch);
    EXPECT_EQ(options->ScriptPath, "tool.lua");
    // Options after the script belong to the script.
    EXPECT_EQ(options->ScriptArgs, (std::vector<std::string>{"--headless", "x"}));
}

TEST(RunOptions, DefaultsWithoutOptions) {
    std::string error;
    auto options = ParseRunOptions({"tool.lua"}, &error);
    ASSERT_TRUE(options);
    EXPECT_EQ(options->Backend, BackendChoice::Auto);
    EXPECT_EQ(options->ScreenWidthPx, 1024);
    EXPECT_EQ(options->ScreenHeightPx, 768);
    EXPECT_EQ(options->DepthBits, 32);
    EXPECT_TRUE(options->PngPath.empty());
    EXPECT_EQ(options->Scale, 0);  // auto
    EXPECT_FALSE(options->Watch);
}

TEST(RunOptions, ScaleIsOneToFourOrAuto) {
    // Auto is stored as 0, the same value as the default. A typed "0" is refused in the bad-input
    // test, so it cannot be mistaken for auto.
    const std::vector<std::pair<std::string, int>> cases = {{"1", 1}, {"2", 2}, {"4", 4}, {"auto", 0}};
    for (const auto& [text, scale] : cases) {
        std::string error;
        auto options = ParseRunOptions({"--scale=" + text, "a.lua"}, &error);
        ASSERT_TRUE(options) << text << ": " << error;
        EXPECT_EQ(options->Scale, scale) << text;
    }
}

TEST(RunOptions, RefusesBadInputWithOneLine) {
    const std::vector<std::vector<std::string>> cases = {
        {},                               // no script
        {"--headless"},                   // no script after options
        {"--bogus", "a.lua"},             // unknown option
        {"--screen", "640", "a.lua"},     // no height
        {"--screen", "0x480", "a.lua"},   // zero width
        {"--screen", "99999x1", "a.lua"}, // too wide
        {"--screen"},                     // missing value
        {"--depth", "16", "a.lua"},       // unsupported depth
        {"--drive", "C", "a.lua"},        // no folder
        {"--drive", "1=/x", "a.lua"},     // not a letter
        {"--png", "", "a.lua"},           // empty file name
        {"--headless=yes", "a.lua"},      // a flag with a value
        {"--scale", "0", "a.lua"},        // below 1
        {"--scale", "5", "a.lua"},        // above 4
        {"--scale", "2x", "a.lua"},       // not a number
        {"--scale", "Auto", "a.lua"},     // auto is lower case
        {"--scale"},                      // missing value
        {"--watch=yes", "a.lua"},         // a flag with a value
    };
    for (const auto& args : cases) {
        // A fresh string for each case, so that a message left by the previous one cannot satisfy
        // the non-empty check.
        std::string error;
        EXPECT_FALSE(ParseRunOptions(args, &error)) << "args: " << ::testing::PrintToString(args);
        EXPECT_FALSE(error.empty());
        // No newline at all is allowed, not even at the end of the message.
        EXPECT_EQ(error.find('\n'), std::string::npos);
    }
}

TEST(RunOptions, HelpAndDoubleDash) {
    std::string error;
    // Help parses without a script, although other argument lists lacking one are refused.
    auto help = ParseRunOptions({"--help"}, &error);
    ASSERT_TRUE(help);
    EXPECT_TRUE(help->HelpAsked);
    // After "--" the next argument is the script, even when it starts with dashes and would
    // otherwise read as an option.
    auto dashed = ParseRunOptions({"--", "--odd-name.lua", "1"}, &error);
    ASSERT_TRUE(dashed);
    EXPECT_EQ(dashed->ScriptPath, "--odd-name.lua");
}

TEST(BackendChoiceRule, HeadlessUnlessADesktopCanBeUsed) {
    std::string note;
    EXPECT_EQ(ChooseBackend(BackendChoice::Headless, true, &note), BackendKind::Headless);
    EXPECT_EQ(ChooseBackend(BackendChoice::Auto, false, &note), BackendKind::Headless);
    // Checked before the third call because all calls share the string: neither an explicit
    // headless request nor Auto falling back to headless writes a note.
    EXPECT_TRUE(note.empty());
    EXPECT_EQ(ChooseBackend(BackendChoice::Auto, true, &note), BackendKind::Desktop);
}

}  // namespace
}  // namespace host
