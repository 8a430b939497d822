// Helpers of the host's tests: a temporary folder, running the tessel program
// as a subprocess, reading and writing files.
#pragma once

#include <stdlib.h>
#include <sys/wait.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace tessel::test {

// Owns a new folder under /tmp for as long as the object lives. Copying is disabled because each
// copy's destructor would remove the same folder.
class TempFolder {
public:
    TempFolder() {
        // A writable array, since mkdtemp replaces the X's in place.
        char pattern[] = "/tmp/tessel-host-XXXXXX";
        const char* made = ::mkdtemp(pattern);
        Path = made != nullptr ? made : "/tmp";
    }
    ~TempFolder() {
        // With an error code, a failed removal is reported there instead of throwing out of the
        // destructor.
        std::error_code ec;
        std::filesystem::remove_all(Path, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    std::string operator/(const std::string& name) const { return Path + "/" + name; }
    std::string Path;
};

inline void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

inline void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A file that cannot be opened gives an empty string, just like an empty file.
inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Makes one shell word. Inside single quotes only the quote itself is special, so it closes the
// string, adds an escaped quote and reopens: it's becomes 'it'\''s'.
inline std::string Quote(const std::string& arg) {
    std::string quoted = "'";
    for (char c : arg) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

struct ProgramResult {
    int Status = -1;
    std::string Out;
    std::string Err;
};

inline std::string TesselProgram() { return std::string(TESSEL_BINARY_DIR) + "/bin/tessel"; }

// Runs build/bin/tessel with the arguments in folder cwd (with an empty
// registry of the folder's own).
inline ProgramResult RunTessel(const std::vector<std::string>& args, const std::string& cwd) {
    // The registry and output paths are used after the cd, so cwd must be absolute. Both display
    // variables are emptied for this command only.
    std::string command = "cd " + Quote(cwd) + " && TESSEL_REGISTRY=" + Quote(cwd + "/registry.reg") +
                          " DISPLAY= WAYLAND_DISPLAY= " + Quote(TesselProgram());
    for (const std::string& a : args) command += " " + Quote(a);
    // Input from /dev/null gives end of file at once, so a program that reads it does not wait on
    // a terminal.
    command += " >" + Quote(cwd + "/.out") + " 2>" + Quote(cwd + "/.err") + " </dev/null";
    const int raw = std::system(command.c_str());
    ProgramResult result;
    // std::system returns a wait status, from which the exit code has to be extracted; -1 stands
    // for no normal exit.
    result.Status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    result.Out = ReadFile(cwd + "/.out");
    result.Err = ReadFile(cwd + "/.err");
    return result;
}

inline int LineCount(const std::string& text) {
    int lines = 0;
    for (char c : text) lines += c == '\n';
    return lines;
}

// A small valid 24-bit bitmap file, w x h of one colour (0x00RRGGBB).
inline std::vector<std::uint8_t> SolidBmp(int w, int h, std::uint32_t rgb) {
    // Bitmap rows are padded to a multiple of 4 bytes: for w = 2, 6 bytes of pixels become 8.
    const int rowBytes = (w * 3 + 3) / 4 * 4;
    const std::uint32_t bitsBytes = std::uint32_t(rowBytes * h);
    std::vector<std::uint8_t> out;
    auto put = [&out](std::uint32_t v, int bytes) {
        // Lowest byte first, as the bitmap format stores its numbers.
        for (int i = 0; i < bytes; ++i) out.push_back(std::uint8_t(v >> (8 * i)));
    };
    out.push_back('B');
    out.push_back('M');
    // Whole file size: both headers plus the pixels, so 14 + 40 + 8 = 62 for a 2 x 1 picture.
    put(14 + 40 + bitsBytes, 4);
    put(0, 4);
    put(14 + 40, 4);
    put(40, 4);
    put(std::uint32_t(w), 4);
    put(std::uint32_t(h), 4);
    put(1, 2);
    put(24, 2);
    put(0, 4);
    put(bitsBytes, 4);
    put(0, 4);
    put(0, 4);
    put(0, 4);
    put(0, 4);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Pixels are stored blue, green, red, which is the value's bytes from the lowest up.
            out.push_back(std::uint8_t(rgb));
            out.push_back(std::uint8_t(rgb >> 8));
            out.push_back(std::uint8_t(rgb >> 16));
        }
        for (int p = w * 3; p < rowBytes; ++p) out.push_back(0);
    }
    return out;
}

}  // namespace tessel::test
