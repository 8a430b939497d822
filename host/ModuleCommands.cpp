/*
 * Runs the register, unregister and typelib commands of the tessel program. Each one checks its
 * arguments, calls the tessel API, writes results to one stream and complaints to the other, and
 * returns the exit code. Exceptions from the API and failed result codes both end as a message and
 * a code that tells the failure.
 */
#include "host/ModuleCommands.h"

#include <cstdio>
#include <filesystem>
#include <ostream>

#include "platform/framework/Registration.h"
#include "platform/framework/Registry.h"
#include "tessel/tessel.hpp"

namespace host {

namespace {

// The registry file registration writes: $TESSEL_REGISTRY, else the user's.
std::string RegistryPath() { return RegistryStore::DefaultPath(); }

std::string Hex(std::int32_t code) {
    char text[16];
    // The cast shows the bit pattern: -2147220992 prints as 0x80040200, ten characters and a
    // terminator in a buffer of 16.
    std::snprintf(text, sizeof text, "0x%08X", unsigned(code));
    return text;
}

}  // namespace

std::string DefaultModulePath() { return tessel::DefaultModulePath(); }

int RunRegisterCommand(const std::vector<std::string>& args, bool registering, std::ostream& out, std::ostream& err) {
    const char* command = registering ? "register" : "unregister";
    // The count is tested first, so "--help x" is a usage error with code 2, while --help alone
    // prints to out and returns 0.
    if (args.size() > 1 || (!args.empty() && (args[0] == "--help" || args[0] == "-h"))) {
        (args.size() > 1 ? err : out) << "usage: tessel " << command << " [MODULE]   (default: "
                                      << DefaultModulePath() << ")\n";
        return args.size() > 1 ? 2 : 0;
    }
    const std::string path = args.empty() ? DefaultModulePath() : args[0];
    // The module is loaded as a container loads it and its own entry point
    // runs, so the registry names the file that was loaded.
    std::int32_t hr = 0;
    try {
        hr = tessel::RegisterModule(path, registering);
    } catch (const tessel::Error& e) {
        err << "tessel " << command << ": " << e.what() << "\n";
        return ExitLoadFailed;
    }
    // A code from 0 up is success, not just 0 itself; failures have the top bit set and so are
    // negative.
    if (hr >= 0) {
        out << (registering ? "registered " : "unregistered ") << path << " in " << RegistryPath() << "\n";
        return 0;
    }
    // A registry that cannot be used says why, naming its file and line.
    const std::string why = AfxGetLastRegistrationError();
    const std::string reason = why.empty() ? "" : ": " + why;
    // Compared as unsigned because the constant lies above the largest std::int32_t, while hr
    // holds the same bits as a negative number.
    if (std::uint32_t(hr) == 0x80040200u) {
        err << "tessel " << command << ": the type library step failed (" << Hex(hr) << ")" << reason << "\n";
        return ExitTypeLibStepFailed;
    }
    if (std::uint32_t(hr) == 0x80040201u) {
        err << "tessel " << command << ": the class step failed (" << Hex(hr) << ")" << reason << "\n";
        return ExitClassStepFailed;
    }
    err << "tessel " << command << ": failed (" << Hex(hr) << ")\n";
    return ExitLoadFailed;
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
    try {
        // If the call throws, nothing has been written to out yet.
        out << tessel::TypeLibraryOdl(DefaultModulePath());
    } catch (const tessel::Error& e) {
        err << "tessel typelib: " << e.what() << "\n";
        return 1;
    }
    return 0;
}

}  // namespace host
