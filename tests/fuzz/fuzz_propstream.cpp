// The control's property stream: any bytes load without harm, and what a load
// saves loads again to the same stream.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "FuzzControl.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Harness& h = fuzz::Instance();
    h.Reset();
    const fuzz::EndOfInput end;
    const std::vector<BYTE> bytes(data, data + size);
    if (h.Ctrl.LoadFromStream(bytes)) {
        const std::vector<BYTE> saved = h.Ctrl.SaveToStream();
        if (!h.Ctrl.LoadFromStream(saved)) std::abort();
        if (h.Ctrl.SaveToStream() != saved) std::abort();
    }
    h.Ctrl.InitNew();
    return 0;
}
