/*
 * Keeps the process-wide records a control module needs: the current module object and state, the
 * live class factories, and the counts of objects and locks. Factories join the list when
 * constructed and leave it when destroyed; class lookup, registration and AfxDllGetClassObject
 * walk that list, and an owner token can narrow the walk to one module's factories. The two counts
 * meet in AfxDllCanUnloadNow, which agrees to unloading only when both are zero.
 */
#include "platform/framework/Module.h"

#include <algorithm>
#include <cctype>

namespace {

COleControlModule* TheModule = nullptr;
long ObjectCount = 0;
long LockCount = 0;

AFX_MODULE_STATE StaticState{HINSTANCE(1)};
AFX_MODULE_STATE* CurrentState = &StaticState;

// A function-local static is built on first use, so factories that are globals in other source
// files can register before this file's own globals are set up.
std::vector<COleObjectFactory*>& Factories() {
    static std::vector<COleObjectFactory*> list;
    return list;
}

}  // namespace

COleControlModule::COleControlModule(LPCSTR appName)
    : m_hInstance(StaticState.Instance), m_pszAppName(appName != nullptr ? appName : "") {
    TheModule = this;
}

COleControlModule::~COleControlModule() {
    // A newer module object may have taken the slot, so only the current one clears it.
    if (TheModule == this) TheModule = nullptr;
}

BOOL COleControlModule::InitInstance() { return TRUE; }
int COleControlModule::ExitInstance() { return 0; }

COleControlModule* AfxGetModule() { return TheModule; }
HINSTANCE AfxGetInstanceHandle() { return CurrentState->Instance; }
HINSTANCE AfxGetResourceHandle() { return CurrentState->Instance; }

AFX_MODULE_STATE* AfxGetStaticModuleState() { return &StaticState; }
AFX_MODULE_STATE* AfxGetModuleState() { return CurrentState; }

AFX_MAINTAIN_STATE::AFX_MAINTAIN_STATE(AFX_MODULE_STATE* state) : Previous(CurrentState) {
    // A null state leaves the current one in force, and the destructor restores the saved pointer
    // either way. Guards must end in reverse order of creation, as nested scopes do.
    if (state != nullptr) CurrentState = state;
}

AFX_MAINTAIN_STATE::~AFX_MAINTAIN_STATE() { CurrentState = Previous; }

void AfxOleLockApp() { ++ObjectCount; }
void AfxOleUnlockApp() {
    if (ObjectCount > 0) --ObjectCount;
}
long AfxGetObjectCount() { return ObjectCount; }
long AfxGetLockCount() { return LockCount; }

COleObjectFactory::COleObjectFactory(REFCLSID clsid, CRuntimeClass* runtimeClass, BOOL multiInstance, LPCSTR progId,
                                     const void* owner)
    : Clsid(clsid), RuntimeClass(runtimeClass), MultiInstance(multiInstance), ProgId(progId != nullptr ? progId : ""),
      Owner(owner) {
    Factories().push_back(this);
}

COleObjectFactory::~COleObjectFactory() { std::erase(Factories(), this); }

std::unique_ptr<CCmdTarget> COleObjectFactory::CreateObject() {
    if (RuntimeClass == nullptr || RuntimeClass->CreateObject == nullptr) return nullptr;
    return std::unique_ptr<CCmdTarget>(RuntimeClass->CreateObject());
}

HRESULT COleObjectFactory::LockServer(BOOL lock) {
    if (lock) {
        ++LockCount;
    } else if (LockCount > 0) {
        --LockCount;
    }
    return S_OK;
}

BOOL COleObjectFactory::UpdateRegistry(BOOL) { return TRUE; }

BOOL COleObjectFactory::UpdateRegistryAll(BOOL registering, const void* owner) {
    // The loop runs over a copy, so an UpdateRegistry override that constructs another factory
    // doesn't invalidate the iteration.
    const std::vector<COleObjectFactory*> list = Factories();
    for (COleObjectFactory* factory : list) {
        if (factory->Owner != owner) continue;
        if (!factory->UpdateRegistry(registering)) return FALSE;
    }
    return TRUE;
}

COleObjectFactory* COleObjectFactory::Find(REFCLSID clsid, const void* owner) {
    for (COleObjectFactory* factory : Factories()) {
        if (factory->Clsid == clsid && (owner == nullptr || factory->Owner == owner)) return factory;
    }
    return nullptr;
}

COleObjectFactory* COleObjectFactory::FindByProgId(const std::string& progId) {
    for (COleObjectFactory* factory : Factories()) {
        // Factories without a program id never match, and comparing lengths first keeps the
        // indexing below in range.
        if (!factory->ProgId.empty() && factory->ProgId.size() == progId.size()) {
            bool same = true;
            for (std::size_t i = 0; i < progId.size() && same; ++i) {
                // The casts keep characters above 127 from reaching tolower as negative values,
                // which it doesn't accept.
                same = std::tolower((unsigned char)progId[i]) == std::tolower((unsigned char)factory->ProgId[i]);
            }
            if (same) return factory;
        }
    }
    return nullptr;
}

std::vector<COleObjectFactory*> COleObjectFactory::All() { return Factories(); }

HRESULT AfxDllGetClassObject(REFCLSID clsid, REFIID iid, void** object, const void* owner) {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    COleObjectFactory* factory = COleObjectFactory::Find(clsid, owner);
    if (factory == nullptr) return CLASS_E_CLASSNOTAVAILABLE;
    if (!(iid == IID_IClassFactory) && !(iid == IID_IUnknown)) return E_NOINTERFACE;
    *object = factory;
    return S_OK;
}

HRESULT AfxDllCanUnloadNow() { return ObjectCount == 0 && LockCount == 0 ? S_OK : S_FALSE; }
