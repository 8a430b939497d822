// The graphics device interface: contexts, bitmaps, pixels, drawing, text,
// palettes and global memory, as the control calls them.
//
// Every call checks its handles: a stale, null or wrong-kind handle makes it fail
// the platform's way (null, 0, CLR_INVALID) and never crash.
#pragma once

#include "platform/windef.h"

// ---- Structures -----------------------------------------------------------

struct BITMAP {
    LONG bmType = 0;
    LONG bmWidth = 0;
    LONG bmHeight = 0;
    LONG bmWidthBytes = 0;
    WORD bmPlanes = 1;
    WORD bmBitsPixel = 0;
    void* bmBits = nullptr;
};

#pragma pack(push, 1)
struct BITMAPFILEHEADER {
    WORD bfType;
    DWORD bfSize;
    WORD bfReserved1;
    WORD bfReserved2;
    DWORD bfOffBits;
};
#pragma pack(pop)
static_assert(sizeof(BITMAPFILEHEADER) == 14);

struct BITMAPCOREHEADER {
    DWORD bcSize;
    WORD bcWidth;
    WORD bcHeight;
    WORD bcPlanes;
    WORD bcBitCount;
};
static_assert(sizeof(BITMAPCOREHEADER) == 12);

struct BITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth;
    LONG biHeight;
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40);

struct RGBQUAD {
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
};

struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
};

struct PALETTEENTRY {
    BYTE peRed;
    BYTE peGreen;
    BYTE peBlue;
    BYTE peFlags;
};

// A logical palette: the header followed by palNumEntries entries in one block.
struct LOGPALETTE {
    WORD palVersion;
    WORD palNumEntries;
    PALETTEENTRY palPalEntry[1];
};

// ---- Constants ------------------------------------------------------------

constexpr DWORD SRCCOPY = 0x00CC0020;
constexpr DWORD SRCINVERT = 0x00660046;
constexpr DWORD SRCAND = 0x008800C6;

constexpr DWORD BI_RGB = 0;
constexpr DWORD BI_RLE8 = 1;
constexpr DWORD BI_RLE4 = 2;
constexpr DWORD BI_BITFIELDS = 3;
constexpr DWORD CBM_INIT = 4;
constexpr UINT DIB_RGB_COLORS = 0;

constexpr int BITSPIXEL = 12;
constexpr int HORZRES = 8;
constexpr int VERTRES = 10;
constexpr int LOGPIXELSY = 90;
constexpr int RASTERCAPS = 38;
constexpr int RC_PALETTE = 0x0100;
constexpr int SIZEPALETTE = 104;

constexpr int PS_SOLID = 0;
constexpr int PS_NULL = 5;

constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;

constexpr UINT TA_LEFT = 0;
constexpr UINT TA_RIGHT = 2;
constexpr UINT TA_CENTER = 6;
constexpr UINT TA_TOP = 0;
constexpr UINT TA_BOTTOM = 8;
constexpr UINT TA_BASELINE = 24;
constexpr UINT GDI_ERROR = 0xFFFFFFFF;

constexpr int FW_DONTCARE = 0;
constexpr int FW_NORMAL = 400;
constexpr int FW_BOLD = 700;
constexpr DWORD ANSI_CHARSET = 0;
constexpr DWORD DEFAULT_CHARSET = 1;
constexpr DWORD OUT_DEFAULT_PRECIS = 0;
constexpr DWORD CLIP_DEFAULT_PRECIS = 0;
constexpr DWORD DEFAULT_QUALITY = 0;
constexpr DWORD DEFAULT_PITCH = 0;
constexpr DWORD FF_DONTCARE = 0;

constexpr int OBJ_PEN = 1;
constexpr int OBJ_BRUSH = 2;
constexpr int OBJ_DC = 3;
constexpr int OBJ_PAL = 5;
constexpr int OBJ_FONT = 6;
constexpr int OBJ_BITMAP = 7;
constexpr int OBJ_MEMDC = 10;

constexpr int WHITE_BRUSH = 0;
constexpr int BLACK_BRUSH = 4;
constexpr int BLACK_PEN = 7;
constexpr int SYSTEM_FONT = 13;
constexpr int DEFAULT_PALETTE = 15;

constexpr UINT GMEM_MOVEABLE = 0x0002;
constexpr UINT GMEM_ZEROINIT = 0x0040;
constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;

// ---- Contexts and objects -------------------------------------------------

// A memory context compatible with dc (the display when dc is null). Its
// initial bitmap is a 1 x 1 bitmap in the display format.
HDC CreateCompatibleDC(HDC dc);
// Fails (FALSE) for a context that is not a memory context made here.
BOOL DeleteDC(HDC dc);
// Returns the object of the same kind selected before, or null on failure.
// Palettes are selected with SelectPalette, not here. A window context refuses bitmaps.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ obj);
// Fails (FALSE) for an object that is selected into a context.
BOOL DeleteObject(HGDIOBJ obj);
// Fills a BITMAP for a bitmap handle; returns the bytes written, 0 on failure.
int GetObject(HGDIOBJ obj, int bufferBytes, void* buffer);
int GetObjectType(HGDIOBJ obj);
HGDIOBJ GetStockObject(int which);
// HORZRES, VERTRES, BITSPIXEL, RASTERCAPS, SIZEPALETTE, LOGPIXELSY.
int GetDeviceCaps(HDC dc, int index);

// ---- Bitmaps --------------------------------------------------------------

// A zeroed bitmap in the format and at the device scale of dc's bitmap (the
// display format for a display or window context); null for a size of 0 or
// beyond the limits.
HBITMAP CreateCompatibleBitmap(HDC dc, int widthPx, int heightPx);
// The same whose pixels are left as the memory held them, for a caller that
// fills it whole before anything reads it (so it is not written twice).
HBITMAP CreateCompatibleBitmapToFill(HDC dc, int widthPx, int heightPx);
// A device bitmap from a DIB's header and bits. The platform call trusts the
// header alone; ours bounds every read instead: info (the header with its masks
// and colour table) and bits must each lie inside a live GlobalAlloc block, and
// nothing past the end of that block is read. Anything else (a pointer outside
// every block, bits that do not fit, a header refused as CreateDIBitmapFromPacked
// refuses it) gives null. Without CBM_INIT the bitmap is zeroed and only the size
// in header is used. Callers holding a DIB elsewhere use CreateDIBitmapFromPacked.
// A null dc converts for the display.
HBITMAP CreateDIBitmap(HDC dc, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                       const BITMAPINFO* info, UINT usage);
// The same with the block's size given, so nothing past it is read. Headers of 12
// bytes are core headers, of 40 bytes or more (40, 52, 56, 108, 124) info headers;
// other sizes are refused. 1, 4, 8, 16, 24 and 32 bits per pixel; BI_RGB,
// BI_BITFIELDS (16 and 32 bits; after a 40-byte header the three masks follow it),
// BI_RLE8 and BI_RLE4 (bottom-up only). A DIB whose colour table or bits do not
// fit, whose width or height is 0, whose size passes 32768 pixels on a side or
// 2^25 pixels in all (platform::gdi::MaxDibPixels), or whose runs leave the bitmap
// or the block is refused with null. On an Indexed8 context each colour maps to the nearest entry of the
// context's palette.
HBITMAP CreateDIBitmapFromPacked(HDC dc, const void* packedDib, std::size_t packedBytes);

// ---- Device scale ---------------------------------------------------------
//
// A dense screen shows each logical pixel as scale x scale device pixels (1 to
// 4). Every call here takes logical coordinates and sizes, as the control
// always has; a context draws at its bitmap's scale, so lines, fills and text
// land on device pixels, and bitmaps report their logical size. A transfer
// between bitmaps of one scale copies device pixels; from a bitmap of another
// scale it resamples (nearest pixel), so 1 x art is enlarged into a scale-2
// context.

// The device pixels one logical pixel of dc spans across and down (1 to 4);
// 0 for a handle that is not a live context.
int GetDeviceScale(HDC dc);
// Declares that a bitmap's pixels are art drawn at scale device pixels a
// logical pixel: its logical size becomes its pixel size divided by scale, and
// its pixels are kept as they are. FALSE (nothing changed) for a bitmap that is
// not live, is selected into a context, or whose size scale does not divide.
BOOL SetBitmapDeviceScale(HBITMAP bitmap, int scale);

// ---- Pixels and drawing ---------------------------------------------------

BOOL BitBlt(HDC dest, int x, int y, int widthPx, int heightPx, HDC src, int srcX, int srcY, DWORD rop);
// A scaled transfer (nearest neighbour: each destination pixel takes the
// source pixel under its centre).
BOOL StretchBlt(HDC dest, int x, int y, int widthPx, int heightPx, HDC src, int srcX, int srcY,
                int srcWidthPx, int srcHeightPx, DWORD rop);
// The device pixel at the top-left corner of the logical pixel (x, y).
COLORREF GetPixel(HDC dc, int x, int y);
// Sets every device pixel of the logical pixel (x, y).
COLORREF SetPixel(HDC dc, int x, int y, COLORREF color);
HBRUSH CreateSolidBrush(COLORREF color);
int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
HPEN CreatePen(int style, int widthPx, COLORREF color);
BOOL MoveToEx(HDC dc, int x, int y, POINT* previous);
// Draws from the current position to (x, y), leaving out (x, y) itself, one
// logical pixel wide: at a device scale of 2 a line two device pixels wide,
// stepped at device resolution.
BOOL LineTo(HDC dc, int x, int y);

// ---- Text -----------------------------------------------------------------

// height < 0: character height in pixels; > 0: cell height; 0: a default size.
// A face that is not installed is replaced by fontconfig's best match.
HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision,
                  DWORD clipPrecision, DWORD quality, DWORD pitchAndFamily, LPCSTR faceName);
// Strings are Windows-1252 bytes. The extent is the font's at its own size,
// whatever dc's device scale, so a layout is the same at every scale.
BOOL GetTextExtentPointA(HDC dc, LPCSTR text, int length, SIZE* size);
// Returns the previous mode, 0 on failure. OPAQUE (the default) fills the
// text's cell with the background colour (white unless SetBkColor changed it).
int SetBkMode(HDC dc, int mode);
COLORREF SetBkColor(HDC dc, COLORREF color);
// Returns the previous alignment, GDI_ERROR on failure.
UINT SetTextAlign(HDC dc, UINT align);
COLORREF SetTextColor(HDC dc, COLORREF color);
// On a context of device scale N the glyphs are rasterised at N x the font's
// height and placed on device pixels (the alignment measured there too).
BOOL TextOutA(HDC dc, int x, int y, LPCSTR text, int length);

// ---- Palettes -------------------------------------------------------------

HPALETTE CreatePalette(const LOGPALETTE* logPalette);
HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL forceBackground);
// Maps the selected foreground palette's colours into the system palette's free
// entries; returns the number of entries mapped.
UINT RealizePalette(HDC dc);
UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* entries);

// ---- Art with an alpha channel -----------------------------------------------

// Tessel's own calls, not the platform's: a bitmap read from a 32-bit DIB
// whose V4 or V5 header declares a non-zero alpha mask keeps each pixel's alpha
// (every other bitmap is opaque). TRUE when the bitmap is such art.
BOOL BitmapHasAlpha(HBITMAP bitmap);
// Lays widthPx x heightPx pixels of src's bitmap from (srcX, srcY) over dest at
// (x, y), each by its alpha (see platform/gdi/Blend.h for the arithmetic); an
// opaque source is copied as SRCCOPY copies it. Clips to both bitmaps as BitBlt
// does; FALSE for a context that is not live.
BOOL BlendBlt(HDC dest, int x, int y, int widthPx, int heightPx, HDC src, int srcX, int srcY);

// ---- Global memory --------------------------------------------------------

HGLOBAL GlobalAlloc(UINT flags, std::size_t bytes);
void* GlobalLock(HGLOBAL mem);
BOOL GlobalUnlock(HGLOBAL mem);
// Returns null on success, the handle on failure.
HGLOBAL GlobalFree(HGLOBAL mem);
std::size_t GlobalSize(HGLOBAL mem);
