#include "platform/framework/Registry.h"

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/framework/Text.h"

namespace {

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
            default: *out += text[pos];
            }
        } else {
            *out += c;
        }
    }
    return false;
}

constexpr const char* Header = "TESSEL REGISTRY 1";

}  // namespace

std::string RegistryStore::DefaultPath() {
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
    if (!path.empty() && (!key.Values.empty() || key.Children.empty())) {
        out += "\n[" + path + "]\n";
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
    return out;
}

bool RegistryStore::ParseText(const std::string& text) {
    Root = Key{};
    Key* current = nullptr;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        if (line.empty() || line == Header || line[0] == ';' || line[0] == '#') continue;
        if (line.front() == '[' && line.back() == ']') {
            std::string path = line.substr(1, line.size() - 2);
            current = SplitPath(path).empty() ? nullptr : FindOrCreate(path);
            continue;
        }
        if (current == nullptr) continue;
        std::size_t pos = 0;
        std::string name;
        if (line[0] == '@') {
            pos = 1;
        } else if (!Unquote(line, pos, &name)) {
            continue;
        }
        if (pos >= line.size() || line[pos] != '=') continue;
        ++pos;
        std::string data;
        if (!Unquote(line, pos, &data)) continue;
        bool replaced = false;
        for (auto& [n, d] : current->Values) {
            if (EqualsIgnoreCase(n, name)) {
                d = data;
                replaced = true;
            }
        }
        if (!replaced) current->Values.emplace_back(name, data);
    }
    return true;
}

bool RegistryStore::Load(std::string* error) {
    if (Path.empty()) Path = DefaultPath();
    std::error_code ec;
    if (!std::filesystem::exists(Path, ec)) {
        Root = Key{};
        return true;
    }
    std::ifstream in(Path, std::ios::binary);
    if (!in) {
        if (error != nullptr) *error = "cannot read the registry " + Path;
        return false;
    }
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        if (error != nullptr) *error = "cannot read the registry " + Path;
        return false;
    }
    return ParseText(text);
}

bool RegistryStore::Save(std::string* error) const {
    return WriteFileAtomically(Path.empty() ? DefaultPath() : Path, ToText(), error);
}

void SetFileWriteFaultForTest(FileWriteFault fault) { WriteFault = std::move(fault); }

bool WriteFileAtomically(const std::string& path, const std::string& data, std::string* error) {
    auto fail = [&](const std::string& what) {
        if (error != nullptr) *error = what + ": " + path;
        return false;
    };
    namespace fs = std::filesystem;
    fs::path target(path);
    std::error_code ec;
    fs::path folder = target.parent_path();
    if (!folder.empty()) {
        fs::create_directories(folder, ec);
        if (ec) return fail("cannot make the folder of");
    }
    static std::atomic<unsigned> counter{0};
    std::string temp = path + ".tmp-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return fail("cannot create a temporary file for");
    std::size_t written = 0;
    constexpr std::size_t Chunk = 4096;
    bool ok = true;
    while (ok && written < data.size()) {
        if (WriteFault && !WriteFault(written)) {
            ok = false;
            break;
        }
        std::size_t n = std::min(Chunk, data.size() - written);
        ssize_t r = ::write(fd, data.data() + written, n);
        if (r < 0) {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        written += std::size_t(r);
    }
    if (ok && WriteFault && !WriteFault(written)) ok = false;
    if (ok && ::fsync(fd) != 0) ok = false;
    if (::close(fd) != 0) ok = false;
    if (!ok) {
        ::unlink(temp.c_str());
        return fail("cannot write");
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        ::unlink(temp.c_str());
        return fail("cannot replace");
    }
    std::string dir = folder.empty() ? std::string(".") : folder.string();
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}
