// Where a ".bmp" file's bits start, and the pixel budget of a bitmap read from
// a file: through the control's reader (LoadBitmapFile) and the bundle.
#include <gtest/gtest.h>

#include <cstring>

#include "BitmapTestSupport.h"
#include "bitmaps/Dib.h"
#include "platform/gdi/Dib.h"
#include "tests/support/ControlFixture.h"

namespace {

using bitmaptest::PixelOf;
using bitmaptest::Rgb;
namespace tt = tessel::test;

// A 2 x 2 picture with a 4-entry table: red, green / blue, white.
tt::DibSpec Quad() {
    tt::DibSpec s;
    s.WidthPx = 2;
    s.HeightPx = 2;
    s.BitCount = 8;
    s.ColorsUsed = 4;
    s.Palette = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
    s.Pixels = {0, 1, 2, 3};
    return s;
}

void SetBitsOffset(std::vector<std::uint8_t>& file, std::uint32_t offset) { std::memcpy(&file[10], &offset, 4); }

// The file with gap bytes of junk put between the table and the bits, and the
// file header's offset set to where the bits now are.
std::vector<std::uint8_t> WithGap(const std::vector<std::uint8_t>& file, std::size_t gap) {
    std::uint32_t offset = 0;
    std::memcpy(&offset, &file[10], 4);
    std::vector<std::uint8_t> out(file.begin(), file.begin() + offset);
    out.insert(out.end(), gap, 0x77);  // index 0x77 lies outside the table
    out.insert(out.end(), file.begin() + offset, file.end());
    SetBitsOffset(out, std::uint32_t(offset + gap));
    return out;
}

class BitsOffsetTest : public ControlFixture {
protected:
    // The four pixels of the bitmap the control loads from bytes, or none.
    std::vector<COLORREF> Load(const std::vector<std::uint8_t>& bytes) {
        WriteBytes("p.bmp", bytes);
        HDC dc = Ctrl->GetDC();
        const HBITMAP b = Ctrl->LoadBitmapFile(dc, PathOf("p.bmp"));
        Ctrl->ReleaseDC(dc);
        if (!b) return {};
        std::vector<COLORREF> pixels = {PixelOf(b, 0, 0), PixelOf(b, 1, 0), PixelOf(b, 0, 1), PixelOf(b, 1, 1)};
        DeleteObject(b);
        return pixels;
    }
    const std::vector<COLORREF> Expected = {Rgb(0xFF0000), Rgb(0x00FF00), Rgb(0x0000FF), Rgb(0xFFFFFF)};
};

}  // namespace

TEST_F(BitsOffsetTest, AnOffsetPastTheTableIsHonoured) {
    const std::vector<std::uint8_t> plain = tt::BmpFile(Quad());
    for (std::size_t gap : {2u, 4u, 16u, 100u}) EXPECT_EQ(Load(WithGap(plain, gap)), Expected) << gap;
    // A run-length file with a gap, too.
    tt::DibSpec rle = Quad();
    rle.Compression = tt::DibCompression::Rle8;
    EXPECT_EQ(Load(WithGap(tt::BmpFile(rle), 6)), Expected);
}

TEST_F(BitsOffsetTest, OffsetsThatOldWritersLeaveAreIgnored) {
    const std::vector<std::uint8_t> plain = tt::BmpFile(Quad());
    const std::uint32_t tableEnd = 14 + 40 + 4 * 4;
    struct Case {
        const char* Name;
        std::uint32_t Offset;
    };
    const Case cases[] = {
        {"zero", 0},
        {"inside the file header", 6},
        {"inside the info header", 30},
        {"inside the colour table", tableEnd - 4},
        {"right after the table", tableEnd},
        {"past the end", std::uint32_t(plain.size() + 10)},
        {"at the end", std::uint32_t(plain.size())},
        {"leaving too little room for the rows", std::uint32_t(plain.size() - 2)},
        {"far out", 0xFFFFFFF0u},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> file = plain;
        SetBitsOffset(file, c.Offset);
        EXPECT_EQ(Load(file), Expected) << c.Name;
    }
}

TEST_F(BitsOffsetTest, ABundleEntryWithAGapIsReadWhereItsHeaderSays) {
    const std::vector<std::uint8_t> entry = WithGap(tt::BmpFile(Quad()), 8);
    WriteBytes("b.res", bitmaptest::BundleBytes({{"q.bmp", entry}}));
    Ctrl->BitmapResource = PathOf("b.res");
    ASSERT_TRUE(Ctrl->NamedBitmapExists("q.bmp"));
    HDC dc = Ctrl->GetDC();
    const HBITMAP b = Ctrl->LoadNamedBitmap(dc, "q.bmp");
    Ctrl->ReleaseDC(dc);
    ASSERT_TRUE(b);
    EXPECT_EQ(PixelOf(b, 0, 0), Rgb(0xFF0000));
    EXPECT_EQ(PixelOf(b, 1, 1), Rgb(0xFFFFFF));
    DeleteObject(b);
}

TEST_F(BitsOffsetTest, ABitmapOverThePixelBudgetIsRefusedFromItsHeader) {
    // A few bytes of run-length data declaring 8197 x 6915 pixels.
    tt::DibSpec huge;
    huge.WidthPx = 8197;
    huge.HeightPx = 6915;
    huge.BitCount = 8;
    huge.Compression = tt::DibCompression::Rle8;
    huge.Palette = {0x000000, 0xFFFFFF};
    huge.EncodedBits = std::vector<std::uint8_t>{2, 1, 0, 1};
    const std::vector<std::uint8_t> file = tt::BmpFile(huge);
    ASSERT_LT(file.size(), 2000u);
    WriteBytes("huge.bmp", file);
    HDC dc = Ctrl->GetDC();
    EXPECT_EQ(Ctrl->LoadBitmapFile(dc, PathOf("huge.bmp")), HBITMAP());

    // The budget itself: 2^25 pixels pass, one row more does not.
    for (const auto& [heightPx, loads] : {std::pair{4096, true}, std::pair{4097, false}}) {
        tt::DibSpec edge = huge;
        edge.WidthPx = 8192;
        edge.HeightPx = heightPx;
        WriteBytes("edge.bmp", tt::BmpFile(edge));
        const HBITMAP b = Ctrl->LoadBitmapFile(dc, PathOf("edge.bmp"));
        EXPECT_EQ(b != HBITMAP(), loads) << heightPx;
        if (b) DeleteObject(b);
    }
    Ctrl->ReleaseDC(dc);
    EXPECT_EQ(platform::gdi::MaxDibPixels, std::int64_t(8192) * 4096);
}

TEST_F(BitsOffsetTest, ARunPastItsBitmapIsRefused) {
    tt::DibSpec rle = Quad();
    rle.Compression = tt::DibCompression::Rle8;
    // A run of 3 pixels in a row of 2, then rows below the last one.
    for (const std::vector<std::uint8_t>& bits :
         {std::vector<std::uint8_t>{3, 1, 0, 1}, std::vector<std::uint8_t>{0, 0, 0, 0, 0, 0, 2, 1, 0, 1}}) {
        rle.EncodedBits = bits;
        EXPECT_EQ(Load(tt::BmpFile(rle)), std::vector<COLORREF>{});
    }
}
