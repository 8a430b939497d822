// The four entry points of TESSEL.OCX, with C linkage, as containers look them
// up. Each runs inside the module's framework state (the functions it calls
// switch to it).
#include <dlfcn.h>

#include <filesystem>

#include "module/Registration.h"

namespace {

// The file this code was loaded from: the path the registry must name, however
// the container spelled it when it loaded the module.
void RegisterLoadedPath() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&RegisterLoadedPath), &info) == 0 || info.dli_fname == nullptr) return;
    std::error_code ec;
    const std::filesystem::path path = std::filesystem::absolute(info.dli_fname, ec);
    tessel::module::SetModulePath(ec ? std::string(info.dli_fname) : path.lexically_normal().string());
}

}  // namespace

extern "C" {

HRESULT DllRegisterServer() {
    RegisterLoadedPath();
    return tessel::module::RegisterServer();
}

HRESULT DllUnregisterServer() {
    RegisterLoadedPath();
    return tessel::module::UnregisterServer();
}

HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** object) {
    return tessel::module::GetClassObject(clsid, iid, object);
}

HRESULT DllCanUnloadNow() { return tessel::module::CanUnloadNow(); }

}  // extern "C"
