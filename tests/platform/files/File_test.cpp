// Path translation and the read-only file object, on fixtures made in a temp dir.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "platform/files/File.h"
#include "platform/files/FileStamp.h"

namespace fs = std::filesystem;

namespace {

// Each test gets its own tree of files whose names differ in case, accents or folder, so the file
// system under the temp folder must keep case apart: "Bitmaps" and "bitmaps" are two folders here.
// SetUp and TearDown also reset the drive table and the current directory, which belong to the
// whole process.
class Files : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name together keep test programs running at the same time
        // out of each other's folders.
        Root = fs::temp_directory_path() / ("tessel-files-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(Root / "Bitmaps" / "Sub");
        fs::create_directories(Root / "bitmaps");  // the exact spelling wins over the other one
        fs::create_directories(Root / "BUTTONS");
        fs::create_directories(Root / "Folder.bmp");
        // The texts differ from file to file, so what a test reads back tells which spelling was
        // opened.
        Write("Bitmaps/Sub/Play.BMP", "play");
        Write("bitmaps/Play.bmp", "lower");
        Write("BUTTONS/Stop.bmp", "STOP-UPPER");
        Write("BUTTONS/stop.BMP", "stop-lower");
        Write("BUTTONS/\xC9t\xE9.bmp", "accented");
        Saved = fs::current_path();
        platform::ClearDrives();
    }
    void TearDown() override {
        // A test may have moved into Root, so the process steps out of it before the tree is
        // deleted.
        fs::current_path(Saved);
        platform::ClearDrives();
        fs::remove_all(Root);
    }
    // The temporary stream closes at the end of the statement, so the bytes are on disk before the
    // next look-up. The parent folder must exist already.
    void Write(const std::string& relative, const std::string& text) {
        std::ofstream(Root / relative, std::ios::binary) << text;
    }
    // Opens through CFile, so translation and reading are tested together. The text is cut to the
    // count Read returned, so a short read shows as a shorter string and not as trailing NULs.
    static std::string ReadAll(const std::string& windowsPath) {
        CFile file;
        if (!file.Open(windowsPath.c_str(), CFile::modeRead | CFile::shareDenyWrite)) return "<missing>";
        std::string text(std::size_t(file.GetLength()), '\0');
        const UINT got = file.Read(text.data(), UINT(text.size()));
        text.resize(got);
        return text;
    }
    fs::path Root;
    fs::path Saved;
};

TEST_F(Files, TranslatesSeparatorsDrivesAndCase) {
    // Set in lower case and used below as both "C:" and "c:", so the case of a drive letter must
    // not matter.
    platform::SetDrive('c', Root.string());
    const std::string root = Root.string();
    struct Case {
        std::string Windows;
        std::string Linux;
    };
    // Components are resolved one at a time, from the left: an exact spelling wins, else the first
    // entry in byte order that matches with A-Z folded. "C:\BITMAPS\sub\play.bmp" finds no
    // "BITMAPS", takes "Bitmaps" because 'B' sorts before 'b', then "Sub" and "Play.BMP". A choice
    // is not taken back: once "bitmaps" matches exactly, its lack of "sub" leaves the rest as
    // given, with slashes turned.
    const Case cases[] = {
        {"C:\\BITMAPS\\sub\\play.bmp", root + "/Bitmaps/Sub/Play.BMP"},  // "Bitmaps" < "bitmaps"
        {"C:\\bitmaps\\sub\\play.bmp", root + "/bitmaps/sub/play.bmp"},  // exact "bitmaps" has no "sub"
        {"c:\\Bitmaps\\Sub\\Play.BMP", root + "/Bitmaps/Sub/Play.BMP"},
        {"C:\\bitmaps\\play.bmp", root + "/bitmaps/Play.bmp"},           // "bitmaps" exists as spelled
        {"C:/buttons\\stop.bmp", root + "/BUTTONS/Stop.bmp"},             // first match in byte order
        {"C:\\buttons\\stop.BMP", root + "/BUTTONS/stop.BMP"},            // the exact spelling
        {"C:\\\\buttons\\\\\\stop.bmp", root + "/BUTTONS/Stop.bmp"},      // empty components vanish
        {"C:buttons\\STOP.BMP", root + "/BUTTONS/Stop.bmp"},
        {"C:\\buttons\\\xE9T\xC9.bmp", root + "/BUTTONS/\xE9T\xC9.bmp"},  // only A-Z fold
        {"C:\\buttons\\\xC9T\xE9.BMP", root + "/BUTTONS/\xC9t\xE9.bmp"},
        {"C:\\nothere\\Play.bmp", root + "/nothere/Play.bmp"},            // kept as given past a miss
        {"D:\\bitmaps\\play.bmp", ""},                                     // unknown drive
        {root + "\\BITMAPS\\SUB\\play.bmp", root + "/Bitmaps/Sub/Play.BMP"},  // a Linux absolute path
    };
    for (const Case& c : cases) EXPECT_EQ(platform::TranslatePath(c.Windows), c.Linux) << c.Windows;

    // An empty folder takes the drive away again: its paths now translate to an empty string, as
    // for a letter that was never set.
    platform::SetDrive('C', "");
    EXPECT_EQ(platform::TranslatePath("C:\\bitmaps"), "");
}

// A folder's entries change between two look-ups: each look-up sees the folder
// as it is then, even when the folder's times do not move.
TEST_F(Files, CaseIsResolvedAgainstTheFolderAsItIsNow) {
    platform::SetDrive('C', Root.string());
    const std::string buttons = (Root / "BUTTONS").string();
    // Makes a change in the folder and then puts its access and modification times back, so those
    // times cannot give the change away. An ASSERT in here leaves just the lambda, and the test
    // goes on with its next look-up.
    const auto keepTimes = [&](auto change) {
        // The times are taken before the change, because adding or removing an entry moves the
        // folder's modification time.
        struct stat before {};
        ASSERT_EQ(::stat(buttons.c_str(), &before), 0);
        change();
        const timespec times[2] = {before.st_atim, before.st_mtim};
        ASSERT_EQ(::utimensat(AT_FDCWD, buttons.c_str(), times, 0), 0);
        ::usleep(60000);
    };
    // Stamps a little old are trusted: what is known of the folders is used.
    ::usleep(60000);
    // Both look-ups miss, so the last component stays as given. They also let the translator see
    // the folder before Play.bmp exists; an answer remembered from here would make the next check
    // fail.
    EXPECT_EQ(platform::TranslatePath("C:\\buttons\\play.bmp"), buttons + "/play.bmp");
    EXPECT_EQ(platform::TranslatePath("C:\\buttons\\pause.bmp"), buttons + "/pause.bmp");
    keepTimes([&] { Write("BUTTONS/Play.bmp", "play"); });
    EXPECT_EQ(platform::TranslatePath("C:\\buttons\\play.bmp"), buttons + "/Play.bmp");
    EXPECT_EQ(ReadAll("C:\\buttons\\PLAY.BMP"), "play");
    // An entry that comes first in byte order, then one of the exact spelling.
    keepTimes([&] { Write("BUTTONS/PLAY.bmp", "upper"); });
    // PLAY.bmp now wins over Play.bmp, since 'L' sorts before 'l' and neither is spelled exactly
    // as asked.
    EXPECT_EQ(platform::TranslatePath("C:\\buttons\\play.bmp"), buttons + "/PLAY.bmp");
    keepTimes([&] { Write("BUTTONS/play.bmp", "exact"); });
    EXPECT_EQ(platform::TranslatePath("C:\\buttons\\play.bmp"), buttons + "/play.bmp");
    // Entries that go, and a folder renamed in its parent.
    keepTimes([&] { fs::remove(Root / "BUTTONS" / "play.bmp"); fs::remove(Root / "BUTTONS" / "PLAY.bmp"); });
    // With the exact and the upper-case entries gone, the choice falls back to Play.bmp, the one
    // match left.
    EXPECT_EQ(platform::TranslatePath("C:\\buttons\\play.bmp"), buttons + "/Play.bmp");
    // This changes an entry of Root and not of the folder itself, so the look-up of the parent
    // must be fresh too. The old name then misses at the folder, and everything from there on is
    // kept as given.
    fs::rename(Root / "BUTTONS", Root / "Knoppen");
    EXPECT_EQ(platform::TranslatePath("C:\\knoppen\\play.bmp"), (Root / "Knoppen" / "Play.bmp").string());
    EXPECT_EQ(platform::TranslatePath("C:\\buttons\\play.bmp"), (Root / "buttons" / "play.bmp").string());
}

// The art folder is a link that is pointed at another folder, one whose
// times are old: a listing kept of the folder the link named before is not
// the folder now, though the new one's times say nothing happened lately.
TEST_F(Files, AFolderListingIsNotUsedOnceThePathNamesAnotherFolder) {
    fs::create_directories(Root / "one");
    fs::create_directories(Root / "two");
    Write("one/Play.bmp", "play");
    Write("two/Stop.bmp", "stop");
    fs::create_directory_symlink("one", Root / "art");
    // Both folders' stamps settle, so that what is read of them is kept.
    const auto settled = [&](const char* folder) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (;;) {
            struct stat info {};
            if (::stat((Root / folder).c_str(), &info) == 0 &&
                platform::StampSettled(platform::StampOf(info), platform::FileClockNowNs()))
                return true;
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::yield();
        }
    };
    ASSERT_TRUE(settled("one"));
    ASSERT_TRUE(settled("two"));
    platform::SetDrive('C', Root.string());
    const std::string art = (Root / "art").string();
    EXPECT_EQ(platform::TranslatePath("C:\\art\\play.bmp"), art + "/Play.bmp");
    EXPECT_EQ(platform::TranslatePath("C:\\art\\stop.bmp"), art + "/stop.bmp");
    fs::create_directory_symlink("two", Root / "art.new");
    fs::rename(Root / "art.new", Root / "art");
    EXPECT_EQ(platform::TranslatePath("C:\\art\\stop.bmp"), art + "/Stop.bmp");
    EXPECT_EQ(platform::TranslatePath("C:\\art\\play.bmp"), art + "/play.bmp");
    EXPECT_EQ(ReadAll("C:\\art\\STOP.BMP"), "stop");
}

TEST_F(Files, RelativePathsStartAtTheCurrentDirectory) {
    // No drive is set in this test: a path without a letter is resolved from the current
    // directory, and its translation stays relative.
    fs::current_path(Root);
    EXPECT_EQ(platform::TranslatePath("BITMAPS\\SUB\\play.bmp"), "Bitmaps/Sub/Play.BMP");
    EXPECT_EQ(ReadAll("BITMAPS\\sub\\PLAY.bmp"), "play");
    EXPECT_EQ(ReadAll("bitmaps\\PLAY.BMP"), "lower");
    // The "." and ".." parts must get through translation. "buttons" still has to become
    // "BUTTONS", as the system walks into that folder before ".." leads out again.
    EXPECT_EQ(ReadAll(".\\buttons\\..\\Bitmaps\\Sub\\play.bmp"), "play");
}

TEST_F(Files, ReadsWithLengthAndShortReadsAtTheEnd) {
    platform::SetDrive('X', Root.string());
    CFile file;
    CFileException error;
    ASSERT_TRUE(file.Open("x:\\buttons\\stop.bmp", CFile::modeRead | CFile::shareDenyWrite, &error));
    // The path resolves to Stop.bmp, which holds "STOP-UPPER", ten bytes. stop.BMP is as long, so
    // the text read below is what tells them apart.
    EXPECT_EQ(file.GetLength(), 10u);
    char buffer[16] = {};
    EXPECT_EQ(file.Read(buffer, 4), 4u);
    EXPECT_EQ(std::string(buffer, 4), "STOP");
    // Four of the ten bytes are gone, so a request for sixteen gives the six that are left, and
    // the next one gives 0 without an error.
    EXPECT_EQ(file.Read(buffer, 16), 6u);
    EXPECT_EQ(file.Read(buffer, 16), 0u);
    EXPECT_EQ(file.Read(nullptr, 16), 0u);
    // Reading goes on from any position counted from the start, the end included.
    EXPECT_EQ(file.SeekFromStart(5), 5);
    EXPECT_EQ(file.Read(buffer, 16), 5u);
    EXPECT_EQ(std::string(buffer, 5), "UPPER");
    EXPECT_EQ(file.SeekFromStart(10), 10);
    EXPECT_EQ(file.Read(buffer, 16), 0u);
    // After Close the object still answers: length 0, reads of 0 bytes, and -1 from a seek, which
    // cannot be mistaken for position 0.
    file.Close();
    EXPECT_EQ(file.GetLength(), 0u);
    EXPECT_EQ(file.Read(buffer, 4), 0u);
    EXPECT_EQ(file.SeekFromStart(0), -1);
    file.Close();  // closing twice is harmless
}

TEST_F(Files, OpenRefusesDirectoriesMissingFilesAndWriting) {
    platform::SetDrive('C', Root.string());
    // One object goes through all the refusals and then opens a file, so a failed Open must leave
    // it ready for another try.
    CFile file;
    CFileException error;
    // Linux lets a directory be opened for reading, so refusing one takes a check of its own. The
    // folder is named like a bitmap to show that the name does not decide.
    EXPECT_FALSE(file.Open("C:\\folder.bmp", CFile::modeRead, &error));
    EXPECT_FALSE(file.Open("C:\\bitmaps", CFile::modeRead, &error));
    EXPECT_FALSE(file.Open("C:\\missing.bmp", CFile::modeRead, &error));
    EXPECT_EQ(error.m_cause, CFileException::fileNotFound);
    EXPECT_FALSE(file.Open("Q:\\buttons\\stop.bmp", CFile::modeRead, &error));
    EXPECT_FALSE(file.Open(nullptr, CFile::modeRead, &error));
    // Only the access mode differs from the successful call at the end, so the refusal comes from
    // asking to write and not from the path.
    EXPECT_FALSE(file.Open("C:\\buttons\\stop.bmp", 0x0001 /* write */, &error));
    EXPECT_FALSE(file.Open("C:\\buttons\\stop.bmp", 0x0002 /* read and write */, &error));
    EXPECT_TRUE(file.Open("C:\\buttons\\stop.bmp", CFile::modeRead, &error));
}

// A name opened again after it was resolved without regard to case opens what
// the folders hold now: the file it led to gone, replaced by a folder, or
// outdone by the exact spelling.
TEST_F(Files, OpenAfterACaseResolutionFollowsTheFoldersAsTheyAreNow) {
    platform::SetDrive('C', Root.string());
    fs::create_directories(Root / "Art");
    Write("Art/play.bmp", "art");
    // Resolutions are remembered once the folder searched has settled.
    struct stat root {};
    ASSERT_EQ(::stat(Root.c_str(), &root), 0);
    const std::int64_t deadline = platform::FileClockNowNs() + 10 * platform::NsPerSecond;
    while (!platform::StampSettled(platform::StampOf(root), platform::FileClockNowNs()))
        ASSERT_LT(platform::FileClockNowNs(), deadline);
    struct Step {
        const char* Change;
        std::function<void()> Make;
        const char* Read;
    };
    const Step steps[] = {
        {"first open", [] {}, "art"},
        {"the same again", [] {}, "art"},
        {"the file gone", [&] { fs::remove(Root / "Art" / "play.bmp"); }, "<missing>"},
        {"a folder in its place", [&] { fs::create_directory(Root / "Art" / "play.bmp"); }, "<missing>"},
        {"a file again", [&] { fs::remove(Root / "Art" / "play.bmp"); Write("Art/play.bmp", "again"); }, "again"},
        {"the exact spelling", [&] { fs::create_directories(Root / "art"); Write("art/play.bmp", "exact"); }, "exact"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.Change);
        step.Make();
        EXPECT_EQ(ReadAll("C:\\art\\play.bmp"), step.Read);
    }
}

TEST_F(Files, StatusMarksDirectoriesSoThatADirectoryIsNeverAFile) {
    platform::SetDrive('C', Root.string());
    CFileStatus status;
    // GetStatus succeeds on a directory where Open refuses it, so a caller who wants a file has to
    // test the directory bit as well.
    ASSERT_TRUE(CFile::GetStatus("C:\\FOLDER.BMP", status));
    EXPECT_EQ(status.m_attribute & CFile::directory, CFile::directory);
    ASSERT_TRUE(CFile::GetStatus("c:\\buttons\\stop.bmp", status));
    EXPECT_EQ(status.m_attribute & CFile::directory, 0);
    EXPECT_EQ(status.m_size, 10u);
    // The full name is the resolved absolute path with the spelling on disk. It is compared with
    // the canonical form because the temp folder may itself be reached through a link.
    EXPECT_EQ(fs::path(status.m_szFullName), fs::canonical(Root / "BUTTONS" / "Stop.bmp"));
    EXPECT_FALSE(CFile::GetStatus("C:\\buttons\\none.bmp", status));
    EXPECT_FALSE(CFile::GetStatus("E:\\buttons\\stop.bmp", status));
    EXPECT_FALSE(CFile::GetStatus(nullptr, status));
}

}  // namespace
