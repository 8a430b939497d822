// The error trace: every error the control reports, shown or kept back by the
// one-message latch, handed to a sink as it happens, with the automation
// member that was running. It changes nothing the control does or shows.
//
// Tracing is on while a sink is set in this process, or while the environment
// variable TESSEL_TRACE is "1" (read at each report, so a host may set it at
// any time, also for a module it loads); the environment's sink writes one line
// to standard error:
//
//   tessel trace: [shown] AddButton: Can not find file: c:\art\play.bmp for Play
//   tessel trace: [latched] SetButtonToolTip: Button not defined: Pley for SetButtonToolTip
//
// The member is "(no call)" when the error arose outside any automation call,
// while the control was painting or answering the mouse or a timer.
#pragma once

#include <functional>
#include <string>

#include "platform/framework/Dispatch.h"

namespace tessel {

struct ErrorTraceEntry {
    std::string Member;   // the automation member that was running, or "(no call)"
    std::string Message;  // the message exactly as the control reports it
    bool Shown = false;   // true when it became the message box, false when latched
};

using ErrorTraceSink = std::function<void(const ErrorTraceEntry&)>;

// Replaces the process's sink; an empty one leaves only the environment switch.
// The sink runs inside the control's report: it must not call the control.
void SetErrorTraceSink(ErrorTraceSink sink);

// The line the environment's sink writes, without its newline.
std::string ErrorTraceLine(const ErrorTraceEntry& entry);

// The dispatch table with every entry wrapped so that the trace knows which
// member is running; names, ids, types and results are unchanged.
DispatchMap WithErrorTraceMembers(const DispatchMap& map);

}  // namespace tessel
