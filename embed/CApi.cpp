// The C interface (include/tessel/tessel.h) over the C++ embedding API.
//
// Every entry point runs its C++ work inside Guard, which turns each exception
// into a result code and a message kept in the host (or in the calling
// thread's text for calls without a host). No exception leaves this file.
// A callback that returns non-zero throws CallbackAbort from inside the C++
// API's handler: the API keeps it, ends the step, and rethrows it from the call
// that fired the event, where Guard makes it TESSEL_ABORT.
//
// [SECTION] Handles and errors
// [SECTION] Values
// [SECTION] The host
// [SECTION] Controls and members
// [SECTION] Events and message boxes
// [SECTION] Input, time and the screen
// [SECTION] Pictures, bitmaps, palettes, modules and the type library
// [SECTION] Surfaces, the log, the version and the registry
#include "tessel/tessel.h"

#include <deque>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "embed/HostRules.h"
#include "embed/Session.h"
#include "platform/framework/Dispatch.h"
#include "tessel/tessel.hpp"

// ============================================================================
// [SECTION] Handles and errors
// ============================================================================

struct tessel_member {
    // Callers hold const pointers to these entries inside tessel_host::Members, so an entry may
    // not be moved or removed while its host struct exists.
    tessel::Member Member;
};

// A picture as C callers hold it. The count belongs to this wrapper, not to the tessel::Picture
// inside, and it is a plain int because retain and release refuse calls from any thread but the
// host's.
struct tessel_picture {
    tessel::Picture Picture;
    // Starts at 1 for whoever receives the pointer from NewPicture; tessel_picture_release deletes
    // the wrapper when it reaches 0.
    int Refs = 1;
};

struct tessel_host {
    std::unique_ptr<tessel::Host> Api;  // null once closed
    // The three error fields are written together by Fail. A successful call leaves them alone, so
    // they describe the last failure, not the last call; a caller reads them after a result code
    // other than TESSEL_OK.
    std::string ErrMsg;
    int ErrCode = TESSEL_OK;
    std::int32_t ErrStatus = 0;
    // The last result handed out: its string and picture stay here until the
    // next call that returns a value.
    tessel::Value Result;
    // The host's own reference on the picture described by the last result. A caller who wants
    // that picture beyond the next call that returns a value must retain it.
    tessel_picture* ResultPicture = nullptr;
    // What tessel_find found, by class and lower-cased name; stable addresses.
    std::deque<tessel_member> Members;
    // A null pointer stored here records a name that was looked up and not found. The other
    // pointers lead into Members, which is why that is a deque: push_back does not move its
    // existing elements.
    std::map<std::pair<const void*, std::string>, const tessel_member*> MemberCache;
    // The copy made by the last tessel_message_count. tessel_message indexes this copy, so its
    // numbering stays put while new boxes appear.
    std::vector<std::string> Messages;
    // The handler registered with the API reads these two fields when a box appears instead of
    // capturing them, so they must be set before it is registered.
    tessel_message_box_fn BoxFn = nullptr;
    void* BoxUser = nullptr;
    // Kept from the open options because each OnMessageBox call takes the flag again along with
    // the handler.
    bool Quiet = false;
    int CallbackDepth = 0;  // callbacks running now: the host may not close
    // What tessel_buttons and tessel_focus handed out last.
    std::vector<tessel::ButtonInfo> Buttons;
    // Each entry's name, label and tooltip point into the strings of Buttons, so the two vectors
    // must be refilled together.
    std::vector<tessel_button> ButtonsOut;
    // Backs the button name returned by tessel_focus, which is replaced by the next such call that
    // gets through.
    std::string FocusButton;

    // Closing the host normally has already released this and left null, which the release
    // accepts.
    ~tessel_host() { tessel_picture_release(ResultPicture); }
};

// What a C caller holds for a control. Since it shares ownership of the host struct, a call made
// after the host was closed still finds valid memory with a null Api, and can report the failure
// instead of following a dead pointer.
struct tessel_control {
    tessel::Control Control;
    std::shared_ptr<tessel_host> Host;  // kept for the handle's life; Api null once closed
};

namespace {

// Only one host is open at a time in a process. Never destroyed: a program
// may exit with its host open, and by then the platform's own statics (its
// windows, its handles) may be gone; the process's end frees it all.
std::shared_ptr<tessel_host>& OpenHost() {
    static auto* open = new std::shared_ptr<tessel_host>();
    return *open;
}

// Holds the same three facts as the host's error fields, for failures that have no open host to
// keep them or that happen on another thread.
struct ThreadError {
    std::string Message;
    int Code = TESSEL_OK;
    std::int32_t Status = 0;
};
// One per thread, so it needs no lock. Text returned from here by tessel_errmsg lasts until the
// same thread records its next failure in it.
thread_local ThreadError LastThreadError;

// A callback asked to end the step; Status is what it returned.
struct CallbackAbort : tessel::Error {
    // Deriving from tessel::Error means every handler for that type catches this one too. Code
    // that treats tessel::Error specially must therefore let this pass first, as Guard and
    // SurfaceHostCall do.
    CallbackAbort(const std::string& message, std::int32_t status) : tessel::Error(message, status) {}
};

// A malformed request from the caller (a value of no kind, a string without text).
struct Misused : tessel::Error {
    // Passes status 0, and Guard reports it as TESSEL_MISUSE without going through CodeOfStatus.
    explicit Misused(const std::string& message) : tessel::Error(message, 0) {}
};

// Records a failure and returns its code, so that callers can write "return Fail(...)". With an
// open host on its own thread the error goes into the host; in any other case it goes into the
// calling thread's text, and the host argument may then be null or closed.
int Fail(tessel_host* host, int code, std::string message, std::int32_t status = 0) {
    // The thread is tested first so that a call from another thread never reads the host's fields.
    if (embed::OnHostThread() && host != nullptr && host->Api) {
        host->ErrMsg = std::move(message);
        host->ErrCode = code;
        host->ErrStatus = status;
    } else {
        // An error stored here is read back with tessel_errmsg(null), since asking with an open
        // host on its own thread returns the host's text instead.
        LastThreadError = ThreadError{std::move(message), code, status};
    }
    return code;
}

// Sorts a COM status into the few result codes. Status 0 means the error carried none and becomes
// plain TESSEL_ERROR; a status not listed becomes TESSEL_AUTOMATION. DISP_E_OVERFLOW, for example,
// gives TESSEL_TYPE. Guard stores the original number as well, so the grouping loses nothing for
// callers who ask tessel_errstatus.
int CodeOfStatus(std::int32_t status) {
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

// Runs body and turns what it throws into a result code.
template <class Body>
int Guard(tessel_host* host, Body body) noexcept {
    try {
        return body();
    } catch (const CallbackAbort& e) {
        // The status here is the callback's own return value, so a callback that returned 7 gives
        // TESSEL_ABORT with tessel_errstatus 7.
        return Fail(host, TESSEL_ABORT, e.what(), e.Code());
    } catch (const Misused& e) {
        return Fail(host, TESSEL_MISUSE, e.what());
    } catch (const embed::WrongThread& e) {
        // Recorded with a null host because the host's error fields belong to the host's thread,
        // and this call is not on it.
        return Fail(nullptr, TESSEL_MISUSE, e.what());
    } catch (const tessel::Error& e) {
        return Fail(host, CodeOfStatus(e.Code()), e.what(), e.Code());
    } catch (const std::bad_alloc&) {
        return Fail(host, TESSEL_NOMEM, "out of memory");
    } catch (const std::exception& e) {
        return Fail(host, TESSEL_ERROR, e.what());
    } catch (...) {
        return Fail(host, TESSEL_ERROR, "an unknown failure");
    }
}

int Misuse(tessel_host* host, const std::string& message) { return Fail(host, TESSEL_MISUSE, message); }

// Refuses a call made on a thread other than the open host's before it touches
// anything: the calling thread's own error (tessel_errmsg) says why.
int OffThread(const char* what) { return Fail(nullptr, TESSEL_MISUSE, std::string(what) + ": " + embed::WrongThread().what()); }

// False for a null handle and for a host that was closed but is still held by control handles.
bool Open(const tessel_host* host) { return host != nullptr && host->Api != nullptr; }

// The host of a call on a control, or null when the handle is null.
tessel_host* HostOf(const tessel_control* control) { return control != nullptr ? control->Host.get() : nullptr; }

// Both ends are included.
bool InRange(int v, int low, int high) { return v >= low && v <= high; }

// While alive, marks a callback into the caller's code.
class InCallback {
public:
    // A count and not a flag, because a callback may make a call that fires another callback; the
    // host may close again only when the outermost one has returned. The destructor keeps the
    // count balanced however the scope is left.
    explicit InCallback(tessel_host& host) : Host(host) { ++Host.CallbackDepth; }
    ~InCallback() { --Host.CallbackDepth; }
    InCallback(const InCallback&) = delete;
    InCallback& operator=(const InCallback&) = delete;

private:
    tessel_host& Host;
};

}  // namespace

extern "C" {

const char* tessel_version(void) { return tessel::Version(); }
int tessel_version_number(void) { return TESSEL_VERSION_NUMBER; }

// On a thread other than the host's, the thread's own error: the refusal.
const char* tessel_errmsg(const tessel_host* host) {
    // The pointer leads into the stored string and stays good until the next failure is recorded
    // in the same place, so a caller who needs the text longer copies it. A null or closed host
    // reads the calling thread's text.
    return embed::OnHostThread() && Open(host) ? host->ErrMsg.c_str() : LastThreadError.Message.c_str();
}
int tessel_errcode(const tessel_host* host) { return embed::OnHostThread() && Open(host) ? host->ErrCode : LastThreadError.Code; }
// Non-zero after a failure that came with an automation status or after a callback abort; misuse,
// a destroyed control and lack of memory store 0.
int32_t tessel_errstatus(const tessel_host* host) {
    return embed::OnHostThread() && Open(host) ? host->ErrStatus : LastThreadError.Status;
}

const char* tessel_errname(int code) {
    // Indexed by the result code itself, so the order must follow the values in the header and a
    // new code needs its name at the matching place.
    static const char* const names[] = {"TESSEL_OK",       "TESSEL_ERROR",   "TESSEL_MISUSE",    "TESSEL_NOMEM",
                                        "TESSEL_DESTROYED", "TESSEL_UNKNOWN", "TESSEL_TYPE",      "TESSEL_READONLY",
                                        "TESSEL_ARGUMENTS", "TESSEL_AUTOMATION", "TESSEL_ABORT"};
    // The bound comes from the array: with eleven names, codes 0 to 10 are known, and -1 or 11
    // gives "TESSEL_?".
    if (code < 0 || code >= int(sizeof names / sizeof names[0])) return "TESSEL_?";
    return names[code];
}

}  // extern "C"

// ============================================================================
// [SECTION] Values
// ============================================================================

namespace {

// Returns a wrapper holding one reference that the receiver must release, or null for an empty
// picture. Hence a value of kind TESSEL_PICTURE may carry a null pointer.
tessel_picture* NewPicture(const tessel::Picture& picture) {
    if (!picture) return nullptr;
    auto* p = new tessel_picture;
    p->Picture = picture;
    return p;
}

// A value given by the caller, as the C++ API takes it. Throws for a malformed one.
tessel::Value FromC(const tessel_value& v, int index) {
    // The kind arrives from C as a plain number and may be anything, so the default case has to
    // refuse it. The index counts from 0 while the messages count from 1: a bad args[0] is
    // reported as "argument 1".
    switch (v.kind) {
    case TESSEL_EMPTY: return {};
    // Any non-zero integer counts as true.
    case TESSEL_BOOLEAN: return tessel::Value(v.integer != 0);
    case TESSEL_INTEGER: return tessel::Value(static_cast<long long>(v.integer));
    case TESSEL_REAL: return tessel::Value(v.real);
    case TESSEL_STRING:
        // A null pointer with length 0 is accepted as the empty string; null with a length would
        // make the view below read from address zero.
        if (v.string == nullptr && v.length != 0)
            throw Misused("argument " + std::to_string(index + 1) + ": a string without text");
        // The length is taken from the caller, so the text may contain zero bytes and needs no
        // terminator.
        return tessel::Value(std::string_view(v.string != nullptr ? v.string : "", v.length));
    // Null stands for an empty picture, the mirror of what NewPicture gives back. The caller's
    // reference count is left alone.
    case TESSEL_PICTURE: return tessel::Value(v.picture != nullptr ? v.picture->Picture : tessel::Picture());
    default: throw Misused("argument " + std::to_string(index + 1) + ": no value kind " + std::to_string(v.kind));
    }
}

// Fills out with value; a string points into value, a picture into *picture
// (which the caller then owns one reference of).
void ToC(const tessel::Value& value, tessel_value* out, tessel_picture** picture) {
    *out = tessel_value{};
    using Kind = tessel::Value::Kind;
    // The output was cleared first, so the fields that do not belong to the kind stay zero.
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
        // Points into value, not into a copy, so value has to outlive the use of *out. The length
        // goes along because the text may hold zero bytes.
        out->string = value.AsString().c_str();
        out->length = value.AsString().size();
        break;
    case Kind::Picture:
        out->kind = TESSEL_PICTURE;
        *picture = NewPicture(value.AsPicture());
        // Null when the picture is empty, although the kind still says picture.
        out->picture = *picture;
        break;
    }
}

// Keeps a result in the host and describes it in *out (when wanted).
void HandOut(tessel_host& host, tessel::Value&& value, tessel_value* out) {
    // Releasing before the new value is stored ends the life of the previous result, even when the
    // caller wants no result this time. The exchange clears the field first, so the same reference
    // cannot be released twice.
    tessel_picture_release(std::exchange(host.ResultPicture, nullptr));
    host.Result = std::move(value);
    // The value is still kept, but no picture wrapper is made, because nobody would see it.
    if (out == nullptr) return;
    // Describes the stored copy and not the parameter, since a string pointer handed to the caller
    // must lead into memory that lasts after this function.
    ToC(host.Result, out, &host.ResultPicture);
}

}  // namespace

extern "C" {

tessel_value tessel_empty(void) { return tessel_value{}; }
tessel_value tessel_boolean(int b) {
    tessel_value v{};
    v.kind = TESSEL_BOOLEAN;
    // Stores exactly 0 or 1, so a caller can compare the field directly.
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
// Borrows the text: the value holds the caller's pointer, which must stay valid while the value is
// in use. Null becomes the empty string. The length stops at the first zero byte, so text
// containing one has to be put into a tessel_value by hand with its true length.
tessel_value tessel_string(const char* text) {
    tessel_value v{};
    v.kind = TESSEL_STRING;
    v.string = text != nullptr ? text : "";
    v.length = std::char_traits<char>::length(v.string);
    return v;
}
// Adds no reference, so the caller's own must last as long as the value is used.
tessel_value tessel_picture_value(tessel_picture* picture) {
    tessel_value v{};
    v.kind = TESSEL_PICTURE;
    v.picture = picture;
    return v;
}

}  // extern "C"

// ============================================================================
// [SECTION] The host
// ============================================================================

namespace {

// The registry file tessel_set_registry named for the hosts opened after it.
std::string& RegistryChoice() {
    // Read once by tessel_host_open, so a change reaches the next host and not one that already
    // exists.
    static std::string path;
    return path;
}

}  // namespace

extern "C" {

// Checks the plain arguments first, then builds the host inside Guard. Errors go to the calling
// thread's text, as there is no host yet to keep them. The output is cleared ahead of the other
// checks, so it is null after every later failure.
int tessel_host_open(const tessel_host_options* given, tessel_host** out) {
    if (out == nullptr) return Misuse(nullptr, "tessel_host_open: no place for the host");
    *out = nullptr;
    const tessel_host_options defaults = TESSEL_HOST_OPTIONS_INIT;
    const tessel_host_options& options = given != nullptr ? *given : defaults;
    // The thread test comes first: while a host is open on another thread, this one must not read
    // the shared pointer. Both cases mean that a host exists, hence the single message.
    if (!embed::OnHostThread() || OpenHost()) return Misuse(nullptr, "a host is already open in this process");
    if (options.backend != TESSEL_HEADLESS && options.backend != TESSEL_DESKTOP && options.backend != TESSEL_AUTO &&
        options.backend != TESSEL_SURFACE)
        return Misuse(nullptr, "no backend " + std::to_string(options.backend));
    if (!InRange(options.width, 1, 32767) || !InRange(options.height, 1, 32767))
        return Misuse(nullptr, "the screen's width and height are 1 to 32767 pixels");
    if (options.depth != 32 && options.depth != 8) return Misuse(nullptr, "the screen's depth is 32 or 8 bits");
    // A null list is fine when the count is 0.
    if (options.drive_count < 0 || (options.drive_count > 0 && options.drives == nullptr))
        return Misuse(nullptr, "the drive list is missing");
    return Guard(nullptr, [&] {
        tessel::HostOptions hostOptions;
        // The display is probed only for TESSEL_AUTO, because the || and && stop early for the
        // other backends. A surface host leaves Headless false and sets the next field instead.
        hostOptions.Headless = options.backend == TESSEL_HEADLESS ||
                               (options.backend == TESSEL_AUTO && !embed::DisplayReachable());
        hostOptions.Surface = options.backend == TESSEL_SURFACE;
        hostOptions.RegistryPath = RegistryChoice();
        hostOptions.ScreenWidthPx = options.width;
        hostOptions.ScreenHeightPx = options.height;
        // Applies only when the host really ends up headless, which is why it waits until
        // TESSEL_AUTO has been decided. 8192 x 8192 is exactly 67108864 and passes; 8192 x 8193 is
        // 67117056 and is refused, although each side alone is within range.
        if (hostOptions.Headless && std::int64_t(options.width) * options.height > std::int64_t(1) << 26)
            return Misuse(nullptr, "a headless screen holds at most 67108864 pixels (8192 x 8192, say), not " +
                                       std::to_string(options.width) + " x " + std::to_string(options.height));
        hostOptions.DepthBits = options.depth;
        for (int i = 0; i < options.drive_count; ++i) {
            const char* drive = options.drives[i];
            const bool letter = drive != nullptr && ((drive[0] >= 'A' && drive[0] <= 'Z') || (drive[0] >= 'a' && drive[0] <= 'z'));
            // Evaluated left to right, so each character is read only after the one before it
            // proved to be no terminator. "C=" is refused for its missing folder, and a null entry
            // fails on the letter test.
            if (!letter || drive[1] != '=' || drive[2] == '\0')
                return Misuse(nullptr, std::string("a drive is \"X=DIR\", not \"") + (drive != nullptr ? drive : "") + "\"");
            // Clearing bit 0x20 turns an ASCII lower-case letter into upper case: 'c' (0x63)
            // becomes 'C' (0x43). This holds only for letters, which the test above ensures.
            // "c=/data" thus yields 'C' and "/data". Repeated letters are passed on in the order
            // given.
            hostOptions.Drives.emplace_back(char(drive[0] & ~0x20), std::string(drive + 2));
        }
        auto host = std::make_shared<tessel_host>();
        // If this constructor throws, the local shared pointer frees the struct and nothing has
        // been published, so the caller can try to open a host again.
        host->Api = std::make_unique<tessel::Host>(hostOptions);
        host->Quiet = options.quiet != 0;
        // Registers the quiet flag with no handler; a later tessel_on_message_box passes the flag
        // on again.
        if (host->Quiet) host->Api->OnMessageBox({}, true);
        // Published only when the host is fully set up. This shared pointer is the owner; the
        // caller gets a raw pointer that it gives back through tessel_host_close.
        OpenHost() = host;
        *out = host.get();
        return TESSEL_OK;
    });
}

int tessel_host_close(tessel_host* host) {
    if (!embed::OnHostThread()) return OffThread("tessel_host_close");
    // Closing null is harmless, in the manner of free().
    if (host == nullptr) return TESSEL_OK;
    if (!Open(host) || OpenHost().get() != host) return Misuse(nullptr, "tessel_host_close: not an open host");
    // A callback runs beneath a call into the C++ API; destroying the API here would pull it away
    // from under that call.
    if (host->CallbackDepth > 0) return Misuse(host, "the host cannot close inside one of its callbacks");
    // Keeps the struct alive to the end of this function. Without it, resetting OpenHost() below
    // could free the host while Guard still holds its raw pointer.
    std::shared_ptr<tessel_host> keep = OpenHost();
    return Guard(host, [&] {
        // The picture and the last result are let go while the API they came from still exists.
        tessel_picture_release(std::exchange(host->ResultPicture, nullptr));
        host->Result = {};
        // Moved out first, so that host->Api is already null while the API is being destroyed.
        // Code that asks Open(host) in the meantime sees a closed host, and a failure goes to the
        // thread's text.
        std::unique_ptr<tessel::Host> api = std::move(host->Api);
        api.reset();
        // The members stay: handles of the controls may still name them, and
        // fail with TESSEL_DESTROYED.
        OpenHost().reset();
        return TESSEL_OK;
    });
}

int tessel_host_headless(const tessel_host* host) {
    // The comma records the refusal in the thread's error and then returns 0. Functions that
    // answer with a plain value all refuse this way, so their 0 or null can also mean a call on
    // the wrong thread.
    if (!embed::OnHostThread()) return OffThread("tessel_host_headless"), 0;
    return Open(host) && host->Api->Headless() ? 1 : 0;
}

int tessel_screen_size(tessel_host* host, int* width, int* height) {
    if (!embed::OnHostThread()) return OffThread("tessel_screen_size");
    if (!Open(host)) return Misuse(nullptr, "tessel_screen_size: no host");
    // Either output may be null when the caller wants only the other one.
    if (width != nullptr) *width = host->Api->ScreenWidthPx();
    if (height != nullptr) *height = host->Api->ScreenHeightPx();
    return TESSEL_OK;
}

int tessel_form(tessel_host* host, int x, int y, int width, int height, const char* title) {
    if (!embed::OnHostThread()) return OffThread("tessel_form");
    if (!Open(host)) return Misuse(nullptr, "tessel_form: no host");
    // Positions may be negative, within the signed 16-bit range; the size must be at least 1.
    if (!InRange(x, -32768, 32767) || !InRange(y, -32768, 32767)) return Misuse(host, "the form's position is out of range");
    if (!InRange(width, 1, 32767) || !InRange(height, 1, 32767))
        return Misuse(host, "the form's width and height are 1 to 32767 pixels");
    return Guard(host, [&] {
        host->Api->PlaceForm(x, y, width, height, title != nullptr ? title : "");
        return TESSEL_OK;
    });
}

int tessel_form_alive(tessel_host* host) {
    if (!embed::OnHostThread()) return OffThread("tessel_form_alive"), 0;
    return Open(host) && host->Api->FormAlive() ? 1 : 0;
}

int tessel_host_resources(tessel_host* host, tessel_resources* counts) {
    if (!embed::OnHostThread()) return OffThread("tessel_host_resources");
    // The error goes into the host when only the output is missing, and into the thread's text
    // when there is no open host. Other calls with both checks choose the place in the same way.
    if (!Open(host) || counts == nullptr) return Misuse(Open(host) ? host : nullptr, "tessel_host_resources: no host or no place for the counts");
    const tessel::Host::ResourceCounts r = host->Api->Resources();
    counts->controls = int64_t(r.Controls);
    counts->objects = int64_t(r.Objects);
    counts->gdi_objects = int64_t(r.GdiObjects);
    return TESSEL_OK;
}

}  // extern "C"

// ============================================================================
// [SECTION] Controls and members
// ============================================================================

namespace {

// Changes only the ASCII letters A to Z, whatever the locale; bytes above 0x7F, as in UTF-8 text,
// stay as they are.
std::string Lower(const char* name) {
    std::string s(name);
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return s;
}

int KindOf(tessel::Member::Kind kind) {
    switch (kind) {
    case tessel::Member::Kind::Method: return TESSEL_METHOD;
    case tessel::Member::Kind::Property: return TESSEL_PROPERTY;
    case tessel::Member::Kind::ReadOnlyProperty: return TESSEL_READONLY_PROPERTY;
    case tessel::Member::Kind::Event: return TESSEL_EVENT;
    }
    // Reached only by a value outside the enumerators. The switch has no default, so a compiler
    // can warn when a new kind lacks its case.
    return TESSEL_METHOD;
}

// Checks the handle for a call on a live control; TESSEL_OK or the failure.
int CheckLive(tessel_control* control, const char* what) {
    if (control == nullptr) return Misuse(nullptr, std::string(what) + ": no control");
    if (!control->Control.Alive())
        return Fail(control->Host.get(), TESSEL_DESTROYED, std::string("the control is destroyed (") + what + ")");
    return TESSEL_OK;
}

// The member a name finds, through the host's cache; null when there is none.
const tessel_member* FindMember(tessel_control& control, const char* name) {
    tessel_host& host = *control.Host;
    // Controls with the same class key share entries, and so do spellings that differ only in
    // ASCII case: after "Caption" was found, "CAPTION" is answered from the cache.
    std::pair<const void*, std::string> key(control.Control.ClassKey(), Lower(name));
    // A hit may hold null, meaning the name is already known not to exist, so the control is not
    // asked again.
    if (auto found = host.MemberCache.find(key); found != host.MemberCache.end()) return found->second;
    std::optional<tessel::Member> member = control.Control.Find(name);
    const tessel_member* entry = nullptr;
    if (member) {
        host.Members.push_back(tessel_member{std::move(*member)});
        // This address is kept in the cache and given to callers; later push_back calls on the
        // deque leave it valid.
        entry = &host.Members.back();
    }
    // The key is moved away here, so this has to be its last use.
    host.MemberCache.emplace(std::move(key), entry);
    return entry;
}

int Unknown(tessel_host* host, const char* name) {
    // Keeps the automation status beside the result code, so this failure looks the same as one
    // the C++ API throws for an unknown name.
    return Fail(host, TESSEL_UNKNOWN, DispErrorText(DISP_E_UNKNOWNNAME, name), std::int32_t(DISP_E_UNKNOWNNAME));
}

// The common end of tessel_invoke, tessel_call, tessel_get and tessel_set, which have already
// checked the handle, the member and the argument list. It converts the arguments, calls the C++
// API and keeps the result in the host; result may be null.
int Invoke(tessel_control& control, const tessel_member& member, tessel::Control::Op op, const tessel_value* args,
           int nargs, tessel_value* result) {
    tessel_host* host = control.Host.get();
    return Guard(host, [&] {
        tessel::Args values;
        if (nargs > 0) {
            values.reserve(std::size_t(nargs));
            // A malformed value throws here, before the member runs, so a bad argument leaves the
            // control untouched.
            for (int i = 0; i < nargs; ++i) values.push_back(FromC(args[i], i));
        }
        tessel::Value value = control.Control.Invoke(member.Member, op, values);
        // Comes after the call, so the new result does not replace the previous one while the
        // arguments may still point into it. A set also passes through here and so ends the
        // previous result.
        HandOut(*host, std::move(value), result);
        return TESSEL_OK;
    });
}

int CheckArgs(tessel_control* control, const tessel_value* args, int nargs) {
    // No arguments with a null list is a valid call.
    if (nargs < 0 || (nargs > 0 && args == nullptr)) return Misuse(HostOf(control), "the argument list is missing");
    return TESSEL_OK;
}

}  // namespace

extern "C" {

// Makes a control on the open host and returns a handle that the caller frees with
// tessel_control_free. Destroying the control and freeing the handle are separate steps.
int tessel_control_create(tessel_host* host, const tessel_control_options* given, tessel_control** out) {
    if (!embed::OnHostThread()) return OffThread("tessel_control_create");
    if (out == nullptr) return Misuse(Open(host) ? host : nullptr, "tessel_control_create: no place for the control");
    *out = nullptr;
    if (!Open(host)) return Misuse(nullptr, "tessel_control_create: no host");
    const tessel_control_options defaults = TESSEL_CONTROL_OPTIONS_INIT;
    const tessel_control_options& options = given != nullptr ? *given : defaults;
    if (!InRange(options.x, -32768, 32767) || !InRange(options.y, -32768, 32767))
        return Misuse(host, "the control's position is out of range");
    // Unlike a form's size, -1 and 0 are let through here and reach CreateControl as given.
    if (!InRange(options.width, -1, 32767) || !InRange(options.height, -1, 32767))
        return Misuse(host, "the control's size is out of range");
    return Guard(host, [&] {
        tessel::ControlOptions o;
        o.X = options.x;
        o.Y = options.y;
        o.WidthPx = options.width;
        o.HeightPx = options.height;
        o.UserMode = options.user_mode != 0;
        // A null string leaves the field at the default that ControlOptions gives it.
        if (options.props != nullptr) o.PropsPath = options.props;
        if (options.progid != nullptr) o.ProgId = options.progid;
        if (options.module != nullptr) o.ModulePath = options.module;
        // Owned by the unique pointer until everything has worked, so an exception from
        // CreateControl frees the handle and the caller's output stays null.
        auto handle = std::make_unique<tessel_control>();
        // The same host as the parameter, since only one can be open, but taken from the shared
        // pointer so that the handle becomes a co-owner.
        handle->Host = OpenHost();
        handle->Control = host->Api->CreateControl(o);
        *out = handle.release();
        return TESSEL_OK;
    });
}

int tessel_control_destroy(tessel_control* control) {
    if (!embed::OnHostThread()) return OffThread("tessel_control_destroy");
    if (control == nullptr) return Misuse(nullptr, "tessel_control_destroy: no control");
    // Destroying twice, or after the host was closed, succeeds without doing anything. The handle
    // itself remains and still has to be freed.
    if (!control->Control.Alive() || !control->Host->Api) return TESSEL_OK;
    tessel_host* host = control->Host.get();
    return Guard(host, [&] {
        host->Api->Destroy(control->Control);
        return TESSEL_OK;
    });
}

void tessel_control_free(tessel_control* control) {
    if (!embed::OnHostThread()) return (void)OffThread("tessel_control_free");
    // Accepts null. After the host was closed, the last handle to go also frees the host struct,
    // and with it the members that callers may still hold.
    delete control;
}

int tessel_control_alive(const tessel_control* control) {
    if (!embed::OnHostThread()) return OffThread("tessel_control_alive"), 0;
    return control != nullptr && control->Control.Alive() ? 1 : 0;
}
int tessel_control_serial(const tessel_control* control) {
    if (!embed::OnHostThread()) return OffThread("tessel_control_serial"), 0;
    return control != nullptr ? control->Control.Serial() : 0;
}
// The same key that FindMember caches by, so controls with equal keys can share the members
// tessel_find returned.
const void* tessel_control_class(const tessel_control* control) {
    if (!embed::OnHostThread()) return OffThread("tessel_control_class"), nullptr;
    return control != nullptr ? control->Control.ClassKey() : nullptr;
}
tessel_host* tessel_control_host(const tessel_control* control) {
    if (!embed::OnHostThread()) return OffThread("tessel_control_host"), nullptr;
    // Null once the host is closed, even though the handle still keeps its struct.
    return control != nullptr && control->Host->Api ? control->Host.get() : nullptr;
}

int tessel_control_save(tessel_control* control, const char* path) {
    if (!embed::OnHostThread()) return OffThread("tessel_control_save");
    if (int rc = CheckLive(control, "save"); rc != TESSEL_OK) return rc;
    if (path == nullptr) return Misuse(HostOf(control), "tessel_control_save: no path");
    return Guard(HostOf(control), [&] {
        control->Control.Save(path);
        return TESSEL_OK;
    });
}

// Gives the caller a member that can be used repeatedly with tessel_invoke, without a lookup by
// name each time. The member output is null after any failure that passes the thread check, while
// kind is written only on success.
int tessel_find(tessel_control* control, const char* name, const tessel_member** member, int* kind) {
    if (!embed::OnHostThread()) return OffThread("tessel_find");
    if (member != nullptr) *member = nullptr;
    if (name == nullptr || member == nullptr) return Misuse(HostOf(control), "tessel_find: no name or no place for the member");
    // The name being looked up goes into the message, so an error on a destroyed control tells
    // which member was wanted.
    if (int rc = CheckLive(control, name); rc != TESSEL_OK) return rc;
    const tessel_member* found = nullptr;
    // The lookup may throw from the control or while the cache grows. A name that is not found is
    // no exception: it arrives as null and is reported after Guard.
    const int rc = Guard(HostOf(control), [&] {
        found = FindMember(*control, name);
        return TESSEL_OK;
    });
    if (rc != TESSEL_OK) return rc;
    if (found == nullptr) return Unknown(HostOf(control), name);
    *member = found;
    if (kind != nullptr) *kind = KindOf(found->Member.MemberKind);
    return TESSEL_OK;
}

// The text belongs to the member and lasts as long as it does; null gives an empty string.
const char* tessel_member_name(const tessel_member* member) { return member != nullptr ? member->Member.Name.c_str() : ""; }
int32_t tessel_member_id(const tessel_member* member) { return member != nullptr ? member->Member.Id : 0; }

int tessel_invoke(tessel_control* control, const tessel_member* member, int op, const tessel_value* args, int nargs,
                  tessel_value* result) {
    if (!embed::OnHostThread()) return OffThread("tessel_invoke");
    if (member == nullptr) return Misuse(HostOf(control), "tessel_invoke: no member");
    if (int rc = CheckLive(control, member->Member.Name.c_str()); rc != TESSEL_OK) return rc;
    if (int rc = CheckArgs(control, args, nargs); rc != TESSEL_OK) return rc;
    // The operation is a plain number from C and is checked before it is mapped. Whether it suits
    // the member's kind is not compared here; it is passed on as asked.
    if (op != TESSEL_OP_CALL && op != TESSEL_OP_GET && op != TESSEL_OP_SET)
        return Misuse(HostOf(control), "tessel_invoke: no operation " + std::to_string(op));
    const auto cppOp = op == TESSEL_OP_CALL  ? tessel::Control::Op::Call
                       : op == TESSEL_OP_GET ? tessel::Control::Op::Get
                                             : tessel::Control::Op::Set;
    return Invoke(*control, *member, cppOp, args, nargs, result);
}

int tessel_call(tessel_control* control, const char* method, const tessel_value* args, int nargs, tessel_value* result) {
    if (!embed::OnHostThread()) return OffThread("tessel_call");
    const tessel_member* member = nullptr;
    int kind = 0;
    // Checked before the lookup, so a missing argument list is reported even when the method name
    // is wrong too.
    if (int rc = CheckArgs(control, args, nargs); rc != TESSEL_OK) return rc;
    if (int rc = tessel_find(control, method, &member, &kind); rc != TESSEL_OK) return rc;
    // A property or an event by that name gives TESSEL_UNKNOWN with the status
    // DISP_E_MEMBERNOTFOUND, which tells this case from a name that does not exist at all
    // (DISP_E_UNKNOWNNAME).
    if (kind != TESSEL_METHOD)
        return Fail(HostOf(control), TESSEL_UNKNOWN, member->Member.Name + " is not a method", std::int32_t(DISP_E_MEMBERNOTFOUND));
    return Invoke(*control, *member, tessel::Control::Op::Call, args, nargs, result);
}

int tessel_get(tessel_control* control, const char* property, tessel_value* result) {
    if (!embed::OnHostThread()) return OffThread("tessel_get");
    const tessel_member* member = nullptr;
    if (int rc = tessel_find(control, property, &member, nullptr); rc != TESSEL_OK) return rc;
    // The kind is not checked here; the C++ API receives the get for whatever member the name
    // found.
    return Invoke(*control, *member, tessel::Control::Op::Get, nullptr, 0, result);
}

int tessel_set(tessel_control* control, const char* property, const tessel_value* value) {
    if (!embed::OnHostThread()) return OffThread("tessel_set");
    const tessel_member* member = nullptr;
    int kind = 0;
    if (value == nullptr) return Misuse(HostOf(control), "tessel_set: no value");
    if (int rc = tessel_find(control, property, &member, &kind); rc != TESSEL_OK) return rc;
    // Only methods are turned away here. A read-only property goes on to the C++ API, whose
    // CTL_E_SETNOTSUPPORTED would come back as TESSEL_READONLY.
    if (kind == TESSEL_METHOD)
        return Fail(HostOf(control), TESSEL_UNKNOWN, member->Member.Name + " is a method, not a property",
                    std::int32_t(DISP_E_MEMBERNOTFOUND));
    // The new value travels as a list of one argument, so a malformed value is reported as
    // "argument 1".
    return Invoke(*control, *member, tessel::Control::Op::Set, value, 1, nullptr);
}

}  // extern "C"

// ============================================================================
// [SECTION] Events and message boxes
// ============================================================================

namespace {

// The C++ handler that calls a C event callback.
tessel::EventHandler EventCallback(tessel_host* host, tessel_event_fn fn, void* user, std::string event) {
    return [host, fn, user, event = std::move(event)](const tessel::Args& args) {
        std::vector<tessel_value> values(args.size());
        std::vector<tessel_picture*> pictures(args.size(), nullptr);
        // The strings point into args, so they last only for the callback. Each picture gets a
        // reference of its own, released below, and a callback that wants to keep one must retain
        // it.
        for (std::size_t i = 0; i < args.size(); ++i) ToC(args[i], &values[i], &pictures[i]);
        int rc = 0;
        {
            // Covers just the call into the caller's code, which is where closing the host must be
            // refused.
            InCallback scope(*host);
            rc = fn(user, event.c_str(), values.data(), int(values.size()));
        }
        // Done before the throw below, so a callback that ends the step leaks no pictures.
        for (tessel_picture* picture : pictures) tessel_picture_release(picture);
        if (rc != 0)
            throw CallbackAbort("the " + event + " callback ended the step (it returned " + std::to_string(rc) + ")", rc);
    };
}

}  // namespace

extern "C" {

int tessel_on(tessel_control* control, const char* event, tessel_event_fn fn, void* user) {
    if (!embed::OnHostThread()) return OffThread("tessel_on");
    if (event == nullptr) return Misuse(HostOf(control), "tessel_on: no event name");
    if (int rc = CheckLive(control, event); rc != TESSEL_OK) return rc;
    tessel_host* host = HostOf(control);
    return Guard(host, [&] {
        // Inside Guard because the lookup may throw or run out of memory.
        const tessel_member* member = FindMember(*control, event);
        if (member == nullptr || member->Member.MemberKind != tessel::Member::Kind::Event)
            return Fail(host, TESSEL_UNKNOWN, DispErrorText(DISP_E_UNKNOWNNAME, event), std::int32_t(DISP_E_UNKNOWNNAME));
        // The member's own spelling is registered and passed to the callback, whatever case the
        // caller typed. The reference leads into Members and stays valid.
        const std::string& name = member->Member.Name;
        // A null fn replaces the previous callback with an empty handler.
        control->Control.On(name, fn != nullptr ? EventCallback(host, fn, user, name) : tessel::EventHandler());
        return TESSEL_OK;
    });
}

int tessel_on_message_box(tessel_host* host, tessel_message_box_fn fn, void* user) {
    if (!embed::OnHostThread()) return OffThread("tessel_on_message_box");
    if (!Open(host)) return Misuse(nullptr, "tessel_on_message_box: no host");
    // Set before the handler is registered, since the handler reads them from the host.
    host->BoxFn = fn;
    host->BoxUser = user;
    if (fn == nullptr) {
        host->Api->OnMessageBox({}, host->Quiet);
        return TESSEL_OK;
    }
    return Guard(host, [&] {
        host->Api->OnMessageBox(
            [host](const std::string& text) {
                // A callback that returns 0 without touching this answers true.
                int answered = 1;
                int rc = 0;
                {
                    InCallback scope(*host);
                    rc = host->BoxFn(host->BoxUser, text.c_str(), &answered);
                }
                if (rc != 0)
                    throw CallbackAbort("the message-box callback ended the step (it returned " + std::to_string(rc) + ")", rc);
                return answered != 0;
            },
            host->Quiet);
        return TESSEL_OK;
    });
}

int tessel_message_count(tessel_host* host, int* count) {
    if (!embed::OnHostThread()) return OffThread("tessel_message_count");
    if (!Open(host) || count == nullptr) return Misuse(Open(host) ? host : nullptr, "tessel_message_count: no host or no place for the count");
    *count = 0;
    return Guard(host, [&] {
        // May fire events or throw, so it runs under Guard; the copy is taken afterwards and
        // includes what this step adds.
        host->Api->Idle();
        // Replaces the previous copy, so texts handed out earlier by tessel_message end here.
        host->Messages = host->Api->Messages();
        *count = int(host->Messages.size());
        return TESSEL_OK;
    });
}

int tessel_message(tessel_host* host, int index, const char** text) {
    if (!embed::OnHostThread()) return OffThread("tessel_message");
    if (!Open(host) || text == nullptr) return Misuse(Open(host) ? host : nullptr, "tessel_message: no host or no place for the text");
    *text = nullptr;
    // The negative test comes first, because the conversion to an unsigned type would otherwise
    // turn -1 into a huge number. Before the first count the copy is empty and every index is
    // refused.
    if (index < 0 || std::size_t(index) >= host->Messages.size())
        return Misuse(host, "no message box " + std::to_string(index) + " (count them with tessel_message_count)");
    *text = host->Messages[std::size_t(index)].c_str();
    return TESSEL_OK;
}

}  // extern "C"

// ============================================================================
// [SECTION] Input, time and the screen
// ============================================================================

namespace {

// A call on an open host whose body may throw.
template <class Body>
int HostCall(tessel_host* host, const char* what, Body body) {
    // The body is not run without an open host. Entry points rely on this: they check their
    // arguments only when the host is open, so a missing host is reported first and a null output
    // pointer is never written through.
    if (!Open(host)) return Misuse(nullptr, std::string(what) + ": no host");
    return Guard(host, [&] {
        body(*host->Api);
        return TESSEL_OK;
    });
}

// The signed 16-bit range, as for the position of a form.
bool Coordinates(int x, int y) { return InRange(x, -32768, 32767) && InRange(y, -32768, 32767); }

// Leaves *out alone and returns false for a number that is no button.
bool Button(int button, tessel::MouseButton* out) {
    switch (button) {
    case TESSEL_LEFT: *out = tessel::MouseButton::Left; return true;
    case TESSEL_RIGHT: *out = tessel::MouseButton::Right; return true;
    case TESSEL_MIDDLE: *out = tessel::MouseButton::Middle; return true;
    default: return false;
    }
}

}  // namespace

extern "C" {

int tessel_idle(tessel_host* host) {
    if (!embed::OnHostThread()) return OffThread("tessel_idle");
    return HostCall(host, "tessel_idle", [](tessel::Host& api) { api.Idle(); });
}

int tessel_move(tessel_host* host, int x, int y) {
    if (!embed::OnHostThread()) return OffThread("tessel_move");
    if (Open(host) && !Coordinates(x, y)) return Misuse(host, "coordinate out of range");
    return HostCall(host, "tessel_move", [&](tessel::Host& api) { api.Move(x, y); });
}

int tessel_down(tessel_host* host, int button) {
    if (!embed::OnHostThread()) return OffThread("tessel_down");
    tessel::MouseButton b{};
    // With no open host the button goes unchecked and b keeps its initial value, but then HostCall
    // refuses before b is used.
    if (Open(host) && !Button(button, &b)) return Misuse(host, "no mouse button " + std::to_string(button));
    return HostCall(host, "tessel_down", [&](tessel::Host& api) { api.Down(b); });
}

int tessel_up(tessel_host* host, int button) {
    if (!embed::OnHostThread()) return OffThread("tessel_up");
    tessel::MouseButton b{};
    if (Open(host) && !Button(button, &b)) return Misuse(host, "no mouse button " + std::to_string(button));
    return HostCall(host, "tessel_up", [&](tessel::Host& api) { api.Up(b); });
}

int tessel_click(tessel_host* host, int x, int y) {
    if (!embed::OnHostThread()) return OffThread("tessel_click");
    if (Open(host) && !Coordinates(x, y)) return Misuse(host, "coordinate out of range");
    return HostCall(host, "tessel_click", [&](tessel::Host& api) { api.Click(x, y); });
}

int tessel_keys(tessel_host* host, int shift, int ctrl) {
    if (!embed::OnHostThread()) return OffThread("tessel_keys");
    return HostCall(host, "tessel_keys", [&](tessel::Host& api) { api.Keys(shift != 0, ctrl != 0); });
}

int tessel_wait(tessel_host* host, int64_t ms) {
    if (!embed::OnHostThread()) return OffThread("tessel_wait");
    // The upper limit is 2147483647 ms, about 24.8 days, so the conversion to 32 bits below loses
    // nothing.
    if (Open(host) && (ms < 0 || ms > 0x7FFFFFFF)) return Misuse(host, "milliseconds out of range");
    return HostCall(host, "tessel_wait", [&](tessel::Host& api) { api.Wait(std::uint32_t(ms)); });
}

int tessel_now(tessel_host* host, uint64_t* ms) {
    if (!embed::OnHostThread()) return OffThread("tessel_now");
    if (!Open(host) || ms == nullptr) return Misuse(Open(host) ? host : nullptr, "tessel_now: no host or no place for the time");
    *ms = host->Api->NowMs();
    return TESSEL_OK;
}

int tessel_run(tessel_host* host) {
    if (!embed::OnHostThread()) return OffThread("tessel_run");
    return HostCall(host, "tessel_run", [](tessel::Host& api) { api.Run(); });
}

int tessel_quit(tessel_host* host) {
    if (!embed::OnHostThread()) return OffThread("tessel_quit");
    return HostCall(host, "tessel_quit", [](tessel::Host& api) { api.Quit(); });
}

int tessel_pixel(tessel_host* host, int x, int y, uint32_t* color) {
    if (!embed::OnHostThread()) return OffThread("tessel_pixel");
    // This value means that no colour was read; it is set first, so it also stands after a
    // failure.
    if (color != nullptr) *color = 0xFFFFFFFFu;
    if (Open(host) && (color == nullptr || !Coordinates(x, y)))
        return Misuse(host, color == nullptr ? "tessel_pixel: no place for the colour" : "coordinate out of range");
    return HostCall(host, "tessel_pixel", [&](tessel::Host& api) {
        std::optional<std::uint32_t> shown = api.Pixel(x, y);
        *color = shown ? *shown : 0xFFFFFFFFu;
    });
}

int tessel_snapshot(tessel_host* host, const char* path) {
    if (!embed::OnHostThread()) return OffThread("tessel_snapshot");
    if (Open(host) && path == nullptr) return Misuse(host, "tessel_snapshot: no path");
    return HostCall(host, "tessel_snapshot", [&](tessel::Host& api) { api.Snapshot(path); });
}

}  // extern "C"

// ============================================================================
// [SECTION] Pictures, bitmaps, palettes, modules and the type library
// ============================================================================

extern "C" {

// On success the caller owns one reference and releases it. An empty picture comes back as null
// together with TESSEL_OK, so the pointer needs its own check.
int tessel_load_picture(tessel_host* host, const char* path, tessel_picture** picture) {
    if (!embed::OnHostThread()) return OffThread("tessel_load_picture");
    if (picture != nullptr) *picture = nullptr;
    if (Open(host) && (path == nullptr || picture == nullptr)) return Misuse(host, "tessel_load_picture: no path or no place for the picture");
    return HostCall(host, "tessel_load_picture", [&](tessel::Host& api) {
        tessel::Picture loaded = api.LoadPicture(path);
        *picture = NewPicture(loaded);
    });
}

// Returns its argument, so a caller can store and retain in one expression.
tessel_picture* tessel_picture_retain(tessel_picture* picture) {
    if (!embed::OnHostThread()) return OffThread("tessel_picture_retain"), nullptr;
    if (picture != nullptr) ++picture->Refs;
    return picture;
}

void tessel_picture_release(tessel_picture* picture) {
    if (!embed::OnHostThread()) return (void)OffThread("tessel_picture_release");
    // The wrapper goes with the last reference. Off the host's thread the count is left unchanged
    // and only the refusal is recorded.
    if (picture != nullptr && --picture->Refs == 0) delete picture;
}

int tessel_picture_width(const tessel_picture* picture) {
    if (!embed::OnHostThread()) return OffThread("tessel_picture_width"), 0;
    return picture != nullptr ? picture->Picture.WidthPx() : 0;
}
int tessel_picture_height(const tessel_picture* picture) {
    if (!embed::OnHostThread()) return OffThread("tessel_picture_height"), 0;
    return picture != nullptr ? picture->Picture.HeightPx() : 0;
}
uint32_t tessel_picture_handle(const tessel_picture* picture) {
    if (!embed::OnHostThread()) return OffThread("tessel_picture_handle"), 0;
    return picture != nullptr ? picture->Picture.Handle() : 0;
}

int tessel_load_bitmap(tessel_host* host, const char* path, uint32_t* handle) {
    if (!embed::OnHostThread()) return OffThread("tessel_load_bitmap");
    if (handle != nullptr) *handle = 0;
    if (Open(host) && (path == nullptr || handle == nullptr)) return Misuse(host, "tessel_load_bitmap: no path or no place for the handle");
    return HostCall(host, "tessel_load_bitmap", [&](tessel::Host& api) { *handle = api.LoadBitmap(path); });
}

int tessel_delete_object(tessel_host* host, uint32_t handle) {
    if (!embed::OnHostThread()) return OffThread("tessel_delete_object");
    if (!Open(host)) return Misuse(nullptr, "tessel_delete_object: no host");
    bool deleted = false;
    // Two outcomes are kept apart: an exception becomes rc through Guard, while a plain false
    // means the handle named no live object and is reported as misuse.
    const int rc = HostCall(host, "tessel_delete_object", [&](tessel::Host& api) { deleted = api.DeleteObject(handle); });
    if (rc != TESSEL_OK) return rc;
    return deleted ? TESSEL_OK : Misuse(host, "not a live object: " + std::to_string(handle));
}

int tessel_create_palette(tessel_host* host, const uint32_t* colors, int count, uint32_t* handle) {
    if (!embed::OnHostThread()) return OffThread("tessel_create_palette");
    if (handle != nullptr) *handle = 0;
    // One message serves for a missing list, a missing output and a bad count. The limits also
    // keep the pointer arithmetic below within a valid list.
    if (Open(host) && (handle == nullptr || colors == nullptr || count < 1 || count > 256))
        return Misuse(host, "a palette has 1 to 256 colours");
    return HostCall(host, "tessel_create_palette", [&](tessel::Host& api) {
        *handle = api.CreatePalette(std::vector<std::uint32_t>(colors, colors + count));
    });
}

int tessel_load_module(tessel_host* host, const char* folder, uint32_t* instance) {
    if (!embed::OnHostThread()) return OffThread("tessel_load_module");
    if (instance != nullptr) *instance = 0;
    if (Open(host) && (folder == nullptr || instance == nullptr)) return Misuse(host, "tessel_load_module: no folder or no place for the instance");
    return HostCall(host, "tessel_load_module", [&](tessel::Host& api) { *instance = api.LoadModule(folder); });
}

// Needs no open host, so its errors go to the calling thread's text. The whole list is built
// before the first callback, and the names passed to fn last only until this function returns.
int tessel_enumerations(const char* module, tessel_constant_fn fn, void* user) {
    if (!embed::OnHostThread()) return OffThread("tessel_enumerations");
    if (fn == nullptr) return Misuse(nullptr, "tessel_enumerations: no callback");
    return Guard(nullptr, [&] {
        tessel::ControlOptions options;
        if (module != nullptr) options.ModulePath = module;
        const std::vector<tessel::Enumeration> enumerations = tessel::ModuleEnumerations(options);
        for (const tessel::Enumeration& e : enumerations)
            for (const auto& [name, value] : e.Constants)
                if (int rc = fn(user, e.Name.c_str(), name.c_str(), value); rc != 0)
                    return Fail(nullptr, TESSEL_ABORT, "the constant callback stopped the listing", rc);
        return TESSEL_OK;
    });
}

}  // extern "C"

// ============================================================================
// [SECTION] Surfaces, the log, the version and the registry
// ============================================================================

namespace {

// What the last read handed out: its damage, valid until the next call.
std::vector<tessel_rect>& KeptDamage() {
    // Shared by all controls and by their popups: reading one surface ends the damage list handed
    // out for another.
    static std::vector<tessel_rect> damage;
    return damage;
}

// A call on a control of a surface host; a control of another host is misuse.
template <class Body>
int SurfaceCall(tessel_control* control, const char* what, Body body) {
    if (int rc = CheckLive(control, what); rc != TESSEL_OK) return rc;
    tessel_host* host = HostOf(control);
    return Guard(host, [&] {
        std::optional<tessel::Surface> surface;
        // Only the request for the surface is wrapped, so an error there is reported as misuse,
        // while an error from the body keeps its own code and status.
        try {
            surface = control->Control.Surface();
        } catch (const tessel::Error& e) {
            throw Misused(std::string(what) + ": " + e.what());
        }
        body(*surface);
        return TESSEL_OK;
    });
}

// A host call that only a surface host takes.
template <class Body>
int SurfaceHostCall(tessel_host* host, const char* what, Body body) {
    // The body's errors with status 0 become misuse, and those with a status go to Guard
    // unchanged. A body run here must therefore give a real failure a status if it is not to be
    // blamed on the caller.
    if (!Open(host)) return Misuse(nullptr, std::string(what) + ": no host");
    return Guard(host, [&] {
        try {
            body(*host->Api);
        } catch (const CallbackAbort&) {
            throw;
        } catch (const tessel::Error& e) {
            if (e.Code() != 0) throw;
            throw Misused(std::string(what) + ": " + e.what());
        }
        return TESSEL_OK;
    });
}

void ToFrame(const tessel::FrameBuffer& buffer, tessel_frame* frame) {
    std::vector<tessel_rect>& damage = KeptDamage();
    // From here on the damage pointer of the previous frame is no longer valid.
    damage.clear();
    // Filled by position, so the order X, Y, width, height must match the fields of tessel_rect.
    for (const tessel::Rect& r : buffer.Damage) damage.push_back(tessel_rect{r.X, r.Y, r.WidthPx, r.HeightPx});
    // The pixels are not copied; the frame points at the buffer the surface returned.
    frame->pixels = buffer.Pixels;
    frame->width = buffer.WidthPx;
    frame->height = buffer.HeightPx;
    frame->stride = buffer.StrideBytes;
    // Null, not a pointer to nothing, when there is no damage.
    frame->damage = damage.empty() ? nullptr : damage.data();
    frame->damage_count = int(damage.size());
}

tessel_popup ToPopup(const tessel::PopupState& state) {
    // Also filled by position; reordering the fields of tessel_popup would silently mix up the
    // numbers.
    return tessel_popup{state.Visible ? 1 : 0, state.X, state.Y, state.WidthPx, state.HeightPx};
}

}  // namespace

extern "C" {

int tessel_surface_read(tessel_control* control, tessel_frame* frame) {
    if (!embed::OnHostThread()) return OffThread("tessel_surface_read");
    if (frame == nullptr) return Misuse(HostOf(control), "tessel_surface_read: no place for the frame");
    *frame = tessel_frame{};
    return SurfaceCall(control, "tessel_surface_read", [&](tessel::Surface& s) { ToFrame(s.Read(), frame); });
}

int tessel_surface_on_damage(tessel_control* control, tessel_notify_fn fn, void* user) {
    if (!embed::OnHostThread()) return OffThread("tessel_surface_on_damage");
    return SurfaceCall(control, "tessel_surface_on_damage", [&](tessel::Surface& s) {
        if (fn == nullptr) s.OnDamage({});
        else s.OnDamage([fn, user] { fn(user); });
    });
}

int tessel_surface_move(tessel_control* control, int x, int y) {
    if (!embed::OnHostThread()) return OffThread("tessel_surface_move");
    // Tested before the control itself, so a bad coordinate is reported first; HostOf copes with a
    // null control.
    if (!Coordinates(x, y)) return Misuse(HostOf(control), "coordinate out of range");
    return SurfaceCall(control, "tessel_surface_move", [&](tessel::Surface& s) { s.PointerMove(x, y); });
}

int tessel_surface_down(tessel_control* control, int x, int y, int button) {
    if (!embed::OnHostThread()) return OffThread("tessel_surface_down");
    tessel::MouseButton b{};
    if (!Button(button, &b)) return Misuse(HostOf(control), "no mouse button " + std::to_string(button));
    if (!Coordinates(x, y)) return Misuse(HostOf(control), "coordinate out of range");
    return SurfaceCall(control, "tessel_surface_down", [&](tessel::Surface& s) { s.PointerDown(x, y, b); });
}

int tessel_surface_up(tessel_control* control, int x, int y, int button) {
    if (!embed::OnHostThread()) return OffThread("tessel_surface_up");
    tessel::MouseButton b{};
    if (!Button(button, &b)) return Misuse(HostOf(control), "no mouse button " + std::to_string(button));
    if (!Coordinates(x, y)) return Misuse(HostOf(control), "coordinate out of range");
    return SurfaceCall(control, "tessel_surface_up", [&](tessel::Surface& s) { s.PointerUp(x, y, b); });
}

int tessel_surface_leave(tessel_control* control) {
    if (!embed::OnHostThread()) return OffThread("tessel_surface_leave");
    return SurfaceCall(control, "tessel_surface_leave", [](tessel::Surface& s) { s.PointerLeave(); });
}

int tessel_surface_modifiers(tessel_control* control, int shift, int ctrl) {
    if (!embed::OnHostThread()) return OffThread("tessel_surface_modifiers");
    return SurfaceCall(control, "tessel_surface_modifiers", [&](tessel::Surface& s) { s.SetModifiers(shift != 0, ctrl != 0); });
}

int tessel_surface_place(tessel_control* control, int screen_x, int screen_y, int screen_width, int screen_height) {
    if (!embed::OnHostThread()) return OffThread("tessel_surface_place");
    if (!Coordinates(screen_x, screen_y)) return Misuse(HostOf(control), "coordinate out of range");
    if (!InRange(screen_width, 1, 32767) || !InRange(screen_height, 1, 32767))
        return Misuse(HostOf(control), "the screen's width and height are 1 to 32767 pixels");
    return SurfaceCall(control, "tessel_surface_place",
                       [&](tessel::Surface& s) { s.Place(screen_x, screen_y, screen_width, screen_height); });
}

int tessel_surface_set_scale(tessel_control* control, int scale) {
    if (!embed::OnHostThread()) return OffThread("tessel_surface_set_scale");
    if (!InRange(scale, 1, 4)) return Misuse(HostOf(control), "the surface's scale is 1 to 4, not " + std::to_string(scale));
    return SurfaceCall(control, "tessel_surface_set_scale", [&](tessel::Surface& s) { s.SetScale(scale); });
}

int tessel_surface_scale(tessel_control* control, int* scale) {
    if (!embed::OnHostThread()) return OffThread("tessel_surface_scale");
    if (scale == nullptr) return Misuse(HostOf(control), "tessel_surface_scale: no place for the scale");
    return SurfaceCall(control, "tessel_surface_scale", [&](tessel::Surface& s) { *scale = s.Scale(); });
}

int tessel_surface_on_popup(tessel_control* control, tessel_popup_fn fn, void* user) {
    if (!embed::OnHostThread()) return OffThread("tessel_surface_on_popup");
    // An empty handler takes the place of the callback when fn is null.
    return SurfaceCall(control, "tessel_surface_on_popup", [&](tessel::Surface& s) {
        if (fn == nullptr) {
            s.OnPopup({});
            return;
        }
        s.OnPopup([fn, user](const tessel::PopupState& state) {
            // Lives only during the callback, so fn must copy what it wants to keep.
            const tessel_popup popup = ToPopup(state);
            fn(user, &popup);
        });
    });
}

int tessel_surface_popup(tessel_control* control, tessel_popup* popup) {
    if (!embed::OnHostThread()) return OffThread("tessel_surface_popup");
    if (popup == nullptr) return Misuse(HostOf(control), "tessel_surface_popup: no place for the popup");
    // Written only on success; after a failure the caller's struct still holds its old contents.
    return SurfaceCall(control, "tessel_surface_popup", [&](tessel::Surface& s) { *popup = ToPopup(s.Popup()); });
}

int tessel_surface_read_popup(tessel_control* control, tessel_frame* frame) {
    if (!embed::OnHostThread()) return OffThread("tessel_surface_read_popup");
    if (frame == nullptr) return Misuse(HostOf(control), "tessel_surface_read_popup: no place for the frame");
    *frame = tessel_frame{};
    // Uses the same damage list as tessel_surface_read, so the damage of the main frame must be
    // used or copied before this call.
    return SurfaceCall(control, "tessel_surface_read_popup", [&](tessel::Surface& s) { ToFrame(s.ReadPopup(), frame); });
}

int tessel_surface_key(tessel_control* control, const char* name, int* used) {
    if (!embed::OnHostThread()) return OffThread("tessel_surface_key");
    if (used != nullptr) *used = 0;
    if (name == nullptr) return Misuse(HostOf(control), "tessel_surface_key: no key name");
    return SurfaceCall(control, "tessel_surface_key", [&](tessel::Surface& s) {
        bool taken = false;
        try {
            taken = s.Key(name);
        } catch (const tessel::Error& e) {
            // An unknown name is the caller's mistake, not a failure of the control.
            if (e.Code() == 0 && std::string_view(e.what()).starts_with("Unknown key:"))
                throw Misused(std::string("tessel_surface_key: ") + e.what());
            // Rethrows the original object, so a CallbackAbort caught here as a tessel::Error
            // still reaches Guard as an abort.
            throw;
        }
        if (used != nullptr) *used = taken ? 1 : 0;
    });
}

int tessel_surface_focus_out(tessel_control* control) {
    if (!embed::OnHostThread()) return OffThread("tessel_surface_focus_out");
    return SurfaceCall(control, "tessel_surface_focus_out", [](tessel::Surface& s) { s.FocusOut(); });
}

int tessel_next_timer(tessel_host* host, int* pending, uint64_t* due_ms) {
    if (!embed::OnHostThread()) return OffThread("tessel_next_timer");
    if (pending == nullptr || due_ms == nullptr)
        return Misuse(Open(host) ? host : nullptr, "tessel_next_timer: no place for the answer");
    *pending = 0;
    *due_ms = 0;
    return SurfaceHostCall(host, "tessel_next_timer", [&](tessel::Host& api) {
        // Two outputs are needed because 0 is a possible number for the time: pending tells a
        // timer due at 0 from no timer.
        if (const std::optional<std::uint64_t> due = api.NextTimerDueMs()) {
            *pending = 1;
            *due_ms = *due;
        }
    });
}

int tessel_run_timers(tessel_host* host) {
    if (!embed::OnHostThread()) return OffThread("tessel_run_timers");
    return SurfaceHostCall(host, "tessel_run_timers", [](tessel::Host& api) { api.RunTimers(); });
}

int tessel_on_timers_changed(tessel_host* host, tessel_notify_fn fn, void* user) {
    if (!embed::OnHostThread()) return OffThread("tessel_on_timers_changed");
    return SurfaceHostCall(host, "tessel_on_timers_changed", [&](tessel::Host& api) {
        if (fn == nullptr) api.OnTimersChanged({});
        else api.OnTimersChanged([fn, user] { fn(user); });
    });
}

int tessel_on_log(tessel_host* host, tessel_log_fn fn, void* user) {
    if (!embed::OnHostThread()) return OffThread("tessel_on_log");
    return HostCall(host, "tessel_on_log", [&](tessel::Host& api) {
        if (fn == nullptr) {
            api.OnLog({});
            return;
        }
        api.OnLog([fn, user](tessel::LogLevel level, const std::string& text) {
            // A level other than Info or Warning is passed on as an error. The text is valid only
            // during the callback.
            fn(user,
               level == tessel::LogLevel::Info      ? TESSEL_LOG_INFO
               : level == tessel::LogLevel::Warning ? TESSEL_LOG_WARNING
                                                    : TESSEL_LOG_ERROR,
               text.c_str());
        });
    });
}

int tessel_set_registry(const char* path) {
    // The path is read when a host opens, so a change made now would not reach the one already
    // open.
    if (OpenHost()) return Misuse(nullptr, "tessel_set_registry: a host is open; set the registry before opening it");
    RegistryChoice() = path != nullptr ? path : "";
    return TESSEL_OK;
}

int tessel_check_version(int major) {
    // Compares the major number compiled into the caller with the one compiled into this library;
    // minor differences are accepted.
    if (major == TESSEL_VERSION_MAJOR) return TESSEL_OK;
    return Misuse(nullptr, "this program was built with the header of Tessel " + std::to_string(major) +
                               " but runs with the library " + tessel::Version() +
                               ": build it again with this version's header");
}

}  // extern "C"

// ============================================================================
// [SECTION] The keyboard and the accessible view
// ============================================================================

extern "C" {

int tessel_key(tessel_host* host, const char* name) {
    if (!embed::OnHostThread()) return OffThread("tessel_key");
    if (Open(host) && name == nullptr) return Misuse(host, "tessel_key: no key name");
    // Spelled out instead of using HostCall, because the body returns a misuse code itself and
    // HostCall ignores what its body returns.
    return Guard(Open(host) ? host : nullptr, [&] {
        if (!Open(host)) return Misuse(nullptr, "tessel_key: no host");
        try {
            host->Api->Key(name);
        } catch (const tessel::Error& e) {
            // An unknown name is the caller's mistake, not a failure of the control.
            if (e.Code() == 0 && std::string_view(e.what()).starts_with("Unknown key:")) return Misuse(host, e.what());
            throw;
        }
        return TESSEL_OK;
    });
}

// Reports the control with the keyboard focus by its serial, with 0 for none. Only serial is
// required; button and ring may be null.
int tessel_focus(tessel_host* host, int* serial, const char** button, int* ring) {
    if (!embed::OnHostThread()) return OffThread("tessel_focus");
    if (serial != nullptr) *serial = 0;
    if (button != nullptr) *button = nullptr;
    if (ring != nullptr) *ring = 0;
    if (Open(host) && serial == nullptr) return Misuse(host, "tessel_focus: no place for the serial");
    return HostCall(host, "tessel_focus", [&](tessel::Host& api) {
        const std::optional<tessel::Host::KeyboardFocus> focus = api.Focus();
        // Copied into the host because focus is a local, and the pointer returned through button
        // must outlive it.
        host->FocusButton = focus ? focus->Button : std::string();
        *serial = focus ? focus->FocusControl.Serial() : 0;
        // Null means that nothing has the focus; a focused control without a named button gives an
        // empty string.
        if (button != nullptr) *button = focus ? host->FocusButton.c_str() : nullptr;
        if (ring != nullptr) *ring = focus && focus->RingVisible ? 1 : 0;
    });
}

// Returns an array owned by the host, not by the control. The next successful call replaces it,
// even when it asks about another control.
int tessel_buttons(tessel_control* control, const tessel_button** buttons, int* count) {
    if (!embed::OnHostThread()) return OffThread("tessel_buttons");
    if (buttons != nullptr) *buttons = nullptr;
    if (count != nullptr) *count = 0;
    if (buttons == nullptr || count == nullptr) return Misuse(HostOf(control), "tessel_buttons: no place for the buttons");
    if (int rc = CheckLive(control, "tessel_buttons"); rc != TESSEL_OK) return rc;
    tessel_host* host = HostOf(control);
    return Guard(host, [&] {
        // Replaced first, because the entries built below borrow its strings. The old ButtonsOut
        // entries lose their texts at this point and are cleared next.
        host->Buttons = control->Control.Buttons();
        host->ButtonsOut.clear();
        for (const tessel::ButtonInfo& info : host->Buttons) {
            tessel_button out{};
            out.name = info.Name.c_str();
            // Anything that is neither radio nor toggle is reported as a push button.
            out.kind = info.ButtonKind == tessel::ButtonInfo::Kind::Radio    ? TESSEL_RADIO
                       : info.ButtonKind == tessel::ButtonInfo::Kind::Toggle ? TESSEL_TOGGLE
                                                                             : TESSEL_PUSH;
            out.state = info.State;
            out.on = info.On ? 1 : 0;
            out.group = info.Group;
            out.rect = tessel_rect{info.X, info.Y, info.WidthPx, info.HeightPx};
            out.label = info.Label.c_str();
            out.tooltip = info.ToolTip.c_str();
            out.reacts = info.Reacts ? 1 : 0;
            // The vector may move its entries as it grows, so its address is taken only after the
            // loop. The borrowed strings live in Buttons and are not affected.
            host->ButtonsOut.push_back(out);
        }
        *buttons = host->ButtonsOut.empty() ? nullptr : host->ButtonsOut.data();
        *count = int(host->ButtonsOut.size());
        return TESSEL_OK;
    });
}

int tessel_on_buttons_changed(tessel_control* control, tessel_notify_fn fn, void* user) {
    if (!embed::OnHostThread()) return OffThread("tessel_on_buttons_changed");
    if (int rc = CheckLive(control, "tessel_on_buttons_changed"); rc != TESSEL_OK) return rc;
    tessel_host* host = HostOf(control);
    return Guard(host, [&] {
        if (fn == nullptr) {
            control->Control.OnButtonsChanged({});
        } else {
            control->Control.OnButtonsChanged([host, fn, user] {
                // Makes tessel_host_close refuse while fn runs, as for event and message-box
                // callbacks.
                InCallback scope(*host);
                fn(user);
            });
        }
        return TESSEL_OK;
    });
}

}  // extern "C"
