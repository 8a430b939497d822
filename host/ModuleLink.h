// The in-process module as this program links it: its class factories, its
// control class and its type library, reached the way a container reaches a
// module (through its exported entry points), so that the module's objects are
// linked in and constructed.
#pragma once

#include <memory>
#include <string>

#include "platform/framework/Guid.h"
#include "platform/framework/TypeLib.h"

namespace host {

// The module's DllGetClassObject.
HRESULT ModuleGetClassObject(const GUID& clsid, const GUID& iid, void** object);
// The class id of the module's control class.
const GUID& ModuleControlClsid();
// The module's type library; null when the module holds none.
std::shared_ptr<CTypeLib> ModuleTypeLib();

}  // namespace host
