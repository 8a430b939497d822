// The C interface's values and errors: the result codes and messages every
// call leaves, the version, and the values that methods and properties take
// and give (include/tessel/tessel.h).
#include <string>

#include "embed/CApi.h"
#include "platform/framework/Dispatch.h"

namespace embed::capi {

namespace {

// The defaults are the answer of a thread on which nothing has failed yet: TESSEL_OK, an empty
// message and status 0.
struct ThreadError {
    std::string Message;
    int Code = TESSEL_OK;
    std::int32_t Status = 0;
};
// Each thread has its own copy, so a refused call on one thread cannot overwrite the message
// another is reading.
thread_local ThreadError LastThreadError;

}  // namespace

// Only one host is open at a time in a process. Never destroyed: a program
// may exit with its host open, and by then the platform's own statics (its
// windows, its handles) may be gone; the process's end frees it all.
std::shared_ptr<tessel_host>& OpenHost() {
    // Callers get a reference to the one slot itself, so they can fill and empty it.
    static auto* open = new std::shared_ptr<tessel_host>();
    return *open;
}

int Fail(tessel_host* host, int code, std::string message, std::int32_t status) {
    // The thread is tested first, so that another thread does not read or write the host's fields.
    // Errors without a usable host go to the thread's own record. The code comes back so that a
    // caller can write "return Fail(...)".
    if (embed::OnHostThread() && host != nullptr && host->Api) {
        host->ErrMsg = std::move(message);
        host->ErrCode = code;
        host->ErrStatus = status;
    } else {
        LastThreadError = ThreadError{std::move(message), code, status};
    }
    return code;
}

int CodeOfStatus(std::int32_t status) {
    // Status 0 means an error that carries no status, so it maps to TESSEL_ERROR and not to
    // success. Several statuses share one code: a type mismatch and an overflow both give
    // TESSEL_TYPE. The rest fall to TESSEL_AUTOMATION.
    switch (HRESULT(status)) {
    case 0: return TESSEL_ERROR;
    case DISP_E_UNKNOWNNAME:
    case DISP_E_MEMBERNOTFOUND: return TESSEL_UNKNOWN;
    case DISP_E_TYPEMISMATCH:
    case DISP_E_OVERFLOW: return TESSEL_TYPE;
    case CTL_E_SETNOTSUPPORTED: return TESSEL_READONLY;
    case DISP_E_BADPARAMCOUNT:
    case DISP_E_PARAMNOTFOUND:
    case CTL_E_ILLEGALFUNCTIONCALL: return TESSEL_ARGUMENTS;
    default: return TESSEL_AUTOMATION;
    }
}

// The null host sends the refusal to the calling thread's own record, which is where tessel_errmsg
// looks when called from that thread.
int OffThread(const char* what) { return Fail(nullptr, TESSEL_MISUSE, std::string(what) + ": " + embed::WrongThread().what()); }

bool Button(int button, tessel::MouseButton* out) {
    switch (button) {
    case TESSEL_LEFT: *out = tessel::MouseButton::Left; return true;
    case TESSEL_RIGHT: *out = tessel::MouseButton::Right; return true;
    case TESSEL_MIDDLE: *out = tessel::MouseButton::Middle; return true;
    // *out is not written for an unknown button, so callers must test the result before they use
    // it.
    default: return false;
    }
}

tessel_picture* NewPicture(const tessel::Picture& picture) {
    // An empty picture has no handle. Otherwise the caller owns the new one and has to release it.
    if (!picture) return nullptr;
    auto* p = new tessel_picture;
    p->Picture = picture;
    return p;
}

tessel::Value FromC(const tessel_value& v, int index) {
    switch (v.kind) {
    case TESSEL_EMPTY: return {};
    case TESSEL_BOOLEAN: return tessel::Value(v.integer != 0);
    case TESSEL_INTEGER: return tessel::Value(static_cast<long long>(v.integer));
    case TESSEL_REAL: return tessel::Value(v.real);
    case TESSEL_STRING:
        // The index counts from 0 and the message from 1, so index 0 reads "argument 1". Null text
        // with length 0 is a valid empty string, but null with length 3 is refused.
        if (v.string == nullptr && v.length != 0)
            throw Misused("argument " + std::to_string(index + 1) + ": a string without text");
        // The length decides where the text ends, so it may hold zero bytes and needs no
        // terminator.
        return tessel::Value(std::string_view(v.string != nullptr ? v.string : "", v.length));
    case TESSEL_PICTURE: return tessel::Value(v.picture != nullptr ? v.picture->Picture : tessel::Picture());
    default: throw Misused("argument " + std::to_string(index + 1) + ": no value kind " + std::to_string(v.kind));
    }
}

void ToC(const tessel::Value& value, tessel_value* out, tessel_picture** picture) {
    *out = tessel_value{};
    using Kind = tessel::Value::Kind;
    switch (value.GetKind()) {
    case Kind::Empty: out->kind = TESSEL_EMPTY; break;
    case Kind::Boolean:
        out->kind = TESSEL_BOOLEAN;
        out->integer = value.AsBoolean() ? 1 : 0;
        break;
    case Kind::Integer:
        out->kind = TESSEL_INTEGER;
        out->integer = value.AsInteger();
        break;
    case Kind::Real:
        out->kind = TESSEL_REAL;
        out->real = value.AsReal();
        break;
    case Kind::String:
        out->kind = TESSEL_STRING;
        // The text is lent from value, so value must outlive the use of *out and stay unchanged.
        // HandOut meets this by keeping the value in the host.
        out->string = value.AsString().c_str();
        out->length = value.AsString().size();
        break;
    case Kind::Picture:
        out->kind = TESSEL_PICTURE;
        *picture = NewPicture(value.AsPicture());
        // *picture and out->picture are one handle, not two: it is released once, through
        // *picture. An empty picture gives TESSEL_PICTURE with a null handle.
        out->picture = *picture;
        break;
    }
}

void HandOut(tessel_host& host, tessel::Value&& value, tessel_value* out) {
    // The exchange clears the field as the old handle is taken out, so the same handle cannot be
    // released twice. A result's picture thus lasts until the next result.
    tessel_picture_release(std::exchange(host.ResultPicture, nullptr));
    host.Result = std::move(value);
    // The value is stored even when nobody asks for it, so the previous result ends here in either
    // case.
    if (out == nullptr) return;
    // The conversion reads host.Result and not value, which has been moved from, so the pointers
    // in *out refer to storage that stays.
    ToC(host.Result, out, &host.ResultPicture);
}

}  // namespace embed::capi

using namespace embed::capi;

extern "C" {

const char* tessel_version(void) { return tessel::Version(); }
int tessel_version_number(void) { return TESSEL_VERSION_NUMBER; }

// On a thread other than the host's, the thread's own error: the refusal.
const char* tessel_errmsg(const tessel_host* host) {
    // The text is lent: the next error recorded in the same place replaces it.
    return embed::OnHostThread() && Open(host) ? host->ErrMsg.c_str() : LastThreadError.Message.c_str();
}
// The same test as in tessel_errmsg, so code, status and message come from one record.
int tessel_errcode(const tessel_host* host) { return embed::OnHostThread() && Open(host) ? host->ErrCode : LastThreadError.Code; }
int32_t tessel_errstatus(const tessel_host* host) {
    return embed::OnHostThread() && Open(host) ? host->ErrStatus : LastThreadError.Status;
}

const char* tessel_errname(int code) {
    // The code is the index, so the names must stay in the order of the result codes. With 11
    // names, codes 0 to 10 are found, and -1 or 11 gives "TESSEL_?".
    static const char* const names[] = {"TESSEL_OK",       "TESSEL_ERROR",   "TESSEL_MISUSE",    "TESSEL_NOMEM",
                                        "TESSEL_DESTROYED", "TESSEL_UNKNOWN", "TESSEL_TYPE",      "TESSEL_READONLY",
                                        "TESSEL_ARGUMENTS", "TESSEL_AUTOMATION", "TESSEL_ABORT"};
    if (code < 0 || code >= int(sizeof names / sizeof names[0])) return "TESSEL_?";
    return names[code];
}

tessel_value tessel_empty(void) { return tessel_value{}; }
tessel_value tessel_boolean(int b) {
    tessel_value v{};
    v.kind = TESSEL_BOOLEAN;
    v.integer = b != 0 ? 1 : 0;
    return v;
}
tessel_value tessel_integer(int64_t i) {
    tessel_value v{};
    v.kind = TESSEL_INTEGER;
    v.integer = i;
    return v;
}
tessel_value tessel_real(double d) {
    tessel_value v{};
    v.kind = TESSEL_REAL;
    v.real = d;
    return v;
}
tessel_value tessel_string(const char* text) {
    tessel_value v{};
    v.kind = TESSEL_STRING;
    // Null becomes an empty text of length 0, so FromC does not refuse it. The text is not copied
    // and must last as long as the value is used.
    v.string = text != nullptr ? text : "";
    v.length = std::char_traits<char>::length(v.string);
    return v;
}
tessel_value tessel_picture_value(tessel_picture* picture) {
    tessel_value v{};
    v.kind = TESSEL_PICTURE;
    // The value only borrows the handle, so the caller still has to release it.
    v.picture = picture;
    return v;
}

}  // extern "C"
