// `tessel check [--strict] SCRIPT.lua [ARGS...]`: runs a toolbar script
// headless with a host that records what it asks of its controls, without
// running any of its event handlers, and lists what a toolbar author wants to
// know, one line each, led by the script's file and line as given on the
// command line ("editor.lua:12: error: ..."):
//   - errors: attribute texts that the control reads otherwise than the author
//     meant (semicolons for commas, fields swapped, "x=6"), bitmap names that
//     select the CustomBitmap picture by mistake ("play", "new.png"), a bitmap
//     that no source serves, an unknown type code, a strip whose height is not
//     a whole number of the type's frames, AddButton before any StartForm, a
//     StartForm or AddButton of a name already taken, OpenForm of no form, a
//     label text holding some of the label's sixteen fields, a label or radio
//     group set while its form is open, radio groups naming no button or one
//     member, written with commas, without a toggle member, or mixing toggles
//     with plain buttons, buttons outside their control or overlapping
//     another, a script stopped at the limits of time or memory;
//   - warnings: calls done otherwise under check (each refusal of the
//     sandbox, os.exit), and SetButtonOn of a radio member or a toggle whose
//     form is not open (drawn off, yet it counts as on);
//   - notes, which a correct toolbar may have: a label larger than its button,
//     a button with neither label nor tooltip, a bundle entry no button uses.
// The script runs confined (host/CheckSandbox.h): no command, no file
// written, no code loaded from outside, and within limits of time and memory.
// The bundle, BitmapPath and the wallpaper are followed in the order the
// script sets them, as the control follows them.
#pragma once

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "host/CheckFinding.h"
#include "host/CheckSandbox.h"
#include "host/ScriptHost.h"

namespace host {


// One checked run: the script ran headless through the recorder, and the rules
// read what it left. The host and the interpreter stay alive, so that the
// preview can read the records (the global __tessel_check) and the controls.
class CheckSession {
public:
    // Runs the script (path as given, its arguments) confined (CheckSandbox)
    // and under the limits, then the rules. scale is the host's scale (0: 1).
    CheckSession(const std::string& scriptPath, const std::vector<std::string>& args, int scale = 0,
                 const CheckLimits& limits = CheckLimits());
    ~CheckSession();
    CheckSession(const CheckSession&) = delete;
    CheckSession& operator=(const CheckSession&) = delete;

    // Empty when the script ran to its end; else its error with file and line.
    const std::string& Failure() const { return FailureText; }
    // Sorted by line, errors and notes mixed.
    const std::vector<CheckFinding>& Findings() const { return Found; }
    // "file:line: error: text" or "file:line: note: text".
    static std::string Format(const CheckFinding& finding);

    lua_State* State() const { return Script->State(); }
    // The files the controls opened (strips, wallpapers, bundles), as they
    // resolved on disk: what a watcher watches.
    const std::vector<std::string>& OpenedFiles() const { return Opened; }

private:
    std::unique_ptr<tessel::Host> Api;
    // Before Script: the sandbox's allocator serves the interpreter until
    // the ScriptHost closes it.
    std::unique_ptr<CheckSandbox> Sandbox;
    std::unique_ptr<ScriptHost> Script;
    std::string FailureText;
    std::vector<CheckFinding> Found;
    std::vector<std::string> Opened;
};

// The subcommand (args without "check"): 0 when no error was found, 1 with
// errors (with any finding under --strict) or when the script failed, 2 on a
// bad command line or a script that cannot be read.
int RunCheckCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
const char* CheckHelpText();

// Whether a script file can be read; else *message says why.
bool ScriptReadable(const std::string& path, std::string* message);

}  // namespace host
