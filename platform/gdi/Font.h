// Fonts: a font handle holds the requested attributes; the face that serves
// them is found through fontconfig and rendered by FreeType.
//
// Creating a font is cheap: the match of a face name, weight and slant is
// cached, and so is each FreeType face at each pixel size (FaceInstance),
// which holds the rendered glyph of every Windows-1252 byte once drawn. A
// glyph is rasterised once per face instance, however many fonts and calls
// use it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/gdi/Cp1252.h"
#include "platform/gdi/Objects.h"

namespace platform::gdi {

// One rendered glyph: 8-bit coverage, placed relative to the pen on the baseline.
struct GlyphImage {
    bool Ready = false;
    int LeftPx = 0;  // from the pen position to the first column
    int TopPx = 0;   // from the baseline up to the first row
    int WidthPx = 0;
    int HeightPx = 0;
    int AdvancePx = 0;
    std::vector<std::uint8_t> Coverage;  // WidthPx * HeightPx, rows top-down
};

// A string's glyphs laid side by side once: one coverage image placed like a
// glyph from the pen's start, with the string's advance, holding each pixel's
// coverage from the first glyph that covers it; where later glyphs cover a
// pixel again, their coverage follows in Overlaps, in glyph order, so that
// drawing the image and then the overlaps gives what drawing glyph after
// glyph gives.
struct TextRun {
    struct Overlap {
        int XPx = 0;  // from the image's first column
        int YPx = 0;  // from the image's first row
        std::uint8_t Coverage = 0;
    };
    GlyphImage Image;
    std::vector<Overlap> Overlaps;
};

class FaceInstance;

struct FontObject : Object {
    static constexpr ObjectKind KindOf = ObjectKind::Font;
    FontObject() : Object(KindOf) {}
    int Height = 0;
    int Weight = FW_NORMAL;
    bool Italic = false;
    std::string FaceName;
    std::shared_ptr<FaceInstance> Instance;  // found at first use
    // The instance at ScaledFor x the height, for the last device scale above
    // 1 that the font drew at.
    std::shared_ptr<FaceInstance> ScaledInstance;
    int ScaledFor = 0;
};

class FaceInstance {
public:
    ~FaceInstance();
    FaceInstance(const FaceInstance&) = delete;
    FaceInstance& operator=(const FaceInstance&) = delete;

    int AscentPx() const { return Ascent; }
    int DescentPx() const { return Descent; }
    int CellHeightPx() const { return Ascent + Descent; }
    const GlyphImage& Glyph(std::uint8_t byte) {
        GlyphImage& g = Glyphs[byte];
        if (!g.Ready) Render(byte, &g);
        return g;
    }
    const std::string& File() const { return Path; }

    // The run of a string, made at first use and kept, for strings drawn
    // again and again such as labels; null for a string that covers nothing,
    // or one too long or too large to keep.
    const TextRun* Run(const char* text, int length);

    // Opens the face; null when FreeType cannot read the file.
    static std::shared_ptr<FaceInstance> Open(const std::string& path, int index, int height, bool embolden,
                                              bool oblique);

private:
    FaceInstance() = default;
    void Render(std::uint8_t byte, GlyphImage* glyph);
    std::unique_ptr<TextRun> MakeRun(const char* text, int length);

    void* Face = nullptr;  // FT_Face, kept opaque so FreeType's headers stay in Font.cpp
    std::string Path;
    bool Embolden = false;
    bool Oblique = false;
    int Ascent = 0;
    int Descent = 0;
    std::array<GlyphImage, 256> Glyphs;
    struct RunHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };
    // null: the string has no run
    std::unordered_map<std::string, std::unique_ptr<TextRun>, RunHash, std::equal_to<>> Runs;
    std::size_t RunBytes = 0;  // roughly what Runs holds
};

// The face instance serving a font, found and cached at first use; null when
// no installed font can be opened at all.
FaceInstance* InstanceOf(FontObject& font);
FaceInstance* InstanceOf(HFONT font);
// The face instance that draws the font on a context of that device scale:
// the same face rasterised at scale x the font's height.
FaceInstance* InstanceOf(HFONT font, int scale);

// How many glyphs FreeType has rasterised in this process, for tests of the cache.
std::uint64_t GlyphRasterCount();

// The matched font file for a face name, weight and slant, as fontconfig gives it.
std::string MatchedFontFile(const std::string& faceName, int weight, bool italic);

}  // namespace platform::gdi
