#include "bitmaps/Dib.h"

#include <cstring>
#include <limits>
#include <new>
#include <vector>

#include "bitmaps/GlobalBlock.h"
#include "platform/files/File.h"
#include "platform/framework/GdiObjects.h"
#include "platform/gdi/Dib.h"

namespace {

// Unaligned little-endian reads from a header.
DWORD ReadDword(const BYTE* at) {
    DWORD v;
    std::memcpy(&v, at, sizeof v);
    return v;
}
WORD ReadWord(const BYTE* at) {
    WORD v;
    std::memcpy(&v, at, sizeof v);
    return v;
}
LONG ReadLong(const BYTE* at) {
    LONG v;
    std::memcpy(&v, at, sizeof v);
    return v;
}

const BYTE* Bytes(const void* header) { return static_cast<const BYTE*>(header); }
DWORD HeaderSize(const void* header) { return ReadDword(Bytes(header)); }

// Byte offsets inside the two header kinds.
constexpr std::size_t CoreWidthAt = 4, CoreHeightAt = 6, CoreBitCountAt = 10;
constexpr std::size_t InfoWidthAt = 4, InfoHeightAt = 8, InfoBitCountAt = 14, InfoCompressionAt = 16,
                      InfoClrUsedAt = 32;
constexpr std::size_t BitfieldMaskBytes = 3 * sizeof(DWORD);

WORD BitCount(const void* header) {
    switch (DibKindOf(HeaderSize(header))) {
        case DibHeaderKind::Info: return ReadWord(Bytes(header) + InfoBitCountAt);
        case DibHeaderKind::Core: return ReadWord(Bytes(header) + CoreBitCountAt);
        case DibHeaderKind::Invalid: break;
    }
    return 0;
}

// The DIB is its whole block: after the bits moved up, a block of the
// closed-up length takes the place of the longer one.
HGLOBAL ShrinkBlock(OwnedGlobal block, std::size_t dibBytes) {
    if (!block.Get() || dibBytes == GlobalSize(block.Get())) return block.Release();
    OwnedGlobal packed(GlobalAlloc(GHND, dibBytes));
    if (!packed.Get()) return nullptr;
    {
        GlobalLockGuard from(block.Get());
        GlobalLockGuard to(packed.Get());
        if (!from.Data() || !to.Data()) return nullptr;
        std::memcpy(to.Data(), from.Data(), dibBytes);
    }
    return packed.Release();
}

}  // namespace

DibHeaderKind DibKindOf(DWORD headerBytes) {
    if (headerBytes == CoreHeaderBytes) return DibHeaderKind::Core;
    if (headerBytes >= InfoHeaderBytes) return DibHeaderKind::Info;
    return DibHeaderKind::Invalid;
}

bool FileExists(const std::string& path) {
    CFileStatus status;
    if (!CFile::GetStatusWithoutFullName(path.c_str(), status)) return false;
    return (status.m_attribute & CFile::directory) == 0;
}

HGLOBAL ReadDibFile(CFile& file) {
    const ULONGLONG lengthBytes = file.GetLength();
    BITMAPFILEHEADER fileHeader{};
    if (file.Read(&fileHeader, sizeof fileHeader) != sizeof fileHeader) return nullptr;
    if (fileHeader.bfType != BitmapFileType) return nullptr;
    if (lengthBytes < sizeof fileHeader) return nullptr;
    const ULONGLONG restBytes = lengthBytes - sizeof fileHeader;
    // The size is checked before anything is read: no bitmap the platform
    // accepts comes near the limit.
    if (restBytes > platform::DefaultReadLimitBytes) return nullptr;
    OwnedGlobal block(GlobalAlloc(GHND, static_cast<std::size_t>(restBytes)));
    if (!block.Get()) return nullptr;
    std::size_t dibBytes = static_cast<std::size_t>(restBytes);
    {
        GlobalLockGuard lock(block.Get());
        if (!lock.Data()) return nullptr;
        const UINT count = static_cast<UINT>(restBytes);
        if (count > 0 && file.Read(lock.Data(), count) != count) return nullptr;
        // Bits that the file header places after a gap move up to follow the table.
        dibBytes = platform::gdi::CloseDibBitsGap(static_cast<std::uint8_t*>(lock.Data()), dibBytes,
                                                  fileHeader.bfOffBits);
    }
    return ShrinkBlock(std::move(block), dibBytes);
}

HGLOBAL DibFromFileImage(const BYTE* image, std::size_t imageBytes) {
    BITMAPFILEHEADER fileHeader{};
    if (!image || imageBytes < sizeof fileHeader) return nullptr;
    std::memcpy(&fileHeader, image, sizeof fileHeader);
    std::size_t dibBytes = imageBytes - sizeof fileHeader;
    OwnedGlobal block(GlobalAlloc(GHND, dibBytes));
    if (!block.Get()) return nullptr;
    {
        GlobalLockGuard lock(block.Get());
        if (!lock.Data()) return nullptr;
        std::memcpy(lock.Data(), image + sizeof fileHeader, dibBytes);
        dibBytes = platform::gdi::CloseDibBitsGap(static_cast<std::uint8_t*>(lock.Data()), dibBytes,
                                                  fileHeader.bfOffBits);
    }
    return ShrinkBlock(std::move(block), dibBytes);
}

WORD DibColorCount(const void* header) {
    if (DibKindOf(HeaderSize(header)) == DibHeaderKind::Info) {
        const DWORD used = ReadDword(Bytes(header) + InfoClrUsedAt);
        if (used != 0) return static_cast<WORD>(used);
    }
    switch (BitCount(header)) {
        case 1: return 2;
        case 4: return 16;
        case 8: return 256;
        default: return 0;
    }
}

DWORD DibColorTableSize(const void* header) {
    switch (DibKindOf(HeaderSize(header))) {
        case DibHeaderKind::Info: return DWORD(DibColorCount(header)) * sizeof(RGBQUAD);
        case DibHeaderKind::Core: return DWORD(DibColorCount(header)) * 3;
        case DibHeaderKind::Invalid: break;
    }
    return 0;
}

std::size_t DibBitsOffset(const void* header) {
    const DWORD size = HeaderSize(header);
    std::size_t offset = std::size_t(size) + DibColorTableSize(header);
    // Only the plain info header leaves its three masks outside; larger headers hold them.
    if (size == InfoHeaderBytes && ReadDword(Bytes(header) + InfoCompressionAt) == BI_BITFIELDS)
        offset += BitfieldMaskBytes;
    return offset;
}

const BYTE* DibBits(const void* header) { return Bytes(header) + DibBitsOffset(header); }

bool DibLayoutFits(const void* dib, std::size_t blockBytes) {
    if (!dib || blockBytes < sizeof(DWORD)) return false;
    const DWORD size = HeaderSize(dib);
    const DibHeaderKind kind = DibKindOf(size);
    if (kind == DibHeaderKind::Invalid || size > blockBytes) return false;
    const std::size_t bitsAt = DibBitsOffset(dib);
    if (bitsAt > blockBytes) return false;

    // Rows of uncompressed pixels can be counted; compressed ones are bounded by
    // the platform's decoder, which reads no further than the block.
    std::int64_t widthPx = 0, heightPx = 0;
    DWORD compression = BI_RGB;
    if (kind == DibHeaderKind::Core) {
        widthPx = ReadWord(Bytes(dib) + CoreWidthAt);
        heightPx = ReadWord(Bytes(dib) + CoreHeightAt);
    } else {
        widthPx = ReadLong(Bytes(dib) + InfoWidthAt);
        heightPx = ReadLong(Bytes(dib) + InfoHeightAt);
        if (heightPx < 0) heightPx = -heightPx;  // a top-down DIB
        compression = ReadDword(Bytes(dib) + InfoCompressionAt);
    }
    if (compression != BI_RGB && compression != BI_BITFIELDS) return true;
    if (widthPx <= 0) return true;  // the platform refuses such a size itself
    const std::int64_t rowBytes = ((widthPx * BitCount(dib) + 31) / 32) * 4;
    const std::int64_t bitsAvailable = std::int64_t(blockBytes - bitsAt);
    // Compared row by row: rows times their bytes can pass 64 bits for a header
    // that claims sides near 2^31.
    if (rowBytes == 0) return true;
    return heightPx <= bitsAvailable / rowBytes;
}

HBITMAP DibToBitmap(HDC dc, HGLOBAL dib) {
    if (!dib) return nullptr;
    GlobalLockGuard lock(dib);
    if (!lock.Data()) return nullptr;
    if (!DibLayoutFits(lock.Data(), lock.Bytes())) return nullptr;
    return CreateDIBitmapFromPacked(dc, lock.Data(), lock.Bytes());
}

bool PaletteFromDib(HGLOBAL dib, CPalette* palette) {
    if (!dib || !palette) return false;
    GlobalLockGuard lock(dib);
    if (!lock.Data()) return false;
    const std::size_t blockBytes = lock.Bytes();
    if (blockBytes < sizeof(DWORD)) return false;
    const BYTE* header = Bytes(lock.Data());
    const DWORD size = HeaderSize(header);
    const DibHeaderKind kind = DibKindOf(size);
    if (kind == DibHeaderKind::Invalid || size > blockBytes) return false;
    const WORD count = DibColorCount(header);
    if (count == 0) return false;
    const std::size_t entryBytes = kind == DibHeaderKind::Info ? sizeof(RGBQUAD) : 3;
    // The table sits after the header, and after the masks of a plain info header.
    const std::size_t tableAt = DibBitsOffset(header) - DibColorTableSize(header);
    if (tableAt + std::size_t(count) * entryBytes > blockBytes) return false;

    // The logical palette: its header and count entries in one block.
    std::vector<BYTE> storage(sizeof(LOGPALETTE) + std::size_t(count) * sizeof(PALETTEENTRY));
    auto* logPalette = reinterpret_cast<LOGPALETTE*>(storage.data());
    logPalette->palVersion = 0x300;
    logPalette->palNumEntries = count;
    PALETTEENTRY* entries = logPalette->palPalEntry;  // count entries follow the header
    for (std::size_t i = 0; i < count; ++i) {
        const BYTE* entry = header + tableAt + i * entryBytes;  // blue, green, red
        entries[i] = PALETTEENTRY{entry[2], entry[1], entry[0], 0};
    }
    const HPALETTE created = CreatePalette(logPalette);
    return palette->Attach(created) != FALSE;
}
