/*
 * Keeps a tree of named keys with string values in memory and stores it as a text file of
 * sections, with comments kept. Load reads the file and ParseText builds the tree from it; ToText
 * and Write turn the tree back into text, which Save passes to WriteFileAtomically. Paths are
 * backslash-separated and matched without regard to case, and both lookups, Find and FindOrCreate,
 * walk the tree from Root one part at a time. WriteFileAtomically also serves other callers: it
 * writes a temporary file beside the target and renames it over the target, so a failed write
 * leaves the old content.
 */
#include "platform/framework/Registry.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <pwd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/files/File.h"
#include "platform/framework/Text.h"

namespace {

// Test hook called with the count of bytes written so far; when it returns false the write fails
// as if the disk had. An empty hook is ignored.
FileWriteFault WriteFault;

std::vector<std::string> SplitPath(const std::string& path) {
    std::vector<std::string> parts;
    std::string current;
    for (char c : path) {
        if (c == '\\') {
            if (!current.empty()) parts.push_back(std::move(current));
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty()) parts.push_back(std::move(current));
    return parts;
}

// Line breaks are escaped because ParseText works line by line; a raw newline in a value would
// split it. Unquote is the inverse.
std::string Quote(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default: out += c;
        }
    }
    return out + "\"";
}

// Reads a quoted string at text[pos]; pos ends after the closing quote.
bool Unquote(const std::string& text, std::size_t& pos, std::string* out) {
    if (pos >= text.size() || text[pos] != '"') return false;
    out->clear();
    for (++pos; pos < text.size(); ++pos) {
        char c = text[pos];
        if (c == '"') {
            ++pos;
            return true;
        }
        if (c == '\\') {
            if (++pos >= text.size()) return false;
            switch (text[pos]) {
            case 'n': *out += '\n'; break;
            case 'r': *out += '\r'; break;
            case 't': *out += '\t'; break;
            // Any other escaped character stands for itself, which covers \" and \\.
            default: *out += text[pos];
            }
        } else {
            *out += c;
        }
    }
    return false;
}

constexpr const char* Header = "TESSEL REGISTRY 1";
constexpr const char* HeaderPrefix = "TESSEL REGISTRY ";
// Far more than any registry of controls; a larger file is not read.
constexpr std::uint64_t MaxRegistryBytes = std::uint64_t(64) << 20;

}  // namespace

namespace {

std::string& PathOverride() {
    static std::string path;
    return path;
}

}  // namespace

void RegistryStore::SetPathOverride(std::string path) { PathOverride() = std::move(path); }

// An override wins over the environment variable, and that over the home folder; an empty setting
// counts as unset. Without HOME the user database is asked, and failing that the path starts at
// the working directory.
std::string RegistryStore::DefaultPath() {
    if (!PathOverride().empty()) return PathOverride();
    const char* env = std::getenv("TESSEL_REGISTRY");
    if (env != nullptr && *env != '\0') return env;
    const char* home = std::getenv("HOME");
    if (home == nullptr || *home == '\0') {
        const passwd* pw = getpwuid(getuid());
        home = pw != nullptr && pw->pw_dir != nullptr ? pw->pw_dir : ".";
    }
    std::string base(home);
    return base + "/.local/share/tessel/registry.reg";
}

// An empty path returns the root, which DeleteKey relies on for top-level keys. The result points
// into the tree and is invalid once the key is deleted.
RegistryStore::Key* RegistryStore::Find(const std::string& path) const {
    const Key* key = &Root;
    for (const std::string& part : SplitPath(path)) {
        const Key* next = nullptr;
        for (const auto& child : key->Children) {
            if (EqualsIgnoreCase(child->Name, part)) {
                next = child.get();
                break;
            }
        }
        if (next == nullptr) return nullptr;
        key = next;
    }
    return const_cast<Key*>(key);
}

RegistryStore::Key* RegistryStore::FindOrCreate(const std::string& path) {
    Key* key = &Root;
    for (const std::string& part : SplitPath(path)) {
        Key* next = nullptr;
        for (const auto& child : key->Children) {
            if (EqualsIgnoreCase(child->Name, part)) {
                next = child.get();
                break;
            }
        }
        if (next == nullptr) {
            // Children are held by pointer, so growing the vector does not move existing keys and
            // pointers to them stay valid.
            key->Children.push_back(std::make_unique<Key>());
            next = key->Children.back().get();
            next->Name = part;
        }
        key = next;
    }
    return key;
}

void RegistryStore::CreateKey(const std::string& key) { FindOrCreate(key); }

bool RegistryStore::KeyExists(const std::string& key) const { return !SplitPath(key).empty() && Find(key) != nullptr; }

void RegistryStore::SetValue(const std::string& key, const std::string& name, const std::string& data) {
    Key* k = FindOrCreate(key);
    for (auto& [n, d] : k->Values) {
        if (EqualsIgnoreCase(n, name)) {
            d = data;
            return;
        }
    }
    k->Values.emplace_back(name, data);
}

std::optional<std::string> RegistryStore::GetValue(const std::string& key, const std::string& name) const {
    const Key* k = Find(key);
    if (k == nullptr) return std::nullopt;
    for (const auto& [n, d] : k->Values) {
        if (EqualsIgnoreCase(n, name)) return d;
    }
    return std::nullopt;
}

bool RegistryStore::DeleteValue(const std::string& key, const std::string& name) {
    Key* k = Find(key);
    if (k == nullptr) return false;
    for (auto it = k->Values.begin(); it != k->Values.end(); ++it) {
        if (EqualsIgnoreCase(it->first, name)) {
            k->Values.erase(it);
            return true;
        }
    }
    return false;
}

bool RegistryStore::DeleteKey(const std::string& key) {
    std::vector<std::string> parts = SplitPath(key);
    if (parts.empty()) return false;
    std::string last = parts.back();
    parts.pop_back();
    std::string parentPath;
    for (const auto& p : parts) parentPath += p + "\\";
    Key* parent = Find(parentPath);
    if (parent == nullptr) return false;
    for (auto it = parent->Children.begin(); it != parent->Children.end(); ++it) {
        if (EqualsIgnoreCase((*it)->Name, last)) {
            // The key owns its children, so the whole subtree goes with it. A parent left without
            // children stays, and Write then gives it a section as a leaf.
            parent->Children.erase(it);
            return true;
        }
    }
    return false;
}

std::vector<std::string> RegistryStore::SubKeys(const std::string& key) const {
    std::vector<std::string> names;
    if (const Key* k = Find(key)) {
        for (const auto& child : k->Children) names.push_back(child->Name);
    }
    return names;
}

std::vector<std::pair<std::string, std::string>> RegistryStore::Values(const std::string& key) const {
    if (const Key* k = Find(key)) return k->Values;
    return {};
}

void RegistryStore::Write(const Key& key, const std::string& path, std::string& out) {
    // Keys with values, and leaves (a key's presence can be its meaning, as
    // CLSID\{...}\Control is), get a section; inner keys are implied by their children.
    if (!path.empty() && (!key.Values.empty() || key.Children.empty() || key.Sectioned || !key.Comments.empty() ||
                          !key.LeadingComments.empty())) {
        out += "\n";
        for (const std::string& c : key.LeadingComments) out += c + "\n";
        // Comments of a section whose values are gone stand before it.
        if (key.Values.empty())
            for (const std::string& c : key.Comments) out += c + "\n";
        out += "[" + path + "]\n";
        if (!key.Values.empty())
            for (const std::string& c : key.Comments) out += c + "\n";
        for (const auto& [name, data] : key.Values) {
            out += (name.empty() ? std::string("@") : Quote(name)) + "=" + Quote(data) + "\n";
        }
    }
    for (const auto& child : key.Children) {
        Write(*child, path.empty() ? child->Name : path + "\\" + child->Name, out);
    }
}

std::string RegistryStore::ToText() const {
    std::string out = Header;
    out += "\n";
    Write(Root, "", out);
    for (const std::string& c : Root.Comments) out += c + "\n";
    return out;
}

bool RegistryStore::ParseText(const std::string& text, std::string* error) {
    // After the swap this holds the old tree, so refuse can restore it; on success it is freed
    // with the function's locals.
    Key parsed;
    Key* current = nullptr;
    std::vector<std::string> pendingComments;
    // FindOrCreate works on Root: the text is parsed into it and put back on failure.
    std::swap(Root, parsed);
    auto refuse = [&](std::size_t lineNumber, const std::string& why) {
        std::swap(Root, parsed);
        if (error != nullptr) {
            *error = (Path.empty() ? std::string("registry") : Path) + ":" + std::to_string(lineNumber) + ": " + why;
        }
        return false;
    };
    std::size_t start = 0;
    std::size_t lineNumber = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        // Trailing blanks and carriage returns are dropped next; a value cannot lose any of its
        // own, because its closing quote comes after them.
        std::string line = text.substr(start, end - start);
        start = end + 1;
        ++lineNumber;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        if (lineNumber == 1) {
            if (line == Header) continue;
            if (line.rfind(HeaderPrefix, 0) == 0) {
                const std::string version = line.substr(std::strlen(HeaderPrefix));
                const bool number = !version.empty() && version.find_first_not_of("0123456789") == std::string::npos;
                if (number) return refuse(lineNumber, "written by a newer version (" + line + "); this one reads " + Header);
            }
            return refuse(lineNumber, "not a registry file (it does not begin with \"" + std::string(Header) + "\")");
        }
        if (line.empty()) continue;
        if (line[0] == ';' || line[0] == '#') {
            // Comments stay: with the section that follows them, or with the
            // section's values when values follow, or at the end of the file.
            pendingComments.push_back(line);
            continue;
        }
        // A line that opens with [ but does not end with ] falls through and is refused below, as
        // no value line can start that way.
        if (line.front() == '[' && line.back() == ']') {
            const std::string path = line.substr(1, line.size() - 2);
            if (SplitPath(path).empty()) return refuse(lineNumber, "a section without a key name");
            current = FindOrCreate(path);
            // Marks that the file gave this key its own section, so Write keeps the section even
            // for an inner key without values.
            current->Sectioned = true;
            for (std::string& c : pendingComments) current->LeadingComments.push_back(std::move(c));
            pendingComments.clear();
            continue;
        }
        if (current == nullptr) return refuse(lineNumber, "a value outside any section");
        std::size_t pos = 0;
        std::string name;
        if (line[0] == '@') {
            // The name stays empty, which is how the tree holds a key's default value.
            pos = 1;
        } else if (!Unquote(line, pos, &name)) {
            return refuse(lineNumber, "a value name that is not a closed quoted string");
        }
        if (pos >= line.size() || line[pos] != '=') return refuse(lineNumber, "no \"=\" after the value name");
        ++pos;
        std::string data;
        if (!Unquote(line, pos, &data)) return refuse(lineNumber, "a value that is not a closed quoted string");
        if (pos != line.size()) return refuse(lineNumber, "text after the value");
        for (std::string& c : pendingComments) current->Comments.push_back(std::move(c));
        pendingComments.clear();
        bool replaced = false;
        for (auto& [n, d] : current->Values) {
            if (EqualsIgnoreCase(n, name)) {
                d = data;
                replaced = true;
            }
        }
        if (!replaced) current->Values.emplace_back(name, data);
    }
    // An empty file holds nothing that a write could lose, and reads as empty.
    Root.Comments = std::move(pendingComments);  // after the last section
    return true;
}

bool RegistryStore::Load(std::string* error) {
    // Fixed now, so a later Save goes to the file that was loaded even if the environment changes
    // in between.
    if (Path.empty()) Path = DefaultPath();
    struct stat info {};
    // Only a missing file counts as empty. Other errors go on to the read below; treating them as
    // empty would let the next Save replace a registry that was never read.
    if (::stat(Path.c_str(), &info) != 0 && errno == ENOENT) {
        // No registry yet (a symbolic link to a missing file included): an empty one.
        Root = Key{};
        return true;
    }
    std::string text;
    std::string why;
    if (!platform::ReadRegularFile(Path, &text, &why, MaxRegistryBytes)) {
        if (error != nullptr) *error = "cannot read the registry: " + why;
        return false;
    }
    return ParseText(text, error);
}

bool RegistryStore::Save(std::string* error) const {
    // Without a Load there may be no path yet; Save is const and cannot keep one, so it works out
    // the default each time.
    return WriteFileAtomically(Path.empty() ? DefaultPath() : Path, ToText(), error);
}

void SetFileWriteFaultForTest(FileWriteFault fault) { WriteFault = std::move(fault); }

namespace {

// The file a write replaces: path itself, or the end of the chain of symbolic
// links it starts, so that the link stays and its target gets the new text.
bool FollowLinks(const std::string& path, std::string* target) {
    namespace fs = std::filesystem;
    fs::path current(path);
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code ec;
        const fs::file_status status = fs::symlink_status(current, ec);
        // A missing file ends the chain as well, so a link whose target does not exist yet gets
        // that target created.
        if (ec || !fs::is_symlink(status)) {
            *target = current.string();
            return true;
        }
        fs::path next = fs::read_symlink(current, ec);
        if (ec) return false;
        // A relative link counts from the folder that holds it: /a/reg pointing to b/r leads to
        // /a/b/r.
        current = next.is_absolute() ? next : current.parent_path() / next;
    }
    return false;  // a loop
}

constexpr const char* TempMark = ".tmp-";

// Removes the temporary files of earlier writes of target whose process is
// gone (killed in the middle of a write); a live writer's file is left alone.
void RemoveStaleTemporaries(const std::string& folder, const std::string& base) {
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return;
    const std::string prefix = base + TempMark;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.rfind(prefix, 0) != 0) continue;
        const std::string rest = name.substr(prefix.size());
        const std::size_t dash = rest.find('-');
        if (dash == std::string::npos || dash == 0) continue;
        // The part before the dash must be digits only: 123-abcdef passes with pid 123, 12x-abcdef
        // does not, since its first non-digit is not the dash.
        if (rest.find_first_not_of("0123456789") != dash) continue;
        const long pid = std::strtol(rest.substr(0, dash).c_str(), nullptr, 10);
        // kill treats zero and negative numbers as process groups, so they must not reach it. A
        // file with this process's own id may belong to a write still under way.
        if (pid <= 0 || pid == long(::getpid())) continue;
        // Signal 0 only tests for the process. ESRCH alone proves it gone; EPERM means it runs
        // under another user, so the file stays.
        if (::kill(pid_t(pid), 0) != 0 && errno == ESRCH) ::unlink((folder + "/" + name).c_str());
    }
    ::closedir(dir);
}

}  // namespace

bool WriteFileAtomically(const std::string& path, const std::string& data, std::string* error) {
    auto fail = [&](const std::string& what) {
        if (error != nullptr) *error = what + ": " + path;
        return false;
    };
    namespace fs = std::filesystem;
    std::string resolved;
    if (!FollowLinks(path, &resolved)) return fail("too many levels of symbolic links in");
    fs::path target(resolved);
    std::error_code ec;
    fs::path folder = target.parent_path();
    if (!folder.empty()) {
        fs::create_directories(folder, ec);
        if (ec) return fail("cannot make the folder of");
    }
    const std::string dir = folder.empty() ? std::string(".") : folder.string();
    const std::string base = target.filename().string();
    RemoveStaleTemporaries(dir, base);
    // A name no other write can have: the process id, then random letters.
    std::string temp = dir + "/" + base + TempMark + std::to_string(getpid()) + "-XXXXXX";
    // The temporary file lies in the target's folder because rename is atomic only within one file
    // system. mkostemp fills in the letters of temp, which later steps use as the name.
    int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return fail("cannot create a temporary file for");
    // The new file keeps the old one's permissions; a new one is readable by all.
    struct stat old {};
    ::fchmod(fd, ::stat(resolved.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644);
    std::size_t written = 0;
    constexpr std::size_t Chunk = 4096;
    bool ok = true;
    while (ok && written < data.size()) {
        // Asked before each chunk and once more at the end: with full writes, 5000 bytes give
        // calls at 0, 4096 and 5000.
        if (WriteFault && !WriteFault(written)) {
            ok = false;
            break;
        }
        std::size_t n = std::min(Chunk, data.size() - written);
        // write can take fewer bytes than asked; the loop goes on from the count it returned.
        ssize_t r = ::write(fd, data.data() + written, n);
        if (r < 0) {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        written += std::size_t(r);
    }
    if (ok && WriteFault && !WriteFault(written)) ok = false;
    // The data must reach the disk before the rename, or a power loss could leave the new name on
    // an incomplete file.
    if (ok && ::fsync(fd) != 0) ok = false;
    // Closed even after an error, to free the descriptor; an error from close can report a late
    // write failure.
    if (::close(fd) != 0) ok = false;
    if (!ok) {
        ::unlink(temp.c_str());
        return fail("cannot write");
    }
    if (::rename(temp.c_str(), resolved.c_str()) != 0) {
        ::unlink(temp.c_str());
        return fail("cannot replace");
    }
    // Syncs the folder so the rename itself survives a power loss. The new file is already in
    // place, so a failure here is not reported.
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}
