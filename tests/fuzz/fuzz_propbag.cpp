// A property bag's text, parsed and loaded into the control, then saved and
// loaded again: the second save must give the same text as the first.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzControl.h"
#include "platform/framework/PropExchange.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Harness& h = fuzz::Instance();
    h.Reset();
    const fuzz::EndOfInput end;
    const std::string text(reinterpret_cast<const char*>(data), size);
    CPropertyBag bag = CPropertyBag::Parse(text);
    h.Ctrl.LoadFromPropertyBag(bag);
    CPropertyBag saved;
    h.Ctrl.SaveToPropertyBag(saved);
    const std::string first = saved.ToText();
    CPropertyBag again = CPropertyBag::Parse(first);
    h.Ctrl.LoadFromPropertyBag(again);
    CPropertyBag savedAgain;
    h.Ctrl.SaveToPropertyBag(savedAgain);
    if (savedAgain.ToText() != first) std::abort();
    h.Ctrl.InitNew();
    return 0;
}
