/*
 * Decodes bitmaps once and hands the caller a copy on each load, from a process-wide store of kept
 * pictures. The store is a list in order of use, which owns the entries, with two indexes of plain
 * pointers into it and a running byte total; the four must change together. A load looks in its
 * index, and on a miss decodes and passes the result to Keep, which drops old entries to make
 * room. Neither load function looks at Use, so callers ask BitmapCacheServes first.
 */
#include "bitmaps/BitmapCache.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "bitmaps/Dib.h"
#include "bitmaps/GlobalBlock.h"
#include "platform/files/File.h"
#include "platform/files/FileStamp.h"
#include "platform/gdi/KeptBitmap.h"

namespace bitmaps {
namespace {

using Entry = platform::gdi::KeptPicture;

// Whether the cache is used; the pictures themselves are the process's.
BitmapCacheUse Use = BitmapCacheUse::On;

platform::gdi::KeptPictures& TheCache() { return platform::gdi::ProcessKeptPictures(); }

// Size and times are left out of the key, so a file changed in place still finds its old entry,
// which can then be dropped.
platform::gdi::FileIdentity IdentityOf(const platform::FileStamp& stamp) { return {stamp.Device, stamp.Inode}; }

// The index entry goes first because its key is read from the entry. Erasing the list node
// destroys the entry, so the caller's pointer is dead afterwards.
void Drop(Entry* entry) {
    platform::gdi::KeptPictures& cache = TheCache();
    cache.Bytes -= platform::gdi::KeptPictureBytes(*entry);
    if (entry->FromFile) {
        cache.ByFile.erase(IdentityOf(entry->Stamp));
    } else {
        // Different pictures can share a sample, so the pointer picks out the right one.
        auto [from, to] = cache.BySample.equal_range(entry->Sample);
        for (auto it = from; it != to; ++it)
            if (it->second == entry) {
                cache.BySample.erase(it);
                break;
            }
    }
    cache.Pictures.erase(entry->Place);
}

// A use: the entry goes to the end of the list, the least used stay in front.
HBITMAP CopyOf(Entry& entry) {
    platform::gdi::KeptPictures& cache = TheCache();
    cache.Pictures.splice(cache.Pictures.end(), cache.Pictures, entry.Place);
    return platform::gdi::CopyKeptBitmap(*entry.Kept);
}

// Keeps the decoded bitmap in a new entry and hands out a copy; the bitmap
// itself is handed out when it cannot be kept.
HBITMAP Keep(HBITMAP decoded, std::unique_ptr<Entry> entry) {
    platform::gdi::KeptPictures& cache = TheCache();
    entry->Kept = platform::gdi::KeepBitmap(decoded);
    if (!entry->Kept) return decoded;
    const std::size_t bytes = platform::gdi::KeptPictureBytes(*entry);
    // Tested before the loop below, which would otherwise empty the whole cache for a picture that
    // can never fit. With 20 MiB kept and 6 MiB coming in, that loop drops from the front until at
    // most 18 MiB remain.
    if (bytes > MaxBitmapCacheBytes) {
        // Too large to keep: the picture goes back into a handle of its own.
        return platform::gdi::CopyKeptBitmap(*entry->Kept);
    }
    while (!cache.Pictures.empty() && cache.Bytes + bytes > MaxBitmapCacheBytes) Drop(cache.Pictures.front().get());
    Entry* kept = entry.get();
    try {
        kept->Place = cache.Pictures.insert(cache.Pictures.end(), std::move(entry));
        try {
            if (kept->FromFile) cache.ByFile[IdentityOf(kept->Stamp)] = kept;
            else cache.BySample.emplace(kept->Sample, kept);
        } catch (const std::bad_alloc&) {
            // Ownership is taken out of the list before the node goes, so the picture lives long
            // enough to be copied.
            std::unique_ptr<Entry> back = std::move(*kept->Place);
            cache.Pictures.erase(kept->Place);
            return platform::gdi::CopyKeptBitmap(*back->Kept);
        }
    } catch (const std::bad_alloc&) {
        // Not kept: the entry is still ours (insert failed before it moved).
        return entry ? platform::gdi::CopyKeptBitmap(*entry->Kept) : nullptr;
    }
    // Counted only once both list and index hold the entry, so the failure paths have nothing to
    // subtract.
    cache.Bytes += bytes;
    return platform::gdi::CopyKeptBitmap(*kept->Kept);
}

// A hash of the size and of 64 words spread over the bytes, to pass over most
// entries without comparing them whole.
std::uint64_t SampleOf(const std::uint8_t* bytes, std::size_t count) {
    std::uint64_t h = 0x9E3779B97F4A7C15ull ^ count;
    constexpr std::size_t Samples = 64;
    // The offsets run evenly from the first word to the last: for 1000 bytes they are 0, 15, 31
    // and so on up to 992. Under 8 bytes the loop does not run and the hash depends on the count
    // alone.
    for (std::size_t i = 0; i < Samples && count >= sizeof(std::uint64_t); ++i) {
        std::uint64_t word;
        std::memcpy(&word, bytes + (count - sizeof word) * i / (Samples - 1), sizeof word);
        h = (h ^ word) * 0x100000001B3ull;
        h ^= h >> 29;
    }
    return h;
}

bool SameBytes(const std::vector<std::uint8_t>& kept, const void* bytes, std::size_t count) {
    // The size test comes first so that memcmp never reads past the kept bytes.
    return kept.size() == count && std::memcmp(kept.data(), bytes, count) == 0;
}

}  // namespace

void SetBitmapCache(BitmapCacheUse use) {
    platform::gdi::KeptPictures& cache = TheCache();
    Use = use;
    if (use == BitmapCacheUse::Off) {
        cache.ByFile.clear();
        cache.BySample.clear();
        cache.Pictures.clear();
        cache.Bytes = 0;
    }
}

bool BitmapCacheServes(HDC dc) { return Use == BitmapCacheUse::On && GetDeviceCaps(dc, BITSPIXEL) > 8; }

HBITMAP FileBitmap(HDC dc, CFile& file) {
    platform::gdi::KeptPictures& cache = TheCache();
    platform::FileStamp stamp;
    const bool stamped = file.GetStamp(&stamp) != FALSE;
    Entry* known = nullptr;
    if (stamped) {
        const auto found = cache.ByFile.find(IdentityOf(stamp));
        if (found != cache.ByFile.end()) known = found->second;
    }
    // A changed stamp or an unsuitable display makes the entry useless, and the file is then read
    // afresh.
    if (known && (known->Stamp != stamp || !platform::gdi::KeptBitmapSuits(dc, *known->Kept))) {
        Drop(known);
        known = nullptr;
    }
    // The one path that returns without reading the file.
    if (known && known->Settled) return CopyOf(*known);

    // Taken before the read, so a write during the read is not counted as older than it.
    const std::int64_t readAtNs = platform::FileClockNowNs();
    OwnedGlobal dib(ReadDibFile(file));
    if (!dib.Get()) {
        if (known) Drop(known);
        return nullptr;
    }
    std::vector<std::uint8_t> bytes;
    {
        GlobalLockGuard lock(dib.Get());
        if (!lock.Data()) return nullptr;
        if (known && SameBytes(known->Dib, lock.Data(), lock.Bytes())) {
            // The same bytes under the same stamp, read later: perhaps settled now.
            known->ReadAtNs = readAtNs;
            known->Settled = platform::StampSettled(stamp, readAtNs);
            if (known->Settled) {
                // The entry's size changes with Dib, so it is taken out of the total before and
                // added back after; Drop later subtracts the new size.
                cache.Bytes -= platform::gdi::KeptPictureBytes(*known);
                known->Dib = {};
                cache.Bytes += platform::gdi::KeptPictureBytes(*known);
            }
            return CopyOf(*known);
        }
        const bool settled = stamped && platform::StampSettled(stamp, readAtNs);
        if (stamped && !settled) bytes.assign(static_cast<const std::uint8_t*>(lock.Data()),
                                              static_cast<const std::uint8_t*>(lock.Data()) + lock.Bytes());
    }
    // Must precede Keep: the index has one slot per file, and dropping the old entry later would
    // erase the new one's slot.
    if (known) Drop(known);
    const HBITMAP decoded = DibToBitmap(dc, dib.Get());
    if (!decoded || !stamped) return decoded;
    auto entry = std::make_unique<Entry>();
    entry->FromFile = true;
    entry->Stamp = stamp;
    entry->ReadAtNs = readAtNs;
    entry->Settled = platform::StampSettled(stamp, readAtNs);
    entry->Dib = std::move(bytes);
    return Keep(decoded, std::move(entry));
}

HBITMAP DibBitmap(HDC dc, HGLOBAL dib) {
    platform::gdi::KeptPictures& cache = TheCache();
    std::uint64_t sample = 0;
    {
        GlobalLockGuard lock(dib);
        if (!lock.Data()) return DibToBitmap(dc, dib);
        sample = SampleOf(static_cast<const std::uint8_t*>(lock.Data()), lock.Bytes());
        auto [from, to] = cache.BySample.equal_range(sample);
        for (auto it = from; it != to; ++it) {
            Entry& e = *it->second;
            // An equal sample is only a hint, so the bytes decide. An entry that does not suit dc
            // stays, and the same bytes may then be kept twice.
            if (SameBytes(e.Dib, lock.Data(), lock.Bytes()) && platform::gdi::KeptBitmapSuits(dc, *e.Kept))
                return CopyOf(e);
        }
    }
    const HBITMAP decoded = DibToBitmap(dc, dib);
    if (!decoded) return nullptr;
    auto entry = std::make_unique<Entry>();
    entry->Sample = sample;
    {
        GlobalLockGuard lock(dib);
        if (!lock.Data()) return decoded;
        const auto* bytes = static_cast<const std::uint8_t*>(lock.Data());
        entry->Dib.assign(bytes, bytes + lock.Bytes());
    }
    return Keep(decoded, std::move(entry));
}

}  // namespace bitmaps
