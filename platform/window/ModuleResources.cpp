// Module instances that a host loads from a folder, and their bitmap resources:
// the folder's NAME.bmp files, found by name without regard to case.
#include <sys/stat.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/files/File.h"
#include "platform/gdi/Dib.h"
#include "platform/winuser.h"
#include "platform/wingdi.h"

namespace {

struct ModuleTable {
    std::map<std::uint32_t, std::string> Folders;
    // Instance handles are never reused, so a freed one stays unknown.
    std::uint32_t NextHandle = 0x00400001;
};

ModuleTable& Modules() {
    static ModuleTable table;
    return table;
}

bool IsDirectory(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// A bitmap file larger than the largest DIB the graphics layer accepts (2^26
// pixels of 4 bytes, with headers and colour table) cannot convert; it is
// refused before it is read.
constexpr ULONGLONG MaximumBitmapFileBytes = (ULONGLONG(1) << 28) + 4096;

}  // namespace

HINSTANCE LoadModule(LPCSTR folder) {
    if (folder == nullptr || folder[0] == '\0') return nullptr;
    const std::string path = platform::TranslatePath(folder);
    if (path.empty() || !IsDirectory(path)) return nullptr;
    ModuleTable& modules = Modules();
    if (modules.NextHandle == 0) return nullptr;
    const std::uint32_t handle = modules.NextHandle++;
    modules.Folders.emplace(handle, path);
    return HINSTANCE(handle);
}

BOOL FreeModule(HINSTANCE instance) {
    return Modules().Folders.erase(instance.Value) != 0 ? TRUE : FALSE;
}

HBITMAP LoadBitmapA(HINSTANCE instance, LPCSTR name) {
    const auto found = Modules().Folders.find(instance.Value);
    if (found == Modules().Folders.end()) return nullptr;
    // Integer resource ids are not names here, and a name is never a path.
    if (std::uintptr_t(name) < 0x10000 || name[0] == '\0' || std::strpbrk(name, "\\/") != nullptr) {
        return nullptr;
    }
    // The folder is already resolved; only the file's name is matched without
    // regard to case ("/" keeps a folder name with a backslash in it intact).
    const std::string path = platform::TranslatePath(found->second + "/" + name + ".bmp");
    CFile file;
    if (path.empty() || !file.Open(path.c_str(), CFile::modeRead | CFile::shareDenyWrite)) return nullptr;
    const ULONGLONG length = file.GetLength();
    if (length <= sizeof(BITMAPFILEHEADER) || length > MaximumBitmapFileBytes) return nullptr;
    std::vector<unsigned char> bytes(static_cast<std::size_t>(length));
    if (file.Read(bytes.data(), UINT(length)) != UINT(length)) return nullptr;
    file.Close();
    if (bytes[0] != 'B' || bytes[1] != 'M') return nullptr;

    // The file header's offset to the bits is honoured where old writers left
    // a gap after the colour table.
    std::uint32_t bitsOffset = 0;
    std::memcpy(&bitsOffset, bytes.data() + 10, sizeof bitsOffset);
    const std::size_t dibBytes =
        platform::gdi::CloseDibBitsGap(bytes.data() + sizeof(BITMAPFILEHEADER), bytes.size() - sizeof(BITMAPFILEHEADER), bitsOffset);
    const HDC display = CreateCompatibleDC(HDC());
    if (!display) return nullptr;
    const HBITMAP bitmap = CreateDIBitmapFromPacked(display, bytes.data() + sizeof(BITMAPFILEHEADER), dibBytes);
    DeleteDC(display);
    return bitmap;
}
