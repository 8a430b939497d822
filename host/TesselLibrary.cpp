// The `tessel` global: the type library's enumeration constants by name
// (tessel.LabelAlignHorzCenter), each enumeration as a table of its constants
// (tessel.enumLabelAlignHorz.LabelAlignHorzCenter), and the version. The
// table fills itself from the type library when the script first reads it,
// so a script that never does pays nothing for it.
#include <lua.hpp>

#include "host/ScriptHost.h"

namespace host {

namespace {

// The constants come from the default module's type library; a module that
// cannot be loaded leaves the table empty (creating a control then says why).
void Fill(lua_State* L, int table) {
    std::vector<tessel::Enumeration> enumerations;
    try {
        enumerations = ScriptHost::Of(L).Api().Enumerations();
    } catch (const tessel::Error&) {
        return;
    }
    for (const tessel::Enumeration& enumeration : enumerations) {
        lua_createtable(L, 0, int(enumeration.Constants.size()));
        for (const auto& [name, value] : enumeration.Constants) {
            lua_pushinteger(L, value);
            lua_setfield(L, -2, name.c_str());
            lua_pushinteger(L, value);
            lua_setfield(L, table, name.c_str());
        }
        lua_setfield(L, table, enumeration.Name.c_str());
    }
}

constexpr const char* FilledKey = "tessel.filled";

bool SameIgnoringCase(const char* a, const char* b) {
    for (; *a != '\0' && *b != '\0'; ++a, ++b) {
        const char x = (*a >= 'A' && *a <= 'Z') ? char(*a - 'A' + 'a') : *a;
        const char y = (*b >= 'A' && *b <= 'Z') ? char(*b - 'A' + 'a') : *b;
        if (x != y) return false;
    }
    return *a == *b;
}

// __index: fills the table on first use; then finds a name in another case
// (and remembers that spelling), or raises for a name the library lacks.
int TesselIndex(lua_State* L) {
    if (lua_getfield(L, LUA_REGISTRYINDEX, FilledKey) == LUA_TNIL) {
        lua_pushboolean(L, 1);
        lua_setfield(L, LUA_REGISTRYINDEX, FilledKey);
        Fill(L, 1);
        lua_pushvalue(L, 2);
        if (lua_rawget(L, 1) != LUA_TNIL) return 1;
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    const char* wanted = lua_tostring(L, 2);
    if (wanted != nullptr) {
        lua_pushnil(L);
        while (lua_next(L, 1) != 0) {
            if (lua_type(L, -2) == LUA_TSTRING && SameIgnoringCase(lua_tostring(L, -2), wanted)) {
                lua_pushvalue(L, 2);
                lua_pushvalue(L, -2);
                lua_rawset(L, 1);
                return 1;
            }
            lua_pop(L, 1);
        }
    }
    return luaL_error(L, "tessel has no constant named %s", wanted != nullptr ? wanted : luaL_typename(L, 2));
}

// pairs(tessel) sees the constants too.
int TesselPairs(lua_State* L) {
    if (lua_getfield(L, LUA_REGISTRYINDEX, FilledKey) == LUA_TNIL) {
        lua_pushboolean(L, 1);
        lua_setfield(L, LUA_REGISTRYINDEX, FilledKey);
        Fill(L, 1);
    }
    lua_pop(L, 1);
    lua_getglobal(L, "next");
    lua_pushvalue(L, 1);
    lua_pushnil(L);
    return 3;
}

}  // namespace

void OpenTesselLibrary(lua_State* L) {
    lua_newtable(L);
    lua_pushliteral(L, "1.0.0.1");
    lua_setfield(L, -2, "version");
    lua_createtable(L, 0, 2);
    lua_pushcfunction(L, TesselIndex);
    lua_setfield(L, -2, "__index");
    lua_pushcfunction(L, TesselPairs);
    lua_setfield(L, -2, "__pairs");
    lua_setmetatable(L, -2);
    lua_setglobal(L, "tessel");
}

}  // namespace host
