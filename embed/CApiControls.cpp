// The C interface's controls: making and destroying them, their members found
// by name (through the host's cache), called, read and written, and their
// events bound to C callbacks (include/tessel/tessel.h).
#include <optional>
#include <string>
#include <vector>

#include "embed/CApi.h"
#include "platform/framework/Dispatch.h"

namespace embed::capi {

int CheckLive(tessel_control* control, const char* what) {
    if (control == nullptr) return Misuse(nullptr, std::string(what) + ": no control");
    if (!control->Control.Alive())
        return Fail(control->Host.get(), TESSEL_DESTROYED, std::string("the control is destroyed (") + what + ")");
    return TESSEL_OK;
}

}  // namespace embed::capi

using namespace embed::capi;

namespace {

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
    return TESSEL_METHOD;
}

// The member a name finds, through the host's cache; null when there is none.
const tessel_member* FindMember(tessel_control& control, const char* name) {
    tessel_host& host = *control.Host;
    std::pair<const void*, std::string> key(control.Control.ClassKey(), Lower(name));
    if (auto found = host.MemberCache.find(key); found != host.MemberCache.end()) return found->second;
    std::optional<tessel::Member> member = control.Control.Find(name);
    const tessel_member* entry = nullptr;
    if (member) {
        host.Members.push_back(tessel_member{std::move(*member)});
        entry = &host.Members.back();
    }
    host.MemberCache.emplace(std::move(key), entry);
    return entry;
}

int Unknown(tessel_host* host, const char* name) {
    return Fail(host, TESSEL_UNKNOWN, DispErrorText(DISP_E_UNKNOWNNAME, name), std::int32_t(DISP_E_UNKNOWNNAME));
}

int Invoke(tessel_control& control, const tessel_member& member, tessel::Control::Op op, const tessel_value* args,
           int nargs, tessel_value* result) {
    tessel_host* host = control.Host.get();
    return Guard(host, [&] {
        tessel::Args values;
        if (nargs > 0) {
            values.reserve(std::size_t(nargs));
            for (int i = 0; i < nargs; ++i) values.push_back(FromC(args[i], i));
        }
        tessel::Value value = control.Control.Invoke(member.Member, op, values);
        HandOut(*host, std::move(value), result);
        return TESSEL_OK;
    });
}

int CheckArgs(tessel_control* control, const tessel_value* args, int nargs) {
    if (nargs < 0 || (nargs > 0 && args == nullptr)) return Misuse(HostOf(control), "the argument list is missing");
    return TESSEL_OK;
}

}  // namespace

extern "C" {

int tessel_control_create(tessel_host* host, const tessel_control_options* given, tessel_control** out) {
    if (!embed::OnHostThread()) return OffThread("tessel_control_create");
    if (out == nullptr) return Misuse(Open(host) ? host : nullptr, "tessel_control_create: no place for the control");
    *out = nullptr;
    if (!Open(host)) return Misuse(nullptr, "tessel_control_create: no host");
    const tessel_control_options defaults = TESSEL_CONTROL_OPTIONS_INIT;
    const tessel_control_options& options = given != nullptr ? *given : defaults;
    if (!InRange(options.x, -32768, 32767) || !InRange(options.y, -32768, 32767))
        return Misuse(host, "the control's position is out of range");
    if (!InRange(options.width, -1, 32767) || !InRange(options.height, -1, 32767))
        return Misuse(host, "the control's size is out of range");
    return Guard(host, [&] {
        tessel::ControlOptions o;
        o.X = options.x;
        o.Y = options.y;
        o.WidthPx = options.width;
        o.HeightPx = options.height;
        o.UserMode = options.user_mode != 0;
        if (options.props != nullptr) o.PropsPath = options.props;
        if (options.progid != nullptr) o.ProgId = options.progid;
        if (options.module != nullptr) o.ModulePath = options.module;
        auto handle = std::make_unique<tessel_control>();
        handle->Host = OpenHost();
        handle->Control = host->Api->CreateControl(o);
        *out = handle.release();
        return TESSEL_OK;
    });
}

int tessel_control_destroy(tessel_control* control) {
    if (!embed::OnHostThread()) return OffThread("tessel_control_destroy");
    if (control == nullptr) return Misuse(nullptr, "tessel_control_destroy: no control");
    if (!control->Control.Alive() || !control->Host->Api) return TESSEL_OK;
    tessel_host* host = control->Host.get();
    return Guard(host, [&] {
        host->Api->Destroy(control->Control);
        return TESSEL_OK;
    });
}

void tessel_control_free(tessel_control* control) {
    if (!embed::OnHostThread()) return (void)OffThread("tessel_control_free");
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
const void* tessel_control_class(const tessel_control* control) {
    if (!embed::OnHostThread()) return OffThread("tessel_control_class"), nullptr;
    return control != nullptr ? control->Control.ClassKey() : nullptr;
}
tessel_host* tessel_control_host(const tessel_control* control) {
    if (!embed::OnHostThread()) return OffThread("tessel_control_host"), nullptr;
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

int tessel_find(tessel_control* control, const char* name, const tessel_member** member, int* kind) {
    if (!embed::OnHostThread()) return OffThread("tessel_find");
    if (member != nullptr) *member = nullptr;
    if (name == nullptr || member == nullptr) return Misuse(HostOf(control), "tessel_find: no name or no place for the member");
    if (int rc = CheckLive(control, name); rc != TESSEL_OK) return rc;
    const tessel_member* found = nullptr;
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

const char* tessel_member_name(const tessel_member* member) { return member != nullptr ? member->Member.Name.c_str() : ""; }
int32_t tessel_member_id(const tessel_member* member) { return member != nullptr ? member->Member.Id : 0; }

int tessel_invoke(tessel_control* control, const tessel_member* member, int op, const tessel_value* args, int nargs,
                  tessel_value* result) {
    if (!embed::OnHostThread()) return OffThread("tessel_invoke");
    if (member == nullptr) return Misuse(HostOf(control), "tessel_invoke: no member");
    if (int rc = CheckLive(control, member->Member.Name.c_str()); rc != TESSEL_OK) return rc;
    if (int rc = CheckArgs(control, args, nargs); rc != TESSEL_OK) return rc;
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
    if (int rc = CheckArgs(control, args, nargs); rc != TESSEL_OK) return rc;
    if (int rc = tessel_find(control, method, &member, &kind); rc != TESSEL_OK) return rc;
    if (kind != TESSEL_METHOD)
        return Fail(HostOf(control), TESSEL_UNKNOWN, member->Member.Name + " is not a method", std::int32_t(DISP_E_MEMBERNOTFOUND));
    return Invoke(*control, *member, tessel::Control::Op::Call, args, nargs, result);
}

int tessel_get(tessel_control* control, const char* property, tessel_value* result) {
    if (!embed::OnHostThread()) return OffThread("tessel_get");
    const tessel_member* member = nullptr;
    if (int rc = tessel_find(control, property, &member, nullptr); rc != TESSEL_OK) return rc;
    return Invoke(*control, *member, tessel::Control::Op::Get, nullptr, 0, result);
}

int tessel_set(tessel_control* control, const char* property, const tessel_value* value) {
    if (!embed::OnHostThread()) return OffThread("tessel_set");
    const tessel_member* member = nullptr;
    int kind = 0;
    if (value == nullptr) return Misuse(HostOf(control), "tessel_set: no value");
    if (int rc = tessel_find(control, property, &member, &kind); rc != TESSEL_OK) return rc;
    if (kind == TESSEL_METHOD)
        return Fail(HostOf(control), TESSEL_UNKNOWN, member->Member.Name + " is a method, not a property",
                    std::int32_t(DISP_E_MEMBERNOTFOUND));
    return Invoke(*control, *member, tessel::Control::Op::Set, value, 1, nullptr);
}

}  // extern "C"

namespace {

// The C++ handler that calls a C event callback.
tessel::EventHandler EventCallback(tessel_host* host, tessel_event_fn fn, void* user, std::string event) {
    return [host, fn, user, event = std::move(event)](const tessel::Args& args) {
        std::vector<tessel_value> values(args.size());
        std::vector<tessel_picture*> pictures(args.size(), nullptr);
        for (std::size_t i = 0; i < args.size(); ++i) ToC(args[i], &values[i], &pictures[i]);
        int rc = 0;
        {
            InCallback scope(*host);
            rc = fn(user, event.c_str(), values.data(), int(values.size()));
        }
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
        const tessel_member* member = FindMember(*control, event);
        if (member == nullptr || member->Member.MemberKind != tessel::Member::Kind::Event)
            return Fail(host, TESSEL_UNKNOWN, DispErrorText(DISP_E_UNKNOWNNAME, event), std::int32_t(DISP_E_UNKNOWNNAME));
        const std::string& name = member->Member.Name;
        control->Control.On(name, fn != nullptr ? EventCallback(host, fn, user, name) : tessel::EventHandler());
        return TESSEL_OK;
    });
}

}  // extern "C"
