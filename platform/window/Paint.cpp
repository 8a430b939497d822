// Painting: each window's surface, its invalid region and the contexts that
// draw into it.
//
// The invalid region is kept as the union rectangle of everything invalidated
// since the last paint, with an erase flag. However often a window is
// invalidated, the pump sends it one WM_PAINT; BeginPaint hands out a context
// clipped to the region and validates it.
#include <algorithm>
#include <cstring>

#include "platform/gdi/Surface.h"
#include "platform/window/Backend.h"
#include "platform/window/Decoration.h"
#include "platform/window/WindowState.h"

namespace platform::detail {
namespace {

RECT Intersect(const RECT& a, const RECT& b) {
    return RECT{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                std::min(a.bottom, b.bottom)};
}

bool IsEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

RECT Union(const RECT& a, const RECT& b) {
    return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
}

bool HasContextOn(HBITMAP bitmap) {
    for (const auto& [value, dc] : Manager().Dcs) {
        if (dc.Target == bitmap) return true;
    }
    return false;
}

void RetireOrDelete(WindowRecord& record, HBITMAP bitmap) {
    if (!bitmap) return;
    if (HasContextOn(bitmap)) {
        record.RetiredSurfaces.push_back(bitmap);
    } else {
        DeleteObject(bitmap);
    }
}

HDC MakeWindowDc(WindowRecord& record, RECT clip, bool fromBeginPaint) {
    if (!record.Surface) return nullptr;
    const HDC dc = platform::CreateWindowDC(record.Surface, POINT{0, 0}, clip);
    if (!dc) return nullptr;
    Manager().Dcs[dc.Value] = OutstandingDc{record.Handle, record.Surface, fromBeginPaint};
    return dc;
}

// Ends a context handed out for window; false when it is not one of its own.
// *drawn gets the part of the window it drew into, *anyDrawn whether it drew.
bool EndWindowDc(HWND window, HDC dc, bool fromBeginPaint, RECT* drawn, bool* anyDrawn) {
    // What the host draws over the window goes on last, before anyone sees it
    // (a context that is not the window's draws nothing).
    RunWindowDecoration(window, dc);
    WindowManager& manager = Manager();
    const auto found = manager.Dcs.find(dc.Value);
    if (!dc || found == manager.Dcs.end() || found->second.Window != window ||
        found->second.FromBeginPaint != fromBeginPaint) {
        return false;
    }
    const HBITMAP target = found->second.Target;
    manager.Dcs.erase(found);
    *anyDrawn = platform::WindowDCTouched(dc, drawn);
    platform::ReleaseWindowDC(dc);
    if (WindowRecord* record = Find(window)) {
        auto& retired = record->RetiredSurfaces;
        const auto old = std::find(retired.begin(), retired.end(), target);
        if (old != retired.end() && !HasContextOn(target)) {
            DeleteObject(target);
            retired.erase(old);
        }
    }
    MarkScreenDirty();
    return true;
}

}  // namespace

HBITMAP CreateDisplayBitmap(int widthPx, int heightPx, int scale) {
    return platform::CreateDeviceBitmap(widthPx, heightPx, scale);
}

int SurfaceScale(const WindowRecord& record) {
    const WindowRecord* r = &record;
    // Children follow their parents; pop-ups and top-levels have owners, not
    // parents, and take the display's scale unless given their own.
    while (r->OwnScale == 0 && r->Kind == WindowKind::Child) {
        const WindowRecord* parent = Find(r->Parent);
        if (parent == nullptr) break;
        r = parent;
    }
    return r->OwnScale != 0 ? r->OwnScale : platform::GetDisplaySettings().Scale;
}

void ResizeSurface(WindowRecord& record) {
    const int widthPx = std::max(record.WidthPx(), 1);
    const int heightPx = std::max(record.HeightPx(), 1);
    const int scale = SurfaceScale(record);
    platform::SurfaceView oldView;
    bool oldSolid = false;
    std::uint32_t oldValue = 0;
    const bool hadSurface = record.Surface && platform::GetSurfaceShape(record.Surface, &oldView, &oldSolid, &oldValue);
    if (hadSurface && oldView.Scale == scale && oldView.WidthPx == widthPx * scale &&
        oldView.HeightPx == heightPx * scale) {
        return;
    }
    const HBITMAP fresh = CreateDisplayBitmap(widthPx, heightPx, scale);
    platform::SurfaceView newView;
    // A new surface is black already: an old one still black has nothing to give.
    const bool oldBlack = oldSolid && oldValue == 0;
    if (fresh && hadSurface && !oldBlack && platform::GetSurface(fresh, &newView) &&
        platform::GetSurface(record.Surface, &oldView) && oldView.Format == newView.Format &&
        oldView.Scale == newView.Scale) {
        // Keep what still fits; the new part starts black until it is painted.
        const int bytesPerPixel = newView.Format == platform::PixelFormat::Indexed8 ? 1 : 4;
        const int rows = std::min(oldView.HeightPx, newView.HeightPx);
        const std::size_t rowBytes =
            std::size_t(std::min(oldView.WidthPx, newView.WidthPx)) * std::size_t(bytesPerPixel);
        for (int y = 0; y < rows; ++y) {
            std::memcpy(newView.Pixels + std::ptrdiff_t(y) * newView.PitchBytes,
                        oldView.Pixels + std::ptrdiff_t(y) * oldView.PitchBytes, rowBytes);
        }
    }
    RetireOrDelete(record, record.Surface);
    record.Surface = fresh;
}

void FreeSurfaces(WindowRecord& record) {
    WindowManager& manager = Manager();
    for (auto dc = manager.Dcs.begin(); dc != manager.Dcs.end();) {
        if (dc->second.Window == record.Handle) {
            platform::ReleaseWindowDC(HDC(dc->first));
            dc = manager.Dcs.erase(dc);
        } else {
            ++dc;
        }
    }
    for (const HBITMAP bitmap : record.RetiredSurfaces) DeleteObject(bitmap);
    record.RetiredSurfaces.clear();
    if (record.Surface) DeleteObject(record.Surface);
    record.Surface = nullptr;
}

void ForgetInvalid(std::uint32_t window) {
    WindowManager& manager = Manager();
    manager.InvalidWindows.erase(window);
    manager.ParkedInvalid.erase(window);
}

void UnparkInvalid() {
    WindowManager& manager = Manager();
    if (manager.ParkedInvalid.empty()) return;
    manager.InvalidWindows.merge(manager.ParkedInvalid);
    manager.ParkedInvalid.clear();
}

bool DeliverOnePaint() {
    WindowManager& manager = Manager();
    // Hidden windows wait to be shown; they are parked so that the next paint
    // does not pass over them again (a thousand hidden tooltips would make
    // every paint cost a thousand look-ups).
    auto next = manager.InvalidWindows.begin();
    while (next != manager.InvalidWindows.end()) {
        const std::uint32_t value = *next;
        const WindowRecord* record = Find(HWND(value));
        if (record == nullptr) {
            next = manager.InvalidWindows.erase(next);
            continue;
        }
        if (!IsShown(*record)) {
            manager.ParkedInvalid.insert(value);
            next = manager.InvalidWindows.erase(next);
            continue;
        }
        const HWND window = record->Handle;
        const std::uint64_t serial = record->InvalidSerial;
        Dispatch(window, WM_PAINT, 0, 0);
        // A procedure that neither began painting nor passed the message on would
        // be sent WM_PAINT for ever; its region is validated for it instead.
        WindowRecord* after = Find(window);
        if (after != nullptr && after->Invalid && after->InvalidSerial == serial) {
            after->Invalid = false;
            ForgetInvalid(window.Value);
        }
        return true;
    }
    return false;
}

}  // namespace platform::detail

using namespace platform::detail;

BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase) {
    WindowRecord* record = Find(window);
    if (record == nullptr) return FALSE;
    const RECT client{0, 0, record->WidthPx(), record->HeightPx()};
    const RECT area = rect != nullptr ? Intersect(*rect, client) : client;
    if (IsEmpty(area)) return TRUE;
    record->InvalidRect = record->Invalid ? Union(record->InvalidRect, area) : area;
    record->Invalid = true;
    record->Erase = record->Erase || erase != FALSE;
    ++record->InvalidSerial;
    Manager().InvalidWindows.insert(window.Value);
    Manager().ParkedInvalid.erase(window.Value);
    platform::CurrentBackend().WorkPending(window);
    return TRUE;
}

BOOL UpdateWindow(HWND window) {
    const WindowRecord* record = Find(window);
    if (record == nullptr) return FALSE;
    if (record->Invalid && IsShown(*record)) {
        const std::uint64_t serial = record->InvalidSerial;
        Dispatch(window, WM_PAINT, 0, 0);
        WindowRecord* after = Find(window);
        if (after != nullptr && after->Invalid && after->InvalidSerial == serial) {
            after->Invalid = false;
            ForgetInvalid(window.Value);
        }
    }
    return TRUE;
}

HDC BeginPaint(HWND window, PAINTSTRUCT* paint) {
    WindowRecord* record = Find(window);
    if (record == nullptr || paint == nullptr) return nullptr;
    const RECT area = record->Invalid ? record->InvalidRect : RECT{};
    const bool erase = record->Invalid && record->Erase;
    record->Invalid = false;
    record->Erase = false;
    ForgetInvalid(window.Value);

    const HDC dc = MakeWindowDc(*record, area, true);
    if (!dc) return nullptr;
    paint->hdc = dc;
    paint->rcPaint = area;
    paint->fErase = FALSE;
    if (erase) {
        // The erase is the window's to do; when it leaves it undone (returns 0)
        // the painter is told to erase.
        paint->fErase = Dispatch(window, WM_ERASEBKGND, WPARAM(dc.Value), 0) == 0 ? TRUE : FALSE;
    }
    return dc;
}

// Only what a context drew is reported as changed: a context that only
// measured text, or a paint of one button, tells no more than that.
BOOL EndPaint(HWND window, const PAINTSTRUCT* paint) {
    if (paint == nullptr) return FALSE;
    RECT drawn{};
    bool anyDrawn = false;
    if (!EndWindowDc(window, paint->hdc, true, &drawn, &anyDrawn)) return FALSE;
    if (anyDrawn && Find(window) != nullptr) platform::CurrentBackend().SurfaceUpdated(window, drawn);
    return TRUE;
}

HDC GetDC(HWND window) {
    WindowRecord* record = Find(window);
    if (record == nullptr) return nullptr;
    return MakeWindowDc(*record, RECT{0, 0, record->WidthPx(), record->HeightPx()}, false);
}

int ReleaseDC(HWND window, HDC dc) {
    RECT drawn{};
    bool anyDrawn = false;
    if (!EndWindowDc(window, dc, false, &drawn, &anyDrawn)) return 0;
    if (anyDrawn && Find(window) != nullptr) platform::CurrentBackend().SurfaceUpdated(window, drawn);
    return 1;
}

namespace platform {

bool GetWindowSurface(HWND window, SurfaceView* view) {
    const WindowRecord* record = Find(window);
    if (record == nullptr || view == nullptr || !record->Surface) return false;
    return GetSurface(record->Surface, view);
}

}  // namespace platform
