// Writes a small seed corpus for one fuzz target into a folder:
//   fuzz_seeds TARGET DIR
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/DibWriter.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
namespace tt = tessel::test;

// Succeeds only if each byte went out and the close worked too, since buffered data may first
// reach the disk at the close. The folder must already exist, because fopen creates files but no
// directories.
bool Write(const std::string& dir, const std::string& name, const Bytes& bytes) {
    const std::string path = dir + "/" + name;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    // An empty seed skips fwrite and still leaves a file of zero bytes; fuzz_propstream's first
    // seed is such a one.
    const bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // The close stands first in the condition so that it runs even after a short write; with ok in
    // front, a failed write would leave the file open.
    return std::fclose(f) == 0 && ok;
}

// Five pixels a row make the row padding of a .bmp count: at 24 bits a row is 15 bytes padded to
// 16, at 8 bits 5 padded to 8. Only 32 bits needs none.
tt::DibSpec Picture(int bits, tt::DibHeaderKind header, tt::DibCompression compression = tt::DibCompression::Rgb) {
    tt::DibSpec s;
    s.WidthPx = 5;
    s.HeightPx = 3;
    s.BitCount = bits;
    s.Header = header;
    s.Compression = compression;
    // Up to 8 bits a pixel is an index, 0 to 3, into the four palette entries set below. Above
    // that it is a colour that differs for each pixel: pixel 1 is 0x010305 and pixel 14 is
    // 0x0E2A46, so the top byte stays zero.
    for (int i = 0; i < 15; ++i) s.Pixels.push_back(bits <= 8 ? std::uint32_t(i % 4) : std::uint32_t(i * 0x10305));
    if (bits <= 8) s.Palette = {0x000000, 0xFF0000, 0x00FF00, 0xFFFFFF};
    return s;
}

// Gives 24 seeds: 16 from four headers at four depths, four with bit fields or run lengths, and
// four with alpha.
std::vector<Bytes> DibSeeds() {
    std::vector<Bytes> seeds;
    for (tt::DibHeaderKind h : {tt::DibHeaderKind::Core, tt::DibHeaderKind::Info, tt::DibHeaderKind::V4,
                                tt::DibHeaderKind::V5})
        for (int bits : {1, 4, 8, 24}) seeds.push_back(tt::BmpFile(Picture(bits, h)));
    seeds.push_back(tt::BmpFile(Picture(16, tt::DibHeaderKind::Info, tt::DibCompression::Bitfields)));
    seeds.push_back(tt::BmpFile(Picture(32, tt::DibHeaderKind::Info, tt::DibCompression::Bitfields)));
    seeds.push_back(tt::BmpFile(Picture(8, tt::DibHeaderKind::Info, tt::DibCompression::Rle8)));
    seeds.push_back(tt::BmpFile(Picture(4, tt::DibHeaderKind::Info, tt::DibCompression::Rle4)));
    // Art with alpha: 32 bits with a V4 or V5 header and an alpha mask.
    for (tt::DibHeaderKind h : {tt::DibHeaderKind::V4, tt::DibHeaderKind::V5})
        for (tt::DibCompression c : {tt::DibCompression::Rgb, tt::DibCompression::Bitfields}) {
            tt::DibSpec s = Picture(32, h, c);
            s.AlphaMask = 0xFF000000;
            // Picture leaves the top byte zero, so the alpha can simply be ORed in. It varies from
            // pixel to pixel and wraps at 256: pixel 6 gets 222, pixel 7 gets 259 - 256 = 3.
            for (std::size_t i = 0; i < s.Pixels.size(); ++i) s.Pixels[i] |= std::uint32_t(i * 37 % 256) << 24;
            seeds.push_back(tt::BmpFile(s));
        }
    return seeds;
}

// Low byte first, whatever the machine's own byte order; bits above the low 16 are dropped, which
// Put32 relies on for its first half.
void Put16(Bytes& out, std::uint32_t v) {
    out.push_back(std::uint8_t(v));
    out.push_back(std::uint8_t(v >> 8));
}
void Put32(Bytes& out, std::uint32_t v) {
    Put16(out, v);
    Put16(out, v >> 16);
}

// Lays out a 12-byte header, then a size and offset pair for each item, then a 40-byte name for
// each item, then the contents end to end. Names and pairs are separate tables, matched by
// position, so both loops must go through the items in the same order.
Bytes Bundle(const std::vector<std::pair<std::string, Bytes>>& items) {
    Bytes out = {'R', 'G'};
    Put16(out, std::uint32_t(items.size()));
    Bytes area;
    std::vector<std::uint32_t> offsets;
    for (const auto& item : items) {
        // Taken before the item is appended, so the offset counts from the start of the contents,
        // not of the file: the first item is at 0, the second at the first one's size.
        offsets.push_back(std::uint32_t(area.size()));
        area.insert(area.end(), item.second.begin(), item.second.end());
    }
    // Where the contents begin: 12 bytes of header and, for each item, 8 for its size and offset
    // and 40 for its name. Three items give 12 + 144 = 156. A change to either table's width must
    // be made here too.
    Put32(out, std::uint32_t(12 + 48 * items.size()));
    Put32(out, std::uint32_t(area.size()));
    for (std::size_t i = 0; i < items.size(); ++i) {
        Put32(out, std::uint32_t(items[i].second.size()));
        Put32(out, offsets[i]);
    }
    for (const auto& item : items) {
        Bytes field(40, 0);
        // A shorter name is padded with zeros, and a longer one is cut at 40 bytes. A name of
        // exactly 40 leaves no zero to end it.
        for (std::size_t i = 0; i < item.first.size() && i < 40; ++i) field[i] = std::uint8_t(item.first[i]);
        out.insert(out.end(), field.begin(), field.end());
    }
    out.insert(out.end(), area.begin(), area.end());
    return out;
}

// The edges of the format: no entries at all, one entry, a name that appears twice with different
// contents beside one in capitals, and a name that fills its field with no terminator.
std::vector<Bytes> BundleSeeds() {
    const Bytes a = tt::BmpFile(Picture(8, tt::DibHeaderKind::Info));
    const Bytes b = tt::BmpFile(Picture(24, tt::DibHeaderKind::V5));
    return {Bundle({}), Bundle({{"a.bmp", a}}), Bundle({{"a.bmp", a}, {"B.BMP", b}, {"a.bmp", b}}),
            Bundle({{std::string(40, 'n'), a}})};
}

// The commands are joined by NUL bytes, which is why that string is built with an explicit length:
// from a bare literal it would end at the first NUL. The others have no space as second character,
// so fuzz_attrib takes them whole as attribute strings; they include negative numbers and ones too
// large for 32 bits.
std::vector<Bytes> AttribSeeds() {
    auto text = [](const std::string& s) { return Bytes(s.begin(), s.end()); };
    return {text("2,play.bmp,10,4"), text("0,,10,4,32,24"), text("102,icon.gif,1,2,16,8"),
            text(std::string("S Other\0A  Play \t3,x.bmp,1,2\0O other\0O Main;x", 41)),
            text("6,pic,0,0,99999999999,99999999999"), text("-1, C:\\art\\a.bmp ,-5,-6")};
}

// Kinds below 200 are member calls; from 200 up, fuzz_automation's ReadCommand takes 1 + (kind -
// 200) % 4, so 201 is 2, destroy, and 202 is 3, pump. A first byte of 0 puts the command in the
// script, 1 in the event queue, 2 in the message box queue.
std::vector<Bytes> AutomationSeeds() {
    // place, kind, member, flags, x, y, argc, then the arguments.
    return {Bytes{0, 10, 3, 0, 0, 0, 1, 1, 0, 0, 20, 5, 0, 0, 2, 1, 2, 1, 6},
            Bytes{0, 201, 0, 0, 0, 0, 0, 2, 201, 0, 0, 0, 0, 0, 0, 204, 0, 0, 40, 10, 0},
            Bytes{1, 202, 0, 0, 0, 0, 0, 0, 30, 1, 0, 0, 0, 1, 1, 0, 0, 204, 0, 0, 30, 2, 0}};
}

// A strip of frames 8 x 8, one colour a frame, with alpha when the header
// carries it (32 bits, V4 or V5).
Bytes Strip(int frames, int scale, tt::DibHeaderKind header, bool alpha) {
    tt::DibSpec s;
    s.WidthPx = 8 * scale;
    s.HeightPx = 8 * scale * frames;
    s.BitCount = alpha ? 32 : 24;
    s.Header = header;
    if (alpha) {
        s.Compression = tt::DibCompression::Bitfields;
        s.AlphaMask = 0xFF000000;
    }
    for (int i = 0; i < s.WidthPx * s.HeightPx; ++i) {
        // A frame covers WidthPx * 8 * scale pixels, 64 at scale 1 and 256 at scale 2, so the
        // division gives the frame a pixel lies in: at scale 1, pixel 64 is the first of frame 1.
        const std::uint32_t frame = std::uint32_t(i / (s.WidthPx * 8 * scale));
        const std::uint32_t a = alpha ? std::uint32_t(i * 29 % 256) << 24 : 0;
        // The remainder keeps the colour within 24 bits, so it cannot spill into the alpha above
        // it. Frame 0 is 0x102030, frame 1 0x305070.
        s.Pixels.push_back(a | (frame * 0x203040 + 0x102030) % 0xFFFFFF);
    }
    return tt::BmpFile(s);
}

// fuzz_surface's input: the art, then commands (see its Command()).
class SurfaceStream {
public:
    enum Art { A = 0, A2 = 1, B = 2, B2 = 3 };
    enum Member { StartForm = 0, OpenForm = 1, AddButton = 2, SetButtonToolTip = 10, PressButton = 22,
                  ShowToolTip = 32 };
    enum Word { Main = 0, WordA = 2, WordB = 3, ToggleA = 7, MaskedB = 8, DisabledB = 9, Tip = 17 };
    // Each file's length is written in 16 bits, so the art must stay below 65536 bytes, or the
    // length would no longer match the bytes that follow it.
    explicit SurfaceStream(const std::vector<std::pair<Art, Bytes>>& files) {
        Out.push_back(std::uint8_t(files.size()));
        for (const auto& [name, bytes] : files) {
            Out.push_back(std::uint8_t(name));
            Put16(Out, std::uint32_t(bytes.size()));
            Out.insert(Out.end(), bytes.begin(), bytes.end());
        }
    }
    SurfaceStream& Raw(std::initializer_list<int> bytes) {
        for (int b : bytes) Out.push_back(std::uint8_t(b));
        return *this;
    }
    SurfaceStream& Control() { return Raw({0, 1, 100, 1, 40, 1}); }  // 200 x 40, run mode
    // Writes each argument as a 5 and the word's number, and ends the call with a 0. AddButton
    // with WordA and ToggleA becomes 3, 0, 2, 2, 5, 2, 5, 7, 0. Arguments that are not words have
    // to go through Raw, as Toolbar does for ShowToolTip.
    SurfaceStream& Call(Member m, std::initializer_list<int> words) {
        Raw({3, 0, m, int(words.size())});
        for (int w : words) Raw({5, w});
        return Raw({0});
    }
    SurfaceStream& Toolbar() {
        return Control()
            .Call(StartForm, {Main})
            .Call(AddButton, {WordA, ToggleA})
            .Call(AddButton, {WordB, MaskedB})
            .Call(SetButtonToolTip, {WordA, Tip})
            .Raw({3, 0, ShowToolTip, 1, 2, 1, 2})  // ShowToolTip = true
            .Call(OpenForm, {Main});
    }
    // Coordinates are read as the byte less 16.
    SurfaceStream& Move(int x, int y) { return Raw({6, 0, x + 16, y + 16}); }
    // Read at the end of a chain, where it is copied into the seeds while the temporary stream
    // still lives.
    Bytes Out;
};

std::vector<Bytes> SurfaceSeeds() {
    using S = SurfaceStream;
    const Bytes v5 = Strip(6, 1, tt::DibHeaderKind::V5, true);
    const Bytes v5dense = Strip(6, 2, tt::DibHeaderKind::V5, true);
    const Bytes v4 = Strip(4, 1, tt::DibHeaderKind::V4, true);
    const Bytes v4dense = Strip(4, 2, tt::DibHeaderKind::V4, true);
    // Scale 3 makes it 24 x 96, where the dense art of the 8 x 32 strip v4 would be 16 x 64.
    const Bytes wrong = Strip(4, 3, tt::DibHeaderKind::Info, false);
    std::vector<Bytes> seeds;
    // Hover until the tooltip shows, read it and the frame, press and release
    // (a capture), at scale 2, placed at the screen's far corner, with keys.
    seeds.push_back(S({{S::A, v5}, {S::A2, v5dense}, {S::B, v4}, {S::B2, v4dense}})
                        .Toolbar()
                        .Raw({17, 0, 3, 1})  // ButtonPress runs the next command
                        .Move(5, 5)
                        .Raw({16, 80, 15, 0, 14, 0})
                        .Raw({7, 0, 21, 21, 0, 6, 0, 250, 230, 7, 0, 21, 21, 0x80})
                        .Raw({11, 0, 2, 14, 0, 10, 0, 224, 225, 226, 227, 16, 80, 15, 0})
                        .Raw({12, 0, 0, 12, 0, 3, 12, 0, 8, 19, 0, 20, 0})
                        .Out);
    // Scale before the toolbar; dense art of the wrong size; a click that
    // destroys the control from its own event.
    seeds.push_back(S({{S::B, v4}, {S::B2, wrong}})
                        .Control()
                        .Raw({11, 0, 3})
                        .Call(S::StartForm, {S::Main})
                        .Call(S::AddButton, {S::WordB, S::DisabledB})
                        .Call(S::OpenForm, {S::Main})
                        .Raw({17, 0, 0, 1})  // ButtonDown runs the next command:
                        .Move(5, 5)
                        .Raw({7, 0, 21, 21, 0, 200, 1, 0, 14, 0})
                        .Out);
    // Missing art: message boxes whose callback makes and destroys controls.
    seeds.push_back(S({})
                        .Raw({18, 1})
                        .Toolbar()
                        .Raw({130, 0, 1, 100, 1, 40, 1, 3, 0, 22, 1, 5, 2, 0})
                        .Raw({0, 1, 50, 1, 20, 1, 1, 1, 14, 1, 22, 0})
                        .Out);
    return seeds;
}

// The scripts of the examples and of the guide's pictures, and the Lua
// programs of the documentation.
std::vector<Bytes> ScriptSeeds() {
    namespace fs = std::filesystem;
    std::vector<Bytes> seeds;
    auto read = [](const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    const fs::path source = TESSEL_SOURCE_DIR;
    // With the error code, a folder that cannot be opened yields no entries instead of throwing.
    // The order of entries is unspecified, so a script's seed number may differ between machines.
    std::error_code ec;
    for (const char* dir : {"examples", "docs/pictures"})
        for (const fs::directory_entry& e : fs::directory_iterator(source / dir, ec))
            if (e.path().extension() == ".lua") seeds.push_back(read(e.path()));
    for (const char* doc : {"docs/guide.md", "docs/python.md", "docs/keyboard.md", "docs/embedding.md"}) {
        std::ifstream in(source / doc);
        std::string line, block;
        bool inLua = false;
        while (std::getline(in, line)) {
            if (line.rfind("```", 0) == 0) {
                if (inLua) seeds.emplace_back(block.begin(), block.end());
                // A fence opens a Lua block only if none is open, so the closing fence turns the
                // flag off. Blocks in other languages never set it, and their lines are passed
                // over. A block still open at the end of the document is dropped.
                inLua = !inLua && line.rfind("```lua", 0) == 0;
                block.clear();
                continue;
            }
            // getline strips the line end; without it put back, a Lua comment would swallow the
            // rest of the block.
            if (inLua) block += line + "\n";
        }
    }
    return seeds;
}

std::vector<Bytes> TextSeeds(const std::vector<std::string>& texts) {
    std::vector<Bytes> seeds;
    for (const std::string& t : texts) seeds.emplace_back(t.begin(), t.end());
    return seeds;
}

}  // namespace

// Exits with 0 when done or when there is nothing to do, 1 when a seed cannot be written, and 2
// for wrong arguments or an unknown target.
int main(int argc, char** argv) {
    // The smoke run treats every bin/fuzz_* program as a target, this one too: run
    // with libFuzzer's flags, or asked for its own seeds, it has nothing to do.
    for (int i = 1; i < argc; ++i)
        if (argv[i][0] == '-') return 0;
    // Must come before the choice of target below, which would refuse this name with 2.
    if (argc == 3 && std::string(argv[1]) == "fuzz_seeds") return 0;
    if (argc != 3) {
        std::fprintf(stderr, "usage: fuzz_seeds TARGET DIR\n");
        return 2;
    }
    const std::string target = argv[1];
    std::vector<Bytes> seeds;
    if (target == "fuzz_dib") seeds = DibSeeds();
    else if (target == "fuzz_bundle") seeds = BundleSeeds();
    else if (target == "fuzz_attrib") seeds = AttribSeeds();
    else if (target == "fuzz_automation") seeds = AutomationSeeds();
    else if (target == "fuzz_propbag")
        seeds = TextSeeds({"BitmapPath = \"C:\\art\"\nShowToolTip = -1\nLabelFontSize = 14\n_ExtentX = 200\n",
                           "Wallpaper = \"w.bmp\"\nBackColor = &H80000005\n"});
    else if (target == "fuzz_propstream") seeds = {Bytes{}, Bytes{1, 0, 0, 0}};
    else if (target == "fuzz_surface") seeds = SurfaceSeeds();
    else if (target == "fuzz_script") seeds = ScriptSeeds();
    else if (target == "fuzz_registry")
        seeds = TextSeeds({"TESSEL REGISTRY 1\n; note\n[CLSID\\{X}]\n@=\"Control\"\n\"ThreadingModel\"=\"Apartment\"\n",
                           "TESSEL REGISTRY 2\n", "[A]\n@=\"x\"\n"});
    else {
        std::fprintf(stderr, "fuzz_seeds: unknown target %s\n", argv[1]);
        return 2;
    }
    // Files are named seed0, seed1 and so on, and replace those of the same name. Higher numbers
    // left from an earlier, longer run stay, and after a failure the seeds already written remain.
    for (std::size_t i = 0; i < seeds.size(); ++i)
        if (!Write(argv[2], "seed" + std::to_string(i), seeds[i])) {
            std::fprintf(stderr, "fuzz_seeds: cannot write into %s\n", argv[2]);
            return 1;
        }
    return 0;
}
