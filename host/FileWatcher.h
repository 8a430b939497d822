// Watches files for changes through inotify, for the --watch modes of run and
// preview.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tessel/tessel.hpp"

namespace host {

// Watches files for changes through inotify, on a thread of its own that
// sleeps in poll until the kernel reports something. It watches each file's
// folder, so that a file that an editor replaces (writes a new one and
// renames it over the old) is still seen. A burst of events (an editor's
// several writes) counts as one change, reported once the folder has been
// quiet for a moment: the flag is set and the host's event loop interrupted.
class FileWatcher {
public:
    explicit FileWatcher(tessel::Host& host);
    ~FileWatcher();
    FileWatcher(const FileWatcher&) = delete;
    FileWatcher& operator=(const FileWatcher&) = delete;

    bool Working() const { return Thread.joinable(); }

    // Watches these files from now on (and no others).
    void Watch(const std::vector<std::string>& paths);

    // Whether a change came since the last call.
    bool TakeChange() { return Changed.exchange(false); }

    // Sleeps until a change comes.
    void WaitForChange();

    // How many events in the watched folders named a file not watched, and
    // were let pass: what shows that an unrelated save costs no run.
    std::uint64_t EventsPassedOver() const { return PassedOver.load(); }

private:
    // Whether the pending events name a watched file; drains them.
    bool ReadEvents();
    void Loop();

    tessel::Host& Host;
    int Notify = -1;
    int StopPipe[2] = {-1, -1};
    std::mutex Mutex;
    std::condition_variable ChangeCame;
    std::set<std::string> Files;         // absolute paths
    std::map<int, std::string> Folders;  // watch descriptor to folder
    std::atomic<bool> Changed{false};
    std::atomic<std::uint64_t> PassedOver{0};
    std::thread Thread;
};


}  // namespace host
