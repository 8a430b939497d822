// One finding of tessel check: what it is, where the script holds it, and the
// sentence that says it.
#pragma once

#include <string>

namespace host {

// Errors: the control reads the script otherwise than its author meant.
// Warnings: what the script asked for was done otherwise under check, or a
// trap a correct toolbar may still fall into. Notes: fine in a correct
// toolbar, worth a look. Only errors fail a check, unless --strict.
enum class FindingKind { Error, Warning, Note };

struct CheckFinding {
    FindingKind Kind = FindingKind::Error;
    std::string Where;  // "file:line", the file as the script was named
    std::string Text;   // one sentence
};

}  // namespace host
