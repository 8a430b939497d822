// `tessel run`: chooses the backend, sets up the session, runs the script and,
// headless, writes the screen when asked.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "host/CommandLine.h"

namespace host {

enum class BackendKind { Headless, Desktop };

// Whether a desktop could be reached (a display named in the environment).
bool DisplayReachable();
// The backend a run asks for: headless when asked or when no display is
// reachable. (A desktop that then cannot start falls back to headless.)
BackendKind ChooseBackend(BackendChoice choice, bool displayReachable, std::string* note);

// The subcommand (args without "run"). Returns the exit status.
int RunCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace host
