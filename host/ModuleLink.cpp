/*
 * Passes calls straight to the module's own functions and constant, so callers of these three need
 * no module headers.
 */
#include "host/ModuleLink.h"

#include "control/ClassIds.h"
#include "module/Registration.h"

namespace host {

HRESULT ModuleGetClassObject(const GUID& clsid, const GUID& iid, void** object) {
    return tessel::module::GetClassObject(clsid, iid, object);
}

const GUID& ModuleControlClsid() { return CLSID_Tessel; }

std::shared_ptr<CTypeLib> ModuleTypeLib() { return tessel::module::TypeLibrary(); }

}  // namespace host
