#include "host/Run.h"

#include <filesystem>
#include <fstream>
#include <ostream>

#include "host/ScriptHost.h"
#include "platform/window/MessageLoop.h"
#ifdef TESSEL_HAVE_DESKTOP
#include "host/desktop/Desktop.h"
#include "platform/gdi/Surface.h"
#endif

namespace host {

bool DesktopBackendBuilt() {
#ifdef TESSEL_HAVE_DESKTOP
    return true;
#else
    return false;
#endif
}

BackendKind ChooseBackend(BackendChoice choice, bool displayReachable, std::string* note) {
    if (choice == BackendChoice::Headless || !displayReachable) return BackendKind::Headless;
    if (!DesktopBackendBuilt()) {
        *note = "this build has no desktop backend; running headless";
        return BackendKind::Headless;
    }
    return BackendKind::Desktop;
}

namespace {

// On the desktop the script only sets the toolbar up; the run goes on until
// the form's window is closed or a handler calls host.quit().
void RunEventLoop(ScriptHost& script, Session& session) {
    ControlCodeScope scope(script, script.State());
    while (!HostMustStop(script) && !platform::QuitRequested() && session.FormAlive()) {
        if (!platform::WaitAndPump()) break;
    }
}

}  // namespace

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

    SessionSettings settings;
    std::string note;
    settings.Backend = ChooseBackend(options->Backend, DisplayReachable(), &note);
    if (!note.empty()) err << "tessel: " << note << "\n";
    settings.ScreenWidthPx = options->ScreenWidthPx;
    settings.ScreenHeightPx = options->ScreenHeightPx;
    settings.DepthBits = options->DepthBits;
    settings.Drives = options->Drives;

#ifdef TESSEL_HAVE_DESKTOP
    // The desktop starts before the session: it brings the real screen's size,
    // and when it cannot start the run goes on headless.
    std::unique_ptr<desktop::DesktopSession> desk;
    if (settings.Backend == BackendKind::Desktop) {
        std::string why;
        desk = desktop::TryStartDesktop(&why);
        if (desk) {
            settings.ScreenWidthPx = platform::GetDisplaySettings().WidthPx;
            settings.ScreenHeightPx = platform::GetDisplaySettings().HeightPx;
        } else {
            err << "tessel: " << why << "; running headless\n";
            settings.Backend = BackendKind::Headless;
        }
    }
#endif
    Session session(settings);
#ifdef TESSEL_HAVE_DESKTOP
    if (desk) desk->Install();
#endif
    int status = 0;
    {
        ScriptHost script(session);
        std::string message;
        RunOutcome outcome = script.RunFile(options->ScriptPath, options->ScriptArgs, &message);
        if (outcome == RunOutcome::Finished && session.Backend() == BackendKind::Desktop) {
            RunEventLoop(script, session);
            if (!script.FatalError.empty()) {
                outcome = RunOutcome::Failed;
                message = script.FatalError;
            }
        }
        if (outcome == RunOutcome::Failed) {
            err << "tessel: " << message << "\n";
            status = 1;
        } else if (session.Backend() == BackendKind::Headless && !options->PngPath.empty()) {
            {
                ControlCodeScope scope(script, nullptr);
                platform::PumpMessages();
            }
            std::string why;
            if (!platform::WriteScreenPng(options->PngPath, &why)) {
                err << "tessel: cannot write " << options->PngPath << (why.empty() ? "" : ": " + why) << "\n";
                status = 1;
            }
        }
    }
    return status;
}

}  // namespace host
