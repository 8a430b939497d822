// `tessel register`, `tessel unregister` and `tessel typelib`: the module's
// self-registration and its type library, as a container's tools use them.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace host {

// Exit statuses of register and unregister: which step failed.
constexpr int ExitLoadFailed = 1;       // the module could not be loaded or has no entry point
constexpr int ExitTypeLibStepFailed = 3;  // SELFREG_E_TYPELIB (0x80040200)
constexpr int ExitClassStepFailed = 4;    // SELFREG_E_CLASS (0x80040201)

// The module file used when none is named: TESSEL.OCX beside the program.
std::string DefaultModulePath();

int RunRegisterCommand(const std::vector<std::string>& args, bool registering, std::ostream& out, std::ostream& err);
int RunTypeLibCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace host
