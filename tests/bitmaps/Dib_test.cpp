/*
 * Checks the path from the bytes of a device-independent bitmap to a bitmap the control can draw.
 * A DibSpec is packed into bytes, which are measured directly, copied into a global block for
 * DibToBitmap, or written as a .bmp for ReadDibFile and LoadBitmapFile. Damaged input is made by
 * cutting or overwriting those bytes, and has to end in a null or false result. The last tests
 * follow the control's CustomColorPalette and DibPalette across loads, where the display's depth
 * and the order of the files decide the outcome.
 */
#include "bitmaps/Dib.h"

#include <gtest/gtest.h>

#include "bitmaps/GlobalBlock.h"
#include "BitmapTestSupport.h"
#include "platform/files/File.h"
#include "tests/support/ControlFixture.h"

namespace {

using bitmaptest::PixelOf;
using bitmaptest::Rgb;
using tessel::test::DibCompression;
using tessel::test::DibSpec;
namespace tt = tessel::test;

// Returns a block the caller must own, which the tests do through OwnedGlobal. GHND makes it
// zero-filled. If the allocation fails or there are no bytes, the copy is skipped and the handle
// is returned as it is.
HGLOBAL BlockOf(const std::vector<std::uint8_t>& bytes) {
    HGLOBAL block = GlobalAlloc(GHND, bytes.size());
    GlobalLockGuard lock(block);
    if (lock.Data() && !bytes.empty()) std::memcpy(lock.Data(), bytes.data(), bytes.size());
    return block;
}

class DibTest : public ControlFixture {
protected:
    // A 2 x 2 picture: red, green / blue, white.
    static DibSpec Quad(int bitCount, tt::DibHeaderKind header) {
        DibSpec s;
        s.WidthPx = 2;
        s.HeightPx = 2;
        s.BitCount = bitCount;
        s.Header = header;
        // Up to 8 bits the pixels are indices into the palette; above that they are the colours
        // themselves. Both branches describe the same picture.
        if (bitCount <= 8) {
            s.Palette = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
            s.Pixels = {0, 1, 2, 3};
        } else {
            s.Pixels = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
        }
        return s;
    }

    // The block's owner goes out of scope on return, so the bitmap must not depend on the block's
    // memory. The caller has to delete the bitmap.
    HBITMAP Convert(const std::vector<std::uint8_t>& dib) {
        OwnedGlobal block(BlockOf(dib));
        HDC dc = Ctrl->GetDC();
        const HBITMAP b = DibToBitmap(dc, block.Get());
        Ctrl->ReleaseDC(dc);
        return b;
    }

    // Takes over the bitmap and deletes it, so callers must not use it afterwards. A null bitmap
    // ends this helper alone, as ASSERT returns from the function it stands in; a calling loop
    // goes on to its next case.
    void ExpectQuad(HBITMAP b, const std::string& what) {
        ASSERT_TRUE(b) << what;
        EXPECT_EQ(BitmapSize(b), (SIZE{2, 2})) << what;
        EXPECT_EQ(PixelOf(b, 0, 0), Rgb(0xFF0000)) << what;
        EXPECT_EQ(PixelOf(b, 1, 0), Rgb(0x00FF00)) << what;
        EXPECT_EQ(PixelOf(b, 0, 1), Rgb(0x0000FF)) << what;
        EXPECT_EQ(PixelOf(b, 1, 1), Rgb(0xFFFFFF)) << what;
        DeleteObject(b);
    }
};

TEST_F(DibTest, EveryHeaderKindConvertsToTheSamePicture) {
    // 108- and 124-byte headers, as today's editors write them, are info headers.
    for (tt::DibHeaderKind header : {tt::DibHeaderKind::Core, tt::DibHeaderKind::Info, tt::DibHeaderKind::V4,
                                     tt::DibHeaderKind::V5})
        for (int bits : {1, 4, 8, 24, 32}) {
            if (bits == 1) continue;  // four colours need two bits at least
            ExpectQuad(Convert(tt::PackedDib(Quad(bits, header))),
                       "header " + std::to_string(int(header)) + ", " + std::to_string(bits) + " bits");
        }
}

TEST_F(DibTest, BitfieldMasksAfterAPlainInfoHeaderAreSteppedOver) {
    // The picture's channels are all 0 or 255, so the fewer bits per channel of a 16-bit pixel
    // lose nothing and the exact comparison still holds.
    DibSpec s = Quad(16, tt::DibHeaderKind::Info);
    s.Compression = DibCompression::Bitfields;
    const std::vector<std::uint8_t> dib = tt::PackedDib(s);
    // Three 4-byte masks lie between the header and the bits, and 16 bits bring no colour table,
    // so the bits start at 52. Starting at 40 would read the masks as pixels.
    EXPECT_EQ(DibBitsOffset(dib.data()), 40u + 12u);
    ExpectQuad(Convert(dib), "16-bit bitfields");
    s.BitCount = 32;
    s.Compression = DibCompression::Bitfields;
    ExpectQuad(Convert(tt::PackedDib(s)), "32-bit bitfields");
    s.Header = tt::DibHeaderKind::V5;  // the masks are inside the larger header
    EXPECT_EQ(DibBitsOffset(tt::PackedDib(s).data()), 124u);
}

TEST_F(DibTest, ColourArithmetic) {
    struct Case {
        tt::DibHeaderKind Header;
        int Bits;
        std::uint32_t Used;
        WORD Count;
        DWORD TableBytes;
    };
    // With Used at 0, depths up to 8 bits have 2^bits colours and deeper ones none; any other
    // value is taken as the count, even at 24 bits. An entry has 4 bytes after an info header and
    // 3 after a core header: 5 colours make 20 bytes, 16 core colours 48.
    const Case cases[] = {
        {tt::DibHeaderKind::Info, 1, 0, 2, 8},     {tt::DibHeaderKind::Info, 4, 0, 16, 64},
        {tt::DibHeaderKind::Info, 8, 0, 256, 1024}, {tt::DibHeaderKind::Info, 8, 5, 5, 20},
        {tt::DibHeaderKind::Info, 24, 0, 0, 0},    {tt::DibHeaderKind::Info, 24, 3, 3, 12},
        {tt::DibHeaderKind::Core, 8, 0, 256, 768}, {tt::DibHeaderKind::Core, 4, 0, 16, 48},
        {tt::DibHeaderKind::V5, 8, 0, 256, 1024},  {tt::DibHeaderKind::Info, 16, 0, 0, 0},
    };
    for (const Case& c : cases) {
        DibSpec s;
        s.Header = c.Header;
        s.BitCount = c.Bits;
        s.ColorsUsed = c.Used;
        const std::vector<std::uint8_t> dib = tt::PackedDib(s);
        EXPECT_EQ(DibColorCount(dib.data()), c.Count) << c.Bits << " bits, used " << c.Used;
        EXPECT_EQ(DibColorTableSize(dib.data()), c.TableBytes) << c.Bits << " bits, used " << c.Used;
        // The helper's enumerators have the header's size in bytes as their value. For a core
        // header at 8 bits the bits start at 12 + 768 = 780.
        EXPECT_EQ(DibBits(dib.data()), dib.data() + std::uint32_t(c.Header) + c.TableBytes);
    }
}

TEST_F(DibTest, UnknownHeaderSizesAreRefused) {
    for (std::uint32_t size : {0u, 4u, 16u, 39u}) {
        std::vector<std::uint8_t> dib = tt::PackedDib(Quad(24, tt::DibHeaderKind::Info));
        // The first four bytes hold the header's own size. All else stays valid, so the refusal
        // can be due to that field alone.
        std::memcpy(dib.data(), &size, 4);
        EXPECT_FALSE(DibLayoutFits(dib.data(), dib.size())) << size;
        EXPECT_FALSE(Convert(dib)) << size;
    }
    // This DibHeaderKind is the classification under test, separate from the enum of the same name
    // in tt that tells the helper what to write. Sizes 52 and 56 count as info headers too.
    for (std::uint32_t size : {40u, 52u, 56u, 108u, 124u}) EXPECT_EQ(DibKindOf(size), DibHeaderKind::Info) << size;
    EXPECT_EQ(DibKindOf(12), DibHeaderKind::Core);
}

TEST_F(DibTest, ADibThatDoesNotFitItsBlockIsRefused) {
    // The whole is 40 bytes of header, 256 * 4 of colour table and two rows padded to 4 bytes,
    // 1072 in all. Keeping 2 bytes cuts even the size field.
    const std::vector<std::uint8_t> whole = tt::PackedDib(Quad(8, tt::DibHeaderKind::Info));
    // Cut inside the header, inside the colour table, inside the bits.
    for (std::size_t keep : {std::size_t(2), std::size_t(20), std::size_t(40 + 100), whole.size() - 1}) {
        const std::vector<std::uint8_t> cut(whole.begin(), whole.begin() + std::ptrdiff_t(keep));
        EXPECT_FALSE(DibLayoutFits(cut.data(), cut.size())) << keep;
        // The last cut needs the block to report its exact size: rounding 1071 up would hide the
        // missing byte.
        EXPECT_FALSE(Convert(cut)) << keep;
    }
    EXPECT_TRUE(DibLayoutFits(whole.data(), whole.size()));

    // A header that claims a huge picture over a few bytes of bits.
    DibSpec huge = Quad(24, tt::DibHeaderKind::Info);
    std::vector<std::uint8_t> dib = tt::PackedDib(huge);
    // A row takes 90000 bytes and the picture 2.7 billion, which is past the range of a signed
    // 32-bit number. Width and height are at offsets 4 and 8.
    const std::int32_t side = 30000;
    std::memcpy(dib.data() + 4, &side, 4);
    std::memcpy(dib.data() + 8, &side, 4);
    EXPECT_FALSE(Convert(dib));
    // Sides so large that the size of the bits passes 64 bits: still refused, not wrapped.
    dib = tt::PackedDib(Quad(32, tt::DibHeaderKind::Info));
    // At 4 bytes a pixel this comes to 2^64 - 2^34 + 4 bytes, more than a signed 64-bit number
    // holds; counted in bits it passes an unsigned one as well.
    const std::int32_t widest = INT32_MAX;
    std::memcpy(dib.data() + 4, &widest, 4);
    std::memcpy(dib.data() + 8, &widest, 4);
    EXPECT_FALSE(DibLayoutFits(dib.data(), dib.size()));
    EXPECT_FALSE(Convert(dib));
    HDC dc = Ctrl->GetDC();
    EXPECT_FALSE(DibToBitmap(dc, nullptr));
    Ctrl->ReleaseDC(dc);
}

TEST_F(DibTest, ReadDibFileTakesWhatFollowsTheFileHeader) {
    const DibSpec s = Quad(24, tt::DibHeaderKind::Info);
    WriteBmp("q.bmp", s);
    CFile file;
    ASSERT_TRUE(file.Open(PathOf("q.bmp").c_str(), CFile::modeRead | CFile::shareDenyWrite));
    OwnedGlobal dib(ReadDibFile(file));
    ASSERT_TRUE(dib.Get());
    const std::vector<std::uint8_t> expected = tt::PackedDib(s);
    // Declared after the block's owner, the guard is destroyed first, before the owner lets go of
    // the block.
    GlobalLockGuard lock(dib.Get());
    ASSERT_EQ(lock.Bytes(), expected.size());
    EXPECT_EQ(std::memcmp(lock.Data(), expected.data(), expected.size()), 0);
}

TEST_F(DibTest, ReadDibFileRefusesWhatIsNoBitmapFile) {
    std::vector<std::uint8_t> notBm = tt::BmpFile(Quad(24, tt::DibHeaderKind::Info));
    notBm[0] = 'X';
    // An empty file, one with the right signature that ends inside the 14-byte file header, and a
    // complete one with a wrong signature.
    const std::vector<std::uint8_t> cases[] = {{}, {'B', 'M', 0, 0}, notBm};
    int i = 0;
    for (const std::vector<std::uint8_t>& bytes : cases) {
        const std::string name = "bad" + std::to_string(i++) + ".bmp";
        WriteBytes(name, bytes);
        CFile file;
        ASSERT_TRUE(file.Open(PathOf(name).c_str(), CFile::modeRead | CFile::shareDenyWrite));
        EXPECT_FALSE(ReadDibFile(file)) << name;
    }
}

TEST_F(DibTest, FileExistsIsFalseForDirectoriesAndMissingFiles) {
    WriteBmp("f.bmp", Solid(1, 1));
    std::filesystem::create_directories(PathOf("dir.bmp"));
    EXPECT_TRUE(FileExists(PathOf("f.bmp")));
    EXPECT_TRUE(FileExists(PathOf("F.BMP")));  // found without regard to case
    EXPECT_FALSE(FileExists(PathOf("dir.bmp")));
    EXPECT_FALSE(FileExists(PathOf("none.bmp")));
    EXPECT_FALSE(FileExists("Q:\\unmapped.bmp"));
}

TEST_F(DibTest, LoadBitmapFileGivesNullForFilesThatDoNotConvert) {
    WriteBmp("ok.bmp", Quad(8, tt::DibHeaderKind::Core));
    std::vector<std::uint8_t> cut = tt::BmpFile(Quad(8, tt::DibHeaderKind::Info));
    // Rows are 4 bytes long here, so losing 3 leaves the header and colour table whole and just
    // the last row short.
    cut.erase(cut.end() - 3, cut.end());
    WriteBytes("cut.bmp", cut);
    HDC dc = Ctrl->GetDC();
    ExpectQuad(Ctrl->LoadBitmapFile(dc, PathOf("ok.bmp")), "core file");
    EXPECT_FALSE(Ctrl->LoadBitmapFile(dc, PathOf("cut.bmp")));
    EXPECT_FALSE(Ctrl->LoadBitmapFile(dc, PathOf("missing.bmp")));
    Ctrl->ReleaseDC(dc);
}

TEST_F(DibTest, PaletteFromDibTakesTheColourTable) {
    OwnedGlobal block(BlockOf(tt::PackedDib(Quad(8, tt::DibHeaderKind::Info))));
    CPalette palette;
    ASSERT_TRUE(PaletteFromDib(block.Get(), &palette));
    PALETTEENTRY entries[4] = {};
    // Four entries are read because the picture sets four colours. Checking red and blue in
    // separate entries would reveal swapped channels.
    ASSERT_EQ(palette.GetPaletteEntries(0, 4, entries), 4u);
    EXPECT_EQ(entries[0].peRed, 0xFF);
    EXPECT_EQ(entries[1].peGreen, 0xFF);
    EXPECT_EQ(entries[2].peBlue, 0xFF);

    OwnedGlobal trueColour(BlockOf(tt::PackedDib(Quad(24, tt::DibHeaderKind::Info))));
    CPalette none;
    EXPECT_FALSE(PaletteFromDib(trueColour.Get(), &none));
    EXPECT_FALSE(PaletteFromDib(nullptr, &none));
    // A table that runs past the block makes no palette.
    std::vector<std::uint8_t> cut = tt::PackedDib(Quad(8, tt::DibHeaderKind::Info));
    // Ten bytes hold two and a half of the table's 256 entries.
    cut.resize(40 + 10);
    OwnedGlobal cutBlock(BlockOf(cut));
    EXPECT_FALSE(PaletteFromDib(cutBlock.Get(), &none));
}

// Repeats the fixture on an 8-bit display, where the control can keep a palette; the plain DibTest
// display is true colour.
class PaletteDisplayTest : public DibTest {
protected:
    platform::DisplaySettings Display() const override {
        platform::DisplaySettings d;
        d.BitsPerPixel = 8;
        return d;
    }
};

TEST_F(PaletteDisplayTest, TheFirstColourTableBuildsTheDibPalette) {
    WriteBmp("true.bmp", Quad(24, tt::DibHeaderKind::Info));
    WriteBmp("eight.bmp", Quad(8, tt::DibHeaderKind::Info));
    Ctrl->CustomColorPalette = TRUE;
    HDC dc = Ctrl->GetDC();
    // A file without a colour table leaves the wish standing, so the palette comes from the next
    // file that has one.
    const HBITMAP first = Ctrl->LoadBitmapFile(dc, PathOf("true.bmp"));
    EXPECT_TRUE(first);
    EXPECT_EQ(Ctrl->DibPalette, nullptr);  // no colour table, no palette
    const HBITMAP second = Ctrl->LoadBitmapFile(dc, PathOf("eight.bmp"));
    EXPECT_TRUE(second);
    ASSERT_NE(Ctrl->DibPalette, nullptr);
    CPalette* built = Ctrl->DibPalette;
    DeleteObject(Ctrl->LoadBitmapFile(dc, PathOf("eight.bmp")));
    EXPECT_EQ(Ctrl->DibPalette, built);  // reused, not rebuilt
    EXPECT_TRUE(Ctrl->CustomColorPalette);
    Ctrl->ReleaseDC(dc);
    DeleteObject(first);
    DeleteObject(second);
}

TEST_F(PaletteDisplayTest, WithoutTheWishNoPaletteIsBuilt) {
    WriteBmp("eight.bmp", Quad(8, tt::DibHeaderKind::Info));
    HDC dc = Ctrl->GetDC();
    DeleteObject(Ctrl->LoadBitmapFile(dc, PathOf("eight.bmp")));
    Ctrl->ReleaseDC(dc);
    EXPECT_EQ(Ctrl->DibPalette, nullptr);
}

TEST_F(DibTest, OnATrueColourDisplayTheWishIsDropped) {
    WriteBmp("eight.bmp", Quad(8, tt::DibHeaderKind::Info));
    // The load itself resets this flag on such a display, so a host that reads it afterwards finds
    // FALSE.
    Ctrl->CustomColorPalette = TRUE;
    HDC dc = Ctrl->GetDC();
    DeleteObject(Ctrl->LoadBitmapFile(dc, PathOf("eight.bmp")));
    Ctrl->ReleaseDC(dc);
    EXPECT_FALSE(Ctrl->CustomColorPalette);
    EXPECT_EQ(Ctrl->DibPalette, nullptr);
}

}  // namespace
