// The composed screen: every shown window's surface laid onto one bitmap in the
// display format, on the desktop colour.
//
// Top-level windows go first, bottom of the z-order first, each followed by its
// children (clipped to it, recursively); pop-ups go after all of them. Since the
// screen has the windows' own pixel format, composing is a copy of rows, and a
// pixel is turned into a colour only when it is read.
#include <algorithm>
#include <cstring>

#include "platform/gdi/Surface.h"
#include "platform/window/MessageLoop.h"
#include "platform/window/WindowState.h"

using namespace platform::detail;

namespace platform {
namespace {

struct ScreenState {
    HBITMAP Bitmap;
    SurfaceView View;
    COLORREF DesktopColor = RGB(0, 0, 0);
};

ScreenState& Screen() {
    static ScreenState screen;
    return screen;
}

int BytesPerPixel(PixelFormat format) { return format == PixelFormat::Indexed8 ? 1 : 4; }

// The stored value that shows color: itself in Xrgb8888, the nearest entry of the
// system palette on an 8-bit display.
std::uint32_t StoredValueOf(PixelFormat format, COLORREF color) {
    if (format == PixelFormat::Xrgb8888) {
        return (std::uint32_t(GetRValue(color)) << 16) | (std::uint32_t(GetGValue(color)) << 8) |
               GetBValue(color);
    }
    const PALETTEENTRY* palette = SystemPalette();
    if (palette == nullptr) return 0;
    int best = 0;
    long bestDistance = -1;
    for (int index = 0; index < 256; ++index) {
        const long dr = long(palette[index].peRed) - GetRValue(color);
        const long dg = long(palette[index].peGreen) - GetGValue(color);
        const long db = long(palette[index].peBlue) - GetBValue(color);
        const long distance = dr * dr + dg * dg + db * db;
        if (bestDistance < 0 || distance < bestDistance) {
            best = index;
            bestDistance = distance;
        }
    }
    return std::uint32_t(best);
}

bool EnsureScreenBitmap() {
    ScreenState& screen = Screen();
    const DisplaySettings& display = GetDisplaySettings();
    const PixelFormat format = display.BitsPerPixel == 8 ? PixelFormat::Indexed8 : PixelFormat::Xrgb8888;
    if (screen.Bitmap && GetSurface(screen.Bitmap, &screen.View) && screen.View.Scale == display.Scale &&
        screen.View.WidthPx == display.WidthPx * display.Scale &&
        screen.View.HeightPx == display.HeightPx * display.Scale && screen.View.Format == format) {
        return true;
    }
    if (screen.Bitmap) DeleteObject(screen.Bitmap);
    screen.Bitmap = CreateDisplayBitmap(display.WidthPx, display.HeightPx, display.Scale);
    MarkScreenDirty();
    return screen.Bitmap && GetSurface(screen.Bitmap, &screen.View);
}

void FillBackground(const SurfaceView& view, std::uint32_t stored) {
    for (int y = 0; y < view.HeightPx; ++y) {
        std::uint8_t* row = view.Pixels + std::ptrdiff_t(y) * view.PitchBytes;
        if (view.Format == PixelFormat::Indexed8) {
            std::memset(row, int(stored), std::size_t(view.WidthPx));
        } else {
            std::fill_n(reinterpret_cast<std::uint32_t*>(row), view.WidthPx, stored);
        }
    }
}

RECT Intersect(const RECT& a, const RECT& b) {
    return RECT{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                std::min(a.bottom, b.bottom)};
}

// Lays the window and its children onto the screen within clip (screen
// coordinates, logical pixels); originX, originY is the window's client
// origin on the screen. A surface at the screen's scale is copied row by row;
// one at another scale is resampled, each screen pixel taking the surface
// pixel under it.
void DrawTree(const WindowRecord& record, const SurfaceView& screen, RECT clip, int originX, int originY) {
    if ((record.Style & WS_VISIBLE) == 0) return;
    const RECT bounds{originX, originY, originX + record.WidthPx(), originY + record.HeightPx()};
    const RECT visible = Intersect(bounds, clip);
    if (visible.right <= visible.left || visible.bottom <= visible.top) return;
    SurfaceView surface;
    bool solid = false;
    std::uint32_t solidValue = 0;
    // A surface still of one colour is laid on as that colour, without
    // making its pixels.
    const bool shaped = record.Surface && GetSurfaceShape(record.Surface, &surface, &solid, &solidValue);
    if (shaped && (solid || GetSurface(record.Surface, &surface)) && surface.Format == screen.Format) {
        const int bytesPerPixel = BytesPerPixel(screen.Format);
        const std::int64_t s = screen.Scale, k = surface.Scale;
        // The surface may be smaller than the window only when it could not be
        // made at its size; what it lacks stays as the desktop shows it.
        const std::int64_t left = std::int64_t(visible.left) * s, top = std::int64_t(visible.top) * s;
        const std::int64_t right = std::min<std::int64_t>(std::int64_t(visible.right) * s,
                                                          std::int64_t(originX) * s + surface.WidthPx * s / k);
        const std::int64_t bottom = std::min<std::int64_t>(std::int64_t(visible.bottom) * s,
                                                           std::int64_t(originY) * s + surface.HeightPx * s / k);
        const std::int64_t ox = std::int64_t(originX) * s, oy = std::int64_t(originY) * s;
        if (right > left && solid) {
            for (std::int64_t y = top; y < bottom; ++y) {
                std::uint8_t* to = screen.Pixels + std::ptrdiff_t(y) * screen.PitchBytes;
                if (screen.Format == PixelFormat::Indexed8)
                    std::memset(to + left, int(solidValue), std::size_t(right - left));
                else
                    std::fill_n(reinterpret_cast<std::uint32_t*>(to) + left, right - left, solidValue);
            }
        } else if (right > left && k == s) {
            const std::size_t rowBytes = std::size_t(right - left) * std::size_t(bytesPerPixel);
            for (std::int64_t y = top; y < bottom; ++y) {
                std::memcpy(screen.Pixels + std::ptrdiff_t(y) * screen.PitchBytes + std::ptrdiff_t(left) * bytesPerPixel,
                            surface.Pixels + std::ptrdiff_t(y - oy) * surface.PitchBytes +
                                std::ptrdiff_t(left - ox) * bytesPerPixel,
                            rowBytes);
            }
        } else if (right > left) {
            for (std::int64_t y = top; y < bottom; ++y) {
                std::uint8_t* to = screen.Pixels + std::ptrdiff_t(y) * screen.PitchBytes;
                const std::uint8_t* from =
                    surface.Pixels + std::ptrdiff_t(((y - oy) * 2 + 1) * k / (2 * s)) * surface.PitchBytes;
                for (std::int64_t x = left; x < right; ++x) {
                    const std::int64_t sx = ((x - ox) * 2 + 1) * k / (2 * s);
                    std::memcpy(to + x * bytesPerPixel, from + sx * bytesPerPixel, std::size_t(bytesPerPixel));
                }
            }
        }
    }
    for (const std::uint32_t value : record.Children) {
        if (const WindowRecord* child = Find(HWND(value))) {
            DrawTree(*child, screen, visible, originX + child->Rect.left, originY + child->Rect.top);
        }
    }
}

// Composes the screen when something may have changed since the last time. A
// context still out may draw at any moment, so then it is composed every time.
bool ComposeScreen() {
    if (!EnsureScreenBitmap()) return false;
    WindowManager& manager = Manager();
    if (!manager.ScreenDirty && manager.Dcs.empty()) return true;
    const SurfaceView& view = Screen().View;
    FillBackground(view, StoredValueOf(view.Format, Screen().DesktopColor));
    const RECT screenRect{0, 0, view.WidthPx / view.Scale, view.HeightPx / view.Scale};
    for (const WindowKind layer : {WindowKind::TopLevel, WindowKind::Popup}) {
        for (const std::uint32_t value : manager.TopLevels) {
            const WindowRecord* record = Find(HWND(value));
            if (record == nullptr || record->Kind != layer) continue;
            DrawTree(*record, view, screenRect, record->Rect.left, record->Rect.top);
        }
    }
    manager.ScreenDirty = false;
    return true;
}

}  // namespace

void PrepareScreen() {
    if (EnsureScreenBitmap()) MarkScreenDirty();
}

// Benchmarks and tests compose on purpose; hosts only read pixels.
void ComposeScreenNow() {
    MarkScreenDirty();
    ComposeScreen();
}

void SetDesktopColor(COLORREF color) {
    Screen().DesktopColor = color & 0x00FFFFFF;
    MarkScreenDirty();
}

COLORREF ScreenPixel(int x, int y) {
    if (!ComposeScreen()) return CLR_INVALID;
    const SurfaceView& view = Screen().View;
    if (x < 0 || y < 0 || x >= view.WidthPx / view.Scale || y >= view.HeightPx / view.Scale) return CLR_INVALID;
    const std::ptrdiff_t dx = std::ptrdiff_t(x) * view.Scale, dy = std::ptrdiff_t(y) * view.Scale;
    const std::uint8_t* row = view.Pixels + dy * view.PitchBytes;
    const std::uint32_t stored = view.Format == PixelFormat::Indexed8
                                     ? row[dx]
                                     : reinterpret_cast<const std::uint32_t*>(row)[dx];
    return StoredToColor(view.Format, stored);
}

COLORREF ScreenDevicePixel(int x, int y) {
    if (!ComposeScreen()) return CLR_INVALID;
    const SurfaceView& view = Screen().View;
    if (x < 0 || y < 0 || x >= view.WidthPx || y >= view.HeightPx) return CLR_INVALID;
    const std::uint8_t* row = view.Pixels + std::ptrdiff_t(y) * view.PitchBytes;
    const std::uint32_t stored =
        view.Format == PixelFormat::Indexed8 ? row[x] : reinterpret_cast<const std::uint32_t*>(row)[x];
    return StoredToColor(view.Format, stored);
}

bool WriteScreenPng(const std::string& path, std::string* error) {
    if (!ComposeScreen()) {
        if (error != nullptr) *error = "the screen could not be composed";
        return false;
    }
    return WritePng(Screen().Bitmap, path, error);
}

bool WriteScreenPng(const std::string& path, int scale, std::string* error) {
    const auto fail = [error](const char* why) {
        if (error != nullptr) *error = why;
        return false;
    };
    if (scale < 1 || scale > 4) return fail("the scale is 1 to 4");
    if (!ComposeScreen()) return fail("the screen could not be composed");
    const SurfaceView& view = Screen().View;
    if (scale == view.Scale) return WritePng(Screen().Bitmap, path, error);
    // The same format as the screen, so that an 8-bit screen's indexes keep
    // meaning the system palette's colours.
    const int widthPx = view.WidthPx / view.Scale, heightPx = view.HeightPx / view.Scale;
    const HBITMAP scaled = CreateDeviceBitmap(widthPx, heightPx, scale);
    SurfaceView out;
    if (!scaled || !GetSurface(scaled, &out)) {
        if (scaled) DeleteObject(scaled);
        return fail("no memory for the resampled screen");
    }
    const int bytes = BytesPerPixel(view.Format);
    for (int y = 0; y < out.HeightPx; ++y) {
        const std::uint8_t* row =
            view.Pixels + std::ptrdiff_t((2 * std::int64_t(y) + 1) * view.Scale / (2 * scale)) * view.PitchBytes;
        std::uint8_t* to = out.Pixels + std::ptrdiff_t(y) * out.PitchBytes;
        for (int x = 0; x < out.WidthPx; ++x, to += bytes) {
            const std::int64_t sx = (2 * std::int64_t(x) + 1) * view.Scale / (2 * scale);
            std::memcpy(to, row + sx * bytes, std::size_t(bytes));
        }
    }
    const bool written = WritePng(scaled, path, error);
    DeleteObject(scaled);
    return written;
}

bool WriteWindowPng(HWND window, const std::string& path, std::string* error) {
    const WindowRecord* record = Find(window);
    if (record == nullptr || !record->Surface) {
        if (error != nullptr) *error = "not a window";
        return false;
    }
    if (record->WidthPx() <= 0 || record->HeightPx() <= 0) {
        if (error != nullptr) *error = "the window has an empty client area";
        return false;
    }
    return WritePng(record->Surface, path, error);
}

}  // namespace platform
