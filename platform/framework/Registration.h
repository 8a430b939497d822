// Self-registration: the registry keys a container needs to find a control
// class, its property page and its type library. Each call loads the registry
// (RegistryStore::DefaultPath), changes it and saves it atomically, returning
// TRUE only when the file was written (or nothing needed changing); inside a
// CRegistrationBatch the changes wait for the batch's one write instead. A
// registry file that cannot be read or is refused (see RegistryStore) is never
// written; AfxGetLastRegistrationError then says why, naming the file and line.
//
// Keys written (values are the key's default value unless named):
//   CLSID\{class}                         user type name
//   CLSID\{class}\InprocServer32          the module's path
//                                         ThreadingModel = "Apartment" with afxRegApartmentThreading
//   CLSID\{class}\ProgID                  the ProgID
//   CLSID\{class}\Control                 "" (marks a control)
//   CLSID\{class}\Insertable              "" with afxRegInsertable
//   CLSID\{class}\ToolboxBitmap32         "MODULEPATH, BITMAPID"
//   CLSID\{class}\MiscStatus              "0"; its subkey 1: the status in decimal
//   CLSID\{class}\TypeLib                 {library}
//   CLSID\{class}\Version                 "MAJOR.MINOR"
//   PROGID                                user type name;  PROGID\CLSID: {class}
//   TypeLib\{library}\M.m                 the library's help string (or name)
//   TypeLib\{library}\M.m\LCID\linux      the module's path
//   TypeLib\{library}\M.m\FLAGS           "0";  HELPDIR: the help folder
//   Interface\{iid}                       the interface's name, with
//                                         ProxyStubClsid32 and TypeLib (Version = "M.m")
#pragma once

#include <string>

#include "platform/framework/Guid.h"
#include "platform/framework/Registry.h"
#include "platform/windef.h"

// Several registration calls that change the registry file as one: while a
// batch is alive (one at a time, on one thread), the calls above change its
// registry in memory; Commit writes the file once, atomically, so a failure or
// a kill at any point leaves either the old file or the whole new one. A batch
// destroyed without Commit writes nothing.
class CRegistrationBatch {
public:
    CRegistrationBatch();  // loads the registry file
    ~CRegistrationBatch();
    CRegistrationBatch(const CRegistrationBatch&) = delete;
    CRegistrationBatch& operator=(const CRegistrationBatch&) = delete;
    // False when the file could not be read or was refused; every call then fails.
    bool Loaded() const { return IsLoaded; }
    const std::string& Error() const { return Message; }
    RegistryStore& Store() { return Registry; }
    // Ends the batch and writes the file; FALSE (the old file kept) on failure.
    BOOL Commit();

private:
    RegistryStore Registry;
    std::string Message;
    bool IsLoaded = false;
    CRegistrationBatch* Outer = nullptr;
};

// Why the last registration call (or batch) that failed to read or write the
// registry failed: a sentence naming the file (and the line of a refused one);
// "" after one that succeeded.
std::string AfxGetLastRegistrationError();

constexpr int afxRegInsertable = 0x0001;
constexpr int afxRegApartmentThreading = 0x0002;

// The path of the module file that holds the framework (the shared object a
// host loaded, or the program), unless a path was set for the instance.
std::string AfxGetModuleFileName(HINSTANCE instance);
void AfxSetModuleFileName(HINSTANCE instance, const std::string& path);

// Registers the type library found among the module's TYPELIB resources with
// this id. fileName overrides the module path; helpDir defaults to the module's folder.
BOOL AfxOleRegisterTypeLib(HINSTANCE instance, REFGUID libId, LPCSTR fileName = nullptr, LPCSTR helpDir = nullptr);
// Removes TypeLib\{library} (only version M.m, or every version for 0.0) and
// the Interface keys that name the library. TRUE also when nothing was there.
BOOL AfxOleUnregisterTypeLib(REFGUID libId, WORD major = 0, WORD minor = 0, LCID lcid = 0);
BOOL AfxOleRegisterControlClass(HINSTANCE instance, REFCLSID clsid, LPCSTR progId, UINT typeNameId,
                                UINT bitmapId, int regFlags, DWORD miscStatus, REFGUID libId,
                                WORD major, WORD minor);
BOOL AfxOleRegisterPropertyPageClass(HINSTANCE instance, REFCLSID clsid, UINT typeNameId, int regFlags = 0);
// Removes CLSID\{class} and, when progId is given, the ProgID key. TRUE also
// when they were not there.
BOOL AfxOleUnregisterClass(REFCLSID clsid, LPCSTR progId);

// Reads the class id registered for a ProgID; false when there is none.
bool AfxClsidFromProgId(const std::string& progId, GUID* clsid);
