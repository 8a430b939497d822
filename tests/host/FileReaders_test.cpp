// Every reader of files, given what is not a regular file it may read: a FIFO
// (no writer: opening it for reading would wait for ever), a directory,
// /dev/zero (endless), a symbolic link that loops, and a file without
// permission. Each must refuse at once with its usual failure, and nothing may
// throw past it. Readers run in a child process with an alarm, so a reader
// that blocks fails the test instead of hanging it; the file without
// permission is read by a child that gave up root.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "host/BundleTool.h"
#include "host/StripTool.h"
#include "platform/files/File.h"
#include "platform/framework/Picture.h"
#include "platform/framework/PropExchange.h"
#include "platform/framework/Registry.h"
#include "tests/host/HostTestSupport.h"

namespace fs = std::filesystem;

namespace {

// Runs reader in a child; true when it returned true (refused) within 5 seconds.
bool RefusesInAChild(const std::function<bool()>& reader, bool dropRoot) {
    const pid_t child = ::fork();
    if (child < 0) return false;
    if (child == 0) {
        ::alarm(5);
        if (dropRoot && ::geteuid() == 0) {
            if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
        }
        bool refused = false;
        try {
            refused = reader();
        } catch (...) {
            ::_exit(4);
        }
        ::_exit(refused ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class FileReadersTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/tessel-readers-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        Dir = pattern;
        ::chmod(Dir.c_str(), 0755);
        ASSERT_EQ(::mkfifo((Dir + "/fifo.bmp").c_str(), 0644), 0);
        fs::create_directory(Dir + "/folder.bmp");
        fs::create_symlink("loop-b.bmp", Dir + "/loop-a.bmp");
        fs::create_symlink("loop-a.bmp", Dir + "/loop-b.bmp");
        std::ofstream(Dir + "/secret.bmp") << "BM and more";
        ::chmod((Dir + "/secret.bmp").c_str(), 0);
        tessel::test::WriteFile(Dir + "/frame.bmp", tessel::test::SolidBmp(4, 4, 0x336699));
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(Dir, ignored);
    }

    struct Target {
        const char* Name;
        std::string Path;
        bool DropRoot;
    };
    std::vector<Target> Targets() const {
        return {{"a FIFO", Dir + "/fifo.bmp", false},
                {"a directory", Dir + "/folder.bmp", false},
                {"/dev/zero", "/dev/zero", false},
                {"a link loop", Dir + "/loop-a.bmp", false},
                {"a file without permission", Dir + "/secret.bmp", true}};
    }
    std::string Dir;
};

}  // namespace

TEST_F(FileReadersTest, EveryReaderRefusesWhatIsNotARegularFileItMayRead) {
    struct Reader {
        const char* Name;
        std::function<bool(const std::string&)> Refuses;
    };
    const std::vector<Reader> readers = {
        {"the checked read", [](const std::string& p) {
             std::string text, error;
             return !platform::ReadRegularFile(p, &text, &error) && error.find(p) != std::string::npos;
         }},
        {"CFile (strips, bundles, wallpapers, palette sources)", [](const std::string& p) {
             CFile file;
             if (file.Open(p.c_str(), CFile::modeRead | CFile::shareDenyWrite)) return false;
             return true;
         }},
        {"the property bag", [](const std::string& p) {
             CPropertyBag bag;
             std::string error;
             return !bag.LoadFile(p, &error) && !error.empty();
         }},
        {"the registry", [](const std::string& p) {
             RegistryStore store(p);
             std::string error;
             return !store.Load(&error) && error.find(p) != std::string::npos;
         }},
        {"a picture file", [](const std::string& p) {
             std::string error;
             return IPictureDisp::FromBitmapFile(p, &error) == nullptr && !error.empty();
         }},
        {"bundle create", [this](const std::string& p) {
             std::ostringstream out, err;
             const int status = host::RunBundleCommand({"create", Dir + "/out.rg", p}, out, err);
             return status == 1 && !err.str().empty() && !fs::exists(Dir + "/out.rg");
         }},
        {"bundle list", [](const std::string& p) {
             std::ostringstream out, err;
             return host::RunBundleCommand({"list", p}, out, err) == 1 && !err.str().empty();
         }},
        // strip --scale reads the 1 x strip OUT.bmp to check the dense frames' size.
        {"the 1 x strip of strip --scale", [this](const std::string& p) {
             std::ostringstream out, err;
             const int status = host::RunStripCommand({"--scale", "2", p, Dir + "/frame.bmp"}, out, err);
             const bool bmp = p.size() > 4 && p.compare(p.size() - 4, 4, ".bmp") == 0;
             const std::string dense = bmp ? p.substr(0, p.size() - 4) + "@2x.bmp" : p + "@2x";
             return status == 1 && err.str().find("cannot ") != std::string::npos &&
                    err.str().find(p) != std::string::npos && !fs::exists(dense);
         }},
    };
    for (const Reader& reader : readers) {
        for (const Target& target : Targets()) {
            EXPECT_TRUE(RefusesInAChild([&] { return reader.Refuses(target.Path); }, target.DropRoot))
                << reader.Name << " given " << target.Name;
        }
    }
}

TEST_F(FileReadersTest, TheCheckedReadHonoursItsSizeLimitAndReadsRegularFiles) {
    const std::string path = Dir + "/small.txt";
    std::ofstream(path) << "0123456789";
    std::string text, error;
    ASSERT_TRUE(platform::ReadRegularFile(path, &text, &error, 10)) << error;
    EXPECT_EQ(text, "0123456789");
    EXPECT_FALSE(platform::ReadRegularFile(path, &text, &error, 9));
    EXPECT_NE(error.find("larger than 9 bytes"), std::string::npos) << error;

    // A link to a regular file is followed.
    fs::create_symlink("small.txt", Dir + "/link.txt");
    EXPECT_TRUE(platform::ReadRegularFile(Dir + "/link.txt", &text, &error));
    const platform::OpenedForReading fifo = platform::OpenRegularFileForReading(Dir + "/fifo.bmp");
    EXPECT_FALSE(fifo.Ok());
    EXPECT_NE(fifo.Error.find("FIFO"), std::string::npos) << fifo.Error;
}
