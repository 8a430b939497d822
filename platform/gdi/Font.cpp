// Font creation, the fontconfig match cache and the FreeType face instances.
#include "platform/gdi/Font.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <tuple>

// Whether the build runs under AddressSanitizer's leak checker.
#if defined(__SANITIZE_ADDRESS__)
#define TESSEL_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TESSEL_LEAK_CHECKED 1
#endif
#endif
#ifndef TESSEL_LEAK_CHECKED
#define TESSEL_LEAK_CHECKED 0
#endif

namespace platform::gdi {

namespace {

std::uint64_t RasterCount = 0;

FT_Library Library() {
    // Never released: faces cached for the process may outlive any teardown order.
    static FT_Library library = [] {
        FT_Library l = nullptr;
        if (FT_Init_FreeType(&l) != 0) return FT_Library(nullptr);
        return l;
    }();
    return library;
}

struct Match {
    std::string Path;
    int Index = 0;
    bool Embolden = false;
    bool Oblique = false;
};

struct MatchKey {
    std::string Face;
    bool Bold;
    bool Italic;
    friend bool operator<(const MatchKey& a, const MatchKey& b) {
        return std::tie(a.Face, a.Bold, a.Italic) < std::tie(b.Face, b.Bold, b.Italic);
    }
};

constexpr int BoldFrom = 600;  // weights from semi-bold up ask for a bold face

std::string Lower(const std::string& s) {
    std::string r = s;
    for (char& c : r)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return r;
}

// Asks fontconfig for the best face; its configuration maps the Windows names
// (Arial, Times New Roman, ...) onto metric-compatible fonts and anything
// unknown onto its default.
bool FindMatch(const std::string& face, bool bold, bool italic, Match* match) {
    static std::map<MatchKey, Match>* cache = new std::map<MatchKey, Match>;
    const MatchKey key{Lower(face), bold, italic};
    if (auto it = cache->find(key); it != cache->end()) {
        *match = it->second;
        return true;
    }
    // The process's configuration, the one every other user of fontconfig in
    // the process (Qt, Pango) has already loaded, so that the fonts are not
    // scanned and the configuration files not parsed a second time;
    // fontconfig loads it here when nobody has. The reference taken is given
    // back at exit. Never FcFini: it ends fontconfig for the whole process
    // and aborts while another user still holds fontconfig's caches. Nothing
    // cached here points into the configuration.
    //
    // Under the leak checker the configuration is one of our own instead,
    // released whole at exit: the process's is never released, and the
    // checker would report what fontconfig keeps of it.
    static FcConfig* const config = [] {
#if TESSEL_LEAK_CHECKED
        FcConfig* made = FcInitLoadConfigAndFonts();
#else
        FcConfig* made = FcConfigReference(nullptr);
#endif
        if (made != nullptr) std::atexit([] { FcConfigDestroy(config); });
        return made;
    }();
    if (config == nullptr) return false;
    FcPattern* pattern = FcPatternCreate();
    if (!pattern) return false;
    if (!face.empty()) FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(face.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* found = FcFontMatch(config, pattern, &result);
    FcPatternDestroy(pattern);
    if (!found) return false;
    FcChar8* file = nullptr;
    int index = 0, weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
    const bool ok = FcPatternGetString(found, FC_FILE, 0, &file) == FcResultMatch;
    FcPatternGetInteger(found, FC_INDEX, 0, &index);
    FcPatternGetInteger(found, FC_WEIGHT, 0, &weight);
    FcPatternGetInteger(found, FC_SLANT, 0, &slant);
    Match m;
    if (ok) {
        m.Path = reinterpret_cast<const char*>(file);
        m.Index = index;
        // A family without a bold or italic face is drawn bold or slanted by FreeType.
        m.Embolden = bold && weight < FC_WEIGHT_DEMIBOLD;
        m.Oblique = italic && slant == FC_SLANT_ROMAN;
    }
    FcPatternDestroy(found);
    if (!ok) return false;
    try {
        cache->emplace(key, m);
    } catch (const std::bad_alloc&) {
    }
    *match = m;
    return true;
}

struct InstanceKey {
    std::string Path;
    int Index;
    int Height;
    bool Embolden;
    bool Oblique;
    friend bool operator<(const InstanceKey& a, const InstanceKey& b) {
        return std::tie(a.Path, a.Index, a.Height, a.Embolden, a.Oblique) <
               std::tie(b.Path, b.Index, b.Height, b.Embolden, b.Oblique);
    }
};

// Instances no font uses any more are kept while the cache is small, so that a
// font deleted and made again (as every label drawing does) finds its glyphs.
constexpr std::size_t KeptInstances = 32;

std::shared_ptr<FaceInstance> FindInstance(const Match& m, int height) {
    static auto* cache = new std::map<InstanceKey, std::shared_ptr<FaceInstance>>;
    const InstanceKey key{m.Path, m.Index, height, m.Embolden, m.Oblique};
    if (auto it = cache->find(key); it != cache->end()) return it->second;
    std::shared_ptr<FaceInstance> instance = FaceInstance::Open(m.Path, m.Index, height, m.Embolden, m.Oblique);
    if (!instance) return nullptr;
    try {
        if (cache->size() >= KeptInstances) {
            for (auto it = cache->begin(); it != cache->end();)
                it = it->second.use_count() == 1 ? cache->erase(it) : std::next(it);
        }
        cache->emplace(key, instance);
    } catch (const std::bad_alloc&) {
    }
    return instance;
}

constexpr int DefaultCellHeightPx = 16;

}  // namespace

std::uint64_t GlyphRasterCount() { return RasterCount; }

std::string MatchedFontFile(const std::string& faceName, int weight, bool italic) {
    Match m;
    return FindMatch(faceName, weight >= BoldFrom, italic, &m) ? m.Path : std::string();
}

std::shared_ptr<FaceInstance> FaceInstance::Open(const std::string& path, int index, int height, bool embolden,
                                                 bool oblique) {
    FT_Library library = Library();
    if (!library) return nullptr;
    FT_Face face = nullptr;
    if (FT_New_Face(library, path.c_str(), index, &face) != 0) return nullptr;
    std::shared_ptr<FaceInstance> instance(new (std::nothrow) FaceInstance);
    if (!instance) {
        FT_Done_Face(face);
        return nullptr;
    }
    instance->Face = face;
    instance->Path = path;
    instance->Embolden = embolden;
    instance->Oblique = oblique;

    // The cell of a face is its Windows ascent plus descent; a negative height
    // asks for an em of that many pixels, a positive one for a cell that high.
    const TT_OS2* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    double unitsPerEm = face->units_per_EM ? face->units_per_EM : 1000;
    double ascentUnits = face->ascender, descentUnits = -face->descender;
    if (os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
        ascentUnits = os2->usWinAscent;
        descentUnits = os2->usWinDescent;
    }
    if (ascentUnits + descentUnits <= 0) {
        ascentUnits = unitsPerEm * 0.8;
        descentUnits = unitsPerEm * 0.2;
    }
    if (height == 0) height = DefaultCellHeightPx;
    double emPx = height < 0 ? -double(height) : height * unitsPerEm / (ascentUnits + descentUnits);
    const int ppem = std::max(1, int(std::lround(emPx)));
    if (FT_Set_Pixel_Sizes(face, 0, FT_UInt(ppem)) != 0) {
        // A face of fixed sizes only: take the first.
        if (face->num_fixed_sizes <= 0 || FT_Select_Size(face, 0) != 0) return nullptr;
    }
    instance->Ascent = int(std::lround(ascentUnits * ppem / unitsPerEm));
    instance->Descent = int(std::lround(descentUnits * ppem / unitsPerEm));
    return instance;
}

FaceInstance::~FaceInstance() {
    if (Face) FT_Done_Face(static_cast<FT_Face>(Face));
}

void FaceInstance::Render(std::uint8_t byte, GlyphImage* glyph) {
    glyph->Ready = true;  // a glyph that fails to render stays empty, not retried
    FT_Face face = static_cast<FT_Face>(Face);
    const FT_UInt index = FT_Get_Char_Index(face, Cp1252ToUnicode(byte));
    if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) != 0) return;
    FT_GlyphSlot slot = face->glyph;
    if (Oblique) FT_GlyphSlot_Oblique(slot);
    if (Embolden) FT_GlyphSlot_Embolden(slot);
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return;
    ++RasterCount;
    const FT_Bitmap& bm = slot->bitmap;
    glyph->AdvancePx = int((slot->advance.x + 32) >> 6);
    glyph->LeftPx = slot->bitmap_left;
    glyph->TopPx = slot->bitmap_top;
    if (bm.pixel_mode != FT_PIXEL_MODE_GRAY || bm.width == 0 || bm.rows == 0) return;
    try {
        glyph->Coverage.resize(std::size_t(bm.width) * bm.rows);
    } catch (const std::bad_alloc&) {
        return;
    }
    glyph->WidthPx = int(bm.width);
    glyph->HeightPx = int(bm.rows);
    for (unsigned r = 0; r < bm.rows; ++r) {
        const unsigned char* src =
            bm.pitch >= 0 ? bm.buffer + std::size_t(r) * bm.pitch : bm.buffer + std::size_t(bm.rows - 1 - r) * -bm.pitch;
        std::memcpy(glyph->Coverage.data() + std::size_t(r) * bm.width, src, bm.width);
    }
}

namespace {

// Bounds on what a face keeps of runs: strings of labels are short, and a
// program drawing many different strings only empties the table and fills it
// again.
constexpr int RunLengthLimit = 64;
constexpr std::int64_t RunAreaLimitPx = 64 * 1024;
constexpr std::size_t RunBytesLimit = 4 * 1024 * 1024;

}  // namespace

const TextRun* FaceInstance::Run(const char* text, int length) {
    if (length <= 0 || length > RunLengthLimit) return nullptr;
    const std::string_view key(text, std::size_t(length));
    const auto found = Runs.find(key);
    if (found != Runs.end()) return found->second.get();
    try {
        std::unique_ptr<TextRun> run = MakeRun(text, length);
        const std::size_t bytes = key.size() + sizeof(TextRun) +
                                  (run ? run->Image.Coverage.size() + run->Overlaps.size() * sizeof(TextRun::Overlap) : 0);
        if (RunBytes + bytes > RunBytesLimit) {
            Runs.clear();
            RunBytes = 0;
        }
        RunBytes += bytes;
        return Runs.emplace(std::string(key), std::move(run)).first->second.get();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

std::unique_ptr<TextRun> FaceInstance::MakeRun(const char* text, int length) {
    // The box of every glyph that covers anything, from the pen's start.
    std::int64_t left = 0, right = 0, top = 0, bottom = 0, pen = 0;
    bool any = false;
    for (int i = 0; i < length; ++i) {
        const GlyphImage& g = Glyph(std::uint8_t(text[i]));
        if (!g.Coverage.empty()) {
            const std::int64_t gx = pen + g.LeftPx, gy = -std::int64_t(g.TopPx);
            left = any ? std::min(left, gx) : gx;
            right = any ? std::max(right, gx + g.WidthPx) : gx + g.WidthPx;
            top = any ? std::min(top, gy) : gy;
            bottom = any ? std::max(bottom, gy + g.HeightPx) : gy + g.HeightPx;
            any = true;
        }
        pen += g.AdvancePx;
    }
    if (!any || (right - left) * (bottom - top) > RunAreaLimitPx) return nullptr;
    auto run = std::make_unique<TextRun>();
    GlyphImage& image = run->Image;
    image.Ready = true;
    image.LeftPx = int(left);
    image.TopPx = int(-top);
    image.WidthPx = int(right - left);
    image.HeightPx = int(bottom - top);
    image.AdvancePx = int(pen);
    image.Coverage.assign(std::size_t(image.WidthPx) * std::size_t(image.HeightPx), 0);
    pen = 0;
    for (int i = 0; i < length; ++i) {
        const GlyphImage& g = Glyph(std::uint8_t(text[i]));
        const std::int64_t gx = pen + g.LeftPx - left;
        for (int y = 0; y < g.HeightPx; ++y) {
            const std::int64_t ry = -std::int64_t(g.TopPx) + y - top;
            const std::uint8_t* from = g.Coverage.data() + std::size_t(y) * std::size_t(g.WidthPx);
            std::uint8_t* to = image.Coverage.data() + std::size_t(ry) * std::size_t(image.WidthPx) + std::size_t(gx);
            for (int x = 0; x < g.WidthPx; ++x) {
                if (from[x] == 0) continue;
                if (to[x] == 0) {
                    to[x] = from[x];
                } else {
                    // Glyphs piled on each other gain nothing from a run.
                    if (run->Overlaps.size() >= image.Coverage.size()) return nullptr;
                    run->Overlaps.push_back({int(gx + x), int(ry), from[x]});
                }
            }
        }
        pen += g.AdvancePx;
    }
    return run;
}

FaceInstance* InstanceOf(FontObject& font) {
    if (font.Instance) return font.Instance.get();
    Match m;
    if (!FindMatch(font.FaceName, font.Weight >= BoldFrom, font.Italic, &m) &&
        !FindMatch("sans-serif", font.Weight >= BoldFrom, font.Italic, &m))
        return nullptr;
    font.Instance = FindInstance(m, font.Height);
    return font.Instance.get();
}

FaceInstance* InstanceOf(HFONT font) {
    FontObject* f = Handles().Get<FontObject>(font.Value);
    return f ? InstanceOf(*f) : nullptr;
}

FaceInstance* InstanceOf(HFONT font, int scale) {
    FontObject* f = Handles().Get<FontObject>(font.Value);
    if (!f) return nullptr;
    if (scale <= 1) return InstanceOf(*f);
    if (f->ScaledInstance && f->ScaledFor == scale) return f->ScaledInstance.get();
    Match m;
    if (!FindMatch(f->FaceName, f->Weight >= BoldFrom, f->Italic, &m) &&
        !FindMatch("sans-serif", f->Weight >= BoldFrom, f->Italic, &m))
        return nullptr;
    const int height = f->Height == 0 ? DefaultCellHeightPx : f->Height;
    f->ScaledInstance = FindInstance(m, height * scale);
    f->ScaledFor = scale;
    return f->ScaledInstance.get();
}

HFONT StockFont() {
    static const std::uint32_t font = [] {
        auto f = std::make_unique<FontObject>();
        f->Stock = true;
        f->FaceName = "MS Sans Serif";
        f->Height = DefaultCellHeightPx;
        return Handles().Add(std::move(f));
    }();
    return HFONT(font);
}

}  // namespace platform::gdi

using namespace platform::gdi;

HFONT CreateFontA(int height, int /*width*/, int /*escapement*/, int /*orientation*/, int weight, DWORD italic,
                  DWORD /*underline*/, DWORD /*strikeOut*/, DWORD /*charSet*/, DWORD /*outPrecision*/,
                  DWORD /*clipPrecision*/, DWORD /*quality*/, DWORD /*pitchAndFamily*/, LPCSTR faceName) {
    // Heights beyond any sensible text are refused rather than rasterised.
    constexpr int MaxHeightPx = 4096;
    if (height < -MaxHeightPx || height > MaxHeightPx) return nullptr;
    try {
        auto f = std::make_unique<FontObject>();
        f->Height = height;
        f->Weight = weight == FW_DONTCARE ? FW_NORMAL : weight;
        f->Italic = italic != 0;
        if (faceName) f->FaceName.assign(faceName, strnlen(faceName, 32));
        return HFONT(Handles().Add(std::move(f)));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
