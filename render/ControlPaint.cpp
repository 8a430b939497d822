// Control painting: the paint entry point, the composed background (back colour,
// wallpaper, lines and static buttons in one bitmap laid out in the window's
// client coordinates), the size limit, the palette rule, and the automation
// methods MoveControl, DrawLine, GetControlWidth, GetControlHeight and Repaint.
#include <algorithm>

#include "bitmaps/Dib.h"
#include "control/TesselCtrl.h"
#include "model/TextFields.h"
#include "platform/files/File.h"
#include "render/Blit.h"
#include "render/BlitScope.h"
#include "render/ScopedGdi.h"

namespace {

// The control's size limit: both sides beyond this fraction of the screen width
// make it a square of that side.
constexpr int ScreenWidthDivisor = 4;

// A device context of a window, released at scope end.
class WindowDc {
public:
    explicit WindowDc(HWND window) : Window(window), Dc(::GetDC(window)) {}
    ~WindowDc() {
        if (Dc) ::ReleaseDC(Window, Dc);
    }
    WindowDc(const WindowDc&) = delete;
    WindowDc& operator=(const WindowDc&) = delete;
    operator HDC() const { return Dc; }

private:
    HWND Window;
    HDC Dc;
};

// A line drawn with a new solid pen of width 1; its end point is left out.
void DrawPenLine(HDC dc, COLORREF color, int x1, int y1, int x2, int y2) {
    const render::ScopedPen pen(CreatePen(PS_SOLID, 1, color));
    const render::ScopedSelect selected(dc, pen.Get());
    MoveToEx(dc, x1, y1, nullptr);
    LineTo(dc, x2, y2);
}

}  // namespace

HPALETTE CTesselCtrl::SelectPaintPalette(HDC dc) {
    HPALETTE palette = HostPalette;
    if (!palette && DibPalette != nullptr) palette = HPALETTE(DibPalette->GetSafeHandle());
    if (!palette) return nullptr;
    const HPALETTE previous = SelectPalette(dc, palette, FALSE);
    RealizePalette(dc);
    return previous;
}

void CTesselCtrl::OnDraw(HDC dc, const RECT& bounds, const RECT& /*invalid*/) {
    // Every primitive of the paint shares one set of memory contexts.
    const render::BlitScope blitScope;
    const HPALETTE previousPalette = SelectPaintPalette(dc);
    if (AmbientUserMode()) {
        // Run mode paints the composed background and the buttons, nothing else.
        if (!ComposedBackground) ComposeBackground();
        if (ComposedBackground) render::DrawBitmap(dc, ComposedBackground, 0, 0);
        DrawAllSlots(dc);
        if (previousPalette) SelectPalette(dc, previousPalette, FALSE);
        return;
    }
    // Design mode shows the back colour and the raw wallpaper only.
    const render::ScopedBrush brush(CreateSolidBrush(TranslateColor(GetBackColor(), nullptr)));
    FillRect(dc, &bounds, brush);
    if (!ComposedBackground) LoadWallpaper();
    if (ComposedBackground && BitmapHasAlpha(ComposedBackground))
        render::DrawBitmapBlended(dc, ComposedBackground, 0, 0);
    else if (ComposedBackground)
        render::DrawBitmap(dc, ComposedBackground, 0, 0);
    if (previousPalette) SelectPalette(dc, previousPalette, FALSE);
}

void CTesselCtrl::DrawAllSlots(HDC dc) {
    const int count = std::min(SlotCount, MaxSlots);
    for (int slot = 1; slot <= count; ++slot) {
        const std::int32_t state = OpenFormSlots.State[std::size_t(slot)];
        if (state == ButtonStateHidden) continue;
        // Every button in its resting look, the one under the pointer too.
        DrawSlot(dc, slot, state == ButtonStateOn ? VisualOn : VisualNormal);
    }
}

bool CTesselCtrl::ComposeBackground() {
    int widthPx = 0;
    int heightPx = 0;
    GetControlSize(&widthPx, &heightPx);
    const int limitPx = GetSystemMetrics(SM_CXSCREEN) / ScreenWidthDivisor;
    if (widthPx > limitPx && heightPx > limitPx) {
        widthPx = limitPx;
        heightPx = limitPx;
        ReportError("Use Morvane's Glintry control, if you do want to set BOTH width and height exceeding: 1/" +
                    FromNumber(ScreenWidthDivisor) + " screen width");
        SetControlSize(widthPx, heightPx);
    }
    const WindowDc dc(m_hWnd);
    // A wallpaper of the control's size and of the window's kind, opaque, is
    // the composition itself: the back colour would be painted over whole.
    if (ComposedBackground && render::CoversAsItIs(dc, ComposedBackground, widthPx, heightPx)) return true;
    render::ScopedBitmap canvas(render::SolidBitmap(dc, TranslateColor(GetBackColor(), nullptr), widthPx, heightPx));
    if (ComposedBackground) {
        // Whatever the old bitmap held reappears at the top-left corner, cut to
        // the new size.
        const SIZE old = render::BitmapSize(ComposedBackground);
        const int keptWidthPx = std::min<int>(old.cx, widthPx);
        const int keptHeightPx = std::min<int>(old.cy, heightPx);
        // A wallpaper with alpha lies over the back colour.
        if (BitmapHasAlpha(ComposedBackground))
            render::BlendBitmap(dc, ComposedBackground, canvas, 0, 0, keptWidthPx, keptHeightPx);
        else
            render::PasteBitmap(dc, ComposedBackground, canvas, 0, 0, keptWidthPx, keptHeightPx);
        DeleteObject(ComposedBackground);
    }
    // The canvas is a bitmap of the window's kind already: it becomes the
    // composed background itself.
    ComposedBackground = canvas.Release();
    return true;
}

bool CTesselCtrl::LoadWallpaper() {
    if (Wallpaper.empty()) return false;
    const std::string name = Wallpaper;
    const std::string lower = LowerCase(name);
    const bool namesBmp = lower.find(".bmp") != std::string::npos;
    // The file the check opens is the one the load reads.
    CFile opened;
    if (!NamedBitmapExists(name, &opened)) {
        if (!AmbientUserMode()) return false;
        if (lower.find(".bmp", 1) != std::string::npos) {
            ReportError("Cannot find wallpaper file: " + name);
            return false;
        }
    }
    if (ComposedBackground) {
        DeleteObject(ComposedBackground);
        ComposedBackground = nullptr;
    }
    if (namesBmp) {
        const WindowDc dc(m_hWnd);
        ComposedBackground = LoadNamedBitmap(dc, name, &opened);
    } else {
        // A name without ".bmp" selects the CustomBitmap picture, stretched over
        // the whole control.
        int widthPx = 0;
        int heightPx = 0;
        GetControlSize(&widthPx, &heightPx);
        ComposedBackground = PictureStrip(widthPx, heightPx);
    }
    return true;
}

void CTesselCtrl::OnWallpaperChanged() {
    if (Wallpaper.empty()) return;
    // A relative name keeps the full path from now on.
    Wallpaper = ApplyBitmapPath(Wallpaper);
    if (!AmbientUserMode()) {
        if (FileExists(Wallpaper)) {
            LoadWallpaper();
            ::InvalidateRect(m_hWnd, nullptr, FALSE);
        } else {
            ReportError("Cannot find wallpaper file: " + Wallpaper);
        }
        return;
    }
    LoadWallpaper();
    ComposeBackground();
    ::InvalidateRect(m_hWnd, nullptr, FALSE);
    SetModifiedFlag(TRUE);
}

short CTesselCtrl::MoveControl(short x, short y, short w, short h) {
    SetControlSize(w, h);
    ::MoveWindow(m_hWnd, x, y, w, h, TRUE);
    ComposeBackground();
    return 0;
}

void CTesselCtrl::DrawLine(short x1, short y1, short x2, short y2) {
    const COLORREF color = TranslateColor(ForeColor, nullptr);
    const WindowDc dc(m_hWnd);
    DrawPenLine(dc, color, x1, y1, x2, y2);
    // The composed background is the only record of the line.
    if (!ComposedBackground) {
        LoadWallpaper();
        ComposeBackground();
    }
    if (ComposedBackground && BitmapHasAlpha(ComposedBackground)) {
        // A raw wallpaper with alpha (design mode) is laid over the back colour
        // first, as it is shown, so that the line lands in what is drawn.
        const SIZE size = render::BitmapSize(ComposedBackground);
        const HBITMAP flat = render::SolidBitmap(dc, TranslateColor(GetBackColor(), nullptr), size.cx, size.cy);
        render::BlendBitmap(dc, ComposedBackground, flat, 0, 0, size.cx, size.cy);
        DeleteObject(ComposedBackground);
        ComposedBackground = flat;
    }
    const render::MemoryDc memory(dc);
    const render::ScopedSelect selected(memory, ComposedBackground);
    DrawPenLine(memory, color, x1, y1, x2, y2);
}

short CTesselCtrl::GetControlWidth() {
    int widthPx = 0;
    int heightPx = 0;
    GetControlSize(&widthPx, &heightPx);
    return short(widthPx & 0xFFFF);
}

short CTesselCtrl::GetControlHeight() {
    int widthPx = 0;
    int heightPx = 0;
    GetControlSize(&widthPx, &heightPx);
    return short(heightPx & 0xFFFF);
}

void CTesselCtrl::Repaint() { ::InvalidateRect(m_hWnd, nullptr, FALSE); }
