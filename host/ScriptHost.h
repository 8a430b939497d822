// The Lua side of a run: the interpreter, the `host` and `tessel` globals, the
// controls the script made, and the rules that keep Lua errors and C++ apart.
// Everything the script does goes through the embedding API (tessel::Host and
// tessel::Control); this file only binds it to Lua.
//
// Lua raises errors with longjmp, which must never cross a C++ frame that owns
// something. So every function the script calls does its C++ work first, keeps
// any failure in the host (PendingError), and raises only once its own C++
// objects are gone. The API calls back into Lua (event handlers, the
// message-box handler) only through lua_pcall; an error there is fatal for the
// run: it is kept in FatalError, ends the API's current step (the handler
// throws HandlerStopped), stops every later handler and call, and is raised
// again in the script as soon as control returns to it.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "tessel/tessel.hpp"

struct lua_State;

namespace host {

// How a run ended.
enum class RunOutcome { Finished, Quit, Failed };

// A control as the script holds it: the API's handle and the Lua table of its
// bound handlers (by dispatch id).
struct ScriptControl {
    tessel::Control Control;
    int HandlersRef = -2;  // LUA_NOREF
};

// Thrown by a Lua handler's C++ side to end the API's step once the handler
// failed or asked to quit; the run's FatalError or QuitAsked says which.
struct HandlerStopped : tessel::Error {
    HandlerStopped() : tessel::Error("the script stopped") {}
};

class ScriptHost {
public:
    explicit ScriptHost(tessel::Host& host);
    // Destroys the controls the script made, then the interpreter.
    ~ScriptHost();
    ScriptHost(const ScriptHost&) = delete;
    ScriptHost& operator=(const ScriptHost&) = delete;

    // Runs the script file with its arguments (arg[0] is the script). On
    // failure *message holds the error with its file and line.
    RunOutcome RunFile(const std::string& path, const std::vector<std::string>& args, std::string* message);
    // Runs a chunk of Lua text (tests); chunkName as Lua shows it in messages.
    RunOutcome RunString(const std::string& code, const std::string& chunkName, std::string* message);
    // The desktop's event loop, after the script has run; false with
    // *message when a handler failed.
    bool RunEventLoop(std::string* message);

    // After a run that ended by asking to quit (host.quit(), or a stop its
    // host made), lets further chunks run in the same interpreter: the quit
    // is forgotten and the stop hook taken off. A fatal error stays.
    void Resume();
    // Load only source chunks, never precompiled ones (a checked run).
    bool SourceOnly = false;

    // Makes this script's host.on_message_box the API's message-box handler
    // again (a reload that failed puts the last good script's back).
    void InstallPresenter();

    lua_State* State() const { return L; }
    tessel::Host& Api() { return Host; }

    // ---- Used by the Lua bindings ------------------------------------------
    static ScriptHost& Of(lua_State* state);

    // The failure of the current call, raised by the binding once its C++
    // objects are gone.
    std::string PendingError;
    // A Lua error in a handler or presenter; ends the run.
    std::string FatalError;
    bool QuitAsked = false;
    bool TearingDown = false;

    // The Lua thread of the innermost running binding call, the one handlers run on.
    lua_State* CurrentThread = nullptr;

    std::vector<std::shared_ptr<ScriptControl>> Controls;
    std::deque<tessel::Member> Members;  // the member cache's entries, stable addresses
    // Argument lists of the calls in progress, one per nesting level, reused.
    std::vector<tessel::Args> ArgStack;
    int ArgDepth = 0;
    // The registry reference of the `host` table (host.on_message_box lives there).
    int HostTableRef = -2;

    // Runs a function on the stack top with nargs arguments below it, as a
    // handler: errors become FatalError. Returns false on error.
    bool CallHandler(lua_State* thread, int nargs, const std::string& what);
    // Once a fatal error or quit waits, makes every further Lua instruction of
    // the script raise it again, so that a pcall cannot keep the script going.
    void StopScript(lua_State* thread);
    // Destroys a control through the API and forgets its handlers.
    void DestroyControl(const std::shared_ptr<ScriptControl>& control);

private:
    void OpenGlobals();
    void TearDown();
    RunOutcome Finish(int status, lua_State* thread, std::string* message);

    tessel::Host& Host;
    lua_State* L = nullptr;
};

// While alive, names the Lua thread that handlers run on (the thread of the
// binding call in progress).
class ThreadScope {
public:
    ThreadScope(ScriptHost& host, lua_State* thread);
    ~ThreadScope();
    ThreadScope(const ThreadScope&) = delete;
    ThreadScope& operator=(const ThreadScope&) = delete;

private:
    ScriptHost& Host;
    lua_State* PreviousThread;
};

// Raises the host's PendingError (or FatalError) as a Lua error, with the
// position of the calling script line in front of a PendingError. Call it with
// no C++ object alive in the calling frame.
int RaiseHostError(lua_State* L);
// True when a fatal error or quit is waiting to be raised.
bool HostMustStop(ScriptHost& host);
// Pushes the token that host.quit() raises to end the run early.
void PushQuitToken(lua_State* L);
bool IsQuitToken(lua_State* L, int index);

void OpenHostLibrary(lua_State* L);     // the `host` global (HostApi.cpp)
void OpenControlBinding(lua_State* L);  // control metatables (ControlBinding.cpp)
void OpenTesselLibrary(lua_State* L);   // the `tessel` global (TesselLibrary.cpp)
// Pushes a userdata for a control (ControlBinding.cpp).
void PushControl(lua_State* L, const std::shared_ptr<ScriptControl>& control);
// The control of a control userdata at index, or null (ControlBinding.cpp).
std::shared_ptr<ScriptControl>* ToControl(lua_State* L, int index);

}  // namespace host
