// Bitmaps kept outside the handle table, for a cache of pictures already
// decoded: taken out of the table once, handed out at each use as a new handle
// that shares the kept pixels until it is drawn into (copy on write), so ten
// buttons of one file hold its pixels once. What is kept is no graphics object
// (it counts in no tally of live objects) and can never be selected or drawn
// into, so every copy is the picture as it was decoded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/files/FileStamp.h"
#include "platform/wingdi.h"

namespace platform::gdi {

struct BitmapObject;

class KeptBitmap {
public:
    explicit KeptBitmap(std::unique_ptr<BitmapObject> bitmap);
    ~KeptBitmap();
    KeptBitmap(const KeptBitmap&) = delete;
    KeptBitmap& operator=(const KeptBitmap&) = delete;

    // The bytes its pixels take, the alpha plane's included.
    std::size_t Bytes() const;
    const BitmapObject& Bitmap() const { return *Kept; }

private:
    std::unique_ptr<BitmapObject> Kept;
};

// Takes the bitmap out of the handle table (its handle is stale from then on)
// to keep it; null, and the bitmap left alone, when the handle is not a live
// bitmap, a context holds it, or it shares its pixels with another bitmap.
std::unique_ptr<KeptBitmap> KeepBitmap(HBITMAP bitmap);

// A new bitmap with every pixel of kept, owned by the caller, sharing kept's
// pixels until a call draws into it (and outliving kept); null when memory
// runs out.
HBITMAP CopyKeptBitmap(const KeptBitmap& kept);

// True when a bitmap decoded for dc now would be laid out as kept is, so that
// a copy of kept stands for decoding the same bits again.
bool KeptBitmapSuits(HDC dc, const KeptBitmap& kept);

// What a cache of decoded pictures keeps of one picture, and where it keeps
// them: the store belongs to the process, not to the module that fills it,
// since a module is unloaded with its last control and loaded again with the
// next one, and the pictures are worth keeping across that.
struct KeptPicture;
using KeptPictureList = std::list<std::unique_ptr<KeptPicture>>;
struct KeptPicture {
    KeptPicture();
    ~KeptPicture();
    bool FromFile = false;
    FileStamp Stamp;                // a file's: its stamp when it was read
    std::int64_t ReadAtNs = 0;
    bool Settled = false;           // the stamp alone vouches for the file
    std::uint64_t Sample = 0;       // a hash of some of the bytes decoded
    std::vector<std::uint8_t> Dib;  // the bytes decoded, while they may be compared
    std::unique_ptr<KeptBitmap> Kept;
    KeptPictureList::iterator Place;  // where it stands in KeptPictures::Pictures
};
// A file as the store knows it: its device and inode.
struct FileIdentity {
    std::uint64_t Device = 0;
    std::uint64_t Inode = 0;
    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};
struct FileIdentityHash {
    std::size_t operator()(const FileIdentity& f) const {
        return std::hash<std::uint64_t>()(f.Device * 0x9E3779B97F4A7C15ull ^ f.Inode);
    }
};
struct KeptPictures {
    // The least recently used first; a use moves a picture to the end.
    KeptPictureList Pictures;
    // The pictures of files by the file, and the others (bundle entries) by
    // their Sample, so that a load finds its picture in one look-up.
    std::unordered_map<FileIdentity, KeptPicture*, FileIdentityHash> ByFile;
    std::unordered_multimap<std::uint64_t, KeptPicture*> BySample;
    std::size_t Bytes = 0;  // what the pictures take, each as KeptPictureBytes counts it
};
// What a picture takes in the store: its pixels, the bytes it keeps to
// compare, and its own records (the entry, the bitmap record, their places in
// the lists and maps, and the allocator's headers of each).
std::size_t KeptPictureBytes(const KeptPicture& picture);
KeptPictures& ProcessKeptPictures();

}  // namespace platform::gdi
