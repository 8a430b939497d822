/*
 * Carries values between Lua and the embedding API. ToValue and PushValue map the kinds in the two
 * directions, and a picture crosses as a userdata whose block holds a PictureBox. OpenPictureType
 * registers the metatable that PushPicture gives such a box and by which ToValue and the
 * metamethods recognise it, so it has to run before pictures are pushed.
 */
#include "host/LuaValues.h"

#include <lua.hpp>
#include <new>

namespace host {

namespace {

struct PictureBox {
    tessel::Picture Picture;
};

int PictureGc(lua_State* L) {
    auto* box = static_cast<PictureBox*>(luaL_checkudata(L, 1, PictureMetatable));
    // Lua frees the block itself, so only the destructor runs here, to end the picture held
    // inside.
    box->~PictureBox();
    return 0;
}

int PictureIndex(lua_State* L) {
    auto* box = static_cast<PictureBox*>(luaL_checkudata(L, 1, PictureMetatable));
    const char* key = lua_tostring(L, 2);
    const tessel::Picture& picture = box->Picture;
    // Returning no results makes the lookup nil, for a null picture as for a key that is neither
    // string nor number.
    if (key == nullptr || !picture) return 0;
    const std::string_view name(key);
    if (name == "width") lua_pushinteger(L, picture.WidthPx());
    else if (name == "height") lua_pushinteger(L, picture.HeightPx());
    else if (name == "handle") lua_pushinteger(L, lua_Integer(picture.Handle()));
    else lua_pushnil(L);
    return 1;
}

int PictureToString(lua_State* L) {
    auto* box = static_cast<PictureBox*>(luaL_checkudata(L, 1, PictureMetatable));
    const tessel::Picture& picture = box->Picture;
    if (!picture) lua_pushliteral(L, "tessel picture (none)");
    else lua_pushfstring(L, "tessel picture %dx%d", picture.WidthPx(), picture.HeightPx());
    return 1;
}

}  // namespace

bool ToValue(lua_State* L, int index, tessel::Value* value, const char** typeName) {
    switch (lua_type(L, index)) {
    case LUA_TNIL:
    case LUA_TNONE:
        *value = tessel::Value();
        return true;
    case LUA_TBOOLEAN:
        *value = tessel::Value(lua_toboolean(L, index) != 0);
        return true;
    case LUA_TNUMBER:
        // The subtype decides: 3 becomes an integer and 3.0 a real, while the string "3" stays a
        // string because the switch is on the type.
        if (lua_isinteger(L, index)) *value = tessel::Value(static_cast<long long>(lua_tointeger(L, index)));
        else *value = tessel::Value(double(lua_tonumber(L, index)));
        return true;
    case LUA_TSTRING: {
        std::size_t length = 0;
        const char* text = lua_tolstring(L, index, &length);
        *value = tessel::Value(std::string_view(text, length));
        return true;
    }
    case LUA_TUSERDATA:
        // luaL_testudata gives null for another kind of userdata instead of raising, so such a
        // value reaches the failure return below.
        if (auto* box = static_cast<PictureBox*>(luaL_testudata(L, index, PictureMetatable))) {
            *value = tessel::Value(box->Picture);
            return true;
        }
        break;
    default:
        break;
    }
    *typeName = luaL_typename(L, index);
    return false;
}

void PushValue(lua_State* L, const tessel::Value& value) {
    using Kind = tessel::Value::Kind;
    switch (value.GetKind()) {
    case Kind::Integer: lua_pushinteger(L, lua_Integer(value.AsInteger())); break;
    case Kind::Boolean: lua_pushboolean(L, value.AsBoolean()); break;
    case Kind::Real: lua_pushnumber(L, value.AsReal()); break;
    case Kind::String: lua_pushlstring(L, value.AsString().data(), value.AsString().size()); break;
    case Kind::Picture: PushPicture(L, value.AsPicture()); break;
    case Kind::Empty: lua_pushnil(L); break;
    }
}

void PushPicture(lua_State* L, const tessel::Picture& picture) {
    if (!picture) {
        lua_pushnil(L);
        return;
    }
    void* memory = lua_newuserdatauv(L, sizeof(PictureBox), 0);
    // The picture is built in Lua's raw block before the metatable goes on, so __gc cannot meet a
    // box that was never constructed.
    new (memory) PictureBox{picture};
    luaL_setmetatable(L, PictureMetatable);
}

void OpenPictureType(lua_State* L) {
    if (luaL_newmetatable(L, PictureMetatable)) {
        lua_pushcfunction(L, PictureGc);
        lua_setfield(L, -2, "__gc");
        lua_pushcfunction(L, PictureIndex);
        lua_setfield(L, -2, "__index");
        lua_pushcfunction(L, PictureToString);
        lua_setfield(L, -2, "__tostring");
    }
    lua_pop(L, 1);
}

}  // namespace host
