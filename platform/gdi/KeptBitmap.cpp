#include "platform/gdi/KeptBitmap.h"

#include <cstring>
#include <new>

#include "platform/gdi/Objects.h"

namespace platform::gdi {

// A copy must carry everything a decoded bitmap holds: a field added to the
// bitmap record is copied in CopyKeptBitmap and compared in KeptBitmapSuits.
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
    if (from.Argb) {
        // Art with alpha keeps its straight plane beside the colours.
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
    return target.Bitmap->Format == kept.Bitmap().Format;
}

KeptPicture::KeptPicture() = default;
KeptPicture::~KeptPicture() = default;

KeptPictures& ProcessKeptPictures() {
    static KeptPictures pictures;
    return pictures;
}

}  // namespace platform::gdi
