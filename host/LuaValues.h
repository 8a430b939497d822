// Automation values in Lua: the conversions between Lua values and the
// embedding API's values, and the picture userdata that carries a picture.
#pragma once

#include "tessel/tessel.hpp"

struct lua_State;

namespace host {

inline constexpr const char* PictureMetatable = "tessel.picture";
inline constexpr const char* ControlMetatable = "tessel.control";

// The value for the Lua value at index: nil is empty, booleans are booleans,
// integers integers, other numbers reals, strings UTF-8, pictures pictures.
// False for any other value, with its Lua type name in *typeName.
bool ToValue(lua_State* L, int index, tessel::Value* value, const char** typeName);
// Pushes a value (a null picture as nil).
void PushValue(lua_State* L, const tessel::Value& value);

// Pushes a picture userdata, or nil for a null picture.
void PushPicture(lua_State* L, const tessel::Picture& picture);
void OpenPictureType(lua_State* L);

}  // namespace host
