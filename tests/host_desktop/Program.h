// A program the desktop tests run beside themselves, its standard output and
// error going to files that the test reads while it runs.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace desktop_test {

class Program {
public:
    Program() = default;
    ~Program();  // ends it when it still runs
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    bool Start(const std::vector<std::string>& args, const std::string& outputPath, const std::string& errorPath);
    // Everything written so far.
    std::string Output() const;
    std::string Errors() const;
    // Waits for its end; its exit status, or -1 when it did not end in time
    // (then it is killed).
    int Wait(int timeoutMs);
    bool Running();
    pid_t ProcessId() const { return Pid; }

private:
    pid_t Pid = -1;
    int Status = -1;
    std::string OutputPath;
    std::string ErrorPath;
};

}  // namespace desktop_test
