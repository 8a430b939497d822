// The entries of folders, for resolving names without regard to case: each
// folder is read once and its listing kept while its stamp stays, so that a
// name resolved again costs one status query of the folder, not a read of it.
// And the names so resolved: a whole name is known again while the path it
// resolved to exists and every folder that was searched keeps its stamp.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/files/FileStamp.h"

namespace platform {

// What a search saw of its folder.
struct FolderSeen {
    FileStamp Stamp;
    bool Settled = false;         // the stamp vouches for the listing from now on
    bool HoldsExactName = false;  // an entry of the component's own spelling is there
};

// The entry of directory ("" for the current one) whose name equals component
// without regard to case (A to Z only), the first one in byte order; "" when
// there is none or the folder cannot be read. Always what the folder holds now.
std::string FindInFolderIgnoringCase(const std::string& directory, const std::string& component,
                                     FolderSeen* seen = nullptr);

// A translated name, remembered with the folders searched on the way.
struct SearchedFolder {
    std::string Path;
    FileStamp Stamp;
};
void RememberTranslation(const std::string& key, const std::string& linuxPath, std::vector<SearchedFolder> folders);
// The remembered translation of key, if the path it gave exists and each
// searched folder keeps its stamp; one status query for each of them.
// The status of the path is left in *info; with info null the path itself is
// not queried (the caller opens it, which tells whether it exists).
std::optional<std::string> KnownTranslation(const std::string& key, struct stat* info);

// Drops every listing and translation kept, giving their memory back: for a
// process that is done with one set of folders before it turns to the next
// (a fuzz target between its inputs). Later look-ups read the folders again.
void ForgetFolderListings();

}  // namespace platform
