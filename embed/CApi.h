// The C interface's insides that each of its files shares: the handles it
// hands out (tessel_host, tessel_control, tessel_picture, tessel_member) and
// the rules every entry point keeps.
//
// Every entry point runs its C++ work inside Guard, which turns each exception
// into a result code and a message kept in the host (or in the calling
// thread's text for calls without a host). No exception leaves the C
// interface. A callback that returns non-zero throws CallbackAbort from inside
// the C++ API's handler: the API keeps it, ends the step, and rethrows it from
// the call that fired the event, where Guard makes it TESSEL_ABORT.
//
// The entry points, by what they serve: CApiValues.cpp (values, errors, the
// version), CApiHost.cpp (the host, its form, input, time, the screen,
// message boxes, the log and the registry), CApiControls.cpp (controls, their
// members and events), CApiSurfaces.cpp (surfaces, timers, the keyboard and
// the accessible view), CApiPictures.cpp (pictures, bitmaps, palettes,
// modules and the type library).
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "embed/HostRules.h"
#include "tessel/tessel.h"
#include "tessel/tessel.hpp"

struct tessel_member {
    tessel::Member Member;
};

struct tessel_picture {
    tessel::Picture Picture;
    int Refs = 1;
};

struct tessel_host {
    std::unique_ptr<tessel::Host> Api;  // null once closed
    std::string ErrMsg;
    int ErrCode = TESSEL_OK;
    std::int32_t ErrStatus = 0;
    // The last result handed out: its string and picture stay here until the
    // next call that returns a value.
    tessel::Value Result;
    tessel_picture* ResultPicture = nullptr;
    // What tessel_find found, by class and lower-cased name; stable addresses.
    std::deque<tessel_member> Members;
    std::map<std::pair<const void*, std::string>, const tessel_member*> MemberCache;
    std::vector<std::string> Messages;
    tessel_message_box_fn BoxFn = nullptr;
    void* BoxUser = nullptr;
    bool Quiet = false;
    int CallbackDepth = 0;  // callbacks running now: the host may not close
    // What tessel_buttons and tessel_focus handed out last.
    std::vector<tessel::ButtonInfo> Buttons;
    std::vector<tessel_button> ButtonsOut;
    std::string FocusButton;

    ~tessel_host() { tessel_picture_release(ResultPicture); }
};

struct tessel_control {
    tessel::Control Control;
    std::shared_ptr<tessel_host> Host;  // kept for the handle's life; Api null once closed
};

namespace embed::capi {

// The one host open in the process, if any.
std::shared_ptr<tessel_host>& OpenHost();

// A callback asked to end the step; Status is what it returned.
struct CallbackAbort : tessel::Error {
    CallbackAbort(const std::string& message, std::int32_t status) : tessel::Error(message, status) {}
};

// A malformed request from the caller (a value of no kind, a string without text).
struct Misused : tessel::Error {
    explicit Misused(const std::string& message) : tessel::Error(message, 0) {}
};

// Keeps the failure in the host (on its thread, while it is open) or in the
// calling thread's text, and returns code.
int Fail(tessel_host* host, int code, std::string message, std::int32_t status = 0);
// The result code of an automation status.
int CodeOfStatus(std::int32_t status);

// Runs body and turns what it throws into a result code.
template <class Body>
int Guard(tessel_host* host, Body body) noexcept {
    try {
        return body();
    } catch (const CallbackAbort& e) {
        return Fail(host, TESSEL_ABORT, e.what(), e.Code());
    } catch (const Misused& e) {
        return Fail(host, TESSEL_MISUSE, e.what());
    } catch (const embed::WrongThread& e) {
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

inline int Misuse(tessel_host* host, const std::string& message) { return Fail(host, TESSEL_MISUSE, message); }

// Refuses a call made on a thread other than the open host's before it touches
// anything: the calling thread's own error (tessel_errmsg) says why.
int OffThread(const char* what);

inline bool Open(const tessel_host* host) { return host != nullptr && host->Api != nullptr; }

// The host of a call on a control, or null when the handle is null.
inline tessel_host* HostOf(const tessel_control* control) { return control != nullptr ? control->Host.get() : nullptr; }

inline bool InRange(int v, int low, int high) { return v >= low && v <= high; }
inline bool Coordinates(int x, int y) { return InRange(x, -32768, 32767) && InRange(y, -32768, 32767); }
// TESSEL_LEFT, TESSEL_RIGHT or TESSEL_MIDDLE as the C++ API's button; false for another.
bool Button(int button, tessel::MouseButton* out);

// While alive, marks a callback into the caller's code.
class InCallback {
public:
    explicit InCallback(tessel_host& host) : Host(host) { ++Host.CallbackDepth; }
    ~InCallback() { --Host.CallbackDepth; }
    InCallback(const InCallback&) = delete;
    InCallback& operator=(const InCallback&) = delete;

private:
    tessel_host& Host;
};

// A call on an open host whose body may throw.
template <class Body>
int HostCall(tessel_host* host, const char* what, Body body) {
    if (!Open(host)) return Misuse(nullptr, std::string(what) + ": no host");
    return Guard(host, [&] {
        body(*host->Api);
        return TESSEL_OK;
    });
}

// Checks the handle for a call on a live control; TESSEL_OK or the failure.
int CheckLive(tessel_control* control, const char* what);

// A new picture handle for a picture (null for the null picture), one
// reference the caller's.
tessel_picture* NewPicture(const tessel::Picture& picture);
// A value given by the caller, as the C++ API takes it. Throws Misused for a
// malformed one; index counts arguments from 0, for the message.
tessel::Value FromC(const tessel_value& v, int index);
// Fills out with value; a string points into value, a picture into *picture
// (which the caller then owns one reference of).
void ToC(const tessel::Value& value, tessel_value* out, tessel_picture** picture);
// Keeps a result in the host and describes it in *out (when wanted).
void HandOut(tessel_host& host, tessel::Value&& value, tessel_value* out);

}  // namespace embed::capi
