// The module's C++ face, for hosts that link it and for the tools that register
// it. Every function switches to the module's framework state for its run.
//
// In this process (the module linked in, or loaded and calling itself):
//   HRESULT RegisterServer()          the steps of DllRegisterServer: the type
//                                     library, then both classes, written to the
//                                     registry file in one atomic replacement.
//                                     S_OK, or SELFREG_E_TYPELIB / SELFREG_E_CLASS
//                                     for the step that failed; a failed step, or
//                                     a failed write (SELFREG_E_TYPELIB), leaves
//                                     the file as it was: both steps or none.
//   HRESULT UnregisterServer()        the same steps in reverse sense.
//   HRESULT GetClassObject(clsid, iid, &object)
//                                     DllGetClassObject: *object receives the
//                                     COleObjectFactory* of the class.
//   HRESULT CanUnloadNow()            S_OK while no object and no lock is alive.
//   std::shared_ptr<CTypeLib> TypeLibrary(), std::string TypeLibOdl()
//                                     the type library, and it printed as ODL.
//   void SetModulePath(path)          the file registered as the module's path
//                                     (by default the file holding this code).
//
// A module file, as a container loads it (dlopen, then its exported entry point):
//   HRESULT RegisterModuleFile(path, &message)
//   HRESULT UnregisterModuleFile(path, &message)
//                                     the entry point's status; MODULE_E_NOTLOADED
//                                     when the file cannot be loaded (it must be
//                                     a regular file: a FIFO, a directory or a
//                                     device is refused before loading) and
//                                     MODULE_E_NOENTRY when it lacks the export,
//                                     with a sentence in *message. When the steps
//                                     fail because the registry file is refused,
//                                     *message says why, naming file and line.
//
// Registration writes the registry file of RegistryStore::DefaultPath()
// ($TESSEL_REGISTRY, else ~/.local/share/tessel/registry.reg).
#pragma once

#include <memory>
#include <string>

#include "platform/framework/Guid.h"
#include "platform/framework/TypeLib.h"

namespace tessel::module {

constexpr HRESULT SELFREG_E_TYPELIB = HRESULT(0x80040200);
constexpr HRESULT SELFREG_E_CLASS = HRESULT(0x80040201);
// HRESULTs of ERROR_MOD_NOT_FOUND and ERROR_PROC_NOT_FOUND.
constexpr HRESULT MODULE_E_NOTLOADED = HRESULT(0x8007007E);
constexpr HRESULT MODULE_E_NOENTRY = HRESULT(0x8007007F);

HRESULT RegisterServer();
HRESULT UnregisterServer();
HRESULT GetClassObject(REFCLSID clsid, REFIID iid, void** object);
HRESULT CanUnloadNow();
std::shared_ptr<CTypeLib> TypeLibrary();
std::string TypeLibOdl();
void SetModulePath(const std::string& path);

HRESULT RegisterModuleFile(const std::string& path, std::string* message = nullptr);
HRESULT UnregisterModuleFile(const std::string& path, std::string* message = nullptr);

}  // namespace tessel::module
