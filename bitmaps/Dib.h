// Packed device-independent bitmaps: a ".bmp" file's contents after its 14-byte
// file header, held in one movable global block (header, colour table, bits).
//
// A header of 12 bytes is a core header (3-byte colour entries); one of 40 bytes
// or more (40, 52, 56, 108, 124) is an info header (4-byte entries); any other
// size is not a bitmap and every conversion refuses it.
#pragma once

#include <cstddef>
#include <string>

#include "platform/wingdi.h"

class CFile;
class CPalette;

constexpr DWORD CoreHeaderBytes = 12;
constexpr DWORD InfoHeaderBytes = 40;
constexpr WORD BitmapFileType = 0x4D42;  // "BM"

enum class DibHeaderKind { Core, Info, Invalid };

// The kind a header size names.
DibHeaderKind DibKindOf(DWORD headerBytes);

// True when path names an existing entry that is not a directory.
bool FileExists(const std::string& path);

// Reads an opened ".bmp" file into a new packed DIB owned by the caller (free it
// with GlobalFree); null when the file is not a bitmap file, is shorter than its
// file header, cannot be read completely, or no block of its size can be had.
// The bits are taken where the file header places them when that lies after the
// colour table and leaves room for them (see CloseDibBitsGap), else right after
// the table. A file over platform::DefaultReadLimitBytes is not read.
HGLOBAL ReadDibFile(CFile& file);
// The same from a whole ".bmp" file image held in memory (a bundle's entry).
HGLOBAL DibFromFileImage(const BYTE* image, std::size_t imageBytes);

// The header functions read the header at `header`; the caller has made sure
// that the whole header lies inside its block (DibLayoutFits does).
// Colours in the colour table, as a 16-bit count: biClrUsed when set, else 2, 16
// or 256 for 1, 4 or 8 bits per pixel, else 0.
WORD DibColorCount(const void* header);
// Bytes of the colour table: the count times 4 for an info header, times 3 for a
// core header. Kept 32 bits wide: a 16-bit size would misplace the bits of a
// table of more than 16 383 entries.
DWORD DibColorTableSize(const void* header);
// Bytes from the header's start to the pixel bits: the header, the three colour
// masks that follow a 40-byte header with BI_BITFIELDS, and the colour table.
std::size_t DibBitsOffset(const void* header);
// The address of the pixel bits.
const BYTE* DibBits(const void* header);

// True when a DIB of blockBytes bytes at dib holds a known header, its colour
// table and, for uncompressed pixels, every row of its bits.
bool DibLayoutFits(const void* dib, std::size_t blockBytes);

// A device bitmap of dc's display from the packed DIB, owned by the caller; null
// for a null block, a DIB that does not fit its block or one the platform refuses.
HBITMAP DibToBitmap(HDC dc, HGLOBAL dib);

// Builds a palette from the DIB's colour table and attaches it to palette; false
// when the DIB is null, has no colour table, or no palette can be made.
bool PaletteFromDib(HGLOBAL dib, CPalette* palette);
