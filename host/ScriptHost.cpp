#include "host/ScriptHost.h"

#include <cstdio>
#include <lua.hpp>

#include "host/LuaValues.h"

namespace host {

namespace {

// The address is the token: no script value can equal it.
const char QuitTokenAnchor = 0;

// The message handler of the script's pcall: keeps the quit token, makes any
// other error value a string.
int MessageHandler(lua_State* L) {
    if (IsQuitToken(L, 1)) return 1;
    if (lua_type(L, 1) == LUA_TSTRING) return 1;
    if (luaL_callmeta(L, 1, "__tostring") && lua_type(L, -1) == LUA_TSTRING) return 1;
    lua_pushfstring(L, "(error object is a %s value)", luaL_typename(L, 1));
    return 1;
}

// Runs before every Lua instruction once the run must stop, so that no more of
// the script runs even where a pcall caught the error: each instruction after
// it raises the error again, until it leaves the script.
void StopHook(lua_State* L, lua_Debug* /*where*/) {
    if (HostMustStop(ScriptHost::Of(L))) RaiseHostError(L);
}

}  // namespace

void PushQuitToken(lua_State* L) { lua_pushlightuserdata(L, const_cast<char*>(&QuitTokenAnchor)); }

bool IsQuitToken(lua_State* L, int index) {
    return lua_islightuserdata(L, index) && lua_touserdata(L, index) == &QuitTokenAnchor;
}

bool HostMustStop(ScriptHost& host) { return !host.FatalError.empty() || host.QuitAsked; }

int RaiseHostError(lua_State* L) {
    ScriptHost& host = ScriptHost::Of(L);
    if (!host.FatalError.empty()) {
        lua_pushlstring(L, host.FatalError.data(), host.FatalError.size());
        return lua_error(L);
    }
    if (host.QuitAsked) {
        PushQuitToken(L);
        return lua_error(L);
    }
    luaL_where(L, 1);
    lua_pushlstring(L, host.PendingError.data(), host.PendingError.size());
    host.PendingError.clear();
    host.PendingError.shrink_to_fit();
    lua_concat(L, 2);
    return lua_error(L);
}

ThreadScope::ThreadScope(ScriptHost& host, lua_State* thread) : Host(host), PreviousThread(host.CurrentThread) {
    Host.CurrentThread = thread;
}

ThreadScope::~ThreadScope() { Host.CurrentThread = PreviousThread; }

ScriptHost& ScriptHost::Of(lua_State* state) { return **static_cast<ScriptHost**>(lua_getextraspace(state)); }

ScriptHost::ScriptHost(tessel::Host& host) : Host(host) {
    L = luaL_newstate();
    if (L == nullptr) {
        std::fputs("tessel: cannot create the Lua interpreter\n", stderr);
        std::abort();
    }
    *static_cast<ScriptHost**>(lua_getextraspace(L)) = this;
    luaL_openlibs(L);
    OpenGlobals();
    InstallPresenter();
}

ScriptHost::~ScriptHost() { TearDown(); }

void ScriptHost::OpenGlobals() {
    OpenPictureType(L);
    OpenControlBinding(L);
    OpenHostLibrary(L);
    OpenTesselLibrary(L);
    lua_getglobal(L, "host");
    HostTableRef = luaL_ref(L, LUA_REGISTRYINDEX);
}

void ScriptHost::InstallPresenter() {
    // A box is answered by host.on_message_box when the script set one; else
    // the API closes it (headless) or shows it as a real window (desktop).
    Host.OnMessageBox([this](const std::string& text) {
        lua_State* T = CurrentThread;
        if (TearingDown || T == nullptr || HostMustStop(*this) || !lua_checkstack(T, 4)) return false;
        lua_rawgeti(T, LUA_REGISTRYINDEX, HostTableRef);
        lua_getfield(T, -1, "on_message_box");
        lua_remove(T, -2);
        if (lua_type(T, -1) != LUA_TFUNCTION) {
            lua_pop(T, 1);
            return false;
        }
        lua_pushlstring(T, text.data(), text.size());
        if (!CallHandler(T, 1, "host.on_message_box")) throw HandlerStopped();
        return true;
    });
}

bool ScriptHost::CallHandler(lua_State* thread, int nargs, const std::string& what) {
    if (lua_pcall(thread, nargs, 0, 0) == LUA_OK) return true;
    if (IsQuitToken(thread, -1)) {
        QuitAsked = true;
    } else if (FatalError.empty()) {
        const char* text = lua_tostring(thread, -1);
        FatalError = std::string(text != nullptr ? text : "(error object is not a string)") + " (in " + what + ")";
    }
    lua_pop(thread, 1);
    StopScript(thread);
    return false;
}

void ScriptHost::StopScript(lua_State* thread) {
    lua_sethook(thread, StopHook, LUA_MASKCOUNT, 1);
    if (thread != L) lua_sethook(L, StopHook, LUA_MASKCOUNT, 1);
}

void ScriptHost::Resume() {
    QuitAsked = false;
    lua_sethook(L, nullptr, 0, 0);
}

void ScriptHost::DestroyControl(const std::shared_ptr<ScriptControl>& control) {
    if (!control) return;
    // The API may keep the control until its own code has returned; its
    // handlers are forgotten at once.
    if (L != nullptr) luaL_unref(L, LUA_REGISTRYINDEX, control->HandlersRef);
    control->HandlersRef = LUA_NOREF;
    std::erase(Controls, control);
    Host.Destroy(control->Control);
}

bool ScriptHost::RunEventLoop(std::string* message) {
    ThreadScope scope(*this, L);
    try {
        Host.Run();
    } catch (const tessel::Error& e) {
        if (FatalError.empty() && !QuitAsked) FatalError = e.what();
    }
    if (!FatalError.empty()) {
        *message = FatalError;
        return false;
    }
    return true;
}

void ScriptHost::TearDown() {
    if (L == nullptr) return;
    TearingDown = true;
    // Controls first, while everything they use is still there; the objects
    // the script made go with the API's host.
    for (auto& control : std::vector<std::shared_ptr<ScriptControl>>(Controls)) {
        try {
            Host.Destroy(control->Control);
        } catch (const tessel::Error&) {
        }
    }
    Controls.clear();
    Host.OnMessageBox({});
    lua_close(L);
    L = nullptr;
    Members.clear();
    ArgStack.clear();
}

RunOutcome ScriptHost::Finish(int status, lua_State* thread, std::string* message) {
    if (status == LUA_OK) {
        if (!FatalError.empty()) {
            *message = FatalError;
            return RunOutcome::Failed;
        }
        return QuitAsked ? RunOutcome::Quit : RunOutcome::Finished;
    }
    if (!FatalError.empty()) {
        *message = FatalError;
    } else if (IsQuitToken(thread, -1)) {
        lua_pop(thread, 1);
        return RunOutcome::Quit;
    } else {
        const char* text = lua_tostring(thread, -1);
        *message = text != nullptr ? text : "(error object is not a string)";
    }
    lua_pop(thread, 1);
    return RunOutcome::Failed;
}

RunOutcome ScriptHost::RunFile(const std::string& path, const std::vector<std::string>& args, std::string* message) {
    // arg, as the standalone interpreter makes it.
    lua_createtable(L, int(args.size()), 1);
    lua_pushstring(L, path.c_str());
    lua_rawseti(L, -2, 0);
    for (std::size_t i = 0; i < args.size(); ++i) {
        lua_pushlstring(L, args[i].data(), args[i].size());
        lua_rawseti(L, -2, lua_Integer(i + 1));
    }
    lua_setglobal(L, "arg");
    lua_pushcfunction(L, MessageHandler);
    const int handler = lua_gettop(L);
    int status = luaL_loadfilex(L, path.c_str(), SourceOnly ? "t" : nullptr);
    if (status == LUA_OK) {
        for (const std::string& a : args) lua_pushlstring(L, a.data(), a.size());
        status = lua_pcall(L, int(args.size()), 0, handler);
    }
    RunOutcome outcome = Finish(status, L, message);
    lua_settop(L, handler - 1);
    return outcome;
}

RunOutcome ScriptHost::RunString(const std::string& code, const std::string& chunkName, std::string* message) {
    lua_pushcfunction(L, MessageHandler);
    const int handler = lua_gettop(L);
    int status = luaL_loadbuffer(L, code.data(), code.size(), chunkName.c_str());
    if (status == LUA_OK) status = lua_pcall(L, 0, 0, handler);
    RunOutcome outcome = Finish(status, L, message);
    lua_settop(L, handler - 1);
    return outcome;
}

}  // namespace host
