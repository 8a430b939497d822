/*
 * Holds the process's registered resources in five maps keyed by id, one for each kind, and looks
 * them up again. Registering an id a second time replaces what was there. Lookups for templates
 * and packed bitmaps return pointers into the maps, while type libraries are handed out as shared
 * pointers and so can outlive their table entry.
 */
#include "platform/framework/Resources.h"

#include <map>

#include "platform/framework/Dialog.h"
#include "platform/framework/TypeLib.h"

namespace {

struct ResourceTables {
    std::map<UINT, std::string> Strings;
    std::map<UINT, DialogTemplate> Dialogs;
    std::map<UINT, std::vector<BYTE>> Bitmaps;
    std::map<UINT, std::vector<BYTE>> Icons;
    std::map<UINT, std::shared_ptr<CTypeLib>> TypeLibs;
};

// Built on the first call, so a static initialiser in another source file can register resources
// whatever order the files are initialised in.
ResourceTables& Tables() {
    static ResourceTables tables;
    return tables;
}

// An absent or empty resource gives null before any device context is made. The context serves
// only the conversion and is deleted here, so the caller has just the bitmap to release.
HBITMAP FromPacked(const std::vector<BYTE>* dib) {
    if (dib == nullptr || dib->empty()) return nullptr;
    HDC screen = CreateCompatibleDC(HDC());
    HBITMAP bitmap = CreateDIBitmapFromPacked(screen, dib->data(), dib->size());
    if (screen) DeleteDC(screen);
    return bitmap;
}

}  // namespace

void AfxRegisterString(UINT id, std::string text) { Tables().Strings[id] = std::move(text); }

BOOL AfxLoadString(UINT id, std::string& text) {
    auto it = Tables().Strings.find(id);
    if (it == Tables().Strings.end()) return FALSE;
    text = it->second;
    return TRUE;
}

std::string AfxLoadString(UINT id) {
    std::string text;
    AfxLoadString(id, text);
    return text;
}

void AfxRegisterDialogTemplate(UINT id, const DialogTemplate& dialog) { Tables().Dialogs[id] = dialog; }

// The pointer stays good while other ids are registered, since map nodes do not move. Registering
// the same id again changes the template behind it.
const DialogTemplate* AfxFindDialogTemplate(UINT id) {
    auto it = Tables().Dialogs.find(id);
    return it != Tables().Dialogs.end() ? &it->second : nullptr;
}

void AfxRegisterBitmapResource(UINT id, std::vector<BYTE> packedDib) { Tables().Bitmaps[id] = std::move(packedDib); }
void AfxRegisterIconResource(UINT id, std::vector<BYTE> packedDib) { Tables().Icons[id] = std::move(packedDib); }

const std::vector<BYTE>* AfxFindBitmapResource(UINT id) {
    auto it = Tables().Bitmaps.find(id);
    return it != Tables().Bitmaps.end() ? &it->second : nullptr;
}

const std::vector<BYTE>* AfxFindIconResource(UINT id) {
    auto it = Tables().Icons.find(id);
    return it != Tables().Icons.end() ? &it->second : nullptr;
}

HBITMAP AfxLoadBitmapResource(UINT id) { return FromPacked(AfxFindBitmapResource(id)); }
HBITMAP AfxLoadIconBitmap(UINT id) { return FromPacked(AfxFindIconResource(id)); }

void AfxRegisterTypeLibResource(UINT id, std::shared_ptr<CTypeLib> library) {
    // The table keeps its own copy, made here: a module that registered the
    // library may be unloaded while the table (and the caches that took it
    // from there) live on, so nothing kept may refer to the module's code.
    Tables().TypeLibs[id] = library ? std::make_shared<CTypeLib>(*library) : nullptr;
}

std::shared_ptr<CTypeLib> AfxFindTypeLibResource(UINT id) {
    auto it = Tables().TypeLibs.find(id);
    return it != Tables().TypeLibs.end() ? it->second : nullptr;
}

// Walks the table in ascending resource id, so if two entries carry the same library id the lower
// one wins. Null entries, which AfxRegisterTypeLibResource can store, are passed over.
std::shared_ptr<CTypeLib> AfxFindTypeLibById(const GUID& libId) {
    for (const auto& [id, library] : Tables().TypeLibs) {
        if (library && library->LibId == libId) return library;
    }
    return nullptr;
}

// Pointers got earlier from the template, bitmap and icon lookups dangle after this.
void AfxClearResources() { Tables() = ResourceTables{}; }
