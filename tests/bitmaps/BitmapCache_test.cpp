// What a script sees of bitmaps read again: a file or a bundle changed on disk
// between two loads is read anew, however little its size and times tell of
// the change, and every form of bitmap file loads the same pixels each time.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <thread>

#include "BitmapTestSupport.h"
#include "bitmaps/BitmapCache.h"
#include "platform/files/File.h"
#include "platform/files/FileStamp.h"
#include "platform/gdi/KeptBitmap.h"
#include "tests/support/ControlFixture.h"

namespace {

using bitmaptest::BundleBytes;
using bitmaptest::PixelOf;
using bitmaptest::Rgb;

class BitmapCacheTest : public ControlFixture {
protected:
    void SetUp() override {
        ControlFixture::SetUp();
        Ctrl->BitmapPath = TempDir;
        Ctrl->StartForm("Form");
    }
    // A button named name from bitmap; the colour of its strip's first pixel.
    COLORREF ColourOfNewButton(const std::string& name, const std::string& bitmap) {
        Ctrl->AddButton(name, "1," + bitmap + ",0,0");
        const SymbolRecord* r = Ctrl->RecordByName(name);
        return r && r->Bitmap ? PixelOf(r->Bitmap, 0, 0) : CLR_INVALID;
    }
    // Sets a file's modification time (and with it its change time to now).
    void SetModified(const std::string& name, timespec when) const {
        const timespec times[2] = {when, when};
        ASSERT_EQ(::utimensat(AT_FDCWD, PathOf(name).c_str(), times, 0), 0);
    }
    timespec ModifiedOf(const std::string& name) const {
        struct stat info {};
        EXPECT_EQ(::stat(PathOf(name).c_str(), &info), 0);
        return info.st_mtim;
    }
};

// How a file is changed between two loads; every change keeps the size.
enum class Change {
    InPlaceSameTimes,           // rewritten where it is, its times put back to the nanosecond
    InPlaceSameSecond,          // rewritten, its time moved by nanoseconds within the same second
    ReplacedByRenameSameTimes,  // a new file renamed over it, with the old times
    ToAnotherSize,              // rewritten with another size
};

// Each change is made to a file just written and to one whose stamp has had
// time to settle.
TEST_F(BitmapCacheTest, AFileChangedOnDiskBetweenTwoButtonsIsReadAnew) {
    for (const bool settled : {false, true})
    for (const Change change : {Change::InPlaceSameTimes, Change::InPlaceSameSecond,
                                Change::ReplacedByRenameSameTimes, Change::ToAnotherSize}) {
        SCOPED_TRACE(int(change) + 10 * settled);
        const std::string n = std::to_string(int(change) + 10 * settled);
        const std::string file = "art" + n + ".bmp";
        WriteBmp(file, Solid(4, 4, 0xFF0000));
        timespec was = ModifiedOf(file);
        was.tv_nsec = 100000000;
        SetModified(file, was);
        if (settled) ::usleep(60000);
        EXPECT_EQ(ColourOfNewButton("First" + n, file), Rgb(0xFF0000));
        EXPECT_EQ(ColourOfNewButton("Again" + n, file), Rgb(0xFF0000));

        switch (change) {
            case Change::InPlaceSameTimes:
                WriteBmp(file, Solid(4, 4, 0x00FF00));
                SetModified(file, was);
                break;
            case Change::InPlaceSameSecond:
                WriteBmp(file, Solid(4, 4, 0x00FF00));
                SetModified(file, timespec{was.tv_sec, was.tv_nsec + 1});
                break;
            case Change::ReplacedByRenameSameTimes:
                WriteBmp("new.bmp", Solid(4, 4, 0x00FF00));
                ASSERT_EQ(std::rename(PathOf("new.bmp").c_str(), PathOf(file).c_str()), 0);
                SetModified(file, was);
                break;
            case Change::ToAnotherSize:
                WriteBmp(file, Solid(4, 8, 0x00FF00));
                SetModified(file, was);
                break;
        }
        EXPECT_EQ(ColourOfNewButton("Changed" + n, file), Rgb(0x00FF00));
        // The buttons made before keep what they were made from.
        EXPECT_EQ(PixelOf(Ctrl->RecordByName("First" + n)->Bitmap, 0, 0), Rgb(0xFF0000));
    }
    EXPECT_TRUE(Messages.empty());
}

// Runs check as a user whom permissions bind: as it is, or, for root (whom
// they do not bind), in a child process that becomes the user nobody. The
// child's result comes back as its exit status.
bool AsUnprivilegedUser(const std::function<bool()>& check) {
    if (::geteuid() != 0) return check();
    const passwd* nobody = ::getpwnam("nobody");
    if (nobody == nullptr) {
        ADD_FAILURE() << "no user nobody to run as";
        return false;
    }
    const uid_t uid = nobody->pw_uid;
    const gid_t gid = nobody->pw_gid;
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0) {
        ADD_FAILURE() << "fork failed";
        return false;
    }
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0) ::_exit(2);
        ::_exit(check() ? 0 : 1);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child) return false;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 2) << "the child could not become nobody";
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST_F(BitmapCacheTest, AFileThatCanNoLongerBeReadGivesNoBitmap) {
    // The folder lets anyone in; the file is anyone's to read until it is not.
    ASSERT_EQ(::chmod(TempDir.c_str(), 0755), 0);
    WriteBmp("art.bmp", Solid(4, 4, 0xFF0000));
    ASSERT_EQ(::chmod(PathOf("art.bmp").c_str(), 0644), 0);
    EXPECT_EQ(ColourOfNewButton("First", "art.bmp"), Rgb(0xFF0000));
    ASSERT_EQ(::chmod(PathOf("art.bmp").c_str(), 0), 0);
    EXPECT_TRUE(AsUnprivilegedUser([this] { return ColourOfNewButton("Again", "art.bmp") == CLR_INVALID; }));
}

// What the cache serves, as a caller of FileBitmap finds out: the file is
// opened, then rewritten in place with other pixels, and only then handed
// over. A picture the cache trusts is served as it was kept, in the old
// colour; one it does not trust is read from the open file, in the new.
class CacheServingTest : public BitmapCacheTest {
protected:
    void SetUp() override {
        BitmapCacheTest::SetUp();
        // Nothing kept from earlier tests.
        bitmaps::SetBitmapCache(bitmaps::BitmapCacheUse::Off);
        bitmaps::SetBitmapCache(bitmaps::BitmapCacheUse::On);
    }

    // A picture of one colour; at 8 bits a pixel its file is a quarter of
    // what it takes decoded on a true-colour screen.
    static tessel::test::DibSpec Picture(int sidePx, std::uint32_t rgb) {
        tessel::test::DibSpec spec;
        spec.WidthPx = sidePx;
        spec.HeightPx = sidePx;
        spec.BitCount = 8;
        spec.Palette = {rgb};
        spec.Pixels.assign(std::size_t(sidePx) * std::size_t(sidePx), 0);
        return spec;
    }

    // name loaded through the cache from a file opened now; the colour of its
    // first pixel. Between the opening and the load, rewrite (if given) runs.
    COLORREF Load(const std::string& name, const std::function<void()>& rewrite = {}) {
        CFile file;
        if (!file.Open(PathOf(name).c_str(), CFile::modeRead | CFile::shareDenyWrite)) {
            ADD_FAILURE() << "cannot open " << name;
            return CLR_INVALID;
        }
        if (rewrite) rewrite();
        HDC dc = Ctrl->GetDC();
        const HBITMAP bitmap = bitmaps::FileBitmap(dc, file);
        Ctrl->ReleaseDC(dc);
        const COLORREF colour = bitmap ? PixelOf(bitmap, 0, 0) : CLR_INVALID;
        if (bitmap) DeleteObject(bitmap);
        return colour;
    }

    // Whether the cache serves name without reading it: the file is rewritten
    // in another colour (of the same size) after it was opened.
    bool Served(const std::string& name, int sidePx, std::uint32_t was) {
        const std::uint32_t other = was ^ 0xFFFFFF;
        const COLORREF got = Load(name, [&] { WriteBmp(name, Picture(sidePx, other)); });
        EXPECT_TRUE(got == Rgb(was) || got == Rgb(other)) << name;
        return got == Rgb(was);
    }

    platform::FileStamp StampOf(const std::string& name) const {
        struct stat info {};
        EXPECT_EQ(::stat(PathOf(name).c_str(), &info), 0);
        return platform::StampOf(info);
    }

    // Waits until the file's change time (which every write and every setting
    // of its times moves to now) lies far enough back to be trusted.
    bool ChangeSettles(const std::string& name) const {
        const std::int64_t changed = StampOf(name).ChangedNs;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!platform::TimeSettled(changed, platform::FileClockNowNs())) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::yield();
        }
        return true;
    }

    static timespec AtNs(std::int64_t ns) {
        return timespec{time_t(ns / platform::NsPerSecond), long(ns % platform::NsPerSecond)};
    }
};

// A file's stamp vouches for it only once both its times lie far enough
// back: 50 ms for a time with a part of a second, 3 s for a time on a whole
// second, which a file system of whole seconds may have cut from a later one.
TEST_F(CacheServingTest, AFileIsServedOnlyOnceBothItsTimesHaveSettled) {
    constexpr std::int64_t Second = platform::NsPerSecond;
    enum class Modified { FineSecondAgo, FineLongAgo, FineInTheFuture, WholeSecondJustGone, WholeSecondsAgo };
    struct Case {
        const char* Name;
        Modified When;
        bool ChangeSettled;  // waited for the change time to settle before the first load
        bool Served;
    };
    const Case cases[] = {
        {"both times a little old", Modified::FineSecondAgo, true, true},
        {"the change time just now", Modified::FineLongAgo, false, false},
        {"the modification time still to come", Modified::FineInTheFuture, true, false},
        {"a whole-second modification time under three seconds old", Modified::WholeSecondJustGone, true, false},
        {"a whole-second modification time five seconds old", Modified::WholeSecondsAgo, true, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string name = "settle" + std::to_string(n++) + ".bmp";
        bool conclusive = false;
        // A load meant to come within 50 ms of the change may come later on a
        // busy machine; it is then made again.
        for (int attempt = 0; attempt < 20 && !conclusive; ++attempt) {
            WriteBmp(name, Picture(4, 0xFF0000));
            const std::int64_t now = platform::FileClockNowNs();
            std::int64_t modified = 0;
            switch (c.When) {
                case Modified::FineSecondAgo: modified = now - Second; break;
                case Modified::FineLongAgo: modified = now - 10 * Second; break;
                case Modified::FineInTheFuture: modified = now + 10 * Second; break;
                case Modified::WholeSecondJustGone: modified = (now - Second) / Second * Second; break;
                case Modified::WholeSecondsAgo: modified = (now - 5 * Second) / Second * Second; break;
            }
            const bool whole = c.When == Modified::WholeSecondJustGone || c.When == Modified::WholeSecondsAgo;
            if (!whole && modified % Second == 0) ++modified;
            SetModified(name, AtNs(modified));
            if (c.ChangeSettled) {
                ASSERT_TRUE(ChangeSettles(name));
            }
            EXPECT_EQ(Load(name), Rgb(0xFF0000));
            conclusive = c.ChangeSettled || !platform::TimeSettled(StampOf(name).ChangedNs, platform::FileClockNowNs());
            if (conclusive) {
                EXPECT_EQ(Served(name, 4, 0xFF0000), c.Served);
            }
        }
        EXPECT_TRUE(conclusive) << "no load came within 50 ms of the change";
    }
}

// Three pictures of which two fit the cache: the one used least recently is
// let go for the third, the one used again since stays.
TEST_F(CacheServingTest, TheLeastRecentlyUsedPictureIsLetGo) {
    // Decoded, each takes 4 bytes a pixel: 36 % of the cache's room, so that
    // two fit (with their files' bytes too) and three do not.
    const int side = int(std::sqrt(double(bitmaps::MaxBitmapCacheBytes) * 0.36 / 4));
    const std::uint32_t colours[] = {0xFF0000, 0x00FF00, 0x0000FF};
    const char* names[] = {"a.bmp", "b.bmp", "c.bmp"};
    for (int i = 0; i < 3; ++i) WriteBmp(names[i], Picture(side, colours[i]));
    for (const char* name : names) ASSERT_TRUE(ChangeSettles(name));
    EXPECT_EQ(Load("a.bmp"), Rgb(colours[0]));
    EXPECT_EQ(Load("b.bmp"), Rgb(colours[1]));
    EXPECT_EQ(Load("a.bmp"), Rgb(colours[0]));  // used again: b is the older one now
    EXPECT_EQ(Load("c.bmp"), Rgb(colours[2]));
    EXPECT_TRUE(Served("a.bmp", side, colours[0]));
    EXPECT_FALSE(Served("b.bmp", side, colours[1]));
}

TEST_F(BitmapCacheTest, ABundleReplacedBetweenTwoOpensIsReadAnew) {
    const auto bundle = [](std::uint32_t rgb) {
        return BundleBytes({{"play.bmp", tessel::test::BmpFile(Solid(4, 4, rgb))}});
    };
    WriteBytes("b.res", bundle(0xFF0000));
    timespec was = ModifiedOf("b.res");
    was.tv_nsec = 100000000;
    SetModified("b.res", was);
    Ctrl->BitmapResource = "b.res";
    EXPECT_EQ(ColourOfNewButton("First", "play.bmp"), Rgb(0xFF0000));

    // The same size and times, other pixels: the next open reads the new file.
    Ctrl->ResetControl();
    WriteBytes("b.res", bundle(0x00FF00));
    SetModified("b.res", was);
    Ctrl->BitmapPath = TempDir;
    Ctrl->BitmapResource = "b.res";
    Ctrl->StartForm("Form");
    EXPECT_EQ(ColourOfNewButton("Second", "play.bmp"), Rgb(0x00FF00));

    // After OpenForm every bundle bitmap reads the file again.
    Ctrl->OpenForm("Form");
    WriteBytes("b.res", bundle(0x0000FF));
    SetModified("b.res", was);
    EXPECT_EQ(ColourOfNewButton("Third", "play.bmp"), Rgb(0x0000FF));
    EXPECT_TRUE(Messages.empty());
}

// Every pixel of a strip loaded once, loaded again from the same file, and
// loaded with the cache switched off.
TEST_F(BitmapCacheTest, EveryFormOfBitmapFileLoadsTheSamePixelsEachTime) {
    using tessel::test::DibCompression;
    using tessel::test::DibHeaderKind;
    using tessel::test::DibRowOrder;
    struct Form {
        int BitCount;
        DibHeaderKind Header;
        DibCompression Compression;
        DibRowOrder Order;
    };
    const Form forms[] = {
        {1, DibHeaderKind::Info, DibCompression::Rgb, DibRowOrder::BottomUp},
        {4, DibHeaderKind::Core, DibCompression::Rgb, DibRowOrder::BottomUp},
        {4, DibHeaderKind::Info, DibCompression::Rle4, DibRowOrder::BottomUp},
        {8, DibHeaderKind::Info, DibCompression::Rle8, DibRowOrder::BottomUp},
        {8, DibHeaderKind::V5, DibCompression::Rgb, DibRowOrder::TopDown},
        {16, DibHeaderKind::Info, DibCompression::Bitfields, DibRowOrder::BottomUp},
        {24, DibHeaderKind::Info, DibCompression::Rgb, DibRowOrder::TopDown},
        {32, DibHeaderKind::V4, DibCompression::Bitfields, DibRowOrder::BottomUp},
        {32, DibHeaderKind::Info, DibCompression::Rgb, DibRowOrder::BottomUp},
    };
    int n = 0;
    for (const Form& form : forms) {
        SCOPED_TRACE(n);
        tessel::test::DibSpec spec;
        spec.WidthPx = 13;
        spec.HeightPx = 9;
        spec.BitCount = form.BitCount;
        spec.Header = form.Header;
        spec.Compression = form.Compression;
        spec.Order = form.Order;
        const int colours = form.BitCount <= 8 ? 1 << form.BitCount : 0;
        for (int i = 0; i < colours; ++i) spec.Palette.push_back(std::uint32_t(i * 0x010305 * 7) & 0xFFFFFF);
        for (int i = 0; i < spec.WidthPx * spec.HeightPx; ++i)
            spec.Pixels.push_back(colours ? std::uint32_t(i * 7 % colours) : std::uint32_t(i * 0x0A1B2C) & 0xFFFFFF);
        const std::string file = "form" + std::to_string(n) + ".bmp";
        WriteBmp(file, spec);
        std::vector<HBITMAP> strips;
        for (const bool cached : {true, true, false}) {
            bitmaps::SetBitmapCache(cached ? bitmaps::BitmapCacheUse::On : bitmaps::BitmapCacheUse::Off);
            const std::string button = "B" + std::to_string(n) + "_" + std::to_string(strips.size());
            Ctrl->AddButton(button, "1," + file + ",0,0");
            strips.push_back(Ctrl->RecordByName(button)->Bitmap);
        }
        bitmaps::SetBitmapCache(bitmaps::BitmapCacheUse::On);
        ASSERT_TRUE(strips[0]);
        for (const HBITMAP strip : strips) {
            ASSERT_EQ(BitmapSize(strip).cx, 13);
            ASSERT_EQ(BitmapSize(strip).cy, 9);
            for (int y = 0; y < 9; ++y)
                for (int x = 0; x < 13; ++x) ASSERT_EQ(PixelOf(strip, x, y), PixelOf(strips[0], x, y)) << x << "," << y;
        }
        ++n;
    }
    EXPECT_TRUE(Messages.empty());
}

// The pictures kept: each found by its file, the least recently used let go
// first when a new one would pass the bound, and each counting its own records
// as well as its pixels.
TEST_F(BitmapCacheTest, TheLeastRecentlyUsedPictureGoesFirstAndEveryPictureCountsItsRecords) {
    bitmaps::SetBitmapCache(bitmaps::BitmapCacheUse::Off);
    bitmaps::SetBitmapCache(bitmaps::BitmapCacheUse::On);
    const platform::gdi::KeptPictures& cache = platform::gdi::ProcessKeptPictures();
    auto kept = [&](const std::string& name) {
        struct stat info {};
        EXPECT_EQ(::stat(PathOf(name).c_str(), &info), 0);
        return cache.ByFile.count(platform::gdi::FileIdentity{std::uint64_t(info.st_dev), std::uint64_t(info.st_ino)}) != 0;
    };
    // Pictures of 1 MiB: the bound holds 23 of them with their records, not 24.
    const std::size_t megabyte = std::size_t(1) << 20;
    for (int i = 0; i < 24; ++i) WriteBmp("m" + std::to_string(i) + ".bmp", Solid(512, 512, 0x010101u * std::uint32_t(i)));
    // Once their stamps have settled, only the pixels are kept, not the bytes.
    struct stat last {};
    ASSERT_EQ(::stat(PathOf("m23.bmp").c_str(), &last), 0);
    const platform::FileStamp stamp = platform::StampOf(last);
    const std::int64_t deadline = platform::FileClockNowNs() + 10 * platform::NsPerSecond;
    while (!platform::StampSettled(stamp, platform::FileClockNowNs())) ASSERT_LT(platform::FileClockNowNs(), deadline);
    for (int i = 0; i < 23; ++i) ColourOfNewButton("M" + std::to_string(i), "m" + std::to_string(i) + ".bmp");
    ASSERT_EQ(cache.Pictures.size(), 23u);
    std::size_t counted = 0;
    for (const auto& picture : cache.Pictures) {
        EXPECT_GT(platform::gdi::KeptPictureBytes(*picture), megabyte + sizeof(platform::gdi::KeptPicture));
        counted += platform::gdi::KeptPictureBytes(*picture);
    }
    EXPECT_EQ(cache.Bytes, counted);
    // m0 used again, so m1 is the least recently used when m23 comes.
    EXPECT_EQ(ColourOfNewButton("Again", "m0.bmp"), Rgb(0x000000));
    EXPECT_EQ(ColourOfNewButton("M23", "m23.bmp"), Rgb(0x171717));
    EXPECT_TRUE(kept("m0.bmp"));
    EXPECT_FALSE(kept("m1.bmp"));
    EXPECT_TRUE(kept("m2.bmp"));
    EXPECT_TRUE(kept("m23.bmp"));
    EXPECT_LE(cache.Bytes, bitmaps::MaxBitmapCacheBytes);
    // Each button holds its pixels still, the one let go included.
    EXPECT_EQ(PixelOf(Ctrl->RecordByName("M1")->Bitmap, 0, 0), Rgb(0x010101));
}

}  // namespace
