// The tessel program: runs toolbar scripts, packs bundles, registers the module.
#include <iostream>
#include <string>
#include <vector>

#include "host/BundleTool.h"
#include "host/CheckCommand.h"
#include "host/CommandLine.h"
#include "host/ModuleCommands.h"
#include "host/PreviewCommand.h"
#include "host/Run.h"
#include "host/StripTool.h"
#include "include/tessel/tessel.hpp"

// Matches the first argument exactly, case included, against the command names; the chosen
// command's return value becomes the exit code.
int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    // Must precede front(), which is undefined on an empty vector.
    if (args.empty()) {
        std::cerr << "tessel: needs a command (see tessel --help)\n";
        return 2;
    }
    const std::string command = args.front();
    // Drops the command's own name: "tessel strip a.png" passes on {"a.png"}, and "tessel strip"
    // alone an empty list.
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    // Looked for only in first place, so "tessel strip --help" hands "--help" to the strip command
    // instead.
    if (command == "--help" || command == "-h" || command == "help") {
        std::cout << host::MainHelpText();
        return 0;
    }
    if (command == "--version") {
        std::cout << "tessel " << TESSEL_VERSION_STRING << "\n";
        return 0;
    }
    if (command == "check") return host::RunCheckCommand(rest, std::cout, std::cerr);
    if (command == "preview") return host::RunPreviewCommand(rest, std::cout, std::cerr);
    if (command == "strip") return host::RunStripCommand(rest, std::cout, std::cerr);
    if (command == "run") return host::RunCommand(rest, std::cout, std::cerr);
    if (command == "bundle") return host::RunBundleCommand(rest, std::cout, std::cerr);
    // Shares one function with unregister; only the flag tells them apart.
    if (command == "register") return host::RunRegisterCommand(rest, true, std::cout, std::cerr);
    if (command == "unregister") return host::RunRegisterCommand(rest, false, std::cout, std::cerr);
    if (command == "typelib") return host::RunTypeLibCommand(rest, std::cout, std::cerr);
    // Reached when no name matched; exits with 2, like a missing command.
    std::cerr << "tessel: unknown command '" << command << "' (see tessel --help)\n";
    return 2;
}
