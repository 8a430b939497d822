/*
 * Converts automation values between types, routes calls to a control through its dispatch table,
 * and passes the control's events to the host's sinks. Invoke finds the entry for an id, converts
 * the arguments with VariantChangeType, and only then runs the entry's stored function on the
 * target. While that function runs, a per-thread frame collects an error raised with
 * AfxSetDispatchError, and Invoke reads the frame once the function has returned. Tables are
 * filled by chained builder calls before they are searched, and both kinds of table replace an
 * entry whose id is added again. Events take a separate path: Fire hands each event to the sinks
 * registered through Advise.
 */
#include "platform/framework/Dispatch.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

// ---- Variants ---------------------------------------------------------------

Variant Variant::I2(SHORT v) {
    // The short is widened into lVal, the field that I4 and Bool also use, so the conversions can
    // read all three without a case for each.
    Variant r;
    r.vt = VT_I2;
    r.lVal = v;
    return r;
}

Variant Variant::I4(LONG v) {
    Variant r;
    r.vt = VT_I4;
    r.lVal = v;
    return r;
}

Variant Variant::Bool(bool v) {
    Variant r;
    r.vt = VT_BOOL;
    // True is stored as -1, so converting it to a number gives -1 rather than 1.
    r.lVal = v ? VARIANT_TRUE : VARIANT_FALSE;
    return r;
}

Variant Variant::R8(double v) {
    Variant r;
    r.vt = VT_R8;
    r.dblVal = v;
    return r;
}

Variant Variant::String(std::string utf8) {
    Variant r;
    r.vt = VT_BSTR;
    // The text is stored as given; the caller must already have it in UTF-8.
    r.bstrVal = std::move(utf8);
    return r;
}

Variant Variant::Dispatch(LPPICTUREDISP picture) {
    Variant r;
    r.vt = VT_DISPATCH;
    r.pdispVal = std::move(picture);
    return r;
}

namespace {

// Fifteen significant digits hide binary rounding noise: 0.1 + 0.2 gives "0.3", and 1e20 gives
// "1E+20". The longest result is far shorter than the buffer.
std::string FormatDouble(double v) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.15G", v);
    return buffer;
}

}  // namespace

std::string Variant::Describe() const {
    switch (vt) {
    case VT_EMPTY: return "EMPTY";
    case VT_NULL: return "NULL";
    case VT_I2: return "I2 " + std::to_string(lVal);
    case VT_I4: return "I4 " + std::to_string(lVal);
    case VT_R8: return "R8 " + FormatDouble(dblVal);
    case VT_BOOL: return lVal != 0 ? "BOOL True" : "BOOL False";
    case VT_BSTR: return "BSTR \"" + bstrVal + "\"";
    case VT_DISPATCH: return pdispVal ? "DISPATCH picture" : "DISPATCH null";
    case VT_ERROR: return "ERROR " + std::to_string(lVal);
    default: return "VT " + std::to_string(vt);
    }
}

// Compares without converting, so I2 5 and I4 5 differ. Pictures are equal when they are the same
// object, and a NaN is unequal even to itself.
bool operator==(const Variant& a, const Variant& b) {
    if (a.vt != b.vt) return false;
    switch (a.vt) {
    case VT_EMPTY:
    case VT_NULL: return true;
    case VT_R8: return a.dblVal == b.dblVal;
    case VT_BSTR: return a.bstrVal == b.bstrVal;
    case VT_DISPATCH: return a.pdispVal == b.pdispVal;
    // Two booleans match when both are zero or both are non-zero, whatever non-zero number each
    // holds.
    case VT_BOOL: return (a.lVal != 0) == (b.lVal != 0);
    default: return a.lVal == b.lVal;
    }
}

// ---- Conversions ------------------------------------------------------------

namespace {

// The result is a view into the caller's text, which must outlive it. Only spaces and tabs are
// removed, so a line break stays and makes a number fail to parse.
std::string_view TrimBlanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// A number written in a string: decimal with an optional fraction and exponent,
// or &H hexadecimal. False when the text is anything else.
bool ParseNumber(std::string_view text, double* value) {
    text = TrimBlanks(text);
    if (text.empty()) return false;
    // A bare "&H" is too short for this branch and is refused by the character check below,
    // because '&' is not allowed there.
    if (text.size() > 2 && text[0] == '&' && (text[1] == 'H' || text[1] == 'h')) {
        long long v = 0;
        for (char c : text.substr(2)) {
            int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
            // Testing v before the multiplication keeps it below 2^36, so a long run of digits
            // cannot overflow the 64-bit value. The test after the loop catches the excess that
            // the last digit can add.
            if (d < 0 || v > 0xFFFFFFFFLL) return false;
            v = v * 16 + d;
        }
        if (v > 0xFFFFFFFFLL) return false;
        // &H literals of up to 4 digits are 16-bit, longer ones 32-bit, both signed.
        if (text.size() - 2 <= 4) v = SHORT(WORD(v));
        else v = LONG(DWORD(v));
        *value = double(v);
        return true;
    }
    // Only digits, sign, point and exponent: strtod would also take "inf", "nan" and hex.
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E')) return false;
    }
    // strtod needs a terminating NUL, which a string_view does not promise.
    std::string copy(text);
    char* end = nullptr;
    // strtod sets errno on a range error but does not clear it on success, so a value left from
    // earlier would be misread.
    errno = 0;
    double v = std::strtod(copy.c_str(), &end);
    // The whole text must be consumed. In "1e" or "1-2" every character is allowed, yet strtod
    // stops after the 1 and the text is refused.
    if (end == copy.c_str() || *end != '\0') return false;
    // Underflow can also set ERANGE, but its result is zero or tiny, not infinite, and is taken as
    // an ordinary number below.
    if (errno == ERANGE && std::isinf(v)) {
        *value = v;  // out of every integer range: reported as overflow by the caller
        return true;
    }
    *value = v;
    return true;
}

// Rounds half to even, as automation rounds fractions into integers.
HRESULT DoubleToInteger(double v, long long lo, long long hi, long long* out) {
    // A NaN would pass the range test below, since every comparison with it is false, so it has to
    // be refused first.
    if (std::isnan(v)) return DISP_E_OVERFLOW;
    double r = std::nearbyint(v);
    // Exact halves are settled here without relying on the current rounding mode: 2.5 truncates to
    // 2, which is even and stays; -1.5 truncates to -1, which is odd and moves away from zero to
    // -2.
    if (std::fabs(v - std::trunc(v)) == 0.5) {
        double t = std::trunc(v);
        r = std::fmod(t, 2.0) == 0 ? t : t + (v > 0 ? 1 : -1);
    }
    // The range applies to the rounded value. For I2, 32767.4 fits as 32767, while 32767.5 rounds
    // to 32768 and overflows. An infinity also ends here.
    if (r < double(lo) || r > double(hi)) return DISP_E_OVERFLOW;
    *out = (long long)r;
    return S_OK;
}

// Reads a value as a whole number between lo and hi, both included. Empty counts as 0; null,
// pictures and error values have no number and are a type mismatch. Strings are parsed as doubles
// first, so "2.5" rounds just as the R8 value 2.5 does.
HRESULT ToInteger(const Variant& src, long long lo, long long hi, long long* out) {
    switch (src.vt) {
    case VT_EMPTY: *out = 0; return S_OK;
    case VT_I2:
    case VT_I4:
    case VT_BOOL:
        if (src.lVal < lo || src.lVal > hi) return DISP_E_OVERFLOW;
        *out = src.lVal;
        return S_OK;
    case VT_R8: return DoubleToInteger(src.dblVal, lo, hi, out);
    case VT_BSTR: {
        double v = 0;
        if (!ParseNumber(src.bstrVal, &v)) return DISP_E_TYPEMISMATCH;
        return DoubleToInteger(v, lo, hi, out);
    }
    default: return DISP_E_TYPEMISMATCH;
    }
}

}  // namespace

HRESULT VariantChangeType(Variant* dest, const Variant& src, VARTYPE vt) {
    if (dest == nullptr) return E_POINTER;
    switch (vt) {
    // VT_VARIANT means that no particular type is asked for, so the value keeps its own tag.
    case VT_VARIANT: *dest = src; return S_OK;
    case VT_EMPTY: *dest = Variant::Empty(); return S_OK;
    case VT_I2:
    case VT_I4: {
        long long v = 0;
        // The limits passed here make the narrowing casts below lossless.
        HRESULT hr = vt == VT_I2 ? ToInteger(src, -32768, 32767, &v)
                                 : ToInteger(src, std::numeric_limits<LONG>::min(), std::numeric_limits<LONG>::max(), &v);
        if (FAILED(hr)) return hr;
        *dest = vt == VT_I2 ? Variant::I2(SHORT(v)) : Variant::I4(LONG(v));
        return S_OK;
    }
    case VT_BOOL: {
        switch (src.vt) {
        case VT_EMPTY: *dest = Variant::Bool(false); return S_OK;
        case VT_I2:
        case VT_I4:
        case VT_BOOL: *dest = Variant::Bool(src.lVal != 0); return S_OK;
        case VT_R8: *dest = Variant::Bool(src.dblVal != 0); return S_OK;
        case VT_BSTR: {
            std::string_view t = TrimBlanks(src.bstrVal);
            // The words are tried before the number parser, which would refuse them. Otherwise "0"
            // is false and "&H10" is true.
            if (EqualsIgnoreCase(t, "true")) { *dest = Variant::Bool(true); return S_OK; }
            if (EqualsIgnoreCase(t, "false")) { *dest = Variant::Bool(false); return S_OK; }
            double v = 0;
            if (!ParseNumber(t, &v)) return DISP_E_TYPEMISMATCH;
            *dest = Variant::Bool(v != 0);
            return S_OK;
        }
        default: return DISP_E_TYPEMISMATCH;
        }
    }
    case VT_R8: {
        switch (src.vt) {
        case VT_EMPTY: *dest = Variant::R8(0); return S_OK;
        case VT_I2:
        case VT_I4:
        case VT_BOOL: *dest = Variant::R8(src.lVal); return S_OK;
        case VT_R8: *dest = src; return S_OK;
        case VT_BSTR: {
            double v = 0;
            if (!ParseNumber(src.bstrVal, &v)) return DISP_E_TYPEMISMATCH;
            // ParseNumber reports a decimal too large for a double, such as "1e999", as an
            // infinity with success; here that becomes an overflow.
            if (std::isinf(v)) return DISP_E_OVERFLOW;
            *dest = Variant::R8(v);
            return S_OK;
        }
        default: return DISP_E_TYPEMISMATCH;
        }
    }
    case VT_BSTR: {
        switch (src.vt) {
        case VT_EMPTY: *dest = Variant::String(""); return S_OK;
        case VT_I2:
        case VT_I4: *dest = Variant::String(std::to_string(src.lVal)); return S_OK;
        case VT_BOOL: *dest = Variant::String(src.lVal != 0 ? "True" : "False"); return S_OK;
        case VT_R8: *dest = Variant::String(FormatDouble(src.dblVal)); return S_OK;
        case VT_BSTR: *dest = src; return S_OK;
        default: return DISP_E_TYPEMISMATCH;
        }
    }
    case VT_DISPATCH: {
        switch (src.vt) {
        case VT_EMPTY:
        // Null is accepted here as the null picture, though the number, boolean and string targets
        // refuse it.
        case VT_NULL: *dest = Variant::Dispatch(nullptr); return S_OK;
        case VT_DISPATCH: *dest = src; return S_OK;
        default: return DISP_E_TYPEMISMATCH;
        }
    }
    default: return DISP_E_TYPEMISMATCH;
    }
}

// Gives the tag that an argument is converted to before a call. Colours and handles travel as
// signed 32-bit values, so a colour of 0x80000005 has to arrive as -2147483643.
VARTYPE VarTypeOf(AutoType type) {
    switch (type) {
    case AutoType::Void: return VT_EMPTY;
    case AutoType::String: return VT_BSTR;
    case AutoType::I2: return VT_I2;
    case AutoType::I4:
    case AutoType::OleColor:
    case AutoType::OleHandle: return VT_I4;
    case AutoType::Bool: return VT_BOOL;
    case AutoType::Picture: return VT_DISPATCH;
    case AutoType::R8: return VT_R8;
    case AutoType::Variant: return VT_VARIANT;
    }
    // Reached only for a value outside the enumeration, since each enumerator returns above.
    return VT_EMPTY;
}

const char* OdlTypeName(AutoType type) {
    switch (type) {
    case AutoType::Void: return "void";
    case AutoType::String: return "BSTR";
    case AutoType::I2: return "short";
    case AutoType::I4: return "long";
    case AutoType::Bool: return "boolean";
    case AutoType::OleColor: return "OLE_COLOR";
    case AutoType::OleHandle: return "OLE_HANDLE";
    case AutoType::Picture: return "IPictureDisp*";
    case AutoType::R8: return "double";
    case AutoType::Variant: return "VARIANT";
    }
    return "void";
}

namespace dispatch_detail {

// Wraps an integer result in the type the table declares, which need not be the member's C++ type:
// a member returning int can be declared Bool or String.
Variant FromInteger(long long value, AutoType type) {
    switch (type) {
    case AutoType::I2: return Variant::I2(SHORT(value));
    case AutoType::Bool: return Variant::Bool(value != 0);
    case AutoType::String: return Variant::String(std::to_string(value));
    case AutoType::R8: return Variant::R8(double(value));
    case AutoType::Void: return Variant::Empty();
    // Going through 32 unsigned bits keeps the bit pattern of an unsigned result: 0x80000005
    // becomes -2147483643, the same form in which such a colour comes in.
    default: return Variant::I4(LONG(std::uint32_t(value)));
    }
}

Variant FromAnsi(const std::string& ansi) { return Variant::String(AnsiToUtf8(ansi)); }

}  // namespace dispatch_detail

// ---- Errors -----------------------------------------------------------------

namespace {

// The Invoke running on this thread. Nested calls (a message box's presenter
// calling back into a control) each get their own frame.
struct DispatchFrame {
    HRESULT Code = S_OK;
    std::string Message;
    DispatchFrame* Outer = nullptr;
};
thread_local DispatchFrame* CurrentFrame = nullptr;

// Pushes a frame for the length of one Invoke and pops it on every way out, including early
// returns and exceptions. The thread's pointer refers to the Frame inside this object, so a scope
// must stay where it was built and scopes must end in reverse order.
class FrameScope {
public:
    FrameScope() {
        Frame.Outer = CurrentFrame;
        CurrentFrame = &Frame;
    }
    ~FrameScope() { CurrentFrame = Frame.Outer; }
    DispatchFrame Frame;
};

}  // namespace

void AfxSetDispatchError(HRESULT code, std::string message) {
    if (CurrentFrame == nullptr || CurrentFrame->Code != S_OK) return;  // the first error stands
    CurrentFrame->Code = code;
    CurrentFrame->Message = std::move(message);
}

std::string DispErrorText(HRESULT code, std::string_view memberName) {
    std::string name(memberName);
    switch (code) {
    case DISP_E_MEMBERNOTFOUND: return "Member not found: " + name;
    case DISP_E_UNKNOWNNAME: return "Unknown name: " + name;
    case DISP_E_BADPARAMCOUNT: return "Wrong number of arguments or invalid property assignment: " + name;
    case DISP_E_TYPEMISMATCH: return "Type mismatch: " + name;
    case DISP_E_OVERFLOW: return "Overflow: " + name;
    case CTL_E_SETNOTSUPPORTED: return "Set not supported (read-only property): " + name;
    case CTL_E_GETNOTSUPPORTED: return "Get not supported (write-only property): " + name;
    case CTL_E_ILLEGALFUNCTIONCALL: return "Invalid procedure call or argument: " + name;
    default: {
        char hex[16];
        // The cast to unsigned matches the %X format, so failure codes, which are negative, print
        // as eight hex digits.
        std::snprintf(hex, sizeof hex, "0x%08X", unsigned(code));
        return std::string("Automation error ") + hex + ": " + name;
    }
    }
}

// ---- Dispatch tables ----------------------------------------------------------

DispatchMap& DispatchMap::Add(DispEntry entry, std::size_t memberArity) {
    // A table whose declared parameters do not match its member cannot route a
    // call correctly: that is a mistake in the table, not in the caller's input.
    if (entry.Kind == DispKind::Method && entry.Params.size() != memberArity) {
        // Only methods are checked; the property builders pass an arity of 0. This check lets
        // CallMember index the arguments by the member's parameter count without testing it again.
        std::fprintf(stderr, "dispatch table: %s declares %zu parameters for a member of %zu\n",
                     entry.Name.c_str(), entry.Params.size(), memberArity);
        std::abort();
    }
    for (DispEntry& e : Table) {
        // Replacing in place keeps each id unique in the table and leaves the entry at its old
        // position.
        if (e.Id == entry.Id) {
            e = std::move(entry);
            return *this;
        }
    }
    Table.push_back(std::move(entry));
    return *this;
}

DispatchMap& DispatchMap::Help(std::string help) {
    if (!Table.empty()) Table.back().HelpString = std::move(help);
    return *this;
}

DispatchMap& DispatchMap::BindableRequestEdit() {
    if (!Table.empty()) {
        Table.back().Bindable = true;
        Table.back().RequestEdit = true;
    }
    return *this;
}

// The pointer refers into the table's vector, so adding entries later can invalidate it.
const DispEntry* DispatchMap::Find(DISPID id) const {
    for (const DispEntry& e : Table) {
        if (e.Id == id) return &e;
    }
    return nullptr;
}

// Names are not checked for duplicates when added; if two match, the earlier entry wins.
const DispEntry* DispatchMap::FindByName(std::string_view name) const {
    for (const DispEntry& e : Table) {
        if (EqualsIgnoreCase(e.Name, name)) return &e;
    }
    return nullptr;
}

HRESULT DispatchMap::GetIDsOfNames(std::string_view name, DISPID* id) const {
    const DispEntry* e = FindByName(name);
    if (id != nullptr) *id = e != nullptr ? e->Id : DISPID_UNKNOWN;
    return e != nullptr ? S_OK : DISP_E_UNKNOWNNAME;
}

namespace {

// Returns the code it records, so that a caller can fill in the error and leave in one statement.
// Callers may pass a null error.
HRESULT Fail(DispError* error, HRESULT code, std::string message, int argIndex = -1) {
    if (error != nullptr) {
        error->Code = code;
        error->Message = std::move(message);
        error->ArgIndex = argIndex;
    }
    return code;
}

// Converts one argument; on failure the error names the argument.
HRESULT ConvertArg(const Variant& in, AutoType type, Variant* out, const std::string& member,
                   const std::string& param, int index, DispError* error) {
    HRESULT hr = VariantChangeType(out, in, VarTypeOf(type));
    if (SUCCEEDED(hr)) {
        // Strings end at their first NUL here, for every host and every member:
        // the control's C strings (file names above all) must mean the same text.
        if (out->vt == VT_BSTR) {
            const std::size_t nul = out->bstrVal.find('\0');
            if (nul != std::string::npos) out->bstrVal.resize(nul);
        }
        return S_OK;
    }
    // Builds, for example, "Overflow: Move: argument 2 (Width) cannot be held as short". A
    // property put passes no parameter name and is described as "the value".
    std::string what = param.empty() ? "the value" : "argument " + std::to_string(index + 1) + " (" + param + ")";
    std::string message = DispErrorText(hr, member) + ": " + what + " cannot be " +
                          (hr == DISP_E_OVERFLOW ? "held as " : "converted from ") +
                          (hr == DISP_E_OVERFLOW ? std::string(OdlTypeName(type)) : in.Describe() + " to " + OdlTypeName(type));
    return Fail(error, hr, message, index);
}

}  // namespace

HRESULT DispatchMap::Invoke(CCmdTarget& target, DISPID id, WORD flags, const std::vector<Variant>& args,
                            Variant* result, DispError* error) const {
    if (error != nullptr) *error = DispError{};
    const DispEntry* e = Find(id);
    if (e == nullptr) return Fail(error, DISP_E_MEMBERNOTFOUND, DispErrorText(DISP_E_MEMBERNOTFOUND, "dispatch id " + std::to_string(id)));

    // When both kinds of flag are set, put takes precedence: a property is assigned, and a method
    // refuses the call.
    const bool put = (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0;
    const bool get = (flags & (DISPATCH_METHOD | DISPATCH_PROPERTYGET)) != 0;
    Variant value;
    // The frame must exist before the member runs and last until its code is read at the end. An
    // error raised in a nested Invoke lands in that call's own frame, not in this one.
    FrameScope scope;

    if (e->Kind == DispKind::Method) {
        if (put || !get || !e->Call) return Fail(error, DISP_E_MEMBERNOTFOUND, DispErrorText(DISP_E_MEMBERNOTFOUND, e->Name));
        if (args.size() != e->Params.size()) {
            return Fail(error, DISP_E_BADPARAMCOUNT,
                        DispErrorText(DISP_E_BADPARAMCOUNT, e->Name) + ": expected " + std::to_string(e->Params.size()) +
                            " arguments, got " + std::to_string(args.size()));
        }
        // Conversions go into a separate list, so the caller's arguments are left as they were.
        std::vector<Variant> converted(args.size());
        for (std::size_t i = 0; i < args.size(); ++i) {
            HRESULT hr = ConvertArg(args[i], e->Params[i].Type, &converted[i], e->Name, e->Params[i].Name, int(i), error);
            if (FAILED(hr)) return hr;
        }
        e->Call(target, converted, &value);
    } else if (put) {
        if (e->Kind == DispKind::ReadOnlyProperty || !e->Put) {
            return Fail(error, CTL_E_SETNOTSUPPORTED, DispErrorText(CTL_E_SETNOTSUPPORTED, e->Name));
        }
        if (args.size() != 1) {
            return Fail(error, DISP_E_BADPARAMCOUNT,
                        DispErrorText(DISP_E_BADPARAMCOUNT, e->Name) + ": a property takes one value, got " +
                            std::to_string(args.size()));
        }
        Variant converted;
        HRESULT hr = ConvertArg(args[0], e->Type, &converted, e->Name, "", -1, error);
        if (FAILED(hr)) return hr;
        e->Put(target, converted);
    } else if (get) {
        if (!e->Get) return Fail(error, CTL_E_GETNOTSUPPORTED, DispErrorText(CTL_E_GETNOTSUPPORTED, e->Name));
        if (!args.empty()) {
            return Fail(error, DISP_E_BADPARAMCOUNT,
                        DispErrorText(DISP_E_BADPARAMCOUNT, e->Name) + ": a property takes no arguments, got " +
                            std::to_string(args.size()));
        }
        value = e->Get(target);
    } else {
        return Fail(error, DISP_E_MEMBERNOTFOUND, DispErrorText(DISP_E_MEMBERNOTFOUND, e->Name));
    }

    // A member that raised an error has still returned normally, perhaps with a value. That value
    // is dropped here and the caller's result is left untouched.
    if (scope.Frame.Code != S_OK) {
        std::string message = scope.Frame.Message.empty() ? DispErrorText(scope.Frame.Code, e->Name) : scope.Frame.Message;
        return Fail(error, scope.Frame.Code, message);
    }
    // A put has no value to give back, so a caller that passed a result gets an empty one.
    if (result != nullptr) *result = put ? Variant::Empty() : std::move(value);
    return S_OK;
}

// ---- Events -------------------------------------------------------------------

EventMap& EventMap::Event(DISPID id, std::string name, std::vector<ParamInfo> params, std::string help) {
    for (EventEntry& e : Table) {
        // An event declared again under the same id takes the old one's place, keeping ids unique
        // and the order stable.
        if (e.Id == id) {
            e = EventEntry{id, std::move(name), std::move(params), std::move(help)};
            return *this;
        }
    }
    Table.push_back(EventEntry{id, std::move(name), std::move(params), std::move(help)});
    return *this;
}

const EventEntry* EventMap::Find(DISPID id) const {
    for (const EventEntry& e : Table) {
        if (e.Id == id) return &e;
    }
    return nullptr;
}

const EventEntry* EventMap::FindByName(std::string_view name) const {
    for (const EventEntry& e : Table) {
        if (EqualsIgnoreCase(e.Name, name)) return &e;
    }
    return nullptr;
}

DWORD CConnectionPoint::Advise(EventSink sink) {
    // An empty handler would throw when called, so it is refused with 0. Real cookies count up
    // from 1.
    if (!sink) return 0;
    DWORD cookie = NextCookie++;
    // Shared ownership lets Fire keep a handler alive while it runs, even if the handler detaches
    // itself.
    Sinks.push_back(Entry{cookie, std::make_shared<EventSink>(std::move(sink))});
    return cookie;
}

BOOL CConnectionPoint::Unadvise(DWORD cookie) {
    for (auto it = Sinks.begin(); it != Sinks.end(); ++it) {
        if (it->Cookie == cookie) {
            // Erasing keeps the remaining sinks in order, and their cookies stay valid because a
            // cookie does not depend on position. The loop must end here, as the iterator is no
            // longer usable.
            Sinks.erase(it);
            return TRUE;
        }
    }
    return FALSE;
}

void CConnectionPoint::Fire(DISPID id, const std::string& name, const std::vector<Variant>& args) const {
    // A copy, so that a sink may change the list (or the control may go) while
    // the handlers run; each sink is kept alive by its own reference.
    std::vector<std::shared_ptr<EventSink>> sinks;
    sinks.reserve(Sinks.size());
    for (const Entry& e : Sinks) sinks.push_back(e.Sink);
    // A sink detached by an earlier one during this event is still called for it. The name and
    // arguments are the caller's own objects and must last until the final sink returns; an
    // exception from a sink skips those after it.
    for (const auto& sink : sinks) (*sink)(id, name, args);
}
