// The host's speed: automation calls made from Lua (the dispatch by name is
// cached per name, so a call is one table lookup and one Invoke), and the
// cost of a whole run of an empty script inside the process. The program's
// own start-up, the figure a user waits for, is measured from outside with a
// process timer (e.g. /usr/bin/time on `tessel run --headless empty.lua`).
#include <benchmark/benchmark.h>
#include <lua.hpp>

#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "host/CheckCommand.h"
#include "host/PreviewCommand.h"
#include "host/ScriptHost.h"

namespace {

// A session with one control `c` holding an open form with button A.
struct Toolbar {
    tessel::Host Session{tessel::HostOptions{}};
    host::ScriptHost Script{Session};
    Toolbar() {
        std::string message;
        Script.RunString(R"(
            c = host.control{ width = 200, height = 40 }
            c:StartForm("Main")
            c:AddButton("A", "0,,0,0,20,20")
            c:OpenForm("Main")
        )", "=setup", &message);
    }
    // Compiles a chunk once; each call of it runs it.
    int Compile(const std::string& code) {
        lua_State* L = Script.State();
        luaL_loadstring(L, code.c_str());
        return luaL_ref(L, LUA_REGISTRYINDEX);
    }
    bool Call(int ref) {
        lua_State* L = Script.State();
        lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
        const bool ok = lua_pcall(L, 0, 0, 0) == LUA_OK;
        if (!ok) lua_pop(L, 1);
        return ok;
    }
};

constexpr int CallsPerChunk = 10000;

void RunCalls(benchmark::State& state, const char* call) {
    Toolbar toolbar;
    const int chunk = toolbar.Compile(std::string("for i = 1, 10000 do ") + call + " end");
    for (auto _ : state) {
        if (!toolbar.Call(chunk)) {
            state.SkipWithError("the chunk failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * CallsPerChunk);
}

void BM_MethodNoArguments(benchmark::State& state) { RunCalls(state, "c:GetControlWidth()"); }
void BM_MethodStringArgument(benchmark::State& state) { RunCalls(state, "c:GetButtonOn('A')"); }
void BM_PropertyGet(benchmark::State& state) { RunCalls(state, "local v = c.LabelFontSize"); }
void BM_PropertyPut(benchmark::State& state) { RunCalls(state, "c.LabelMarginHorz = i"); }
void BM_PropertyGetMixedCase(benchmark::State& state) { RunCalls(state, "local v = c.labelFONTsize"); }
BENCHMARK(BM_MethodNoArguments);
BENCHMARK(BM_MethodStringArgument);
BENCHMARK(BM_PropertyGet);
BENCHMARK(BM_PropertyPut);
BENCHMARK(BM_PropertyGetMixedCase);

// A whole run of an empty script: session, interpreter, globals, teardown.
void BM_EmptyScriptRun(benchmark::State& state) {
    for (auto _ : state) {
        tessel::Host session{tessel::HostOptions{}};
        host::ScriptHost script(session);
        std::string message;
        benchmark::DoNotOptimize(script.RunString("", "=empty", &message));
    }
}
BENCHMARK(BM_EmptyScriptRun)->Unit(benchmark::kMicrosecond);

// What an author waits for on every save: tessel check, and tessel preview
// drawing the whole sheet, of the media player example with its art.
std::vector<std::string> PlayerArgs() {
    return {std::string(TESSEL_SOURCE_DIR) + "/examples/player.lua", std::string(TESSEL_BINARY_DIR) + "/examples-art"};
}

void BM_CheckPlayer(benchmark::State& state) {
    std::vector<std::string> args = PlayerArgs();
    for (auto _ : state) {
        std::ostringstream out;
        std::ostringstream err;
        benchmark::DoNotOptimize(host::RunCheckCommand(args, out, err));
    }
}
BENCHMARK(BM_CheckPlayer)->Unit(benchmark::kMillisecond);

void BM_PreviewPlayerSheet(benchmark::State& state) {
    std::vector<std::string> args = PlayerArgs();
    args.insert(args.end(), {"--png", "/tmp/tessel-bench-preview.png"});
    for (auto _ : state) {
        std::ostringstream out;
        std::ostringstream err;
        if (host::RunPreviewCommand(args, out, err) != 0) {
            state.SkipWithError(err.str().c_str());
            break;
        }
    }
    std::remove("/tmp/tessel-bench-preview.png");
}
BENCHMARK(BM_PreviewPlayerSheet)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
