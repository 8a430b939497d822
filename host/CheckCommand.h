// `tessel check SCRIPT.lua [ARGS...]`: runs a toolbar script headless with a
// host that records what it asks of its controls, and lists what a toolbar
// author wants to know, one line each, led by the button's name:
//   - a bitmap that no source serves (the bundle, a file; names left to a
//     module's resources are not judged),
//   - an unknown type code,
//   - a strip whose height is not a whole number of the type's frames,
//   - a button outside its control or overlapping another of its form,
//   - a label wider or taller than its button,
//   - a radio group with a single member,
//   - a bundle entry that no button or wallpaper uses.
// The controls behave exactly as under `tessel run`.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace host {

// The subcommand (args without "check"): 0 when clean, 1 with findings or when
// the script fails, 2 on a bad command line.
int RunCheckCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
const char* CheckHelpText();

}  // namespace host
