// The tessel program's command line: the subcommands, the options of `run`,
// and the help texts that describe them.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace host {

// How the run shows its windows. Auto picks the desktop when a display is
// reachable and a desktop backend is built in, else headless.
enum class BackendChoice { Auto, Headless };

struct RunOptions {
    BackendChoice Backend = BackendChoice::Auto;
    int ScreenWidthPx = 1024;
    int ScreenHeightPx = 768;
    int DepthBits = 32;
    std::vector<std::pair<char, std::string>> Drives;  // letter, Linux folder
    std::string PngPath;                               // "" when none
    int Scale = 0;                                     // 1 to 4; 0: by the display's density
    bool Watch = false;                                // reload on a change of the script or its art
    std::string ScriptPath;
    std::vector<std::string> ScriptArgs;
    bool HelpAsked = false;
    bool Trace = false;  // every error the controls report, to standard error
};

// The options of `tessel run ARGS...` (args without "run"). On failure the
// result is empty and *error holds a one-line message.
std::optional<RunOptions> ParseRunOptions(const std::vector<std::string>& args, std::string* error);

// "WxH" with both in 1..32767.
bool ParseScreenSize(const std::string& text, int* widthPx, int* heightPx);

const char* MainHelpText();
const char* RunHelpText();
const char* BundleHelpText();

}  // namespace host
