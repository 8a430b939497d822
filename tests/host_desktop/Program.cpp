/*
 * Runs a child process with its output and errors going to files, and reports how it ended. Start
 * stores the child's id, Running polls it without blocking, and Wait repeats Running until the end
 * or a deadline. A positive id means a child not yet reaped; whoever reaps it during polling sets
 * the id to -1, so that no later signal goes to a reused process id.
 */
#include "Program.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace desktop_test {
namespace {

// Opens the file afresh on each call, so the text is what has been written by then. A file that
// cannot be opened gives an empty string.
std::string ReadAll(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

}  // namespace

Program::~Program() {
    if (Pid > 0 && Running()) {
        kill(Pid, SIGKILL);
        waitpid(Pid, nullptr, 0);
    }
}

bool Program::Start(const std::vector<std::string>& args, const std::string& outputPath,
                    const std::string& errorPath) {
    OutputPath = outputPath;
    ErrorPath = errorPath;
    std::vector<std::string> copies = args;
    std::vector<char*> argv;
    // The pointers lead into copies, which must stay unchanged until the spawn is done.
    for (std::string& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Under the sanitizers the program is not leak-checked here: the X11 and
    // session-bus libraries that SDL loads and unloads keep allocations for the
    // process's life, with no module left to name in a suppression. The control's
    // own leaks are checked by the headless runs of the same scripts.
    std::vector<std::string> environment;
    for (char** e = environ; *e != nullptr; ++e) {
        // The old entry is left out and one merged entry added: "a=1" becomes
        // "a=1:detect_leaks=0", where the later setting wins.
        if (std::string(*e).rfind("ASAN_OPTIONS=", 0) != 0) environment.emplace_back(*e);
    }
    const char* asan = std::getenv("ASAN_OPTIONS");
    environment.push_back(std::string("ASAN_OPTIONS=") + (asan ? std::string(asan) + ":" : "") + "detect_leaks=0");
    std::vector<char*> envp;
    for (std::string& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    // There is no PATH search here, so args must begin with the program's path.
    const int spawned = posix_spawn(&Pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) Pid = -1;
    return spawned == 0;
}

std::string Program::Output() const { return ReadAll(OutputPath); }
std::string Program::Errors() const { return ReadAll(ErrorPath); }

bool Program::Running() {
    if (Pid <= 0) return false;
    int status = 0;
    const pid_t done = waitpid(Pid, &status, WNOHANG);
    if (done == 0) return true;
    // An exit with 3 gives 3; an end by signal 9 gives 137.
    if (done == Pid) Status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    Pid = -1;
    return false;
}

int Program::Wait(int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (Running()) {
        // Looked at only after Running found the child alive, so a finished program is not
        // reported as late.
        if (std::chrono::steady_clock::now() > end) {
            kill(Pid, SIGKILL);
            waitpid(Pid, nullptr, 0);
            Pid = -1;
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return Status;
}

}  // namespace desktop_test
