// The registry: a hierarchical store of keys with named string values, kept in
// a text file ($TESSEL_REGISTRY, else ~/.local/share/tessel/registry.reg).
//
// Key paths join names with "\" ("CLSID\{...}\InprocServer32") and are found
// without regard to case, keeping the spelling they were made with. The value
// named "" is a key's default value. The file is written whole, atomically: a
// temporary file beside it is written, flushed to disk and renamed over it, so a
// write that fails at any point leaves the previous file as it was.
//
// File format (UTF-8 text):
//     TESSEL REGISTRY 1
//     [CLSID\{...}]
//     @="Strakon Control"
//     "ThreadingModel"="Apartment"
// with \" and \\ (and \n, \r, \t) escaped inside quotes. Lines starting with ";"
// or "#" are comments; they are kept, each with the section or the values that
// follow it (at the end of the file when nothing follows). A file that does not begin with the header, one written by a newer
// version ("TESSEL REGISTRY 2" and on) or one with a line that cannot be parsed
// is refused with a message naming the file and the line, and is never
// rewritten. An empty file reads as an empty registry.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class RegistryStore {
public:
    // The path of the process's registry file: the one a host set, else read
    // from the environment at each call.
    static std::string DefaultPath();
    // The file a host names in place of the environment's; "" gives it up.
    static void SetPathOverride(std::string path);

    RegistryStore() = default;
    explicit RegistryStore(std::string path) : Path(std::move(path)) {}
    const std::string& FilePath() const { return Path; }

    // Reads the file; a missing file is an empty registry (true). False with a
    // message when the file exists but cannot be read (it is not a regular file,
    // is over 64 MiB, or is refused as above).
    bool Load(std::string* error = nullptr);
    // Writes the file atomically (see above), making its folder when needed.
    bool Save(std::string* error = nullptr) const;

    // Creates the key and its parents.
    void CreateKey(const std::string& key);
    bool KeyExists(const std::string& key) const;
    // Sets a value, creating the key.
    void SetValue(const std::string& key, const std::string& name, const std::string& data);
    std::optional<std::string> GetValue(const std::string& key, const std::string& name = "") const;
    bool DeleteValue(const std::string& key, const std::string& name);
    // Removes the key with everything below it; false when it does not exist.
    bool DeleteKey(const std::string& key);
    // Direct subkeys' names, and values, in the order they were made.
    std::vector<std::string> SubKeys(const std::string& key) const;
    std::vector<std::pair<std::string, std::string>> Values(const std::string& key) const;

    std::string ToText() const;
    // Replaces the contents with the text's; false with "FILE:LINE: why" in
    // *error (the contents unchanged) when the text is refused as above.
    bool ParseText(const std::string& text, std::string* error = nullptr);

private:
    struct Key {
        std::string Name;
        std::vector<std::pair<std::string, std::string>> Values;
        std::vector<std::unique_ptr<Key>> Children;
        std::vector<std::string> LeadingComments;  // before its section
        std::vector<std::string> Comments;         // before its values (the root's: at the end)
        bool Sectioned = false;                    // had a section of its own in the file read
    };
    Key* Find(const std::string& path) const;
    Key* FindOrCreate(const std::string& path);
    static void Write(const Key& key, const std::string& path, std::string& out);

    std::string Path;
    Key Root;
};

// A seam for tests: called before each chunk of a registry or property bag
// file is written with the number of bytes written so far; returning false
// makes that write fail there, as a full disk would. Null removes it.
using FileWriteFault = std::function<bool(std::size_t bytesWrittenSoFar)>;
void SetFileWriteFaultForTest(FileWriteFault fault);

// Writes data to path atomically (temporary file, fsync, rename, fsync of the
// folder). False with a message on any failure; the old file is then untouched
// and the temporary file removed. The temporary file is PATH.tmp-PID-XXXXXX, a
// name no other write has; those left by a process killed while writing are
// removed by the next write. A path that is a symbolic link keeps the link:
// the file at its end is replaced. The new file keeps the old one's permissions.
bool WriteFileAtomically(const std::string& path, const std::string& data, std::string* error = nullptr);
