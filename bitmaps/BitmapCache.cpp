/*
 * Serves bitmaps from a list of decoded pictures shared by the process, so that a repeated load
 * costs a copy, not a decode. FileBitmap finds a picture by the file's stamp, DibBitmap by the
 * packed bytes; a hit leaves through CopyOf, and a fresh decode worth remembering goes through
 * Keep, which makes room first. The list's byte total has to match its entries, so code that adds,
 * drops or shrinks an entry adjusts it too. Neither loader tests the on/off switch, so callers ask
 * BitmapCacheServes first.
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

std::size_t BytesOf(const Entry& entry) { return entry.Dib.size() + entry.Kept->Bytes(); }

// Whether the cache is used; the pictures themselves are the process's.
BitmapCacheUse Use = BitmapCacheUse::On;

platform::gdi::KeptPictures& TheCache() { return platform::gdi::ProcessKeptPictures(); }

void Drop(Entry* entry) {
    platform::gdi::KeptPictures& cache = TheCache();
    for (auto it = cache.Pictures.begin(); it != cache.Pictures.end(); ++it) {
        if (it->get() == entry) {
            // Subtracted before the erase, which destroys the entry that BytesOf reads.
            cache.Bytes -= BytesOf(*entry);
            cache.Pictures.erase(it);
            return;
        }
    }
}

HBITMAP CopyOf(Entry& entry) {
    // A running count orders the uses: the entry with the smallest value is evicted first.
    entry.LastUse = ++TheCache().Uses;
    return platform::gdi::CopyKeptBitmap(*entry.Kept);
}

// Keeps the decoded bitmap in a new entry and hands out a copy; the bitmap
// itself is handed out when it cannot be kept.
HBITMAP Keep(HBITMAP decoded, std::unique_ptr<Entry> entry) {
    platform::gdi::KeptPictures& cache = TheCache();
    entry->Kept = platform::gdi::KeepBitmap(decoded);
    if (!entry->Kept) return decoded;
    const std::size_t bytes = BytesOf(*entry);
    if (bytes > MaxBitmapCacheBytes) {
        // Too large to keep: the picture goes back into a handle of its own.
        return platform::gdi::CopyKeptBitmap(*entry->Kept);
    }
    // With 20 MiB held and 6 MiB arriving, entries go until at most 18 MiB remain. The size check
    // above ensures that the newcomer fits once the list is empty.
    while (!cache.Pictures.empty() && cache.Bytes + bytes > MaxBitmapCacheBytes) {
        Entry* oldest = cache.Pictures.front().get();
        for (const auto& e : cache.Pictures)
            if (e->LastUse < oldest->LastUse) oldest = e.get();
        Drop(oldest);
    }
    cache.Bytes += bytes;
    cache.Pictures.push_back(std::move(entry));
    return CopyOf(*cache.Pictures.back());
}

// A hash of the size and of 64 words spread over the bytes, to pass over most
// entries without comparing them whole.
std::uint64_t SampleOf(const std::uint8_t* bytes, std::size_t count) {
    std::uint64_t h = 0x9E3779B97F4A7C15ull ^ count;
    constexpr std::size_t Samples = 64;
    // Under 8 bytes no word can be read, so the hash rests on the count alone.
    for (std::size_t i = 0; i < Samples && count >= sizeof(std::uint64_t); ++i) {
        std::uint64_t word;
        // For 1008 bytes the offsets run 0, 15, 31 and so on up to 1000, so the last word ends
        // exactly at the end. Offsets may be unaligned, hence memcpy.
        std::memcpy(&word, bytes + (count - sizeof word) * i / (Samples - 1), sizeof word);
        h = (h ^ word) * 0x100000001B3ull;
        h ^= h >> 29;
    }
    return h;
}

bool SameBytes(const std::vector<std::uint8_t>& kept, const void* bytes, std::size_t count) {
    return kept.size() == count && std::memcmp(kept.data(), bytes, count) == 0;
}

}  // namespace

void SetBitmapCache(BitmapCacheUse use) {
    platform::gdi::KeptPictures& cache = TheCache();
    Use = use;
    if (use == BitmapCacheUse::Off) {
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
        // Matched on device and inode alone, so that the outdated entry of a changed file is found
        // and dropped below.
        for (const auto& e : cache.Pictures)
            if (e->FromFile && e->Stamp.Device == stamp.Device && e->Stamp.Inode == stamp.Inode) known = e.get();
    }
    if (known && (known->Stamp != stamp || !platform::gdi::KeptBitmapSuits(dc, *known->Kept))) {
        Drop(known);
        known = nullptr;
    }
    if (known && known->Settled) return CopyOf(*known);

    // Taken before the read, so that a write made during it cannot pass as older than the time the
    // stamp is judged by.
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
                // The total must fall before the bytes are emptied, or a later Drop would subtract
                // less than was added.
                cache.Bytes -= known->Dib.size();
                known->Dib = {};
            }
            return CopyOf(*known);
        }
        const bool settled = stamped && platform::StampSettled(stamp, readAtNs);
        // Only an unsettled entry needs its bytes, for the comparison at the next load.
        if (stamped && !settled) bytes.assign(static_cast<const std::uint8_t*>(lock.Data()),
                                              static_cast<const std::uint8_t*>(lock.Data()) + lock.Bytes());
    }
    // Dropped before decoding, so a failed decode leaves no outdated picture behind.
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
        for (const auto& e : cache.Pictures) {
            // The sample only rules entries out; equal samples still need equal bytes. An entry
            // that does not suit dc stays, so the same DIB may be kept more than once.
            if (!e->FromFile && e->Sample == sample && SameBytes(e->Dib, lock.Data(), lock.Bytes()) &&
                platform::gdi::KeptBitmapSuits(dc, *e->Kept))
                return CopyOf(*e);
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
        // These bytes are the entry's only identity, so they stay as long as it does.
        entry->Dib.assign(bytes, bytes + lock.Bytes());
    }
    return Keep(decoded, std::move(entry));
}

}  // namespace bitmaps
