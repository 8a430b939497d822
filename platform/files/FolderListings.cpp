#include "platform/files/FolderListings.h"

#include <dirent.h>
#include <sys/stat.h>

#include <unordered_map>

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
        const std::string name = entry->d_name;
        auto [at, inserted] = listing->FirstOfName.try_emplace(LowerAscii(name), name);
        if (!inserted && name < at->second) at->second = name;
    }
    ::closedir(dir);
    return true;
}

}  // namespace

std::string FindInFolderIgnoringCase(const std::string& directory, const std::string& component) {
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
    return match == found->second.FirstOfName.end() ? std::string() : match->second;
}

}  // namespace platform
