// Showing the tooltip: its font, its size from the text, and its place below the
// button, or above it near the screen's bottom, right-aligned with the button
// near the screen's right edge. The timing is the tracking's (MouseTracking.cpp).
#include "control/TesselCtrl.h"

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
    const int buttonLeft = bounds.left + OpenFormSlots.X[slot];
    const int buttonTop = bounds.top + OpenFormSlots.Y[slot];
    const int slotWidth = OpenFormSlots.Width[slot];
    const int slotHeight = OpenFormSlots.Height[slot];

    int left = buttonLeft + slotWidth / 2;
    int top = buttonTop + slotHeight + TipGapPx;
    if (top + h > screenHeight - ScreenBottomMarginPx) top = buttonTop - h - TipGapPx;
    if (left + w > screenWidth) left = buttonLeft + slotWidth - w;

    TipWindow.Font = TipFont;
    TipWindow.Text = text;
    ::MoveWindow(tip, left, top, w, h, TRUE);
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
