/*
 * Implements the base of an embeddable control: a window whose size, back colour, saved state,
 * automation calls and events are offered to a container. Reset, load and save all run through
 * DoPropExchange, with a different exchange object deciding the direction. Painting goes from
 * OnPaint to OnDraw, and property changes go through SetModifiedFlag to the site. Automation and
 * events are driven by the maps that GetDispatchMap and GetEventMap return. The extent is kept
 * both with and without a window, so code that resizes the window must keep the two in step.
 */
#include "platform/framework/OleControl.h"

#include "platform/framework/Dialog.h"
#include "platform/framework/Module.h"
#include "platform/framework/Resources.h"
#include "platform/framework/TypeLib.h"

// The high bit marks a system colour index, which TranslateColor resolves when drawing. The lock
// taken here is released in the destructor.
COleControl::COleControl() : m_clrBackColor(0x80000000 | COLOR_WINDOW) { AfxOleLockApp(); }

COleControl::~COleControl() {
    // Derived parts are already destroyed here, so messages sent during this teardown cannot reach
    // a derived class's overrides.
    if (m_hWnd) DestroyWindow();
    AfxOleUnlockApp();
}

void COleControl::InitializeIIDs(const GUID* dispatchIid, const GUID* eventIid) {
    DispatchIid = dispatchIid != nullptr ? *dispatchIid : GUID_NULL;
    EventIid = eventIid != nullptr ? *eventIid : GUID_NULL;
}

void COleControl::EnableSimpleFrame() { SimpleFrame = true; }

// Null is allowed: the ambient getters then use their defaults and modifications go unreported.
void COleControl::SetClientSite(IControlSite* site) { Site = site; }

BOOL COleControl::AmbientUserMode() { return Site != nullptr ? Site->GetAmbientUserMode() : TRUE; }

OLE_COLOR COleControl::AmbientBackColor() {
    return Site != nullptr ? Site->GetAmbientBackColor() : OLE_COLOR(0x80000000 | COLOR_WINDOW);
}

BOOL COleControl::CreateControlWindow(HWND parent, const RECT& rect) {
    if (m_hWnd) return FALSE;
    const int cx = rect.right - rect.left;
    const int cy = rect.bottom - rect.top;
    if (cx < 0 || cy < 0) return FALSE;
    const int oldCx = m_cxExtent, oldCy = m_cyExtent;
    // Set before CreateEx, so that handlers running during creation already see the new size; the
    // old extent is put back if creation fails.
    m_cxExtent = cx;
    m_cyExtent = cy;
    if (!CreateEx(0, nullptr, "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, rect.left, rect.top, cx, cy, parent, 0)) {
        m_cxExtent = oldCx;
        m_cyExtent = oldCy;
        return FALSE;
    }
    return TRUE;
}

void COleControl::GetControlSize(int* cx, int* cy) {
    if (cx != nullptr) *cx = m_cxExtent;
    if (cy != nullptr) *cy = m_cyExtent;
}

BOOL COleControl::SetControlSize(int cx, int cy) {
    if (cx < 0 || cy < 0) return FALSE;
    m_cxExtent = cx;
    m_cyExtent = cy;
    if (m_hWnd) SetWindowPos(nullptr, 0, 0, cx, cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // The window's WM_SIZE may have reported a clamped size; the extent is what was asked.
    m_cxExtent = cx;
    m_cyExtent = cy;
    // Reached even when the size is unchanged, so each accepted call reports a modification to the
    // site.
    SetModifiedFlag();
    return TRUE;
}

// ---- Persistence --------------------------------------------------------------

void COleControl::DoPropExchange(CPropExchange* px) {
    // A reset leaves the extent as the container set it.
    LONG cx = m_cxExtent, cy = m_cyExtent;
    // The locals serve as values and the current extent as defaults, so an exchange that yields
    // the defaults changes nothing, and loaded sizes can be checked before they reach the members.
    PX_Long(px, "_ExtentX", cx, m_cxExtent);
    PX_Long(px, "_ExtentY", cy, m_cyExtent);
    // One negative value rejects the pair: a loaded width of -5 with height 40 leaves both members
    // as they were.
    if (px->IsLoading() && cx >= 0 && cy >= 0 && (cx != m_cxExtent || cy != m_cyExtent)) {
        m_cxExtent = cx;
        m_cyExtent = cy;
        if (m_hWnd) SetWindowPos(nullptr, 0, 0, cx, cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        // OnSize may have stored the window's reported size during SetWindowPos, so the loaded
        // extent is written again.
        m_cxExtent = cx;
        m_cyExtent = cy;
    }
    // The default is the container's ambient colour, so a reset control blends in with its
    // surroundings.
    PX_Color(px, "BackColor", m_clrBackColor, AmbientBackColor());
}

void COleControl::OnResetState() {
    CResetPropExchange px;
    DoPropExchange(&px);
    InvalidateControl();
}

void COleControl::InitNew() {
    OnResetState();
    // OnResetState leaves the flag alone; it is cleared here because a fresh control has no
    // changes to save.
    Modified = FALSE;
}

BOOL COleControl::LoadFromStream(const std::vector<BYTE>& data) {
    CStreamPropExchange px(data.data(), data.size());
    DoPropExchange(&px);
    Modified = FALSE;
    InvalidateControl();
    // Damage is only reported, not undone: whatever the exchange has already put into members
    // stays there.
    return px.Damaged() ? FALSE : TRUE;
}

std::vector<BYTE> COleControl::SaveToStream() {
    CStreamPropExchange px;
    DoPropExchange(&px);
    Modified = FALSE;
    return px.Data();
}

BOOL COleControl::LoadFromPropertyBag(CPropertyBag& bag) {
    CBagPropExchange px(bag, CPropExchange::Mode::Load);
    DoPropExchange(&px);
    Modified = FALSE;
    InvalidateControl();
    return TRUE;
}

void COleControl::SaveToPropertyBag(CPropertyBag& bag) {
    CBagPropExchange px(bag, CPropExchange::Mode::Save);
    DoPropExchange(&px);
    Modified = FALSE;
}

void COleControl::SetModifiedFlag(BOOL modified) {
    Modified = modified;
    // The site hears about every call that sets the flag, even a repeated one, but not about
    // clearing it.
    if (modified && Site != nullptr) Site->OnControlModified();
}

// ---- Window and painting ----------------------------------------------------------

LRESULT COleControl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    return CWnd::WindowProc(message, wParam, lParam);
}

int COleControl::OnCreate(CREATESTRUCTA* createStruct) { return CWnd::OnCreate(createStruct); }

void COleControl::OnPaint() {
    PAINTSTRUCT paint{};
    HDC dc = BeginPaint(m_hWnd, &paint);
    if (!dc) return;
    RECT bounds{};
    GetClientRect(&bounds);
    // OnDraw gets the whole client area as well as the part to repaint, so an override can limit
    // its work to the latter.
    OnDraw(dc, bounds, paint.rcPaint);
    EndPaint(m_hWnd, &paint);
}

void COleControl::OnSize(UINT type, int cx, int cy) {
    CWnd::OnSize(type, cx, cy);
    // Keeps the extent in step when the window is resized from outside; SetControlSize and
    // DoPropExchange overwrite it afterwards with the size they were given.
    m_cxExtent = cx;
    m_cyExtent = cy;
}

BOOL COleControl::OnEraseBkgnd(HDC dc) { return CWnd::OnEraseBkgnd(dc); }

void COleControl::OnDraw(HDC dc, const RECT& bounds, const RECT&) {
    HBRUSH brush = CreateSolidBrush(TranslateColor(GetBackColor()));
    if (brush) {
        FillRect(dc, &bounds, brush);
        DeleteObject(brush);
    }
}

void COleControl::InvalidateControl(const RECT* rect) {
    // No erase is requested because the base OnDraw fills the whole bounds; a null rect
    // invalidates the entire client area.
    if (m_hWnd) ::InvalidateRect(m_hWnd, rect, FALSE);
}

// ---- Stock properties -------------------------------------------------------------

OLE_COLOR COleControl::GetBackColor() { return m_clrBackColor; }

void COleControl::SetBackColor(OLE_COLOR color) {
    m_clrBackColor = color;
    SetModifiedFlag();
    OnBackColorChanged();
}

void COleControl::OnBackColorChanged() { InvalidateControl(); }
void COleControl::OnForeColorChanged() { InvalidateControl(); }

COLORREF COleControl::TranslateColor(OLE_COLOR color, HPALETTE) {
    // A clear high bit means a plain colour: 0x000000FF passes through as red, while 0x80000005
    // looks up system colour 5. An index the system does not know gives black.
    if ((color & 0x80000000) == 0) return color;
    const COLORREF system = GetSysColor(int(color & 0x00FFFFFF));
    return system == CLR_INVALID ? RGB(0, 0, 0) : system;
}

// ---- Automation -------------------------------------------------------------------

void COleControl::SetNotSupported() { AfxSetDispatchError(CTL_E_SETNOTSUPPORTED); }
void COleControl::GetNotSupported() { AfxSetDispatchError(CTL_E_GETNOTSUPPORTED); }

void COleControl::ThrowError(HRESULT code, LPCSTR description) {
    AfxSetDispatchError(code, description != nullptr ? AnsiToUtf8(description) : std::string());
}

HRESULT COleControl::GetIDsOfNames(std::string_view name, DISPID* id) {
    const DispatchMap* map = GetDispatchMap();
    if (map == nullptr) {
        if (id != nullptr) *id = DISPID_UNKNOWN;
        return DISP_E_UNKNOWNNAME;
    }
    return map->GetIDsOfNames(name, id);
}

HRESULT COleControl::Invoke(DISPID id, WORD flags, const std::vector<Variant>& args, Variant* result,
                            DispError* error) {
    const DispatchMap* map = GetDispatchMap();
    if (map == nullptr) {
        if (error != nullptr) *error = DispError{DISP_E_MEMBERNOTFOUND, DispErrorText(DISP_E_MEMBERNOTFOUND, std::to_string(id)), -1};
        return DISP_E_MEMBERNOTFOUND;
    }
    return map->Invoke(*this, id, flags, args, result, error);
}

HRESULT COleControl::InvokeByName(std::string_view name, WORD flags, const std::vector<Variant>& args,
                                  Variant* result, DispError* error) {
    DISPID id = DISPID_UNKNOWN;
    // Any lookup failure is reported as an unknown name, whatever code the map returned.
    if (FAILED(GetIDsOfNames(name, &id))) {
        if (error != nullptr) *error = DispError{DISP_E_UNKNOWNNAME, DispErrorText(DISP_E_UNKNOWNNAME, name), -1};
        return DISP_E_UNKNOWNNAME;
    }
    return Invoke(id, flags, args, result, error);
}

// ---- Events -----------------------------------------------------------------------

DWORD COleControl::AdviseEvents(EventSink sink) { return Events.Advise(std::move(sink)); }
BOOL COleControl::UnadviseEvents(DWORD cookie) { return Events.Unadvise(cookie); }

void COleControl::FireEventV(DISPID id, std::vector<Variant> args) {
    std::string name;
    if (const EventMap* map = GetEventMap()) {
        if (const EventEntry* entry = map->Find(id)) {
            name = entry->Name;
            // Arguments are converted to the declared types where possible. One that fails to
            // convert is sent as it came, and so are extras: with three arguments and two
            // parameters, the third is untouched.
            for (std::size_t i = 0; i < args.size() && i < entry->Params.size(); ++i) {
                Variant converted;
                if (SUCCEEDED(VariantChangeType(&converted, args[i], VarTypeOf(entry->Params[i].Type)))) {
                    args[i] = std::move(converted);
                }
            }
        }
    }
    // An event absent from the map is still fired, with an empty name.
    Events.Fire(id, name, args);
}

// ---- Verbs and identity -----------------------------------------------------------

HRESULT COleControl::DoVerb(LONG verb, HWND parent) {
    if (verb == OLEIVERB_PROPERTIES) return OnProperties(parent) ? S_OK : E_FAIL;
    // Other zero or negative verbs succeed without doing anything; positive ones, such as 1, are
    // not implemented. The properties verb is negative too, so it has to be tested first.
    return verb <= 0 ? S_OK : E_NOTIMPL;
}

BOOL COleControl::OnProperties(HWND) {
    ULONG count = 0;
    const GUID* ids = GetPropPageIDs(count);
    if (ids == nullptr || count == 0) return FALSE;
    BOOL shown = FALSE;
    for (ULONG i = 0; i < count; ++i) {
        // No owner is passed, so the page's factory may belong to any module. Ids without a
        // factory, or whose object is not a property page, are skipped.
        COleObjectFactory* factory = COleObjectFactory::Find(ids[i]);
        if (factory == nullptr) continue;
        std::unique_ptr<CCmdTarget> object = factory->CreateObject();
        auto* page = dynamic_cast<COlePropertyPage*>(object.get());
        if (page == nullptr) continue;
        page->SetObjects({this});
        // Pages run one after another, each destroyed before the next is made. One page that ran
        // is enough for success; if none did, DoVerb returns E_FAIL.
        if (page->DoModal() != -1) shown = TRUE;
    }
    return shown;
}

HRESULT COleControl::GetClassID(GUID* clsid) {
    if (clsid != nullptr) *clsid = GUID_NULL;
    return E_NOTIMPL;
}

DWORD COleControl::GetMiscStatus() { return 0; }
UINT COleControl::GetUserTypeNameID() { return 0; }
std::string COleControl::GetUserTypeName() { return AfxLoadString(GetUserTypeNameID()); }

const GUID* COleControl::GetPropPageIDs(ULONG& count) {
    // An override must set the count along with the array, since OnProperties reads that many ids.
    count = 0;
    return nullptr;
}

UINT COleControl::GetTypeInfoCount() { return 0; }
CTypeLibCache* COleControl::GetTypeLibCache() { return nullptr; }

HRESULT COleControl::GetTypeLib(LCID lcid, std::shared_ptr<CTypeLib>* library) {
    if (library == nullptr) return E_POINTER;
    CTypeLibCache* cache = GetTypeLibCache();
    *library = cache != nullptr ? cache->GetTypeLib(lcid) : nullptr;
    // Without a cache the out pointer is cleared and the call fails, so a caller never keeps a
    // stale library.
    return *library ? S_OK : TYPE_E_CANTLOADLIBRARY;
}

void COleControl::AddStockBackColor(DispatchMap& map) {
    map.PropertyEx(DISPID_BACKCOLOR, "BackColor", AutoType::OleColor, &COleControl::GetBackColor,
                   &COleControl::SetBackColor)
        .BindableRequestEdit();
}

void COleControl::AddStockHwnd(DispatchMap& map) {
    map.ReadOnlyProperty(DISPID_HWND, "hWnd", AutoType::OleHandle, &COleControl::GetHwnd);
}

const DispatchMap* COleControl::GetDispatchMap() const {
    // Built once, on the first call, and shared by all instances. An override that returns its own
    // map has to add the stock entries itself.
    static const DispatchMap map = [] {
        DispatchMap m;
        AddStockBackColor(m);
        AddStockHwnd(m);
        return m;
    }();
    return &map;
}

const EventMap* COleControl::GetEventMap() const {
    // Empty, so events fired by a class that does not override this go out unnamed and
    // unconverted.
    static const EventMap map;
    return &map;
}
