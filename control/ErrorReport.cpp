// The control's one error report: the first usage error since construction or
// the last reset is shown in a modal box, every later one is silent. Each one,
// shown or not, also goes to the error trace when tracing is on.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "control/ErrorTrace.h"
#include "control/TesselCtrl.h"
#include "platform/framework/MessageBox.h"
#include "platform/framework/Log.h"

namespace tessel {

namespace {

ErrorTraceSink& ProcessSink() {
    static ErrorTraceSink sink;
    return sink;
}

// The member running; nested calls (a message box's presenter calling back in)
// stack up and unwind. The control lives on its host's one user-interface
// thread, so a plain variable serves; a thread-local one would also give the
// module dynamic TLS, which outlives nothing once the host unloads the module.
const std::string* RunningMember = nullptr;

class MemberScope {
public:
    explicit MemberScope(const std::string* name) : Outer(RunningMember) { RunningMember = name; }
    ~MemberScope() { RunningMember = Outer; }
    MemberScope(const MemberScope&) = delete;
    MemberScope& operator=(const MemberScope&) = delete;

private:
    const std::string* Outer;
};

bool EnvironmentTraceOn() {
    const char* value = std::getenv("TESSEL_TRACE");
    return value != nullptr && std::strcmp(value, "1") == 0;
}

void TraceError(const std::string& message, bool shown) {
    const ErrorTraceSink& sink = ProcessSink();
    const bool environment = EnvironmentTraceOn();
    if (!sink && !environment && !platform::LogSinkBound()) return;
    ErrorTraceEntry entry;
    entry.Member = RunningMember != nullptr ? *RunningMember : "(no call)";
    entry.Message = message;
    entry.Shown = shown;
    if (sink) {
        sink(entry);
    } else {
        platform::Log(platform::LogLevel::Error, ErrorTraceLine(entry));
    }
}

}  // namespace

void SetErrorTraceSink(ErrorTraceSink sink) { ProcessSink() = std::move(sink); }

std::string ErrorTraceLine(const ErrorTraceEntry& entry) {
    return std::string("tessel trace: ") + (entry.Shown ? "[shown] " : "[latched] ") + entry.Member + ": " +
           entry.Message;
}

DispatchMap WithErrorTraceMembers(const DispatchMap& map) {
    DispatchMap traced;
    for (const DispEntry& original : map.Entries()) {
        DispEntry e = original;
        // The name lives in the wrapper itself, so the pointer the scope keeps
        // stays valid for as long as the table does.
        auto name = std::make_shared<const std::string>(original.Name);
        if (original.Call) {
            e.Call = [name, call = original.Call](CCmdTarget& target, const std::vector<Variant>& args,
                                                 Variant* result) {
                MemberScope scope(name.get());
                call(target, args, result);
            };
        }
        if (original.Get) {
            e.Get = [name, get = original.Get](CCmdTarget& target) {
                MemberScope scope(name.get());
                return get(target);
            };
        }
        if (original.Put) {
            e.Put = [name, put = original.Put](CCmdTarget& target, const Variant& value) {
                MemberScope scope(name.get());
                put(target, value);
            };
        }
        traced.Add(std::move(e), original.Params.size());
    }
    return traced;
}

}  // namespace tessel

void CTesselCtrl::ReportError(const std::string& message) {
    const bool shown = !ErrorShown;
    tessel::TraceError(message, shown);
    if (!shown) return;
    // The latch closes before the box opens, so an error raised while the box
    // is open (the host's loop runs meanwhile) shows nothing.
    ErrorShown = TRUE;
    ++ErrorBoxesOpened;
    AfxMessageBox(message.c_str(), 0, 0);
}
