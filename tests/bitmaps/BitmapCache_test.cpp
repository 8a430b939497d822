// What a script sees of bitmaps read again: a file or a bundle changed on disk
// between two loads is read anew, however little its size and times tell of
// the change, and every form of bitmap file loads the same pixels each time.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>

#include "BitmapTestSupport.h"
#include "bitmaps/BitmapCache.h"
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

TEST_F(BitmapCacheTest, AFileThatCanNoLongerBeReadGivesNoBitmap) {
    if (::geteuid() == 0) GTEST_SKIP() << "permissions do not hold for root";
    WriteBmp("art.bmp", Solid(4, 4, 0xFF0000));
    EXPECT_EQ(ColourOfNewButton("First", "art.bmp"), Rgb(0xFF0000));
    ASSERT_EQ(::chmod(PathOf("art.bmp").c_str(), 0), 0);
    EXPECT_EQ(ColourOfNewButton("Again", "art.bmp"), CLR_INVALID);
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
