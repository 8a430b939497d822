// docs/reference.md against the program: every member and constant of the type
// library with the line the library gives it, and every message the control's
// sources can report, in their own words.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "tools/ReferenceFacts.h"

namespace {

// A file that cannot be opened gives an empty string and no error, so callers have to check for
// that themselves.
std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Built from the source folder and not the working directory, so the test can be started from
// anywhere.
std::string Reference() { return ReadText(std::filesystem::path(TESSEL_SOURCE_DIR) / "docs/reference.md"); }

TEST(Reference, EveryMemberAndConstantHasTheLibrarysLine) {
    const std::string text = Reference();
    ASSERT_FALSE(text.empty());
    const std::vector<std::string> problems = tessel::docs::CheckReference(text);
    // Joined into one text, so that a failure lists all the differences at once.
    std::string all;
    for (const std::string& p : problems) all += p + "\n";
    EXPECT_TRUE(problems.empty()) << all;
    // Sanity: the library has the surface the reference is about.
    EXPECT_EQ(tessel::docs::MemberFacts().size(), 26u + 29u + 7u);
    // The sums are exact: a constant added to the library means changing this total of 21 as well
    // as the reference.
    EXPECT_EQ(tessel::docs::ConstantFacts().size(), 3u + 3u + 15u);
}

TEST(Reference, TheCheckTellsAMissingMemberFromAChangedSignature) {
    std::string text = Reference();
    const std::string add = "`AddButton(ButtonName: string, Attrib: string) → I2` · method · dispatch id 26";
    const std::string row = "| `LabelFontSymbol` | 10 | enumLabelFontName |";
    // Both lines must be in the reference word for word. If one were absent, find would give npos
    // and replace would throw.
    ASSERT_NE(text.find(add), std::string::npos);
    ASSERT_NE(text.find(row), std::string::npos);
    // From is replaced by To, and Says is how the single resulting problem must begin.
    struct Case {
        std::string From;
        std::string To;
        std::string Says;
    };
    for (const Case& c : {Case{add, "", "missing AddButton"},
                          Case{add, "`AddButton(ButtonName: string) → I2` · method · dispatch id 26", "differs AddButton"},
                          Case{add, "`AddButton(ButtonName: string, Attrib: string) → I2` · method · dispatch id 27",
                               "differs AddButton"},
                          Case{row, "| `LabelFontSymbol` | 11 | enumLabelFontName |", "differs LabelFontSymbol"}}) {
        // Starts from the unchanged text in each round, so the damage of one case does not add to
        // the next and one problem is expected.
        std::string changed = text;
        changed.replace(changed.find(c.From), c.From.size(), c.To);
        const auto problems = tessel::docs::CheckReference(changed);
        ASSERT_EQ(problems.size(), 1u) << c.Says;
        // rfind with position 0 tries the start of the text and nowhere else, so this means
        // "begins with".
        EXPECT_EQ(problems[0].rfind(c.Says, 0), 0u) << problems[0];
    }
}

// Every text literal of every ReportError call in the control's sources.
std::vector<std::string> ReportedTexts() {
    std::vector<std::string> texts;
    // Captures what follows the bracket up to the next semicolon, across line ends too, so calls
    // spread over several lines are found.
    const std::regex call(R"(ReportError\(([^;]*))");
    // A backslash takes the next character with it, so an escaped quote does not end the literal.
    // The captured text keeps its escapes as written in the source.
    const std::regex literal(R"re("((?:[^"\\]|\\.)*)")re");
    for (const char* dir : {"control", "model", "interact", "bitmaps", "render"}) {
        for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(TESSEL_SOURCE_DIR) / dir)) {
            if (entry.path().extension() != ".cpp") continue;
            // Kept in a variable because the regex iterators point into it; a temporary would be
            // gone while they still read it.
            const std::string source = ReadText(entry.path());
            for (auto m = std::sregex_iterator(source.begin(), source.end(), call); m != std::sregex_iterator(); ++m) {
                const std::string args = (*m)[1];
                for (auto l = std::sregex_iterator(args.begin(), args.end(), literal); l != std::sregex_iterator(); ++l)
                    texts.push_back((*l)[1]);
            }
        }
    }
    return texts;
}

TEST(Reference, EveryMessageTheControlReportsIsQuotedInItsOwnWords) {
    const std::string text = Reference();
    const std::vector<std::string> texts = ReportedTexts();
    // Guards against a pattern or path that no longer matches, which would leave the loop below
    // with nothing to check.
    ASSERT_GT(texts.size(), 20u);
    // A message put together from several literals is looked up piece by piece, so each piece must
    // be quoted as it stands.
    for (const std::string& t : texts) EXPECT_NE(text.find(t), std::string::npos) << "not in the reference: \"" << t << "\"";
}

}  // namespace
