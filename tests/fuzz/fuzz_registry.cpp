// The registry file's text: refused, or parsed; what parses writes out a text
// that parses again to the same text.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/framework/Registry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    RegistryStore store("fuzz.reg");
    std::string error;
    if (!store.ParseText(text, &error)) {
        if (error.find("fuzz.reg:") != 0) std::abort();
        return 0;
    }
    const std::string written = store.ToText();
    RegistryStore again("fuzz.reg");
    if (!again.ParseText(written, &error)) std::abort();
    if (again.ToText() != written) {
        std::fprintf(stderr, "first:\n%s\nagain:\n%s\n", written.c_str(), again.ToText().c_str());
        std::abort();
    }
    return 0;
}
