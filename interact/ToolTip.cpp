// Showing the tooltip: its font, its size from the text, and its place below the
// button, or above it near the screen's bottom, right-aligned with the button
// near the screen's right edge. The timing is the tracking's (MouseTracking.cpp).
#include "control/TesselCtrl.h"

#include <algorithm>
#include <cstdint>

namespace {

// Space between the tooltip and the button it belongs to.
constexpr int TipGapPx = 5;
// The tooltip keeps this far off the screen's bottom; below that it goes above.
constexpr int ScreenBottomMarginPx = 30;
// The tooltip is the text's extent grown by these.
constexpr int TipExtraWidthPx = 10;
constexpr int TipExtraHeightPx = 2;

}  // namespace

void CTesselCtrl::DisplayToolTip(int slot, const std::string& text) {
    HWND tip = TipWindow.GetSafeHwnd();
    // Later ticks of the tooltip timer find it up already.
    if (::IsWindowVisible(tip)) return;
    if (slot < 1 || slot > MaxSlots) return;
    RepaintHovered();
    EnsureTipFont();

    HWND window = GetSafeHwnd();
    SIZE extent{};
    {
        HDC dc = ::GetDC(window);
        HGDIOBJ previous = SelectObject(dc, TipFont->GetSafeHandle());
        GetTextExtentPointA(dc, text.c_str(), static_cast<int>(text.size()), &extent);
        if (previous) SelectObject(dc, previous);
        ::ReleaseDC(window, dc);
    }
    const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
    const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
    const int w = extent.cx + TipExtraWidthPx;
    const int h = extent.cy + TipExtraHeightPx;

    RECT bounds{};
    ::GetWindowRect(window, &bounds);
    // Wide integers: a button may be as large as a coordinate holds.
    const std::int64_t buttonLeft = std::int64_t(bounds.left) + OpenFormSlots.X[slot];
    const std::int64_t buttonTop = std::int64_t(bounds.top) + OpenFormSlots.Y[slot];
    const std::int64_t slotWidth = OpenFormSlots.Width[slot];
    const std::int64_t slotHeight = OpenFormSlots.Height[slot];

    std::int64_t left = buttonLeft + slotWidth / 2;
    std::int64_t top = buttonTop + slotHeight + TipGapPx;
    if (top + h > screenHeight - ScreenBottomMarginPx) top = buttonTop - h - TipGapPx;
    if (left + w > screenWidth) left = buttonLeft + slotWidth - w;
    // Placed where its whole rectangle still fits the coordinates.
    auto coordinate = [](std::int64_t v, int size) {
        return int(std::clamp<std::int64_t>(v, INT32_MIN, std::int64_t(INT32_MAX) - size));
    };

    TipWindow.Font = TipFont;
    TipWindow.Text = text;
    ::MoveWindow(tip, coordinate(left, w), coordinate(top, h), w, h, TRUE);
    ::ShowWindow(tip, SW_SHOWNA);
}

void CTesselCtrl::RepaintHovered() {
    if (HoverSlot <= 0 || HoverSlot > MaxSlots) return;
    const SymbolRecord* record = FindRecord(OpenFormSlots.Key[HoverSlot]);
    if (!record) return;
    // Whatever look the button had, it shows its hover look under the tooltip.
    PaintSlot(HoverSlot, record->On != 0 ? VisualOnHover : VisualHover);
}

void CTesselCtrl::EnsureTipFont() {
    if (TipFont) return;
    // The control owns the font from here until its cleanup.
    TipFont = new CFont;
    TipFont->Attach(CreateFontA(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                                CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, "MS Sans Serif"));
}
