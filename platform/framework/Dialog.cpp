/*
 * Runs modal dialogs built from templates, drawing frame, caption and items itself in one pop-up
 * window. DoModal lays the template out in pixels first, since placing, hit-testing and painting
 * all use the units and origin Layout computes, then creates the window and passes it to the
 * presenter and, if still open, a modal loop. A click travels from the mouse handlers through
 * WM_COMMAND to OnOK or OnCancel, which call EndDialog; that only records the result and clears
 * Open, and DoModal destroys the window afterwards. Property pages reuse this path with their own
 * style and caption and an added OK button.
 */
#include "platform/framework/Dialog.h"

#include <algorithm>
#include <cstdio>

#include "platform/framework/Module.h"
#include "platform/framework/OleControl.h"
#include "platform/framework/Resources.h"
#include "platform/framework/Text.h"
#include "platform/window/MessageLoop.h"
#include "platform/framework/Log.h"

namespace {

DialogPresenter& Presenter() {
    static DialogPresenter presenter;
    return presenter;
}

// Grows by one caption for each dialog shown and is not cleared here; AfxDialogCaptions hands out
// a reference to this same list.
std::vector<std::string>& Captions() {
    static std::vector<std::string> captions;
    return captions;
}

// Rounds to nearest with halves away from zero, for a positive denominator: 8 * 96 / 72 is (768 +
// 36) / 72 = 11, and -5 / 2 gives -3. The product is taken in long long so that it cannot overflow
// int before the division.
int MulDivRound(int value, int numerator, int denominator) {
    if (denominator == 0) return 0;
    const long long n = (long long)value * numerator;
    return int((n >= 0 ? n + denominator / 2 : n - denominator / 2) / denominator);
}

constexpr int CaptionHeightPx = 18;
constexpr int FramePx = 3;

void FillSolid(HDC dc, const RECT& r, COLORREF color) {
    HBRUSH brush = CreateSolidBrush(color);
    if (!brush) return;
    FillRect(dc, &r, brush);
    DeleteObject(brush);
}

// A raised (or, pressed, sunken) edge: light on the top and left, dark on the
// bottom and right, inside r.
void DrawEdge(HDC dc, const RECT& r, bool sunken) {
    HPEN light = CreatePen(PS_SOLID, 1, sunken ? GetSysColor(COLOR_BTNSHADOW) : GetSysColor(COLOR_BTNHIGHLIGHT));
    HPEN dark = CreatePen(PS_SOLID, 1, sunken ? GetSysColor(COLOR_BTNHIGHLIGHT) : GetSysColor(COLOR_BTNSHADOW));
    if (light && dark) {
        HGDIOBJ previous = SelectObject(dc, light);
        MoveToEx(dc, r.left, r.bottom - 1, nullptr);
        LineTo(dc, r.left, r.top);
        LineTo(dc, r.right, r.top);
        SelectObject(dc, dark);
        // LineTo leaves out its end pixel, and this line starts one pixel below the top, so the
        // top right and bottom left corners both keep the first pen's colour.
        MoveToEx(dc, r.right - 1, r.top + 1, nullptr);
        LineTo(dc, r.right - 1, r.bottom - 1);
        LineTo(dc, r.left, r.bottom - 1);
        // The first SelectObject returned the pen that was there before both of these; putting it
        // back frees them from the DC so they can be deleted.
        if (previous) SelectObject(dc, previous);
    }
    if (light) DeleteObject(light);
    if (dark) DeleteObject(dark);
}

void DrawFrame(HDC dc, const RECT& r, COLORREF color) {
    HPEN pen = CreatePen(PS_SOLID, 1, color);
    if (!pen) return;
    HGDIOBJ previous = SelectObject(dc, pen);
    MoveToEx(dc, r.left, r.top, nullptr);
    LineTo(dc, r.right - 1, r.top);
    LineTo(dc, r.right - 1, r.bottom - 1);
    LineTo(dc, r.left, r.bottom - 1);
    // This stroke stops one pixel short of the starting corner, which the first stroke already
    // drew, so the outline closes.
    LineTo(dc, r.left, r.top);
    if (previous) SelectObject(dc, previous);
    DeleteObject(pen);
}

// Alignment moves only the starting x; other values than centre and right start at the left edge.
// In a rectangle 100 wide, text 40 wide starts 30 in when centred and 60 in when right-aligned.
// Nothing is clipped to r: centred text wider than r starts left of it.
void DrawTextIn(HDC dc, const RECT& r, const std::string& text, DWORD align) {
    SIZE extent{};
    GetTextExtentPointA(dc, text.c_str(), int(text.size()), &extent);
    int x = r.left;
    if (align == SS_CENTER) x = r.left + (r.right - r.left - extent.cx) / 2;
    if (align == SS_RIGHT) x = r.right - extent.cx;
    TextOutA(dc, x, r.top, text.c_str(), int(text.size()));
}

}  // namespace

void SetDialogPresenter(DialogPresenter presenter) { Presenter() = std::move(presenter); }

const std::vector<std::string>& AfxDialogCaptions() { return Captions(); }

void DefaultDialogPresenter(CDialog& dialog) {
    platform::Log(platform::LogLevel::Info, "dialog: " + AnsiToUtf8(dialog.Template().Caption));
    RECT ok{};
    if (dialog.GetItemScreenRect(IDOK, &ok)) {
        const POINT centre{(ok.left + ok.right) / 2, (ok.top + ok.bottom) / 2};
        platform::InjectMouse(WM_MOUSEMOVE, centre, 0);
        platform::InjectMouse(WM_LBUTTONDOWN, centre, MK_LBUTTON);
        platform::InjectMouse(WM_LBUTTONUP, centre, 0);
        // The injected click takes effect while messages are pumped: the mouse handlers then send
        // WM_COMMAND, and OnOK may already have closed the dialog when this returns.
        platform::PumpMessages();
    }
    if (dialog.IsOpen()) dialog.EndDialog(IDOK);
}

CDialog::CDialog(UINT templateId, CWnd* parent) : Parent(parent) {
    if (const DialogTemplate* found = AfxFindDialogTemplate(templateId)) {
        // The template is copied, so a derived class can change its own items and size without
        // touching the registered resource. With no template found, HaveTemplate stays false and
        // DoModal returns -1.
        Dialog = *found;
        HaveTemplate = true;
    }
}

CDialog::CDialog(const DialogTemplate& dialog, CWnd* parent) : Dialog(dialog), HaveTemplate(true), Parent(parent) {}

CDialog::~CDialog() {
    if (m_hWnd) DestroyWindow();
}

// WS_VISIBLE is dropped here and added back by DoModal at creation. Layout, creation and painting
// each ask for this style, so an override must give the same answer throughout, or the caption
// would not match the space kept for it.
DWORD CDialog::PopupStyle() const { return (Dialog.Style & ~(WS_CHILD | WS_VISIBLE)) | WS_POPUP; }
std::string CDialog::PopupCaption() const { return Dialog.Caption; }

void CDialog::Layout() {
    // Layout runs at every DoModal, so the font of an earlier run is released before a new one is
    // made.
    Font.DeleteObject();
    // Points become pixels at 96 per inch, and the minus sign asks for character height rather
    // than cell height: 8 points give -11. A size of zero or less counts as 8.
    const int heightPx = -MulDivRound(Dialog.FontPoints > 0 ? Dialog.FontPoints : 8, 96, 72);
    Font.CreateFontA(heightPx, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                     DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, Dialog.FontName.c_str());
    // The base units: the average width of the alphabet's letters, rounded, and
    // the font's height.
    Units = DialogBaseUnits{8, 16};
    HDC dc = CreateCompatibleDC(HDC());
    if (dc && Font.m_hObject) {
        HGDIOBJ previous = SelectObject(dc, Font.m_hObject);
        static const char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
        SIZE extent{};
        if (GetTextExtentPointA(dc, Alphabet, 52, &extent) && extent.cx > 0 && extent.cy > 0) {
            // The 52 letters divided by 26 give twice the average width, which is then halved with
            // rounding: an extent of 338 gives 13, then 7. If measuring fails, the 8 by 16 set
            // above stays.
            Units = DialogBaseUnits{(extent.cx / 26 + 1) / 2, extent.cy};
        }
        if (previous) SelectObject(dc, previous);
    }
    if (dc) DeleteDC(dc);

    const DWORD style = PopupStyle();
    const bool caption = (style & WS_CAPTION) == WS_CAPTION;
    const int frame = (style & (DS_MODALFRAME | WS_CAPTION | WS_BORDER)) != 0 ? FramePx : 0;
    // Frame and caption lie inside the client area, so the items start at (3, 21) with both, and
    // at (0, 0) with neither.
    Origin = POINT{frame, frame + (caption ? CaptionHeightPx : 0)};
    const RECT client = MapDialogRect(0, 0, Dialog.Cx, Dialog.Cy);
    // Origin.y already holds the top frame and the caption, so only the bottom frame is added to
    // the height. A client part of 150 by 81 with both needs a window of 156 by 105.
    WindowSize = SIZE{client.right + 2 * frame, client.bottom + Origin.y + frame};
}

// Position and size are rounded apart, so items of equal size in units have equal size in pixels
// wherever they stand. With X units of 6, x = 1 and cx = 1 give left 2 and right 4, where rounding
// the right edge itself would give 3.
RECT CDialog::MapDialogRect(int x, int y, int cx, int cy) const {
    const int left = MulDivRound(x, Units.X, 4);
    const int top = MulDivRound(y, Units.Y, 8);
    return RECT{left, top, left + MulDivRound(cx, Units.X, 4), top + MulDivRound(cy, Units.Y, 8)};
}

// The result is measured from Origin, not from the window's client corner: GetItemScreenRect,
// HitItem and OnPaint each add Origin themselves. An index out of range gives an empty rectangle.
RECT CDialog::ItemRect(std::size_t index) const {
    if (index >= Dialog.Items.size()) return RECT{};
    const DialogItem& item = Dialog.Items[index];
    return MapDialogRect(item.X, item.Y, item.Cx, item.Cy);
}

// Needs an open window, since the result depends on where it stands. When ids repeat, as
// IDC_STATIC may, the first item in template order is taken; on FALSE *rect is left as it was.
BOOL CDialog::GetItemScreenRect(int id, RECT* rect) const {
    if (rect == nullptr || !m_hWnd) return FALSE;
    for (std::size_t i = 0; i < Dialog.Items.size(); ++i) {
        if (Dialog.Items[i].Id != id) continue;
        RECT r = ItemRect(i);
        POINT topLeft{r.left + Origin.x, r.top + Origin.y};
        POINT bottomRight{r.right + Origin.x, r.bottom + Origin.y};
        ::ClientToScreen(m_hWnd, &topLeft);
        ::ClientToScreen(m_hWnd, &bottomRight);
        *rect = RECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
        return TRUE;
    }
    return FALSE;
}

std::intptr_t CDialog::DoModal() {
    // A dialog that already has a window is refused too, so DoModal cannot be nested on one
    // object.
    if (!HaveTemplate || m_hWnd) return -1;
    Layout();
    const RECT place = MapDialogRect(Dialog.X, Dialog.Y, 0, 0);
    POINT topLeft{place.left, place.top};
    HWND owner = Parent != nullptr ? Parent->m_hWnd : HWND();
    // The template's position is relative to the parent's client area, or to the screen without a
    // parent; DS_CENTER below overrides both.
    if (owner) ::ClientToScreen(owner, &topLeft);
    if ((Dialog.Style & DS_CENTER) != 0) {
        topLeft = POINT{(GetSystemMetrics(SM_CXSCREEN) - WindowSize.cx) / 2,
                        (GetSystemMetrics(SM_CYSCREEN) - WindowSize.cy) / 2};
    }
    const std::string caption = PopupCaption();
    if (!CreateEx(0, nullptr, caption.c_str(), PopupStyle() | WS_VISIBLE, topLeft.x, topLeft.y, WindowSize.cx,
                  WindowSize.cy, owner, 0)) {
        return -1;
    }
    // Set before OnInitDialog, because EndDialog does nothing while Open is false and an override
    // may want to close the dialog at once.
    Open = true;
    Result = -1;
    PressedItem = -1;
    OnInitDialog();
    ::UpdateWindow(m_hWnd);
    Captions().push_back(AnsiToUtf8(caption));

    // A copy is called, so a presenter may replace itself through SetDialogPresenter while it
    // runs.
    DialogPresenter presenter = Presenter() ? Presenter() : DialogPresenter(&DefaultDialogPresenter);
    presenter(*this);
    if (Open) platform::RunModalLoop([this] { return !Open; });
    // A loop with nothing left to wait for ends the dialog as a cancel.
    if (Open) EndDialog(IDCANCEL);
    DestroyWindow();
    return Result;
}

// The first call decides the result; later ones are ignored until DoModal opens the dialog again.
void CDialog::EndDialog(int result) {
    if (!Open) return;
    Result = result;
    Open = false;
}

BOOL CDialog::OnInitDialog() {
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK() {
    if (!UpdateData(TRUE)) return;
    EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }
void CDialog::DoDataExchange(CDataExchange*) {}

// Both directions run through the virtual DoDataExchange: OnInitDialog passes FALSE and OnOK
// passes TRUE. The exchange object lives only for this call, so its pointer must not be kept.
BOOL CDialog::UpdateData(BOOL saveAndValidate) {
    CDataExchange dx(this, saveAndValidate);
    DoDataExchange(&dx);
    return TRUE;
}

// Returns an index into the items, not an id, or -1. Where buttons overlap the first in template
// order wins, and a button's right and bottom edges lie outside it.
int CDialog::HitItem(POINT client) const {
    for (std::size_t i = 0; i < Dialog.Items.size(); ++i) {
        if (Dialog.Items[i].Kind != DialogItemKind::PushButton) continue;
        RECT r = ItemRect(i);
        r = RECT{r.left + Origin.x, r.top + Origin.y, r.right + Origin.x, r.bottom + Origin.y};
        if (PtInRect(&r, client)) return int(i);
    }
    return -1;
}

void CDialog::OnLButtonDown(UINT, POINT point) {
    PressedItem = HitItem(point);
    if (PressedItem >= 0) Invalidate(FALSE);
}

void CDialog::OnLButtonUp(UINT, POINT point) {
    const int pressed = PressedItem;
    // Cleared before the command is sent, so the button is repainted raised even if the handler
    // runs a loop of its own. A release over another button or none sends nothing.
    PressedItem = -1;
    if (pressed < 0) return;
    Invalidate(FALSE);
    if (HitItem(point) == pressed) {
        SendMessage(WM_COMMAND, WPARAM(WORD(Dialog.Items[std::size_t(pressed)].Id)), 0);
    }
}

BOOL CDialog::OnCommand(WPARAM wParam, LPARAM) {
    // Going through SHORT restores the sign lost in the WORD conversion of OnLButtonUp: an id of
    // -1 travels as 0xFFFF and is -1 again here.
    const int id = SHORT(LOWORD(wParam));
    if (id == IDOK) {
        OnOK();
        return TRUE;
    }
    if (id == IDCANCEL) {
        OnCancel();
        return TRUE;
    }
    return FALSE;
}

void CDialog::OnClose() { OnCancel(); }

void CDialog::OnPaint() {
    PAINTSTRUCT paint{};
    HDC dc = BeginPaint(m_hWnd, &paint);
    if (!dc) return;
    RECT client{};
    GetClientRect(&client);
    FillSolid(dc, client, GetSysColor(COLOR_BTNFACE));
    const DWORD style = PopupStyle();
    if (Origin.x > 0) {
        DrawEdge(dc, client, false);
    }
    HGDIOBJ previousFont = Font.m_hObject ? SelectObject(dc, Font.m_hObject) : HGDIOBJ();
    SetBkMode(dc, TRANSPARENT);
    if ((style & WS_CAPTION) == WS_CAPTION) {
        const RECT bar{Origin.x, Origin.x, client.right - Origin.x, Origin.y};
        FillSolid(dc, bar, GetSysColor(COLOR_ACTIVECAPTION));
        SetTextColor(dc, GetSysColor(COLOR_CAPTIONTEXT));
        const std::string caption = PopupCaption();
        TextOutA(dc, bar.left + 3, bar.top + 2, caption.c_str(), int(caption.size()));
    }
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    for (std::size_t i = 0; i < Dialog.Items.size(); ++i) {
        const DialogItem& item = Dialog.Items[i];
        // An item whose style is 0 was given no style at all and is drawn; one with other bits but
        // no WS_VISIBLE is hidden.
        if ((item.Style & WS_VISIBLE) == 0 && item.Style != 0) continue;
        RECT r = ItemRect(i);
        r = RECT{r.left + Origin.x, r.top + Origin.y, r.right + Origin.x, r.bottom + Origin.y};
        switch (item.Kind) {
        case DialogItemKind::StaticText: DrawTextIn(dc, r, item.Text, item.Style & 0x3); break;
        case DialogItemKind::StaticIcon: {
            HBITMAP icon = AfxLoadIconBitmap(item.IconId);
            if (!icon) break;
            BITMAP bm{};
            GetObject(icon, sizeof bm, &bm);
            HDC memory = CreateCompatibleDC(dc);
            if (memory) {
                HGDIOBJ previous = SelectObject(memory, icon);
                // The icon is copied at its bitmap's own size; the item's Cx and Cy do not scale
                // it.
                BitBlt(dc, r.left, r.top, bm.bmWidth, bm.bmHeight, memory, 0, 0, SRCCOPY);
                if (previous) SelectObject(memory, previous);
                DeleteDC(memory);
            }
            DeleteObject(icon);
            break;
        }
        case DialogItemKind::PushButton: {
            const bool pressed = PressedItem == int(i);
            RECT inner = r;
            if ((item.Style & 0xF) == BS_DEFPUSHBUTTON) {
                DrawFrame(dc, r, GetSysColor(COLOR_WINDOWFRAME));
                // The default button's dark outline takes the outermost pixel, so its edge moves
                // in by one.
                inner = RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
            }
            DrawEdge(dc, inner, pressed);
            SIZE extent{};
            GetTextExtentPointA(dc, item.Text.c_str(), int(item.Text.size()), &extent);
            const int shift = pressed ? 1 : 0;
            TextOutA(dc, r.left + (r.right - r.left - extent.cx) / 2 + shift,
                     r.top + (r.bottom - r.top - extent.cy) / 2 + shift, item.Text.c_str(), int(item.Text.size()));
            break;
        }
        }
    }
    // The dialog's font outlives this DC and must not stay selected in it.
    if (previousFont) SelectObject(dc, previousFont);
    EndPaint(m_hWnd, &paint);
}

// ---- Property pages -----------------------------------------------------------

COlePropertyPage::COlePropertyPage(UINT templateId, UINT captionId)
    : CDialog(templateId), Caption(AfxLoadString(captionId)) {
    AfxOleLockApp();
    if (HaveTemplate) {
        // The page is shown inside a frame with the OK button the page itself lacks.
        DialogItem ok;
        ok.Kind = DialogItemKind::PushButton;
        ok.Id = IDOK;
        ok.Cx = 50;
        ok.Cy = 14;
        // Six units are left to the right of the button, and a page narrower than 56 units puts it
        // at 0. A page of 200 by 100 gets it at (144, 104).
        ok.X = std::max(0, Dialog.Cx - ok.Cx - 6);
        ok.Y = Dialog.Cy + 4;
        ok.Style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON;
        ok.Text = "OK";
        Dialog.Items.push_back(ok);
        // Adds 4 units above the button, its 14 and 4 below. It must follow the use of Dialog.Cy
        // for ok.Y, or the button would slip down by 22.
        Dialog.Cy += 22;
    }
}

COlePropertyPage::~COlePropertyPage() { AfxOleUnlockApp(); }

// Replaces the template's child style entirely, so a page has a frame and caption whatever its
// template says. DoModal still reads DS_CENTER from the template itself.
DWORD COlePropertyPage::PopupStyle() const { return WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_SETFONT; }
std::string COlePropertyPage::PopupCaption() const { return Caption; }

void COlePropertyPage::DoDataExchange(CDataExchange* dx) { DDP_PostProcessing(dx); }

// Counts for property pages only; the cast yields null for other dialogs and for a null pointer. A
// page opened and closed with OK by the default handlers counts two, one for each direction of
// UpdateData.
void DDP_PostProcessing(CDataExchange* dx) {
    if (dx == nullptr) return;
    if (auto* page = dynamic_cast<COlePropertyPage*>(dx->m_pDlgWnd)) ++page->PostProcessingCount;
}
