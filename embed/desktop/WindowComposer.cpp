/*
 * Builds the picture of one window tree by painting the root and then its shown descendants onto
 * an off-screen bitmap, and turns the touched part into 32-bit words. Compose drives it: it sizes
 * the bitmap, clips the requested area, copies each window's visible part in list order so that
 * later windows cover earlier ones, and converts last. Rectangles stay in the root's logical
 * client coordinates until ConvertToXrgb multiplies them by the surface's scale. The bitmap and
 * the word buffer are replaced together, so that their sizes agree.
 */
#include "embed/desktop/WindowComposer.h"

#include <algorithm>

#include "platform/gdi/Surface.h"

namespace embed::desktop {
namespace {

// Rectangles that do not meet give an inverted result, such as left 50 and right 40. Further
// intersections keep it inverted, so one IsEmpty test at the end is enough.
RECT Intersect(const RECT& a, const RECT& b) {
    return RECT{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                std::min(a.bottom, b.bottom)};
}

bool IsEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

POINT ClientOriginOnScreen(HWND window) {
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    return origin;
}

// Copies the part of window's surface that lies in clip (root coordinates) to
// the same place of the canvas; windowOrigin is the window's client origin in
// root coordinates.
void CopyWindowPart(HDC canvas, HWND window, POINT windowOrigin, const RECT& clip) {
    const HDC source = GetDC(window);
    if (!source) return;
    // The source is addressed from the window's own client origin: with clip.left 190 and the
    // window at 180 in the root, copying starts at source column 10.
    BitBlt(canvas, clip.left, clip.top, clip.right - clip.left, clip.bottom - clip.top, source,
           clip.left - windowOrigin.x, clip.top - windowOrigin.y, SRCCOPY);
    ReleaseDC(window, source);
}

}  // namespace

// Walks from window up to root, cutting the rectangle down by each ancestor's client area. For a
// 200 x 100 root and a 50 x 30 child at (180, 50), the child gives {180, 50, 230, 80} and the root
// cuts it to {180, 50, 200, 80}.
RECT VisiblePartInRoot(HWND root, HWND window) {
    const POINT rootOrigin = ClientOriginOnScreen(root);
    RECT visible{};
    bool first = true;
    for (HWND current = window; current;) {
        RECT client{};
        if (!GetClientRect(current, &client)) return RECT{};
        const POINT origin = ClientOriginOnScreen(current);
        const RECT placed{origin.x - rootOrigin.x, origin.y - rootOrigin.y,
                          origin.x - rootOrigin.x + client.right, origin.y - rootOrigin.y + client.bottom};
        visible = first ? placed : Intersect(visible, placed);
        first = false;
        if (current == root) return IsEmpty(visible) ? RECT{} : visible;
        // A child is clipped to its parent; anything else ends the chain short
        // of root, and then it does not show in root at all.
        if ((GetWindowLongPtrA(current, GWL_STYLE) & WS_CHILD) == 0) return RECT{};
        current = GetParent(current);
    }
    return RECT{};
}

WindowComposer::~WindowComposer() { ReleaseCanvas(); }

void WindowComposer::ReleaseCanvas() {
    if (CanvasDc) {
        // GDI does not delete a bitmap properly while a device context holds it, so the earlier
        // bitmap is selected back first.
        if (PreviousBitmap) SelectObject(CanvasDc, PreviousBitmap);
        DeleteDC(CanvasDc);
    }
    if (Canvas) DeleteObject(Canvas);
    CanvasDc = nullptr;
    Canvas = nullptr;
    PreviousBitmap = nullptr;
    CanvasWidthPx = 0;
    CanvasHeightPx = 0;
    Xrgb.clear();
}

bool WindowComposer::EnsureCanvas(int widthPx, int heightPx) {
    if (Canvas && CanvasWidthPx == widthPx && CanvasHeightPx == heightPx) return true;
    ReleaseCanvas();
    // The canvas has the windows' format and scale, so composing is a copy of
    // stored values.
    CanvasDc = CreateCompatibleDC(HDC());
    Canvas = platform::CreateDeviceBitmap(widthPx, heightPx, ScaleFactor);
    if (!CanvasDc || !Canvas) {
        ReleaseCanvas();
        return false;
    }
    PreviousBitmap = SelectObject(CanvasDc, Canvas);
    CanvasWidthPx = widthPx;
    CanvasHeightPx = heightPx;
    // One word for each device pixel: 100 x 50 at scale 2 needs 100 * 50 * 2 * 2 = 20000 words.
    Xrgb.assign(std::size_t(widthPx) * std::size_t(heightPx) * std::size_t(ScaleFactor) * std::size_t(ScaleFactor),
                0);
    return true;
}

bool WindowComposer::Compose(HWND root, const std::vector<HWND>& descendants, RECT area) {
    RECT client{};
    if (!GetClientRect(root, &client)) return false;
    // Real windows are at least one pixel across.
    const int widthPx = std::max<int>(client.right, 1);
    const int heightPx = std::max<int>(client.bottom, 1);
    // A changed size starts the frame again at zero, so after a resize an area smaller than the
    // root leaves the rest black until a later call covers it.
    if (!EnsureCanvas(widthPx, heightPx)) return false;
    area = Intersect(area, RECT{0, 0, widthPx, heightPx});
    if (IsEmpty(area)) return true;

    CopyWindowPart(CanvasDc, root, POINT{0, 0}, area);
    const POINT rootOrigin = ClientOriginOnScreen(root);
    for (const HWND window : descendants) {
        if (!IsWindowVisible(window)) continue;
        const RECT part = Intersect(VisiblePartInRoot(root, window), area);
        if (IsEmpty(part)) continue;
        const POINT origin = ClientOriginOnScreen(window);
        CopyWindowPart(CanvasDc, window, POINT{origin.x - rootOrigin.x, origin.y - rootOrigin.y}, part);
    }
    ConvertToXrgb(area);
    return true;
}

void WindowComposer::ConvertToXrgb(const RECT& logicalArea) {
    platform::SurfaceView view;
    if (!platform::GetSurface(Canvas, &view)) return;
    const int s = view.Scale;
    // From here on coordinates are device pixels: {10, 5, 20, 15} at scale 2 becomes {20, 10, 40,
    // 30}.
    const RECT area{logicalArea.left * s, logicalArea.top * s, logicalArea.right * s, logicalArea.bottom * s};
    const int frameWidthPx = view.WidthPx;
    // StoredToColor gives 0x00BBGGRR; the desktop wants 0x00RRGGBB.
    const auto toXrgb = [](COLORREF color) {
        return (std::uint32_t(GetRValue(color)) << 16) | (std::uint32_t(GetGValue(color)) << 8) |
               std::uint32_t(GetBValue(color));
    };
    if (view.Format == platform::PixelFormat::Indexed8) {
        // The palette may have been realized anew since the last frame.
        std::uint32_t shown[256];
        // Converting the 256 entries once leaves a single table lookup for each pixel below.
        for (std::uint32_t index = 0; index < 256; ++index) {
            shown[index] = toXrgb(platform::StoredToColor(platform::PixelFormat::Indexed8, index));
        }
        for (int y = area.top; y < area.bottom; ++y) {
            const std::uint8_t* row = view.Pixels + std::ptrdiff_t(y) * view.PitchBytes;
            std::uint32_t* out = Xrgb.data() + std::ptrdiff_t(y) * frameWidthPx;
            for (int x = area.left; x < area.right; ++x) out[x] = shown[row[x]];
        }
        return;
    }
    for (int y = area.top; y < area.bottom; ++y) {
        // Any other format is taken as 32-bit words already in the frame's layout and copied
        // unchanged.
        const auto* row = reinterpret_cast<const std::uint32_t*>(view.Pixels + std::ptrdiff_t(y) * view.PitchBytes);
        std::uint32_t* out = Xrgb.data() + std::ptrdiff_t(y) * frameWidthPx;
        std::copy(row + area.left, row + area.right, out + area.left);
    }
}

}  // namespace embed::desktop
