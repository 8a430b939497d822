// The pixels a surface hands out: a copy of one window's client area in 32-bit
// premultiplied ARGB (opaque, alpha 0xFF), updated only where the window's own
// pixels changed since the last read, with those places as the damage.
//
// The copy is at the device size (scale x scale device pixels for each logical
// pixel), which is what the application reads. The window draws at its own
// device scale (the surface host sets it to the surface's), so the copy takes
// its device pixels as they are; a window still at another scale is resampled
// (nearest pixel) until it is made again at the surface's.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/winuser.h"
#include "tessel/tessel.hpp"

namespace embed {

class FrameMirror {
public:
    // Part of the window changed (client coordinates, logical pixels); only there is the next
    // Sync looking for changed pixels.
    void Mark(const RECT& areaPx);
    // Everything is damage at the next Sync (a window shown anew).
    void MarkAll() { Whole = true; }
    // Brings the copy up to date with the window's pixels at the scale given
    // and puts the damage (device pixels, not overlapping) in *damage. False
    // when the window is gone; the copy is then empty.
    bool Sync(HWND window, int scale, std::vector<tessel::Rect>* damage);
    // Forgets everything (the window is gone or hidden).
    void Clear();

    const std::uint32_t* Pixels() const { return Device.data(); }
    int WidthPx() const { return DeviceWidthPx; }
    int HeightPx() const { return DeviceHeightPx; }
    int StrideBytes() const { return WidthPx() * 4; }

private:
    int DeviceWidthPx = 0;
    int DeviceHeightPx = 0;
    int ScaleFactor = 1;
    std::vector<std::uint32_t> Raw;     // the window's own values under each frame pixel, as last copied
    std::vector<std::uint32_t> Device;  // the same as opaque premultiplied ARGB: what the application reads
    bool Whole = true;
    bool Pending = false;
    RECT PendingPx{};
};

// The damaged rectangles of a set of changed row runs (y, x0, x1), rows in
// increasing order: runs of neighbouring rows are joined into bands, each band
// split where a wide enough stretch of columns did not change. The rectangles
// cover every run and do not overlap.
struct ChangedRun {
    int Y = 0;
    int X0 = 0;
    int X1 = 0;
};
std::vector<tessel::Rect> DamageOfRuns(const std::vector<ChangedRun>& runs, int widthPx);

}  // namespace embed
