#include "platform/files/FolderListings.h"

#include <dirent.h>
#include <sys/stat.h>

#include <unordered_map>
#include <unordered_set>

#include "platform/files/FileStamp.h"

namespace platform {
namespace {

// Lower-casing changes only A to Z: bytes of the Windows-1252 upper half stay.
std::string LowerAscii(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return text;
}

struct Listing {
    FileStamp Stamp;
    std::int64_t ReadAtNs = 0;
    // Each lower-cased name, with the first entry in byte order that lowers to it.
    std::unordered_map<std::string, std::string> FirstOfName;
    // The entries that are not first of their lower-cased name.
    std::unordered_set<std::string> Exact;
};

// Folders looked into, by the name they were asked for. Kept small: a host
// reads its art from a few folders.
constexpr std::size_t MaxListings = 64;
std::unordered_map<std::string, Listing>& Listings() {
    static std::unordered_map<std::string, Listing> listings;
    return listings;
}

bool ReadListing(const std::string& path, Listing* listing) {
    DIR* dir = ::opendir(path.c_str());
    if (dir == nullptr) return false;
    while (const dirent* entry = ::readdir(dir)) {
        std::string name = entry->d_name;
        auto [at, inserted] = listing->FirstOfName.try_emplace(LowerAscii(name), name);
        if (inserted) continue;
        if (name < at->second) std::swap(at->second, name);
        listing->Exact.insert(std::move(name));
    }
    ::closedir(dir);
    return true;
}

}  // namespace

std::string FindInFolderIgnoringCase(const std::string& directory, const std::string& component, FolderSeen* seen) {
    const std::string path = directory.empty() ? "." : directory;
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return {};
    const FileStamp stamp = StampOf(info);
    auto& listings = Listings();
    auto found = listings.find(path);
    // A listing whose stamp has not settled may miss entries made since within
    // the same tick of the file system's clock: the folder is read again.
    if (found == listings.end() || found->second.Stamp != stamp || !StampSettled(stamp, found->second.ReadAtNs)) {
        Listing fresh;
        fresh.Stamp = stamp;  // taken before the read, so a change during it shows next time
        fresh.ReadAtNs = FileClockNowNs();
        if (!ReadListing(path, &fresh)) return {};
        if (found == listings.end() && listings.size() >= MaxListings) listings.clear();
        found = listings.insert_or_assign(path, std::move(fresh)).first;
    }
    const auto match = found->second.FirstOfName.find(LowerAscii(component));
    const std::string name = match == found->second.FirstOfName.end() ? std::string() : match->second;
    if (seen != nullptr) {
        seen->Stamp = stamp;
        seen->Settled = StampSettled(stamp, found->second.ReadAtNs);
        // The first match is the exact spelling only when no entry before it
        // lowers alike; any other entry of that spelling is not in the table.
        seen->HoldsExactName = name == component || found->second.Exact.count(component) != 0;
    }
    return name;
}

namespace {

struct Translation {
    std::string LinuxPath;
    std::vector<SearchedFolder> Folders;
};

constexpr std::size_t MaxTranslations = 512;
std::unordered_map<std::string, Translation>& Translations() {
    static std::unordered_map<std::string, Translation> translations;
    return translations;
}

}  // namespace

void RememberTranslation(const std::string& key, const std::string& linuxPath, std::vector<SearchedFolder> folders) {
    auto& translations = Translations();
    if (translations.size() >= MaxTranslations) translations.clear();
    translations.insert_or_assign(key, Translation{linuxPath, std::move(folders)});
}

std::optional<std::string> KnownTranslation(const std::string& key, struct stat* info) {
    auto& translations = Translations();
    const auto found = translations.find(key);
    if (found == translations.end()) return std::nullopt;
    bool valid = info == nullptr || ::stat(found->second.LinuxPath.c_str(), info) == 0;
    for (const SearchedFolder& folder : found->second.Folders) {
        if (!valid) break;
        struct stat folderInfo {};
        valid = ::stat(folder.Path.c_str(), &folderInfo) == 0 && StampOf(folderInfo) == folder.Stamp;
    }
    if (!valid) {
        translations.erase(found);
        return std::nullopt;
    }
    return found->second.LinuxPath;
}

void ForgetFolderListings() {
    std::unordered_map<std::string, Listing>().swap(Listings());
    std::unordered_map<std::string, Translation>().swap(Translations());
}

}  // namespace platform
