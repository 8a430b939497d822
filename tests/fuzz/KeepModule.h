// Keeps TESSEL.OCX mapped for the whole run. Hosts unload the module when its
// last control goes, and libFuzzer reads the coverage counters of every
// module it saw load: an unmapped one would crash it at the next input.
#pragma once

#include "LeakSuppressions.h"
#include <dlfcn.h>

#include <string>

#include <tessel/tessel.h>

namespace fuzz {

inline void KeepModuleLoaded() {
    static void* kept = [] {
        Dl_info info{};
        if (dladdr(reinterpret_cast<void*>(&tessel_version), &info) == 0 || info.dli_fname == nullptr)
            return static_cast<void*>(nullptr);
        std::string path = info.dli_fname;
        path = path.substr(0, path.rfind('/') + 1) + "TESSEL.OCX";
        return dlopen(path.c_str(), RTLD_NOW | RTLD_NODELETE);
    }();
    (void)kept;
}

}  // namespace fuzz
