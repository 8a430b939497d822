/*
 * Writes, removes and looks up the registry keys that describe control classes, property pages and
 * type libraries. The register and unregister functions gather what they need first, then hand a
 * change to UpdateStore, which applies it to the open batch's store, or else loads the registry,
 * applies the change and saves it. A batch puts itself in OpenBatch on construction and leaves it
 * on Commit or destruction, so the same functions work with or without one. The open batch, the
 * last error text and the module paths are shared by the whole process and take no lock.
 */
#include "platform/framework/Registration.h"

#include <dlfcn.h>

#include <cstdio>

#include <filesystem>
#include <map>

#include "platform/framework/Registry.h"
#include "platform/framework/Resources.h"
#include "platform/framework/TypeLib.h"

namespace {

std::map<std::uint32_t, std::string>& ModulePaths() {
    static std::map<std::uint32_t, std::string> paths;
    return paths;
}

std::string ClsidKey(REFCLSID clsid) { return "CLSID\\" + clsid.ToString(); }

std::string VersionText(WORD major, WORD minor) { return std::to_string(major) + "." + std::to_string(minor); }

std::string HexLcid(LCID lcid) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%x", unsigned(lcid));
    return buffer;
}

// Returned by reference, so that constructing and ending a batch can assign the pointer; null
// means no batch is open.
CRegistrationBatch*& OpenBatch() {
    static CRegistrationBatch* batch = nullptr;
    return batch;
}

std::string& LastError() {
    static std::string message;
    return message;
}

// One change to the registry: made in the open batch, else load, change and
// save atomically. A registry that cannot be read or is refused is not written.
template <class Change>
BOOL UpdateStore(Change change) {
    // Inside a batch, TRUE means only that the change was made in memory; the file is written by
    // Commit. A batch that failed to load has already put its reason in LastError.
    if (CRegistrationBatch* batch = OpenBatch()) {
        if (!batch->Loaded()) return FALSE;
        change(batch->Store());
        return TRUE;
    }
    RegistryStore store(RegistryStore::DefaultPath());
    std::string error;
    if (!store.Load(&error)) {
        LastError() = error;
        return FALSE;
    }
    change(store);
    if (!store.Save(&error)) {
        LastError() = error;
        return FALSE;
    }
    LastError().clear();
    return TRUE;
}

}  // namespace

CRegistrationBatch::CRegistrationBatch() : Registry(RegistryStore::DefaultPath()) {
    IsLoaded = Registry.Load(&Message);
    if (!IsLoaded) LastError() = Message;
    // Outer remembers the batch that was open before, so the destructor and Commit can put it
    // back.
    Outer = OpenBatch();
    OpenBatch() = this;
}

CRegistrationBatch::~CRegistrationBatch() { OpenBatch() = Outer; }

BOOL CRegistrationBatch::Commit() {
    // The batch closes before the save, so whatever Save returns, later calls no longer change
    // this store.
    if (OpenBatch() == this) OpenBatch() = Outer;
    if (!IsLoaded) return FALSE;
    if (!Registry.Save(&Message)) {
        LastError() = Message;
        return FALSE;
    }
    LastError().clear();
    return TRUE;
}

std::string AfxGetLastRegistrationError() { return LastError(); }

std::string AfxGetModuleFileName(HINSTANCE instance) {
    auto it = ModulePaths().find(instance.Value);
    if (it != ModulePaths().end()) return it->second;
    // The file that holds this code: the shared object when the framework is
    // linked into a module, else the program.
    Dl_info info{};
    // dladdr maps the address of this function to the loaded file that contains it. The reported
    // name can be relative to the working directory, hence the conversion to an absolute path; if
    // nothing is found the result is empty.
    if (dladdr(reinterpret_cast<void*>(&AfxGetModuleFileName), &info) != 0 && info.dli_fname != nullptr) {
        std::error_code ec;
        std::filesystem::path path = std::filesystem::absolute(info.dli_fname, ec);
        if (!ec) return path.string();
        return info.dli_fname;
    }
    return {};
}

void AfxSetModuleFileName(HINSTANCE instance, const std::string& path) { ModulePaths()[instance.Value] = path; }

BOOL AfxOleRegisterTypeLib(HINSTANCE instance, REFGUID libId, LPCSTR fileName, LPCSTR helpDir) {
    std::shared_ptr<CTypeLib> library = AfxFindTypeLibById(libId);
    // An unknown library fails before the registry is touched and sets no error text here.
    if (!library) return FALSE;
    const std::string path = fileName != nullptr ? std::string(fileName) : AfxGetModuleFileName(instance);
    const std::string help = helpDir != nullptr ? std::string(helpDir) : std::filesystem::path(path).parent_path().string();
    return UpdateStore([&](RegistryStore& store) {
        const std::string key = "TypeLib\\" + libId.ToString() + "\\" + VersionText(library->MajorVersion, library->MinorVersion);
        store.SetValue(key, "", library->HelpString.empty() ? library->Name : library->HelpString);
        // For LCID 0x409 and version 1.0 the path is stored under TypeLib\{library}\1.0\409\linux:
        // the LCID is hexadecimal without prefix or padding.
        store.SetValue(key + "\\" + HexLcid(library->Lcid) + "\\linux", "", path);
        store.SetValue(key + "\\FLAGS", "", "0");
        store.SetValue(key + "\\HELPDIR", "", help);
        auto addInterfaces = [&](const std::vector<TypeLibInterface>& list) {
            for (const TypeLibInterface& itf : list) {
                const std::string ikey = "Interface\\" + itf.Iid.ToString();
                store.SetValue(ikey, "", itf.Name);
                store.SetValue(ikey + "\\ProxyStubClsid32", "", CLSID_PSDispatch.ToString());
                store.SetValue(ikey + "\\TypeLib", "", libId.ToString());
                store.SetValue(ikey + "\\TypeLib", "Version", VersionText(library->MajorVersion, library->MinorVersion));
            }
        };
        addInterfaces(library->DispInterfaces);
        addInterfaces(library->EventInterfaces);
    });
}

BOOL AfxOleUnregisterTypeLib(REFGUID libId, WORD major, WORD minor, LCID) {
    return UpdateStore([&](RegistryStore& store) {
        const std::string libKey = "TypeLib\\" + libId.ToString();
        if (major == 0 && minor == 0) {
            store.DeleteKey(libKey);
        } else {
            store.DeleteKey(libKey + "\\" + VersionText(major, minor));
            // Removing the last version would leave an empty library key, and the store still
            // writes a childless key as a section, so it is removed here.
            if (store.SubKeys(libKey).empty()) store.DeleteKey(libKey);
        }
        // SubKeys returns a copy of the names, so keys can be deleted during the loop.
        for (const std::string& iid : store.SubKeys("Interface")) {
            const std::string ikey = "Interface\\" + iid;
            auto lib = store.GetValue(ikey + "\\TypeLib");
            // The ids are compared as parsed GUIDs, not as text; a value that does not parse is an
            // empty optional and matches nothing.
            if (lib && GUID::Parse(*lib) == std::optional<GUID>(libId)) store.DeleteKey(ikey);
        }
        if (store.KeyExists("Interface") && store.SubKeys("Interface").empty()) store.DeleteKey("Interface");
    });
}

BOOL AfxOleRegisterControlClass(HINSTANCE instance, REFCLSID clsid, LPCSTR progId, UINT typeNameId, UINT bitmapId,
                                int regFlags, DWORD miscStatus, REFGUID libId, WORD major, WORD minor) {
    std::string typeName;
    // Loaded before UpdateStore, so a missing type name changes no key.
    if (!AfxLoadString(typeNameId, typeName)) return FALSE;
    const std::string path = AfxGetModuleFileName(instance);
    return UpdateStore([&](RegistryStore& store) {
        const std::string key = ClsidKey(clsid);
        store.SetValue(key, "", typeName);
        store.SetValue(key + "\\InprocServer32", "", path);
        if ((regFlags & afxRegApartmentThreading) != 0) store.SetValue(key + "\\InprocServer32", "ThreadingModel", "Apartment");
        if (progId != nullptr && *progId != '\0') {
            store.SetValue(key + "\\ProgID", "", progId);
            store.SetValue(progId, "", typeName);
            store.SetValue(std::string(progId) + "\\CLSID", "", clsid.ToString());
        }
        store.SetValue(key + "\\Control", "", "");
        if ((regFlags & afxRegInsertable) != 0) {
            store.SetValue(key + "\\Insertable", "", "");
            if (progId != nullptr && *progId != '\0') store.SetValue(std::string(progId) + "\\Insertable", "", "");
        }
        store.SetValue(key + "\\ToolboxBitmap32", "", path + ", " + std::to_string(bitmapId));
        store.SetValue(key + "\\MiscStatus", "", "0");
        store.SetValue(key + "\\MiscStatus\\1", "", std::to_string(miscStatus));
        store.SetValue(key + "\\TypeLib", "", libId.ToString());
        store.SetValue(key + "\\Version", "", VersionText(major, minor));
    });
}

BOOL AfxOleRegisterPropertyPageClass(HINSTANCE instance, REFCLSID clsid, UINT typeNameId, int regFlags) {
    std::string typeName;
    if (!AfxLoadString(typeNameId, typeName)) return FALSE;
    const std::string path = AfxGetModuleFileName(instance);
    return UpdateStore([&](RegistryStore& store) {
        const std::string key = ClsidKey(clsid);
        store.SetValue(key, "", typeName);
        store.SetValue(key + "\\InprocServer32", "", path);
        if ((regFlags & afxRegApartmentThreading) != 0) store.SetValue(key + "\\InprocServer32", "ThreadingModel", "Apartment");
    });
}

BOOL AfxOleUnregisterClass(REFCLSID clsid, LPCSTR progId) {
    return UpdateStore([&](RegistryStore& store) {
        // DeleteKey takes the whole subtree, so InprocServer32, ProgID and the other subkeys go
        // with the class key.
        store.DeleteKey(ClsidKey(clsid));
        if (progId != nullptr && *progId != '\0') store.DeleteKey(progId);
    });
}

bool AfxClsidFromProgId(const std::string& progId, GUID* clsid) {
    // Cleared first so a caller can tell the failures apart: an unreadable registry leaves a
    // message, an unregistered ProgID or malformed class id leaves none.
    LastError().clear();
    // This reads the file even while a batch is open, so changes the batch has not committed are
    // not seen.
    RegistryStore store(RegistryStore::DefaultPath());
    std::string error;
    if (!store.Load(&error)) {
        LastError() = error;
        return false;
    }
    auto value = store.GetValue(progId + "\\CLSID");
    if (!value) return false;
    auto parsed = GUID::Parse(*value);
    if (!parsed) return false;
    if (clsid != nullptr) *clsid = *parsed;
    return true;
}
