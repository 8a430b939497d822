// `tessel run`: chooses the backend, sets up the session, runs the script and,
// headless, writes the screen when asked.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "host/CommandLine.h"
#include "host/Session.h"

namespace host {

// The backend a run uses: headless when asked, when no display is reachable,
// or when this build has no desktop backend (*note then says why).
BackendKind ChooseBackend(BackendChoice choice, bool displayReachable, std::string* note);
// Whether this build holds a desktop backend.
bool DesktopBackendBuilt();

// The subcommand (args without "run"). Returns the exit status.
int RunCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace host
