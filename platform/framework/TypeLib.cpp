/*
 * Describes a control's automation interfaces as data, prints them as ODL text and finds a library
 * by its id. The two FromMap functions turn dispatch and event maps into interface descriptions,
 * which a CTypeLib holds beside its enums and coclasses and ToOdl writes out. Finding a library
 * goes from the per-id cache to LoadRegTypeLib, which checks the registry file, and then to the
 * resource table, where the library itself is kept.
 */
#include "platform/framework/TypeLib.h"

#include <cstdio>

#include "platform/framework/Registry.h"
#include "platform/framework/Resources.h"

namespace {

// Drops the enclosing braces, since uuid() in ODL takes the id without them.
std::string Bare(const GUID& g) {
    std::string s = g.ToString();
    return s.substr(1, s.size() - 2);
}

// A quote or backslash in the text would end or alter the ODL literal, so each gets a backslash
// before it: C:\a is written "C:\\a".
std::string Quoted(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// A type name given explicitly wins over the general ODL word for the type.
std::string TypeText(AutoType type, const std::string& typeName) {
    return typeName.empty() ? std::string(OdlTypeName(type)) : typeName;
}

std::string IdText(DISPID id) {
    switch (id) {
    case DISPID_BACKCOLOR: return "DISPID_BACKCOLOR";
    case DISPID_FORECOLOR: return "DISPID_FORECOLOR";
    case DISPID_HWND: return "DISPID_HWND";
    case DISPID_ABOUTBOX: return "DISPID_ABOUTBOX";
    default: return std::to_string(id);
    }
}

// The id is written unconditionally and first, so each later attribute can begin with its own
// comma, as in [id(3), readonly, bindable].
std::string Attributes(const TypeLibMember& m) {
    std::string a = "[id(" + IdText(m.Id) + ")";
    if (m.ReadOnly) a += ", readonly";
    if (m.Bindable) a += ", bindable";
    if (m.RequestEdit) a += ", requestedit";
    if (!m.HelpString.empty()) a += ", helpstring(" + Quoted(m.HelpString) + ")";
    return a + "]";
}

// Goes through the members twice because a dispinterface lists its properties and methods in
// separate sections. Within each section the members keep their order in the list.
void WriteInterface(std::string& out, const TypeLibInterface& itf) {
    out += "    [ uuid(" + Bare(itf.Iid) + ")";
    if (!itf.HelpString.empty()) out += ",\n      helpstring(" + Quoted(itf.HelpString) + ")";
    if (itf.Hidden) out += ", hidden";
    out += " ]\n    dispinterface " + itf.Name + "\n    {\n        properties:\n";
    for (const TypeLibMember& m : itf.Members) {
        if (!m.IsProperty) continue;
        out += "            " + Attributes(m) + " " + TypeText(m.Type, m.TypeName) + " " + m.Name + ";\n";
    }
    out += "\n        methods:\n";
    for (const TypeLibMember& m : itf.Members) {
        if (m.IsProperty) continue;
        out += "            " + Attributes(m) + " " + TypeText(m.Type, m.TypeName) + " " + m.Name + "(";
        for (std::size_t i = 0; i < m.Params.size(); ++i) {
            if (i > 0) out += ", ";
            out += TypeText(m.Params[i].Type, m.Params[i].TypeName) + " " + m.Params[i].Name;
        }
        out += ");\n";
    }
    out += "    };\n\n";
}

}  // namespace

// Returns the first match as a pointer into Members, good only until that list changes.
const TypeLibMember* TypeLibInterface::FindByName(std::string_view name) const {
    for (const TypeLibMember& m : Members) {
        if (EqualsIgnoreCase(m.Name, name)) return &m;
    }
    return nullptr;
}

TypeLibInterface DispInterfaceFromMap(const DispatchMap& map, const GUID& iid, std::string name, std::string help,
                                      bool hidden) {
    TypeLibInterface itf;
    itf.Iid = iid;
    itf.Name = std::move(name);
    itf.HelpString = std::move(help);
    itf.Hidden = hidden;
    for (const DispEntry& e : map.Entries()) {
        TypeLibMember m;
        m.Id = e.Id;
        m.Name = e.Name;
        // Every kind except Method counts as a property, so a read-only property sets both this
        // flag and ReadOnly.
        m.IsProperty = e.Kind != DispKind::Method;
        m.ReadOnly = e.Kind == DispKind::ReadOnlyProperty;
        m.Type = e.Type;
        m.TypeName = e.TypeName;
        m.Params = e.Params;
        m.HelpString = e.HelpString;
        m.Bindable = e.Bindable;
        m.RequestEdit = e.RequestEdit;
        itf.Members.push_back(std::move(m));
    }
    return itf;
}

TypeLibInterface EventInterfaceFromMap(const EventMap& map, const GUID& iid, std::string name, std::string help) {
    TypeLibInterface itf;
    itf.Iid = iid;
    itf.Name = std::move(name);
    itf.HelpString = std::move(help);
    for (const EventEntry& e : map.Entries()) {
        TypeLibMember m;
        m.Id = e.Id;
        m.Name = e.Name;
        // Events return nothing. The flags that concern properties are left at the member's
        // defaults.
        m.Type = AutoType::Void;
        m.Params = e.Params;
        m.HelpString = e.HelpString;
        itf.Members.push_back(std::move(m));
    }
    return itf;
}

const TypeLibEnum* CTypeLib::FindEnum(std::string_view name) const {
    for (const TypeLibEnum& e : Enums) {
        if (EqualsIgnoreCase(e.Name, name)) return &e;
    }
    return nullptr;
}

// Searches across all the enums in order, so a constant name used in two of them resolves to the
// earlier one. A null value pointer just asks whether the name exists, and *value is left alone
// when it does not.
bool CTypeLib::FindConstant(std::string_view name, LONG* value) const {
    for (const TypeLibEnum& e : Enums) {
        for (const TypeLibEnumConstant& c : e.Constants) {
            if (EqualsIgnoreCase(c.Name, name)) {
                if (value != nullptr) *value = c.Value;
                return true;
            }
        }
    }
    return false;
}

const TypeLibInterface* CTypeLib::FindInterface(const GUID& iid) const {
    // Loops over the lists' addresses so that neither list is copied. Dispatch interfaces are
    // searched before event interfaces.
    for (const auto* list : {&DispInterfaces, &EventInterfaces}) {
        for (const TypeLibInterface& itf : *list) {
            if (itf.Iid == iid) return &itf;
        }
    }
    return nullptr;
}

// Enums come first and coclasses last, so that names are declared above the lines that refer to
// them: members may use enum types, and coclasses name their interfaces.
std::string CTypeLib::ToOdl() const {
    std::string out;
    out += "[ uuid(" + Bare(LibId) + "), version(" + std::to_string(MajorVersion) + "." + std::to_string(MinorVersion) + ")";
    // A zero locale is left out; 0x409 is written as 0x0409. The buffer has room for all eight hex
    // digits of a 32-bit value.
    if (Lcid != 0) {
        char lcid[16];
        std::snprintf(lcid, sizeof lcid, "0x%04x", unsigned(Lcid));
        out += ", lcid(" + std::string(lcid) + ")";
    }
    if (!HelpString.empty()) out += ",\n  helpstring(" + Quoted(HelpString) + ")";
    out += ", control ]\nlibrary " + Name + "\n{\n";
    out += "    importlib(STDOLE_TLB);\n    importlib(STDTYPE_TLB);\n\n";
    for (const TypeLibEnum& e : Enums) {
        out += "    typedef ";
        if (!e.Uuid.IsNull()) out += "[ uuid(" + Bare(e.Uuid) + ") ] ";
        out += "enum {\n";
        for (std::size_t i = 0; i < e.Constants.size(); ++i) {
            out += "        " + e.Constants[i].Name + " = " + std::to_string(e.Constants[i].Value);
            // Constants are separated by commas, with none after the last.
            out += i + 1 < e.Constants.size() ? ",\n" : "\n";
        }
        out += "    } " + e.Name + ";\n\n";
    }
    for (const TypeLibInterface& itf : DispInterfaces) WriteInterface(out, itf);
    for (const TypeLibInterface& itf : EventInterfaces) WriteInterface(out, itf);
    for (const TypeLibCoClass& c : CoClasses) {
        out += "    [ uuid(" + Bare(c.Clsid) + ")";
        if (!c.HelpString.empty()) out += ",\n      helpstring(" + Quoted(c.HelpString) + ")";
        if (c.Control) out += ", control";
        out += " ]\n    coclass " + c.Name + "\n    {\n";
        // A coclass without a default interface or event source simply lacks that line.
        if (!c.DefaultInterface.empty()) out += "        [default] dispinterface " + c.DefaultInterface + ";\n";
        if (!c.DefaultSource.empty()) out += "        [default, source] dispinterface " + c.DefaultSource + ";\n";
        out += "    };\n\n";
    }
    out += "};\n";
    return out;
}

// Once a library is found it is kept and returned whatever lcid later calls pass. A failed search
// leaves Library null, so the next call searches again and can find a library registered in the
// meantime.
std::shared_ptr<CTypeLib> CTypeLibCache::GetTypeLib(LCID lcid) {
    if (Library) return Library;
    std::shared_ptr<CTypeLib> loaded;
    // A library missing from the registry file can still be served from the resource table.
    if (FAILED(LoadRegTypeLib(LibId, 0, 0, lcid, &loaded)) || !loaded) loaded = AfxFindTypeLibById(LibId);
    Library = loaded;
    return Library;
}

// Keeps one cache per library id until the program ends. The caches are held through unique_ptr,
// so the pointers returned stay good when the vector grows and moves its elements.
CTypeLibCache* AfxGetTypeLibCache(const GUID* libId) {
    static std::vector<std::unique_ptr<CTypeLibCache>> caches;
    if (libId == nullptr) return nullptr;
    for (const auto& cache : caches) {
        if (cache->GetLibId() == *libId) return cache.get();
    }
    caches.push_back(std::make_unique<CTypeLibCache>(*libId));
    return caches.back().get();
}

// The registry only decides whether the library counts as registered; the object comes from the
// resource table. The two failures differ: no entry, or an unreadable registry file, gives
// TYPE_E_LIBNOTREGISTERED, while an entry with no matching resource gives TYPE_E_CANTLOADLIBRARY.
// After the null check *library is cleared, so the caller sees null on each later failure. The
// locale is ignored.
HRESULT LoadRegTypeLib(const GUID& libId, WORD major, WORD minor, LCID, std::shared_ptr<CTypeLib>* library) {
    if (library == nullptr) return E_POINTER;
    *library = nullptr;
    // The file is read afresh on each call, so changes saved by another process are seen.
    RegistryStore store(RegistryStore::DefaultPath());
    if (!store.Load()) return TYPE_E_LIBNOTREGISTERED;
    const std::string key = "TypeLib\\" + libId.ToString();
    // Version 0.0 accepts any version, so one subkey under the library's key is enough. Otherwise
    // the exact version must be there: major 1 and minor 2 look for the subkey "1.2".
    const bool registered = major == 0 && minor == 0
                                ? !store.SubKeys(key).empty()
                                : store.KeyExists(key + "\\" + std::to_string(major) + "." + std::to_string(minor));
    if (!registered) return TYPE_E_LIBNOTREGISTERED;
    std::shared_ptr<CTypeLib> found = AfxFindTypeLibById(libId);
    if (!found) return TYPE_E_CANTLOADLIBRARY;
    *library = std::move(found);
    return S_OK;
}
