// The control's life: construction, the reset of its run-time state and the
// release of everything it owns, window creation, and the small handlers of the
// core properties.
#include "control/TesselCtrl.h"

#include "control/TesselIds.h"

CTesselCtrl::CTesselCtrl() {
    InitializeIIDs(&IID_DTessel, &IID_DTesselEvents);
    EnableSimpleFrame();
    InitState();
}

CTesselCtrl::~CTesselCtrl() {
    // The button the pointer entered last goes too: the same button of another
    // control is then entered afresh (the entry is shared by every control).
    if (HoverSlot > 0 && HoverSlot == EnteredSlot) EnteredSlot = -1;
    // Everything the control owns goes with it, at design time as at run time,
    // so a host that creates and destroys controls for hours holds no more memory.
    FreeState();
    InitState();
}

void CTesselCtrl::InitState() {
    ComposedBackground = nullptr;
    TipFont = nullptr;
    LabelFont = nullptr;
    LabelFontMadeFor = {};
    ParsedLabels.fill({});
    FormCounter = 0;
    LastButtonName.clear();
    GroupList.clear();
    EmptySymbols();
    EmptyBundleIndex();
    SlotCount = 0;
    OpenFormName.clear();
    HoverSlot = 0;
    TipTimerId = 0;
    TipText.clear();
    TrackTimerOn = FALSE;
    BundleImage = nullptr;
    BundleOpened = FALSE;
    DibPalette = nullptr;
    ErrorShown = FALSE;
    HostBitmapCopy = nullptr;
    HostPalette = nullptr;
}

void CTesselCtrl::FreeState() {
    if (ComposedBackground) DeleteObject(ComposedBackground);
    delete TipFont;
    delete LabelFont;
    GroupList.clear();
    Groups.Clear();
    if (TipTimerId > 0) ::KillTimer(m_hWnd, static_cast<std::uintptr_t>(TipTimerId));
    ::KillTimer(m_hWnd, TrackTimer);
    // A tooltip showing goes with the state it was shown from: its font was
    // released above, and nothing would take it down later.
    ::ShowWindow(TipWindow.GetSafeHwnd(), SW_HIDE);
    TipWindow.Font = nullptr;
    ClearSymbols();
    ClearBundleIndex();
    if (BundleImage) GlobalFree(BundleImage);
    delete DibPalette;
    if (HostBitmapCopy) DeleteObject(HostBitmapCopy);
    if (HostPalette) DeleteObject(HostPalette);
    // The released fields still hold their old values; InitState always follows.
}

void CTesselCtrl::ResetControl() {
    FreeState();
    InitState();
}

void CTesselCtrl::OnResetState() {
    COleControl::OnResetState();
    CustomBitmap.CreateEmpty();
}

void CTesselCtrl::OnForeColorChanged() { SetModifiedFlag(TRUE); }

void CTesselCtrl::OnPropertyChanged() { SetModifiedFlag(TRUE); }

int CTesselCtrl::OnCreate(CREATESTRUCTA* create) {
    if (COleControl::OnCreate(create) == -1) return -1;
    if (!AmbientUserMode()) return 0;
    // The tooltip window: a hidden, disabled pop-up owned by the control.
    const RECT tipRect{10, 10, 110, 40};
    TipWindow.Create(nullptr, "", WS_POPUP | WS_DISABLED, tipRect, this, 0, nullptr);
    TipWindow.ShowWindow(SW_HIDE);
    return 0;
}

short CTesselCtrl::GetColorBits() {
    HDC dc = GetDC();
    const int bits = GetDeviceCaps(dc, BITSPIXEL);
    ReleaseDC(dc);
    return static_cast<short>(bits);
}
