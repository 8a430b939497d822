// Type libraries: the description of a module's automation surface (its
// enumerations, dispatch interfaces, event interfaces and classes, with names,
// ids, types and help strings), printable as ODL text, and the per-library
// cache that controls answer GetTypeLibCache with.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/framework/Dispatch.h"
#include "platform/framework/Guid.h"

struct TypeLibEnumConstant {
    std::string Name;
    LONG Value = 0;
};

struct TypeLibEnum {
    std::string Name;
    GUID Uuid;  // may be null: printed without a uuid attribute
    std::string HelpString;
    std::vector<TypeLibEnumConstant> Constants;
};

struct TypeLibMember {
    DISPID Id = 0;
    std::string Name;
    bool IsProperty = false;
    bool ReadOnly = false;
    AutoType Type = AutoType::Void;  // a property's type or a method's result
    std::string TypeName;            // an enumeration's name, else ""
    std::vector<ParamInfo> Params;
    std::string HelpString;
    bool Bindable = false;
    bool RequestEdit = false;
};

struct TypeLibInterface {
    GUID Iid;
    std::string Name;
    std::string HelpString;
    bool Hidden = false;
    std::vector<TypeLibMember> Members;  // properties and methods, in id order of declaration

    const TypeLibMember* FindByName(std::string_view name) const;  // ignores case
};

struct TypeLibCoClass {
    GUID Clsid;
    std::string Name;
    std::string HelpString;
    bool Control = false;
    std::string DefaultInterface;  // a dispinterface's name
    std::string DefaultSource;     // an event interface's name
};

// Interfaces described from a class's tables: every dispatch entry becomes a
// property or method, every event a method of the event interface.
TypeLibInterface DispInterfaceFromMap(const DispatchMap& map, const GUID& iid, std::string name,
                                      std::string help, bool hidden);
TypeLibInterface EventInterfaceFromMap(const EventMap& map, const GUID& iid, std::string name, std::string help);

class CTypeLib {
public:
    GUID LibId;
    std::string Name;
    WORD MajorVersion = 1;
    WORD MinorVersion = 0;
    LCID Lcid = 0;
    std::string HelpString;
    std::vector<TypeLibEnum> Enums;
    std::vector<TypeLibInterface> DispInterfaces;
    std::vector<TypeLibInterface> EventInterfaces;
    std::vector<TypeLibCoClass> CoClasses;

    const TypeLibEnum* FindEnum(std::string_view name) const;
    // The value of an enumeration constant of any enumeration (ignoring case).
    bool FindConstant(std::string_view name, LONG* value) const;
    const TypeLibInterface* FindInterface(const GUID& iid) const;  // either kind
    // The library as ODL source text.
    std::string ToOdl() const;
};

// The cache a control's GetTypeLibCache answers with: one per library id, for
// the process's lifetime.
class CTypeLibCache {
public:
    explicit CTypeLibCache(const GUID& id) : LibId(id) {}
    const GUID& GetLibId() const { return LibId; }
    // The cached library; on the first call it is loaded with LoadRegTypeLib,
    // falling back to the module's TYPELIB resource of the same id.
    std::shared_ptr<CTypeLib> GetTypeLib(LCID lcid = 0);
    void SetTypeLib(std::shared_ptr<CTypeLib> library) { Library = std::move(library); }
    void Lock() { ++Locks; }
    void Unlock() { if (Locks > 0) --Locks; }
    int LockCount() const { return Locks; }

private:
    GUID LibId;
    std::shared_ptr<CTypeLib> Library;
    int Locks = 0;
};

CTypeLibCache* AfxGetTypeLibCache(const GUID* libId);

constexpr HRESULT TYPE_E_LIBNOTREGISTERED = HRESULT(0x8002801D);
constexpr HRESULT TYPE_E_CANTLOADLIBRARY = HRESULT(0x80029C4A);

// Loads a registered type library: the registry must hold TypeLib\{id}\M.m (any
// version when major and minor are 0) and the library is then taken from the
// type library resources of the module (Resources.h) whose LibId matches.
// TYPE_E_LIBNOTREGISTERED when the registry has no entry, TYPE_E_CANTLOADLIBRARY
// when no module in the process holds the library.
HRESULT LoadRegTypeLib(const GUID& libId, WORD major, WORD minor, LCID lcid, std::shared_ptr<CTypeLib>* library);
