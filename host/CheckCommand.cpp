// tessel check: the author's script runs against live controls seen through a
// recording proxy (host/CheckScripts.cpp); the rules then read the records,
// the bitmaps and the bundles the controls were given, and measure labels with
// the fonts the control would use.
#include "host/CheckCommand.h"

#include <lua.hpp>

#include <algorithm>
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

// Lets the Lua rules open bitmaps and bundles by the names a control was given. Their readfile
// takes an empty result as a file that cannot be found. Lua copies the string, so the temporary
// may end with the statement.
int Resolve(lua_State* L) {
    const std::string path = luaL_checkstring(L, 1);
    lua_pushstring(L, platform::TranslatePath(path).c_str());
    return 1;
}

// The face a label's font value draws in, as the control picks it.
const char* LabelFace(lua_Integer value) {
    static const char* const faces[] = {"None",    "Arial",  "Courier New", "Courier New", "Arial",
                                        "Marlett", "Arial",  "Arial",       "Arial",       "Arial",
                                        "Symbol",  "Arial",  "Courier New", "Times New Roman", "Wingdings"};
    // Only the low 16 bits count, read as signed: 65538 becomes 2 and gives Courier New, while
    // 65535 becomes -1 and falls back to Arial, as does 15 or more.
    const int v = std::int16_t(value & 0xFFFF);
    return v >= 0 && v <= 14 ? faces[v] : "Arial";
}

// text_extent(text, font, size, bold, italic) -> width, height in pixels.
int TextExtent(lua_State* L) {
    std::size_t length = 0;
    const char* text = luaL_checklstring(L, 1, &length);
    const HDC dc = CreateCompatibleDC(nullptr);
    // A negative height asks for the character height without internal leading, so size 12 passes
    // -12. The weights 700 and 400 are bold and normal.
    const HFONT font = CreateFontA(-int(luaL_checkinteger(L, 3)), 0, 0, 0, luaL_checkinteger(L, 4) != 0 ? 700 : 400,
                                   DWORD(luaL_checkinteger(L, 5) != 0), 0, 0, 0, 0, 0, 0, 0,
                                   LabelFace(luaL_checkinteger(L, 2)));
    // Stays 0 x 0 when the device context or the font could not be made.
    SIZE size{0, 0};
    if (dc != nullptr && font != nullptr) {
        const HGDIOBJ old = SelectObject(dc, font);
        GetTextExtentPointA(dc, text, int(length), &size);
        // The old font goes back first, because a font must not be deleted while it is selected
        // into a device context.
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
    auto* findings = static_cast<std::vector<CheckFinding>*>(lua_touserdata(L, lua_upvalueindex(1)));
    CheckFinding finding;
    finding.IsError = std::string(luaL_checkstring(L, 1)) == "error";
    finding.Where = luaL_checkstring(L, 2);
    finding.Text = luaL_checkstring(L, 3);
    findings->push_back(std::move(finding));
    return 0;
}

// The line number of "file:line", 0 when it has none.
long LineOf(const std::string& where) {
    // The last colon is taken, so a path with a drive, such as "C:\bar.lua:12", still gives 12.
    // The recorder's fallback ":0" sorts to the front.
    const std::size_t colon = where.rfind(':');
    if (colon == std::string::npos) return 0;
    return std::strtol(where.c_str() + colon + 1, nullptr, 10);
}

}  // namespace

bool ScriptReadable(const std::string& path, std::string* message) {
    std::error_code ec;
    // The error_code overload reports a failed look-up as false instead of throwing. The test also
    // turns away directories, which some systems let a stream open.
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

// The order matters: the recorder must replace host.control before the script creates a control,
// and the rules can only read the records once the script has run.
CheckSession::CheckSession(const std::string& scriptPath, const std::vector<std::string>& args, int scale) {
    tessel::HostOptions settings;
    settings.Headless = true;
    settings.Scale = scale;
    Api = std::make_unique<tessel::Host>(settings);
    // ScriptHost is built on *Api, so Api is made first. It is also declared first, so that it is
    // destroyed last.
    Script = std::make_unique<ScriptHost>(*Api);
    lua_State* L = Script->State();
    lua_register(L, "__tessel_check_resolve", Resolve);
    lua_register(L, "__tessel_check_text", TextExtent);
    // A bare pointer into this object: it holds because the session can be neither copied nor
    // moved.
    lua_pushlightuserdata(L, &Found);
    lua_pushcclosure(L, Report, 1);
    lua_setglobal(L, "__tessel_check_report");
    std::string message;
    RunOutcome outcome = Script->RunString(CheckRecorder, "=tessel check", &message);
    // Without the recorder there is nothing to check, so the script is not run and both the
    // findings and the opened files stay empty.
    if (outcome == RunOutcome::Failed) {
        FailureText = "tessel check: " + message;
        return;
    }
    lua_getglobal(L, "__tessel_check");
    lua_pushstring(L, scriptPath.c_str());
    lua_setfield(L, -2, "script");
    lua_pop(L, 1);
    outcome = Script->RunFile(scriptPath, args, &message);
    if (outcome == RunOutcome::Failed) FailureText = message;
    // What the script defined before it failed is still worth checking; a
    // fault of the script (or of the host) stops the rules only if it
    // stopped the interpreter itself.
    if (!HostMustStop(*Script)) {
        std::string rulesMessage;
        // The script's own failure takes precedence: an error of the rules is kept only when the
        // script left none.
        if (Script->RunString(CheckRules, "=tessel check", &rulesMessage) == RunOutcome::Failed &&
            FailureText.empty())
            FailureText = "tessel check: " + rulesMessage;
    }
    Opened = Api->TakeOpenedFiles();
    // The rules report control by control and rule by rule. Sorting by line number alone, without
    // the file name, gives reading order, and stability keeps findings on one line as they were
    // reported.
    std::stable_sort(Found.begin(), Found.end(), [](const CheckFinding& a, const CheckFinding& b) {
        return LineOf(a.Where) < LineOf(b.Where);
    });
}

CheckSession::~CheckSession() = default;

std::string CheckSession::Format(const CheckFinding& finding) {
    return finding.Where + (finding.IsError ? ": error: " : ": note: ") + finding.Text;
}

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
                          open, radio groups of one member, written with ",",
                          without a toggle member or mixing toggles with plain
                          buttons, buttons outside the control or overlapping
  FILE:LINE: note: ...    fine in a correct toolbar, worth a look: labels
                          larger than their button, buttons with neither label
                          nor tooltip, bundle entries that no button uses

  --strict   count notes as errors (for CI)

Exit status: 0 no error, 1 errors (any finding with --strict) or the script
failed, 2 a bad command line or a script that cannot be read.
)";
}

int RunCheckCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    bool strict = false;
    std::size_t first = 0;
    // Options end at the first argument that is not one, so in "--strict a.lua --strict" the
    // second --strict goes to the script.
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
        // A lone "-" is not an option and is taken as the script's name.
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
    // Checked before a session is built, so an unreadable script exits with 2, while a script that
    // fails as it runs exits with 1.
    if (!ScriptReadable(args[first], &message)) {
        err << "tessel check: " << message << "\n";
        return 2;
    }
    const CheckSession session(args[first], std::vector<std::string>(args.begin() + long(first) + 1, args.end()));
    bool failing = !session.Failure().empty();
    // Findings are printed even when the script failed, as those made up to that point still hold.
    // A note alone leaves the status at 0 unless --strict is given.
    for (const CheckFinding& f : session.Findings()) {
        out << CheckSession::Format(f) << "\n";
        if (f.IsError || strict) failing = true;
    }
    // Flushed before the failure is written, so that the findings come first when both streams
    // share a terminal.
    out << std::flush;
    if (!session.Failure().empty()) err << session.Failure() << "\n";
    return failing ? 1 : 0;
}

}  // namespace host
