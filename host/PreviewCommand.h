// `tessel preview [--scale N] [--watch] SCRIPT.lua [ARGS...] --png SHEET.png`:
// a contact sheet of a toolbar's whole design on one page. The script runs
// as under tessel check (headless, no handler runs); the sheet then shows each
// form in turn and, for each button, every frame its strip holds (rest,
// hover, pressed, the on looks, the mask, the disabled frame) under its name,
// with its attribute text, label, tooltip and radio groups, and check's
// findings at the bottom. The same script and art give the same sheet, byte
// for byte. --watch shows the sheet in a desktop window and draws it again
// each time the script or its art changes.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace host {

// The subcommand (args without "preview"): 0 when the sheet was written (also
// with findings on it), 1 when the script failed or the sheet could not be
// written, 2 on a bad command line or a script that cannot be read.
int RunPreviewCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
const char* PreviewHelpText();

}  // namespace host
