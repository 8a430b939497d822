// Display settings, the system palette, stock objects and GetDeviceCaps.
#include <algorithm>

#include "platform/gdi/ColorMap.h"
#include "platform/gdi/Objects.h"

namespace platform {

namespace {
// The one settings object of the process, built on the first call, so code that runs during
// another file's static initialization can already use it.
DisplaySettings& Settings() {
    static DisplaySettings settings;
    return settings;
}
}  // namespace

// Sizes and scale out of range are pulled to the nearest limit, not refused: a width of 0 becomes
// 1. The object behind GetDisplaySettings changes in place, so a reference held from an earlier
// call sees the new values.
void SetDisplaySettings(const DisplaySettings& settings) {
    DisplaySettings& s = Settings();
    s.WidthPx = std::clamp(settings.WidthPx, 1, gdi::MaxSidePx);
    s.HeightPx = std::clamp(settings.HeightPx, 1, gdi::MaxSidePx);
    // Only the two depths the layer emulates exist; anything at or below 8
    // bits is a palette display.
    s.BitsPerPixel = settings.BitsPerPixel <= 8 ? 8 : 32;
    s.Scale = std::clamp(settings.Scale, 1, gdi::MaxDeviceScale);
}

const DisplaySettings& GetDisplaySettings() { return Settings(); }

COLORREF StoredToColor(PixelFormat format, std::uint32_t stored) {
    if (format == PixelFormat::Xrgb8888) return gdi::ColorOfXrgb(stored);
    const PALETTEENTRY& e = gdi::SystemPaletteData().Entries[stored & 0xFF];
    return RGB(e.peRed, e.peGreen, e.peBlue);
}

const PALETTEENTRY* SystemPalette() { return gdi::SystemPaletteData().Entries.data(); }

}  // namespace platform

namespace platform::gdi {

PixelFormat DisplayFormat() {
    return GetDisplaySettings().BitsPerPixel == 8 ? PixelFormat::Indexed8 : PixelFormat::Xrgb8888;
}

// The 20 static colours: the first ten at 0..9, the last ten at 246..255.
static constexpr BYTE StaticColors[20][3] = {
    {0, 0, 0},       {128, 0, 0},     {0, 128, 0},     {128, 128, 0},   {0, 0, 128},
    {128, 0, 128},   {0, 128, 128},   {192, 192, 192}, {192, 220, 192}, {166, 202, 240},
    {255, 251, 240}, {160, 160, 164}, {128, 128, 128}, {255, 0, 0},     {0, 255, 0},
    {255, 255, 0},   {0, 0, 255},     {255, 0, 255},   {0, 255, 255},   {255, 255, 255},
};

// Maps static colour i to its palette index: 9 stays 9, 10 gives 246 and 19 gives 255.
static int StaticSlot(int i) { return i < 10 ? i : 236 + i; }

// Built once, with the 20 static colours in place and marked used, and never deleted, so it stays
// valid while other statics are destroyed at exit. Callers get the live state, not a copy.
SystemPaletteState& SystemPaletteData() {
    static SystemPaletteState* state = [] {
        auto* s = new SystemPaletteState;
        for (int i = 0; i < 20; ++i) {
            const int slot = StaticSlot(i);
            s->Entries[slot] = {StaticColors[i][0], StaticColors[i][1], StaticColors[i][2], 0};
            s->Used[slot] = true;
        }
        return s;
    }();
    return *state;
}

// Squared distance, without the root because only the order matters. The largest value is 3 * 255
// * 255 = 195075, so a search that starts at ~0u takes its first candidate.
static std::uint32_t Distance(COLORREF a, const PALETTEENTRY& e) {
    const int dr = int(GetRValue(a)) - e.peRed;
    const int dg = int(GetGValue(a)) - e.peGreen;
    const int db = int(GetBValue(a)) - e.peBlue;
    return std::uint32_t(dr * dr + dg * dg + db * db);
}

// Searches only the slots in use. On a tie the lowest index wins, because a later entry must be
// strictly closer.
std::uint8_t NearestSystemIndex(COLORREF color) {
    const SystemPaletteState& sys = SystemPaletteData();
    std::uint32_t best = ~0u;
    int bestIndex = 0;
    for (int i = 0; i < 256; ++i) {
        if (!sys.Used[i]) continue;
        const std::uint32_t d = Distance(color, sys.Entries[i]);
        if (d < best) {
            best = d;
            bestIndex = i;
            if (d == 0) break;
        }
    }
    return std::uint8_t(bestIndex);
}

// Works in two steps: the colour picks the nearest palette entry, then that entry's colour picks a
// system index. With a palette of only black and white, RGB(200, 0, 0) is 40000 from black and
// 133075 from white, so it comes out black even though the system palette has reds.
std::uint8_t IndexThroughPalette(COLORREF color, const PaletteObject* palette) {
    if (!palette || palette->Entries.empty()) {
        // No palette: the nearest static colour, as the default palette gives.
        const SystemPaletteState& sys = SystemPaletteData();
        std::uint32_t best = ~0u;
        int bestIndex = 0;
        for (int i = 0; i < 20; ++i) {
            const int slot = StaticSlot(i);
            const std::uint32_t d = Distance(color, sys.Entries[slot]);
            if (d < best) {
                best = d;
                bestIndex = slot;
            }
        }
        return std::uint8_t(bestIndex);
    }
    std::uint32_t best = ~0u;
    std::size_t j = 0;
    for (std::size_t i = 0; i < palette->Entries.size(); ++i) {
        const std::uint32_t d = Distance(color, palette->Entries[i]);
        if (d < best) {
            best = d;
            j = i;
            if (d == 0) break;
        }
    }
    const PALETTEENTRY& e = palette->Entries[j];
    const COLORREF chosen = RGB(e.peRed, e.peGreen, e.peBlue);
    // SystemIndex can be shorter than Entries; an entry without a recorded index goes by its
    // colour alone.
    if (j < palette->SystemIndex.size()) {
        // A realized entry still holding its colour is used directly; one that a
        // later foreground palette took over falls back to the nearest colour.
        const std::uint8_t index = palette->SystemIndex[j];
        const SystemPaletteState& sys = SystemPaletteData();
        if (sys.Used[index] && Distance(chosen, sys.Entries[index]) == 0) return index;
    }
    return NearestSystemIndex(chosen);
}

static const PaletteObject* PaletteOf(const DcObject* dc) {
    if (!dc) return nullptr;
    return Handles().Get<PaletteObject>(dc->Palette.Value);
}

// The top byte of the COLORREF is dropped first, so only red, green and blue count. The context
// matters only for an indexed format; a null one selects among the static colours.
std::uint32_t ColorToStored(PixelFormat format, COLORREF color, const DcObject* dc) {
    color &= 0x00FFFFFF;
    if (format == PixelFormat::Xrgb8888) return XrgbOf(color);
    return IndexThroughPalette(color, PaletteOf(dc));
}

// The palette is looked up once, here, and kept as a pointer. A mapper must therefore not outlive
// that palette, nor be used across a change to it or to the system palette, since Map never drops
// a cached index.
ColorMapper::ColorMapper(PixelFormat format, const DcObject* dc) : Format(format), Palette(PaletteOf(dc)) {
    Keys.fill(0);
}

std::uint32_t ColorMapper::Map(COLORREF color) {
    color &= 0x00FFFFFF;
    if (Format == PixelFormat::Xrgb8888) return XrgbOf(color);
    // A direct-mapped cache: the shifts mix green and blue into the low bits, which would
    // otherwise hold red first. The mask needs CacheSize to be a power of two. Two colours that
    // share a slot just overwrite each other.
    const std::uint32_t slot = ((color >> 12) ^ color ^ (color >> 20)) & (CacheSize - 1);
    // Bit 24 marks a filled slot. Without it black, whose key would be 0, would match an empty
    // slot and return a value never stored.
    if (Keys[slot] == (color | 0x01000000u)) return Values[slot];
    const std::uint8_t index = IndexThroughPalette(color, Palette);
    Keys[slot] = color | 0x01000000u;
    Values[slot] = index;
    return index;
}

// The sides are checked before the product, so the 64-bit multiplication cannot overflow.
bool SizeAllowed(std::int64_t widthPx, std::int64_t heightPx) {
    return widthPx > 0 && heightPx > 0 && widthPx <= MaxSidePx && heightPx <= MaxSidePx &&
           widthPx * heightPx <= MaxPixels;
}

// ---- Stock objects ----------------------------------------------------------

template <class T>
static std::uint32_t AddStock(std::unique_ptr<T> object) {
    // Set before the move, which leaves this pointer empty.
    object->Stock = true;
    return Handles().Add(std::move(object));
}

// Anything but BLACK_BRUSH gives white. The first call creates both brushes, whichever is asked
// for.
HBRUSH StockBrush(int which) {
    static const std::uint32_t white = [] {
        auto b = std::make_unique<BrushObject>();
        b->Color = RGB(255, 255, 255);
        return AddStock(std::move(b));
    }();
    static const std::uint32_t black = [] {
        auto b = std::make_unique<BrushObject>();
        b->Color = RGB(0, 0, 0);
        return AddStock(std::move(b));
    }();
    return HBRUSH(which == BLACK_BRUSH ? black : white);
}

// Style, width and colour are the defaults of PenObject.
HPEN StockPen() {
    static const std::uint32_t pen = [] {
        auto p = std::make_unique<PenObject>();
        return AddStock(std::move(p));
    }();
    return HPEN(pen);
}

// Entries and SystemIndex grow in step, so IndexThroughPalette can use the recorded slot directly:
// entry 10 has index 246.
HPALETTE StockPalette() {
    static const std::uint32_t palette = [] {
        auto p = std::make_unique<PaletteObject>();
        for (int i = 0; i < 20; ++i) {
            p->Entries.push_back({StaticColors[i][0], StaticColors[i][1], StaticColors[i][2], 0});
            p->SystemIndex.push_back(std::uint8_t(StaticSlot(i)));
        }
        return AddStock(std::move(p));
    }();
    return HPALETTE(palette);
}

// One 1 x 1 bitmap per format, made on first request. A slot still 0 means none exists yet, so a
// failed creation returns a null handle and the next call tries again.
HBITMAP StockBitmap(PixelFormat format) {
    static std::uint32_t bitmaps[2] = {0, 0};
    std::uint32_t& slot = bitmaps[format == PixelFormat::Indexed8 ? 1 : 0];
    if (slot == 0) {
        if (std::unique_ptr<BitmapObject> b = MakeBitmap(1, 1, format, Fill::Zeroed)) slot = AddStock(std::move(b));
    }
    return HBITMAP(slot);
}

}  // namespace platform::gdi

using namespace platform;
using namespace platform::gdi;

HGDIOBJ GetStockObject(int which) {
    switch (which) {
    case WHITE_BRUSH:
    case BLACK_BRUSH: return StockBrush(which);
    case BLACK_PEN: return StockPen();
    case SYSTEM_FONT: return StockFont();
    case DEFAULT_PALETTE: return StockPalette();
    default: return nullptr;
    }
}

// Returns 0 both for a context that does not resolve and for an unknown index. The resolutions
// come from the display settings, while depth and palette answers follow the target bitmap, so an
// indexed bitmap reports a palette even on a 32-bit display.
int GetDeviceCaps(HDC dc, int index) {
    DcObject* context = nullptr;
    Target target;
    if (!ResolveTarget(dc, &context, &target, Access::Shape)) return 0;
    const bool indexed = target.Bitmap->Format == PixelFormat::Indexed8;
    switch (index) {
    case HORZRES: return GetDisplaySettings().WidthPx;
    case VERTRES: return GetDisplaySettings().HeightPx;
    case BITSPIXEL: return BitsPerPixel(target.Bitmap->Format);
    case RASTERCAPS: return indexed ? RC_PALETTE : 0;
    case SIZEPALETTE: return indexed ? 256 : 0;
    case LOGPIXELSY: return 96;
    default: return 0;
    }
}
