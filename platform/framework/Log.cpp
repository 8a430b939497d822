#include "platform/framework/Log.h"

#include <cstdio>

namespace platform {
namespace {

LogSink& Sink() {
    static LogSink sink;
    return sink;
}

}  // namespace

void SetLogSink(LogSink sink) { Sink() = std::move(sink); }

bool LogSinkBound() { return bool(Sink()); }

void Log(LogLevel level, const std::string& text) {
    if (const LogSink& sink = Sink()) {
        // The sink may replace itself: it runs from a copy.
        const LogSink running = sink;
        try {
            running(level, text);
        } catch (...) {
        }
        return;
    }
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
}

}  // namespace platform
