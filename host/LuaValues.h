// Automation values in Lua: the conversions between Lua values and Variants,
// and the picture userdata that carries an IPictureDisp.
#pragma once

#include <string>

#include "platform/framework/Dispatch.h"

struct lua_State;

namespace host {

inline constexpr const char* PictureMetatable = "tessel.picture";
inline constexpr const char* ControlMetatable = "tessel.control";

// The Variant for the Lua value at index: nil is empty, booleans are booleans,
// integers that fit 32 bits (signed, or unsigned as a colour) are I4, other
// numbers R8, strings UTF-8, pictures pictures. False for any other value,
// with its Lua type name in *typeName.
bool ToVariant(lua_State* L, int index, Variant* value, const char** typeName);
// Pushes a Variant; declared says how to show a 32-bit value (a colour as the
// unsigned number 0x00BBGGRR or 0x800000NN, anything else signed).
void PushVariant(lua_State* L, const Variant& value, AutoType declared);

// Pushes a picture userdata, or nil for a null picture.
void PushPicture(lua_State* L, const LPPICTUREDISP& picture);
void OpenPictureType(lua_State* L);

}  // namespace host
