#include "host/Run.h"

#include <filesystem>
#include <fstream>
#include <ostream>

#include <cstdlib>
#include <memory>

#include "host/ScriptHost.h"

namespace host {

bool DisplayReachable() {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 != nullptr && *x11 != '\0') || (wayland != nullptr && *wayland != '\0');
}

BackendKind ChooseBackend(BackendChoice choice, bool displayReachable, std::string* note) {
    (void)note;
    if (choice == BackendChoice::Headless || !displayReachable) return BackendKind::Headless;
    return BackendKind::Desktop;
}

int RunCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::string error;
    std::optional<RunOptions> options = ParseRunOptions(args, &error);
    if (!options) {
        err << "tessel run: " << error << "\n";
        return 2;
    }
    if (options->HelpAsked) {
        out << RunHelpText();
        return 0;
    }
    {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(options->ScriptPath, ec)) {
            err << "tessel run: no such script: " << options->ScriptPath << "\n";
            return 2;
        }
        std::ifstream probe(options->ScriptPath);
        if (!probe) {
            err << "tessel run: cannot read the script " << options->ScriptPath << "\n";
            return 2;
        }
    }
    for (const auto& [letter, folder] : options->Drives) {
        std::error_code ec;
        if (!std::filesystem::is_directory(folder, ec)) {
            err << "tessel run: drive " << letter << ": no such folder " << folder << "\n";
            return 2;
        }
    }

    // The modules' controls read the switch at each error they report.
    if (options->Trace) ::setenv("TESSEL_TRACE", "1", 1);
    tessel::HostOptions settings;
    std::string note;
    const BackendKind backend = ChooseBackend(options->Backend, DisplayReachable(), &note);
    if (!note.empty()) err << "tessel: " << note << "\n";
    settings.Headless = backend == BackendKind::Headless;
    settings.ScreenWidthPx = options->ScreenWidthPx;
    settings.ScreenHeightPx = options->ScreenHeightPx;
    settings.DepthBits = options->DepthBits;
    settings.Drives = options->Drives;

    // When the desktop cannot start, the run goes on headless.
    std::unique_ptr<tessel::Host> api;
    try {
        api = std::make_unique<tessel::Host>(settings);
    } catch (const tessel::Error& e) {
        if (settings.Headless) {
            err << "tessel: " << e.what() << "\n";
            return 1;
        }
        err << "tessel: " << e.what() << "; running headless\n";
        settings.Headless = true;
        api = std::make_unique<tessel::Host>(settings);
    }
    int status = 0;
    {
        ScriptHost script(*api);
        std::string message;
        RunOutcome outcome = script.RunFile(options->ScriptPath, options->ScriptArgs, &message);
        if (outcome == RunOutcome::Finished && !api->Headless()) {
            if (!script.RunEventLoop(&message)) outcome = RunOutcome::Failed;
        }
        if (outcome == RunOutcome::Failed) {
            err << "tessel: " << message << "\n";
            status = 1;
        } else if (api->Headless() && !options->PngPath.empty()) {
            try {
                api->Snapshot(options->PngPath);
            } catch (const tessel::Error& e) {
                err << "tessel: " << e.what() << "\n";
                status = 1;
            }
        }
    }
    return status;
}

}  // namespace host
