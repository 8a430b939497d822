// Controls in Lua: a userdata per control whose fields are the control's
// automation members, found by name in any case.
//
// Name lookups are cached: each control class has one cache table, shared by
// its controls, that maps a spelling to what the dispatch table said of it:
//   a C closure        a method (its MemberInfo as upvalue)
//   a light userdata   a property or an event (MemberInfo)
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
    std::shared_ptr<ControlInstance> Instance;
};

std::shared_ptr<ControlInstance>* CheckControlArg(lua_State* L, int index) {
    auto* box = static_cast<ControlBox*>(luaL_testudata(L, index, ControlMetatable));
    return box == nullptr ? nullptr : &box->Instance;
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
    std::vector<Variant>& Get() { return *Args; }

private:
    ScriptHost& Host;
    std::vector<Variant>* Args;
};

std::string DestroyedMessage(const std::string& member) {
    return "the control is destroyed (" + member + ")";
}

// Calls a member and pushes its result. False with PendingError set (or a
// fatal error or quit waiting) on failure. Nothing here may raise.
bool InvokeMember(lua_State* L, ScriptHost& host, ControlInstance& instance, const MemberInfo& member, WORD flags,
                  int firstArg, int argCount) {
    if (!instance.Alive()) {
        host.PendingError = DestroyedMessage(member.Name);
        return false;
    }
    Variant result;
    DispError error;
    HRESULT hr = S_OK;
    {
        ArgList list(host);
        std::vector<Variant>& args = list.Get();
        args.resize(std::size_t(argCount));
        for (int i = 0; i < argCount; ++i) {
            const char* typeName = "";
            if (!ToVariant(L, firstArg + i, &args[std::size_t(i)], &typeName)) {
                host.PendingError = "Type mismatch: " + member.Name + ": argument " + std::to_string(i + 1) +
                                    " is a " + typeName + ", which automation cannot carry";
                return false;
            }
        }
        ControlCodeScope scope(host, L);
        hr = instance.Control()->Invoke(member.Id, flags, args, &result, &error);
    }
    if (HostMustStop(host)) return false;
    if (FAILED(hr)) {
        host.PendingError = error.Message.empty() ? DispErrorText(hr, member.Name) : error.Message;
        return false;
    }
    if ((flags & DISPATCH_PROPERTYPUT) == 0) PushVariant(L, result, member.Type);
    return true;
}

int CallMethod(lua_State* L) {
    auto* member = static_cast<const MemberInfo*>(lua_touserdata(L, lua_upvalueindex(1)));
    ScriptHost& host = ScriptHost::Of(L);
    if (HostMustStop(host)) return RaiseHostError(L);
    std::shared_ptr<ControlInstance>* instance = CheckControlArg(L, 1);
    bool ok = false;
    {
        if (instance == nullptr) {
            host.PendingError = member->Name + " is a method: call it as c:" + member->Name + "(...)";
        } else {
            ok = InvokeMember(L, host, **instance, *member, DISPATCH_METHOD, 2, lua_gettop(L) - 1);
        }
    }
    if (!ok) return RaiseHostError(L);
    return 1;
}

// Looks the name up in the control's tables and caches the answer in the cache
// table at cacheIndex. Pushes the cached value.
void ResolveMember(lua_State* L, ScriptHost& host, COleControl& control, int cacheIndex, int keyIndex) {
    std::size_t length = 0;
    const char* key = lua_tolstring(L, keyIndex, &length);
    const std::string_view name(key, length);
    MemberInfo info;
    bool found = false;
    if (const DispatchMap* map = control.GetDispatchMap()) {
        DISPID id = DISPID_UNKNOWN;
        if (SUCCEEDED(control.GetIDsOfNames(name, &id))) {
            if (const DispEntry* entry = map->Find(id)) {
                info.Id = id;
                info.Name = entry->Name;
                info.Type = entry->Type;
                info.Kind = entry->Kind == DispKind::Method             ? MemberKind::Method
                            : entry->Kind == DispKind::ReadOnlyProperty ? MemberKind::ReadOnlyProperty
                                                                        : MemberKind::Property;
                found = true;
            }
        }
    }
    if (!found) {
        if (const EventMap* events = control.GetEventMap()) {
            if (const EventEntry* entry = events->FindByName(name)) {
                info.Kind = MemberKind::Event;
                info.Id = entry->Id;
                info.Name = entry->Name;
                found = true;
            }
        }
    }
    lua_pushvalue(L, keyIndex);
    if (!found) {
        lua_pushboolean(L, 0);
    } else {
        host.Members.push_back(std::move(info));
        MemberInfo* stored = &host.Members.back();
        if (stored->Kind == MemberKind::Method) {
            lua_pushlightuserdata(L, stored);
            lua_pushcclosure(L, CallMethod, 1);
        } else {
            lua_pushlightuserdata(L, stored);
        }
    }
    lua_pushvalue(L, -1);
    lua_insert(L, -3);          // value, key, value
    lua_rawset(L, cacheIndex);  // leaves the value
}

// Pushes the cache entry of the key at index 2 for the control at index 1.
// Returns false (PendingError set) when the control is gone or the key no name.
bool LookUp(lua_State* L, ScriptHost& host, ControlInstance& instance) {
    if (lua_type(L, 2) != LUA_TSTRING) {
        host.PendingError = std::string("a control's members are named by strings, not by a ") + luaL_typename(L, 2);
        return false;
    }
    lua_getiuservalue(L, 1, 1);
    const int cacheIndex = lua_gettop(L);
    lua_pushvalue(L, 2);
    if (lua_rawget(L, cacheIndex) == LUA_TNIL) {
        lua_pop(L, 1);
        if (!instance.Alive()) {
            lua_pop(L, 1);
            host.PendingError = DestroyedMessage(lua_tostring(L, 2));
            return false;
        }
        ResolveMember(L, host, *instance.Control(), cacheIndex, 2);
    }
    lua_remove(L, cacheIndex);
    if (lua_type(L, -1) == LUA_TBOOLEAN) {
        lua_pop(L, 1);
        host.PendingError = DispErrorText(DISP_E_UNKNOWNNAME, lua_tostring(L, 2));
        return false;
    }
    return true;
}

int ControlIndex(lua_State* L) {
    ScriptHost& host = ScriptHost::Of(L);
    if (HostMustStop(host)) return RaiseHostError(L);
    auto* box = static_cast<ControlBox*>(lua_touserdata(L, 1));
    bool ok = false;
    {
        ControlInstance& instance = *box->Instance;
        ok = LookUp(L, host, instance);
        if (ok && lua_type(L, -1) == LUA_TLIGHTUSERDATA) {
            const auto* member = static_cast<const MemberInfo*>(lua_touserdata(L, -1));
            lua_pop(L, 1);
            if (member->Kind == MemberKind::Event) {
                // Reading an event's name gives the bound handler, or nil.
                lua_rawgeti(L, LUA_REGISTRYINDEX, instance.HandlersRef);
                if (lua_type(L, -1) == LUA_TTABLE) lua_rawgeti(L, -1, member->Id);
                else lua_pushnil(L);
                lua_remove(L, -2);
            } else {
                ok = InvokeMember(L, host, instance, *member, DISPATCH_PROPERTYGET, 0, 0);
            }
        }
    }
    if (!ok) return RaiseHostError(L);
    return 1;
}

int ControlNewIndex(lua_State* L) {
    ScriptHost& host = ScriptHost::Of(L);
    if (HostMustStop(host)) return RaiseHostError(L);
    auto* box = static_cast<ControlBox*>(lua_touserdata(L, 1));
    bool ok = false;
    {
        ControlInstance& instance = *box->Instance;
        ok = LookUp(L, host, instance);
        if (ok && lua_type(L, -1) == LUA_TFUNCTION) {
            lua_pop(L, 1);
            host.PendingError = std::string(lua_tostring(L, 2)) + " is a method, not a property";
            ok = false;
        } else if (ok) {
            const auto* member = static_cast<const MemberInfo*>(lua_touserdata(L, -1));
            lua_pop(L, 1);
            if (member->Kind == MemberKind::Event) {
                const int type = lua_type(L, 3);
                if (type != LUA_TFUNCTION && type != LUA_TNIL) {
                    host.PendingError = "an event handler is a function (or nil to unbind): " + member->Name;
                    ok = false;
                } else if (!instance.Alive()) {
                    host.PendingError = DestroyedMessage(member->Name);
                    ok = false;
                } else {
                    lua_rawgeti(L, LUA_REGISTRYINDEX, instance.HandlersRef);
                    lua_pushvalue(L, 3);
                    lua_rawseti(L, -2, member->Id);
                    lua_pop(L, 1);
                }
            } else {
                ok = InvokeMember(L, host, instance, *member, DISPATCH_PROPERTYPUT, 3, 1);
            }
        }
    }
    if (!ok) return RaiseHostError(L);
    return 0;
}

int ControlToString(lua_State* L) {
    auto* box = static_cast<ControlBox*>(luaL_checkudata(L, 1, ControlMetatable));
    lua_pushfstring(L, "tessel control %d%s", box->Instance->Serial, box->Instance->Alive() ? "" : " (destroyed)");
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

std::shared_ptr<ControlInstance>* ToControl(lua_State* L, int index) { return CheckControlArg(L, index); }

void PushControl(lua_State* L, const std::shared_ptr<ControlInstance>& instance) {
    void* memory = lua_newuserdatauv(L, sizeof(ControlBox), 1);
    new (memory) ControlBox{instance};
    luaL_setmetatable(L, ControlMetatable);
    // Classes are told apart by their dispatch tables.
    const void* classKey = instance->Alive() ? static_cast<const void*>(instance->Control()->GetDispatchMap()) : nullptr;
    PushClassCache(L, classKey != nullptr ? classKey : static_cast<const void*>(&CacheRegistryKey));
    lua_setiuservalue(L, -2, 1);
}

void AttachEventSink(ScriptHost& host, ControlInstance* instance) {
    ScriptHost* hostPointer = &host;
    instance->SinkCookie = instance->Control()->AdviseEvents(
        [hostPointer, instance](DISPID id, const std::string& name, const std::vector<Variant>& args) {
            ScriptHost& h = *hostPointer;
            lua_State* T = h.CurrentThread;
            if (h.TearingDown || T == nullptr || HostMustStop(h)) return;
            if (!lua_checkstack(T, int(args.size()) + 4)) return;
            lua_rawgeti(T, LUA_REGISTRYINDEX, instance->HandlersRef);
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
            const EventMap* events = instance->Control()->GetEventMap();
            const EventEntry* entry = events != nullptr ? events->Find(id) : nullptr;
            for (std::size_t i = 0; i < args.size(); ++i) {
                AutoType type = entry != nullptr && i < entry->Params.size() ? entry->Params[i].Type : AutoType::I4;
                PushVariant(T, args[i], type);
            }
            h.CallHandler(T, int(args.size()), "the " + name + " handler");
        });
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
