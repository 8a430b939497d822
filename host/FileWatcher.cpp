#include "host/FileWatcher.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

namespace host {

FileWatcher::FileWatcher(tessel::Host& host) : Host(host) {
    Notify = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (pipe2(StopPipe, O_CLOEXEC) != 0) StopPipe[0] = StopPipe[1] = -1;
    // The thread starts last and only when both descriptors exist, since Loop polls both;
    // otherwise Working stays false.
    if (Notify >= 0 && StopPipe[0] >= 0) Thread = std::thread([this] { Loop(); });
}

FileWatcher::~FileWatcher() {
    if (StopPipe[1] >= 0) (void)!write(StopPipe[1], "x", 1);
    // Joined before the descriptors close, as the thread polls them until the byte in the pipe
    // ends it.
    if (Thread.joinable()) Thread.join();
    for (int fd : {Notify, StopPipe[0], StopPipe[1]})
        if (fd >= 0) close(fd);
}

void FileWatcher::Watch(const std::vector<std::string>& paths) {
    std::lock_guard<std::mutex> lock(Mutex);
    Files.clear();
    std::map<std::string, int> folders;
    for (const std::string& path : paths) {
        std::error_code ec;
        const std::filesystem::path file = std::filesystem::absolute(path, ec).lexically_normal();
        Files.insert(file.string());
        const std::string folder = file.parent_path().string();
        if (folders.count(folder) != 0) continue;
        // For a folder already watched the kernel returns the same descriptor, so a folder kept
        // from the last call has no gap in its events; only dropped ones are removed below.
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

void FileWatcher::WaitForChange() {
    std::unique_lock<std::mutex> lock(Mutex);
    ChangeCame.wait(lock, [this] { return Changed.load(); });
}

bool FileWatcher::ReadEvents() {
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
            else ++PassedOver;
        }
    }
    return relevant;
}

void FileWatcher::Loop() {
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
                // Set under the mutex so that a waiter cannot test the flag, miss the notify and
                // then sleep.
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

}  // namespace host
