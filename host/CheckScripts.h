// The Lua halves of tessel check: the recorder that runs before the author's
// script and the rules that run after it. tessel preview reads what they leave
// in the global __tessel_check.
#pragma once

namespace host {

// Wraps host.control so that every control the script makes is seen through a
// proxy that records each definition with the script line that made it, and
// binds no event handler of the script (a stub is bound in its place, so a
// misspelt event name still fails as under run).
extern const char* const CheckRecorder;

// Reads the records, the bitmaps and the bundles, and reports each finding
// through __tessel_check_report(kind, where, text), kind "error" or "note".
// Leaves each button's strip (bytes and offset), frame count and size in its
// record for the preview.
extern const char* const CheckRules;

}  // namespace host
