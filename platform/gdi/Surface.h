// The seam between the graphics layer and the window layer above it: display
// settings, direct access to a bitmap's pixels, window contexts and PNG output.
// The control never calls these; the window layer and the hosts do.
#pragma once

#include <cstdint>
#include <string>

#include "platform/wingdi.h"

namespace platform {

// The screen's size and depth. Set by the host before any object is made;
// 1024 x 768 at 32 bits per pixel by default. Depth 8 emulates a palette display.
struct DisplaySettings {
    int WidthPx = 1024;  // logical pixels, as every coordinate the control sees
    int HeightPx = 768;
    int BitsPerPixel = 32;  // 32 or 8
    // Device pixels a logical pixel spans across and down on the screen, 1 to
    // 4: the window layer makes every window's surface at this scale unless
    // the window was given its own (SetWindowDeviceScale).
    int Scale = 1;
};
void SetDisplaySettings(const DisplaySettings& settings);
const DisplaySettings& GetDisplaySettings();

// Pixel layouts. Xrgb8888: one 32-bit word a pixel, 0x00RRGGBB, so white is
// 0x00FFFFFF. Indexed8: one byte a pixel, an index into the system palette.
enum class PixelFormat { Xrgb8888, Indexed8 };

// A view of a bitmap's pixels, rows top-down. Valid until the bitmap is deleted.
// The sizes are device pixels: Scale times the size the bitmap has for the
// contexts drawing into it.
struct SurfaceView {
    int WidthPx = 0;
    int HeightPx = 0;
    int Scale = 1;
    PixelFormat Format = PixelFormat::Xrgb8888;
    int PitchBytes = 0;
    std::uint8_t* Pixels = nullptr;
};
// False for a handle that is not a live bitmap, or when memory for its
// pixels runs out.
bool GetSurface(HBITMAP bitmap, SurfaceView* view);
// The same without the pixels (view->Pixels null), and whether every pixel is
// one stored value that the bitmap does not hold in memory yet (*solid, the
// value in *stored): a bitmap from CreateDeviceBitmap is so, black, until it
// is drawn into otherwise than by a fill of the whole. Taking nothing, it
// makes no pixels. False for a handle that is not a live bitmap.
bool GetSurfaceShape(HBITMAP bitmap, SurfaceView* view, bool* solid, std::uint32_t* stored);

// A bitmap in the display's format of widthPx x heightPx logical pixels at a
// device scale of 1 to 4: scale x the size in device pixels, zeroed. Contexts
// drawing into it (CreateWindowDC, or a memory context it is selected into)
// take logical coordinates and draw at device resolution. Null for a size or
// scale out of range. Its memory is taken when it is first drawn into or read.
HBITMAP CreateDeviceBitmap(int widthPx, int heightPx, int scale);

// A context that draws into target with its origin at originPx of the target and
// everything clipped to clipPx (target coordinates, logical pixels: the
// target's scale multiplies them). It is what GetDC and
// BeginPaint hand out for a window: selecting a bitmap into it fails, and it is
// released with ReleaseWindowDC, not DeleteDC.
HDC CreateWindowDC(HBITMAP target, POINT originPx, RECT clipPx);
void ReleaseWindowDC(HDC dc);
// The part of its window that a window context drew into since it was made,
// in the context's own (logical) coordinates, every logical pixel any of whose
// device pixels it wrote; false when it drew nothing.
bool WindowDCTouched(HDC dc, RECT* touched);

// The colour a stored pixel value shows: for Xrgb8888 its bytes reordered, for
// Indexed8 the system palette's entry. The result is 0x00BBGGRR.
COLORREF StoredToColor(PixelFormat format, std::uint32_t stored);
// The system palette of an 8-bit display: 20 static colours at 0 to 9 and 246
// to 255 (0 black, 255 white), the rest filled by RealizePalette.
const PALETTEENTRY* SystemPalette();

// Writes a bitmap (or a part of one) as a 24-bit PNG. False with a message in
// *error when the file cannot be written.
bool WritePng(HBITMAP bitmap, const std::string& path, std::string* error = nullptr);

}  // namespace platform
