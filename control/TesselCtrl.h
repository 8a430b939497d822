// CTesselCtrl: the toolbar control. One object for every instance a host places;
// it holds the persisted properties, the symbol tables of forms and buttons, the
// slots of the open form, the bitmaps and palettes in use, the mouse and tooltip
// state and the error latch. Its member functions live with their subsystem:
//
//   control/   construction, reset, persistence, error report, events, dispatch
//   model/     symbol tables, form and button definition, opening a form
//   render/    control painting, background, button painting, labels
//   interact/  mouse tracking, per-button methods, tooltips, radio groups
//   bitmaps/   bitmap files, the bundle, lookup by name, custom bitmaps and palettes
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "interact/RadioGroups.h"
#include "interact/TipWnd.h"
#include "model/ButtonType.h"
#include "model/SymbolRecord.h"
#include "platform/framework/GdiObjects.h"
#include "platform/framework/OleControl.h"
#include "platform/framework/Picture.h"
#include "platform/wingdi.h"
#include "platform/winuser.h"
#include "render/Label.h"

constexpr int MaxSlots = 40;

class CFile;

// The open form's slots, numbered 1 to 40 (index 0 is unused), one array a field.
struct OpenFormSlotArrays {
    std::array<std::string, MaxSlots + 1> LabelText;
    std::array<std::string, MaxSlots + 1> Key;
    std::array<std::int32_t, MaxSlots + 1> FramesAcross{};
    std::array<std::int32_t, MaxSlots + 1> FramesDown{};
    std::array<std::int32_t, MaxSlots + 1> X{};
    std::array<std::int32_t, MaxSlots + 1> Y{};
    std::array<std::int32_t, MaxSlots + 1> Width{};
    std::array<std::int32_t, MaxSlots + 1> Height{};
    std::array<std::int32_t, MaxSlots + 1> State{};
    std::array<std::int32_t, MaxSlots + 1> DrawnVisual{};
    std::array<std::int32_t, MaxSlots + 1> Type{};
    std::array<std::uint32_t, MaxSlots + 1> Flags{};
};

// Window timers of the control's window.
constexpr std::uintptr_t TrackTimer = 200;
constexpr UINT TrackTimerIntervalMs = 200;
constexpr std::uintptr_t TipTimer = 112;
constexpr UINT TipDelayMs = 1500;
constexpr UINT TipQuickDelayMs = 200;

class CTesselCtrl : public COleControl {
public:
    CTesselCtrl();
    ~CTesselCtrl() override;

    // ---- Persisted properties, in exchange order ----
    std::string BitmapPath;
    std::string Wallpaper;
    std::string BitmapResource;
    BOOL AutoButtonBorder = FALSE;
    BOOL ShowToolTip = FALSE;
    BOOL CustomColorPalette = FALSE;
    short LabelAlignHorz = 1;
    short LabelAlignVert = 1;
    BOOL LabelFontBold = FALSE;
    BOOL LabelFontItalic = FALSE;
    short LabelFontName = 1;
    short LabelFontSize = 12;
    LONG LabelForeColor = 0;
    LONG LabelMarginHorz = 5;
    LONG LabelMarginVert = 5;
    BOOL LabelShadow = FALSE;
    LONG LabelShadowColor = 0xFFFFFF;
    LONG BorderHighlightColor = 0xFFFFFF;
    LONG BorderShadowColor = 0x808080;
    BOOL ToggleButtonBorder = FALSE;
    LONG hInstanceBitmapResource = 0;

    // ---- Other properties ----
    // The pen colour of DrawLine; the control gives it no value of its own, so it
    // starts black.
    LONG ForeColor = 0;
    CPictureHolder CustomBitmap;

    // ---- Run-time state ----
    OpenFormSlotArrays OpenFormSlots;
    SymbolBuckets SymbolTable{};
    NameBuckets NameIndex{};
    // Side indexes of the two tables: each key and each name to its element, so
    // a lookup need not walk a chain. They hold views of the elements' own texts,
    // and always hold exactly what the chains hold.
    std::unordered_map<std::string_view, SymbolRecord*> RecordByKeyIndex;
    std::unordered_map<std::string_view, NameEntry*> EntryByNameIndex;
    std::int32_t FormCounter = 0;
    // The serial number of the last record made; never reset.
    std::uint64_t LastSerial = 0;
    std::string LastButtonName;
    std::int32_t SlotCount = 0;
    std::string OpenFormName;
    HBITMAP ComposedBackground = nullptr;
    CFont* LabelFont = nullptr;
    // What LabelFont was made for, and each slot's label as last read.
    render::LabelFontKey LabelFontMadeFor;
    std::array<render::ParsedLabel, MaxSlots + 1> ParsedLabels;
    std::int32_t HoverSlot = 0;
    BOOL MouseDownFlag = FALSE;
    std::uint32_t KeyFlags = 0;
    POINT LastPointerPos{};
    BOOL TrackTimerOn = FALSE;
    interact::GroupListText GroupList;
    // What GroupList holds, indexed by group token; kept up with the list's changes.
    interact::GroupIndex Groups;
    std::int32_t TipTimerId = 0;
    std::string TipText;
    std::int32_t TipSlot = 0;
    CFont* TipFont = nullptr;
    CTipWnd TipWindow;
    HGLOBAL BundleImage = nullptr;
    BOOL BundleOpened = FALSE;
    std::uint32_t BundleAreaOffset = 0;
    std::uint32_t BundleAreaSize = 0;
    BundleBuckets BundleIndex{};
    CPalette* DibPalette = nullptr;
    HBITMAP HostBitmapCopy = nullptr;
    HPALETTE HostPalette = nullptr;
    BOOL ErrorShown = FALSE;
    // The boxes the error report has opened, never reset: what is held across
    // a step that may report (a file an existence check opened) is let go
    // when the host ran in between.
    std::uint64_t ErrorBoxesOpened = 0;

    // Shared by every control instance in the process.
    static std::int32_t PressedSlot;
    static std::int32_t EnteredSlot;

    // ---- Control core (control/) ----
    void DoPropExchange(CPropExchange* px) override;
    void OnResetState() override;
    void OnForeColorChanged() override;
    int OnCreate(CREATESTRUCTA* create) override;
    void ResetControl();
    void ReportError(const std::string& message);
    void InitState();
    void FreeState();
    // The common change handler of the persisted properties.
    void OnPropertyChanged();
    void AboutBox();
    short GetColorBits();
    void FireButtonDown(const std::string& name);
    void FireButtonUp(const std::string& name);
    void FireButtonMouseMove(const std::string& name, short flags);
    void FireButtonPress(const std::string& name);
    void FireButtonGotFocus(const std::string& name);
    void FireButtonLostFocus(const std::string& name);
    void FireButtonPress2(const std::string& name, short flags);
    // The seven events with their dispatch ids and parameter types.
    const EventMap* GetEventMap() const override;

    // ---- Symbol tables (model/) ----
    SymbolRecord* FindRecord(const std::string& key);
    SymbolRecord* AddRecord(const std::string& key);
    NameEntry* FindName(const std::string& lowerName);
    NameEntry* AddName(const std::string& lowerName);
    SymbolRecord* RecordByName(const std::string& name);
    // The handle that finds record again after a call that can re-enter the
    // control, and the record it finds: null once the record was freed or
    // replaced (see RecordHandle).
    static RecordHandle HandleOf(const SymbolRecord& record);
    SymbolRecord* Resolve(const RecordHandle& handle);
    // True while the open form's slot still shows the handle's record.
    bool SlotShows(int slot, const RecordHandle& handle);
    void EmptySymbols();
    void ClearSymbols();
    BundleEntry* FindBundleEntry(const std::string& name);
    BundleEntry* AddBundleEntry(const std::string& name);
    void EmptyBundleIndex();
    void ClearBundleIndex();

    // ---- Forms and buttons (model/) ----
    void StartForm(const std::string& formName);
    short AddButton(const std::string& buttonName, const std::string& attrib);
    short EndForm();
    short OpenForm(const std::string& formName);

    // ---- Painting (render/) ----
    void OnDraw(HDC dc, const RECT& bounds, const RECT& invalid) override;
    std::vector<ButtonView> DescribeButtons() override;
    void DrawAllSlots(HDC dc);
    bool ComposeBackground();
    bool LoadWallpaper();
    void OnWallpaperChanged();
    short MoveControl(short x, short y, short w, short h);
    void DrawLine(short x1, short y1, short x2, short y2);
    short GetControlWidth();
    short GetControlHeight();
    void Repaint();
    // Selects HostPalette, else DibPalette, into dc as a foreground palette and
    // realizes it; returns the palette selected before, null when none was selected.
    HPALETTE SelectPaintPalette(HDC dc);
    void DrawSlot(HDC dc, int slot, int visual);
    void PaintSlot(int slot, int visual);
    HBITMAP CutFrame(HDC dc, int slot, int frame);
    void RepaintSlot(int slot);
    short SetButtonLabel(const std::string& buttonName, const std::string& attrib);
    void DrawLabel(HDC dc, int slot);
    // Before a slot is drawn again: shows the composed background where its
    // label last ran out of the button, so that the label's blended pixels are
    // not blended over themselves (parts over another slot are left alone).
    void RestoreUnderLabel(HDC dc, int slot);
    void MakeLabelFont(int fontValue, int size, int bold, int italic);

    // ---- Interaction (interact/) ----
    void OnMouseMove(UINT flags, POINT point) override;
    void OnLButtonDown(UINT flags, POINT point) override;
    void OnLButtonUp(UINT flags, POINT point) override;
    void OnRButtonDown(UINT flags, POINT point) override;
    void OnRButtonUp(UINT flags, POINT point) override;
    void OnTimer(std::uintptr_t id) override;
    bool TrackMouse(int x, int y, PointerAction action);
    int HitTestSlots(int x, int y);
    bool HitTestShape(int slot, int x, int y);
    void NotifyButton(int slot, PointerAction action);
    bool ClickButton(int slot);
    void RetrackPointer();
    void StartTracking();
    void StopTracking();
    void LeavePoll();
    void CancelToolTip();
    void RepaintLastButton();
    short SetButtonState(const std::string& buttonName, short state, BOOL repaint);
    short SetButtonOn(const std::string& buttonName, short state);
    short GetButtonOn(const std::string& buttonName);
    short GetButtonState(const std::string& buttonName);
    short SetButtonToolTip(const std::string& buttonName, const std::string& text);
    short SetButtonTag(const std::string& buttonName, const std::string& text);
    std::string GetButtonTag(const std::string& buttonName);
    short SetButtonXY(const std::string& buttonName, LONG x, LONG y);
    LONG GetButtonX(const std::string& buttonName);
    LONG GetButtonY(const std::string& buttonName);
    void PressButton(const std::string& buttonName);
    int FindSlot(const std::string& key);
    void DisplayToolTip(int slot, const std::string& text);
    void RepaintHovered();
    void EnsureTipFont();
    short SetButtonGroup(const std::string& groupString);
    bool InSameGroup(const std::string& keyA, const std::string& keyB);
    bool ReleaseGroupMates(int slot);

    // ---- Bitmap sources (bitmaps/) ----
    HBITMAP LoadBitmapFile(HDC dc, const std::string& path);
    // The same for a file already opened for reading (from its start).
    HBITMAP LoadBitmapFile(HDC dc, CFile& file);
    HPALETTE SelectLoadPalette(HDC dc, HGLOBAL dib);
    bool OpenBundle();
    HBITMAP BundleBitmap(HDC dc, const std::string& name);
    HBITMAP ReloadBundleBitmap(HDC dc, const std::string& name);
    // With opened, a check that asks the disk does so by opening the file
    // into *opened (left closed when it is not there or does not open), and
    // the load of the same name that follows reads that file instead of
    // opening it again.
    bool NamedBitmapExists(const std::string& name, CFile* opened = nullptr);
    HBITMAP LoadNamedBitmap(HDC dc, const std::string& name, CFile* opened = nullptr);
    HBITMAP PictureStrip(int widthPx, int heightPx);
    short SetCustomBitmapHandle(LONG hBitmap);
    short ChangeButtonBitmap(const std::string& buttonName, const std::string& fileName);
    short SetCustomColorPaletteHandle(LONG hPalette);
    short SetCustomColorPalette(const std::string& fileName);
    void OnActivate(UINT state, CWnd* other, BOOL minimized) override;
    // The bitmap path rule: a name holding no ':' and not starting with '/' is
    // joined to BitmapPath with a backslash, when BitmapPath is not empty.
    std::string ApplyBitmapPath(const std::string& name) const;

    // ---- Automation surface and module identity (control/Dispatch.cpp, control/Identity.cpp) ----
    // The properties and methods with their dispatch ids, names and types.
    const DispatchMap* GetDispatchMap() const override;
    UINT GetTypeInfoCount() override;
    CTypeLibCache* GetTypeLibCache() override;
    HRESULT GetTypeLib(LCID lcid, std::shared_ptr<CTypeLib>* library) override;
    HRESULT GetClassID(GUID* clsid) override;
    const GUID* GetPropPageIDs(ULONG& count) override;
    UINT GetUserTypeNameID() override;
    DWORD GetMiscStatus() override;
};
