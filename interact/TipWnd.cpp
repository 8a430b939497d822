// The tooltip window's painting: the text centred at the top on a pale yellow
// ground, a light frame on the top and left, a black one on the right and bottom.
#include "interact/TipWnd.h"

#include "platform/framework/GdiObjects.h"

namespace {

constexpr COLORREF TipBackground = 0xDFFFFF;  // red 255, green 255, blue 223
constexpr COLORREF TipText = 0x000000;
constexpr COLORREF TipLightBorder = 0xDFDFDF;
constexpr COLORREF TipDarkBorder = 0x000000;

// One paint of a window: begun at construction, ended at scope end.
class PaintScope {
public:
    explicit PaintScope(HWND window) : Window(window), Dc(BeginPaint(window, &Paint)) {}
    ~PaintScope() {
        if (Dc) EndPaint(Window, &Paint);
    }
    PaintScope(const PaintScope&) = delete;
    PaintScope& operator=(const PaintScope&) = delete;
    HDC Get() const { return Dc; }

private:
    HWND Window;
    PAINTSTRUCT Paint{};
    HDC Dc;
};

}  // namespace

CTipWnd::~CTipWnd() = default;

void CTipWnd::OnPaint() {
    PaintScope paint(GetSafeHwnd());
    HDC dc = paint.Get();
    RECT bounds{};
    ::GetWindowRect(GetSafeHwnd(), &bounds);
    const int w = bounds.right - bounds.left;
    const int h = bounds.bottom - bounds.top;

    CBrush brush;
    brush.CreateSolidBrush(TipBackground);
    const RECT area{0, 0, w, h};
    FillRect(dc, &area, HBRUSH(brush));

    {
        // The font belongs to the control; it is only borrowed for the paint.
        ScopedSelect font(dc, Font ? Font->GetSafeHandle() : nullptr);
        SetBkMode(dc, TRANSPARENT);
        SetTextAlign(dc, TA_CENTER | TA_TOP);
        SetTextColor(dc, TipText);
        TextOutA(dc, w / 2, 0, Text.c_str(), static_cast<int>(Text.size()));
    }

    // Lines leave out their end point, so each edge stops one pixel short where
    // the other colour takes over.
    CPen light;
    CPen dark;
    light.CreatePen(PS_SOLID, 1, TipLightBorder);
    dark.CreatePen(PS_SOLID, 1, TipDarkBorder);
    {
        ScopedSelect pen(dc, HPEN(light));
        MoveToEx(dc, 0, 0, nullptr);
        LineTo(dc, w - 1, 0);
        MoveToEx(dc, 0, 0, nullptr);
        LineTo(dc, 0, h - 1);
        SelectObject(dc, HPEN(dark));
        MoveToEx(dc, w - 1, 0, nullptr);
        LineTo(dc, w - 1, h);
        MoveToEx(dc, 0, h - 1, nullptr);
        LineTo(dc, w, h - 1);
    }
}
