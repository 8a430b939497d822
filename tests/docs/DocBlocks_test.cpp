// Every complete program in docs/guide.md, docs/embedding.md,
// docs/keyboard.md and docs/python.md runs as printed, so that the
// documentation stays true. (python.md's programs inside a toolkit's window
// need a display: bindings/python/tests/test_docs.py runs those.)
//
// Which blocks are programs: a fenced block whose info string has the word
// "program" after its language is a complete program; any other block is a
// fragment and is not run:
//
//   ```lua program              a Lua toolbar script
//   ```cpp program              a C++ program with main
//   ```c program                a C program with main
//   ```python program           a Python program
//   ```cpp program pkg=Qt6Widgets,tessel-qt
//                               needs these pkg-config packages (the system's,
//                               or this build tree's); skipped when one is
//                               missing
//
// How each runs, in a fresh folder, with DISPLAY and WAYLAND_DISPLAY empty and
// QT_QPA_PLATFORM=offscreen: Lua through build/bin/tessel run --headless;
// C and C++ compiled against the source tree's include/ and the build tree's
// libtessel, then run; Python with the package of bindings/python. Each gets
// one argument, ART: the folder of the guide's art (build/examples-art/guide),
// also reachable as ./art. A program passes when it exits with 0 and its
// standard output holds every text that a comment of it announces as
// `prints "TEXT"`; it is skipped when it exits with 77 (its toolkit could not
// start).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Block {
    std::string File;  // docs/guide.md
    int Line = 0;      // of the opening fence
    std::string Language;
    std::vector<std::string> Packages;
    std::string Text;
};

// How a test names its block in its output.
void PrintTo(const Block& b, std::ostream* os) { *os << b.File << ":" << b.Line << " (" << b.Language << ")"; }

std::vector<Block> ProgramBlocks() {
    std::vector<Block> blocks;
    for (const char* name : {"docs/guide.md", "docs/embedding.md", "docs/keyboard.md", "docs/python.md"}) {
        std::ifstream in(fs::path(TESSEL_SOURCE_DIR) / name);
        std::string line;
        int number = 0;
        Block* open = nullptr;
        bool inFence = false;
        while (std::getline(in, line)) {
            ++number;
            if (line.rfind("```", 0) == 0) {
                if (inFence) {
                    inFence = false;
                    open = nullptr;
                    continue;
                }
                inFence = true;
                std::istringstream words(line.substr(3));
                std::string language, kind, word;
                words >> language >> kind;
                if (kind != "program") continue;
                Block b;
                b.File = name;
                b.Line = number;
                b.Language = language;
                while (words >> word) {
                    if (word.rfind("pkg=", 0) != 0) continue;
                    std::stringstream list(word.substr(4));
                    for (std::string p; std::getline(list, p, ',');)
                        if (!p.empty()) b.Packages.push_back(p);
                }
                blocks.push_back(b);
                open = &blocks.back();
                continue;
            }
            if (open != nullptr) open->Text += line + "\n";
        }
    }
    return blocks;
}

std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs a shell command in folder; its status, standard output and error.
int Shell(const fs::path& folder, const std::string& command, std::string* out, std::string* err) {
    const std::string full = "cd " + Quote(folder.string()) + " && env DISPLAY= WAYLAND_DISPLAY= QT_QPA_PLATFORM=offscreen " +
                             "TESSEL_REGISTRY=" + Quote((folder / "registry.reg").string()) + " " + command + " >" +
                             Quote((folder / ".out").string()) + " 2>" + Quote((folder / ".err").string()) +
                             " </dev/null";
    const int raw = std::system(full.c_str());
    *out = ReadFile(folder / ".out");
    *err = ReadFile(folder / ".err");
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

// The pkg-config flags of the packages, looked up in the build tree too; false
// when one is missing.
bool PackageFlags(const std::vector<std::string>& packages, std::string* flags) {
    if (packages.empty()) return true;
    std::string list;
    for (const std::string& p : packages) list += " " + Quote(p);
    const std::string path = "PKG_CONFIG_PATH=" + Quote(std::string(TESSEL_BINARY_DIR) + "/pkgconfig:" +
                                                        std::string(TESSEL_BINARY_DIR) + "/lib/pkgconfig") +
                             "${PKG_CONFIG_PATH:+:$PKG_CONFIG_PATH} pkg-config";
    const std::string command = path + " --cflags --libs" + list;
    FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r");
    if (pipe == nullptr) return false;
    char buffer[4096];
    std::string got;
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) got += buffer;
    const int status = ::pclose(pipe);
    if (status != 0) return false;
    while (!got.empty() && (got.back() == '\n' || got.back() == ' ')) got.pop_back();
    *flags = " " + got;
    return true;
}

class DocProgram : public ::testing::TestWithParam<Block> {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/tessel-docs-XXXXXX";
        const char* made = ::mkdtemp(pattern);
        ASSERT_NE(made, nullptr);
        Dir = made;
        fs::create_directory_symlink(Art(), Dir / "art");
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(Dir, ec);
    }
    static std::string Art() { return std::string(TESSEL_BINARY_DIR) + "/examples-art/guide"; }
    fs::path Dir;
};

TEST_P(DocProgram, RunsAsPrinted) {
    const Block& b = GetParam();
    SCOPED_TRACE(b.File + ":" + std::to_string(b.Line));
    std::string flags;
    if (!PackageFlags(b.Packages, &flags)) GTEST_SKIP() << "a package it needs is not available";
    std::string command;
    std::string out;
    std::string err;
    const std::string bin = std::string(TESSEL_BINARY_DIR) + "/bin";
    std::string sanitize;
#ifdef TESSEL_SANITIZED_BUILD
    sanitize = " -fsanitize=address,undefined";
#endif
    if (b.Language == "lua") {
        std::ofstream(Dir / "block.lua") << b.Text;
        command = Quote(bin + "/tessel") + " run --headless block.lua " + Quote(Art());
    } else if (b.Language == "cpp" || b.Language == "c") {
        const bool cpp = b.Language == "cpp";
        const std::string source = cpp ? "block.cpp" : "block.c";
        std::ofstream(Dir / source) << b.Text;
        const std::string compile = std::string(cpp ? TESSEL_CXX_COMPILER " -std=c++17 -pedantic-errors" : TESSEL_C_COMPILER " -std=c11") +
                                    sanitize + " " + source + " -I" + Quote(std::string(TESSEL_SOURCE_DIR) + "/include") +
                                    " -L" + Quote(bin) + " -ltessel -Wl,-rpath," + Quote(bin) + flags + " -o block";
        ASSERT_EQ(Shell(Dir, compile, &out, &err), 0) << compile << "\n" << err;
        command = "./block " + Quote(Art());
    } else if (b.Language == "python") {
#ifdef TESSEL_SANITIZED_BUILD
        GTEST_SKIP() << "the interpreter is not built with the sanitizers";
#endif
        std::ofstream(Dir / "block.py") << b.Text;
        command = "env TESSEL_BUILD_DIR=" + Quote(TESSEL_BINARY_DIR) + " PYTHONPATH=" +
                  Quote(std::string(TESSEL_SOURCE_DIR) + "/bindings/python") + " PYTHONDONTWRITEBYTECODE=1 python3 block.py " +
                  Quote(Art());
    } else {
        FAIL() << "a program block in a language the test cannot run: " << b.Language;
    }
    const int status = Shell(Dir, command, &out, &err);
    if (status == 77) GTEST_SKIP() << "its toolkit could not start: " << err;
    ASSERT_EQ(status, 0) << "stdout:\n" << out << "stderr:\n" << err;
    static const std::regex announced(R"(prints "([^"]*)\")");
    for (std::sregex_iterator it(b.Text.begin(), b.Text.end(), announced), end; it != end; ++it)
        EXPECT_NE(out.find((*it)[1].str()), std::string::npos) << "announced: " << (*it)[1] << "\nstdout:\n" << out;
}

std::string BlockName(const ::testing::TestParamInfo<Block>& info) {
    std::string name = fs::path(info.param.File).stem().string() + "_line" + std::to_string(info.param.Line) + "_" +
                       info.param.Language;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Docs, DocProgram, ::testing::ValuesIn(ProgramBlocks()), BlockName);

// The convention is in use: the guide's first toolbar and the embedding
// example are programs, so a fault in the reading of the fences shows.
TEST(DocBlocks, TheGuideAndTheEmbeddingNotesHavePrograms) {
    int lua = 0;
    int cpp = 0;
    for (const Block& b : ProgramBlocks()) {
        lua += b.Language == "lua" && b.File == "docs/guide.md";
        cpp += b.Language == "cpp" && b.File == "docs/embedding.md";
    }
    EXPECT_GE(lua, 1);
    EXPECT_GE(cpp, 1);
}

}  // namespace
