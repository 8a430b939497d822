// COleControl: the base of a control. It owns the control's window (a child of
// the container's window), paints through OnDraw, persists properties through
// DoPropExchange, answers automation through its class's dispatch table and
// calls the host back through its event table.
//
// How a host uses a control:
//   1. Create it: COleObjectFactory::Find(clsid)->CreateObject() (or through
//      AfxDllGetClassObject, or a ProgID read with AfxClsidFromProgId), then
//      dynamic_cast the CCmdTarget to COleControl. The object is the host's.
//   2. Attach a site: control->SetClientSite(&site), where site is an
//      IControlSite (CControlSite is a plain one with settable fields). The
//      control reads AmbientUserMode from the site at each use, so the host may
//      switch the mode later. Without a site the control is in user mode.
//   3. Initialise the properties: InitNew() for defaults, or
//      LoadFromPropertyBag(bag) / LoadFromStream(bytes).
//   4. Create the window: CreateControlWindow(parentHwnd, rect) with rect in
//      the parent's client coordinates; the control's extent becomes the
//      rectangle's size. FALSE when the window could not be made (OnCreate -1).
//   5. Call it: GetIDsOfNames("repaint", &id) finds a member in any case;
//      Invoke(id, DISPATCH_METHOD or DISPATCH_PROPERTYGET/PUT, args, &result,
//      &error) with UTF-8 strings; InvokeByName does both steps. Errors come back
//      as codes with a sentence in error.Message (see DispatchMap::Invoke).
//   6. Listen: AdviseEvents(sink) attaches an EventSink that receives each fired
//      event's id, name and arguments (UTF-8 strings) before FireEvent returns;
//      UnadviseEvents(cookie) detaches it.
//   7. Persist: SaveToPropertyBag(bag) / SaveToStream(); IsModified tells
//      whether anything changed since the last load or save.
//   8. Destroy: delete the object (its window goes with it), or DestroyWindow
//      first. DoVerb(OLEIVERB_PROPERTIES) shows the property pages.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/framework/Dispatch.h"
#include "platform/framework/Guid.h"
#include "platform/framework/Picture.h"
#include "platform/framework/PropExchange.h"
#include "platform/framework/SystemColors.h"
#include "platform/framework/Wnd.h"

class CTypeLib;
class CTypeLibCache;

// OLE_COLOR (Dispatch.h) is 0x00BBGGRR, or a system colour 0x800000NN, whose
// colours SystemColors.h gives.

constexpr LONG OLEIVERB_PRIMARY = 0;
constexpr LONG OLEIVERB_PROPERTIES = -7;

constexpr DWORD OLEMISC_RECOMPOSEONRESIZE = 0x1;
constexpr DWORD OLEMISC_CANTLINKINSIDE = 0x10;
constexpr DWORD OLEMISC_INSIDEOUT = 0x80;
constexpr DWORD OLEMISC_ACTIVATEWHENVISIBLE = 0x100;
constexpr DWORD OLEMISC_SIMPLEFRAME = 0x10000;
constexpr DWORD OLEMISC_SETCLIENTSITEFIRST = 0x20000;

// The container's side of one control.
class IControlSite {
public:
    virtual ~IControlSite() = default;
    // False at design time.
    virtual BOOL GetAmbientUserMode() const = 0;
    // The container's back colour, the default of the stock BackColor.
    virtual OLE_COLOR GetAmbientBackColor() const { return 0x80000000 | COLOR_WINDOW; }
    // Called when the control sets its modified flag.
    virtual void OnControlModified() {}
};

class CControlSite : public IControlSite {
public:
    BOOL UserMode = TRUE;
    OLE_COLOR BackColor = 0x80000000 | COLOR_WINDOW;
    BOOL GetAmbientUserMode() const override { return UserMode; }
    OLE_COLOR GetAmbientBackColor() const override { return BackColor; }
};

// What a control shows of one of its buttons to the keyboard and to assistive
// technology: the hosts move a keyboard focus among these and describe them,
// without the control knowing of either. Texts are Windows-1252, as the
// control holds them.
struct ButtonView {
    enum class Kind { Push, Toggle, Radio };
    std::string Name;
    Kind ButtonKind = Kind::Push;
    int State = 0;  // the control's state code (0 normal, 1 disabled, 3 hidden, 4 static, 5 inactive)
    bool On = false;
    int Group = 0;  // radio buttons of one group share a number from 1; 0 for others
    RECT Rect{};    // the control's client coordinates, half-open
    std::string Label;
    std::string ToolTip;
    bool Reacts = false;  // shown and clickable by the pointer
};

class COleControl : public CWnd {
public:
    COleControl();
    ~COleControl() override;

    // ---- Set-up by the derived class's constructor --------------------------
    void InitializeIIDs(const GUID* dispatchIid, const GUID* eventIid);
    void EnableSimpleFrame();
    BOOL IsSimpleFrameEnabled() const { return SimpleFrame; }
    const GUID& GetDispatchIID() const { return DispatchIid; }
    const GUID& GetEventIID() const { return EventIid; }

    // ---- The container ------------------------------------------------------
    void SetClientSite(IControlSite* site);  // not owned; null detaches
    IControlSite* GetClientSite() const { return Site; }
    // Read from the site at each call; TRUE without a site.
    BOOL AmbientUserMode();
    OLE_COLOR AmbientBackColor();

    // Creates the control's window as a visible child of parent at rect (the
    // parent's client coordinates); the extent becomes the rectangle's size.
    BOOL CreateControlWindow(HWND parent, const RECT& rect);

    // ---- Size ---------------------------------------------------------------
    // The control's extent in pixels.
    void GetControlSize(int* cx, int* cy);
    // Sets the extent and resizes the window (keeping its position). FALSE for a
    // negative size.
    BOOL SetControlSize(int cx, int cy);

    // ---- Persistence --------------------------------------------------------
    // The base exchanges the extent ("_ExtentX", "_ExtentY", pixels) and the
    // stock BackColor ("BackColor").
    virtual void DoPropExchange(CPropExchange* px);
    // The base resets every exchanged property to its default.
    virtual void OnResetState();
    void InitNew();
    BOOL LoadFromStream(const std::vector<BYTE>& data);
    std::vector<BYTE> SaveToStream();
    BOOL LoadFromPropertyBag(CPropertyBag& bag);
    void SaveToPropertyBag(CPropertyBag& bag);
    void SetModifiedFlag(BOOL modified = TRUE);
    BOOL IsModified() const { return Modified; }

    // ---- Painting -----------------------------------------------------------
    // Called for every WM_PAINT with the paint context, the client rectangle and
    // the invalid rectangle. The base fills bounds with the back colour.
    virtual void OnDraw(HDC dc, const RECT& bounds, const RECT& invalid);
    // Invalidates the control's window (no erase).
    void InvalidateControl(const RECT* rect = nullptr);

    // ---- Stock properties ---------------------------------------------------
    OLE_COLOR GetBackColor();
    void SetBackColor(OLE_COLOR color);
    virtual void OnBackColorChanged();
    // The hook a control's own ForeColor property runs after a put; the base
    // invalidates the control.
    virtual void OnForeColorChanged();
    OLE_HANDLE GetHwnd() { return OLE_HANDLE(m_hWnd.Value); }
    // An OLE_COLOR as a colour value: 0x80000000 | index is the system colour of
    // the index (GetSysColor; black for an index outside the table), anything
    // else passes as it is. The palette is not used.
    COLORREF TranslateColor(OLE_COLOR color, HPALETTE palette = nullptr);

    // ---- Automation ---------------------------------------------------------
    // Raises CTL_E_SETNOTSUPPORTED into the running Invoke; the caller returns
    // normally and nothing is set.
    void SetNotSupported();
    void GetNotSupported();
    // Raises any error code with a message into the running Invoke.
    void ThrowError(HRESULT code, LPCSTR description = nullptr);

    HRESULT GetIDsOfNames(std::string_view name, DISPID* id);
    HRESULT Invoke(DISPID id, WORD flags, const std::vector<Variant>& args, Variant* result,
                   DispError* error = nullptr);
    // GetIDsOfNames then Invoke.
    HRESULT InvokeByName(std::string_view name, WORD flags, const std::vector<Variant>& args,
                         Variant* result, DispError* error = nullptr);

    // ---- Events -------------------------------------------------------------
    DWORD AdviseEvents(EventSink sink);
    BOOL UnadviseEvents(DWORD cookie);
    CConnectionPoint& EventConnectionPoint() { return Events; }
    // Fires event id with control-side values (std::string and LPCSTR are
    // Windows-1252; integers and BOOL are converted to the parameter types of
    // the event table). Returns after every sink's handler has returned.
    template <class... Args>
    void FireEvent(DISPID id, const Args&... values) {
        FireEventV(id, {dispatch_detail::ToVariant(values, AutoType::I4)...});
    }
    // The same with automation values (strings UTF-8).
    void FireEventV(DISPID id, std::vector<Variant> args);

    // ---- The accessible view ----------------------------------------------
    // The buttons the control shows now, in its own order; none in the base.
    // Reading it changes nothing and never re-enters the host.
    virtual std::vector<ButtonView> DescribeButtons() { return {}; }

    // ---- Verbs --------------------------------------------------------------
    // OLEIVERB_PROPERTIES runs OnProperties; other verbs do nothing (S_OK) or
    // E_NOTIMPL for unknown positive verbs.
    HRESULT DoVerb(LONG verb, HWND parent = nullptr);
    // Shows the property pages (GetPropPageIDs) modally, each made by its
    // class factory; FALSE when there are none.
    virtual BOOL OnProperties(HWND parent = nullptr);

    // ---- Identity queries, overridden by the derived class -------------------
    virtual HRESULT GetClassID(GUID* clsid);
    virtual DWORD GetMiscStatus();
    virtual UINT GetUserTypeNameID();
    // The user type name from the string resource GetUserTypeNameID.
    std::string GetUserTypeName();
    virtual const GUID* GetPropPageIDs(ULONG& count);
    virtual UINT GetTypeInfoCount();
    virtual CTypeLibCache* GetTypeLibCache();
    virtual HRESULT GetTypeLib(LCID lcid, std::shared_ptr<CTypeLib>* library);
    // The class's tables. The base's dispatch table holds the stock members
    // (BackColor, hWnd); its event table is empty.
    virtual const DispatchMap* GetDispatchMap() const;
    virtual const EventMap* GetEventMap() const;
    // The stock entries a derived table may include (see DispatchMap::Add).
    static void AddStockBackColor(DispatchMap& map);
    static void AddStockHwnd(DispatchMap& map);

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    int OnCreate(CREATESTRUCTA* createStruct) override;
    void OnPaint() override;
    void OnSize(UINT type, int cx, int cy) override;
    BOOL OnEraseBkgnd(HDC dc) override;

    // Stock BackColor storage.
    OLE_COLOR m_clrBackColor;
    // Extent in pixels.
    int m_cxExtent = 100;
    int m_cyExtent = 50;

private:
    IControlSite* Site = nullptr;
    GUID DispatchIid;
    GUID EventIid;
    bool SimpleFrame = false;
    BOOL Modified = FALSE;
    CConnectionPoint Events;
};
