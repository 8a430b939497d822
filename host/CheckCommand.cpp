// tessel check: the author's script runs against live controls seen through a
// recording proxy (host/CheckScripts.cpp); the rules then read the records,
// the bitmaps and the bundles the controls were given, and measure labels with
// the fonts the control would use.
#include "host/CheckCommand.h"

#include <lua.hpp>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>

#include "host/CheckScripts.h"
#include "host/ScriptFile.h"
#include "include/tessel/tessel.hpp"
#include "platform/files/File.h"
#include "platform/wingdi.h"

namespace host {

namespace {

// Every argument is read before a C++ object is made: a Lua error for a bad
// one would skip its destructor.
int Resolve(lua_State* L) {
    const char* path = luaL_checkstring(L, 1);
    // The path goes through the same platform translation as any caller of TranslatePath, and is
    // pushed with its explicit length, so the Lua string holds exactly the translated bytes.
    const std::string resolved = platform::TranslatePath(path);
    lua_pushlstring(L, resolved.data(), resolved.size());
    return 1;
}

// The face a label's font value draws in, as the control picks it.
const char* LabelFace(lua_Integer value) {
    // The index is the font value itself, 0 to 14, so the order and the number of entries must
    // stay in step with the range test below.
    static const char* const faces[] = {"None",    "Arial",  "Courier New", "Courier New", "Arial",
                                        "Marlett", "Arial",  "Arial",       "Arial",       "Arial",
                                        "Symbol",  "Arial",  "Courier New", "Times New Roman", "Wingdings"};
    // Only the low 16 bits count, read as signed: 65549 (0x1000D) becomes 13 and gives Times New
    // Roman, while 65535 becomes -1 and falls back to Arial, as 15 and above do.
    const int v = std::int16_t(value & 0xFFFF);
    return v >= 0 && v <= 14 ? faces[v] : "Arial";
}

// text_extent(text, font, size, bold, italic) -> width, height in pixels.
int TextExtent(lua_State* L) {
    std::size_t length = 0;
    const char* text = luaL_checklstring(L, 1, &length);
    const lua_Integer face = luaL_checkinteger(L, 2);
    const lua_Integer heightPx = luaL_checkinteger(L, 3);
    // Bold and italic are read as integers, so the caller passes 0 or 1; a Lua boolean would raise
    // an argument error here.
    const bool bold = luaL_checkinteger(L, 4) != 0;
    const bool italic = luaL_checkinteger(L, 5) != 0;
    const HDC dc = CreateCompatibleDC(nullptr);
    // A negative height asks GDI for the character height, without the internal leading; a
    // positive one would select by cell height and measure labels differently. 700 and 400 are the
    // bold and normal weights.
    const HFONT font = CreateFontA(-int(heightPx), 0, 0, 0, bold ? 700 : 400, DWORD(italic), 0, 0, 0, 0, 0, 0, 0,
                                   LabelFace(face));
    // Stays 0 by 0 when the device context or the font could not be made, and that is then what
    // the caller gets.
    SIZE size{0, 0};
    if (dc != nullptr && font != nullptr) {
        const HGDIOBJ old = SelectObject(dc, font);
        GetTextExtentPointA(dc, text, int(length), &size);
        // The old font goes back in first, because GDI must not be asked to delete a font that is
        // still selected into a device context.
        SelectObject(dc, old);
    }
    if (font != nullptr) DeleteObject(font);
    if (dc != nullptr) DeleteDC(dc);
    lua_pushinteger(L, size.cx);
    lua_pushinteger(L, size.cy);
    return 2;
}

// report(kind, where, text)
int Report(lua_State* L) {
    // The upvalue is the address of the session's Found, bound in the CheckSession constructor.
    // Lua does not own it, so the closure may run only while that session is alive and in place.
    auto* findings = static_cast<std::vector<CheckFinding>*>(lua_touserdata(L, lua_upvalueindex(1)));
    const char* kind = luaL_checkstring(L, 1);
    const char* where = luaL_checkstring(L, 2);
    const char* text = luaL_checkstring(L, 3);
    // Any word other than "error" and "warning" becomes a note, a misspelt one included.
    const FindingKind k = std::strcmp(kind, "error") == 0     ? FindingKind::Error
                          : std::strcmp(kind, "warning") == 0 ? FindingKind::Warning
                                                              : FindingKind::Note;
    findings->push_back(CheckFinding{k, where, text});
    return 0;
}

// The line number of "file:line", 0 when it has none.
long LineOf(const std::string& where) {
    // The search runs from the end because a path may hold a colon of its own:
    // "C:\bars\main.lua:12" gives 12. Text without digits after its last colon gives 0, since
    // strtol converts nothing.
    const std::size_t colon = where.rfind(':');
    if (colon == std::string::npos) return 0;
    return std::strtol(where.c_str() + colon + 1, nullptr, 10);
}

}  // namespace

// Sets message only when it returns false. The type of the file is tested before it is opened,
// since opening a pipe could wait for a writer; the error_code overload makes a failed lookup a
// plain false instead of an exception.
bool ScriptReadable(const std::string& path, std::string* message) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        *message = "no such script: " + path;
        return false;
    }
    std::ifstream probe(path);
    if (!probe) {
        *message = "cannot read the script " + path;
        return false;
    }
    return true;
}

// Does the whole check while constructing: the recorder chunk is loaded first, then the author's
// script runs against it, then the rules read what was recorded. Results are left in Found and
// FailureText for the caller to read afterwards.
CheckSession::CheckSession(const std::string& scriptPath, const std::vector<std::string>& args, int scale,
                           const CheckLimits& limits) {
    tessel::HostOptions settings;
    settings.Headless = true;
    settings.Scale = scale;
    Api = std::make_unique<tessel::Host>(settings);
    Script = std::make_unique<ScriptHost>(*Api);
    // The sandbox gets the same list that Report appends to, so its findings and those of the
    // rules end up together and are sorted together.
    Sandbox = std::make_unique<CheckSandbox>(*Script, scriptPath, limits, &Found);
    lua_State* L = Script->State();
    lua_register(L, "__tessel_check_resolve", Resolve);
    lua_register(L, "__tessel_check_text", TextExtent);
    lua_pushlightuserdata(L, &Found);
    lua_pushcclosure(L, Report, 1);
    lua_setglobal(L, "__tessel_check_report");
    std::string message;
    RunOutcome outcome = Script->RunString(CheckRecorder, "=tessel check", &message);
    // Without the recorder there would be nothing for the rules to read, so the author's script is
    // not even started.
    if (outcome == RunOutcome::Failed) {
        FailureText = "tessel check: " + message;
        return;
    }
    // The recorder must have left an indexable value in this global: setting a field on nil would
    // raise a Lua error outside any protected call. lua_setfield takes the string off the stack
    // and the pop removes the table, which leaves the stack balanced.
    lua_getglobal(L, "__tessel_check");
    lua_pushstring(L, scriptPath.c_str());
    lua_setfield(L, -2, "script");
    lua_pop(L, 1);
    Sandbox->Arm();
    outcome = Script->RunFile(scriptPath, args, &message);
    Sandbox->Settle();
    // A stop of the sandbox (the limits, os.exit) is a finding already.
    if (outcome == RunOutcome::Failed && !Sandbox->Stopped()) FailureText = message;
    // What the script defined before it failed or ended early is still worth
    // checking; a fault of the script (or of the host) stops the rules only
    // if it stopped the interpreter itself.
    Script->Resume();
    if (!HostMustStop(*Script)) {
        Sandbox->Arm();
        std::string rulesMessage;
        // The rules run as the left operand, so they run even when the script has failed already;
        // with the operands swapped they would be skipped. The script's own message is kept over
        // theirs.
        if (Script->RunString(CheckRules, "=tessel check", &rulesMessage) == RunOutcome::Failed &&
            FailureText.empty())
            FailureText = "tessel check: " + rulesMessage;
        Sandbox->Settle();
        Script->Resume();
    }
    // The preview's layout is our own code: it runs without the limits.
    Sandbox->Disarm();
    Opened = Api->TakeOpenedFiles();
    // Only line numbers are compared, not file names, and findings without a line count as 0 and
    // come first. The stable sort keeps findings of one line in the order they were reported.
    std::stable_sort(Found.begin(), Found.end(), [](const CheckFinding& a, const CheckFinding& b) {
        return LineOf(a.Where) < LineOf(b.Where);
    });
}

// Defined here, where ScriptHost and CheckSandbox are complete types, as unique_ptr needs them to
// be for deletion.
CheckSession::~CheckSession() = default;

// A warning at "bar.lua:12" comes out as "bar.lua:12: warning: " followed by its text, the shape
// that the help text promises.
std::string CheckSession::Format(const CheckFinding& finding) {
    const char* kind = finding.Kind == FindingKind::Error     ? ": error: "
                       : finding.Kind == FindingKind::Warning ? ": warning: "
                                                               : ": note: ";
    return finding.Where + kind + finding.Text;
}

// The time and memory limits are written out in this text, not taken from CheckLimits, so a change
// of either has to be made in both places. The exit statuses likewise mirror RunCheckCommand.
const char* CheckHelpText() {
    return R"(usage: tessel check [--strict] SCRIPT.lua [ARGS...]

Runs the toolbar script headless, without running its event handlers, and
lists what is likely not what you meant, one line each, led by the script's
file and line:

  FILE:LINE: error: ...   the control will read it otherwise than you meant:
                          attribute texts with ";" for ",", swapped or
                          non-numeric fields ("x=6"), bitmap names without
                          ".bmp" or naming a PNG, bitmaps no source serves,
                          unknown type codes, strips whose height is not a
                          whole number of frames, AddButton before StartForm,
                          names already taken, OpenForm of no form,
                          label texts holding a few of the sixteen fields,
                          labels and radio groups set while their form is
                          open, radio groups naming no button or one member,
                          written with ",", without a toggle member or mixing
                          toggles with plain buttons, buttons outside the
                          control or overlapping; a script stopped at the
                          limits
  FILE:LINE: warning: ... done otherwise under check, or a trap: a call that
                          check refuses (below), os.exit, SetButtonOn of a
                          radio member or toggle whose form is not open
                          (drawn off, yet it counts as on)
  FILE:LINE: note: ...    fine in a correct toolbar, worth a look: labels
                          larger than their button, buttons with neither label
                          nor tooltip, bundle entries that no button uses

A check is a lint, not a run: the script may define its toolbar and read
files, nothing else. Running commands (os.execute, io.popen), writing,
renaming or removing files (io.open for writing, io.output, os.remove,
os.rename, os.tmpname, io.tmpfile, host.snapshot, host.save), loading C
modules or a control's module from a file (require, package.loadlib,
host.control's module=), changing the locale and the debug library's ways
inside the interpreter are refused: the call fails (nil and a message) and
a warning names it. os.exit ends the script and the check goes on with what
it defined. Reads never wait: what is not a regular file fails at once and
standard input reads as empty; only source chunks load. A script that runs
for more than 5 s of processor time or uses more than 512 MB of memory is
stopped with an error. tessel run keeps the whole language.

  --strict   count warnings and notes as errors (for CI)

Exit status: 0 no error, 1 errors (any finding with --strict) or the script
failed, 2 a bad command line or a script that cannot be read.
)";
}

int RunCheckCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    bool strict = false;
    std::size_t first = 0;
    // Options count only before the script. In "--strict bar.lua --strict" the first is ours, and
    // the second is passed to the script.
    for (; first < args.size(); ++first) {
        const std::string& a = args[first];
        if (a == "--help" || a == "-h") {
            out << CheckHelpText();
            return 0;
        }
        if (a == "--strict") {
            strict = true;
            continue;
        }
        // A lone "-" is not an option and goes on to the path check below.
        if (a.size() > 1 && a[0] == '-') {
            err << "tessel check: unknown option '" << a << "' (see tessel check --help)\n";
            return 2;
        }
        break;
    }
    if (first >= args.size()) {
        err << "tessel check: no script given (see tessel check --help)\n";
        return 2;
    }
    if (const std::string problem = ScriptPathProblem(args[first]); !problem.empty()) {
        err << "tessel check: " << problem << "\n";
        return 2;
    }
    std::string message;
    // Tested before the session is built, so that an unreadable script exits with 2; inside the
    // session it would count as a failure, which is 1.
    if (!ScriptReadable(args[first], &message)) {
        err << "tessel check: " << message << "\n";
        return 2;
    }
    CheckLimits limits;
    limits.EndProcessWhenStuck = true;
    const CheckSession session(args[first], std::vector<std::string>(args.begin() + long(first) + 1, args.end()), 0,
                               limits);
    // A script that failed makes the status 1 even when there is not a single finding.
    bool failing = !session.Failure().empty();
    for (const CheckFinding& f : session.Findings()) {
        out << CheckSession::Format(f) << "\n";
        if (f.Kind == FindingKind::Error || strict) failing = true;
    }
    // Flushed before the failure is written, so that the findings come first when both streams go
    // to the same terminal.
    out << std::flush;
    if (!session.Failure().empty()) err << session.Failure() << "\n";
    return failing ? 1 : 0;
}

}  // namespace host
