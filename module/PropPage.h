// CTesselPropPage: the control's one property page, "General". It binds no
// property to any item of its template; its exchange only completes the
// framework's bookkeeping.
#pragma once

#include "platform/framework/Dialog.h"
#include "platform/framework/Guid.h"

class CTesselPropPage : public COlePropertyPage {
public:
    CTesselPropPage();
    void DoDataExchange(CDataExchange* dx) override;
    HRESULT GetClassID(GUID* clsid) const;
};
