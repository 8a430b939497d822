// The module: its one module object, the class factories of the control and of
// its property page, and the self-registration steps behind the exports.
#include <dlfcn.h>
#include <unistd.h>

#include "control/ClassIds.h"
#include "control/TesselCtrl.h"
#include "module/ModuleResources.h"
#include "module/PropPage.h"
#include "module/Registration.h"
#include "module/TypeLibrary.h"
#include "platform/framework/Module.h"
#include "platform/files/File.h"
#include "platform/framework/Registration.h"
#include "platform/framework/Registry.h"

namespace {

constexpr const char* ControlProgId = "TESSEL.TesselCtrl.1";
constexpr const char* PropPageProgId = "TESSEL.TesselPropPage.1";

class CTesselModule : public COleControlModule {
public:
    CTesselModule() : COleControlModule(nullptr) {
        // The texts, pictures and dialogs are plain data, there before any
        // object is made; the type library follows on first need. The
        // framework's tables outlive the module, so a module loaded again
        // finds them there already.
        tessel::module::EnsureDataResources();
    }
    BOOL InitInstance() override { return COleControlModule::InitInstance(); }
    int ExitInstance() override { return COleControlModule::ExitInstance(); }
};

class CTesselCtrlFactory : public COleObjectFactory {
public:
    CTesselCtrlFactory()
        : COleObjectFactory(CLSID_Tessel, RuntimeClassOf<CTesselCtrl>("CTesselCtrl"), FALSE, ControlProgId) {}

    BOOL UpdateRegistry(BOOL registering) override {
        if (!registering) return AfxOleUnregisterClass(CLSID_Tessel, ControlProgId);
        // Neither insertable nor apartment-threaded.
        const int regFlags = 0;
        return AfxOleRegisterControlClass(AfxGetInstanceHandle(), CLSID_Tessel, ControlProgId, IDS_TESSEL, IDB_TESSEL,
                                          regFlags, TesselMiscStatus, LIBID_TESSELLib, TesselLibMajorVersion,
                                          TesselLibMinorVersion);
    }
};

class CTesselPropPageFactory : public COleObjectFactory {
public:
    CTesselPropPageFactory()
        : COleObjectFactory(CLSID_TesselPropPage, RuntimeClassOf<CTesselPropPage>("CTesselPropPage"), FALSE,
                            PropPageProgId) {}

    BOOL UpdateRegistry(BOOL registering) override {
        if (!registering) return AfxOleUnregisterClass(CLSID_TesselPropPage, nullptr);
        return AfxOleRegisterPropertyPageClass(AfxGetInstanceHandle(), CLSID_TesselPropPage, IDS_TESSEL_PPG);
    }
};

// Constructed in this order, so the control's factory registers first.
CTesselModule TheModule;
CTesselCtrlFactory ControlFactory;
CTesselPropPageFactory PropPageFactory;

}  // namespace

namespace tessel::module {

namespace {

// Both steps change the registry file in one write: a failure, or a kill at any
// point, leaves either the old file or the one with both steps done.
HRESULT RunRegistrationSteps(BOOL registering) {
    CRegistrationBatch batch;
    const BOOL typeLibDone = registering
                                 ? AfxOleRegisterTypeLib(AfxGetInstanceHandle(), LIBID_TESSELLib, nullptr, nullptr)
                                 : AfxOleUnregisterTypeLib(LIBID_TESSELLib, 0, 0, 0);
    if (!typeLibDone) return SELFREG_E_TYPELIB;
    if (!COleObjectFactory::UpdateRegistryAll(registering)) return SELFREG_E_CLASS;
    // Nothing is written until here; a write that fails leaves no step done.
    return batch.Commit() ? S_OK : SELFREG_E_TYPELIB;
}

}  // namespace

HRESULT RegisterServer() {
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    EnsureModuleResources();
    return RunRegistrationSteps(TRUE);
}

HRESULT UnregisterServer() {
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    EnsureModuleResources();
    return RunRegistrationSteps(FALSE);
}

HRESULT GetClassObject(REFCLSID clsid, REFIID iid, void** object) {
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    EnsureModuleResources();
    return AfxDllGetClassObject(clsid, iid, object);
}

HRESULT CanUnloadNow() {
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    return AfxDllCanUnloadNow();
}

std::shared_ptr<CTypeLib> TypeLibrary() {
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    EnsureModuleResources();
    return TesselTypeLibrary();
}

std::string TypeLibOdl() { return TypeLibrary()->ToOdl(); }

void SetModulePath(const std::string& path) {
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    AfxSetModuleFileName(AfxGetInstanceHandle(), path);
}

namespace {

constexpr std::uint64_t MaxModuleBytes = std::uint64_t(1) << 30;

HRESULT CallModuleEntry(const std::string& path, const char* entryName, std::string* message) {
    // dlopen searches the library path for a name without a slash; a module
    // named here is a file.
    const std::string file = path.find('/') == std::string::npos ? "./" + path : path;
    // Only a regular file is handed to the loader: a FIFO would block it for
    // ever, and a directory or a device is no module.
    const platform::OpenedForReading opened = platform::OpenRegularFileForReading(file, MaxModuleBytes);
    if (!opened.Ok()) {
        if (message != nullptr) *message = "cannot load " + path + ": " + opened.Error;
        return MODULE_E_NOTLOADED;
    }
    ::close(opened.Descriptor);
    void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        if (message != nullptr) {
            const char* why = dlerror();
            *message = "cannot load " + path + ": " + (why != nullptr ? why : "unknown error");
        }
        return MODULE_E_NOTLOADED;
    }
    auto entry = reinterpret_cast<HRESULT (*)()>(dlsym(handle, entryName));
    HRESULT status = MODULE_E_NOENTRY;
    if (entry != nullptr) {
        status = entry();
        if (message != nullptr) message->clear();
    } else if (message != nullptr) {
        *message = path + " has no " + entryName;
    }
    dlclose(handle);
    if (FAILED(status) && message != nullptr && message->empty()) {
        // The module writes the same registry file; when this process cannot
        // read it either, that is why the steps failed.
        RegistryStore store(RegistryStore::DefaultPath());
        std::string why;
        if (!store.Load(&why)) *message = why;
    }
    return status;
}

}  // namespace

HRESULT RegisterModuleFile(const std::string& path, std::string* message) {
    return CallModuleEntry(path, "DllRegisterServer", message);
}

HRESULT UnregisterModuleFile(const std::string& path, std::string* message) {
    return CallModuleEntry(path, "DllUnregisterServer", message);
}

}  // namespace tessel::module
