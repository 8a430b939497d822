// Translation of Windows-style names into Linux paths.
//
// The control joins names with a backslash and lower-cases them, while the files
// on disk keep whatever case their author gave them. A name is therefore split at
// every "\" and "/", its drive (if any) is replaced by the host's folder for it,
// and each component that does not exist with its exact spelling is looked up in
// its directory without regard to case.
#include "platform/files/File.h"

#include <sys/stat.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "platform/files/FolderListings.h"

namespace platform {
namespace {

// One folder per drive letter A to Z; an empty string means the drive is unknown.
std::array<std::string, 26>& DriveTable() {
    static std::array<std::string, 26> table;
    return table;
}

int DriveIndex(char letter) {
    if (letter >= 'a' && letter <= 'z') return letter - 'a';
    if (letter >= 'A' && letter <= 'Z') return letter - 'A';
    return -1;
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool Exists(const std::string& path, struct stat* info = nullptr) {
    struct stat ignored {};
    return ::stat(path.c_str(), info != nullptr ? info : &ignored) == 0;
}

std::string Join(const std::string& base, const std::string& component) {
    if (base.empty()) return component;
    if (base.back() == '/') return base + component;
    return base + "/" + component;
}

// The folder a name starts in and where its components begin; false for a
// drive the host did not map.
bool StartOf(const std::string& windowsPath, std::string* base, std::size_t* position) {
    *position = 0;
    base->clear();
    if (windowsPath.size() >= 2 && windowsPath[1] == ':' && DriveIndex(windowsPath[0]) >= 0) {
        const std::string& folder = DriveTable()[std::size_t(DriveIndex(windowsPath[0]))];
        if (folder.empty()) return false;
        // There is no current directory per drive: "X:name" is taken from the
        // drive's folder just like "X:\name".
        *base = folder;
        *position = 2;
    } else if (!windowsPath.empty() && IsSeparator(windowsPath[0])) {
        *base = "/";
    }
    return true;
}

// The components from position on joined to base as they are spelled.
std::string Spelled(std::string base, const std::string& windowsPath, std::size_t position) {
    for (std::size_t at = position; at < windowsPath.size();) {
        if (IsSeparator(windowsPath[at])) {
            ++at;
            continue;
        }
        std::size_t end = at;
        while (end < windowsPath.size() && !IsSeparator(windowsPath[end])) ++end;
        base = Join(base, windowsPath.substr(at, end - at));
        at = end;
    }
    return base;
}

}  // namespace

std::string PathAsSpelled(const std::string& windowsPath) {
    std::string base;
    std::size_t position = 0;
    if (windowsPath.empty() || !StartOf(windowsPath, &base, &position)) return {};
    return Spelled(base, windowsPath, position);
}

void SetDrive(char letter, const std::string& folder) {
    const int index = DriveIndex(letter);
    if (index < 0) return;
    DriveTable()[std::size_t(index)] = folder;
}

void ClearDrives() {
    for (std::string& folder : DriveTable()) folder.clear();
}

std::optional<std::string> KnownTranslationOf(const std::string& windowsPath) {
    std::string base;
    std::size_t position = 0;
    if (windowsPath.empty() || !StartOf(windowsPath, &base, &position)) return std::nullopt;
    return KnownTranslation(base + '\0' + windowsPath, nullptr);
}

std::string TranslatePath(const std::string& windowsPath) {
    bool found = false;
    struct stat info {};
    return TranslatePathWithStatus(windowsPath, &info, &found);
}

std::string TranslatePathWithStatus(const std::string& windowsPath, struct stat* info, bool* found) {
    *found = false;
    std::size_t position = 0;
    // base is the folder the components are resolved in; "" stands for the
    // current directory, so a relative name stays relative.
    std::string base;
    if (!StartOf(windowsPath, &base, &position)) return {};
    if (windowsPath.empty()) return {};

    // A name resolved before is known while what it resolved to stands.
    const std::string key = base + '\0' + windowsPath;
    if (std::optional<std::string> known = KnownTranslation(key, info)) {
        *found = true;
        return *std::move(known);
    }

    // Spelled as it is on disk, the name is its own translation: every folder
    // on the way exists as spelled, so each component would be taken as it is.
    if (const std::string exact = Spelled(base, windowsPath, position); !exact.empty() && Exists(exact, info)) {
        *found = true;
        return exact;
    }

    bool resolving = true;  // false once a component was not found: the rest is kept as given
    // The folders searched without regard to case, to know the name again by;
    // a folder whose listing may not hold yet, or whose entry of the exact
    // spelling does not open (a dangling link), leaves the name to be resolved
    // afresh each time.
    std::vector<SearchedFolder> searched;
    bool rememberable = true;
    while (position < windowsPath.size()) {
        if (IsSeparator(windowsPath[position])) {
            ++position;
            continue;
        }
        std::size_t end = position;
        while (end < windowsPath.size() && !IsSeparator(windowsPath[end])) ++end;
        const std::string component = windowsPath.substr(position, end - position);
        position = end;

        std::string candidate = Join(base, component);
        if (resolving && !Exists(candidate)) {
            FolderSeen seen;
            const std::string match = FindInFolderIgnoringCase(base, component, &seen);
            if (!seen.Settled || seen.HoldsExactName) rememberable = false;
            searched.push_back(SearchedFolder{base.empty() ? "." : base, seen.Stamp});
            if (match.empty()) {
                resolving = false;
            } else {
                candidate = Join(base, match);
            }
        }
        base = candidate;
    }
    const std::string linuxPath = base.empty() ? std::string(".") : base;
    if (resolving && rememberable) RememberTranslation(key, linuxPath, std::move(searched));
    return linuxPath;
}

}  // namespace platform
