// Logical palettes and their realization into the emulated system palette.
//
// Realizing a palette in the foreground gives it the free entries (10 to 245):
// a different foreground palette first takes back the entries the previous one
// held. Each colour already present (a static colour, or one realized before)
// reuses its entry; when no entry is free a colour maps to the nearest one.
#include <algorithm>
#include <new>

#include "platform/gdi/ColorMap.h"
#include "platform/gdi/Objects.h"

using namespace platform;
using namespace platform::gdi;

namespace {

// Palettes are handle-table objects holding their own copy of the caller's colours. Selecting one
// only records its handle and background flag in the context; realizing then resolves each of its
// entries to an index in the system palette that all contexts share, and stores the result in
// SystemIndex. A palette therefore has to be selected into a context before RealizePalette can map
// it, and stock palettes are never mapped here.
constexpr WORD PaletteVersion = 0x300;

// peFlags is left out, so entries that differ only in their flags share one system entry.
bool SameColor(const PALETTEENTRY& a, const PALETTEENTRY& b) {
    return a.peRed == b.peRed && a.peGreen == b.peGreen && a.peBlue == b.peBlue;
}

}  // namespace

HPALETTE CreatePalette(const LOGPALETTE* logPalette) {
    if (!logPalette || logPalette->palVersion != PaletteVersion || logPalette->palNumEntries == 0) return nullptr;
    try {
        auto p = std::make_unique<PaletteObject>();
        p->Entries.assign(logPalette->palPalEntry, logPalette->palPalEntry + logPalette->palNumEntries);
        return HPALETTE(Handles().Add(std::move(p)));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL forceBackground) {
    DcObject* c = FindDc(dc);
    PaletteObject* p = FindPalette(palette);
    if (!c || !p) return nullptr;
    const HPALETTE previous = c->Palette;
    // Set before the early return, so selecting the same palette again can still switch between
    // foreground and background.
    c->PaletteInBackground = forceBackground != FALSE;
    if (previous == palette) return previous;
    if (!p->Stock) ++p->SelectCount;
    if (PaletteObject* old = FindPalette(previous); old && !old->Stock && old->SelectCount > 0) --old->SelectCount;
    c->Palette = palette;
    return previous;
}

UINT RealizePalette(HDC dc) {
    DcObject* c = FindDc(dc);
    if (!c) return 0;
    PaletteObject* p = FindPalette(c->Palette);
    if (!p || p->Stock) return 0;
    SystemPaletteState& sys = SystemPaletteData();
    // Realizing the current foreground palette again keeps its entries, and a background one
    // evicts nothing: it can only reuse colours or fill entries still free.
    if (!c->PaletteInBackground && sys.ForegroundPalette != c->Palette.Value) {
        for (int i = FirstFreeEntry; i <= LastFreeEntry; ++i) {
            sys.Used[i] = false;
            sys.Entries[i] = {0, 0, 0, 0};
        }
        sys.ForegroundPalette = c->Palette.Value;
        ++sys.Version;
    }
    UINT added = 0;
    try {
        p->SystemIndex.resize(p->Entries.size());
    } catch (const std::bad_alloc&) {
        return 0;
    }
    for (std::size_t j = 0; j < p->Entries.size(); ++j) {
        const PALETTEENTRY& e = p->Entries[j];
        int found = -1;
        // The Used test matters because freed entries are zeroed and would otherwise match black.
        // A palette listing a new red twice takes one free entry for the first, finds it here for
        // the second, and adds 1 to the count returned.
        for (int i = 0; i < 256 && found < 0; ++i)
            if (sys.Used[i] && SameColor(sys.Entries[i], e)) found = i;
        for (int i = FirstFreeEntry; i <= LastFreeEntry && found < 0; ++i) {
            if (sys.Used[i]) continue;
            sys.Entries[i] = {e.peRed, e.peGreen, e.peBlue, 0};
            sys.Used[i] = true;
            found = i;
            ++added;
            ++sys.Version;
        }
        if (found < 0) found = NearestSystemIndex(RGB(e.peRed, e.peGreen, e.peBlue));
        p->SystemIndex[j] = std::uint8_t(found);
    }
    ++p->MappingVersion;
    return added;
}

UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* entries) {
    const PaletteObject* p = FindPalette(palette);
    if (!p) return 0;
    if (!entries) return UINT(p->Entries.size());
    if (start >= p->Entries.size()) return 0;
    // The check above keeps this unsigned subtraction from wrapping. With 16 entries, start 10 and
    // count 20, 6 are copied.
    const UINT n = std::min<UINT>(count, UINT(p->Entries.size()) - start);
    for (UINT i = 0; i < n; ++i) entries[i] = p->Entries[start + i];
    return n;
}
