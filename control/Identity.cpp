// Who the control is to its container: its class id, its user type name, its
// property page, its type library and the status bits a container reads before
// it sites the control.
#include "control/ClassIds.h"
#include "control/TesselCtrl.h"
#include "platform/framework/TypeLib.h"

static_assert(TesselMiscStatus == (OLEMISC_SETCLIENTSITEFIRST | OLEMISC_SIMPLEFRAME | OLEMISC_ACTIVATEWHENVISIBLE |
                                   OLEMISC_INSIDEOUT | OLEMISC_CANTLINKINSIDE | OLEMISC_RECOMPOSEONRESIZE),
              "the status bits are the union of the six flags");

namespace {

const GUID PropPageIds[] = {CLSID_TesselPropPage};

}  // namespace

UINT CTesselCtrl::GetTypeInfoCount() { return 1; }

CTypeLibCache* CTesselCtrl::GetTypeLibCache() { return AfxGetTypeLibCache(&LIBID_TESSELLib); }

HRESULT CTesselCtrl::GetTypeLib(LCID lcid, std::shared_ptr<CTypeLib>* library) {
    return LoadRegTypeLib(LIBID_TESSELLib, TesselLibMajorVersion, TesselLibMinorVersion, lcid, library);
}

HRESULT CTesselCtrl::GetClassID(GUID* clsid) {
    if (clsid == nullptr) return E_POINTER;
    *clsid = CLSID_Tessel;
    return S_OK;
}

const GUID* CTesselCtrl::GetPropPageIDs(ULONG& count) {
    count = 1;
    return PropPageIds;
}

UINT CTesselCtrl::GetUserTypeNameID() { return IDS_TESSEL; }

DWORD CTesselCtrl::GetMiscStatus() { return TesselMiscStatus; }
