// Module services: the module object, class factories, the object and lock
// counts that decide when the module may be unloaded, and the module state.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/framework/CmdTarget.h"
#include "platform/framework/Guid.h"
#include "platform/framework/Registration.h"

// A class that factories can construct.
struct CRuntimeClass {
    const char* ClassName = "";
    CCmdTarget* (*CreateObject)() = nullptr;
};
// The runtime class of T, which must be default-constructible from CCmdTarget.
template <class T>
CRuntimeClass* RuntimeClassOf(const char* name) {
    static CRuntimeClass rc{name, []() -> CCmdTarget* { return new T(); }};
    return &rc;
}

// The module object: one per module, constructed as a global.
class COleControlModule {
public:
    explicit COleControlModule(LPCSTR appName = nullptr);
    virtual ~COleControlModule();
    // Registers the factories' classes for creation; TRUE on success.
    virtual BOOL InitInstance();
    virtual int ExitInstance();

    HINSTANCE m_hInstance;
    std::string m_pszAppName;
};
COleControlModule* AfxGetModule();
HINSTANCE AfxGetInstanceHandle();
HINSTANCE AfxGetResourceHandle();

// The framework's module state: entry points switch to their module's state on
// entry and back on return (AFX_MANAGE_STATE). With one module in the process
// it only tracks nesting.
struct AFX_MODULE_STATE {
    HINSTANCE Instance;
};
AFX_MODULE_STATE* AfxGetStaticModuleState();
AFX_MODULE_STATE* AfxGetModuleState();
class AFX_MAINTAIN_STATE {
public:
    explicit AFX_MAINTAIN_STATE(AFX_MODULE_STATE* state);
    ~AFX_MAINTAIN_STATE();
    AFX_MAINTAIN_STATE(const AFX_MAINTAIN_STATE&) = delete;
    AFX_MAINTAIN_STATE& operator=(const AFX_MAINTAIN_STATE&) = delete;

private:
    AFX_MODULE_STATE* Previous;
};
#define AFX_MANAGE_STATE(state) AFX_MAINTAIN_STATE afxManageState_(state)

// Objects alive and locks held. Every control and property page counts itself
// from construction to destruction; factories' LockServer counts locks.
void AfxOleLockApp();
void AfxOleUnlockApp();
long AfxGetObjectCount();
long AfxGetLockCount();

// A token of the module (or program) whose code evaluates it. A module exports
// nothing but its entry points, so each one keeps its own copy of this
// function's token; the platform itself never calls it. Factories remember the
// token of the module that made them, so that a module's DllGetClassObject and
// its registration see its own classes only, whatever else the process holds.
inline const void* AfxThisModuleToken() {
    static const char token = 0;
    return &token;
}

// A class factory. Each factory links itself into a global list while it lives.
class COleObjectFactory {
public:
    COleObjectFactory(REFCLSID clsid, CRuntimeClass* runtimeClass, BOOL multiInstance, LPCSTR progId,
                      const void* owner = AfxThisModuleToken());
    virtual ~COleObjectFactory();
    COleObjectFactory(const COleObjectFactory&) = delete;
    COleObjectFactory& operator=(const COleObjectFactory&) = delete;

    REFCLSID GetClassID() const { return Clsid; }
    LPCSTR GetProgID() const { return ProgId.empty() ? nullptr : ProgId.c_str(); }
    CRuntimeClass* GetRuntimeClass() const { return RuntimeClass; }

    // A new object of the class, owned by the caller; null when it has none.
    virtual std::unique_ptr<CCmdTarget> CreateObject();
    // IClassFactory::LockServer.
    HRESULT LockServer(BOOL lock);
    // Registers (TRUE) or unregisters the class; the base registers nothing.
    virtual BOOL UpdateRegistry(BOOL registering);

    // Runs UpdateRegistry of every factory of the calling module, in
    // construction order; FALSE as soon as one fails.
    static BOOL UpdateRegistryAll(BOOL registering, const void* owner = AfxThisModuleToken());
    // The factory of a class: of the given module, or of any (owner null).
    static COleObjectFactory* Find(REFCLSID clsid, const void* owner = nullptr);
    static COleObjectFactory* FindByProgId(const std::string& progId);
    static std::vector<COleObjectFactory*> All();

protected:
    CLSID Clsid;
    CRuntimeClass* RuntimeClass;
    BOOL MultiInstance;
    std::string ProgId;
    const void* Owner;
};

// IID_IClassFactory (or IID_IUnknown) for a class of the calling module:
// *object receives the COleObjectFactory*. CLASS_E_CLASSNOTAVAILABLE for a
// class the module lacks, E_NOINTERFACE for another interface, E_POINTER for a
// null out pointer.
HRESULT AfxDllGetClassObject(REFCLSID clsid, REFIID iid, void** object, const void* owner = AfxThisModuleToken());
// S_OK only while no object and no lock is alive, else S_FALSE.
HRESULT AfxDllCanUnloadNow();
