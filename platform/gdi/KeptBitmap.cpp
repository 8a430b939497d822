#include "platform/gdi/KeptBitmap.h"

#include <cstring>
#include <new>

#include "platform/gdi/Dib.h"
#include "platform/gdi/Objects.h"

namespace platform::gdi {

// A copy must carry everything a decoded bitmap holds (its pixels, its alpha
// plane, its device scale): a field added to the bitmap record is copied in
// CopyKeptBitmap and compared in KeptBitmapSuits.
static_assert(sizeof(BitmapObject) == 88, "copy and compare the new fields of BitmapObject here");

KeptBitmap::KeptBitmap(std::unique_ptr<BitmapObject> bitmap) : Kept(std::move(bitmap)) {}
KeptBitmap::~KeptBitmap() = default;

std::size_t KeptBitmap::Bytes() const {
    const std::size_t alpha = Kept->Argb ? std::size_t(Kept->WidthPx) * std::size_t(Kept->HeightPx) * 4 : 0;
    return std::size_t(Kept->PitchBytes) * std::size_t(Kept->HeightPx) + alpha;
}

std::unique_ptr<KeptBitmap> KeepBitmap(HBITMAP bitmap) {
    const BitmapObject* live = FindBitmap(bitmap);
    if (!live || live->SelectCount != 0 || live->SelectedInDc != 0 || live->Stock || live->Solid) return nullptr;
    // Pixels shared with a bitmap still live would change under the picture kept.
    if (live->Pixels.use_count() > 1 || (live->Argb && live->Argb.use_count() > 1)) return nullptr;
    std::unique_ptr<Object> taken = Handles().Remove(bitmap.Value, ObjectKind::Bitmap);
    if (!taken) return nullptr;
    return std::make_unique<KeptBitmap>(std::unique_ptr<BitmapObject>(static_cast<BitmapObject*>(taken.release())));
}

// The copy shares the kept planes; the first call that draws into it gives
// it planes of its own (OwnPixels), so the kept picture never changes.
HBITMAP CopyKeptBitmap(const KeptBitmap& kept) {
    const BitmapObject& from = kept.Bitmap();
    std::unique_ptr<BitmapObject> copy(new (std::nothrow) BitmapObject);
    if (!copy) return nullptr;
    copy->WidthPx = from.WidthPx;
    copy->HeightPx = from.HeightPx;
    copy->Format = from.Format;
    copy->PitchBytes = from.PitchBytes;
    copy->Pixels = from.Pixels;
    copy->Scale = from.Scale;
    copy->Argb = from.Argb;
    return HBITMAP(Handles().Add(std::move(copy)));
}

bool KeptBitmapSuits(HDC dc, const KeptBitmap& kept) {
    DcObject* context = nullptr;
    Target target;
    if (!ResolveTarget(dc, &context, &target, Access::Shape)) return false;
    // A decode gives a bitmap at scale 1 (the lookup by name declares dense
    // art's scale on its own copy), so art kept at another scale never stands
    // for one.
    return target.Bitmap->Format == kept.Bitmap().Format && kept.Bitmap().Scale == DecodedScale;
}

// Each heap block carries the allocator's header beside what it holds.
constexpr std::size_t AllocationHeaderBytes = 16;

std::size_t KeptPictureBytes(const KeptPicture& picture) {
    constexpr std::size_t listNode = 2 * sizeof(void*) + sizeof(std::unique_ptr<KeptPicture>);
    constexpr std::size_t mapNode = sizeof(void*) + sizeof(FileIdentity) + sizeof(KeptPicture*) + sizeof(std::size_t);
    constexpr std::size_t sharedCount = 3 * sizeof(void*);  // the pixels' shared count
    constexpr std::size_t records = sizeof(KeptPicture) + sizeof(KeptBitmap) + sizeof(BitmapObject) + listNode +
                                    mapNode + 2 * sizeof(void*) /* a bucket */ + sharedCount;
    std::size_t bytes = records + 6 * AllocationHeaderBytes + picture.Dib.capacity();
    if (picture.Kept) bytes += picture.Kept->Bytes() + (picture.Kept->Bitmap().Argb ? sharedCount : 0);
    return bytes;
}

KeptPicture::KeptPicture() = default;
KeptPicture::~KeptPicture() = default;

KeptPictures& ProcessKeptPictures() {
    static KeptPictures pictures;
    return pictures;
}

}  // namespace platform::gdi
