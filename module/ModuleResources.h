// The module's resources: the strings, the toolbox bitmap and the icon (pictures
// drawn here, in code), the About dialog and the property page as templates,
// the type library and the version block. Everything is registered with the
// framework's resource tables once, on first need.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/framework/Dialog.h"
#include "platform/windef.h"

namespace tessel::module {

// Registers the strings, the pictures and the dialog templates: plain data, safe
// to register while the module's globals are constructed.
void RegisterDataResources();
// The same when they are not registered yet.
void EnsureDataResources();
// Registers whatever of the resources, the type library included, is not
// registered yet.
void EnsureModuleResources();

// The toolbox bitmap (16 x 15, 4 bits per pixel) and the icon (32 x 32, 4 bits
// per pixel), as packed DIBs.
std::vector<BYTE> ToolboxBitmapDib();
std::vector<BYTE> IconDib();
DialogTemplate AboutDialogTemplate();
DialogTemplate PropPageDialogTemplate();

// The version block: numbers, the string table of translation 0409 04B0, the
// file's type and operating system.
struct VersionBlock {
    WORD FileVersion[4] = {1, 0, 0, 1};
    WORD ProductVersion[4] = {1, 0, 0, 1};
    std::vector<std::pair<std::string, std::string>> Strings;
    WORD Language = 0x0409;
    WORD CodePage = 0x04B0;
    DWORD FileType = 0x2;        // VFT_DLL
    DWORD FileOs = 0x4;          // VOS__WINDOWS32
    // The value of a string of the table, "" when it has none.
    std::string Value(const std::string& name) const;
};
const VersionBlock& ModuleVersionBlock();

}  // namespace tessel::module
