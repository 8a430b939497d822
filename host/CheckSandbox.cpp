// The confinement of a checked run: the library functions it replaces (in
// Lua, below, over three helpers of C++), the hook that holds the limits and
// the allocator that counts Lua's memory.
//
// Sections: the helpers; the replacements; the limits; the sandbox.
#include "host/CheckSandbox.h"

#include <lua.hpp>
#include <sys/resource.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "host/ScriptHost.h"

namespace host {

namespace {

// The address is the registry's key of the sandbox.
const char SandboxKey = 0;
// The limits are looked at every so many instructions of the script.
constexpr int HookEveryInstructions = 10000;

std::int64_t ClockNs(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return std::int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}
std::int64_t ThreadCpuNs() { return ClockNs(CLOCK_THREAD_CPUTIME_ID); }

long PeakResidentKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// [SECTION] The helpers the replacements call.

// refuse(call, what): the call is not made; a warning says so at the line.
int HelperRefuse(lua_State* L) {
    CheckSandbox* box = CheckSandbox::Of(L);
    const char* call = luaL_checkstring(L, 1);
    const char* what = luaL_checkstring(L, 2);
    if (box != nullptr) box->Refuse(L, call, what);
    return 0;
}

// kind(path) -> "regular", "missing" or "other": whether a read of the path
// may go ahead (a FIFO or a device could keep it waiting).
int HelperKind(lua_State* L) {
    const char* path = luaL_checkstring(L, 1);
    struct stat info {};
    const char* kind = ::stat(path, &info) != 0 ? "missing" : S_ISREG(info.st_mode) ? "regular" : "other";
    lua_pushstring(L, kind);
    return 1;
}

// os.exit: ends the script, never the process.
int HelperExit(lua_State* L) {
    if (CheckSandbox* box = CheckSandbox::Of(L)) box->EndScript(L);
    return RaiseHostError(L);
}

// The hook: stops the script once it is past a limit. Raises only once the
// sandbox's own work is done, with nothing of C++ alive in this frame.
void LimitHook(lua_State* L, lua_Debug* /*where*/) {
    CheckSandbox* box = CheckSandbox::Of(L);
    if (box == nullptr) return;
    box->CheckLimitsNow(L);
    if (HostMustStop(ScriptHost::Of(L))) RaiseHostError(L);
}

// [SECTION] The replacements, run once before the recorder. Each keeps the
// function it stands for in an upvalue, which the script cannot reach: the
// debug library's ways to upvalues, locals and the registry are refused too.
// The functions they call are taken now, before the script could replace
// them: a pcall of its own would be handed the real io.open.
const char* const Replacements = R"lua(
local box = ...
local pcall, error, type, select, tostring, next, rawget = pcall, error, type, select, tostring, next, rawget
local mathtype, concat, find = math.type, table.concat, string.find
local refuse, kind = box.refuse, box.kind
local real = {
  open = io.open, lines = io.lines, input = io.input, output = io.output, setlocale = os.setlocale,
  load = load, loadfile = loadfile, wait = host.wait, control = host.control,
  searchers = package.searchers, config = package.config,
}
local function fails(call) return nil, call .. " is not made under tessel check" end
-- The result of a real function called through pcall: its error is raised
-- again at the script's line, as tessel run names it (a function of C called
-- by pcall names no line); the end of a run passes through as it is. Called
-- in tail position, so that level 2 is the script.
local function pass(name, ok, ...)
  if ok then return ... end
  local e = ...
  if type(e) == "string" then
    e = e:gsub("^tessel check:%d+: ", ""):gsub("^(bad argument #%d+ to )'%?'", "%1'" .. name .. "'")
    error(e, 2)
  end
  error(e, 0)
end
local function deny(call, what)
  return function()
    refuse(call, what)
    return fails(call)
  end
end

os.execute = deny("os.execute", "runs a command")
io.popen = deny("io.popen", "runs a command")
os.remove = deny("os.remove", "removes a file")
os.rename = deny("os.rename", "renames a file")
os.tmpname = deny("os.tmpname", "makes a file")
io.tmpfile = deny("io.tmpfile", "makes a file")
os.exit = box.exit
package.loadlib = deny("package.loadlib", "loads a C library")
host.snapshot = deny("host.snapshot", "writes a file")
host.save = deny("host.save", "writes a file")
os.setlocale = function(locale, ...)
  if locale ~= nil then
    refuse("os.setlocale", "changes the locale of the whole program")
    return nil
  end
  return pass("setlocale", pcall(real.setlocale, nil, ...))
end

-- Reads: a path that is no regular file fails at once, as every reader of
-- tessel's refuses it; writes are refused.
local function unreadable(path)
  if type(path) == "string" and kind(path) == "other" then
    return path .. ": not a regular file"
  end
end
local function writes(mode) return type(mode) == "string" and find(mode, "[wa+]") ~= nil end
io.open = function(path, mode, ...)
  if writes(mode) then
    refuse("io.open", ("opens %s for writing (mode \"%s\")"):format(tostring(path), mode))
    return fails("io.open")
  end
  local why = unreadable(path)
  if why then return nil, why end
  return pass("open", pcall(real.open, path, mode, ...))
end
io.lines = function(path, ...)
  local why = unreadable(path)
  if why then error(why, 2) end
  return pass("lines", pcall(real.lines, path, ...))
end
io.input = function(file, ...)
  local why = unreadable(file)
  if why then error(why, 2) end
  return pass("input", pcall(real.input, file, ...))
end
io.output = function(file, ...)
  if type(file) == "string" then
    refuse("io.output", ("opens %s for writing"):format(file))
    return real.output()
  end
  return pass("output", pcall(real.output, file, ...))
end
-- Standard input reads as empty, so that nothing waits for a person.
do
  local empty = real.open("/dev/null", "r")
  if empty then
    io.stdin = empty
    real.input(empty)
  end
end

-- Code: source chunks only (a precompiled chunk is not checked by the
-- interpreter), from regular files.
load = function(chunk, name, mode, ...)
  if select("#", ...) > 0 then return pass("load", pcall(real.load, chunk, name, "t", ...)) end
  return pass("load", pcall(real.load, chunk, name, "t"))
end
local function sourcefile(path, mode, ...)
  if path == nil then return nil, "no chunk is read from standard input under tessel check" end
  local why = unreadable(path)
  if why then return nil, why end
  if select("#", ...) > 0 then return pass("loadfile", pcall(real.loadfile, path, "t", ...)) end
  return pass("loadfile", pcall(real.loadfile, path, "t"))
end
loadfile = sourcefile
dofile = function(path)
  if path == nil then error("no chunk is read from standard input under tessel check", 2) end
  local f, e = sourcefile(path)
  if not f then error(e, 2) end
  return f()
end

-- Modules: Lua files found on package.path load as source; a C module is
-- refused, and named when one is there.
local dirsep = real.config:sub(1, 1)
local function searchpath(name, path, sep, rep)
  sep, rep = sep or ".", rep or dirsep
  if sep ~= "" then name = name:gsub(sep:gsub("%p", "%%%0"), (rep:gsub("%%", "%%%%"))) end
  local tried = {}
  for template in tostring(path):gmatch("[^;]+") do
    local file = template:gsub("%?", (name:gsub("%%", "%%%%")))
    if kind(file) == "regular" then return file end
    tried[#tried + 1] = "no file '" .. file .. "'"
  end
  return nil, concat(tried, "\n\t")
end
package.searchpath = searchpath
package.searchers = {
  real.searchers[1],
  function(name)
    local file, err = searchpath(name, package.path)
    if not file then return err end
    local f, e = real.loadfile(file, "t")
    if not f then
      error(("error loading module '%s' from file '%s':\n\t%s"):format(name, file, e), 2)
    end
    return f, file
  end,
  function(name)
    local file = searchpath(name, package.cpath) or searchpath((name:match("^[^.]*")), package.cpath)
    if file then refuse("require", ("loads the C module %s from %s"):format(name, file)) end
    return "no C module is loaded under tessel check"
  end,
}

-- The debug library keeps only what reads the stack.
for name in pairs(debug) do
  if name ~= "getinfo" and name ~= "traceback" then
    debug[name] = deny("debug." .. name, "reaches inside the interpreter")
  end
end

-- A control's module is code: it comes from the TESSEL.OCX installed with
-- tessel, never from a file the script names.
host.control = function(t, ...)
  if type(t) == "table" and rawget(t, "module") ~= nil then
    refuse("host.control", ("loads code from the module %s; the control is made from the installed TESSEL.OCX")
      :format(tostring(rawget(t, "module"))))
    local copy = {}
    for k, v in next, t do copy[k] = v end
    copy.module = nil
    t = copy
  end
  return pass("control", pcall(real.control, t, ...))
end

-- Time passes in steps, so that the limits are looked at between them.
host.wait = function(ms, ...)
  if mathtype(ms) == "integer" and ms > 1000 and ms <= 0x7FFFFFFF then
    while ms > 1000 do
      local ok, e = pcall(real.wait, 1000)
      if not ok then return pass("wait", ok, e) end
      ms = ms - 1000
    end
  end
  return pass("wait", pcall(real.wait, ms, ...))
end
)lua";

}  // namespace

// [SECTION] The limits.

void* CheckSandbox::Allocate(void* self, void* block, std::size_t oldBytes, std::size_t newBytes) {
    auto* box = static_cast<CheckSandbox*>(self);
    const std::size_t had = block != nullptr ? oldBytes : 0;
    if (newBytes == 0) {
        std::free(block);
        box->LuaBytes -= std::min(had, box->LuaBytes);
        return nullptr;
    }
    // Lua counts on a block that shrinks never failing: only growth is refused.
    if (box->Enforcing && newBytes > had && box->LuaBytes - had + newBytes > box->Limits.MemoryBytes) {
        // The hook stops the script at the next instruction, wherever a pcall
        // caught the memory error; setting a hook is safe at any point.
        // Where the script asked: reading the call stack is safe at any
        // allocation, which may raise an error as well.
        if (!box->MemoryRefused) box->RefusedAt = box->Site(box->L);
        box->MemoryRefused = true;
        lua_sethook(box->L, LimitHook, LUA_MASKCOUNT, 1);
        return nullptr;
    }
    void* moved = std::realloc(block, newBytes);
    if (moved == nullptr) return nullptr;
    box->LuaBytes = box->LuaBytes - std::min(had, box->LuaBytes) + newBytes;
    return moved;
}

void CheckSandbox::CheckLimitsNow(lua_State* T) {
    if (!Enforcing || ChunkStopped || HostMustStop(Script)) return;
    const std::uint64_t growthBytes = std::uint64_t(std::max(0L, PeakResidentKb() - PeakStartKb)) * 1024;
    if (ThreadCpuNs() - CpuStartNs > std::int64_t(Limits.CpuMs) * 1000000) {
        Stop(Site(T), "the script ran for more than " + std::to_string(Limits.CpuMs / 1000) + "." +
                          std::to_string(Limits.CpuMs % 1000 / 100) +
                          " s of processor time, so tessel check stopped it here: a toolbar's definition takes a "
                          "fraction of a second, so look for a loop that never ends");
    } else if (MemoryRefused || LuaBytes > Limits.MemoryBytes || growthBytes > Limits.MemoryBytes) {
        Stop(MemoryRefused ? RefusedAt : Site(T), MemoryText());
    } else {
        return;
    }
    // Ended as host.quit() ends a run: every later instruction raises the end
    // again, so that no pcall of the script keeps it going.
    Script.QuitAsked = true;
    Script.StopScript(T);
}

std::string CheckSandbox::MemoryText() const {
    return "the script used more than " + std::to_string(Limits.MemoryBytes >> 20) +
           " MB of memory, so tessel check stopped it here: look for a table or a text that grows without end";
}

void CheckSandbox::Stop(const std::string& where, const std::string& why) {
    ChunkStopped = true;
    Halted = true;
    Report(FindingKind::Error, where, why);
}

void CheckSandbox::Settle() {
    if (MemoryRefused && !ChunkStopped) Stop(RefusedAt, MemoryText());
}

// [SECTION] The sandbox.

CheckSandbox::CheckSandbox(ScriptHost& script, const std::string& scriptPath, const CheckLimits& limits,
                           std::vector<CheckFinding>* findings)
    : Script(script), L(script.State()), ScriptPath(scriptPath), Limits(limits), Findings(findings) {
    LuaBytes = std::uint64_t(lua_gc(L, LUA_GCCOUNT, 0)) * 1024 + std::uint64_t(lua_gc(L, LUA_GCCOUNTB, 0));
    lua_setallocf(L, &CheckSandbox::Allocate, this);
    lua_pushlightuserdata(L, this);
    lua_rawsetp(L, LUA_REGISTRYINDEX, &SandboxKey);
    Script.SourceOnly = true;
    if (luaL_loadbuffer(L, Replacements, std::strlen(Replacements), "=tessel check") != LUA_OK) {
        lua_pop(L, 1);
        return;
    }
    const luaL_Reg helpers[] = {{"refuse", HelperRefuse}, {"kind", HelperKind}, {"exit", HelperExit}, {nullptr, nullptr}};
    luaL_newlib(L, helpers);
    if (lua_pcall(L, 1, 0, 0) != LUA_OK) lua_pop(L, 1);
}

CheckSandbox::~CheckSandbox() {
    if (!Watchdog.joinable()) return;
    {
        std::lock_guard<std::mutex> lock(WatchMutex);
        WatchEnds = true;
    }
    WatchWake.notify_all();
    Watchdog.join();
}

// One call of the Lua library that runs past the limits cannot be stopped
// from inside: the process ends, which is all the command line can do.
void CheckSandbox::Watch() {
    const std::int64_t graceNs = 2000000000;
    std::unique_lock<std::mutex> lock(WatchMutex);
    while (!WatchWake.wait_for(lock, std::chrono::milliseconds(100), [this] { return WatchEnds; })) {
        if (!Enforcing) continue;
        const std::int64_t limitNs = std::int64_t(Limits.CpuMs) * 1000000;
        const bool cpu = ClockNs(ScriptClock) - CpuStartNs > limitNs + graceNs;
        const bool wall = ClockNs(CLOCK_MONOTONIC) - WallStartNs > 6 * limitNs + graceNs;
        if (!cpu && !wall) continue;
        const std::string line = "tessel check: " + ScriptPath + ": one call of the script ran past the limit of " +
                                 std::to_string(Limits.CpuMs) + " ms of processor time and could not be stopped, " +
                                 "so the check ends here\n";
        (void)!::write(2, line.data(), line.size());
        ::_exit(1);
    }
}

CheckSandbox* CheckSandbox::Of(lua_State* T) {
    lua_rawgetp(T, LUA_REGISTRYINDEX, &SandboxKey);
    auto* box = static_cast<CheckSandbox*>(lua_touserdata(T, -1));
    lua_pop(T, 1);
    return box;
}

void CheckSandbox::Arm() {
    Enforcing = true;
    MemoryRefused = false;
    ChunkStopped = false;
    RefusedAt.clear();
    CpuStartNs = ThreadCpuNs();
    WallStartNs = ClockNs(CLOCK_MONOTONIC);
    if (Limits.EndProcessWhenStuck && !Watchdog.joinable() &&
        pthread_getcpuclockid(pthread_self(), &ScriptClock) == 0)
        Watchdog = std::thread([this] { Watch(); });
    PeakStartKb = PeakResidentKb();
    lua_sethook(L, LimitHook, LUA_MASKCOUNT, HookEveryInstructions);
}

void CheckSandbox::Disarm() {
    Enforcing = false;
    lua_sethook(L, nullptr, 0, 0);
}

void CheckSandbox::Report(FindingKind kind, const std::string& where, const std::string& text) {
    // A refusal in a loop is said once.
    if (!Seen.emplace(where, text).second) return;
    Findings->push_back(CheckFinding{kind, where, text});
}

void CheckSandbox::Refuse(lua_State* T, const std::string& call, const std::string& what) {
    Report(FindingKind::Warning, Site(T),
           call + " " + what + ", which tessel check does not do: the call fails here (tessel run makes it)");
}

void CheckSandbox::EndScript(lua_State* T) {
    Report(FindingKind::Warning, Site(T),
           "os.exit ends the script here, and tessel check goes on with what it defined; under tessel run it "
           "ends the program at once, before the screen is written or the window shown");
    Script.QuitAsked = true;
    Script.StopScript(T);
}

std::string CheckSandbox::Site(lua_State* T) const {
    lua_Debug frame{};
    for (int level = 0; level < 60 && lua_getstack(T, level, &frame); ++level) {
        if (lua_getinfo(T, "Sl", &frame) && frame.source != nullptr && frame.source[0] == '@' &&
            frame.currentline > 0)
            return std::string(frame.source + 1) + ":" + std::to_string(frame.currentline);
    }
    return ScriptPath + ":0";
}

}  // namespace host
