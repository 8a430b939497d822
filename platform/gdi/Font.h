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

class FaceInstance;

struct FontObject : Object {
    static constexpr ObjectKind KindOf = ObjectKind::Font;
    FontObject() : Object(KindOf) {}
    int Height = 0;
    int Weight = FW_NORMAL;
    bool Italic = false;
    std::string FaceName;
    std::shared_ptr<FaceInstance> Instance;  // found at first use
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

    // Opens the face; null when FreeType cannot read the file.
    static std::shared_ptr<FaceInstance> Open(const std::string& path, int index, int height, bool embolden,
                                              bool oblique);

private:
    FaceInstance() = default;
    void Render(std::uint8_t byte, GlyphImage* glyph);

    void* Face = nullptr;  // FT_Face, kept opaque so FreeType's headers stay in Font.cpp
    std::string Path;
    bool Embolden = false;
    bool Oblique = false;
    int Ascent = 0;
    int Descent = 0;
    std::array<GlyphImage, 256> Glyphs;
};

// The face instance serving a font, found and cached at first use; null when
// no installed font can be opened at all.
FaceInstance* InstanceOf(FontObject& font);
FaceInstance* InstanceOf(HFONT font);

// How many glyphs FreeType has rasterised in this process, for tests of the cache.
std::uint64_t GlyphRasterCount();

// The matched font file for a face name, weight and slant, as fontconfig gives it.
std::string MatchedFontFile(const std::string& faceName, int weight, bool italic);

}  // namespace platform::gdi
