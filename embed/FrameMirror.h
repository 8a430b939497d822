// The pixels a surface hands out: a copy of one window's client area in 32-bit
// premultiplied ARGB (opaque, alpha 0xFF), updated only where the window's own
// pixels changed since the last read, with those places as the damage.
//
// The copy is kept at two sizes: the logical one (the window's pixels, what a
// change is found against) and the device one (scale x scale device pixels for
// each logical pixel), which is what the application reads. Upscale is the one
// place that turns logical pixels into device pixels.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/winuser.h"
#include "tessel/tessel.hpp"

namespace embed {

class FrameMirror {
public:
    // Part of the window changed (client coordinates); only there is the next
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

    const std::uint32_t* Pixels() const { return ScaleFactor > 1 ? Device.data() : Logical.data(); }
    int WidthPx() const { return LogicalWidthPx * ScaleFactor; }
    int HeightPx() const { return LogicalHeightPx * ScaleFactor; }
    int StrideBytes() const { return WidthPx() * 4; }

private:
    void Upscale(const tessel::Rect& logical);

    int LogicalWidthPx = 0;
    int LogicalHeightPx = 0;
    int ScaleFactor = 1;
    std::vector<std::uint32_t> Raw;      // the window's own values as last copied, to find changes in
    std::vector<std::uint32_t> Logical;  // the same as opaque premultiplied ARGB
    std::vector<std::uint32_t> Device;   // used at a scale above 1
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
