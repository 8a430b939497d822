// The embedding API's values as the platform's automation carries them.
#pragma once

#include "platform/framework/Dispatch.h"
#include "tessel/tessel.hpp"

struct tessel::Picture::Impl {
    LPPICTUREDISP Pic;
};

namespace embed {

// A value for an argument: integers that fit 32 bits (signed, or unsigned as a
// colour) travel as I4, larger ones as R8; a string ends at its first NUL.
Variant ToVariant(const tessel::Value& value);
// A result or an event argument, read as its declared type says: a colour as
// its unsigned 32 bits, other numbers signed.
tessel::Value FromVariant(const Variant& value, AutoType declared);

}  // namespace embed
