// What LeakSanitizer is told to pass over in the fuzz targets: fontconfig
// loses a few hundred bytes for good while it parses its configuration, once
// a process, the first time a font is matched (inside FcInitLoadConfigAndFonts,
// under libexpat). That is fontconfig's, not ours; every other leak counts.
// Include it in exactly one file of each target.
#pragma once

extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
