// The C interface's pictures and the objects a host makes for its controls:
// pictures with their references, bitmaps, palettes, module folders, and the
// enumerations of a module's type library (include/tessel/tessel.h).
#include <string>
#include <vector>

#include "embed/CApi.h"

using namespace embed::capi;

extern "C" {

int tessel_load_picture(tessel_host* host, const char* path, tessel_picture** picture) {
    if (!embed::OnHostThread()) return OffThread("tessel_load_picture");
    if (picture != nullptr) *picture = nullptr;
    if (Open(host) && (path == nullptr || picture == nullptr)) return Misuse(host, "tessel_load_picture: no path or no place for the picture");
    return HostCall(host, "tessel_load_picture", [&](tessel::Host& api) {
        tessel::Picture loaded = api.LoadPicture(path);
        *picture = NewPicture(loaded);
    });
}

tessel_picture* tessel_picture_retain(tessel_picture* picture) {
    if (!embed::OnHostThread()) return OffThread("tessel_picture_retain"), nullptr;
    if (picture != nullptr) ++picture->Refs;
    return picture;
}

void tessel_picture_release(tessel_picture* picture) {
    if (!embed::OnHostThread()) return (void)OffThread("tessel_picture_release");
    if (picture != nullptr && --picture->Refs == 0) delete picture;
}

int tessel_picture_width(const tessel_picture* picture) {
    if (!embed::OnHostThread()) return OffThread("tessel_picture_width"), 0;
    return picture != nullptr ? picture->Picture.WidthPx() : 0;
}
int tessel_picture_height(const tessel_picture* picture) {
    if (!embed::OnHostThread()) return OffThread("tessel_picture_height"), 0;
    return picture != nullptr ? picture->Picture.HeightPx() : 0;
}
uint32_t tessel_picture_handle(const tessel_picture* picture) {
    if (!embed::OnHostThread()) return OffThread("tessel_picture_handle"), 0;
    return picture != nullptr ? picture->Picture.Handle() : 0;
}

int tessel_load_bitmap(tessel_host* host, const char* path, uint32_t* handle) {
    if (!embed::OnHostThread()) return OffThread("tessel_load_bitmap");
    if (handle != nullptr) *handle = 0;
    if (Open(host) && (path == nullptr || handle == nullptr)) return Misuse(host, "tessel_load_bitmap: no path or no place for the handle");
    return HostCall(host, "tessel_load_bitmap", [&](tessel::Host& api) { *handle = api.LoadBitmap(path); });
}

int tessel_delete_object(tessel_host* host, uint32_t handle) {
    if (!embed::OnHostThread()) return OffThread("tessel_delete_object");
    if (!Open(host)) return Misuse(nullptr, "tessel_delete_object: no host");
    bool deleted = false;
    const int rc = HostCall(host, "tessel_delete_object", [&](tessel::Host& api) { deleted = api.DeleteObject(handle); });
    if (rc != TESSEL_OK) return rc;
    return deleted ? TESSEL_OK : Misuse(host, "not a live object: " + std::to_string(handle));
}

int tessel_create_palette(tessel_host* host, const uint32_t* colors, int count, uint32_t* handle) {
    if (!embed::OnHostThread()) return OffThread("tessel_create_palette");
    if (handle != nullptr) *handle = 0;
    if (Open(host) && (handle == nullptr || colors == nullptr || count < 1 || count > 256))
        return Misuse(host, "a palette has 1 to 256 colours");
    return HostCall(host, "tessel_create_palette", [&](tessel::Host& api) {
        *handle = api.CreatePalette(std::vector<std::uint32_t>(colors, colors + count));
    });
}

int tessel_load_module(tessel_host* host, const char* folder, uint32_t* instance) {
    if (!embed::OnHostThread()) return OffThread("tessel_load_module");
    if (instance != nullptr) *instance = 0;
    if (Open(host) && (folder == nullptr || instance == nullptr)) return Misuse(host, "tessel_load_module: no folder or no place for the instance");
    return HostCall(host, "tessel_load_module", [&](tessel::Host& api) { *instance = api.LoadModule(folder); });
}

int tessel_enumerations(const char* module, tessel_constant_fn fn, void* user) {
    if (!embed::OnHostThread()) return OffThread("tessel_enumerations");
    if (fn == nullptr) return Misuse(nullptr, "tessel_enumerations: no callback");
    return Guard(nullptr, [&] {
        tessel::ControlOptions options;
        if (module != nullptr) options.ModulePath = module;
        const std::vector<tessel::Enumeration> enumerations = tessel::ModuleEnumerations(options);
        for (const tessel::Enumeration& e : enumerations)
            for (const auto& [name, value] : e.Constants)
                if (int rc = fn(user, e.Name.c_str(), name.c_str(), value); rc != 0)
                    return Fail(nullptr, TESSEL_ABORT, "the constant callback stopped the listing", rc);
        return TESSEL_OK;
    });
}

}  // extern "C"
