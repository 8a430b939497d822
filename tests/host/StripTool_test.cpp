// tessel strip and PNG entries for tessel bundle create: PNG files of every
// colour type read to the right pixels, damaged ones refused without writing,
// and the strips made from them loaded by the control, drawn and hit where
// their mask says.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "host/BundleTool.h"
#include "host/StripTool.h"
#include "tests/host/PngWriter.h"
#include "tests/host/HostTestSupport.h"

namespace {

using tessel::test::PngBytes;
using tessel::test::PngSpec;

// ---- Reading PNG ----------------------------------------------------------------

// A 3 x 2 picture: the expected RGBA of each pixel, 0xAARRGGBB.
const std::uint32_t Expected[6] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0x80FFFFFF, 0x00000000, 0xFF808080};

// One row of the reading test. Spec is what the PNG writer encodes and Want what the reader must
// return, so Want needs exactly six values, the pixel (x, y) at index y * 3 + x. Name appears only
// in the trace of a failure.
struct PngCase {
    const char* Name;
    PngSpec Spec;
    std::vector<std::uint32_t> Want;  // 0xAARRGGBB, rows top-down
};

// The size is fixed at 3 x 2 to match Expected, so samples must hold six times the channel count
// of the colour type: 24 values for RGBA, 18 for RGB, 6 for grey or palette indices. Values must
// already fit the bit depth. A palette is not set here; the caller adds it afterwards.
PngSpec Spec(int type, int depth, std::vector<std::uint32_t> samples, bool interlaced = false) {
    PngSpec s;
    s.WidthPx = 3;
    s.HeightPx = 2;
    s.ColorType = type;
    s.BitDepth = depth;
    s.Samples = std::move(samples);
    s.Interlaced = interlaced;
    return s;
}

// The RGBA, RGB and palette cases all encode the picture in Expected, so one set of pixels checks
// several encodings. Grey cannot hold those colours, so the grey cases bring pixels of their own.
std::vector<PngCase> Cases() {
    std::vector<std::uint32_t> rgba;
    std::vector<std::uint32_t> rgba16;
    std::vector<std::uint32_t> rgb;
    for (std::uint32_t p : Expected) {
        // PNG stores samples as red, green, blue, alpha, while a pixel here is 0xAARRGGBB, hence
        // the shift order with 24 last. 0x80FFFFFF becomes 255, 255, 255, 128.
        for (int shift : {16, 8, 0, 24}) {
            rgba.push_back((p >> shift) & 255);
            // Multiplying by 257 repeats the byte in both halves of the 16-bit sample: 0x80
            // becomes 0x8080 and 255 becomes 65535. The value therefore comes back exactly,
            // whether the reader drops the low byte or scales.
            rgba16.push_back(((p >> shift) & 255) * 257);
        }
        for (int shift : {16, 8, 0}) rgb.push_back((p >> shift) & 255);
    }
    std::vector<std::uint32_t> opaque;
    // RGB files carry no alpha, so every pixel must read as opaque: 0x80FFFFFF is expected as
    // 0xFFFFFFFF and 0x00000000 as 0xFF000000.
    for (std::uint32_t p : Expected) opaque.push_back(p | 0xFF000000);
    std::vector<PngCase> cases;
    cases.push_back({"rgba", Spec(PNG_COLOR_TYPE_RGB_ALPHA, 8, rgba), {Expected, Expected + 6}});
    cases.push_back({"rgba 16-bit", Spec(PNG_COLOR_TYPE_RGB_ALPHA, 16, rgba16), {Expected, Expected + 6}});
    cases.push_back({"rgba interlaced", Spec(PNG_COLOR_TYPE_RGB_ALPHA, 8, rgba, true), {Expected, Expected + 6}});
    cases.push_back({"rgb", Spec(PNG_COLOR_TYPE_RGB, 8, rgb), opaque});
    // Pixel i uses palette entry i, so the palette below must list the colours in the order of
    // Expected. Six entries need a depth of 4, as 2 bits reach only index 3. A row of three pixels
    // is then 12 bits and ends in the middle of a byte.
    PngCase palette{"palette with alpha", Spec(PNG_COLOR_TYPE_PALETTE, 4, {0, 1, 2, 3, 4, 5}), {Expected, Expected + 6}};
    palette.Spec.Palette = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}, {0, 0, 0}, {128, 128, 128}};
    // Five alphas for six colours: PNG lets this list be shorter than the palette, and entries
    // past its end are opaque. The last pixel must therefore read as 0xFF808080.
    palette.Spec.PaletteAlpha = {255, 255, 255, 128, 0};
    cases.push_back(palette);
    // A grey value is repeated in red, green and blue with full alpha: 50 is 0x32, so the second
    // pixel is 0xFF323232.
    cases.push_back({"grey 8-bit", Spec(PNG_COLOR_TYPE_GRAY, 8, {0, 50, 100, 150, 200, 255}),
                     {0xFF000000, 0xFF323232, 0xFF646464, 0xFF969696, 0xFFC8C8C8, 0xFFFFFFFF}});
    // A 1-bit sample of 1 has to be stretched to 255, not kept as 1. Each row also uses only three
    // bits of its byte, so a reader that ignored the padding would shift the second row.
    cases.push_back({"grey 1-bit", Spec(PNG_COLOR_TYPE_GRAY, 1, {0, 1, 0, 1, 1, 0}),
                     {0xFF000000, 0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF, 0xFFFFFFFF, 0xFF000000}});
    // Samples come in pairs, grey then alpha. The third pair, 257 * 10 and 257 * 20, comes down to
    // 10 and 20, which gives 0x140A0A0A. The second pixel is white with alpha 0 and must keep its
    // white, so the reader may not clear the colour of transparent pixels.
    cases.push_back({"grey with alpha 16-bit",
                     Spec(PNG_COLOR_TYPE_GRAY_ALPHA, 16,
                          {0, 65535, 65535, 0, 257 * 10, 257 * 20, 0, 0, 0, 0, 65535, 65535}),
                     {0xFF000000, 0x00FFFFFF, 0x140A0A0A, 0x00000000, 0x00000000, 0xFFFFFFFF}});
    return cases;
}

TEST(StripPng, EveryColourTypeAndDepthReadsToItsPixels) {
    for (const PngCase& c : Cases()) {
        SCOPED_TRACE(c.Name);
        host::RgbaImage image;
        std::string error;
        ASSERT_TRUE(host::ReadPngImage(PngBytes(c.Spec), &image, &error)) << error;
        // The size checks are fatal so that the loop below never asks for a pixel outside a
        // picture of another size. In that loop i = 4 is the pixel (1, 1).
        ASSERT_EQ(image.WidthPx, 3);
        ASSERT_EQ(image.HeightPx, 2);
        for (int i = 0; i < 6; ++i) EXPECT_EQ(image.At(i % 3, i / 3), c.Want[std::size_t(i)]) << "pixel " << i;
    }
}

// A valid 3 x 2 RGB file: 18 samples are six pixels of three channels. The damage test starts from
// it, so each refusal comes from the change made to the bytes.
std::vector<std::uint8_t> SmallPng() {
    PngSpec s = Spec(PNG_COLOR_TYPE_RGB, 8, std::vector<std::uint32_t>(18, 7));
    return PngBytes(s);
}

// Each row changes a valid file in one place, and the expected text tells a file that is not PNG
// at all from one that starts as PNG and fails later. A refusal must both return false and fill in
// the error.
TEST(StripPng, DamagedFilesAreRefusedWithAReason) {
    const std::vector<std::uint8_t> good = SmallPng();
    struct Damage {
        const char* Name;
        std::vector<std::uint8_t> Bytes;
        const char* Says;
    };
    // The first half still holds the signature, so the file is taken for a PNG and fails only when
    // its data runs out.
    std::vector<std::uint8_t> cut(good.begin(), good.begin() + std::ptrdiff_t(good.size() / 2));
    std::vector<std::uint8_t> crc = good;
    // The signature takes 8 bytes, the header chunk's length and type 4 each, and its data 13, so
    // its CRC starts at 8 + 4 + 4 + 13 = 29. Flipping one bit there leaves the header's values as
    // they were.
    crc[29] ^= 0x40;  // inside the header chunk's CRC
    // Only the 8 signature bytes go and the chunks stay whole, so this is the case with the other
    // message.
    std::vector<std::uint8_t> notPng(good.begin() + 8, good.end());
    std::vector<std::uint8_t> huge = good;
    // The width is stored big-endian from byte 16, straight after the signature, length and type.
    // Setting its top byte turns 3 into 0x7F000003.
    huge[16] = 0x7F;  // a width of 2^31 - 2^24 and more
    for (const Damage& d : {Damage{"cut short", cut, "damaged or unsupported PNG"},
                            Damage{"bad CRC", crc, "damaged or unsupported PNG"},
                            Damage{"no signature", notPng, "not a PNG file"},
                            Damage{"too wide", huge, "damaged or unsupported PNG"}}) {
        SCOPED_TRACE(d.Name);
        host::RgbaImage image;
        std::string error;
        EXPECT_FALSE(host::ReadPngImage(d.Bytes, &image, &error));
        EXPECT_NE(error.find(d.Says), std::string::npos) << error;
    }
}

// Frames counts the whole strip, with the mask and the disabled frame included. {5, true, true} is
// thus three looks, a mask and a disabled frame, and gives 105 and 109, while {4, true, false} is
// three looks and a mask and gives 5 and 9. A count that fits no layout, such as five plain
// frames, gives an empty list instead of an error.
TEST(StripPng, TypesAreNamedByFramesMaskAndDisabledFrame) {
    struct Case {
        int Frames;
        bool Mask;
        bool Disabled;
        std::vector<int> Types;
    };
    for (const Case& c : {Case{1, false, false, {1}}, Case{3, false, false, {2}}, Case{6, false, false, {3}},
                          Case{2, true, false, {4, 8}}, Case{4, true, false, {5, 9}}, Case{7, true, false, {6, 10}},
                          Case{1, true, false, {7}}, Case{4, false, true, {102}}, Case{5, true, true, {105, 109}},
                          Case{5, false, false, {}}}) {
        EXPECT_EQ(host::TypesForStrip(c.Frames, c.Mask, c.Disabled), c.Types) << c.Frames << c.Mask << c.Disabled;
    }
}

// ---- The command, and its strips in the control ---------------------------------

constexpr int Side = 8;

// A frame of colour rgb, opaque inside a centred 4 x 4 square, with one pixel
// of alpha a at (1, 1) and transparent elsewhere.
PngSpec Frame(std::uint32_t rgb, std::uint32_t a = 0) {
    // Four samples are pushed for each pixel, so this relies on the defaults of PngSpec meaning
    // 8-bit RGBA. The colour is stored under transparent pixels too; Opaque depends on that to
    // turn the whole frame into one solid colour.
    PngSpec s;
    s.WidthPx = Side;
    s.HeightPx = Side;
    for (int y = 0; y < Side; ++y)
        for (int x = 0; x < Side; ++x) {
            std::uint32_t alpha = (x >= 2 && x < 6 && y >= 2 && y < 6) ? 255 : 0;
            // The pixel (1, 1) touches the square's corner from outside, as the square covers 2 to
            // 5 both ways. Setting it therefore never alters the square, and the default of 0
            // leaves it transparent.
            if (x == 1 && y == 1) alpha = a;
            for (int shift : {16, 8, 0}) s.Samples.push_back((rgb >> shift) & 255);
            s.Samples.push_back(alpha);
        }
    return s;
}

// The strips are loaded by the control as a toolbar script loads them: the
// tessel program runs a script that defines button A from the strip at
// (10, 10) on a 200 x 100 control and then runs the test's own lines, which
// print what they find.
class StripCommand : public ::testing::Test {
protected:
    // Runs the command inside the test's process and replaces Out and Err each time, so they hold
    // the text of the latest run only. Across these tests 0 is success, 1 a file or frame that
    // cannot be used, and 2 a wrong command line.
    int Strip(std::vector<std::string> args) {
        std::ostringstream out;
        std::ostringstream err;
        const int status = host::RunStripCommand(args, out, err);
        Out = out.str();
        Err = err.str();
        return status;
    }
    std::string PathOf(const std::string& name) const { return Dir / name; }
    void WriteBytes(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
        tessel::test::WriteFile(PathOf(name), bytes);
    }
    void WritePng(const std::string& name, const PngSpec& spec) { WriteBytes(name, PngBytes(spec)); }
    bool Exists(const std::string& name) const { return std::filesystem::exists(PathOf(name)); }
    // Runs the script; its output, one printed value a line. In the lines,
    // px(x, y) is the colour at a point as 0x00BBGGRR and hit(x, y) whether
    // the pointer there enters the button; back is the colour at (0, 0).
    std::string Show(const std::string& attrib, const std::string& lines, const std::string& setup = "") {
        // setup goes in before StartForm because settings such as BitmapResource must be in place
        // when AddButton looks for the art. attrib and the folder's path are pasted into
        // single-quoted Lua strings, so neither may contain a quote or a backslash. hit clears the
        // flag, moves to the point and then parks the pointer at (150, 90), outside the button, so
        // that the next call has to enter afresh. The closing assert turns any message the host
        // collected into a failed run.
        const std::string script = "local c = host.control { x = 0, y = 0, width = 200, height = 100 }\n"
                                   "c.BitmapPath = '" + Dir.Path + "'\n" + setup +
                                   "c:StartForm('Main')\n"
                                   "assert(c:AddButton('A', '" + attrib + "') == 1)\n"
                                   "assert(c:OpenForm('Main') == 1)\n"
                                   "local entered = false\n"
                                   "c.ButtonGotFocus = function() entered = true end\n"
                                   "local function px(x, y) return host.pixel(x, y) end\n"
                                   "local function hit(x, y)\n"
                                   "  entered = false; host.move(x, y); local e = entered; host.move(150, 90); return e\n"
                                   "end\n"
                                   "local back = px(0, 0)\n" + lines + "\n"
                                   "assert(#host.messages() == 0, host.messages()[1])\n";
        tessel::test::WriteFile(PathOf("show.lua"), script);
        const auto r = tessel::test::RunTessel({"run", "--headless", "show.lua"}, Dir.Path);
        // This check cannot be a fatal one, since those need a function returning void. A Lua
        // assert that fails shows up here through the status, with its text from the error output.
        EXPECT_EQ(r.Status, 0) << r.Err;
        return r.Out;
    }
    // GoogleTest builds a new fixture object for each test, so each has a folder of its own and
    // one test's strips cannot be found by another.
    tessel::test::TempFolder Dir;
    std::string Out;
    std::string Err;
};

// With the button at (10, 10), a point on the control is the frame's pixel plus 10. (13, 13) is
// pixel (3, 3), inside the square, and (10, 10) and (17, 16) fall outside it. hit(16, 12) tries
// pixel (6, 2), the first column past the square's right edge.
TEST_F(StripCommand, AShapedStripFromAlphaShowsItsImageAndIsHitOnlyThere) {
    // Each look has its own colour, so the colour read back tells which frame is drawn. px gives
    // 0x00BBGGRR, so this red look is expected as 0x0000FF.
    WritePng("up.png", Frame(0xFF0000));
    WritePng("hover.png", Frame(0x00FF00));
    WritePng("down.png", Frame(0x0000FF));
    ASSERT_EQ(Strip({"--mask", PathOf("s.bmp"), PathOf("up.png"), PathOf("hover.png"), PathOf("down.png")}), 0)
        << Err;
    EXPECT_NE(Out.find("4 frames of 8 x 8 with alpha, frame 3 the mask"), std::string::npos) << Out;
    EXPECT_NE(Out.find("fits button types 5, 9"), std::string::npos) << Out;
    // Type 9: three looks and their mask, hit only where the mask is black;
    // under the pointer the second look, still through the mask.
    EXPECT_EQ(Show("9,s.bmp,10,10",
                   "print(c:GetButtonX('A'), px(13, 13) == 0x0000FF, px(10, 10) == back, px(17, 16) == back)\n"
                   "print(hit(13, 14), hit(10, 17), hit(16, 12))\n"
                   "host.move(13, 14)\n"
                   "print(px(13, 13) == 0x00FF00, px(10, 10) == back)"),
              "10\ttrue\ttrue\ttrue\ntrue\tfalse\tfalse\ntrue\ttrue\n");
}

TEST_F(StripCommand, TheThresholdDecidesWhereHalfTransparentPixelsBelong) {
    WritePng("f.png", Frame(0x00FF00, 100));
    struct Case {
        const char* Threshold;
        bool Image;
    };
    // A pixel belongs to the image when its alpha is at least the threshold. The pixel of alpha
    // 100 is in at 100 and out at 101, which pins the comparison from both sides.
    for (const Case& c : {Case{"128", false}, Case{"100", true}, Case{"101", false}, Case{"1", true}}) {
        SCOPED_TRACE(c.Threshold);
        // --flat makes the look opaque, so the picture can be compared as a plain colour: red and
        // blue are 255 * 155 / 255 = 155, or 0x9B, and green stays 255, whatever the threshold.
        ASSERT_EQ(Strip({"--mask", "--flat", "--threshold", c.Threshold, PathOf("t.bmp"), PathOf("f.png")}), 0) << Err;
        host::RgbaImage strip;
        std::string error;
        ASSERT_TRUE(host::ReadArtFile(PathOf("t.bmp"), &strip, &error)) << error;
        // The strip is the look with its mask below it, so the mask's pixel (x, y) is at (x, Side
        // + y). Black marks the image and white the outside.
        ASSERT_EQ(strip.HeightPx, 2 * Side);
        EXPECT_EQ(strip.At(1, Side + 1), c.Image ? 0xFF000000u : 0xFFFFFFFFu);
        EXPECT_EQ(strip.At(3, Side + 3), 0xFF000000u);
        // The picture itself: alpha 100 of green over the white matte.
        EXPECT_EQ(strip.At(1, 1), 0xFF9BFF9Bu);
    }
}

TEST_F(StripCommand, AColourKeyMakesTheMaskAndTheMatteFillsTransparency) {
    WritePng("f.png", Frame(0x123456));
    // Matte and key are the same colour: transparent pixels are filled with magenta, and magenta
    // is what the key leaves out of the image. The corner is therefore magenta in the look and
    // white in the mask, while the square keeps 0x123456 and is black in the mask.
    ASSERT_EQ(Strip({"--mask", "--matte", "#FF00FF", "--key", "#FF00FF", PathOf("k.bmp"), PathOf("f.png")}), 0)
        << Err;
    host::RgbaImage strip;
    std::string error;
    ASSERT_TRUE(host::ReadArtFile(PathOf("k.bmp"), &strip, &error)) << error;
    EXPECT_EQ(strip.At(0, 0), 0xFFFF00FFu);
    EXPECT_EQ(strip.At(3, 3), 0xFF123456u);
    EXPECT_EQ(strip.At(0, Side), 0xFFFFFFFFu);
    EXPECT_EQ(strip.At(3, Side + 3), 0xFF000000u);
}

TEST_F(StripCommand, LooksStackInOrderWithTheDisabledFrameLast) {
    const std::uint32_t colours[3] = {0xFF0000, 0x00FF00, 0x0000FF};
    // The disabled frame is named first on the command line yet must end up last in the strip, so
    // its place cannot come from the order of the arguments. The looks do follow that order.
    std::vector<std::string> args = {"--disabled", PathOf("off.png"), PathOf("b.bmp")};
    for (int i = 0; i < 3; ++i) {
        PngSpec s = Frame(colours[i]);
        // Every fourth sample from index 3 is an alpha. With all of them at 255 the corner pixel
        // read at (10, 10) has the frame's own colour and the strip needs no alpha.
        for (std::size_t k = 3; k < s.Samples.size(); k += 4) s.Samples[k] = 255;
        WritePng("f" + std::to_string(i) + ".png", s);
        args.push_back(PathOf("f" + std::to_string(i) + ".png"));
    }
    PngSpec off = Frame(0x808080);
    for (std::size_t k = 3; k < off.Samples.size(); k += 4) off.Samples[k] = 255;
    WritePng("off.png", off);
    ASSERT_EQ(Strip(args), 0) << Err;
    EXPECT_NE(Out.find("fits button types 102"), std::string::npos) << Out;
    EXPECT_EQ(Show("102,b.bmp,10,10",
                   "print(px(10, 10) == 0x0000FF)\n"
                   "c:SetButtonState('A', 1, true)\n"
                   "print(px(10, 10) == 0x808080)"),
              "true\ntrue\n");
}

TEST_F(StripCommand, NothingIsWrittenWhenAFrameCannotBeUsed) {
    WritePng("a.png", Frame(0xFF0000));
    PngSpec big = Frame(0xFF0000);
    big.WidthPx = 4;
    // The sample count has to follow the narrower width: 4 x 8 pixels of four channels are 128
    // samples. The file itself is valid, so only its size can be the reason for the refusal.
    big.Samples.resize(std::size_t(4 * Side * 4));
    WritePng("narrow.png", big);
    std::vector<std::uint8_t> damaged = PngBytes(Frame(0));
    // The end chunk is 12 bytes long, so removing 20 also takes the last 8 bytes of what comes
    // before it.
    damaged.erase(damaged.end() - 20, damaged.end());  // cut short (resize would trip GCC 12's false -Wstringop-overflow)
    WriteBytes("damaged.png", damaged);
    WriteBytes("text.png", std::vector<std::uint8_t>{'h', 'i'});
    struct Case {
        std::vector<std::string> Args;
        int Status;
        const char* Says;
    };
    // Status 2 goes with arguments that are wrong in themselves and 1 with files that cannot be
    // used together or read. In the --matte row the colour is left out, so the option takes the
    // output path as its value and rejects it. --scale 2 fails because no o.bmp exists to be
    // doubled.
    const std::vector<Case> cases = {
        {{PathOf("o.bmp"), PathOf("a.png"), PathOf("narrow.png")}, 1,
         "frame 1 is 4 x 8, frame 0 is 8 x 8: every frame needs the same size"},
        {{"--disabled", PathOf("narrow.png"), PathOf("o.bmp"), PathOf("a.png")}, 1,
         "the disabled frame is 4 x 8, frame 0 is 8 x 8"},
        {{"--scale", "5", PathOf("o.bmp"), PathOf("a.png")}, 2, "bad scale '5' (expected 2, 3 or 4)"},
        {{"--scale", "2", PathOf("o.bmp"), PathOf("a.png")}, 1, "write the 1 x strip first"},
        {{"--matte", PathOf("o.bmp"), PathOf("a.png")}, 2, "--matte needs a colour #RRGGBB"},
        {{PathOf("o.bmp"), PathOf("a.png"), PathOf("damaged.png")}, 1, "damaged.png: damaged or unsupported PNG"},
        {{PathOf("o.bmp"), PathOf("text.png")}, 1, "neither a PNG nor a BMP"},
        {{PathOf("o.bmp"), PathOf("missing.png")}, 1, "cannot open"},
        {{PathOf("o.bmp")}, 2, "needs OUT.bmp and at least one FRAME"},
        {{"--threshold", "300", "--mask", PathOf("o.bmp"), PathOf("a.png")}, 2, "bad threshold"},
        {{"--key", "red", "--mask", PathOf("o.bmp"), PathOf("a.png")}, 2, "needs a colour #RRGGBB"},
        {{"--key", "#FFFFFF", PathOf("o.bmp"), PathOf("a.png")}, 2, "add --mask"},
        {{"--frames", PathOf("o.bmp"), PathOf("a.png")}, 2, "unknown option"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Says);
        EXPECT_EQ(Strip(c.Args), c.Status);
        EXPECT_NE(Err.find(c.Says), std::string::npos) << Err;
        // Exactly one line break means the reason is a single line, with no second message after
        // it.
        EXPECT_EQ(std::count(Err.begin(), Err.end(), '\n'), 1) << Err;
        // rfind with position 0 returns 0 only when the name begins with o.bmp, so the check also
        // catches a leftover whose name adds something after that.
        for (const auto& e : std::filesystem::directory_iterator(Dir.Path))
            EXPECT_NE(e.path().filename().string().rfind("o.bmp", 0), 0u) << e.path();
    }
}

TEST_F(StripCommand, ABundleTakesPngFilesAsBmpEntriesTheControlFinds) {
    PngSpec s = Frame(0x00FF00);
    s.HeightPx = Side;
    WritePng("Go.png", s);
    WritePng("plain.png", Frame(0x0000FF));
    std::ostringstream out;
    std::ostringstream err;
    // Inputs ending in .png are stored converted to BMP, under the same base name in its own
    // spelling and in the order given.
    ASSERT_EQ(host::RunBundleCommand({"create", PathOf("art.rg"), PathOf("Go.png"), PathOf("plain.png")}, out, err), 0)
        << err.str();
    std::ifstream in(PathOf("art.rg"), std::ios::binary);
    // The extra parentheses round the first iterator keep the line from being read as the
    // declaration of a function.
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const host::BundleListing listing = host::DescribeBundle(bytes);
    EXPECT_TRUE(listing.Problems.empty());
    // Fatal, because the next two checks index the list. The button then asks for go.bmp, while
    // the entry is Go.bmp and the folder holds only Go.png, so the art must come from the bundle
    // and the name must match without regard to case.
    ASSERT_EQ(listing.Entries.size(), 2u);
    EXPECT_EQ(listing.Entries[0].Name, "Go.bmp");
    EXPECT_EQ(listing.Entries[1].Name, "plain.bmp");  // from plain.png
    // Drawn from the bundle: the square, and white where the PNG was transparent.
    EXPECT_EQ(Show("1,go.bmp,10,10", "print(px(13, 13) == 0x00FF00, px(10, 10) == 0xFFFFFF)",
                   "c.BitmapResource = 'art.rg'\n"),
              "true\ttrue\n");

    std::vector<std::uint8_t> bad = PngBytes(s);
    // 40 bytes hold the signature and the whole header chunk, 8 + 25 = 33, and stop 7 bytes into
    // the next chunk. The input passes for a PNG at first, and the bundle still must not appear on
    // disk.
    bad.resize(40);
    WriteBytes("bad.png", bad);
    std::ostringstream out2;
    std::ostringstream err2;
    EXPECT_EQ(host::RunBundleCommand({"create", PathOf("bad.rg"), PathOf("bad.png")}, out2, err2), 1);
    EXPECT_NE(err2.str().find("bad.png: damaged or unsupported PNG"), std::string::npos) << err2.str();
    EXPECT_FALSE(Exists("bad.rg"));
}

// ---- Strips with alpha ------------------------------------------------------------

// The 32-bit little-endian value at a byte offset of a file.
std::uint32_t U32At(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    // Each byte is widened before its shift, since a plain byte would become a signed int and a
    // top byte of 0x80 or more would run into the sign bit. The caller must make sure that at + 3
    // is inside the vector.
    return std::uint32_t(bytes[at]) | std::uint32_t(bytes[at + 1]) << 8 | std::uint32_t(bytes[at + 2]) << 16 |
           std::uint32_t(bytes[at + 3]) << 24;
}

// A file that cannot be opened gives an empty vector, not an error, so callers check the size
// before they index.
std::vector<std::uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Works on its own copy and expects four samples a pixel. The hidden colour of a frame's
// transparent pixels becomes visible, so the result is one solid square of 8 x 8.
PngSpec Opaque(PngSpec s) {
    for (std::size_t k = 3; k < s.Samples.size(); k += 4) s.Samples[k] = 255;
    return s;
}

TEST_F(StripCommand, ArtWithAlphaMakesAnAlphaStripOpaqueArtAFlatOne) {
    WritePng("soft.png", Frame(0x00FF00, 100));
    WritePng("hard.png", Opaque(Frame(0x00FF00)));
    struct Case {
        const char* Name;
        std::vector<std::string> Options;
        const char* Input;
        bool Alpha;
        const char* Says;
        std::uint32_t Soft, Clear;  // read back: the pixel of alpha 100 and a transparent one
    };
    // The line break at the end of the expected text matters: without it "1 frame of 8 x 8" would
    // also match the line that goes on "with alpha". An alpha strip keeps even the colour of clear
    // pixels, 0x0000FF00. Over a black matte, green at alpha 100 gives 255 * 100 / 255 = 100, or
    // 0x64.
    const Case cases[] = {
        // name                         options                 input        alpha  says
        {"soft edges keep their alpha", {}, "soft.png", true, "1 frame of 8 x 8 with alpha\n", 0x6400FF00, 0x0000FF00},
        {"--flat flattens", {"--flat"}, "soft.png", false, "1 frame of 8 x 8\n", 0xFF9BFF9B, 0xFFFFFFFF},
        {"--matte flattens", {"--matte", "#000000"}, "soft.png", false, "1 frame of 8 x 8\n", 0xFF006400, 0xFF000000},
        {"opaque art stays 24-bit", {}, "hard.png", false, "1 frame of 8 x 8\n", 0xFF00FF00, 0xFF00FF00},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<std::string> args = c.Options;
        args.push_back(PathOf("s.bmp"));
        args.push_back(PathOf(c.Input));
        ASSERT_EQ(Strip(args), 0) << Err;
        EXPECT_NE(Out.find(c.Says), std::string::npos) << Out;
        EXPECT_NE(Out.find("fits button types 1"), std::string::npos) << Out;
        const std::vector<std::uint8_t> bytes = ReadBytes(PathOf("s.bmp"));
        ASSERT_GE(bytes.size(), 54u);
        // The BMP file header takes 14 bytes, so the size of the picture header is at 14 and its
        // bit count at 14 + 14 = 28. The size check above keeps these reads inside the file.
        EXPECT_EQ(U32At(bytes, 14), c.Alpha ? 124u : 40u);   // the header's size
        EXPECT_EQ(bytes[28], c.Alpha ? 32 : 24);              // bits per pixel
        // With alpha this is 14 + 124 + 256 = 394 bytes, without it 14 + 40 + 192 = 246. Rows of
        // eight 3-byte pixels are 24 bytes, already a multiple of four, so no padding is added.
        EXPECT_EQ(bytes.size(), c.Alpha ? 14 + 124 + 8 * 8 * 4u : 14 + 40 + 8 * 24u);
        if (c.Alpha) {
            EXPECT_EQ(U32At(bytes, 14 + 52), 0xFF000000u);  // the alpha mask
        }
        host::RgbaImage strip;
        std::string error;
        ASSERT_TRUE(host::ReadArtFile(PathOf("s.bmp"), &strip, &error)) << error;
        EXPECT_EQ(strip.At(1, 1), c.Soft);
        EXPECT_EQ(strip.At(0, 0), c.Clear);
    }
}

TEST_F(StripCommand, AnAlphaStripIsBlendedOverTheBackColourAndHitByItsMask) {
    WritePng("up.png", Frame(0x00FF00, 100));
    WritePng("hover.png", Frame(0x00FF00, 100));
    WritePng("down.png", Frame(0x00FF00, 100));
    // No threshold is given, so the default of 128 applies: the pixel of alpha 100 is white in the
    // mask and is not hit at (11, 11), though it is drawn there, blended. In the script's mix,
    // adding 127 before dividing by 255 rounds to the nearest value. All looks are equal, so the
    // pointer's place does not change the colours.
    ASSERT_EQ(Strip({"--mask", PathOf("s.bmp"), PathOf("up.png"), PathOf("hover.png"), PathOf("down.png")}), 0) << Err;
    // Alpha 100 of green over white; transparent pixels show the back colour.
    EXPECT_EQ(Show("9,s.bmp,10,10",
                   "local function mix(s, d) return (s * 100 + d * 155 + 127) // 255 end\n"
                   "local want = mix(0, back & 0xFF) | mix(255, (back >> 8) & 0xFF) << 8 | mix(0, back >> 16) << 16\n"
                   "print(px(11, 11) == want, px(10, 10) == back, px(13, 13) == 0x00FF00)\n"
                   "print(hit(11, 11), hit(13, 13))"),
              "true\ttrue\ttrue\nfalse\ttrue\n");
}

TEST_F(StripCommand, FlatteningOntoAMatteKeepsRedAndBlueApart) {
    // Red and blue of the matte differ, so a swap of the two shows.
    WritePng("f.png", Frame(0x00FF00, 100));
    // At (11, 11) green of alpha 100 lies over the matte: red 255 * 155 / 255 = 155 (9B), green
    // 100 (64), blue 128 * 155 / 255 = 77.8, rounded to 78 (4E). Printed as blue, green, red this
    // is 4E649B, and the bare matte is 8000FF.
    ASSERT_EQ(Strip({"--matte", "#FF0080", PathOf("m.bmp"), PathOf("f.png")}), 0) << Err;
    const std::vector<std::uint8_t> bytes = ReadBytes(PathOf("m.bmp"));
    ASSERT_EQ(bytes.size(), 14 + 40 + 8 * 24u);
    // The first pixel of the file is the bottom-left one, transparent: the matte,
    // stored blue, green, red.
    EXPECT_EQ(bytes[54], 0x80);
    EXPECT_EQ(bytes[55], 0x00);
    EXPECT_EQ(bytes[56], 0xFF);
    // Alpha 100 of green over the matte, and the matte as the control draws them.
    EXPECT_EQ(Show("1,m.bmp,10,10", "print(string.format('%06X %06X', px(11, 11), px(10, 10)))"),
              "4E649B 8000FF\n");
}

TEST_F(StripCommand, CheckPrintsTheFramesAndWritesNothing) {
    WritePng("up.png", Frame(0xFF0000, 100));
    WritePng("hover.png", Opaque(Frame(0x00FF00)));
    WritePng("off.png", Opaque(Frame(0x808080)));
    // The same frames are planned with alpha and then flattened. One look with alpha is enough to
    // make the whole strip 32-bit.
    for (const char* flat : {"", "--flat"}) {
        SCOPED_TRACE(flat);
        std::vector<std::string> args = {"--check", "--mask", "--disabled", PathOf("off.png")};
        if (*flat) args.push_back(flat);
        for (const char* a : {"c.bmp", "up.png", "hover.png"}) args.push_back(PathOf(a));
        ASSERT_EQ(Strip(args), 0) << Err;
        // Two looks, the mask and the disabled frame make 4 x 8 = 32 rows. Flattened that is 54 +
        // 32 * 24 = 822 bytes, with alpha 138 + 32 * 32 = 1162.
        const std::string head = PathOf("c.bmp") + " would be 8 x 32, 4 frames of 8 x 8, " +
                                 (*flat ? "24-bit without alpha, 822 bytes:\n" : "32-bit with alpha, 1162 bytes:\n");
        EXPECT_EQ(Out, head + "  frame 0: " + PathOf("up.png") + ", 8 x 8, " + (*flat ? "alpha, flattened" : "alpha") +
                           "\n  frame 1: " + PathOf("hover.png") +
                           ", 8 x 8, opaque\n  frame 2: mask (from alpha at 128), 8 x 8, opaque\n"
                           "  frame 3: disabled: " + PathOf("off.png") + ", 8 x 8, opaque\n"
                           "no button type has 4 frames in this layout\n");
        EXPECT_FALSE(Exists("c.bmp"));
    }
}

TEST_F(StripCommand, ScaleWritesTheDenseArtBesideTheStripItDoubles) {
    WritePng("up.png", Frame(0xFF0000, 100));
    // The normal strip must exist before --scale can be used, because the dense art is measured
    // against it: a look and its mask, 8 x 16.
    ASSERT_EQ(Strip({"--mask", PathOf("go.bmp"), PathOf("up.png")}), 0) << Err;
    PngSpec big;
    big.WidthPx = 2 * Side;
    big.HeightPx = 2 * Side;
    // 4 * Side * Side is 256, the pixel count of a 16 x 16 frame, each pixel opaque blue.
    for (int i = 0; i < 4 * Side * Side; ++i)
        for (std::uint32_t v : {0u, 0u, 255u, 255u}) big.Samples.push_back(v);
    WritePng("up2.png", big);
    ASSERT_EQ(Strip({"--scale", "2", "--mask", PathOf("go.bmp"), PathOf("up2.png")}), 0) << Err;
    EXPECT_NE(Out.find("wrote " + PathOf("go@2x.bmp") + ": 2 frames of 16 x 16, frame 1 the mask"), std::string::npos)
        << Out;
    host::RgbaImage dense;
    std::string error;
    ASSERT_TRUE(host::ReadArtFile(PathOf("go@2x.bmp"), &dense, &error)) << error;
    EXPECT_EQ(dense.WidthPx, 16);
    EXPECT_EQ(dense.HeightPx, 32);
    // Frames of the wrong size for twice the strip: refused, nothing written.
    std::filesystem::remove(PathOf("go@2x.bmp"));
    // Without --mask the one frame makes 16 x 16, where twice 8 x 16 needs 16 x 32. The dense file
    // of the earlier run was removed first, so finding none afterwards shows that this run wrote
    // nothing.
    EXPECT_EQ(Strip({"--scale", "2", PathOf("go.bmp"), PathOf("up2.png")}), 1);
    EXPECT_NE(Err.find("the 1 x strip " + PathOf("go.bmp") +
                       " is 8 x 16: at scale 2 the strip must be 16 x 32, these frames make 16 x 16"),
              std::string::npos)
        << Err;
    EXPECT_FALSE(Exists("go@2x.bmp"));
    EXPECT_EQ(Strip({"--scale", "3", "--mask", PathOf("go.bmp"), PathOf("up2.png")}), 1);
    EXPECT_NE(Err.find("at scale 3 the strip must be 24 x 48"), std::string::npos) << Err;

    // The dense name keeps the suffix as it was spelt.
    const std::vector<std::pair<std::string, std::string>> names = {
        {"UP.BMP", "UP@2x.BMP"}, {"Mixed.Bmp", "Mixed@2x.Bmp"}, {"bare", "bare@2x"}};
    // The mark goes in front of the extension, or at the end when there is none. Each name gets
    // its normal strip first, as --scale needs one to compare with.
    for (const auto& [base, dense] : names) {
        SCOPED_TRACE(base);
        ASSERT_EQ(Strip({"--mask", PathOf(base), PathOf("up.png")}), 0) << Err;
        ASSERT_EQ(Strip({"--scale", "2", "--mask", PathOf(base), PathOf("up2.png")}), 0) << Err;
        EXPECT_TRUE(Exists(dense));
        EXPECT_NE(Out.find("wrote " + PathOf(dense) + ":"), std::string::npos) << Out;
    }
}

TEST_F(StripCommand, ABundleHoldsAStripWithAlphaUnchanged) {
    WritePng("f.png", Frame(0x00FF00, 100));
    ASSERT_EQ(Strip({PathOf("s.bmp"), PathOf("f.png")}), 0) << Err;
    std::ostringstream out;
    std::ostringstream err;
    ASSERT_EQ(host::RunBundleCommand({"create", PathOf("art.rg"), PathOf("s.bmp")}, out, err), 0) << err.str();
    const std::vector<std::uint8_t> strip = ReadBytes(PathOf("s.bmp"));
    const std::vector<std::uint8_t> bundle = ReadBytes(PathOf("art.rg"));
    // Checked first because the comparison steps back from the bundle's end by the strip's length.
    // With a single entry its data is the tail of the bundle, so equal bytes there show that a BMP
    // is stored as it is, alpha header included.
    ASSERT_GT(bundle.size(), strip.size());
    EXPECT_TRUE(std::equal(strip.begin(), strip.end(), bundle.end() - std::ptrdiff_t(strip.size())));
}

}  // namespace
