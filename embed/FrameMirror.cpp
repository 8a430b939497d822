#include "embed/FrameMirror.h"

#include <algorithm>
#include <cstring>

#include "platform/gdi/Surface.h"
#include "platform/window/MessageLoop.h"

namespace embed {
namespace {

// Changes closer together than this many pixels are one piece of damage:
// copying a few unchanged pixels costs less than another rectangle.
constexpr int JoinGapPx = 8;

// Pixels are compared this many at a time before they are looked at one by one.
constexpr int ChunkPx = 16;

std::uint32_t RawOf(const platform::SurfaceView& view, int x, int y) {
    const std::uint8_t* row = view.Pixels + std::ptrdiff_t(y) * view.PitchBytes;
    if (view.Format == platform::PixelFormat::Xrgb8888) return reinterpret_cast<const std::uint32_t*>(row)[x];
    return row[x];
}

// A palette index shows through the system palette as it stands now, which a
// realization may change without a pixel being written.
std::uint32_t ArgbOf(const platform::SurfaceView& view, std::uint32_t raw) {
    if (view.Format == platform::PixelFormat::Xrgb8888) return raw | 0xFF000000u;
    const COLORREF color = platform::StoredToColor(view.Format, raw);
    return 0xFF000000u | ((color & 0xFF) << 16) | (color & 0xFF00) | ((color >> 16) & 0xFF);
}

}  // namespace

std::vector<tessel::Rect> DamageOfRuns(const std::vector<ChangedRun>& runs, int widthPx) {
    std::vector<tessel::Rect> damage;
    // Which columns of a band changed; kept from call to call.
    static thread_local std::vector<char> columns;
    columns.resize(std::size_t(std::max(widthPx, 0)));
    std::size_t bandStart = 0;
    while (bandStart < runs.size()) {
        // A band: runs of rows that follow one another without a gap.
        std::size_t bandEnd = bandStart + 1;
        while (bandEnd < runs.size() && runs[bandEnd].Y <= runs[bandEnd - 1].Y + 1) ++bandEnd;
        int bandLeft = widthPx;
        int bandRight = 0;
        for (std::size_t i = bandStart; i < bandEnd; ++i) {
            bandLeft = std::min(bandLeft, runs[i].X0);
            bandRight = std::max(bandRight, runs[i].X1);
        }
        std::fill(columns.begin() + bandLeft, columns.begin() + bandRight, 0);
        for (std::size_t i = bandStart; i < bandEnd; ++i)
            std::fill(columns.begin() + runs[i].X0, columns.begin() + runs[i].X1, 1);
        int x = bandLeft;
        while (x < bandRight) {
            if (!columns[std::size_t(x)]) {
                ++x;
                continue;
            }
            int end = x;
            int gap = 0;
            for (int c = x; c < bandRight && gap < JoinGapPx; ++c) {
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
    LogicalWidthPx = 0;
    LogicalHeightPx = 0;
    Raw.clear();
    Logical.clear();
    Device.clear();
    Whole = true;
    Pending = false;
}

void FrameMirror::Upscale(const tessel::Rect& logical) {
    const int scale = ScaleFactor;
    if (scale == 1) return;
    const int deviceWidthPx = LogicalWidthPx * scale;
    for (int y = logical.Y; y < logical.Y + logical.HeightPx; ++y) {
        const std::uint32_t* source = Logical.data() + std::size_t(y) * std::size_t(LogicalWidthPx);
        std::uint32_t* first = Device.data() + std::size_t(y * scale) * std::size_t(deviceWidthPx);
        for (int x = logical.X; x < logical.X + logical.WidthPx; ++x) {
            std::fill_n(first + std::size_t(x * scale), scale, source[x]);
        }
        const std::size_t from = std::size_t(logical.X * scale);
        const std::size_t count = std::size_t(logical.WidthPx * scale);
        for (int repeat = 1; repeat < scale; ++repeat)
            std::copy_n(first + from, count, first + std::size_t(repeat) * std::size_t(deviceWidthPx) + from);
    }
}

bool FrameMirror::Sync(HWND window, int scale, std::vector<tessel::Rect>* damage) {
    damage->clear();
    RECT client{};
    platform::SurfaceView view;
    if (!GetClientRect(window, &client) || !platform::GetWindowSurface(window, &view)) {
        Clear();
        return false;
    }
    const int widthPx = std::min<int>(client.right, view.WidthPx);
    const int heightPx = std::min<int>(client.bottom, view.HeightPx);
    if (widthPx != LogicalWidthPx || heightPx != LogicalHeightPx || scale != ScaleFactor) {
        LogicalWidthPx = widthPx;
        LogicalHeightPx = heightPx;
        ScaleFactor = scale;
        Raw.assign(std::size_t(widthPx) * std::size_t(heightPx), 0);
        Logical.assign(std::size_t(widthPx) * std::size_t(heightPx), 0);
        Device.assign(scale > 1 ? std::size_t(widthPx * scale) * std::size_t(heightPx * scale) : 0, 0);
        Whole = true;
    }
    if (Whole) {
        for (int y = 0; y < heightPx; ++y) {
            for (int x = 0; x < widthPx; ++x) {
                const std::size_t at = std::size_t(y) * std::size_t(widthPx) + std::size_t(x);
                Raw[at] = RawOf(view, x, y);
                Logical[at] = ArgbOf(view, Raw[at]);
            }
        }
        const tessel::Rect all{0, 0, widthPx, heightPx};
        Upscale(all);
        if (widthPx > 0 && heightPx > 0) damage->push_back(tessel::Rect{0, 0, widthPx * scale, heightPx * scale});
        Whole = false;
        Pending = false;
        return true;
    }
    if (!Pending) return true;
    Pending = false;
    const bool indexed = view.Format != platform::PixelFormat::Xrgb8888;
    const int left = indexed ? 0 : std::max<int>(PendingPx.left, 0);
    const int top = indexed ? 0 : std::max<int>(PendingPx.top, 0);
    const int right = indexed ? widthPx : std::min<int>(PendingPx.right, widthPx);
    const int bottom = indexed ? heightPx : std::min<int>(PendingPx.bottom, heightPx);
    // Only the pixels that differ are copied; the damage is where they lie.
    // True-colour rows are compared a chunk at a time, the window's words
    // against the copy's; a palette's colours are compared one by one.
    std::vector<ChangedRun> runs;
    for (int y = top; y < bottom; ++y) {
        std::uint32_t* raw = Raw.data() + std::size_t(y) * std::size_t(widthPx);
        std::uint32_t* row = Logical.data() + std::size_t(y) * std::size_t(widthPx);
        const auto* source = reinterpret_cast<const std::uint32_t*>(view.Pixels + std::ptrdiff_t(y) * view.PitchBytes);
        if (!indexed && std::memcmp(source + left, raw + left, std::size_t(right - left) * 4) == 0) continue;
        int runStart = -1;
        int runEnd = -1;
        for (int x = left; x < right; ++x) {
            bool changed = false;
            if (!indexed) {
                if (x % ChunkPx == 0 && x + ChunkPx <= right && std::memcmp(source + x, raw + x, ChunkPx * 4) == 0) {
                    x += ChunkPx - 1;
                    continue;
                }
                changed = source[x] != raw[x];
                if (changed) {
                    raw[x] = source[x];
                    row[x] = source[x] | 0xFF000000u;
                }
            } else {
                const std::uint32_t value = RawOf(view, x, y);
                const std::uint32_t now = ArgbOf(view, value);
                raw[x] = value;
                changed = now != row[x];
                row[x] = now;
            }
            if (!changed) continue;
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
    for (const tessel::Rect& logical : DamageOfRuns(runs, widthPx)) {
        Upscale(logical);
        damage->push_back(tessel::Rect{logical.X * scale, logical.Y * scale, logical.WidthPx * scale, logical.HeightPx * scale});
    }
    return true;
}

}  // namespace embed
