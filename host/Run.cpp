#include "host/Run.h"


#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>

#include "host/FileWatcher.h"
#include "host/ScriptFile.h"
#include "host/ScriptHost.h"

namespace host {

namespace {

// The first line of a message, for a window's title.
std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

// `tessel run --watch` on the desktop: runs the script, then again from
// scratch each time it or a file its toolbar was made from changes, in the
// same window. A new run goes beside the running toolbar, which goes only
// once the new one succeeded; a failed run is undone and the last good
// toolbar stays, the error in the title and on standard error. A handler
// that fails stops that script's handlers for good, but its toolbar stays
// on show (still drawn, hovered and pressed by the control itself) until the
// next change brings a new run.
int RunWatched(tessel::Host& api, const RunOptions& options, const std::string& title, std::ostream& err) {
    FileWatcher watcher(api);
    if (!watcher.Working()) {
        err << "tessel: --watch: cannot watch files: " << std::strerror(errno) << "\n";
        return 1;
    }
    std::unique_ptr<ScriptHost> good;
    bool goodStopped = false;  // its handlers failed: it is only shown
    std::vector<std::string> watched{options.ScriptPath};
    bool formSeen = false;
    for (;;) {
        api.TakeOpenedFiles();
        api.SetFormTitle(title);
        auto fresh = std::make_unique<ScriptHost>(api);
        std::string message;
        const RunOutcome outcome = fresh->RunFile(options.ScriptPath, options.ScriptArgs, &message);
        std::vector<std::string> opened = api.TakeOpenedFiles();
        if (outcome == RunOutcome::Quit) return 0;
        if (outcome == RunOutcome::Failed) {
            err << "tessel: " << message << "\n" << std::flush;
            fresh.reset();
            if (good) good->InstallPresenter();
            api.SetFormTitle(title + " (error: " + FirstLine(message) + ")");
            // The failed run's files count too: the fix may be in one of them.
            watched.insert(watched.end(), opened.begin(), opened.end());
        } else {
            good.reset();
            good = std::move(fresh);
            goodStopped = false;
            good->InstallPresenter();
            watched = {options.ScriptPath};
            watched.insert(watched.end(), opened.begin(), opened.end());
        }
        watcher.Watch(watched);

        // The toolbar runs until a change, the end of the form or a quit. Run
        // may also return for a change already taken (the interrupt that the
        // watcher sent while no loop ran): then it runs again.
        while (!watcher.TakeChange()) {
            if (!api.FormAlive()) {
                // Closed by the person: the run ends. Never made (the script
                // failed before it made a control): only a change can bring it.
                if (formSeen || good) return 0;
                watcher.WaitForChange();
                continue;
            }
            formSeen = true;
            std::string loopMessage;
            bool failed = false;
            if (good) {
                failed = !good->RunEventLoop(&loopMessage);
                if (!failed && good->QuitAsked) return 0;
            } else {
                try {
                    api.Run();
                } catch (const tessel::Error& e) {
                    failed = true;
                    loopMessage = e.what();
                }
            }
            if (failed && !goodStopped) {
                // Said once; the stopped script's later events end the loop's
                // step without running anything, and the loop goes on.
                err << "tessel: " << loopMessage << "\n" << std::flush;
                api.SetFormTitle(title + " (error: " + FirstLine(loopMessage) + ")");
                goodStopped = good != nullptr;
            }
        }
    }
}

}  // namespace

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
        if (const std::string problem = ScriptPathProblem(options->ScriptPath); !problem.empty()) {
            err << "tessel run: " << problem << "\n";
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
    settings.Scale = options->Scale;
    const std::string title = std::filesystem::path(options->ScriptPath).filename().string();
    settings.Title = title;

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
    if (options->Watch) {
        if (!api->Headless()) return RunWatched(*api, *options, title, err);
        err << "tessel: --watch needs the desktop; the script runs once\n";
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
