// Automation: variants, the conversions between their types, and the per-class
// dispatch and event tables that route calls by dispatch id or by name.
//
// [SECTION] Variants and conversions
// [SECTION] Errors
// [SECTION] Dispatch tables (methods, properties, the Invoke rules)
// [SECTION] Event tables and the connection point
//
// Strings in a Variant are UTF-8, as hosts speak. The adaptors of a dispatch
// table convert them to Windows-1252 bytes before they reach the control's
// members (which take std::string or LPCSTR) and convert string results back.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/framework/CmdTarget.h"
#include "platform/framework/Text.h"
#include "platform/windef.h"

class IPictureDisp;
using LPPICTUREDISP = std::shared_ptr<IPictureDisp>;

// ============================================================================
// [SECTION] Variants and conversions
// ============================================================================

using VARTYPE = std::uint16_t;
using DISPID = LONG;
using VARIANT_BOOL = SHORT;
using OLE_COLOR = DWORD;
using OLE_HANDLE = LONG;

constexpr VARTYPE VT_EMPTY = 0;
constexpr VARTYPE VT_NULL = 1;
constexpr VARTYPE VT_I2 = 2;
constexpr VARTYPE VT_I4 = 3;
constexpr VARTYPE VT_R8 = 5;
constexpr VARTYPE VT_BSTR = 8;
constexpr VARTYPE VT_DISPATCH = 9;
constexpr VARTYPE VT_ERROR = 10;
constexpr VARTYPE VT_BOOL = 11;
constexpr VARTYPE VT_VARIANT = 12;

constexpr VARIANT_BOOL VARIANT_TRUE = -1;
constexpr VARIANT_BOOL VARIANT_FALSE = 0;

// A tagged automation value. Only the field of the tag is meaningful.
struct Variant {
    VARTYPE vt = VT_EMPTY;
    LONG lVal = 0;             // VT_I2, VT_I4, VT_ERROR; VT_BOOL as -1 or 0
    double dblVal = 0;         // VT_R8
    std::string bstrVal;       // VT_BSTR, UTF-8
    LPPICTUREDISP pdispVal;    // VT_DISPATCH; null is the null picture

    static Variant Empty() { return {}; }
    static Variant I2(SHORT v);
    static Variant I4(LONG v);
    static Variant Bool(bool v);
    static Variant R8(double v);
    static Variant String(std::string utf8);
    static Variant Dispatch(LPPICTUREDISP picture);

    bool IsEmpty() const { return vt == VT_EMPTY; }
    // "I4 12", "BSTR \"x\"": for messages and test output.
    std::string Describe() const;
    friend bool operator==(const Variant& a, const Variant& b);
};

// Converts as OLE Automation does: numbers to and from strings (decimal, spaces
// around them allowed, fractions rounded half to even), booleans as -1 and 0
// (non-zero is true; "True"/"False" in any case, or a number, as a string),
// empty as 0, "" or false. A string that is no number or a picture asked for as
// a number is DISP_E_TYPEMISMATCH; a value out of the target's range is
// DISP_E_OVERFLOW. dest is written only on success.
HRESULT VariantChangeType(Variant* dest, const Variant& src, VARTYPE vt);

// ============================================================================
// [SECTION] Errors
// ============================================================================

constexpr HRESULT DISP_E_UNKNOWNINTERFACE = HRESULT(0x80020001);
constexpr HRESULT DISP_E_MEMBERNOTFOUND = HRESULT(0x80020003);
constexpr HRESULT DISP_E_PARAMNOTFOUND = HRESULT(0x80020004);
constexpr HRESULT DISP_E_TYPEMISMATCH = HRESULT(0x80020005);
constexpr HRESULT DISP_E_UNKNOWNNAME = HRESULT(0x80020006);
constexpr HRESULT DISP_E_EXCEPTION = HRESULT(0x80020009);
constexpr HRESULT DISP_E_OVERFLOW = HRESULT(0x8002000A);
constexpr HRESULT DISP_E_BADPARAMCOUNT = HRESULT(0x8002000E);
constexpr HRESULT CTL_E_SETNOTSUPPORTED = HRESULT(0x800A017F);  // 383
constexpr HRESULT CTL_E_GETNOTSUPPORTED = HRESULT(0x800A018A);  // 394
constexpr HRESULT CTL_E_ILLEGALFUNCTIONCALL = HRESULT(0x800A0005);

// What a failed call tells its caller: the code and a sentence a host can raise.
struct DispError {
    HRESULT Code = S_OK;
    std::string Message;
    int ArgIndex = -1;  // 0-based index of the offending argument, or -1
};

// Raises an error into the Invoke running on this thread (COleControl's
// SetNotSupported and ThrowError use it): the member returns normally and the
// dispatcher reports the error instead of a result. Outside an Invoke it is
// ignored. An empty message gets the standard text for the code.
void AfxSetDispatchError(HRESULT code, std::string message = {});
// The standard sentence for a dispatch error code about a member.
std::string DispErrorText(HRESULT code, std::string_view memberName);

// ============================================================================
// [SECTION] Dispatch tables
// ============================================================================

constexpr WORD DISPATCH_METHOD = 0x1;
constexpr WORD DISPATCH_PROPERTYGET = 0x2;
constexpr WORD DISPATCH_PROPERTYPUT = 0x4;
constexpr WORD DISPATCH_PROPERTYPUTREF = 0x8;

// Stock dispatch ids.
constexpr DISPID DISPID_UNKNOWN = -1;
constexpr DISPID DISPID_VALUE = 0;
constexpr DISPID DISPID_BACKCOLOR = -501;
constexpr DISPID DISPID_FORECOLOR = -513;
constexpr DISPID DISPID_HWND = -515;
constexpr DISPID DISPID_ABOUTBOX = -552;

// The declared type of a parameter, result or property. Enumerations travel as
// I2 (or I4) and name their enumeration in TypeName for the type library.
enum class AutoType { Void, String, I2, I4, Bool, OleColor, OleHandle, Picture, R8, Variant };
VARTYPE VarTypeOf(AutoType type);
// The type's name in ODL: "BSTR", "short", "long", "VARIANT_BOOL", "OLE_COLOR", ...
const char* OdlTypeName(AutoType type);

struct ParamInfo {
    ParamInfo() = default;
    ParamInfo(std::string name, AutoType type, std::string typeName = {})
        : Name(std::move(name)), Type(type), TypeName(std::move(typeName)) {}
    std::string Name;
    AutoType Type = AutoType::I4;
    std::string TypeName;  // an enumeration's name, or "" for the plain type
};

enum class DispKind {
    Method,
    Property,          // get and put
    ReadOnlyProperty,  // put fails with CTL_E_SETNOTSUPPORTED before reaching the control
};

struct DispEntry {
    DISPID Id = 0;
    std::string Name;
    DispKind Kind = DispKind::Method;
    AutoType Type = AutoType::Void;  // a method's result, a property's value
    std::string TypeName;
    std::vector<ParamInfo> Params;   // methods only
    std::string HelpString;
    bool Bindable = false;
    bool RequestEdit = false;
    bool Hidden = false;
    // Arguments arrive already converted to the declared types, one per parameter.
    std::function<void(CCmdTarget&, const std::vector<Variant>&, Variant*)> Call;
    std::function<Variant(CCmdTarget&)> Get;
    std::function<void(CCmdTarget&, const Variant&)> Put;  // value converted to Type
};

namespace dispatch_detail {

template <class T>
using Bare = std::remove_cvref_t<T>;

template <class M>
struct MemberClass;
template <class C, class R, class... P>
struct MemberClass<R (C::*)(P...)> {
    using Type = C;
};

// One argument converted for a member's parameter of C++ type P. Strings become
// Windows-1252 and are kept alive for the call when the member takes LPCSTR.
template <class P>
struct Arg {
    using Type = Bare<P>;
    Type Value{};
    explicit Arg(const Variant& v) {
        if constexpr (std::is_same_v<Type, std::string>) {
            Value = Utf8ToAnsi(v.bstrVal);
        } else if constexpr (std::is_same_v<Type, LPPICTUREDISP>) {
            Value = v.pdispVal;
        } else if constexpr (std::is_floating_point_v<Type>) {
            Value = Type(v.vt == VT_R8 ? v.dblVal : double(v.lVal));
        } else {
            static_assert(std::is_integral_v<Type>, "unsupported automation parameter type");
            // Booleans reach the control as TRUE (1) and FALSE (0).
            Value = v.vt == VT_BOOL ? Type(v.lVal != 0 ? 1 : 0) : Type(v.lVal);
        }
    }
    Type& Get() { return Value; }
};

template <>
struct Arg<const char*> {
    std::string Value;
    explicit Arg(const Variant& v) : Value(Utf8ToAnsi(v.bstrVal)) {}
    const char* Get() { return Value.c_str(); }
};

Variant FromInteger(long long value, AutoType type);
Variant FromAnsi(const std::string& ansi);

// A control-side value made into a Variant of the declared type.
template <class R>
Variant ToVariant(const R& value, AutoType type) {
    using Type = std::decay_t<R>;
    if constexpr (std::is_same_v<Type, std::string>) {
        return FromAnsi(value);
    } else if constexpr (std::is_same_v<Type, const char*> || std::is_same_v<Type, char*>) {
        const char* text = value;
        return FromAnsi(text == nullptr ? std::string() : std::string(text));
    } else if constexpr (requires { value.Ansi; }) {
        return FromAnsi(value.Ansi);
    } else if constexpr (std::is_same_v<Type, LPPICTUREDISP>) {
        return Variant::Dispatch(value);
    } else if constexpr (std::is_same_v<Type, Variant>) {
        return value;
    } else if constexpr (std::is_floating_point_v<Type>) {
        return Variant::R8(double(value));
    } else if constexpr (std::is_same_v<Type, HWND>) {
        return Variant::I4(LONG(value.Value));
    } else {
        static_assert(std::is_integral_v<Type>, "unsupported automation result type");
        return FromInteger((long long)value, type);
    }
}

template <class T, class R, class... P, std::size_t... I>
void CallMember(R (T::*fn)(P...), CCmdTarget& target, const std::vector<Variant>& args, Variant* result,
                AutoType resultType, std::index_sequence<I...>) {
    std::tuple<Arg<P>...> converted{Arg<P>(args[I])...};
    T& object = static_cast<T&>(target);
    if constexpr (std::is_void_v<R>) {
        (object.*fn)(std::get<I>(converted).Get()...);
        if (result != nullptr) *result = Variant::Empty();
    } else {
        R value = (object.*fn)(std::get<I>(converted).Get()...);
        if (result != nullptr) *result = ToVariant(value, resultType);
    }
}

}  // namespace dispatch_detail

// A string result: the control's Windows-1252 text, which the dispatcher hands
// to the caller as UTF-8. Methods may return it or a plain std::string.
struct BSTR {
    std::string Ansi;
};
inline BSTR AllocSysString(std::string_view ansi) { return BSTR{std::string(ansi)}; }

// The dispatch table of one class. Built once (a function-local static) with the
// builder calls below; members may belong to the class or to any base of it.
class DispatchMap {
    static DispEntry Entry(DISPID id, std::string name, DispKind kind, AutoType type, std::string typeName) {
        DispEntry e;
        e.Id = id;
        e.Name = std::move(name);
        e.Kind = kind;
        e.Type = type;
        e.TypeName = std::move(typeName);
        return e;
    }
    // A property's get through a member function of the class or a base.
    template <class T, class G>
    static std::function<Variant(CCmdTarget&)> Getter(G (T::*get)(), AutoType type) {
        return [get, type](CCmdTarget& target) {
            return dispatch_detail::ToVariant((static_cast<T&>(target).*get)(), type);
        };
    }

public:
    // A method: R (T::*)(P...) with one ParamInfo per parameter.
    template <class T, class R, class... P>
    DispatchMap& Method(DISPID id, std::string name, R (T::*fn)(P...), AutoType resultType,
                        std::vector<ParamInfo> params, std::string help = {}) {
        DispEntry e = Entry(id, std::move(name), DispKind::Method, resultType, {});
        e.Params = std::move(params);
        e.HelpString = std::move(help);
        e.Call = [fn, resultType](CCmdTarget& target, const std::vector<Variant>& args, Variant* result) {
            dispatch_detail::CallMember(fn, target, args, result, resultType, std::index_sequence_for<P...>{});
        };
        return Add(std::move(e), sizeof...(P));
    }

    // A property stored in a field; notify (may be null) runs after each put.
    template <class T, class V, class N = void (T::*)()>
    DispatchMap& Property(DISPID id, std::string name, AutoType type, V T::*field, N notify = nullptr,
                          std::string typeName = {}) {
        DispEntry e = Entry(id, std::move(name), DispKind::Property, type, std::move(typeName));
        e.Get = [field, type](CCmdTarget& target) {
            return dispatch_detail::ToVariant(static_cast<T&>(target).*field, type);
        };
        e.Put = [field, notify](CCmdTarget& target, const Variant& value) {
            static_cast<T&>(target).*field = dispatch_detail::Arg<V>(value).Get();
            if constexpr (!std::is_same_v<N, std::nullptr_t>) {
                using TN = typename dispatch_detail::MemberClass<N>::Type;
                if (notify != nullptr) (static_cast<TN&>(target).*notify)();
            }
        };
        return Add(std::move(e), 0);
    }

    // A property with get and set members.
    template <class T, class G, class TS, class S>
    DispatchMap& PropertyEx(DISPID id, std::string name, AutoType type, G (T::*get)(), void (TS::*set)(S),
                            std::string typeName = {}) {
        DispEntry e = Entry(id, std::move(name), DispKind::Property, type, std::move(typeName));
        e.Get = Getter(get, type);
        e.Put = [set](CCmdTarget& target, const Variant& value) {
            dispatch_detail::Arg<S> arg(value);
            (static_cast<TS&>(target).*set)(arg.Get());
        };
        return Add(std::move(e), 0);
    }

    // A read-only property: a put is refused with CTL_E_SETNOTSUPPORTED.
    template <class T, class G>
    DispatchMap& ReadOnlyProperty(DISPID id, std::string name, AutoType type, G (T::*get)(),
                                  std::string typeName = {}) {
        DispEntry e = Entry(id, std::move(name), DispKind::ReadOnlyProperty, type, std::move(typeName));
        e.Get = Getter(get, type);
        return Add(std::move(e), 0);
    }

    // Any entry built by hand (Call/Get/Put filled in by the caller).
    DispatchMap& Add(DispEntry entry, std::size_t memberArity);

    // Marks the most recently added entry (help string, bindable, request-edit).
    DispatchMap& Help(std::string help);
    DispatchMap& BindableRequestEdit();

    const DispEntry* Find(DISPID id) const;
    const DispEntry* FindByName(std::string_view name) const;  // ignores case
    const std::vector<DispEntry>& Entries() const { return Table; }

    // DISP_E_UNKNOWNNAME with *id = DISPID_UNKNOWN when no member has the name.
    HRESULT GetIDsOfNames(std::string_view name, DISPID* id) const;

    // Calls member id on target. Arguments are in parameter order (first first);
    // a property put takes exactly one, the new value. The flags follow
    // IDispatch: a method answers DISPATCH_METHOD (or a get with the same
    // arguments), a property DISPATCH_PROPERTYGET (or a method call with no
    // arguments) and DISPATCH_PROPERTYPUT. Results:
    //   DISP_E_MEMBERNOTFOUND  no such id, or a flag the member does not answer
    //   DISP_E_BADPARAMCOUNT   wrong number of arguments
    //   DISP_E_TYPEMISMATCH    an argument that does not convert (ArgIndex says which)
    //   DISP_E_OVERFLOW        an argument out of its type's range
    //   CTL_E_SETNOTSUPPORTED  a put of a read-only property, or the member said so
    //   any code the member raised with AfxSetDispatchError
    // A string argument or property value ends at its first NUL: the member gets
    // the text before it, whatever the caller's string held after (so a name
    // cannot pass a ".bmp" test on its whole text and open a file cut shorter).
    // Nothing reaches the control unless every argument converted. The result is
    // written only on success; error (may be null) always receives the code and,
    // on failure, a sentence.
    HRESULT Invoke(CCmdTarget& target, DISPID id, WORD flags, const std::vector<Variant>& args,
                   Variant* result, DispError* error) const;

private:
    std::vector<DispEntry> Table;
};

// ============================================================================
// [SECTION] Event tables and the connection point
// ============================================================================

struct EventEntry {
    DISPID Id = 0;
    std::string Name;
    std::vector<ParamInfo> Params;
    std::string HelpString;
};

class EventMap {
public:
    EventMap& Event(DISPID id, std::string name, std::vector<ParamInfo> params, std::string help = {});
    const EventEntry* Find(DISPID id) const;
    const EventEntry* FindByName(std::string_view name) const;  // ignores case
    const std::vector<EventEntry>& Entries() const { return Table; }

private:
    std::vector<EventEntry> Table;
};

// A host's event handler: the event's id, its name and its arguments, strings
// in UTF-8, each converted to the parameter type of the event table.
using EventSink = std::function<void(DISPID id, const std::string& name, const std::vector<Variant>& args)>;

// The outgoing side of a control: sinks attached by the host, called in the
// order they were attached. A sink may attach or detach sinks while it runs;
// those changes take effect from the next event.
class CConnectionPoint {
public:
    // Returns a cookie (never 0) for Unadvise.
    DWORD Advise(EventSink sink);
    BOOL Unadvise(DWORD cookie);
    std::size_t SinkCount() const { return Sinks.size(); }
    // Calls every sink and returns after the last one has returned.
    void Fire(DISPID id, const std::string& name, const std::vector<Variant>& args) const;

private:
    struct Entry {
        DWORD Cookie;
        std::shared_ptr<EventSink> Sink;
    };
    std::vector<Entry> Sinks;
    DWORD NextCookie = 1;
};
