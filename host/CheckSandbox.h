// What a toolbar script may do under tessel check and tessel preview: define
// its toolbar, read files, and nothing else. An author checks a script that
// someone sent as a lint, not as a run, so the calls a toolbar's definition
// has no need of are refused (running a command, writing, renaming or
// removing a file, loading a C module or a module file of code, ending the
// process, reaching inside the interpreter), each refusal a warning at the
// script's line that names the call; the call fails as it fails when it
// cannot be done (nil and a message). os.exit ends the script, not the
// process, and check goes on with what it defined. Reads never wait: what is
// not a regular file (a FIFO, a device) is refused at once, standard input
// reads as empty, and only source chunks load, never precompiled ones. A
// script that runs past a limit of processor time or memory is stopped with
// an error that says so, at the line it had reached. tessel run keeps the
// whole language.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "host/CheckFinding.h"

#include <time.h>

struct lua_State;

namespace host {

class ScriptHost;

struct CheckLimits {
    std::uint32_t CpuMs = 5000;                              // processor time of the script's thread
    std::uint64_t MemoryBytes = std::uint64_t(512) << 20;  // Lua's heap, and the process's growth
    // The limits are looked at between the script's instructions, so one
    // call of the Lua library that never returns (a pattern that backtracks
    // for hours) escapes them. With this set, a watchdog ends the whole
    // process (status 1, a line on standard error) once the script is 2 s of
    // processor time past its limit, or six times its limit in real time,
    // in one call: for the command line, which has nothing else to lose.
    bool EndProcessWhenStuck = false;
};

// Confines a ScriptHost's interpreter from construction on. It takes the
// interpreter's allocator over, so it must outlive the ScriptHost (declare it
// before the ScriptHost it confines). Its findings go to *findings.
class CheckSandbox {
public:
    CheckSandbox(ScriptHost& script, const std::string& scriptPath, const CheckLimits& limits,
                 std::vector<CheckFinding>* findings);
    ~CheckSandbox();
    CheckSandbox(const CheckSandbox&) = delete;
    CheckSandbox& operator=(const CheckSandbox&) = delete;

    // Starts the limits anew for the chunks that run next (the script, then
    // the rules), or lifts them for code of our own (the preview's layout).
    void Arm();
    void Disarm();
    // After a chunk: a memory error that unwound the script before the
    // limits could stop it is reported too, at the last line it reached.
    void Settle();
    // Whether the limits stopped a chunk.
    bool Stopped() const { return Halted; }

    // ---- Used by the interpreter's hook and helpers --------------------------
    static CheckSandbox* Of(lua_State* L);
    void Report(FindingKind kind, const std::string& where, const std::string& text);
    void Refuse(lua_State* L, const std::string& call, const std::string& what);
    // The line of the script (or of a file it loaded) that runs now.
    std::string Site(lua_State* L) const;
    void CheckLimitsNow(lua_State* L);
    void EndScript(lua_State* L);
    static void* Allocate(void* self, void* block, std::size_t oldBytes, std::size_t newBytes);

private:
    void Stop(const std::string& where, const std::string& why);
    std::string MemoryText() const;

    ScriptHost& Script;
    lua_State* L;
    std::string ScriptPath;
    CheckLimits Limits;
    std::vector<CheckFinding>* Findings;
    std::set<std::pair<std::string, std::string>> Seen;  // where and text of each finding made here

    void Watch();

    std::atomic<bool> Enforcing{false};
    bool Halted = false;        // the limits stopped a chunk
    bool ChunkStopped = false;  // ... the chunk that runs now
    bool MemoryRefused = false;
    std::uint64_t LuaBytes = 0;
    std::atomic<std::int64_t> CpuStartNs{0};
    std::atomic<std::int64_t> WallStartNs{0};
    // The watchdog (EndProcessWhenStuck): reads the script thread's clock.
    clockid_t ScriptClock{};
    std::thread Watchdog;
    std::mutex WatchMutex;
    std::condition_variable WatchWake;
    bool WatchEnds = false;
    long PeakStartKb = 0;
    std::string RefusedAt;  // where Lua's memory first ran past the limit
};

}  // namespace host
