#include "embed/ModuleLoader.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>

#include "platform/files/FileStamp.h"
#include "platform/framework/Registry.h"
#include "platform/framework/Resources.h"

namespace embed {

struct LoadedModule {
    std::string Path;
    platform::FileStamp Stamp;  // of the file when it was loaded
    std::string Requested;  // the spelling it was first asked for by
    std::optional<GUID> ControlClass;  // the first control class of its type library, once read
    void* Handle = nullptr;
    HRESULT (*GetClassObject)(REFCLSID, REFIID, void**) = nullptr;
    HRESULT (*CanUnloadNow)() = nullptr;
    long Holds = 0;
};

namespace {

using Table = std::map<std::string, std::shared_ptr<LoadedModule>>;
Table& Loaded() {
    static Table table;
    return table;
}

// The spelling under which a module is known: absolute and normal, links
// resolved, so that two spellings of one file load it once.
std::string CanonicalPath(const std::string& path) {
    std::error_code ec;
    std::filesystem::path canonical = std::filesystem::weakly_canonical(std::filesystem::absolute(path, ec), ec);
    return ec ? path : canonical.string();
}

void OfferUnload(const std::shared_ptr<LoadedModule>& module) {
    if (module->Holds > 0 || module->Handle == nullptr) return;
    if (module->CanUnloadNow != nullptr && module->CanUnloadNow() != S_OK) return;
    Loaded().erase(module->Path);
    dlclose(module->Handle);
    module->Handle = nullptr;
    module->GetClassObject = nullptr;
    module->CanUnloadNow = nullptr;
}

// TESSEL.OCX beside this library (the build tree), else in tessel/ beside it
// (the install tree's lib/tessel/).
std::string FindDefaultModule() {
    Dl_info info{};
    std::filesystem::path here;
    if (dladdr(reinterpret_cast<void*>(&embed::DefaultModulePath), &info) != 0 && info.dli_fname != nullptr) {
        std::error_code ec;
        here = std::filesystem::canonical(info.dli_fname, ec).parent_path();
    }
    for (const std::filesystem::path& candidate : {here / "TESSEL.OCX", here / "tessel" / "TESSEL.OCX"}) {
        std::error_code ec;
        if (std::filesystem::is_regular_file(candidate, ec)) return candidate.string();
    }
    return (here / "TESSEL.OCX").string();
}

}  // namespace

ModuleHold::ModuleHold(std::shared_ptr<LoadedModule> module) : Module(std::move(module)) {
    if (Module) ++Module->Holds;
}

ModuleHold::~ModuleHold() { Release(); }

ModuleHold& ModuleHold::operator=(ModuleHold&& other) noexcept {
    if (this != &other) {
        Release();
        Module = std::move(other.Module);
    }
    return *this;
}

void ModuleHold::Release() {
    if (!Module) return;
    std::shared_ptr<LoadedModule> module = std::move(Module);
    Module.reset();
    if (--module->Holds == 0) OfferUnload(module);
}

HRESULT ModuleHold::GetClassObject(REFCLSID clsid, REFIID iid, void** object) const {
    if (!Module || Module->GetClassObject == nullptr) return E_FAIL;
    return Module->GetClassObject(clsid, iid, object);
}

std::shared_ptr<CTypeLib> ModuleHold::TypeLibrary() const {
    if (!Module || Module->GetClassObject == nullptr) return nullptr;
    // Any request to the module sets up its resources; the type library is
    // resource 1.
    void* unused = nullptr;
    Module->GetClassObject(GUID{}, IID_IClassFactory, &unused);
    return AfxFindTypeLibResource(1);
}

namespace {

// The control class each module file names, by the file's stamp: a module is
// unloaded with its last control and loaded again with the next, and its type
// library is not read again for that while the file stays the same.
struct KnownClass {
    platform::FileStamp Stamp;
    GUID Clsid;
};
std::map<std::string, KnownClass>& KnownClasses() {
    static std::map<std::string, KnownClass> known;
    return known;
}

}  // namespace

std::optional<GUID> ModuleHold::ControlClass() const {
    if (!Module) return std::nullopt;
    if (!Module->ControlClass) {
        const auto known = KnownClasses().find(Module->Path);
        if (known != KnownClasses().end() && known->second.Stamp == Module->Stamp)
            Module->ControlClass = known->second.Clsid;
    }
    if (!Module->ControlClass) {
        if (std::shared_ptr<CTypeLib> library = TypeLibrary()) {
            for (const TypeLibCoClass& coclass : library->CoClasses) {
                if (coclass.Control) {
                    Module->ControlClass = coclass.Clsid;
                    KnownClasses()[Module->Path] = KnownClass{Module->Stamp, coclass.Clsid};
                    break;
                }
            }
        }
    }
    return Module->ControlClass;
}

void* ModuleHold::EntryPoint(const char* name) const {
    return Module && Module->Handle != nullptr ? dlsym(Module->Handle, name) : nullptr;
}

const std::string& ModuleHold::Path() const {
    static const std::string none;
    return Module ? Module->Path : none;
}

ModuleHold AcquireModule(const std::string& path, std::string* error) {
    // A module asked for again by the same spelling is found without touching
    // the file system.
    for (const auto& [key, module] : Loaded())
        if (module->Requested == path) return ModuleHold(module);
    const std::string key = CanonicalPath(path);
    if (auto found = Loaded().find(key); found != Loaded().end()) return ModuleHold(found->second);

    // dlopen would block on a FIFO and search the library path for a bare
    // name: only a regular file, named as a file, is handed to it.
    struct stat info {};
    if (::stat(key.c_str(), &info) != 0) {
        *error = "no module file " + path + ": " + std::strerror(errno);
        return {};
    }
    if (!S_ISREG(info.st_mode)) {
        *error = "the module " + path + " is not a regular file";
        return {};
    }
    void* handle = dlopen(key.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* why = dlerror();
        *error = "cannot load the module " + path + ": " + (why != nullptr ? why : "not a shared object");
        return {};
    }
    auto module = std::make_shared<LoadedModule>();
    module->Path = key;
    module->Stamp = platform::StampOf(info);
    module->Requested = path;
    module->Handle = handle;
    module->GetClassObject = reinterpret_cast<HRESULT (*)(REFCLSID, REFIID, void**)>(dlsym(handle, "DllGetClassObject"));
    module->CanUnloadNow = reinterpret_cast<HRESULT (*)()>(dlsym(handle, "DllCanUnloadNow"));
    const char* missing = module->GetClassObject == nullptr ? "DllGetClassObject"
                          : module->CanUnloadNow == nullptr ? "DllCanUnloadNow"
                                                            : nullptr;
    if (missing != nullptr) {
        dlclose(handle);
        *error = path + " is not a module: it has no " + missing;
        return {};
    }
    Loaded()[key] = module;
    return ModuleHold(module);
}

std::string ModuleOfClass(const GUID& clsid, std::string* error) {
    RegistryStore registry(RegistryStore::DefaultPath());
    std::string why;
    if (!registry.Load(&why)) {
        *error = "cannot read the registry " + RegistryStore::DefaultPath() + (why.empty() ? "" : ": " + why);
        return {};
    }
    const std::string key = "CLSID\\" + clsid.ToString() + "\\InprocServer32";
    std::optional<std::string> path = registry.GetValue(key);
    if (!path || path->empty()) {
        *error = "the registry names no module for class " + clsid.ToString() + " (" + key + ")";
        return {};
    }
    return *path;
}

bool ModuleLoaded(const std::string& path) { return Loaded().count(CanonicalPath(path)) != 0; }

std::string DefaultModulePath() {
    // Where this library lies does not change while it is loaded.
    static const std::string path = FindDefaultModule();
    return path;
}


}  // namespace embed
