// AddButton attribute strings and OpenForm names. The input is split at NUL
// bytes into commands: "S name" starts a form, "A name\tattrib" adds a button,
// "O name" opens a form; anything else is taken as an attribute string.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzControl.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Harness& h = fuzz::Instance();
    h.Reset();
    const fuzz::EndOfInput end;
    h.Ctrl.StartForm("Main");
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::size_t start = 0;
    int made = 0;
    while (start <= input.size() && made < 200) {
        std::size_t end = input.find('\0', start);
        if (end == std::string::npos) end = input.size();
        const std::string command = input.substr(start, end - start);
        start = end + 1;
        ++made;
        if (command.size() >= 2 && command[1] == ' ') {
            const std::string rest = command.substr(2);
            switch (command[0]) {
                case 'S': h.Ctrl.StartForm(rest); continue;
                case 'O': h.Ctrl.OpenForm(rest); continue;
                case 'A': {
                    const std::size_t tab = rest.find('\t');
                    h.Ctrl.AddButton(rest.substr(0, tab), tab == std::string::npos ? "" : rest.substr(tab + 1));
                    continue;
                }
                default: break;
            }
        }
        h.Ctrl.AddButton("b" + std::to_string(made), command);
    }
    h.Ctrl.OpenForm("Main");
    return 0;
}
