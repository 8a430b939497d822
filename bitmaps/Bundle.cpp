// The resource bundle: opened and indexed once, held in memory until the first
// form is opened; from then on each bitmap taken from it reads the file again,
// its length and the entry's own bytes.
#include "bitmaps/Bundle.h"

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "bitmaps/BitmapCache.h"
#include "bitmaps/Dib.h"
#include "bitmaps/GlobalBlock.h"
#include "control/TesselCtrl.h"
#include "platform/files/File.h"

namespace {

std::uint32_t ReadU32(const BYTE* at) {
    std::uint32_t v;
    std::memcpy(&v, at, sizeof v);
    return v;
}
std::uint16_t ReadU16(const BYTE* at) {
    std::uint16_t v;
    std::memcpy(&v, at, sizeof v);
    return v;
}

// The part of a bitmap name after its last backslash; only the backslash
// separates folders here.
std::string LastComponent(const std::string& name) {
    const std::size_t slash = name.rfind('\\');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

// Reads exactly count bytes, in pieces that fit one read.
bool ReadAll(CFile& file, BYTE* into, std::size_t count) {
    while (count > 0) {
        const UINT piece = static_cast<UINT>(std::min<std::size_t>(count, 1u << 30));
        if (file.Read(into, piece) != piece) return false;
        into += piece;
        count -= piece;
    }
    return true;
}

// How reading the whole file into a new block of lengthBytes went; image owns
// the block on every outcome.
enum class LoadResult { Loaded, NoMemory, NoLock, ShortRead };

LoadResult LoadWholeFile(const std::string& path, ULONGLONG lengthBytes, OwnedGlobal& image) {
    if (lengthBytes > std::numeric_limits<std::size_t>::max()) return LoadResult::NoMemory;
    image = OwnedGlobal(GlobalAlloc(GHND, static_cast<std::size_t>(lengthBytes)));
    if (!image.Get()) return LoadResult::NoMemory;
    GlobalLockGuard lock(image.Get());
    if (!lock.Data()) return LoadResult::NoLock;
    CFile file;
    if (!file.Open(path.c_str(), CFile::modeRead | CFile::shareDenyWrite)) return LoadResult::ShortRead;
    const bool complete = ReadAll(file, static_cast<BYTE*>(lock.Data()), static_cast<std::size_t>(lengthBytes));
    file.Close();
    return complete ? LoadResult::Loaded : LoadResult::ShortRead;
}

}  // namespace

bool CTesselCtrl::OpenBundle() {
    const std::string resolved = ApplyBitmapPath(BitmapResource);
    if (!FileExists(resolved)) {
        ReportError("Cannot find file: " + resolved);
        BitmapResource.clear();
        return false;
    }
    BitmapResource = resolved;

    ULONGLONG lengthBytes = 0;
    BYTE header[BundleHeaderBytes] = {};
    {
        CFile file;
        if (!file.Open(resolved.c_str(), CFile::modeRead | CFile::shareDenyWrite) ||
            (lengthBytes = file.GetLength(), file.Read(header, sizeof header) != sizeof header)) {
            ReportError("Error in reading file: " + BitmapResource);
            return false;
        }
        file.Close();
    }
    BundleAreaOffset = ReadU32(header + 4);
    BundleAreaSize = ReadU32(header + 8);
    if (ReadU16(header) != BundleMagic) {
        ReportError("Invalid Resource file: " + BitmapResource);
        return false;
    }
    // Summed in 64 bits, so that offsets that wrap around cannot pass.
    if (std::uint64_t(BundleAreaOffset) + BundleAreaSize != lengthBytes) {
        ReportError("Resource file length does not match header info");
        return false;
    }

    OwnedGlobal image;
    switch (LoadWholeFile(resolved, lengthBytes, image)) {
        case LoadResult::Loaded: break;
        case LoadResult::NoMemory: ReportError("Cannot allocate enough memory"); return false;
        case LoadResult::NoLock: return false;
        case LoadResult::ShortRead: ReportError("Error in reading file: " + BitmapResource); return false;
    }

    GlobalLockGuard lock(image.Get());
    if (!lock.Data()) return false;
    const BYTE* bytes = static_cast<const BYTE*>(lock.Data());
    const std::size_t imageBytes = static_cast<std::size_t>(lengthBytes);
    const std::size_t entryCount = ReadU16(header + 2);
    const std::size_t namesAt = BundleHeaderBytes + BundleEntryRecordBytes * entryCount;
    for (std::size_t i = 0; i < entryCount; ++i) {
        // Records and names that lie past the end of the file are not there to index.
        const std::size_t recordAt = BundleHeaderBytes + BundleEntryRecordBytes * i;
        const std::size_t nameAt = namesAt + BundleNameFieldBytes * i;
        if (recordAt + BundleEntryRecordBytes > imageBytes || nameAt + BundleNameFieldBytes > imageBytes) break;
        const std::uint32_t sizeBytes = ReadU32(bytes + recordAt);
        const std::uint32_t offset = ReadU32(bytes + recordAt + 4);
        // An entry that does not lie inside the data area, or is too small to hold
        // a bitmap, is left out, so a lookup of its name goes on to files and modules.
        if (sizeBytes < BundleEntryMinBytes || std::uint64_t(offset) + sizeBytes > BundleAreaSize) continue;
        const char* field = reinterpret_cast<const char*>(bytes + nameAt);
        const std::string name(field, strnlen(field, BundleNameMaxChars));
        if (FindBundleEntry(name)) continue;  // the first entry of a name wins
        BundleEntry* entry = AddBundleEntry(name);
        if (!entry) {
            ReportError("Out of space error");
            return false;
        }
        entry->Size = sizeBytes;
        entry->Offset = offset;
    }
    lock.Unlock();
    BundleImage = image.Release();
    return true;
}

namespace {

// The bitmap of a packed DIB block, drawn with the palette its colours call for;
// the block is freed. A block that could not be made is reported.
HBITMAP BitmapOfDib(CTesselCtrl& ctrl, HDC dc, OwnedGlobal dib) {
    if (!dib.Get()) {
        ctrl.ReportError("Cannot allocate enough memory");
        return nullptr;
    }
    const HPALETTE previous = ctrl.SelectLoadPalette(dc, dib.Get());
    const HBITMAP bitmap =
        bitmaps::BitmapCacheServes(dc) ? bitmaps::DibBitmap(dc, dib.Get()) : DibToBitmap(dc, dib.Get());
    dib.Reset();
    if (previous) SelectPalette(dc, previous, FALSE);
    return bitmap;
}

}  // namespace

HBITMAP CTesselCtrl::BundleBitmap(HDC dc, const std::string& name) {
    const BundleEntry* entry = FindBundleEntry(LastComponent(name));
    if (!entry) return nullptr;
    GlobalLockGuard lock(BundleImage);
    if (!lock.Data()) {
        GlobalFree(BundleImage);
        BundleImage = nullptr;
        return nullptr;
    }
    // The index was checked against the data area when the bundle was opened; the
    // image in hand is checked again, since a re-read may find a changed file.
    const std::uint64_t start = std::uint64_t(BundleAreaOffset) + entry->Offset;
    const std::size_t fileBytes = entry->Size;
    if (start + fileBytes > lock.Bytes()) return nullptr;
    OwnedGlobal dib(DibFromFileImage(static_cast<const BYTE*>(lock.Data()) + start, fileBytes));
    // Let go of the image first: a reset from the error's box frees it.
    lock.Unlock();
    return BitmapOfDib(*this, dc, std::move(dib));
}

HBITMAP CTesselCtrl::ReloadBundleBitmap(HDC dc, const std::string& name) {
    // BitmapResource already holds the name OpenBundle resolved; it is not
    // joined to BitmapPath a second time.
    const std::string path = BitmapResource;
    if (!FileExists(path)) {
        ReportError("Cannot find file: " + path);
        BitmapResource.clear();
        return nullptr;
    }
    // The file as it is now, but only the entry's own bytes: its length is
    // checked against the stored header, then the entry's DIB is read from its
    // place in the data area, with the index built when the bundle was opened.
    CFile file;
    if (!file.Open(path.c_str(), CFile::modeRead | CFile::shareDenyWrite)) {
        ReportError("Error in reading file: " + path);
        return nullptr;
    }
    const ULONGLONG lengthBytes = file.GetLength();
    if (std::uint64_t(BundleAreaOffset) + BundleAreaSize != lengthBytes) {
        ReportError("Resource file length does not match header info");
        return nullptr;
    }
    const BundleEntry* entry = FindBundleEntry(LastComponent(name));
    if (!entry) return nullptr;
    const std::uint64_t start = std::uint64_t(BundleAreaOffset) + entry->Offset;
    const std::size_t fileBytes = entry->Size;
    if (start + fileBytes > lengthBytes) return nullptr;
    // The entry as its file was (file header, then the DIB), so that the
    // header's offset to the bits is honoured as for a file on disk.
    std::vector<BYTE> bytes(fileBytes);
    if (file.SeekFromStart(start) != std::int64_t(start) || !ReadAll(file, bytes.data(), fileBytes)) {
        file.Close();
        ReportError("Error in reading file: " + path);
        return nullptr;
    }
    file.Close();
    return BitmapOfDib(*this, dc, OwnedGlobal(DibFromFileImage(bytes.data(), fileBytes)));
}
