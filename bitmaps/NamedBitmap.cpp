// Finding a bitmap by name: the bundle first, then a ".bmp" file, then a bitmap
// resource of the host's module. Names without ".bmp" are served by the picture
// strip, drawn from the host's CustomBitmap picture.
#include "bitmaps/Dib.h"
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

}  // namespace

std::string CTesselCtrl::ApplyBitmapPath(const std::string& name) const {
    // A name with a drive, or a Linux absolute path, stands on its own.
    const bool absolute = name.find(':') != std::string::npos || (!name.empty() && name[0] == '/');
    if (absolute || BitmapPath.empty()) return name;
    return BitmapPath + "\\" + name;
}

bool CTesselCtrl::NamedBitmapExists(const std::string& name) {
    if (!BitmapResource.empty()) {
        if (!BundleOpened) {
            if (OpenBundle())
                BundleOpened = TRUE;
            else
                BitmapResource.clear();
        }
        if (BundleOpened && !BitmapResource.empty() && FindBundleEntry(LastComponent(name))) return true;
    }
    if (FileExists(name)) return true;
    // The module is not asked whether it holds the resource.
    return hInstanceBitmapResource != 0;
}

HBITMAP CTesselCtrl::LoadNamedBitmap(HDC dc, const std::string& name) {
    if (!BitmapResource.empty()) {
        const HBITMAP fromBundle = BundleImage ? BundleBitmap(dc, name) : ReloadBundleBitmap(dc, name);
        if (fromBundle) return fromBundle;
    }
    if (FileExists(name)) return LoadBitmapFile(dc, name);
    const HINSTANCE module(static_cast<std::uint32_t>(hInstanceBitmapResource));
    return LoadBitmapA(module, ResourceName(name).c_str());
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
