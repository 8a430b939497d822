// The bitmaps of files and bundle entries, decoded once and shared: every
// button made from the same file gets a copy of one decoded picture, which
// shares its pixels.
//
// A file is known by its stamp (device, inode, size and both times to the
// nanosecond, platform/files/FileStamp.h), taken from the opened file at each
// load, so a file changed on disk is read again. While a stamp has not settled
// (the file was written within the file system clock's last tick or so) the
// stamp alone does not vouch for the file: it is read and its bytes compared
// with those decoded. A bundle entry is known by its bytes, compared whole.
// Only displays of more than 256 colours are served, where a DIB decodes the
// same whatever palette is selected; on a palette display every load decodes.
// The pictures are kept outside the handle table and let go, the least used
// first, beyond MaxBitmapCacheBytes, which counts each picture's own records
// as well as its pixels and bytes. A load finds its picture in one look-up
// (a file by its device and inode, a bundle entry by a hash of its bytes), so
// it costs the same however many pictures are kept; every button made from
// one picture shares its pixels until one of them is drawn into.
#pragma once

#include <cstddef>

#include "platform/wingdi.h"

class CFile;

namespace bitmaps {

constexpr std::size_t MaxBitmapCacheBytes = std::size_t(24) << 20;

enum class BitmapCacheUse { On, Off };
// Off: every load reads and decodes as if there were no cache, and what is
// kept is let go; for comparing the two.
void SetBitmapCache(BitmapCacheUse use);

// True when loads for dc go through the cache.
bool BitmapCacheServes(HDC dc);

// The bitmap of the ".bmp" file open in file (read from its start), owned by
// the caller: what ReadDibFile and DibToBitmap make of it, or null where they
// give null.
HBITMAP FileBitmap(HDC dc, CFile& file);

// The bitmap of a packed DIB, owned by the caller: what DibToBitmap makes of
// it, or null where it gives null.
HBITMAP DibBitmap(HDC dc, HGLOBAL dib);

}  // namespace bitmaps
