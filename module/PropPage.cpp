/*
 * Ties the property page to its dialog template, caption and class ID; a null output pointer
 * yields E_POINTER.
 */
#include "module/PropPage.h"

#include "control/ClassIds.h"

CTesselPropPage::CTesselPropPage() : COlePropertyPage(IDD_PROPPAGE_TESSEL, IDS_TESSEL_PPG_CAPTION) {}

void CTesselPropPage::DoDataExchange(CDataExchange* dx) { DDP_PostProcessing(dx); }

HRESULT CTesselPropPage::GetClassID(GUID* clsid) const {
    if (clsid == nullptr) return E_POINTER;
    *clsid = CLSID_TesselPropPage;
    return S_OK;
}
