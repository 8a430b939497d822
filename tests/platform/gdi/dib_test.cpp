// DIB conversion: every depth, header kind, compression and row order, the
// refusal of malformed blocks, and colour mapping on an 8-bit display.
#include <gtest/gtest.h>

#include "../../support/DibWriter.h"
#include "GdiTestSupport.h"
#include "platform/gdi/Raster.h"

using namespace tessel::test;

namespace {

// A 5 x 3 picture of palette indices that exercises runs and literals.
const std::vector<std::uint32_t> Indices = {0, 1, 2, 3, 3,  //
                                            3, 3, 3, 1, 0,  //
                                            2, 0, 1, 2, 1};
// Entries are written 0xRRGGBB, and their number covers the highest index used in Indices, which
// is 3.
const std::vector<std::uint32_t> Colors4 = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};

// Colours exactly representable in 5 bits a channel.
const std::vector<std::uint32_t> Direct = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x000000,
                                           0xFFFF00, 0x00FFFF, 0xFF00FF, 0x000000, 0xFFFFFF,
                                           0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF, 0xFF00FF};

// COLORREF keeps red in its low byte, so the channels have to change places: 0xFF0000 in a spec
// becomes 0x0000FF, which is what GetPixel reports for red. Comparing the raw spec value would
// fail for red and blue.
COLORREF ToColorRef(std::uint32_t rgb) { return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

// One combination to convert. SpecFor turns it into a picture and Name into the label that
// failures print.
struct Case {
    int BitCount;
    DibHeaderKind Header;
    DibCompression Compression;
    DibRowOrder Order;
};

std::string Name(const Case& c) {
    return std::to_string(c.BitCount) + "bpp header " + std::to_string(int(c.Header)) + " compression " +
           std::to_string(int(c.Compression)) + (c.Order == DibRowOrder::TopDown ? " top-down" : " bottom-up");
}

// Depths up to 8 bits get palette indices, deeper ones get colours directly. ExpectPicture reads
// the same spec, so whatever is put in here is also the expected result.
DibSpec SpecFor(const Case& c) {
    DibSpec s;
    s.WidthPx = 5;
    s.HeightPx = 3;
    s.BitCount = c.BitCount;
    s.Header = c.Header;
    s.Compression = c.Compression;
    s.Order = c.Order;
    if (c.BitCount <= 8) {
        s.Palette = Colors4;
        s.Pixels = Indices;
        // A one-bit pixel holds only 0 or 1, so index 2 becomes 0 and 3 becomes 1. The masking is
        // done in the spec itself, which keeps the expected picture in step with the encoded one.
        if (c.BitCount == 1)
            for (auto& p : s.Pixels) p &= 1;
    } else {
        s.Pixels = Direct;
    }
    return s;
}

// Builds only the combinations the format allows, 60 in all: 7 uncompressed ones at each of the
// six depths, 6 more with bitfields at both 16 and 32 bits, and 3 run-length ones at both 4 and 8
// bits.
std::vector<Case> AllCases() {
    std::vector<Case> cases;
    for (int bits : {1, 4, 8, 16, 24, 32})
        for (DibHeaderKind h : {DibHeaderKind::Core, DibHeaderKind::Info, DibHeaderKind::V4, DibHeaderKind::V5})
            for (DibRowOrder o : {DibRowOrder::BottomUp, DibRowOrder::TopDown}) {
                // A core header stores its height unsigned, so it can't use a negative height to
                // mean top-down.
                if (h == DibHeaderKind::Core && o == DibRowOrder::TopDown) continue;
                cases.push_back({bits, h, DibCompression::Rgb, o});
                // A core header has no compression field either, so the uncompressed case is its
                // only one.
                if (h == DibHeaderKind::Core) continue;
                if (bits == 16 || bits == 32) cases.push_back({bits, h, DibCompression::Bitfields, o});
                // Run-length data is defined for bottom-up bitmaps only; the top-down form belongs
                // with the refused blocks in MalformedBlocksAreRefused.
                if (o == DibRowOrder::BottomUp && bits == 8) cases.push_back({bits, h, DibCompression::Rle8, o});
                if (o == DibRowOrder::BottomUp && bits == 4) cases.push_back({bits, h, DibCompression::Rle4, o});
            }
    return cases;
}

// Checks size and every pixel through a device context. A failed ASSERT here leaves only this
// helper, so the calling test carries on with its next case and still reaches its own last lines.
void ExpectPicture(HBITMAP b, const DibSpec& s, const std::string& name) {
    ASSERT_TRUE(b) << name;
    MemoryBitmap m(b);
    BITMAP info;
    GetObject(b, sizeof info, &info);
    EXPECT_EQ(info.bmWidth, s.WidthPx) << name;
    EXPECT_EQ(info.bmHeight, s.HeightPx) << name;
    for (int y = 0; y < s.HeightPx; ++y)
        for (int x = 0; x < s.WidthPx; ++x) {
            // Spec pixels run from the top row down, whatever order the block stores them in. With
            // width 5, x 2 and y 2 give position 12, where Indices holds 1 and Colors4 gives red.
            const std::uint32_t p = s.Pixels[std::size_t(y) * s.WidthPx + x];
            const COLORREF expected = ToColorRef(s.BitCount <= 8 ? s.Palette[p] : p);
            EXPECT_EQ(GetPixel(m.Dc, x, y), expected) << name << " at " << x << "," << y;
        }
}

}  // namespace

TEST(Dib, EveryDepthHeaderCompressionAndRowOrder) {
    // The mode isn't tied to a bitmap or context: it stays in force for later calls until set
    // again, hence the reset to Enabled after the loop.
    for (platform::gdi::FastPaths mode : {platform::gdi::FastPaths::Enabled, platform::gdi::FastPaths::Disabled}) {
        platform::gdi::SetFastPaths(mode);
        for (const Case& c : AllCases()) {
            const DibSpec s = SpecFor(c);
            const std::vector<std::uint8_t> bytes = PackedDib(s);
            ExpectPicture(CreateDIBitmapFromPacked(nullptr, bytes.data(), bytes.size()), s, Name(c));

            // The platform's call, on a global block as the control passes it.
            GlobalDib block(bytes);
            // The cast is used for all header kinds, including the shorter core header. Its
            // leading size field is what tells them apart, so other fields mustn't be read through
            // this pointer before that.
            const auto* header = reinterpret_cast<const BITMAPINFOHEADER*>(block.Data);
            // The bits start where the file header's bfOffBits says, less the file header.
            std::uint32_t off;
            // Offset 10 isn't a multiple of four, so the value is copied out and not read through
            // a pointer. The temporary file vector lives until the end of this statement, long
            // enough for the copy.
            std::memcpy(&off, BmpFile(s).data() + 10, 4);
            // The BMP file header is 14 bytes. With a 40-byte info header and no table, an offset
            // of 54 in the file becomes 40 in the packed block.
            off -= 14;
            HDC screen = CreateCompatibleDC(nullptr);
            ExpectPicture(CreateDIBitmap(screen, header, CBM_INIT, block.Data + off,
                                         reinterpret_cast<const BITMAPINFO*>(header), DIB_RGB_COLORS),
                          s, Name(c) + " via CreateDIBitmap");
            DeleteDC(screen);
        }
    }
    platform::gdi::SetFastPaths(platform::gdi::FastPaths::Enabled);
}

// Each mode is compared with the spec and not with the other mode, so an error common to both
// would still show. Width 37 brings in row padding: 37 bytes pad to 40 at 8 bits, 111 to 112 at 24
// bits, while 148 at 32 bits need none.
TEST(Dib, LargerPicturesMatchBetweenFastAndGeneralPaths) {
    DibSpec s;
    s.WidthPx = 37;
    s.HeightPx = 9;
    for (int bits : {8, 24, 32}) {
        s.BitCount = bits;
        // The spec is reused across depths and filled by appending. Without clearing, the 24-bit
        // picture would begin with the indices of the 8-bit one.
        s.Palette.clear();
        s.Pixels.clear();
        // The mask keeps entries within 24 bits; the products for 254 and 255 go past them.
        for (int i = 0; i < 256; ++i) s.Palette.push_back(std::uint32_t(i * 0x010307) & 0xFFFFFF);
        // Steps of 7 visit all 256 indices within the first 256 of the 333 pixels, as 7 and 256
        // share no factor. The larger multiplier is unsigned, so its overflow wraps and is well
        // defined.
        for (int i = 0; i < s.WidthPx * s.HeightPx; ++i)
            s.Pixels.push_back(bits == 8 ? std::uint32_t(i * 7) & 0xFF : std::uint32_t(i * 0x9E3779B1u) & 0xFFFFFF);
        const std::vector<std::uint8_t> bytes = PackedDib(s);
        platform::gdi::SetFastPaths(platform::gdi::FastPaths::Disabled);
        ExpectPicture(CreateDIBitmapFromPacked(nullptr, bytes.data(), bytes.size()), s, "general");
        platform::gdi::SetFastPaths(platform::gdi::FastPaths::Enabled);
        ExpectPicture(CreateDIBitmapFromPacked(nullptr, bytes.data(), bytes.size()), s, "fast");
    }
}

TEST(Dib, RunLengthDeltaAndSkippedPixelsKeepEntryZero) {
    DibSpec s;
    s.WidthPx = 4;
    s.HeightPx = 2;
    s.BitCount = 8;
    s.Compression = DibCompression::Rle8;
    // Entry zero is deliberately not black, so pixels filled with entry zero differ from pixels
    // merely left at zero colour.
    s.Palette = {0x112233, 0xFF0000};
    // Bottom row: one pixel of 1, a delta of (2, 1) to the top row's x 3, a
    // pixel of 1 there, then the end.
    s.EncodedBits = std::vector<std::uint8_t>{1, 1, 0, 2, 2, 1, 1, 1, 0, 1};
    const std::vector<std::uint8_t> bytes = PackedDib(s);
    HBITMAP b = CreateDIBitmapFromPacked(nullptr, bytes.data(), bytes.size());
    ASSERT_TRUE(b);
    MemoryBitmap m(b);
    // Encoding starts at the bottom row, which is y 1 for GetPixel. The delta moves from x 1 to x
    // 3 and one row up, to y 0.
    EXPECT_EQ(GetPixel(m.Dc, 0, 1), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(m.Dc, 3, 0), RGB(255, 0, 0));
    // This pixel was jumped over by the delta, and the next one checked lies in the row the delta
    // entered part way.
    EXPECT_EQ(GetPixel(m.Dc, 1, 1), RGB(0x11, 0x22, 0x33));
    EXPECT_EQ(GetPixel(m.Dc, 0, 0), RGB(0x11, 0x22, 0x33));
}

TEST(Dib, MalformedBlocksAreRefused) {
    DibSpec base;
    base.WidthPx = 4;
    base.HeightPx = 4;
    base.BitCount = 24;
    base.Pixels.assign(16, 0x123456);
    const std::vector<std::uint8_t> good = PackedDib(base);
    // The unchanged block has to be accepted first, or the refusals below would prove nothing
    // about the changes made to it.
    ASSERT_TRUE(CreateDIBitmapFromPacked(nullptr, good.data(), good.size()));

    struct Refused {
        const char* Name;
        std::vector<std::uint8_t> Bytes;
    };
    std::vector<Refused> cases;
    // Changes the spec and encodes it again, for faults the writer can express. The base is
    // copied, so changes don't add up between cases.
    auto with = [&](const char* name, auto change) {
        DibSpec s = base;
        change(s);
        cases.push_back({name, PackedDib(s)});
    };
    // Overwrites four bytes of the finished block, for header values that should disagree with the
    // rest. Offsets count from the start of the info header: 0 size, 4 width, 8 height, 14 bit
    // count, 16 compression, 32 colours used.
    auto patched = [&](const char* name, std::size_t at, std::uint32_t value) {
        std::vector<std::uint8_t> b = good;
        std::memcpy(b.data() + at, &value, 4);
        cases.push_back({name, b});
    };
    cases.push_back({"truncated bits", std::vector<std::uint8_t>(good.begin(), good.end() - 1)});
    cases.push_back({"header only", std::vector<std::uint8_t>(good.begin(), good.begin() + 40)});
    cases.push_back({"short header", std::vector<std::uint8_t>(good.begin(), good.begin() + 20)});
    cases.push_back({"empty", {}});
    patched("width zero", 4, 0);
    patched("height zero", 8, 0);
    patched("negative width", 4, std::uint32_t(-4));
    patched("side past 32768", 4, 32769);
    // A negative height means top-down, so the limit has to hold for its magnitude too.
    patched("height past 32768", 8, std::uint32_t(-32769));
    patched("2^26 pixels passed", 4, 16384);  // 16384 x 4 is fine ...
    cases.back().Bytes = good;                // ... so make it 16384 x 8192 instead
    // Sets width and height together, little-endian: 0x4000 is 16384 and 0x2000 is 8192. Their
    // product is 2^27, twice the pixel limit, though neither side passes 32768. The length is
    // given as 8 because the literal contains zero bytes.
    std::memcpy(cases.back().Bytes.data() + 4, "\x00\x40\x00\x00\x00\x20\x00\x00", 8);
    patched("header size 20", 0, 20);
    patched("header size past block", 0, 4000);
    // The bit count is only two bytes wide, so this write also covers the low half of the
    // compression field; the zero upper half leaves that uncompressed.
    patched("bit count 7", 14, 7 | (std::uint32_t(0) << 16));
    patched("unknown compression", 16, 4);
    patched("rle8 at 24 bits", 16, BI_RLE8);
    // At four bytes an entry this table would need 400000 bytes.
    patched("table past block", 32, 100000);
    with("8 bits, table cut", [](DibSpec& s) {
        s.BitCount = 8;
        s.Palette = {0};
        s.EncodedBits = std::vector<std::uint8_t>();
    });
    // Leaves 100 bytes after the 40-byte header, where a full table of 256 entries takes 1024.
    cases.back().Bytes.resize(40 + 100);
    with("top-down rle", [](DibSpec& s) {
        s.BitCount = 8;
        s.Compression = DibCompression::Rle8;
        s.Order = DibRowOrder::TopDown;
    });
    // Rows are 4 wide, and the first pair asks for a run of 5.
    with("rle8 run past the row", [](DibSpec& s) {
        s.BitCount = 8;
        s.Compression = DibCompression::Rle8;
        s.EncodedBits = std::vector<std::uint8_t>{5, 1, 0, 1};
    });
    // The run of 2 leaves x at 2, and three literal indices would reach 5. The zero after them
    // pads the literal to an even length.
    with("rle8 literal past the row", [](DibSpec& s) {
        s.BitCount = 8;
        s.Compression = DibCompression::Rle8;
        s.EncodedBits = std::vector<std::uint8_t>{2, 1, 0, 3, 1, 2, 3, 0, 0, 1};
    });
    // Promises four indices, but two bytes follow.
    with("rle8 literal past the block", [](DibSpec& s) {
        s.BitCount = 8;
        s.Compression = DibCompression::Rle8;
        s.EncodedBits = std::vector<std::uint8_t>{0, 4, 1, 2};
    });
    // Four end-of-line pairs step past all four rows, so the pixel after them has no row to go to.
    with("rle8 rows past the bitmap", [](DibSpec& s) {
        s.BitCount = 8;
        s.Compression = DibCompression::Rle8;
        s.EncodedBits = std::vector<std::uint8_t>{0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 1};
    });
    // The delta moves 5 to the right in a row of 4.
    with("rle8 delta past the bitmap", [](DibSpec& s) {
        s.BitCount = 8;
        s.Compression = DibCompression::Rle8;
        s.EncodedBits = std::vector<std::uint8_t>{0, 2, 5, 0, 0, 1};
    });
    // The vertical byte of the delta is absent.
    with("rle8 delta cut off", [](DibSpec& s) {
        s.BitCount = 8;
        s.Compression = DibCompression::Rle8;
        s.EncodedBits = std::vector<std::uint8_t>{0, 2, 1};
    });
    with("rle4 run past the row", [](DibSpec& s) {
        s.BitCount = 4;
        s.Compression = DibCompression::Rle4;
        s.EncodedBits = std::vector<std::uint8_t>{6, 0x12, 0, 1};
    });
    // Four pixels at 4 bits need two bytes, and one is there.
    with("rle4 literal past the block", [](DibSpec& s) {
        s.BitCount = 4;
        s.Compression = DibCompression::Rle4;
        s.EncodedBits = std::vector<std::uint8_t>{0, 4, 0x12};
    });
    with("bitfields at 24 bits", [](DibSpec& s) { s.Compression = DibCompression::Bitfields; });
    // The name is printed on failure, since every case passes through this same line.
    for (const Refused& c : cases)
        EXPECT_FALSE(CreateDIBitmapFromPacked(nullptr, c.Bytes.data(), c.Bytes.size())) << c.Name;
    EXPECT_FALSE(CreateDIBitmapFromPacked(nullptr, nullptr, 100));
}

TEST(Dib, CreateDIBitmapReadsOnlyInsideGlobalBlocks) {
    DibSpec s;
    s.WidthPx = 4;
    s.HeightPx = 4;
    s.Pixels.assign(16, 0xFF00FF);
    std::vector<std::uint8_t> bytes = PackedDib(s);
    // The same bytes that would make a valid picture, but held by a vector and not by GlobalAlloc.
    const auto* onHeap = reinterpret_cast<const BITMAPINFOHEADER*>(bytes.data());
    // Memory outside every global block is refused, as the size is unknown.
    EXPECT_FALSE(CreateDIBitmap(nullptr, onHeap, CBM_INIT, bytes.data() + 40,
                                reinterpret_cast<const BITMAPINFO*>(onHeap), DIB_RGB_COLORS));
    // A block one byte short of the bits is refused.
    bytes.pop_back();
    GlobalDib shortBlock(bytes);
    const auto* header = reinterpret_cast<const BITMAPINFOHEADER*>(shortBlock.Data);
    EXPECT_FALSE(CreateDIBitmap(nullptr, header, CBM_INIT, shortBlock.Data + 40,
                                reinterpret_cast<const BITMAPINFO*>(header), DIB_RGB_COLORS));
    EXPECT_FALSE(CreateDIBitmap(nullptr, header, CBM_INIT, shortBlock.Data + 40,
                                reinterpret_cast<const BITMAPINFO*>(header), 1 /* DIB_PAL_COLORS */));
    // Without CBM_INIT only the header's size counts.
    HBITMAP blank = CreateDIBitmap(nullptr, header, 0, nullptr, nullptr, DIB_RGB_COLORS);
    ASSERT_TRUE(blank);
    BITMAP info;
    GetObject(blank, sizeof info, &info);
    EXPECT_EQ(info.bmWidth, 4);
    DeleteObject(blank);
}

TEST(Dib, EightBitDisplayMapsToNearestPaletteEntry) {
    // Set before any bitmap or context is made, as the conversions below are expected to produce
    // 8-bit indices.
    ScopedDisplayDepth depth(8);
    DibSpec s;
    s.WidthPx = 3;
    s.HeightPx = 1;
    s.Pixels = {0xF00A0A, 0xFAFAFA, 0x202020};  // near red, near white, near black
    const std::vector<std::uint8_t> bytes = PackedDib(s);
    {
        // No palette selected: the static colours.
        MemoryBitmap m(CreateDIBitmapFromPacked(nullptr, bytes.data(), bytes.size()));
        // The static colours sit at both ends of the system palette: black is 0, red 249 and white
        // 255. Each pixel is near one of them but equal to none.
        EXPECT_EQ(m.Stored(0, 0), 249u);
        EXPECT_EQ(m.Stored(1, 0), 255u);
        EXPECT_EQ(m.Stored(2, 0), 0u);
    }
    // With a palette selected and realized, its entries win.
    std::vector<std::uint8_t> store(sizeof(LOGPALETTE) + 2 * sizeof(PALETTEENTRY));
    // LOGPALETTE already contains one entry, so room for two more makes three.
    auto* lp = reinterpret_cast<LOGPALETTE*>(store.data());
    lp->palVersion = 0x300;
    lp->palNumEntries = 3;
    // These entries equal the three picture pixels exactly, so the mapping should lose nothing
    // this time.
    lp->palPalEntry[0] = {0xF0, 0x0A, 0x0A, 0};
    lp->palPalEntry[1] = {0xFA, 0xFA, 0xFA, 0};
    lp->palPalEntry[2] = {0x20, 0x20, 0x20, 0};
    HPALETTE palette = CreatePalette(lp);
    HDC dc = CreateCompatibleDC(nullptr);
    HPALETTE previous = SelectPalette(dc, palette, FALSE);
    // Realizing is what gives the entries places in the display palette, so it comes before the
    // conversion that looks for them.
    EXPECT_EQ(RealizePalette(dc), 3u);
    {
        MemoryBitmap m(CreateDIBitmapFromPacked(dc, bytes.data(), bytes.size()));
        for (int x = 0; x < 3; ++x) {
            // Indices 10 to 245 lie between the two groups of static colours, so a match here
            // can't be a static one.
            EXPECT_GE(m.Stored(x, 0), 10u);
            EXPECT_LE(m.Stored(x, 0), 245u);
            // The place given to an entry isn't fixed by the test; turning the index back into a
            // colour checks it without assuming one.
            EXPECT_EQ(platform::StoredToColor(platform::PixelFormat::Indexed8, m.Stored(x, 0)),
                      ToColorRef(s.Pixels[x]));
        }
    }
    // The palette is taken out of the context before either is deleted.
    SelectPalette(dc, previous, FALSE);
    DeleteDC(dc);
    DeleteObject(palette);
}
