// Prints the facts of docs/reference.md from the module's type library, or
// checks a reference against them.
//
//   reference_facts                  every member's line and every constant's row
//   reference_facts --check FILE     what FILE lacks or states otherwise; status 1 then
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "tools/ReferenceFacts.h"

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode.empty()) {
        for (const auto& f : tessel::docs::MemberFacts()) std::cout << f.Line << "\n";
        std::cout << "\n| Constant | Value | Enumeration |\n|---|---|---|\n";
        for (const auto& f : tessel::docs::ConstantFacts()) std::cout << f.Line << "\n";
        return 0;
    }
    if (mode == "--check" && argc == 3) {
        std::ifstream in(argv[2], std::ios::binary);
        if (!in) {
            std::cerr << "reference_facts: cannot read " << argv[2] << "\n";
            return 2;
        }
        std::stringstream text;
        text << in.rdbuf();
        const auto problems = tessel::docs::CheckReference(text.str());
        for (const auto& p : problems) std::cerr << argv[2] << ": " << p << "\n";
        if (problems.empty()) std::cout << argv[2] << " agrees with the type library\n";
        return problems.empty() ? 0 : 1;
    }
    std::cerr << "usage: reference_facts [--check FILE]\n";
    return 2;
}
