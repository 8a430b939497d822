// In-process modules as a container holds them: a module file is loaded with
// dlopen once per process, its exported entry points are looked up, and it is
// kept while objects made by its factories live. When the last one goes, the
// module is asked DllCanUnloadNow and unloaded when it answers S_OK; a later
// request loads it again.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/framework/Guid.h"
#include "platform/framework/TypeLib.h"

namespace embed {

struct LoadedModule;

// A hold on a loaded module, given to each object made from it. Dropping the
// last hold offers the module its unload.
class ModuleHold {
public:
    ModuleHold() = default;
    explicit ModuleHold(std::shared_ptr<LoadedModule> module);
    ~ModuleHold();
    ModuleHold(ModuleHold&&) noexcept = default;
    ModuleHold& operator=(ModuleHold&&) noexcept;
    ModuleHold(const ModuleHold&) = delete;
    ModuleHold& operator=(const ModuleHold&) = delete;

    explicit operator bool() const { return Module != nullptr; }
    // The module's DllGetClassObject.
    HRESULT GetClassObject(REFCLSID clsid, REFIID iid, void** object) const;
    // The type library the module holds as its resource; null when none.
    std::shared_ptr<CTypeLib> TypeLibrary() const;
    // The first control class its type library describes (read once).
    std::optional<GUID> ControlClass() const;
    const std::string& Path() const;
    // An exported entry point of the module by name; null when it has none.
    void* EntryPoint(const char* name) const;
    void Release();

private:
    std::shared_ptr<LoadedModule> Module;
};

// The module file at path, loaded if it is not yet. Empty with a sentence in
// *error for a file that is missing, not a regular file, not a module (dlopen
// refuses it) or lacks DllGetClassObject or DllCanUnloadNow.
ModuleHold AcquireModule(const std::string& path, std::string* error);
// The module file the registry names for a class (InprocServer32), or "" with
// a sentence in *error.
std::string ModuleOfClass(const GUID& clsid, std::string* error);
// Whether a module file is loaded in this process now (tests, diagnostics).
bool ModuleLoaded(const std::string& path);
// The default module: TESSEL.OCX beside this library (the build tree) or in
// tessel/ beside it (the install tree's lib/tessel/).
std::string DefaultModulePath();

}  // namespace embed
