// Finds and loads the desktop library when a desktop host is made: beside this
// library (a build's bin/) or in its tessel/ folder (an installed lib/tessel/).
#include <dlfcn.h>

#include <filesystem>
#include <system_error>

#include "embed/desktop/DesktopHost.h"

namespace embed::desktop {

namespace {

std::filesystem::path LibraryFolder() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&LoadDesktop), &info) == 0 || info.dli_fname == nullptr) return {};
    std::error_code ec;
    return std::filesystem::canonical(info.dli_fname, ec).parent_path();
}

// The entry point, or null with the reason; the library stays loaded for the
// rest of the process (SDL is not made to be unloaded).
StartDesktopFunction FindEntryPoint(std::string* why) {
    static StartDesktopFunction entry = nullptr;
    if (entry != nullptr) return entry;
    const std::filesystem::path here = LibraryFolder();
    std::string tried;
    for (const std::filesystem::path& candidate : {here / DesktopLibraryName, here / "tessel" / DesktopLibraryName}) {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(candidate, ec)) {
            tried += (tried.empty() ? "" : ", ") + candidate.string();
            continue;
        }
        void* library = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) {
            const char* error = dlerror();
            *why = "the desktop library cannot be loaded: " + std::string(error != nullptr ? error : candidate.string());
            return nullptr;
        }
        entry = reinterpret_cast<StartDesktopFunction>(dlsym(library, StartDesktopSymbol));
        if (entry == nullptr) *why = candidate.string() + " has no desktop entry point";
        return entry;
    }
    *why = "no desktop library (looked for " + tried + ")";
    return nullptr;
}

}  // namespace

std::unique_ptr<DesktopHost> LoadDesktop(const DesktopSettings& settings, DesktopSite* site, std::string* why) {
    const StartDesktopFunction start = FindEntryPoint(why);
    if (start == nullptr) return nullptr;
    return std::unique_ptr<DesktopHost>(start(&settings, site, why));
}

}  // namespace embed::desktop
