#include "host/Run.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <ostream>
#include <set>
#include <thread>

#include "host/ScriptFile.h"
#include "host/ScriptHost.h"

namespace host {

namespace {

// Watches files for changes through inotify, on a thread of its own that
// sleeps in poll until the kernel reports something. It watches each file's
// folder, so that a file that an editor replaces (writes a new one and
// renames it over the old) is still seen. A burst of events (an editor's
// several writes) counts as one change, reported once the folder has been
// quiet for a moment: the flag is set and the host's event loop interrupted.
class FileWatcher {
public:
    explicit FileWatcher(tessel::Host& host) : Host(host) {
        Notify = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        if (pipe2(StopPipe, O_CLOEXEC) != 0) StopPipe[0] = StopPipe[1] = -1;
        if (Notify >= 0 && StopPipe[0] >= 0) Thread = std::thread([this] { Loop(); });
    }
    ~FileWatcher() {
        if (StopPipe[1] >= 0) (void)!write(StopPipe[1], "x", 1);
        if (Thread.joinable()) Thread.join();
        for (int fd : {Notify, StopPipe[0], StopPipe[1]})
            if (fd >= 0) close(fd);
    }
    FileWatcher(const FileWatcher&) = delete;
    FileWatcher& operator=(const FileWatcher&) = delete;

    bool Working() const { return Thread.joinable(); }

    // Watches these files from now on (and no others).
    void Watch(const std::vector<std::string>& paths) {
        std::lock_guard<std::mutex> lock(Mutex);
        Files.clear();
        std::map<std::string, int> folders;
        for (const std::string& path : paths) {
            std::error_code ec;
            const std::filesystem::path file = std::filesystem::absolute(path, ec).lexically_normal();
            Files.insert(file.string());
            const std::string folder = file.parent_path().string();
            if (folders.count(folder) != 0) continue;
            const int wd = inotify_add_watch(Notify, folder.c_str(),
                                             IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE | IN_DELETE | IN_ATTRIB);
            if (wd >= 0) folders[folder] = wd;
        }
        for (const auto& [wd, folder] : Folders) {
            if (folders.count(folder) == 0) inotify_rm_watch(Notify, wd);
        }
        Folders.clear();
        for (const auto& [folder, wd] : folders) Folders[wd] = folder;
    }

    // Whether a change came since the last call.
    bool TakeChange() { return Changed.exchange(false); }

    // Sleeps until a change comes.
    void WaitForChange() {
        std::unique_lock<std::mutex> lock(Mutex);
        ChangeCame.wait(lock, [this] { return Changed.load(); });
    }

private:
    // Whether the pending events name a watched file; drains them.
    bool ReadEvents() {
        alignas(inotify_event) char buffer[16384];
        bool relevant = false;
        for (;;) {
            const ssize_t got = read(Notify, buffer, sizeof buffer);
            if (got <= 0) break;
            std::lock_guard<std::mutex> lock(Mutex);
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                at += ssize_t(sizeof(inotify_event) + event->len);
                const auto folder = Folders.find(event->wd);
                if (folder == Folders.end() || event->len == 0) continue;
                const std::string path = (std::filesystem::path(folder->second) / event->name).string();
                if (Files.count(path) != 0) relevant = true;
            }
        }
        return relevant;
    }

    void Loop() {
        constexpr int QuietMs = 150;
        bool pending = false;
        for (;;) {
            pollfd fds[2] = {{Notify, POLLIN, 0}, {StopPipe[0], POLLIN, 0}};
            const int ready = poll(fds, 2, pending ? QuietMs : -1);
            if (ready < 0) {
                if (errno == EINTR) continue;
                return;
            }
            if ((fds[1].revents & POLLIN) != 0) return;
            if (ready == 0) {
                // Quiet again after a change: report it.
                pending = false;
                {
                    std::lock_guard<std::mutex> lock(Mutex);
                    Changed = true;
                }
                ChangeCame.notify_all();
                Host.Interrupt();
                continue;
            }
            if (ReadEvents()) pending = true;
        }
    }

    tessel::Host& Host;
    int Notify = -1;
    int StopPipe[2] = {-1, -1};
    std::mutex Mutex;
    std::condition_variable ChangeCame;
    std::set<std::string> Files;     // absolute paths
    std::map<int, std::string> Folders;  // watch descriptor to folder
    std::atomic<bool> Changed{false};
    std::thread Thread;
};

// The first line of a message, for a window's title.
std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

// `tessel run --watch` on the desktop: runs the script, then again from
// scratch each time it or a file its toolbar was made from changes, in the
// same window. A new run goes beside the running toolbar, which goes only
// once the new one succeeded; a failed run is undone and the last good
// toolbar stays, the error in the title and on standard error.
int RunWatched(tessel::Host& api, const RunOptions& options, const std::string& title, std::ostream& err) {
    FileWatcher watcher(api);
    if (!watcher.Working()) {
        err << "tessel: --watch: cannot watch files: " << std::strerror(errno) << "\n";
        return 1;
    }
    std::unique_ptr<ScriptHost> good;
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
            if (failed) {
                // The script's handlers are stopped for good: its toolbar goes,
                // and the form waits empty for the fix.
                err << "tessel: " << loopMessage << "\n" << std::flush;
                good.reset();
                api.SetFormTitle(title + " (error: " + FirstLine(loopMessage) + ")");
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
