#include "host/LuaValues.h"

#include <lua.hpp>
#include <new>

#include "platform/framework/Picture.h"

namespace host {

namespace {

struct PictureBox {
    LPPICTUREDISP Picture;
};

int PictureGc(lua_State* L) {
    auto* box = static_cast<PictureBox*>(luaL_checkudata(L, 1, PictureMetatable));
    box->~PictureBox();
    return 0;
}

int PictureIndex(lua_State* L) {
    auto* box = static_cast<PictureBox*>(luaL_checkudata(L, 1, PictureMetatable));
    const char* key = lua_tostring(L, 2);
    const IPictureDisp* picture = box->Picture.get();
    if (key == nullptr || picture == nullptr) return 0;
    const std::string_view name(key);
    if (name == "width") lua_pushinteger(L, picture->WidthPx());
    else if (name == "height") lua_pushinteger(L, picture->HeightPx());
    else if (name == "handle") lua_pushinteger(L, lua_Integer(picture->Handle().Value));
    else lua_pushnil(L);
    return 1;
}

int PictureToString(lua_State* L) {
    auto* box = static_cast<PictureBox*>(luaL_checkudata(L, 1, PictureMetatable));
    const IPictureDisp* picture = box->Picture.get();
    if (picture == nullptr) lua_pushliteral(L, "tessel picture (none)");
    else lua_pushfstring(L, "tessel picture %dx%d", picture->WidthPx(), picture->HeightPx());
    return 1;
}

}  // namespace

bool ToVariant(lua_State* L, int index, Variant* value, const char** typeName) {
    switch (lua_type(L, index)) {
    case LUA_TNIL:
    case LUA_TNONE:
        *value = Variant::Empty();
        return true;
    case LUA_TBOOLEAN:
        *value = Variant::Bool(lua_toboolean(L, index) != 0);
        return true;
    case LUA_TNUMBER:
        if (lua_isinteger(L, index)) {
            const lua_Integer n = lua_tointeger(L, index);
            // Colours are written as unsigned numbers (0x80000005): they travel
            // as the same 32 bits.
            if (n >= INT32_MIN && n <= INT32_MAX) {
                *value = Variant::I4(LONG(n));
                return true;
            }
            if (n > INT32_MAX && n <= lua_Integer(UINT32_MAX)) {
                *value = Variant::I4(LONG(std::uint32_t(n)));
                return true;
            }
        }
        *value = Variant::R8(lua_tonumber(L, index));
        return true;
    case LUA_TSTRING: {
        std::size_t length = 0;
        const char* text = lua_tolstring(L, index, &length);
        value->vt = VT_BSTR;
        value->lVal = 0;
        value->bstrVal.assign(text, length);
        value->pdispVal.reset();
        return true;
    }
    case LUA_TUSERDATA:
        if (auto* box = static_cast<PictureBox*>(luaL_testudata(L, index, PictureMetatable))) {
            *value = Variant::Dispatch(box->Picture);
            return true;
        }
        break;
    default:
        break;
    }
    *typeName = luaL_typename(L, index);
    return false;
}

void PushVariant(lua_State* L, const Variant& value, AutoType declared) {
    switch (value.vt) {
    case VT_I2:
    case VT_I4:
    case VT_ERROR:
        if (declared == AutoType::OleColor) lua_pushinteger(L, lua_Integer(std::uint32_t(value.lVal)));
        else lua_pushinteger(L, value.lVal);
        break;
    case VT_BOOL: lua_pushboolean(L, value.lVal != 0); break;
    case VT_R8: lua_pushnumber(L, value.dblVal); break;
    case VT_BSTR: lua_pushlstring(L, value.bstrVal.data(), value.bstrVal.size()); break;
    case VT_DISPATCH: PushPicture(L, value.pdispVal); break;
    default: lua_pushnil(L); break;
    }
}

void PushPicture(lua_State* L, const LPPICTUREDISP& picture) {
    if (!picture) {
        lua_pushnil(L);
        return;
    }
    void* memory = lua_newuserdatauv(L, sizeof(PictureBox), 0);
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
