#include "host/ModuleCommands.h"

#include <cstdio>
#include <filesystem>
#include <ostream>

#include "host/ModuleLink.h"
#include "module/Registration.h"
#include "platform/framework/Registry.h"
#include "platform/windef.h"

namespace host {

namespace {

std::string Hex(HRESULT code) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", unsigned(code));
    return text;
}

}  // namespace

std::string DefaultModulePath() {
    std::error_code ec;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return "TESSEL.OCX";
    return (self.parent_path() / "TESSEL.OCX").string();
}

int RunRegisterCommand(const std::vector<std::string>& args, bool registering, std::ostream& out, std::ostream& err) {
    const char* command = registering ? "register" : "unregister";
    if (args.size() > 1 || (!args.empty() && (args[0] == "--help" || args[0] == "-h"))) {
        (args.size() > 1 ? err : out) << "usage: tessel " << command << " [MODULE]   (default: "
                                      << DefaultModulePath() << ")\n";
        return args.size() > 1 ? 2 : 0;
    }
    const std::string path = args.empty() ? DefaultModulePath() : args[0];
    // The module is loaded as a container loads it and its own entry point
    // runs, so the registry names the file that was loaded.
    std::string message;
    const HRESULT hr = registering ? tessel::module::RegisterModuleFile(path, &message)
                                   : tessel::module::UnregisterModuleFile(path, &message);
    if (SUCCEEDED(hr)) {
        out << (registering ? "registered " : "unregistered ") << path << " in " << RegistryStore::DefaultPath() << "\n";
        return 0;
    }
    switch (hr) {
    case tessel::module::SELFREG_E_TYPELIB:
        err << "tessel " << command << ": the type library step failed (" << Hex(hr) << ")\n";
        return ExitTypeLibStepFailed;
    case tessel::module::SELFREG_E_CLASS:
        err << "tessel " << command << ": the class step failed (" << Hex(hr) << ")\n";
        return ExitClassStepFailed;
    default:
        err << "tessel " << command << ": " << (message.empty() ? "failed" : message) << " (" << Hex(hr) << ")\n";
        return ExitLoadFailed;
    }
}

int RunTypeLibCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (!args.empty()) {
        if (args[0] == "--help" || args[0] == "-h") {
            out << "usage: tessel typelib   prints the module's type library as ODL\n";
            return 0;
        }
        err << "tessel typelib: takes no arguments\n";
        return 2;
    }
    std::shared_ptr<CTypeLib> library = ModuleTypeLib();
    if (!library) {
        err << "tessel typelib: the module holds no type library\n";
        return 1;
    }
    out << library->ToOdl();
    return 0;
}

}  // namespace host
