// The objects behind the handles: bitmaps, brushes, pens, palettes, contexts
// and global memory blocks (fonts are in Font.h). Plain records; the calls in
// Context.cpp, Raster.cpp and the rest work on them.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/gdi/BlockPool.h"
#include "platform/gdi/HandleTable.h"
#include "platform/gdi/Surface.h"

namespace platform::gdi {

// The largest bitmap accepted: 32768 pixels a side, 2^26 pixels in all.
constexpr int MaxSidePx = 32768;
constexpr std::int64_t MaxPixels = std::int64_t(1) << 26;
bool SizeAllowed(std::int64_t widthPx, std::int64_t heightPx);

inline int BytesPerPixel(PixelFormat format) { return format == PixelFormat::Xrgb8888 ? 4 : 1; }
inline int BitsPerPixel(PixelFormat format) { return format == PixelFormat::Xrgb8888 ? 32 : 8; }

struct FreeDeleter {
    void operator()(std::uint8_t* p) const { FreeBlock(p); }  // large blocks are kept (BlockPool.h)
};

struct BitmapObject : Object {
    static constexpr ObjectKind KindOf = ObjectKind::Bitmap;
    BitmapObject() : Object(KindOf) {}

    int WidthPx = 0;  // device pixels, like everything below
    int HeightPx = 0;
    PixelFormat Format = PixelFormat::Xrgb8888;
    int PitchBytes = 0;  // rows top-down, each padded to 4 bytes
    // Shared with the kept picture a copy was made from, and with every other
    // copy of it, until one of them is drawn into: every call that writes
    // resolves its target with Access::Write, which gives the bitmap pixels
    // of its own first (OwnPixels).
    std::shared_ptr<std::uint8_t> Pixels;
    // Device pixels a logical pixel spans across and down: the bitmap is
    // WidthPx / Scale x HeightPx / Scale to every caller, and the contexts
    // drawing into it multiply their coordinates by it.
    int Scale = 1;
    std::uint32_t SelectedInDc = 0;  // the memory context holding it, 0 if none
    // Art with an alpha channel also keeps each pixel as it was read: straight
    // (not premultiplied) 0xAARRGGBB, rows top-down, WidthPx words a row. Null
    // for every other bitmap. The colour plane above holds the same colours
    // drawn opaque, so a call that knows nothing of alpha (BitBlt, GetPixel)
    // sees the art as a flat picture; BlendBlt reads this plane. Nothing draws
    // into a bitmap with alpha after it is read, so the two planes stay one picture.
    // Shared as the colours are.
    std::shared_ptr<std::uint32_t[]> Argb;
    // A bitmap made without pixels to show (a window's surface, a bitmap
    // compatible with a context) holds none while every one of them is the
    // same stored value (zero when made): Pixels is null until something
    // reads it or draws into it otherwise than by filling it whole, or by
    // copying a solid bitmap over it whole (Materialize).
    bool Solid = false;
    std::uint32_t SolidValue = 0;

    std::uint8_t* Row(int y) { return Pixels.get() + std::size_t(y) * std::size_t(PitchBytes); }
    const std::uint8_t* Row(int y) const { return Pixels.get() + std::size_t(y) * std::size_t(PitchBytes); }
};

enum class Fill { Zeroed, Undefined };
// A new bitmap; null when the size is refused or memory runs out.
std::unique_ptr<BitmapObject> MakeBitmap(int widthPx, int heightPx, PixelFormat format, Fill fill);
// A new solid bitmap, every pixel the stored value, holding no pixels yet;
// null when the size is refused or memory runs out.
std::unique_ptr<BitmapObject> MakeSolidBitmap(int widthPx, int heightPx, PixelFormat format, std::uint32_t stored);
// Gives bitmap planes of its own, copies of the shared ones, when it shares
// them with another bitmap; false, and the bitmap left as it was, when memory
// runs out.
bool OwnPixels(BitmapObject& bitmap);
// Gives a solid bitmap its pixels, each its solid value (or, with
// Contents::Overwritten, whatever the memory held, for a caller that writes
// every pixel next); false, and the bitmap left solid, when memory runs out.
// Nothing to do for any other.
enum class Contents { Kept, Overwritten };
bool Materialize(BitmapObject& bitmap, Contents contents = Contents::Kept);

struct BrushObject : Object {
    static constexpr ObjectKind KindOf = ObjectKind::Brush;
    BrushObject() : Object(KindOf) {}
    COLORREF Color = 0;
};

struct PenObject : Object {
    static constexpr ObjectKind KindOf = ObjectKind::Pen;
    PenObject() : Object(KindOf) {}
    int Style = PS_SOLID;
    int WidthPx = 1;
    COLORREF Color = 0;
};

struct PaletteObject : Object {
    static constexpr ObjectKind KindOf = ObjectKind::Palette;
    PaletteObject() : Object(KindOf) {}
    std::vector<PALETTEENTRY> Entries;
    // The system palette index of each entry once realized; empty before.
    std::vector<std::uint8_t> SystemIndex;
    // Incremented when SystemIndex changes, so colour caches can tell.
    std::uint32_t MappingVersion = 0;
};

enum class DcKind { Memory, Window };

struct DcObject : Object {
    static constexpr ObjectKind KindOf = ObjectKind::Dc;
    DcObject() : Object(KindOf) {}

    DcKind Type = DcKind::Memory;
    // The scale of the context it was made compatible with, which bitmaps made
    // for it take while it holds its default bitmap; a selected bitmap brings
    // its own.
    int Scale = 1;
    HBITMAP Bitmap;         // the selected bitmap, or the window context's target
    HBITMAP DefaultBitmap;  // the 1 x 1 bitmap a memory context starts with
    HBRUSH Brush;
    HPEN Pen;
    HFONT Font;
    HPALETTE Palette;
    bool PaletteInBackground = false;
    POINT Origin;  // where the context's (0, 0) lies in the bitmap, device pixels
    RECT Clip;     // bitmap coordinates, device pixels; a memory context's is its bitmap
    POINT Position;
    COLORREF TextColor = 0;
    COLORREF BkColor = 0x00FFFFFF;
    int BkMode = OPAQUE;
    UINT TextAlign = TA_LEFT | TA_TOP;
    // A window context's drawn part (target coordinates) since it was made:
    // what the window layer reports as painted when the context is released.
    bool HasTouched = false;
    RECT Touched;
};

struct GlobalObject : Object {
    static constexpr ObjectKind KindOf = ObjectKind::Global;
    GlobalObject() : Object(KindOf) {}
    std::unique_ptr<std::uint8_t, FreeDeleter> Data;
    std::size_t Bytes = 0;
    int LockCount = 0;
};

// Where a context draws: its bitmap, origin and clip (inside the bitmap, in
// device pixels) and its scale. A point (x, y) of the context is the device
// pixel (x * Scale + Origin.x, y * Scale + Origin.y): the top-left one of the
// Scale x Scale pixels the logical pixel covers.
struct Target {
    BitmapObject* Bitmap = nullptr;
    POINT Origin;
    RECT Clip;
    int Scale = 1;
};
// What a call does with a context's pixels: only reads them, or writes them
// (the bitmap then gets pixels of its own when it shares them); a solid
// bitmap is given its pixels for either. Fill: the caller (FillRect, BitBlt)
// sees to both itself, since a fill of a whole solid bitmap, or a copy of a
// solid one over it, needs no pixels. Shape: the caller reads only the
// bitmap's size, format and scale, and a solid bitmap stays solid.
enum class Access { Read, Write, Fill, Shape };
// False when dc is not a live context, its bitmap is gone, or (to write)
// memory for pixels of its own runs out.
bool ResolveTarget(HDC dc, DcObject** context, Target* target, Access access);
// A drawing call wrote inside area (target coordinates, already clipped) of
// the context's target; kept for window contexts. Every call that writes
// pixels through a context says where.
void NoteTouched(DcObject& context, const RECT& area);

// Lookups by handle; null for a stale, null or wrong-kind handle.
inline DcObject* FindDc(HDC dc) { return Handles().Get<DcObject>(dc.Value); }
inline BitmapObject* FindBitmap(HBITMAP b) { return Handles().Get<BitmapObject>(b.Value); }
inline PaletteObject* FindPalette(HPALETTE p) { return Handles().Get<PaletteObject>(p.Value); }

// The largest device scale: four device pixels a logical pixel.
constexpr int MaxDeviceScale = 4;

// The display's pixel format, from the display settings.
PixelFormat DisplayFormat();

// Stock objects, made at first use.
HBRUSH StockBrush(int which);
HPEN StockPen();
HFONT StockFont();
HPALETTE StockPalette();
// The 1 x 1 bitmap a new memory context holds, one per pixel format and shared
// by every context, so that making a context allocates no bitmap of its own.
HBITMAP StockBitmap(PixelFormat format);

}  // namespace platform::gdi
