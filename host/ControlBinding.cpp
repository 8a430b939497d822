// Controls in Lua: a userdata per control whose fields are the control's
// automation members, found by name in any case, through the embedding API.
//
// Name lookups are cached: each control class has one cache table, shared by
// its controls, that maps a spelling to what the control's tables said of it:
//   a C closure        a method (its tessel::Member as upvalue)
//   a light userdata   a property or an event (tessel::Member)
//   false              no such member
// so that after the first use a call costs one table lookup and one Invoke.
#include <lua.hpp>
#include <new>

#include "host/LuaValues.h"
#include "host/ScriptHost.h"

namespace host {

namespace {

constexpr const char* CacheRegistryKey = "tessel.membercache";

struct ControlBox {
    std::shared_ptr<ScriptControl> Control;
};

std::shared_ptr<ScriptControl>* CheckControlArg(lua_State* L, int index) {
    auto* box = static_cast<ControlBox*>(luaL_testudata(L, index, ControlMetatable));
    return box == nullptr ? nullptr : &box->Control;
}

// The argument list for the call at the current nesting level; a handler run
// by the call gets the next one, so a nested call never overwrites it.
class ArgList {
public:
    explicit ArgList(ScriptHost& host) : Host(host) {
        if (Host.ArgStack.size() <= std::size_t(Host.ArgDepth)) Host.ArgStack.resize(std::size_t(Host.ArgDepth) + 1);
        Args = &Host.ArgStack[std::size_t(Host.ArgDepth++)];
        Args->clear();
    }
    ~ArgList() { --Host.ArgDepth; }
    ArgList(const ArgList&) = delete;
    ArgList& operator=(const ArgList&) = delete;
    tessel::Args& Get() { return *Args; }

private:
    ScriptHost& Host;
    tessel::Args* Args;
};

std::string DestroyedMessage(const std::string& member) { return "the control is destroyed (" + member + ")"; }

// Calls a member and pushes its result. False with PendingError set (or a
// fatal error or quit waiting) on failure. Nothing here may raise.
bool InvokeMember(lua_State* L, ScriptHost& host, ScriptControl& control, const tessel::Member& member,
                  tessel::Control::Op op, int firstArg, int argCount) {
    if (!control.Control.Alive()) {
        host.PendingError = DestroyedMessage(member.Name);
        return false;
    }
    tessel::Value result;
    try {
        ArgList list(host);
        tessel::Args& args = list.Get();
        args.resize(std::size_t(argCount));
        for (int i = 0; i < argCount; ++i) {
            const char* typeName = "";
            if (!ToValue(L, firstArg + i, &args[std::size_t(i)], &typeName)) {
                host.PendingError = "Type mismatch: " + member.Name + ": argument " + std::to_string(i + 1) +
                                    " is a " + typeName + ", which automation cannot carry";
                return false;
            }
        }
        ThreadScope scope(host, L);
        result = control.Control.Invoke(member, op, args);
    } catch (const tessel::Error& e) {
        if (!HostMustStop(host)) host.PendingError = e.what();
        return false;
    }
    if (HostMustStop(host)) return false;
    if (op != tessel::Control::Op::Set) PushValue(L, result);
    return true;
}

int CallMethod(lua_State* L) {
    auto* member = static_cast<const tessel::Member*>(lua_touserdata(L, lua_upvalueindex(1)));
    ScriptHost& host = ScriptHost::Of(L);
    if (HostMustStop(host)) return RaiseHostError(L);
    std::shared_ptr<ScriptControl>* control = CheckControlArg(L, 1);
    bool ok = false;
    if (control == nullptr) {
        host.PendingError = member->Name + " is a method: call it as c:" + member->Name + "(...)";
    } else {
        ok = InvokeMember(L, host, **control, *member, tessel::Control::Op::Call, 2, lua_gettop(L) - 1);
    }
    if (!ok) return RaiseHostError(L);
    // A method that returns nothing gives Lua no value at all, as a Lua
    // function without a return does: select('#', c:StartForm("Main")) is 0.
    return lua_isnil(L, -1) ? 0 : 1;
}

// Looks the name up in the control's tables and caches the answer in the cache
// table at cacheIndex. Pushes the cached value. False (PendingError set) when
// the lookup itself failed.
bool ResolveMember(lua_State* L, ScriptHost& host, tessel::Control& control, int cacheIndex, int keyIndex) {
    std::size_t length = 0;
    const char* key = lua_tolstring(L, keyIndex, &length);
    std::optional<tessel::Member> found;
    try {
        found = control.Find(std::string_view(key, length));
    } catch (const tessel::Error& e) {
        host.PendingError = e.what();
        return false;
    }
    lua_pushvalue(L, keyIndex);
    if (!found) {
        lua_pushboolean(L, 0);
    } else {
        host.Members.push_back(std::move(*found));
        tessel::Member* stored = &host.Members.back();
        lua_pushlightuserdata(L, stored);
        if (stored->MemberKind == tessel::Member::Kind::Method) lua_pushcclosure(L, CallMethod, 1);
    }
    lua_pushvalue(L, -1);
    lua_insert(L, -3);          // value, key, value
    lua_rawset(L, cacheIndex);  // leaves the value
    return true;
}

// Pushes the cache entry of the key at index 2 for the control at index 1.
// Returns false (PendingError set) when the control is gone or the key no name.
bool LookUp(lua_State* L, ScriptHost& host, ScriptControl& control) {
    if (lua_type(L, 2) != LUA_TSTRING) {
        host.PendingError = std::string("a control's members are named by strings, not by a ") + luaL_typename(L, 2);
        return false;
    }
    lua_getiuservalue(L, 1, 1);
    const int cacheIndex = lua_gettop(L);
    lua_pushvalue(L, 2);
    if (lua_rawget(L, cacheIndex) == LUA_TNIL) {
        lua_pop(L, 1);
        if (!control.Control.Alive()) {
            lua_pop(L, 1);
            host.PendingError = DestroyedMessage(lua_tostring(L, 2));
            return false;
        }
        if (!ResolveMember(L, host, control.Control, cacheIndex, 2)) {
            lua_pop(L, 1);
            return false;
        }
    }
    lua_remove(L, cacheIndex);
    if (lua_type(L, -1) == LUA_TBOOLEAN) {
        lua_pop(L, 1);
        host.PendingError = "Unknown name: " + std::string(lua_tostring(L, 2));
        return false;
    }
    return true;
}

int ControlIndex(lua_State* L) {
    ScriptHost& host = ScriptHost::Of(L);
    if (HostMustStop(host)) return RaiseHostError(L);
    auto* box = static_cast<ControlBox*>(lua_touserdata(L, 1));
    ScriptControl& control = *box->Control;
    bool ok = LookUp(L, host, control);
    if (ok && lua_type(L, -1) == LUA_TLIGHTUSERDATA) {
        const auto* member = static_cast<const tessel::Member*>(lua_touserdata(L, -1));
        lua_pop(L, 1);
        if (member->MemberKind == tessel::Member::Kind::Event) {
            // Reading an event's name gives the bound handler, or nil.
            lua_rawgeti(L, LUA_REGISTRYINDEX, control.HandlersRef);
            if (lua_type(L, -1) == LUA_TTABLE) lua_rawgeti(L, -1, member->Id);
            else lua_pushnil(L);
            lua_remove(L, -2);
        } else {
            ok = InvokeMember(L, host, control, *member, tessel::Control::Op::Get, 0, 0);
        }
    }
    if (!ok) return RaiseHostError(L);
    return 1;
}

// The C++ side of a bound Lua handler: pushes the handler and the event's
// arguments on the running thread and calls it.
tessel::EventHandler LuaHandler(ScriptHost* hostPointer, std::weak_ptr<ScriptControl> weak, std::int32_t id,
                                std::string name) {
    return [hostPointer, weak = std::move(weak), id, what = "the " + name + " handler"](const tessel::Args& args) {
        ScriptHost& h = *hostPointer;
        lua_State* T = h.CurrentThread;
        std::shared_ptr<ScriptControl> control = weak.lock();
        if (!control || h.TearingDown || T == nullptr || HostMustStop(h)) return;
        if (!lua_checkstack(T, int(args.size()) + 4)) return;
        lua_rawgeti(T, LUA_REGISTRYINDEX, control->HandlersRef);
        if (lua_type(T, -1) != LUA_TTABLE) {
            lua_pop(T, 1);
            return;
        }
        lua_rawgeti(T, -1, id);
        lua_remove(T, -2);
        if (lua_type(T, -1) != LUA_TFUNCTION) {
            lua_pop(T, 1);
            return;
        }
        for (const tessel::Value& value : args) PushValue(T, value);
        if (!h.CallHandler(T, int(args.size()), what)) throw HandlerStopped();
    };
}

int ControlNewIndex(lua_State* L) {
    ScriptHost& host = ScriptHost::Of(L);
    if (HostMustStop(host)) return RaiseHostError(L);
    auto* box = static_cast<ControlBox*>(lua_touserdata(L, 1));
    const std::shared_ptr<ScriptControl>& control = box->Control;
    bool ok = LookUp(L, host, *control);
    if (ok && lua_type(L, -1) == LUA_TFUNCTION) {
        lua_pop(L, 1);
        host.PendingError = std::string(lua_tostring(L, 2)) + " is a method, not a property";
        ok = false;
    } else if (ok) {
        const auto* member = static_cast<const tessel::Member*>(lua_touserdata(L, -1));
        lua_pop(L, 1);
        if (member->MemberKind == tessel::Member::Kind::Event) {
            const int type = lua_type(L, 3);
            if (type != LUA_TFUNCTION && type != LUA_TNIL) {
                host.PendingError = "an event handler is a function (or nil to unbind): " + member->Name;
                ok = false;
            } else if (!control->Control.Alive()) {
                host.PendingError = DestroyedMessage(member->Name);
                ok = false;
            } else {
                try {
                    control->Control.On(member->Name, type == LUA_TNIL ? tessel::EventHandler()
                                                                       : LuaHandler(&host, control, member->Id, member->Name));
                } catch (const tessel::Error& e) {
                    host.PendingError = e.what();
                    ok = false;
                }
                if (ok) {
                    lua_rawgeti(L, LUA_REGISTRYINDEX, control->HandlersRef);
                    lua_pushvalue(L, 3);
                    lua_rawseti(L, -2, member->Id);
                    lua_pop(L, 1);
                }
            }
        } else {
            ok = InvokeMember(L, host, *control, *member, tessel::Control::Op::Set, 3, 1);
        }
    }
    if (!ok) return RaiseHostError(L);
    return 0;
}

int ControlToString(lua_State* L) {
    auto* box = static_cast<ControlBox*>(luaL_checkudata(L, 1, ControlMetatable));
    const tessel::Control& control = box->Control->Control;
    lua_pushfstring(L, "tessel control %d%s", control.Serial(), control.Alive() ? "" : " (destroyed)");
    return 1;
}

int ControlGc(lua_State* L) {
    auto* box = static_cast<ControlBox*>(luaL_checkudata(L, 1, ControlMetatable));
    box->~ControlBox();
    return 0;
}

// Pushes the cache table of the control's class, making it on first use.
void PushClassCache(lua_State* L, const void* classKey) {
    lua_getfield(L, LUA_REGISTRYINDEX, CacheRegistryKey);
    if (lua_rawgetp(L, -1, classKey) != LUA_TTABLE) {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushvalue(L, -1);
        lua_rawsetp(L, -3, classKey);
    }
    lua_remove(L, -2);
}

}  // namespace

std::shared_ptr<ScriptControl>* ToControl(lua_State* L, int index) { return CheckControlArg(L, index); }

void PushControl(lua_State* L, const std::shared_ptr<ScriptControl>& control) {
    void* memory = lua_newuserdatauv(L, sizeof(ControlBox), 1);
    new (memory) ControlBox{control};
    luaL_setmetatable(L, ControlMetatable);
    // Classes are told apart by their dispatch tables.
    const void* classKey = control->Control.ClassKey();
    PushClassCache(L, classKey != nullptr ? classKey : static_cast<const void*>(&CacheRegistryKey));
    lua_setiuservalue(L, -2, 1);
}

void OpenControlBinding(lua_State* L) {
    lua_newtable(L);
    lua_setfield(L, LUA_REGISTRYINDEX, CacheRegistryKey);
    if (luaL_newmetatable(L, ControlMetatable)) {
        lua_pushcfunction(L, ControlIndex);
        lua_setfield(L, -2, "__index");
        lua_pushcfunction(L, ControlNewIndex);
        lua_setfield(L, -2, "__newindex");
        lua_pushcfunction(L, ControlToString);
        lua_setfield(L, -2, "__tostring");
        lua_pushcfunction(L, ControlGc);
        lua_setfield(L, -2, "__gc");
        lua_pushliteral(L, "tessel control");
        lua_setfield(L, -2, "__name");
    }
    lua_pop(L, 1);
}

}  // namespace host
