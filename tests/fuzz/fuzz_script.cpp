// A toolbar script, twice: through tessel check's analysis (the recorder, the
// rules, every finding), then through the headless script host as tessel run
// runs it, handlers and all. Both runs are confined and held to the limits of
// a checked run, made small here so that each input stays cheap; the art is
// the examples' own.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "host/CheckCommand.h"
#include "host/CheckSandbox.h"
#include "host/ScriptHost.h"
#include "KeepModule.h"
#include "platform/framework/MessageBox.h"

namespace {

// Lua's pattern matcher has no step limit, and a pattern that backtracks can
// run for hours inside one call, which no limit between instructions stops:
// long subjects and patterns of many repetitions are refused before the
// script runs, on one line so that the script's own lines keep their numbers
// but one.
const char* const Prelude =
    "do local find, match, gmatch, gsub = string.find, string.match, string.gmatch, string.gsub; "
    "local function cheap(s, p) if (type(s) == 'string' and #s > 256) or (type(p) == 'string' and "
    "(#p > 48 or select(2, gsub(p, '[%*%+%-%?]', '')) > 3)) then error('pattern kept cheap', 3) end end; "
    "string.find = function(s, p, ...) cheap(s, p) return find(s, p, ...) end; "
    "string.match = function(s, p, ...) cheap(s, p) return match(s, p, ...) end; "
    "string.gmatch = function(s, p, ...) cheap(s, p) return gmatch(s, p, ...) end; "
    "string.gsub = function(s, p, ...) cheap(s, p) return gsub(s, p, ...) end end\n";

struct Folder {
    std::string Path;
    std::string Art;
    Folder() {
        char pattern[] = "/tmp/tessel-fuzz-script-XXXXXX";
        const char* made = ::mkdtemp(pattern);
        Path = made != nullptr ? made : "/tmp";
        std::error_code ec;
        Art = std::string(TESSEL_BINARY_DIR) + "/examples-art";
        if (!std::filesystem::is_directory(Art, ec)) Art = Path;
    }
    ~Folder() {
        std::error_code ec;
        std::filesystem::remove_all(Path, ec);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 16384) return -1;  // a toolbar script is short
    static Folder folder;
    fuzz::KeepModuleLoaded();
    const std::string path = folder.Path + "/t.lua";
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fputs(Prelude, f);
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    host::CheckLimits limits;
    limits.CpuMs = 100;
    limits.MemoryBytes = std::uint64_t(64) << 20;
    const std::vector<std::string> args{folder.Art};
    {
        const host::CheckSession session(path, args, 0, limits);
        std::size_t bytes = session.Failure().size();
        for (const host::CheckFinding& f : session.Findings()) bytes += host::CheckSession::Format(f).size();
        (void)bytes;
    }
    {
        tessel::HostOptions options;
        options.Headless = true;
        tessel::Host api(options);
        api.OnLog([](tessel::LogLevel, const std::string&) {});
        std::vector<host::CheckFinding> findings;
        // The sandbox serves the interpreter's memory: it goes after the script.
        std::unique_ptr<host::CheckSandbox> sandbox;
        host::ScriptHost script(api);
        sandbox = std::make_unique<host::CheckSandbox>(script, path, limits, &findings);
        sandbox->Arm();
        std::string message;
        script.RunFile(path, args, &message);
        sandbox->Settle();
        sandbox->Disarm();
    }
    AfxClearMessageBoxTexts();
    return 0;
}
