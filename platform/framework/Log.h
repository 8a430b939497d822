// Where the process's messages go: the texts of message boxes and dialogs
// shown without a window, the errors the control reports while tracing, and
// the host's warnings. Standard error by default; a host may bind a sink of its
// own (the application's logger) in its place.
#pragma once

#include <functional>
#include <string>

namespace platform {

enum class LogLevel { Info, Warning, Error };
using LogSink = std::function<void(LogLevel level, const std::string& text)>;

// Binds the sink (an empty one restores standard error).
void SetLogSink(LogSink sink);
// Whether a sink is bound: then every error the control reports is logged,
// not only while tracing.
bool LogSinkBound();
// Sends one line, without its newline, to the sink or to standard error.
// What the sink throws is dropped: a message never ends a step.
void Log(LogLevel level, const std::string& text);

}  // namespace platform
