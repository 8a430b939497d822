// The pixels of one real window: a top-level or pop-up window of the window
// layer with every shown descendant laid onto it, clipped to its ancestors, as
// 32-bit 0x00RRGGBB words that a true-colour desktop shows directly. The frame
// is at the composer's device scale: scale x the window's size, each window's
// surface laid on at its own device resolution (resampled only when a window
// was given another scale).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/wingdi.h"
#include "platform/winuser.h"

namespace embed::desktop {

class WindowComposer {
public:
    explicit WindowComposer(int scale = 1) : ScaleFactor(scale) {}
    ~WindowComposer();
    WindowComposer(const WindowComposer&) = delete;
    WindowComposer& operator=(const WindowComposer&) = delete;

    // Composes area (the root's client coordinates, logical pixels) of root and of those
    // descendants, given parents before children, that are shown, into the
    // frame; the rest of the frame keeps what it held. False when the root is
    // gone or its size cannot be held.
    bool Compose(HWND root, const std::vector<HWND>& descendants, RECT area);

    // The composed frame, rows top-down, WidthPx() x Scale() words a row; on
    // an 8-bit display each index is shown through the system palette as it
    // stands now.
    const std::uint32_t* Frame() const { return Xrgb.data(); }
    // The root's size in logical pixels.
    int WidthPx() const { return CanvasWidthPx; }
    int HeightPx() const { return CanvasHeightPx; }
    int Scale() const { return ScaleFactor; }

private:
    bool EnsureCanvas(int widthPx, int heightPx);
    void ReleaseCanvas();
    void ConvertToXrgb(const RECT& area);

    // The display-format copy of the window tree; its pixels are only read.
    HDC CanvasDc;
    HBITMAP Canvas;
    HGDIOBJ PreviousBitmap;
    int CanvasWidthPx = 0;
    int CanvasHeightPx = 0;
    int ScaleFactor = 1;
    std::vector<std::uint32_t> Xrgb;
};

// The part of window's client area that shows inside root, in root's client
// coordinates, after clipping to every ancestor up to root; empty when none.
RECT VisiblePartInRoot(HWND root, HWND window);

}  // namespace embed::desktop
