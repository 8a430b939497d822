// Finding a bitmap by name: the bundle first, then a ".bmp" file, then a bitmap
// resource of the host's module. Names without ".bmp" are served by the picture
// strip, drawn from the host's CustomBitmap picture.
//
// On a dense screen (a context of device scale N above 1) art drawn for it is
// taken when it is there: NAME@Nx.bmp from the same three sources, exactly N
// times the size of NAME.bmp, becomes a bitmap of NAME.bmp's logical size whose
// pixels are the dense art's. Without it, NAME.bmp is enlarged where it is drawn.
#include <cctype>

#include "bitmaps/Dib.h"
#include "platform/files/File.h"
#include "control/TesselCtrl.h"
#include "render/Blit.h"

namespace {

std::string LastComponent(const std::string& name) {
    const std::size_t slash = name.rfind('\\');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

// A module resource is named like the file without its extension; a name whose
// only '.' leads it (".bmp") is passed whole.
std::string ResourceName(const std::string& name) {
    std::string resource = LastComponent(name);
    const std::size_t dot = resource.rfind('.');
    if (dot != std::string::npos && dot > 0) resource.erase(dot);
    return resource;
}

// NAME@Nx.bmp for a name ending in ".bmp" (in any case), "" for any other.
std::string DenseName(const std::string& name, int scale) {
    constexpr std::size_t ExtensionBytes = 4;
    if (name.size() <= ExtensionBytes) return {};
    const std::size_t dot = name.size() - ExtensionBytes;
    std::string extension = name.substr(dot);
    for (char& c : extension) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (extension != ".bmp" || name[dot - 1] == '\\') return {};
    return name.substr(0, dot) + "@" + std::to_string(scale) + "x" + name.substr(dot);
}

// What an open of a bitmap file says of the name on disk. A name that opens
// is a file that exists, and one that does not open because nothing of that
// name is there is none: the open answers FileExists, and what it opened is
// read. Any other failure (a folder, a FIFO, a file that may not be read)
// leaves the question to FileExists itself.
enum class OnDisk { Opened, Absent, Unopened };

OnDisk OpenArtFile(const std::string& name, CFile& file) {
    CFileException error;
    if (file.Open(name.c_str(), CFile::modeRead | CFile::shareDenyWrite, &error)) return OnDisk::Opened;
    const bool absent = error.m_cause == CFileException::fileNotFound || error.m_cause == CFileException::badPath;
    return absent ? OnDisk::Absent : OnDisk::Unopened;
}

// The dense art of that name from the first source that holds it; a source
// without the name is not asked, so a missing dense file reports nothing.
HBITMAP LoadDenseArt(CTesselCtrl& ctrl, HDC dc, const std::string& dense) {
    if (!ctrl.BitmapResource.empty() && ctrl.BundleOpened && ctrl.FindBundleEntry(LastComponent(dense))) {
        const HBITMAP fromBundle = ctrl.BundleImage ? ctrl.BundleBitmap(dc, dense) : ctrl.ReloadBundleBitmap(dc, dense);
        if (fromBundle) return fromBundle;
    }
    CFile file;
    const OnDisk disk = OpenArtFile(dense, file);
    if (disk == OnDisk::Opened) return ctrl.LoadBitmapFile(dc, file);
    if (disk == OnDisk::Unopened && FileExists(dense)) return ctrl.LoadBitmapFile(dc, dense);
    if (ctrl.hInstanceBitmapResource == 0) return nullptr;
    const HINSTANCE module(static_cast<std::uint32_t>(ctrl.hInstanceBitmapResource));
    return LoadBitmapA(module, ResourceName(dense).c_str());
}

bool SizeOf(HBITMAP bitmap, BITMAP* info) { return GetObject(bitmap, sizeof *info, info) == int(sizeof *info); }

}  // namespace

std::string CTesselCtrl::ApplyBitmapPath(const std::string& name) const {
    // A name with a drive, or a Linux absolute path, stands on its own.
    const bool absolute = name.find(':') != std::string::npos || (!name.empty() && name[0] == '/');
    if (absolute || BitmapPath.empty()) return name;
    return BitmapPath + "\\" + name;
}

bool CTesselCtrl::NamedBitmapExists(const std::string& name, CFile* opened) {
    if (opened != nullptr) opened->Close();
    if (!BitmapResource.empty()) {
        if (!BundleOpened) {
            if (OpenBundle())
                BundleOpened = TRUE;
            else
                BitmapResource.clear();
        }
        if (BundleOpened && !BitmapResource.empty() && FindBundleEntry(LastComponent(name))) return true;
    }
    const OnDisk disk = opened != nullptr ? OpenArtFile(name, *opened) : OnDisk::Unopened;
    if (disk == OnDisk::Opened || (disk == OnDisk::Unopened && FileExists(name))) return true;
    // The module is not asked whether it holds the resource.
    return hInstanceBitmapResource != 0;
}

HBITMAP CTesselCtrl::LoadNamedBitmap(HDC dc, const std::string& name, CFile* opened) {
    const std::uint64_t boxesBefore = ErrorBoxesOpened;
    HBITMAP art;
    if (!BitmapResource.empty()) art = BundleImage ? BundleBitmap(dc, name) : ReloadBundleBitmap(dc, name);
    // The file the existence check opened is read, unless the bundle's
    // reading opened an error's box, during which the host may have changed
    // what is on disk: the name is then opened afresh.
    if (opened != nullptr && ErrorBoxesOpened != boxesBefore) opened->Close();
    if (!art) {
        CFile own;
        CFile& file = opened != nullptr && opened->IsOpen() ? *opened : own;
        const OnDisk disk = &file == opened ? OnDisk::Opened : OpenArtFile(name, own);
        if (disk == OnDisk::Opened) {
            art = LoadBitmapFile(dc, file);
        } else if (disk == OnDisk::Unopened && FileExists(name)) {
            art = LoadBitmapFile(dc, name);
        } else {
            const HINSTANCE module(static_cast<std::uint32_t>(hInstanceBitmapResource));
            art = LoadBitmapA(module, ResourceName(name).c_str());
        }
    }
    const int scale = GetDeviceScale(dc);
    const std::string dense = scale > 1 && art ? DenseName(name, scale) : std::string();
    if (dense.empty()) return art;
    // Only art of exactly scale x the size stands in for the 1 x art; anything
    // else is left alone and the 1 x art is enlarged.
    const HBITMAP denseArt = LoadDenseArt(*this, dc, dense);
    BITMAP plain, fine;
    if (denseArt && SizeOf(art, &plain) && SizeOf(denseArt, &fine) && fine.bmWidth == plain.bmWidth * scale &&
        fine.bmHeight == plain.bmHeight * scale && SetBitmapDeviceScale(denseArt, scale)) {
        DeleteObject(art);
        return denseArt;
    }
    if (denseArt) DeleteObject(denseArt);
    return art;
}

HBITMAP CTesselCtrl::PictureStrip(int widthPx, int heightPx) {
    HDC windowDc = GetDC();
    // The back colour, with the picture scaled over the whole strip; an empty
    // picture draws nothing.
    const HBITMAP strip = render::SolidBitmap(windowDc, TranslateColor(GetBackColor()), widthPx, heightPx);
    if (strip) {
        HDC memoryDc = CreateCompatibleDC(windowDc);
        const HGDIOBJ previous = SelectObject(memoryDc, strip);
        const RECT all{0, 0, widthPx, heightPx};
        const RECT noBounds{0, 0, 0, 0};
        CustomBitmap.Render(memoryDc, all, noBounds);
        SelectObject(memoryDc, previous);
        DeleteDC(memoryDc);
    }
    ReleaseDC(windowDc);
    return strip;
}
