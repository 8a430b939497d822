/*
 * Gives the API's values their checked reads, text form and equality, and carries them to and from
 * the platform's Variant. An argument goes out through ToVariant, which picks the variant type
 * from the value's kind; a result comes back through FromVariant, which also needs the declared
 * type, since a Variant does not tell a colour from a signed number. A read of the wrong kind
 * throws instead of converting, apart from the few widenings in AsInteger and AsReal.
 */
#include "embed/HostRules.h"
#include "embed/Values.h"

#include <cstdio>
#include <cstring>

#include "platform/framework/Picture.h"

namespace tessel {

const char* Version() { return TESSEL_VERSION_STRING; }

// The thread check comes first, so it applies to an empty picture too, which then measures 0.
int Picture::WidthPx() const { embed::CheckThread(); return Data && Data->Pic ? Data->Pic->WidthPx() : 0; }
int Picture::HeightPx() const { embed::CheckThread(); return Data && Data->Pic ? Data->Pic->HeightPx() : 0; }
std::uint32_t Picture::Handle() const { embed::CheckThread(); return Data && Data->Pic ? Data->Pic->Handle().Value : 0; }

namespace {

const char* KindName(Value::Kind kind) {
    switch (kind) {
    case Value::Kind::Empty: return "empty";
    case Value::Kind::Boolean: return "boolean";
    case Value::Kind::Integer: return "integer";
    case Value::Kind::Real: return "real";
    case Value::Kind::String: return "string";
    case Value::Kind::Picture: return "picture";
    }
    return "value";
}

// Asking a string for an integer gives "the value is string, not integer". It does not return, so
// the getters can go straight on to their field after the check.
[[noreturn]] void WrongKind(Value::Kind wanted, Value::Kind held) {
    throw Error(std::string("the value is ") + KindName(held) + ", not " + KindName(wanted), std::int32_t(DISP_E_TYPEMISMATCH));
}

}  // namespace

bool Value::AsBoolean() const {
    if (K != Kind::Boolean) WrongKind(Kind::Boolean, K);
    return I != 0;
}

std::int64_t Value::AsInteger() const {
    if (K != Kind::Integer && K != Kind::Boolean) WrongKind(Kind::Integer, K);
    return I;
}

// An integer is widened, and beyond 2^53 it may be rounded; a boolean is refused, unlike in
// AsInteger.
double Value::AsReal() const {
    if (K == Kind::Integer) return double(I);
    if (K != Kind::Real) WrongKind(Kind::Real, K);
    return D;
}

const std::string& Value::AsString() const {
    if (K != Kind::String) WrongKind(Kind::String, K);
    return S;
}

const Picture& Value::AsPicture() const {
    if (K != Kind::Picture) WrongKind(Kind::Picture, K);
    return P;
}

std::string Value::Describe() const {
    char text[64];
    switch (K) {
    case Kind::Empty: return "empty";
    case Kind::Boolean: return I != 0 ? "true" : "false";
    case Kind::Integer: return std::to_string(I);
    // Six significant digits at most: 1234567.0 reads as 1.23457e+06, so this text is not for
    // reading the number back.
    case Kind::Real: std::snprintf(text, sizeof text, "%g", D); return text;
    case Kind::String: return "\"" + S + "\"";
    case Kind::Picture:
        if (!P) return "picture (none)";
        std::snprintf(text, sizeof text, "picture %dx%d", P.WidthPx(), P.HeightPx());
        return text;
    }
    return "value";
}

// Kinds must match before contents count: the integer 1 equals neither the real 1.0 nor true.
// Pictures are equal when they share the same Impl, whatever their pixels show.
bool operator==(const Value& a, const Value& b) {
    if (a.K != b.K) return false;
    switch (a.K) {
    case Value::Kind::Empty: return true;
    case Value::Kind::Boolean:
    case Value::Kind::Integer: return a.I == b.I;
    case Value::Kind::Real: return a.D == b.D;
    case Value::Kind::String: return a.S == b.S;
    case Value::Kind::Picture: return a.P.Internal() == b.P.Internal();
    }
    return false;
}

}  // namespace tessel

namespace embed {

Variant ToVariant(const tessel::Value& value) {
    using Kind = tessel::Value::Kind;
    switch (value.GetKind()) {
    case Kind::Empty: return Variant::Empty();
    case Kind::Boolean: return Variant::Bool(value.AsBoolean());
    case Kind::Integer: {
        const std::int64_t n = value.AsInteger();
        // 2147483653 (0x80000005) fails this test, passes the next and travels as -2147483643;
        // 4294967296 fits neither and becomes a double.
        if (n >= INT32_MIN && n <= INT32_MAX) return Variant::I4(LONG(n));
        // Colours are written as unsigned numbers (0x80000005): the same 32 bits.
        if (n > INT32_MAX && n <= std::int64_t(UINT32_MAX)) return Variant::I4(LONG(std::uint32_t(n)));
        return Variant::R8(double(n));
    }
    case Kind::Real: return Variant::R8(value.AsReal());
    case Kind::String: {
        const std::string& text = value.AsString();
        return Variant::String(std::string(text.c_str()));
    }
    case Kind::Picture: {
        const tessel::Picture& picture = value.AsPicture();
        // A picture value that holds none becomes a null dispatch rather than Empty, so
        // FromVariant gives back a picture and not an empty value.
        return Variant::Dispatch(picture ? picture.Internal()->Pic : LPPICTUREDISP());
    }
    }
    return Variant::Empty();
}

tessel::Value FromVariant(const Variant& value, AutoType declared) {
    switch (value.vt) {
    case VT_EMPTY: return {};
    case VT_BOOL: return tessel::Value(value.lVal != 0);
    case VT_I2:
    case VT_I4:
    case VT_ERROR:
        // The step through 32 unsigned bits prevents sign extension: -2147483643 comes back as
        // 2147483653 for a colour, and stays negative for any other declared type.
        if (declared == AutoType::OleColor) return tessel::Value(std::int64_t(std::uint32_t(value.lVal)));
        return tessel::Value(std::int64_t(value.lVal));
    case VT_R8: return tessel::Value(value.dblVal);
    case VT_BSTR: return tessel::Value(value.bstrVal);
    case VT_DISPATCH:
        if (!value.pdispVal) return tessel::Value(tessel::Picture());
        return tessel::Value(tessel::Picture(std::make_shared<tessel::Picture::Impl>(tessel::Picture::Impl{value.pdispVal})));
    // Variant types not listed above come back as an empty value, without an error.
    default: return {};
    }
}

}  // namespace embed
