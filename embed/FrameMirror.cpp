#include "embed/FrameMirror.h"

#include <algorithm>

#include "platform/gdi/Surface.h"
#include "platform/window/MessageLoop.h"

namespace embed {
namespace {

// Changes closer together than this many pixels are one piece of damage:
// copying a few unchanged pixels costs less than another rectangle.
constexpr int JoinGapPx = 8;

std::uint32_t ArgbOf(const platform::SurfaceView& view, int x, int y) {
    const std::uint8_t* row = view.Pixels + std::ptrdiff_t(y) * view.PitchBytes;
    if (view.Format == platform::PixelFormat::Xrgb8888)
        return reinterpret_cast<const std::uint32_t*>(row)[x] | 0xFF000000u;
    const COLORREF color = platform::StoredToColor(view.Format, row[x]);
    return 0xFF000000u | ((color & 0xFF) << 16) | (color & 0xFF00) | ((color >> 16) & 0xFF);
}

}  // namespace

std::vector<tessel::Rect> DamageOfRuns(const std::vector<ChangedRun>& runs, int widthPx) {
    std::vector<tessel::Rect> damage;
    std::vector<char> columns(std::size_t(std::max(widthPx, 0)));
    std::size_t bandStart = 0;
    while (bandStart < runs.size()) {
        // A band: runs of rows that follow one another without a gap.
        std::size_t bandEnd = bandStart + 1;
        while (bandEnd < runs.size() && runs[bandEnd].Y <= runs[bandEnd - 1].Y + 1) ++bandEnd;
        std::fill(columns.begin(), columns.end(), 0);
        for (std::size_t i = bandStart; i < bandEnd; ++i)
            std::fill(columns.begin() + runs[i].X0, columns.begin() + runs[i].X1, 1);
        int x = 0;
        while (x < widthPx) {
            if (!columns[std::size_t(x)]) {
                ++x;
                continue;
            }
            int end = x;
            int gap = 0;
            for (int c = x; c < widthPx && gap < JoinGapPx; ++c) {
                if (columns[std::size_t(c)]) {
                    end = c + 1;
                    gap = 0;
                } else {
                    ++gap;
                }
            }
            int top = -1;
            int bottom = -1;
            for (std::size_t i = bandStart; i < bandEnd; ++i) {
                if (runs[i].X1 <= x || runs[i].X0 >= end) continue;
                if (top < 0) top = runs[i].Y;
                bottom = runs[i].Y + 1;
            }
            damage.push_back(tessel::Rect{x, top, end - x, bottom - top});
            x = end;
        }
        bandStart = bandEnd;
    }
    return damage;
}

void FrameMirror::Mark(const RECT& areaPx) {
    if (areaPx.right <= areaPx.left || areaPx.bottom <= areaPx.top) return;
    PendingPx = Pending ? RECT{std::min(PendingPx.left, areaPx.left), std::min(PendingPx.top, areaPx.top),
                               std::max(PendingPx.right, areaPx.right), std::max(PendingPx.bottom, areaPx.bottom)}
                        : areaPx;
    Pending = true;
}

void FrameMirror::Clear() {
    DeviceWidthPx = 0;
    DeviceHeightPx = 0;
    Device.clear();
    Whole = true;
    Pending = false;
}

bool FrameMirror::Sync(HWND window, int scale, std::vector<tessel::Rect>* damage) {
    damage->clear();
    RECT client{};
    platform::SurfaceView view;
    if (!GetClientRect(window, &client) || !platform::GetWindowSurface(window, &view)) {
        Clear();
        return false;
    }
    // Frame pixel (x, y) shows the window's device pixel under its centre: the
    // same pixel when the window is at the frame's scale.
    const int from = view.Scale;
    const auto sourceOf = [from, scale](int v) { return int((2 * std::int64_t(v) + 1) * from / (2 * std::int64_t(scale))); };
    const int widthPx = std::min<int>(client.right * scale, view.WidthPx * scale / from);
    const int heightPx = std::min<int>(client.bottom * scale, view.HeightPx * scale / from);
    if (widthPx != DeviceWidthPx || heightPx != DeviceHeightPx || scale != ScaleFactor) {
        DeviceWidthPx = widthPx;
        DeviceHeightPx = heightPx;
        ScaleFactor = scale;
        Device.assign(std::size_t(widthPx) * std::size_t(heightPx), 0);
        Whole = true;
    }
    if (Whole) {
        for (int y = 0; y < heightPx; ++y)
            for (int x = 0; x < widthPx; ++x)
                Device[std::size_t(y) * std::size_t(widthPx) + std::size_t(x)] = ArgbOf(view, sourceOf(x), sourceOf(y));
        if (widthPx > 0 && heightPx > 0) damage->push_back(tessel::Rect{0, 0, widthPx, heightPx});
        Whole = false;
        Pending = false;
        return true;
    }
    if (!Pending) return true;
    Pending = false;
    const int left = std::max<int>(PendingPx.left * scale, 0);
    const int top = std::max<int>(PendingPx.top * scale, 0);
    const int right = std::min<int>(PendingPx.right * scale, widthPx);
    const int bottom = std::min<int>(PendingPx.bottom * scale, heightPx);
    // Only the pixels that differ are copied; the damage is where they lie.
    std::vector<ChangedRun> runs;
    for (int y = top; y < bottom; ++y) {
        std::uint32_t* row = Device.data() + std::size_t(y) * std::size_t(widthPx);
        const int sy = sourceOf(y);
        int runStart = -1;
        int runEnd = -1;
        for (int x = left; x < right; ++x) {
            const std::uint32_t now = ArgbOf(view, sourceOf(x), sy);
            if (now == row[x]) continue;
            row[x] = now;
            if (runStart >= 0 && x - runEnd >= JoinGapPx) {
                runs.push_back(ChangedRun{y, runStart, runEnd});
                runStart = -1;
            }
            if (runStart < 0) runStart = x;
            runEnd = x + 1;
        }
        if (runStart >= 0) runs.push_back(ChangedRun{y, runStart, runEnd});
    }
    if (runs.empty()) return true;
    for (const tessel::Rect& rect : DamageOfRuns(runs, widthPx)) damage->push_back(rect);
    return true;
}

}  // namespace embed
