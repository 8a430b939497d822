// Contexts and the objects selected into them: memory and window contexts,
// SelectObject, DeleteObject, bitmaps compatible with a context, GetObject.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

#include "platform/gdi/Objects.h"

namespace platform::gdi {

// Makes bitmaps and drawing contexts, selects objects into contexts and deletes them, and reports
// their sizes and pixels. A bitmap can start as a mere solid value: ResolveTarget turns a context
// handle into a bitmap, scale, origin and clip, and for writing first has Materialize give the
// bitmap memory and OwnPixels split it from pixels it shares. Objects live in the table behind
// Handles(). SelectCount on an object tells how many contexts hold it, DeleteObject refuses while
// it is above zero, and a context must therefore give its counts back through ReleaseSelections
// before it is removed.
std::unique_ptr<BitmapObject> MakeBitmap(int widthPx, int heightPx, PixelFormat format, Fill fill) {
    if (!SizeAllowed(widthPx, heightPx)) return nullptr;
    // Rounds a row up to whole 4-byte words: 5 one-byte pixels give (5 + 3) & ~3 = 8 bytes, while
    // 8 stay 8. Walk rows by PitchBytes, not by the width.
    const std::size_t pitch = (std::size_t(widthPx) * BytesPerPixel(format) + 3) & ~std::size_t(3);
    const std::size_t bytes = pitch * std::size_t(heightPx);
    auto* pixels = AllocateBlock(bytes, fill == Fill::Zeroed ? BlockFill::Zeroed : BlockFill::Undefined);
    if (!pixels) return nullptr;
    std::unique_ptr<BitmapObject> bitmap(new (std::nothrow) BitmapObject);
    if (!bitmap) {
        // No owner holds the block yet at this point, so it has to be freed by hand.
        FreeBlock(pixels);
        return nullptr;
    }
    bitmap->WidthPx = widthPx;
    bitmap->HeightPx = heightPx;
    bitmap->Format = format;
    bitmap->PitchBytes = int(pitch);
    try {
        bitmap->Pixels = std::shared_ptr<std::uint8_t>(pixels, FreeDeleter{});
    } catch (const std::bad_alloc&) {
        return nullptr;  // the deleter has freed the pixels
    }
    return bitmap;
}

// Pixels stays null here, so Materialize must run before a row is touched. The pitch is set
// already, since Materialize sizes the block from it.
std::unique_ptr<BitmapObject> MakeSolidBitmap(int widthPx, int heightPx, PixelFormat format, std::uint32_t stored) {
    if (!SizeAllowed(widthPx, heightPx)) return nullptr;
    std::unique_ptr<BitmapObject> b(new (std::nothrow) BitmapObject);
    if (!b) return nullptr;
    b->WidthPx = widthPx;
    b->HeightPx = heightPx;
    b->Format = format;
    b->PitchBytes = int((std::size_t(widthPx) * BytesPerPixel(format) + 3) & ~std::size_t(3));
    b->Solid = true;
    b->SolidValue = stored;
    return b;
}

// Copy on write: gives the bitmap its own copy of whatever it shares with another. A solid bitmap
// without an alpha plane has nothing to share and passes at once. On failure the bitmap is left as
// it was.
bool OwnPixels(BitmapObject& b) {
    // Counted before the local copies below are made, since those raise the counts themselves.
    const bool sharedColours = b.Pixels.use_count() > 1;
    const bool sharedAlpha = b.Argb && b.Argb.use_count() > 1;
    if (!sharedColours && !sharedAlpha) return true;
    try {
        std::shared_ptr<std::uint8_t> pixels = b.Pixels;
        if (sharedColours) {
            const std::size_t bytes = std::size_t(b.PitchBytes) * std::size_t(b.HeightPx);
            std::uint8_t* own = AllocateBlock(bytes, BlockFill::Undefined);
            if (!own) return false;
            pixels = std::shared_ptr<std::uint8_t>(own, FreeDeleter{});
            std::memcpy(own, b.Pixels.get(), bytes);
        }
        std::shared_ptr<std::uint32_t[]> argb = b.Argb;
        if (sharedAlpha) {
            // The alpha plane has no row padding, so its size is width times height; the colour
            // block goes by its pitch.
            const std::size_t words = std::size_t(b.WidthPx) * std::size_t(b.HeightPx);
            argb = std::shared_ptr<std::uint32_t[]>(new std::uint32_t[words]);
            std::memcpy(argb.get(), b.Argb.get(), words * sizeof(std::uint32_t));
        }
        // Both copies exist by now, so the bitmap cannot end up with one part split and the other
        // still shared.
        b.Pixels = std::move(pixels);
        b.Argb = std::move(argb);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// Turns a solid bitmap into one with real pixels. Under Contents::Kept they take the solid value;
// otherwise they are undefined and the caller has to overwrite them whole.
bool Materialize(BitmapObject& b, Contents contents) {
    if (!b.Solid) return true;
    const std::size_t bytes = std::size_t(b.PitchBytes) * std::size_t(b.HeightPx);
    // A solid value of 0 is left to the allocator, which can hand out memory the system has zeroed
    // and so spare the fill loop below.
    const bool zeroed = contents == Contents::Kept && b.SolidValue == 0;
    std::uint8_t* pixels = AllocateBlock(bytes, zeroed ? BlockFill::Zeroed : BlockFill::Undefined);
    if (!pixels) return false;
    try {
        b.Pixels = std::shared_ptr<std::uint8_t>(pixels, FreeDeleter{});
    } catch (const std::bad_alloc&) {
        return false;  // the deleter has freed the pixels
    }
    if (contents == Contents::Kept && b.SolidValue != 0) {
        // Filled row by row because the pitch can exceed the width; the padding bytes stay
        // undefined.
        for (int y = 0; y < b.HeightPx; ++y) {
            std::uint8_t* row = b.Row(y);
            if (b.Format == PixelFormat::Xrgb8888)
                std::fill_n(reinterpret_cast<std::uint32_t*>(row), b.WidthPx, b.SolidValue);
            else
                std::fill_n(row, b.WidthPx, std::uint8_t(b.SolidValue));
        }
    }
    // Cleared last, so a failed allocation above leaves a valid solid bitmap that can be tried
    // again.
    b.Solid = false;
    return true;
}

// Access::Shape serves callers that need only format, scale and size: it takes no memory, and the
// bitmap may still have null Pixels afterwards. Read materializes, Write also unshares. The
// outputs are set only on success.
bool ResolveTarget(HDC dc, DcObject** context, Target* target, Access access) {
    DcObject* c = FindDc(dc);
    if (!c) return false;
    BitmapObject* b = FindBitmap(c->Bitmap);
    if (!b) return false;
    if ((access == Access::Read || access == Access::Write) && !Materialize(*b)) return false;
    if (access == Access::Write && !OwnPixels(*b)) return false;
    *context = c;
    target->Bitmap = b;
    // A stock bitmap is shared by contexts of different scales, so the context's own scale counts
    // there. In a fresh memory context made from one of scale 2, CreateCompatibleBitmap for 10 x
    // 10 thus yields 20 x 20 device pixels.
    target->Scale = b->Stock ? c->Scale : b->Scale;
    if (c->Type == DcKind::Memory) {
        target->Origin = {0, 0};
        target->Clip = {0, 0, b->WidthPx, b->HeightPx};
    } else {
        target->Origin = c->Origin;
        // The window's clip is cut to the bitmap, so drawing held to it stays inside the pixels.
        target->Clip = {std::max(c->Clip.left, 0), std::max(c->Clip.top, 0), std::min(c->Clip.right, b->WidthPx),
                        std::min(c->Clip.bottom, b->HeightPx)};
        // A clip wholly outside would come out inverted: 120 to 200 on a bitmap 100 wide gives
        // left 120, right 100. Setting right to 120 makes it plainly empty.
        if (target->Clip.right < target->Clip.left) target->Clip.right = target->Clip.left;
        if (target->Clip.bottom < target->Clip.top) target->Clip.bottom = target->Clip.top;
    }
    return true;
}

// Grows one bounding box, in device pixels of the target, which WindowDCTouched reports. Areas (0,
// 0, 10, 10) and (20, 20, 30, 30) give (0, 0, 30, 30). HasTouched keeps the unset first box out of
// the union.
void NoteTouched(DcObject& c, const RECT& area) {
    if (c.Type != DcKind::Window || area.right <= area.left || area.bottom <= area.top) return;
    c.Touched = c.HasTouched ? RECT{std::min(c.Touched.left, area.left), std::min(c.Touched.top, area.top),
                                    std::max(c.Touched.right, area.right), std::max(c.Touched.bottom, area.bottom)}
                             : area;
    c.HasTouched = true;
}

// Adds or drops one selection of an object; stock objects are not counted.
static void Retain(HGDIOBJ obj) {
    const ObjectKind kind = Handles().KindOf(obj.Value);
    // A handle the table does not know has no object to count.
    if (kind == ObjectKind::None) return;
    Object* o = Handles().Find(obj.Value, kind);
    if (!o->Stock) ++o->SelectCount;
}
static void Release(HGDIOBJ obj) {
    const ObjectKind kind = Handles().KindOf(obj.Value);
    if (kind == ObjectKind::None) return;
    Object* o = Handles().Find(obj.Value, kind);
    if (!o->Stock && o->SelectCount > 0) --o->SelectCount;
}

// Takes ownership of the context and gives it its default drawing objects. Being stock they are
// not counted, so they are assigned without Retain. CreateWindowDC treats a returned 0 as failure.
static std::uint32_t AddContext(std::unique_ptr<DcObject> c) {
    c->Brush = StockBrush(WHITE_BRUSH);
    c->Pen = StockPen();
    c->Font = StockFont();
    c->Palette = StockPalette();
    return Handles().Add(std::move(c));
}

// Drops every selection a context holds; its own objects stay alive.
static void ReleaseSelections(DcObject& c, std::uint32_t dcValue) {
    // The bitmap cannot go through Release, as SelectedInDc needs care too. Window contexts add to
    // SelectCount without setting that mark, so comparing it with dcValue keeps a closing window
    // context from clearing a memory context's claim.
    if (BitmapObject* b = FindBitmap(c.Bitmap); b && !b->Stock) {
        if (b->SelectCount > 0) --b->SelectCount;
        if (b->SelectedInDc == dcValue) b->SelectedInDc = 0;
    }
    Release(c.Brush);
    Release(c.Pen);
    Release(c.Font);
    Release(c.Palette);
}

}  // namespace platform::gdi

using namespace platform;
using namespace platform::gdi;

// With a null dc the new context takes the display's format and scale 1. Otherwise only the shape
// of dc's bitmap is read, so a solid one stays without pixels.
HDC CreateCompatibleDC(HDC dc) {
    PixelFormat format = DisplayFormat();
    int scale = 1;
    if (dc) {
        DcObject* context = nullptr;
        Target target;
        if (!ResolveTarget(dc, &context, &target, Access::Shape)) return nullptr;
        format = target.Bitmap->Format;
        scale = target.Scale;
    }
    const HBITMAP initial = StockBitmap(format);
    std::unique_ptr<DcObject> c(new (std::nothrow) DcObject);
    if (!initial || !c) return nullptr;
    c->Type = DcKind::Memory;
    c->Scale = scale;
    c->Bitmap = initial;
    c->DefaultBitmap = initial;
    return HDC(AddContext(std::move(c)));
}

// Window contexts are refused; they end through ReleaseWindowDC. The selections are given back
// first, while the context is still in the table.
BOOL DeleteDC(HDC dc) {
    DcObject* c = FindDc(dc);
    if (!c || c->Type != DcKind::Memory) return FALSE;
    ReleaseSelections(*c, dc.Value);
    Handles().Remove(dc.Value, ObjectKind::Dc);
    return TRUE;
}

// Returns the object that was selected before, so that the caller can put it back, or null with
// the context unchanged. A window context keeps the bitmap it was made with.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ obj) {
    DcObject* c = FindDc(dc);
    if (!c) return nullptr;
    const ObjectKind kind = Handles().KindOf(obj.Value);
    switch (kind) {
    case ObjectKind::Bitmap: {
        if (c->Type != DcKind::Memory) return nullptr;
        BitmapObject* b = FindBitmap(HBITMAP(obj));
        const HBITMAP previous = c->Bitmap;
        // Must come before the check below, which would refuse the bitmap because it is already
        // marked as selected in this very context.
        if (previous == HBITMAP(obj)) return previous;
        // A bitmap draws into one memory context at a time (window contexts
        // drawing into it do not count).
        // A stock bitmap, the default of every memory context, is exempt.
        if (!b->Stock && b->SelectedInDc != 0) return nullptr;
        if (BitmapObject* old = FindBitmap(previous); old && !old->Stock) {
            if (old->SelectCount > 0) --old->SelectCount;
            old->SelectedInDc = 0;
        }
        if (!b->Stock) {
            // The count blocks DeleteObject and SetBitmapDeviceScale; the mark blocks selection
            // into a second memory context.
            ++b->SelectCount;
            b->SelectedInDc = dc.Value;
        }
        c->Bitmap = HBITMAP(obj);
        return previous;
    }
    case ObjectKind::Brush:
    case ObjectKind::Pen:
    case ObjectKind::Font: {
        // A reference to the field for this kind lets brushes, pens and fonts share one exchange.
        std::uint32_t& slot = kind == ObjectKind::Brush ? c->Brush.Value
                              : kind == ObjectKind::Pen ? c->Pen.Value
                                                        : c->Font.Value;
        const HGDIOBJ previous(slot);
        if (previous == obj) return previous;
        Retain(obj);
        Release(previous);
        slot = obj.Value;
        return previous;
    }
    default: return nullptr;  // palettes go through SelectPalette
    }
}

BOOL DeleteObject(HGDIOBJ obj) {
    const ObjectKind kind = Handles().KindOf(obj.Value);
    switch (kind) {
    case ObjectKind::Bitmap:
    case ObjectKind::Brush:
    case ObjectKind::Pen:
    case ObjectKind::Font:
    case ObjectKind::Palette: break;
    default: return FALSE;
    }
    Object* o = Handles().Find(obj.Value, kind);
    if (o->Stock) return TRUE;  // stock objects outlive every call to delete them
    // A brush selected into two contexts has a count of 2 and can be deleted only after both have
    // let it go.
    if (o->SelectCount > 0) return FALSE;
    Handles().Remove(obj.Value, kind);
    return TRUE;
}

int GetObjectType(HGDIOBJ obj) {
    switch (Handles().KindOf(obj.Value)) {
    case ObjectKind::Bitmap: return OBJ_BITMAP;
    case ObjectKind::Brush: return OBJ_BRUSH;
    case ObjectKind::Pen: return OBJ_PEN;
    case ObjectKind::Font: return OBJ_FONT;
    case ObjectKind::Palette: return OBJ_PAL;
    default: return 0;
    }
}

// A null buffer asks for the size needed. A buffer too small gets 0 and is not written to, as do
// kinds other than bitmaps and palettes.
int GetObject(HGDIOBJ obj, int bufferBytes, void* buffer) {
    const ObjectKind kind = Handles().KindOf(obj.Value);
    if (kind == ObjectKind::Bitmap) {
        if (!buffer) return int(sizeof(BITMAP));
        if (bufferBytes < int(sizeof(BITMAP))) return 0;
        const BitmapObject* b = FindBitmap(HBITMAP(obj));
        BITMAP info;
        info.bmType = 0;
        // The size is logical but the row bytes are the device's: a 32-bit bitmap 200 device
        // pixels wide at scale 2 reports width 100 and 800 bytes a row.
        info.bmWidth = b->WidthPx / b->Scale;
        info.bmHeight = b->HeightPx / b->Scale;
        info.bmWidthBytes = b->PitchBytes;
        info.bmPlanes = 1;
        info.bmBitsPixel = WORD(BitsPerPixel(b->Format));
        info.bmBits = nullptr;
        std::memcpy(buffer, &info, sizeof info);
        return int(sizeof(BITMAP));
    }
    if (kind == ObjectKind::Palette) {
        // A palette reports its number of entries as one WORD.
        if (!buffer) return int(sizeof(WORD));
        if (bufferBytes < int(sizeof(WORD))) return 0;
        const WORD count = WORD(FindPalette(HPALETTE(obj))->Entries.size());
        std::memcpy(buffer, &count, sizeof count);
        return int(sizeof(WORD));
    }
    return 0;
}

namespace {

// A bitmap of the context's format and scale, black and holding no pixels
// until it is drawn into: a bitmap filled whole, or copied over whole, before
// anything else takes no memory for its black, nor the time to write it.
HBITMAP CompatibleBitmap(HDC dc, int widthPx, int heightPx) {
    DcObject* context = nullptr;
    Target target;
    if (!ResolveTarget(dc, &context, &target, Access::Shape)) return nullptr;
    const int scale = target.Scale;
    // Tested before the multiplication by scale, so that it works on bounded numbers;
    // MakeSolidBitmap then tests the device size.
    if (widthPx <= 0 || heightPx <= 0 || widthPx > MaxSidePx || heightPx > MaxSidePx) return nullptr;
    std::unique_ptr<BitmapObject> b = MakeSolidBitmap(widthPx * scale, heightPx * scale, target.Bitmap->Format, 0);
    if (!b) return nullptr;
    b->Scale = scale;
    return HBITMAP(Handles().Add(std::move(b)));
}

}  // namespace

HBITMAP CreateCompatibleBitmap(HDC dc, int widthPx, int heightPx) { return CompatibleBitmap(dc, widthPx, heightPx); }

// Needs no path of its own: a compatible bitmap takes no pixels up front, so there is no clearing
// to save.
HBITMAP CreateCompatibleBitmapToFill(HDC dc, int widthPx, int heightPx) {
    return CompatibleBitmap(dc, widthPx, heightPx);
}

int GetDeviceScale(HDC dc) {
    DcObject* context = nullptr;
    Target target;
    return ResolveTarget(dc, &context, &target, Access::Shape) ? target.Scale : 0;
}

// Reinterprets the pixels without resampling: 200 x 100 device pixels set to scale 2 become 100 x
// 50 logical ones. Refused while selected, since a window context has already converted its origin
// and clip by the old scale.
BOOL SetBitmapDeviceScale(HBITMAP bitmap, int scale) {
    BitmapObject* b = FindBitmap(bitmap);
    if (!b || b->Stock || b->SelectCount > 0 || scale < 1 || scale > MaxDeviceScale) return FALSE;
    // An odd width at scale 2 would end in half a logical pixel.
    if (b->WidthPx % scale != 0 || b->HeightPx % scale != 0) return FALSE;
    b->Scale = scale;
    return TRUE;
}

namespace platform {

HBITMAP CreateDeviceBitmap(int widthPx, int heightPx, int scale) {
    if (scale < 1 || scale > MaxDeviceScale || widthPx <= 0 || heightPx <= 0 || widthPx > MaxSidePx ||
        heightPx > MaxSidePx)
        return nullptr;
    // Solid black until drawn into: no memory is taken before then.
    std::unique_ptr<BitmapObject> b = gdi::MakeSolidBitmap(widthPx * scale, heightPx * scale, DisplayFormat(), 0);
    if (!b) return nullptr;
    b->Scale = scale;
    return HBITMAP(Handles().Add(std::move(b)));
}

// Hands out writable pixels, hence the same two steps as Access::Write. The bitmap keeps
// ownership, and a later OwnPixels may move it to another block, so fetch the view anew rather
// than keep the pointer.
bool GetSurface(HBITMAP bitmap, SurfaceView* view) {
    BitmapObject* b = gdi::FindBitmap(bitmap);
    if (!b || !view) return false;
    view->WidthPx = b->WidthPx;
    view->HeightPx = b->HeightPx;
    view->Scale = b->Scale;
    view->Format = b->Format;
    view->PitchBytes = b->PitchBytes;
    // The view may be written through.
    if (!gdi::Materialize(*b) || !gdi::OwnPixels(*b)) return false;
    view->Pixels = b->Pixels.get();
    return true;
}

// Describes a bitmap without giving it memory. The stored value counts only when solid is true:
// Materialize clears Solid but leaves the old SolidValue behind.
bool GetSurfaceShape(HBITMAP bitmap, SurfaceView* view, bool* solid, std::uint32_t* stored) {
    const BitmapObject* b = gdi::FindBitmap(bitmap);
    if (!b || !view || !solid || !stored) return false;
    view->WidthPx = b->WidthPx;
    view->HeightPx = b->HeightPx;
    view->Scale = b->Scale;
    view->Format = b->Format;
    view->PitchBytes = b->PitchBytes;
    view->Pixels = nullptr;
    *solid = b->Solid;
    *stored = b->SolidValue;
    return true;
}

HDC CreateWindowDC(HBITMAP target, POINT originPx, RECT clipPx) {
    BitmapObject* b = gdi::FindBitmap(target);
    if (!b) return nullptr;
    std::unique_ptr<DcObject> c(new (std::nothrow) DcObject);
    if (!c) return nullptr;
    c->Type = DcKind::Window;
    c->Bitmap = target;
    c->Scale = b->Scale;
    // Kept in device pixels, as every call reads them.
    const auto device = [s = b->Scale](LONG v) { return LONG(std::clamp<std::int64_t>(std::int64_t(v) * s, INT32_MIN, INT32_MAX)); };
    // Origin (10, 20) at scale 2 becomes (20, 40). The product is taken in 64 bits and clamped, so
    // a clip edge of INT32_MAX stays there instead of wrapping.
    c->Origin = {device(originPx.x), device(originPx.y)};
    c->Clip = {device(clipPx.left), device(clipPx.top), device(clipPx.right), device(clipPx.bottom)};
    const std::uint32_t value = gdi::AddContext(std::move(c));
    // The target has not been counted yet, so there is nothing to undo.
    if (!value) return nullptr;
    // The target cannot be deleted while a window context draws into it.
    ++b->SelectCount;
    return HDC(value);
}

bool WindowDCTouched(HDC dc, RECT* touched) {
    const DcObject* c = gdi::FindDc(dc);
    if (!c || c->Type != DcKind::Window || !c->HasTouched) return false;
    // Device pixels back to the logical ones that hold them, rounded outwards.
    const std::int64_t s = c->Scale;
    // Plain division rounds towards zero and would lose pixels left of or above the origin. At
    // scale 2, down takes -3 to -2 and 3 to 1, while up takes -3 to -1 and 3 to 2.
    const auto down = [s](std::int64_t v) { return LONG(v >= 0 ? v / s : -((-v + s - 1) / s)); };
    const auto up = [s](std::int64_t v) { return LONG(v >= 0 ? (v + s - 1) / s : -(-v / s)); };
    *touched = RECT{down(std::int64_t(c->Touched.left) - c->Origin.x), down(std::int64_t(c->Touched.top) - c->Origin.y),
                    up(std::int64_t(c->Touched.right) - c->Origin.x), up(std::int64_t(c->Touched.bottom) - c->Origin.y)};
    return true;
}

// Also drops the count CreateWindowDC put on the target, which can be deleted again once no other
// context holds it.
void ReleaseWindowDC(HDC dc) {
    DcObject* c = gdi::FindDc(dc);
    if (!c || c->Type != DcKind::Window) return;
    gdi::ReleaseSelections(*c, dc.Value);
    Handles().Remove(dc.Value, ObjectKind::Dc);
}

}  // namespace platform
