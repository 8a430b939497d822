// The entries of folders, for resolving names without regard to case: each
// folder is read once and its listing kept while its stamp stays, so that a
// name resolved again costs one status query of the folder, not a read of it.
#pragma once

#include <string>

namespace platform {

// The entry of directory ("" for the current one) whose name equals component
// without regard to case (A to Z only), the first one in byte order; "" when
// there is none or the folder cannot be read. Always what the folder holds now.
std::string FindInFolderIgnoringCase(const std::string& directory, const std::string& component);

}  // namespace platform
