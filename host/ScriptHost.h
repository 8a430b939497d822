// The Lua side of a run: the interpreter, the `host` and `tessel` globals, the
// controls the script made, and the rules that keep Lua errors and C++ apart.
//
// Lua raises errors with longjmp, which must never cross a C++ frame that owns
// something. So every function the script calls does its C++ work first, keeps
// any failure in the host (PendingError), and raises only once its own C++
// objects are gone. Control code calls back into Lua (event handlers, the
// message-box presenter) only through lua_pcall; an error there is fatal for
// the run: it is kept in FatalError, stops every later handler and call, and
// is raised again in the script as soon as control returns to it.
#pragma once

#include <deque>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "host/Controls.h"
#include "host/Session.h"
#include "platform/framework/Dispatch.h"

struct lua_State;

namespace host {

// How a run ended.
enum class RunOutcome { Finished, Quit, Failed };

// What the dispatch cache knows of one member name.
enum class MemberKind { Method, Property, ReadOnlyProperty, Event };
struct MemberInfo {
    MemberKind Kind = MemberKind::Method;
    DISPID Id = 0;
    std::string Name;  // as the control's table spells it
    AutoType Type = AutoType::Void;
};

class ScriptHost {
public:
    explicit ScriptHost(Session& session);
    // Destroys the controls, then the windows and objects the script made,
    // then the interpreter.
    ~ScriptHost();
    ScriptHost(const ScriptHost&) = delete;
    ScriptHost& operator=(const ScriptHost&) = delete;

    // Runs the script file with its arguments (arg[0] is the script). On
    // failure *message holds the error with its file and line.
    RunOutcome RunFile(const std::string& path, const std::vector<std::string>& args, std::string* message);
    // Runs a chunk of Lua text (tests); chunkName as Lua shows it in messages.
    RunOutcome RunString(const std::string& code, const std::string& chunkName, std::string* message);

    lua_State* State() const { return L; }
    Session& HostSession() { return Sess; }

    // ---- Used by the Lua bindings ------------------------------------------
    static ScriptHost& Of(lua_State* state);

    // The failure of the current call, raised by the binding once its C++
    // objects are gone.
    std::string PendingError;
    // A Lua error in a handler or presenter; ends the run.
    std::string FatalError;
    bool QuitAsked = false;
    bool TearingDown = false;

    // Counts the calls into control and window code in progress; destroying a
    // control waits until none is (a handler may destroy its own control).
    int ControlCodeDepth = 0;
    // The Lua thread of the innermost running binding call, the one handlers run on.
    lua_State* CurrentThread = nullptr;

    // Shared with the script's userdata, which outlives a destroyed control
    // and then only reports that it is gone.
    std::vector<std::shared_ptr<ControlInstance>> Controls;
    std::vector<std::shared_ptr<ControlInstance>> PendingDestroy;
    int NextSerial = 1;

    std::set<std::uint32_t> HostObjects;    // GDI objects made by host.load_bitmap / create_palette
    std::set<std::uint32_t> HostModules;    // instances of host.load_module
    std::deque<MemberInfo> Members;         // the dispatch cache's entries, stable addresses
    // Argument lists of the calls in progress, one per nesting level, reused.
    std::vector<std::vector<::Variant>> ArgStack;
    int ArgDepth = 0;

    // Delivers pending messages and paints; the start and end of every step.
    void Pump();
    // Destroys the controls whose destruction waited for the calls to return.
    void DestroyPending();
    // Destroys a control now, or when the calls in progress have returned.
    void DestroyControl(const std::shared_ptr<ControlInstance>& instance);
    // The registry reference of the `host` table (host.on_message_box lives there).
    int HostTableRef = -2;

    // Runs a function on the stack top with nargs arguments below it, as a
    // handler: errors become FatalError. Returns false on error.
    bool CallHandler(lua_State* thread, int nargs, const std::string& what);
    // Once a fatal error or quit waits, makes every further Lua instruction of
    // the script raise it again, so that a pcall cannot keep the script going.
    void StopScript(lua_State* thread);

private:
    void OpenGlobals();
    void InstallPresenter();
    void TearDown();
    RunOutcome Finish(int status, lua_State* thread, std::string* message);

    Session& Sess;
    lua_State* L = nullptr;
};

// While alive, marks a call into control or window code and the Lua thread it
// came from; when the outermost one ends, waiting destructions happen.
class ControlCodeScope {
public:
    ControlCodeScope(ScriptHost& host, lua_State* thread);
    ~ControlCodeScope();
    ControlCodeScope(const ControlCodeScope&) = delete;
    ControlCodeScope& operator=(const ControlCodeScope&) = delete;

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
// Pushes a userdata for a control instance (ControlBinding.cpp).
void PushControl(lua_State* L, const std::shared_ptr<ControlInstance>& instance);
// The control of a control userdata at index, or null (ControlBinding.cpp).
std::shared_ptr<ControlInstance>* ToControl(lua_State* L, int index);
// Attaches the Lua event sink to a new control (ControlBinding.cpp).
void AttachEventSink(ScriptHost& host, ControlInstance* instance);

}  // namespace host
