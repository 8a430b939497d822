// The script file a command was given: what is wrong with the path, for the
// one-line error of `tessel run` and `tessel check`.
#pragma once

#include <filesystem>
#include <string>

namespace host {

// "" for a regular file; else why the path is no script ("no such script:
// PATH", "PATH is a folder, not a script", "PATH is not a regular file").
inline std::string ScriptPathProblem(const std::string& path) {
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(path, ec);
    if (std::filesystem::is_regular_file(status)) return {};
    if (std::filesystem::is_directory(status)) return path + " is a folder, not a script";
    if (std::filesystem::exists(status)) return path + " is not a regular file, not a script";
    return "no such script: " + path;
}

}  // namespace host
