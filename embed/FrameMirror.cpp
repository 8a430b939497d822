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


// Follows the changed pixels of one row, joining those closer than
// JoinGapPx into one run.
struct RunBuilder {
    int Y = 0;
    int Start = -1;
    int End = -1;
    std::vector<ChangedRun>* Runs = nullptr;
    void Changed(int x) {
        if (Start >= 0 && x - End >= JoinGapPx) {
            Runs->push_back(ChangedRun{Y, Start, End});
            Start = -1;
        }
        if (Start < 0) Start = x;
        End = x + 1;
    }
    void Finish() {
        if (Start >= 0) Runs->push_back(ChangedRun{Y, Start, End});
    }
};

// Whether n words are equal, without a branch a word (the compiler makes it
// a few vector compares).
bool SameWords(const std::uint32_t* a, const std::uint32_t* b, int n) {
    std::uint32_t differ = 0;
    for (int i = 0; i < n; ++i) differ |= a[i] ^ b[i];
    return differ == 0;
}

// A true-colour row: chunks that did not change are passed over whole; in
// the others each changed pixel is copied.
void ScanRow(const std::uint32_t* source, std::uint32_t* raw, std::uint32_t* row, int y, int left, int right,
             std::vector<ChangedRun>* runs) {
    RunBuilder run{y, -1, -1, runs};
    for (int x = left; x < right;) {
        const int end = std::min(right, (x / ChunkPx + 1) * ChunkPx);
        if (SameWords(source + x, raw + x, end - x)) {
            x = end;
            continue;
        }
        for (; x < end; ++x) {
            const std::uint32_t value = source[x];
            if (value == raw[x]) continue;
            raw[x] = value;
            row[x] = value | 0xFF000000u;
            run.Changed(x);
        }
    }
    run.Finish();
}

// A row looked at pixel by pixel: each frame pixel's colour as the window's
// pixel beneath it shows now (a palette's through the palette as it stands).
template <class SourceOf>
void ScanSampledRow(const platform::SurfaceView& view, int y, const SourceOf& sourceOf, std::uint32_t* raw,
                    std::uint32_t* row, int left, int right, std::vector<ChangedRun>* runs) {
    RunBuilder run{y, -1, -1, runs};
    const int sy = sourceOf(y);
    for (int x = left; x < right; ++x) {
        const std::uint32_t value = RawOf(view, sourceOf(x), sy);
        const std::uint32_t now = ArgbOf(view, value);
        raw[x] = value;
        if (now == row[x]) continue;
        row[x] = now;
        run.Changed(x);
    }
    run.Finish();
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
    DeviceWidthPx = 0;
    DeviceHeightPx = 0;
    Raw.clear();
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
    const bool sameScale = from == scale;
    const auto sourceOf = [from, scale](int v) {
        return int((2 * std::int64_t(v) + 1) * from / (2 * std::int64_t(scale)));
    };
    const int widthPx = std::min<int>(client.right * scale, view.WidthPx * scale / from);
    const int heightPx = std::min<int>(client.bottom * scale, view.HeightPx * scale / from);
    if (widthPx != DeviceWidthPx || heightPx != DeviceHeightPx || scale != ScaleFactor) {
        DeviceWidthPx = widthPx;
        DeviceHeightPx = heightPx;
        ScaleFactor = scale;
        Raw.assign(std::size_t(widthPx) * std::size_t(heightPx), 0);
        Device.assign(std::size_t(widthPx) * std::size_t(heightPx), 0);
        Whole = true;
    }
    if (Whole) {
        for (int y = 0; y < heightPx; ++y) {
            const int sy = sourceOf(y);
            for (int x = 0; x < widthPx; ++x) {
                const std::size_t at = std::size_t(y) * std::size_t(widthPx) + std::size_t(x);
                Raw[at] = RawOf(view, sourceOf(x), sy);
                Device[at] = ArgbOf(view, Raw[at]);
            }
        }
        if (widthPx > 0 && heightPx > 0) damage->push_back(tessel::Rect{0, 0, widthPx, heightPx});
        Whole = false;
        Pending = false;
        return true;
    }
    if (!Pending) return true;
    Pending = false;
    // The marked part is in logical pixels; a palette's colours may change
    // anywhere, so its whole frame is looked at.
    const bool indexed = view.Format != platform::PixelFormat::Xrgb8888;
    const int left = indexed ? 0 : std::max<int>(PendingPx.left * scale, 0);
    const int top = indexed ? 0 : std::max<int>(PendingPx.top * scale, 0);
    const int right = indexed ? widthPx : std::min<int>(PendingPx.right * scale, widthPx);
    const int bottom = indexed ? heightPx : std::min<int>(PendingPx.bottom * scale, heightPx);
    // Only the pixels that differ are copied; the damage is where they lie.
    // True-colour rows of a window at the frame's scale are compared a chunk
    // at a time, the window's words against the copy's; otherwise each frame
    // pixel is looked at through the window's pixel beneath it.
    std::vector<ChangedRun> runs;
    for (int y = top; y < bottom; ++y) {
        std::uint32_t* raw = Raw.data() + std::size_t(y) * std::size_t(widthPx);
        std::uint32_t* row = Device.data() + std::size_t(y) * std::size_t(widthPx);
        if (!indexed && sameScale) {
            const auto* source =
                reinterpret_cast<const std::uint32_t*>(view.Pixels + std::ptrdiff_t(y) * view.PitchBytes);
            ScanRow(source, raw, row, y, left, right, &runs);
        } else {
            ScanSampledRow(view, y, sourceOf, raw, row, left, right, &runs);
        }
    }
    if (runs.empty()) return true;
    for (const tessel::Rect& rect : DamageOfRuns(runs, widthPx)) damage->push_back(rect);
    return true;
}

}  // namespace embed
