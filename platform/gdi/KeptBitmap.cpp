#include "platform/gdi/KeptBitmap.h"

#include <cstring>
#include <new>

#include "platform/gdi/Dib.h"
#include "platform/gdi/Objects.h"

namespace platform::gdi {

// A copy must carry everything a decoded bitmap holds (its pixels, its alpha
// plane, its device scale): a field added to the bitmap record is copied in
// CopyKeptBitmap and compared in KeptBitmapSuits.
static_assert(sizeof(BitmapObject) == 64, "copy and compare the new fields of BitmapObject here");

KeptBitmap::KeptBitmap(std::unique_ptr<BitmapObject> bitmap) : Kept(std::move(bitmap)) {}
KeptBitmap::~KeptBitmap() = default;

std::size_t KeptBitmap::Bytes() const { return std::size_t(Kept->PitchBytes) * std::size_t(Kept->HeightPx); }

std::unique_ptr<KeptBitmap> KeepBitmap(HBITMAP bitmap) {
    const BitmapObject* live = FindBitmap(bitmap);
    if (!live || live->SelectCount != 0 || live->SelectedInDc != 0 || live->Stock) return nullptr;
    std::unique_ptr<Object> taken = Handles().Remove(bitmap.Value, ObjectKind::Bitmap);
    if (!taken) return nullptr;
    return std::make_unique<KeptBitmap>(std::unique_ptr<BitmapObject>(static_cast<BitmapObject*>(taken.release())));
}

HBITMAP CopyKeptBitmap(const KeptBitmap& kept) {
    const BitmapObject& from = kept.Bitmap();
    std::unique_ptr<BitmapObject> copy = MakeBitmap(from.WidthPx, from.HeightPx, from.Format, Fill::Undefined);
    if (!copy || copy->PitchBytes != from.PitchBytes) return nullptr;
    std::memcpy(copy->Pixels.get(), from.Pixels.get(), kept.Bytes());
    copy->Scale = from.Scale;
    if (from.Argb) {
        // Art with alpha keeps its straight plane beside the colours, at the
        // same device size.
        const std::size_t words = std::size_t(from.WidthPx) * std::size_t(from.HeightPx);
        copy->Argb.reset(new (std::nothrow) std::uint32_t[words]);
        if (!copy->Argb) return nullptr;
        std::memcpy(copy->Argb.get(), from.Argb.get(), words * sizeof(std::uint32_t));
    }
    return HBITMAP(Handles().Add(std::move(copy)));
}

bool KeptBitmapSuits(HDC dc, const KeptBitmap& kept) {
    DcObject* context = nullptr;
    Target target;
    if (!ResolveTarget(dc, &context, &target)) return false;
    // A decode gives a bitmap at scale 1 (the lookup by name declares dense
    // art's scale on its own copy), so art kept at another scale never stands
    // for one.
    return target.Bitmap->Format == kept.Bitmap().Format && kept.Bitmap().Scale == DecodedScale;
}

KeptPicture::KeptPicture() = default;
KeptPicture::~KeptPicture() = default;

KeptPictures& ProcessKeptPictures() {
    static KeptPictures pictures;
    return pictures;
}

}  // namespace platform::gdi
