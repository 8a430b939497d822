// The module as containers use it: registered into a temporary registry file,
// found by its ProgID, loaded with dlopen, asked for its class factory, its
// objects created, used and released, and unregistered again. Beside that, its
// type library against the control's surface and its resources.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <signal.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>

#include "control/ClassIds.h"
#include "control/Dispatch.h"
#include "control/TesselCtrl.h"
#include "control/TesselIds.h"
#include "module/ModuleResources.h"
#include "module/PropPage.h"
#include "module/Registration.h"
#include "platform/framework/Module.h"
#include "platform/framework/Registration.h"
#include "platform/framework/Registry.h"
#include "platform/framework/Resources.h"
#include "tests/support/ControlFixture.h"

#ifndef TESSEL_OCX_PATH
// A build may define another path. The default joins adjacent string literals, so
// TESSEL_BINARY_DIR must itself be a quoted literal.
#define TESSEL_OCX_PATH TESSEL_BINARY_DIR "/bin/TESSEL.OCX"
#endif

namespace {

using tessel::module::SELFREG_E_CLASS;
using tessel::module::SELFREG_E_TYPELIB;

// A fresh registry file in a temporary folder, named by $TESSEL_REGISTRY for the test.
class RegistryTest : public ::testing::Test {
protected:
    // An ASSERT that fails here keeps the test body from running, so no test goes on without its
    // own registry file.
    void SetUp() override {
        // mkdtemp writes the chosen name over the X characters, so this must be a writable array,
        // and Dir is copied from it after the call.
        char pattern[] = "/tmp/tessel-module-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        Dir = pattern;
        const char* old = ::getenv("TESSEL_REGISTRY");
        // Copied before UseRegistry runs, because setenv may invalidate the pointer that getenv
        // returned.
        if (old != nullptr) Saved = old;
        UseRegistry(Dir + "/registry.reg");
    }
    void TearDown() override {
        // Takes out a write fault that a test left behind when an ASSERT ended it early; otherwise
        // the writes of later tests in this process would fail too.
        SetFileWriteFaultForTest(nullptr);
        if (Saved) {
            ::setenv("TESSEL_REGISTRY", Saved->c_str(), 1);
        } else {
            ::unsetenv("TESSEL_REGISTRY");
        }
        // The overload with an error code does not throw when the folder cannot be removed, so
        // cleaning up cannot end the test program.
        std::error_code ignored;
        std::filesystem::remove_all(Dir, ignored);
    }
    // Changes the member and the environment variable together: Registry() reads the file through
    // the member, while the code under test finds it through the variable. A module loaded into
    // this process sees the same environment.
    void UseRegistry(const std::string& path) {
        RegistryPath = path;
        ::setenv("TESSEL_REGISTRY", path.c_str(), 1);
    }
    // Reads the file afresh at each call, so the result is a snapshot: a store taken before a
    // registration does not show it. The check is an EXPECT because a gtest ASSERT cannot be used
    // in a function that returns a value.
    RegistryStore Registry() const {
        RegistryStore store(RegistryPath);
        EXPECT_TRUE(store.Load());
        return store;
    }
    static std::string ClsidKey(const GUID& clsid) { return "CLSID\\" + clsid.ToString(); }

    std::string Dir;
    std::string RegistryPath;
    // Stays empty when the variable was not set before the test; TearDown then unsets it again,
    // which is not the same as setting it to an empty string.
    std::optional<std::string> Saved;
};

// A shared object opened with dlopen and closed at the end of the scope.
class Loaded {
public:
    // RTLD_NOW resolves the undefined functions at once, so a missing one shows as a null Handle
    // here and not as a crash at a later call. RTLD_LOCAL keeps the module's symbols from being
    // used to resolve those of other libraries loaded later.
    explicit Loaded(const std::string& path) : Handle(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {}
    // After dlclose the module's code may be unmapped, so objects it created and pointers got from
    // Entry must no longer be in use. Tests declare the Loaded object first in its block, which
    // makes it the last to be destroyed.
    ~Loaded() {
        if (Handle != nullptr) dlclose(Handle);
    }
    // A copy would close the same handle a second time.
    Loaded(const Loaded&) = delete;
    Loaded& operator=(const Loaded&) = delete;
    template <class F>
    F* Entry(const char* name) const {
        // The caller supplies the function type and nothing checks it against the real one. A
        // missing name gives null. Handle must be tested first, because glibc takes a null handle
        // as a request to search the whole program.
        return reinterpret_cast<F*>(dlsym(Handle, name));
    }
    void* Handle;
};

using StatusEntry = HRESULT();
using ClassObjectEntry = HRESULT(REFCLSID, REFIID, void**);

// ---- The loaded module ---------------------------------------------------------

class OcxTest : public RegistryTest {};

TEST_F(OcxTest, ExportsExactlyTheFourEntryPoints) {
    Loaded module(TESSEL_OCX_PATH);
    ASSERT_NE(module.Handle, nullptr) << dlerror();
    // Entry<void> gives a plain address, which is enough to see whether the name is exported;
    // nothing is called through it.
    for (const char* name : {"DllRegisterServer", "DllUnregisterServer", "DllGetClassObject", "DllCanUnloadNow"})
        EXPECT_NE(module.Entry<void>(name), nullptr) << name;
    // The module keeps its own code to itself.
    EXPECT_EQ(module.Entry<void>("AfxDllGetClassObject"), nullptr);
}

TEST_F(OcxTest, RegisterFindLoadCreateUseReleaseUnregister) {
    // The registry is expected to hold the resolved path, so links and relative parts are taken
    // out before comparing.
    const std::string modulePath = std::filesystem::canonical(TESSEL_OCX_PATH).string();
    {
        // The module is closed at the end of this block, so the lookup that follows has to work
        // from what was written to the registry file.
        Loaded module(TESSEL_OCX_PATH);
        ASSERT_NE(module.Handle, nullptr) << dlerror();
        EXPECT_EQ(module.Entry<StatusEntry>("DllRegisterServer")(), S_OK);
    }

    // Found through the registry, as a container finds it.
    GUID clsid;
    // Fatal on failure, because the keys checked below are built from this class id.
    ASSERT_TRUE(AfxClsidFromProgId("TESSEL.TesselCtrl.1", &clsid));
    EXPECT_EQ(clsid, CLSID_Tessel);
    // Taken after registration and used for the checks up to the unregistration; the state after
    // that needs a new snapshot.
    const RegistryStore store = Registry();
    const std::string key = ClsidKey(clsid);
    EXPECT_EQ(store.GetValue(key), "Strakon Control");
    EXPECT_EQ(store.GetValue(key + "\\InprocServer32"), modulePath);
    // COM treats a server without this value as one for the main single-threaded apartment, so its
    // absence is checked as firmly as the values that are present.
    EXPECT_FALSE(store.GetValue(key + "\\InprocServer32", "ThreadingModel"));
    EXPECT_EQ(store.GetValue(key + "\\ProgID"), "TESSEL.TesselCtrl.1");
    EXPECT_TRUE(store.KeyExists(key + "\\Control"));
    EXPECT_FALSE(store.KeyExists(key + "\\Insertable"));
    // The number after the comma is the resource id of the toolbox bitmap within the module, the
    // same id 1 that the resource test loads.
    EXPECT_EQ(store.GetValue(key + "\\ToolboxBitmap32"), modulePath + ", 1");
    // The status is stored as decimal text: 0x30191 is written as "197009". GetMiscStatus of the
    // created control must give the same number further down.
    EXPECT_EQ(store.GetValue(key + "\\MiscStatus\\1"), std::to_string(0x30191));
    EXPECT_EQ(store.GetValue(key + "\\TypeLib"), LIBID_TESSELLib.ToString());
    EXPECT_EQ(store.GetValue(key + "\\Version"), "1.0");
    EXPECT_EQ(store.GetValue("TESSEL.TesselCtrl.1"), "Strakon Control");
    const std::string page = ClsidKey(CLSID_TesselPropPage);
    EXPECT_EQ(store.GetValue(page), "Strakon Property Page");
    EXPECT_EQ(store.GetValue(page + "\\InprocServer32"), modulePath);
    const std::string lib = "TypeLib\\" + LIBID_TESSELLib.ToString() + "\\1.0";
    EXPECT_EQ(store.GetValue(lib), "Morvane Strakon ActiveX Control");
    // The language is a key name in hexadecimal without a prefix, so the library's Lcid of 0x409
    // becomes "409".
    EXPECT_EQ(store.GetValue(lib + "\\409\\linux"), modulePath);
    EXPECT_EQ(store.GetValue("Interface\\" + IID_DTessel.ToString()), "_DTessel");
    EXPECT_EQ(store.GetValue("Interface\\" + IID_DTesselEvents.ToString()), "_DTesselEvents");

    {
        // Opened by the path read from the registry, as a container would do it, and not by the
        // path the test was built with.
        Loaded module(*store.GetValue(key + "\\InprocServer32"));
        ASSERT_NE(module.Handle, nullptr) << dlerror();
        auto* getClassObject = module.Entry<ClassObjectEntry>("DllGetClassObject");
        auto* canUnloadNow = module.Entry<StatusEntry>("DllCanUnloadNow");
        void* object = nullptr;
        // An interface id is no registered class, so the request fails on the class even though
        // the interface asked for is a supported one.
        EXPECT_EQ(getClassObject(IID_DTessel, IID_IClassFactory, &object), CLASS_E_CLASSNOTAVAILABLE);
        ASSERT_EQ(getClassObject(clsid, IID_IClassFactory, &object), S_OK);
        // The entry point hands the factory out as a void pointer. static_cast checks nothing at
        // run time, so the module and this program must agree on the class and its layout.
        auto* factory = static_cast<COleObjectFactory*>(object);
        // The module's own factory, not the one linked into this program.
        EXPECT_NE(factory, COleObjectFactory::Find(clsid));
        EXPECT_STREQ(factory->GetProgID(), "TESSEL.TesselCtrl.1");
        // Holding the factory does not keep the module loaded. The answer changes to S_FALSE when
        // an object exists and goes back once it is destroyed.
        EXPECT_EQ(canUnloadNow(), S_OK);

        std::unique_ptr<CCmdTarget> created = factory->CreateObject();
        auto* control = dynamic_cast<COleControl*>(created.get());
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(canUnloadNow(), S_FALSE);
        // Containers call this on a control that has no saved state to load, so it comes before
        // the control is used.
        control->InitNew();

        GUID id;
        EXPECT_EQ(control->GetClassID(&id), S_OK);
        EXPECT_EQ(id, CLSID_Tessel);
        EXPECT_EQ(control->GetMiscStatus(), 0x30191u);
        EXPECT_EQ(control->GetUserTypeNameID(), 1u);
        EXPECT_EQ(control->GetTypeInfoCount(), 1u);
        // Declared inside the block, after the module, so this reference is given up before the
        // module is closed.
        std::shared_ptr<CTypeLib> library;
        EXPECT_EQ(control->GetTypeLib(0x409, &library), S_OK);
        ASSERT_TRUE(library);
        EXPECT_EQ(library->Name, "TESSELLib");

        Variant result;
        // Names are looked up without regard to case: "startform" reaches the same method as
        // "StartForm".
        EXPECT_EQ(control->InvokeByName("startform", DISPATCH_METHOD, {Variant::String("Main")}, &result), S_OK);
        EXPECT_EQ(control->InvokeByName("EndForm", DISPATCH_METHOD, {}, &result), S_OK);
        EXPECT_EQ(result, Variant::I2(1));
        EXPECT_EQ(control->InvokeByName("LabelFontSize", DISPATCH_PROPERTYGET, {}, &result), S_OK);
        EXPECT_EQ(result, Variant::I2(12));
        // ColorBits is read-only in the type library, so a put must be refused with the error for
        // that case and not pass silently.
        EXPECT_EQ(control->InvokeByName("ColorBits", DISPATCH_PROPERTYPUT, {Variant::I2(1)}, nullptr),
                  CTL_E_SETNOTSUPPORTED);

        // The object has to go while the module is still loaded, since its destructor is the
        // module's code. This also brings the count of live objects back to none.
        created.reset();
        EXPECT_EQ(canUnloadNow(), S_OK);

        EXPECT_EQ(module.Entry<StatusEntry>("DllUnregisterServer")(), S_OK);
    }

    // Read again from disk, because the earlier store still holds the keys as they were before
    // unregistration.
    const RegistryStore after = Registry();
    EXPECT_FALSE(after.KeyExists(key));
    EXPECT_FALSE(after.KeyExists(page));
    EXPECT_FALSE(after.KeyExists("TESSEL.TesselCtrl.1"));
    EXPECT_FALSE(after.KeyExists("TypeLib\\" + LIBID_TESSELLib.ToString()));
    EXPECT_FALSE(after.KeyExists("Interface\\" + IID_DTessel.ToString()));
    // The second argument may be null when the caller just wants to know whether the ProgID is
    // registered.
    EXPECT_FALSE(AfxClsidFromProgId("TESSEL.TesselCtrl.1", nullptr));
}

TEST_F(OcxTest, AnUnwritableRegistryFailsTheTypeLibraryStep) {
    // A registry file whose folder is a plain file can be neither made nor written.
    std::ofstream(Dir + "/plain") << "x";
    // Replaces the path that SetUp chose. The new one still lies under Dir, so TearDown clears it
    // away as well.
    UseRegistry(Dir + "/plain/registry.reg");
    Loaded module(TESSEL_OCX_PATH);
    ASSERT_NE(module.Handle, nullptr) << dlerror();
    // Both directions report the type library step, not SELFREG_E_CLASS, when the file cannot be
    // written.
    EXPECT_EQ(module.Entry<StatusEntry>("DllRegisterServer")(), SELFREG_E_TYPELIB);
    EXPECT_EQ(module.Entry<StatusEntry>("DllUnregisterServer")(), SELFREG_E_TYPELIB);
}

TEST_F(OcxTest, ModuleFilesRegisterThroughTheirExports) {
    std::string message;
    // Unlike the test above, nothing is loaded by hand: the helper takes a path, loads the file
    // and calls the export. The message is printed if the result is not S_OK.
    EXPECT_EQ(tessel::module::RegisterModuleFile(TESSEL_OCX_PATH, &message), S_OK) << message;
    EXPECT_TRUE(AfxClsidFromProgId("TESSEL.TesselCtrl.1", nullptr));
    EXPECT_EQ(tessel::module::UnregisterModuleFile(TESSEL_OCX_PATH, &message), S_OK) << message;
    EXPECT_FALSE(AfxClsidFromProgId("TESSEL.TesselCtrl.1", nullptr));

    EXPECT_EQ(tessel::module::RegisterModuleFile(Dir + "/nothing.ocx", &message), tessel::module::MODULE_E_NOTLOADED);
    // The text has to say that loading failed, so that a user can tell a missing file from a
    // registration that went wrong.
    EXPECT_NE(message.find("cannot load"), std::string::npos);
    // A shared object without the entry point: the C library itself.
    EXPECT_EQ(tessel::module::RegisterModuleFile("libc.so.6", &message), tessel::module::MODULE_E_NOTLOADED);
}

TEST_F(OcxTest, AModuleThatIsNoRegularFileIsRefusedBeforeLoading) {
    // A FIFO would block the loader for ever; a directory or a device is no module.
    const std::string fifo = Dir + "/fifo.ocx";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    std::filesystem::create_directory(Dir + "/folder.ocx");
    // The link's relative target is its own name in the same folder, so following it never reaches
    // a file.
    std::filesystem::create_symlink("loop.ocx", Dir + "/loop.ocx");
    for (const std::string& path : {fifo, Dir + "/folder.ocx", std::string("/dev/zero"), Dir + "/loop.ocx"}) {
        std::string message;
        // A FIFO that nobody writes to would make this call hang, so a failure here may show as a
        // test that does not end.
        EXPECT_EQ(tessel::module::RegisterModuleFile(path, &message), tessel::module::MODULE_E_NOTLOADED) << path;
        EXPECT_NE(message.find("cannot load " + path), std::string::npos) << message;
    }
}

// ---- Registration in this process -------------------------------------------

class InProcessRegistrationTest : public RegistryTest {};

// These tests call the registration functions linked into this program, not those of a loaded
// module, so the write fault set here reaches them.
TEST_F(InProcessRegistrationTest, BothStepsAreWrittenInOneReplacementOrNotAtAll) {
    // One write for both steps: when it fails, not even the type library is there.
    int writes = 0;
    // The hook returns true to let a write go on and false to make it fail. The counter is raised
    // first, so call 1 compares 1 > 1000 and fails, as do the following calls up to the
    // thousandth.
    SetFileWriteFaultForTest([&](std::size_t) { return ++writes > 1000; });
    EXPECT_EQ(tessel::module::RegisterServer(), SELFREG_E_TYPELIB);
    SetFileWriteFaultForTest(nullptr);
    // The type library is the step that reports the error, but neither its key nor the control's
    // may be in the file.
    EXPECT_FALSE(Registry().KeyExists("TypeLib\\" + LIBID_TESSELLib.ToString()));
    EXPECT_FALSE(Registry().KeyExists(ClsidKey(CLSID_Tessel)));

    writes = 0;
    SetFileWriteFaultForTest([&](std::size_t soFar) {
        // A call with soFar at 0 marks the start of a file and later calls for the same file do
        // not count, so writes ends as the number of files written. Two separate steps would give
        // 2.
        if (soFar == 0) ++writes;
        return true;
    });
    EXPECT_EQ(tessel::module::RegisterServer(), S_OK);
    EXPECT_EQ(writes, 1);
    SetFileWriteFaultForTest(nullptr);
    EXPECT_TRUE(Registry().KeyExists("TypeLib\\" + LIBID_TESSELLib.ToString()));
    EXPECT_TRUE(Registry().KeyExists(ClsidKey(CLSID_TesselPropPage)));

    // Unregistering must be as indivisible as registering: after a failed write the control's key
    // is still there, and a second attempt with the fault removed succeeds.
    SetFileWriteFaultForTest([](std::size_t) { return false; });
    EXPECT_EQ(tessel::module::UnregisterServer(), SELFREG_E_TYPELIB);
    SetFileWriteFaultForTest(nullptr);
    EXPECT_TRUE(Registry().KeyExists(ClsidKey(CLSID_Tessel)));
    EXPECT_EQ(tessel::module::UnregisterServer(), S_OK);
    // Looks at the whole CLSID branch, so a leftover of either the control or the property page
    // would show.
    EXPECT_TRUE(Registry().SubKeys("CLSID").empty());
    EXPECT_FALSE(Registry().KeyExists("TypeLib\\" + LIBID_TESSELLib.ToString()));
}

TEST_F(InProcessRegistrationTest, AForeignRegistryFileIsLeftAsItWas) {
    {
        // The stream is a temporary, closed at the end of this statement, so the text is on disk
        // before RegisterServer reads the file.
        std::ofstream(RegistryPath) << "my own notes\n";
    }
    EXPECT_EQ(tessel::module::RegisterServer(), SELFREG_E_TYPELIB);
    std::ifstream in(RegistryPath);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), "my own notes\n");
    EXPECT_NE(AfxGetLastRegistrationError().find(RegistryPath + ":1:"), std::string::npos);
}

// A child process registers and unregisters over and over and is killed at a
// random moment; each time the file it leaves must parse and hold either the
// whole registration or none of it.
TEST_F(InProcessRegistrationTest, AKillAtAnyMomentLeavesTheOldOrTheNewFile) {
    // Registering and unregistering once first gives each run the same start: the file exists, can
    // be parsed and holds no registration, even if the first child dies before it writes.
    ASSERT_EQ(tessel::module::RegisterServer(), S_OK);
    ASSERT_EQ(tessel::module::UnregisterServer(), S_OK);
    // Seeded with the process id, so the moments of the kills differ from one run to the next.
    std::srand(unsigned(::getpid()));
    const std::string lib = "TypeLib\\" + LIBID_TESSELLib.ToString();
    // How often each state turns up depends on timing, so just the sum of the two is checked at
    // the end.
    int whole = 0, none = 0;
    for (int round = 0; round < 25; ++round) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The child never leaves this loop, which keeps it from returning into the test
            // framework and running the parent's checks. SIGKILL ends it, from 1 to about 21
            // milliseconds after the fork.
            for (;;) {
                tessel::module::RegisterServer();
                tessel::module::UnregisterServer();
            }
        }
        ::usleep(useconds_t(1000 + std::rand() % 20000));
        ::kill(child, SIGKILL);
        // kill returns before the child is necessarily gone. Waiting for it makes sure that nobody
        // is writing when the file is read, and leaves no zombie behind.
        int status = 0;
        ::waitpid(child, &status, 0);
        // Loaded directly and not through Registry(), so that a parse error stops the test and its
        // text is printed.
        RegistryStore store(RegistryPath);
        std::string error;
        ASSERT_TRUE(store.Load(&error)) << error;
        const bool hasLib = store.KeyExists(lib);
        const bool hasControl = store.KeyExists(ClsidKey(CLSID_Tessel));
        const bool hasPage = store.KeyExists(ClsidKey(CLSID_TesselPropPage));
        // The three keys must all be present or all be absent; a mixture would mean that a
        // half-written registration had become visible.
        ASSERT_TRUE(hasLib == hasControl && hasControl == hasPage) << "round " << round;
        (hasLib ? whole : none)++;
    }
    // The next write in this process clears what the killed writers left.
    ASSERT_EQ(tessel::module::RegisterServer(), S_OK);
    // A writer killed midway can leave a temporary file next to the registry. The registration
    // just made must have removed it, so one name is left in the folder.
    for (const auto& entry : std::filesystem::directory_iterator(Dir))
        EXPECT_EQ(entry.path().filename(), "registry.reg");
    EXPECT_EQ(whole + none, 25);
}

// Needs no registry file, so it runs without the fixture. The count of objects and locks belongs
// to the whole process and has to be back at zero at the end.
TEST(InProcessModule, ObjectsAndLocksKeepTheModuleLoaded) {
    void* object = nullptr;
    ASSERT_EQ(tessel::module::GetClassObject(CLSID_TesselPropPage, IID_IClassFactory, &object), S_OK);
    auto* factory = static_cast<COleObjectFactory*>(object);
    EXPECT_EQ(tessel::module::CanUnloadNow(), S_OK);
    {
        // The page lives until the closing brace, and its destruction is what makes the next
        // answer S_OK again.
        std::unique_ptr<CCmdTarget> page = factory->CreateObject();
        ASSERT_NE(dynamic_cast<CTesselPropPage*>(page.get()), nullptr);
        EXPECT_EQ(tessel::module::CanUnloadNow(), S_FALSE);
    }
    EXPECT_EQ(tessel::module::CanUnloadNow(), S_OK);
    // A lock keeps the module loaded without any object. Each TRUE needs its FALSE, or
    // CanUnloadNow would go on answering S_FALSE in later tests.
    factory->LockServer(TRUE);
    EXPECT_EQ(tessel::module::CanUnloadNow(), S_FALSE);
    factory->LockServer(FALSE);
    EXPECT_EQ(tessel::module::CanUnloadNow(), S_OK);
    // The class is known but the interface is not one its factory offers, which is a different
    // error from the one for an unknown class.
    EXPECT_EQ(tessel::module::GetClassObject(CLSID_Tessel, IID_IDispatch, &object), E_NOINTERFACE);
}

// ---- The type library ---------------------------------------------------------

TEST(TypeLibrary, DescribesTheDispatchAndEventTables) {
    const std::shared_ptr<CTypeLib> lib = tessel::module::TypeLibrary();
    ASSERT_TRUE(lib);
    EXPECT_EQ(lib->Name, "TESSELLib");
    EXPECT_EQ(lib->LibId, LIBID_TESSELLib);
    EXPECT_EQ(lib->MajorVersion, 1);
    EXPECT_EQ(lib->MinorVersion, 0);
    EXPECT_EQ(lib->Lcid, 0x409u);
    EXPECT_EQ(lib->HelpString, "Morvane Strakon ActiveX Control");
    ASSERT_TRUE(AfxFindTypeLibResource(1));
    // Compared as printed text, so the library registered as resource 1 need not be the same
    // object, just one with the same content.
    EXPECT_EQ(AfxFindTypeLibResource(1)->ToOdl(), lib->ToOdl());

    ASSERT_EQ(lib->Enums.size(), 3u);
    LONG value = -1;
    // Constants are found without regard to case. The start value of -1 is no expected result, so
    // a lookup that wrote nothing would be noticed.
    EXPECT_TRUE(lib->FindConstant("labelfonttimesnewroman", &value));
    EXPECT_EQ(value, 13);

    ASSERT_EQ(lib->DispInterfaces.size(), 1u);
    const TypeLibInterface& itf = lib->DispInterfaces[0];
    EXPECT_EQ(itf.Name, "_DTessel");
    EXPECT_EQ(itf.Iid, IID_DTessel);
    EXPECT_TRUE(itf.Hidden);
    EXPECT_EQ(itf.HelpString, "Dispatch interface for Strakon Control");
    const DispatchMap& map = TesselDispatchMap();
    // Equal counts, together with the lookup of each map entry by name below, show that the
    // library has no member that the dispatch map lacks.
    ASSERT_EQ(itf.Members.size(), map.Entries().size());
    for (const DispEntry& e : map.Entries()) {
        const TypeLibMember* m = itf.FindByName(e.Name);
        ASSERT_NE(m, nullptr) << e.Name;
        EXPECT_EQ(m->Id, e.Id) << e.Name;
        // The map has several kinds of property but one kind of method, so whatever is not a
        // method must be described as a property.
        EXPECT_EQ(m->IsProperty, e.Kind != DispKind::Method) << e.Name;
        EXPECT_EQ(m->ReadOnly, e.Kind == DispKind::ReadOnlyProperty) << e.Name;
        EXPECT_EQ(m->Type, e.Type) << e.Name;
        EXPECT_EQ(m->TypeName, e.TypeName) << e.Name;
        // Fatal, because the loop below uses one index for both lists.
        ASSERT_EQ(m->Params.size(), e.Params.size()) << e.Name;
        for (std::size_t i = 0; i < e.Params.size(); ++i) {
            EXPECT_EQ(m->Params[i].Name, e.Params[i].Name);
            EXPECT_EQ(m->Params[i].Type, e.Params[i].Type);
        }
    }

    ASSERT_EQ(lib->EventInterfaces.size(), 1u);
    const TypeLibInterface& events = lib->EventInterfaces[0];
    EXPECT_EQ(events.Name, "_DTesselEvents");
    EXPECT_EQ(events.Iid, IID_DTesselEvents);
    EXPECT_FALSE(events.Hidden);
    EXPECT_EQ(events.HelpString, "Event interface for Strakon Control");
    // Listed in the order of their dispatch ids, which start at 1: ButtonDown at index 0 has id 1
    // and ButtonPress2 at index 6 has id 7. A reordering would change the ids that containers bind
    // to.
    const char* const eventNames[] = {"ButtonDown",     "ButtonUp",        "ButtonMouseMove", "ButtonPress",
                                      "ButtonGotFocus", "ButtonLostFocus", "ButtonPress2"};
    ASSERT_EQ(events.Members.size(), 7u);
    for (std::size_t i = 0; i < 7; ++i) {
        EXPECT_EQ(events.Members[i].Id, DISPID(i + 1));
        EXPECT_EQ(events.Members[i].Name, eventNames[i]);
        EXPECT_EQ(events.Members[i].Params[1].Name, "ButtonIndex");
    }
    EXPECT_EQ(events.Members[2].Params.size(), 3u);
    EXPECT_EQ(events.Members[6].Params[2].Type, AutoType::I2);

    ASSERT_EQ(lib->CoClasses.size(), 1u);
    const TypeLibCoClass& tessel = lib->CoClasses[0];
    EXPECT_EQ(tessel.Name, "Tessel");
    EXPECT_EQ(tessel.Clsid, CLSID_Tessel);
    EXPECT_EQ(tessel.HelpString, "Strakon Control");
    EXPECT_TRUE(tessel.Control);
    // The class refers to its interfaces by name, so these texts must match the names checked
    // above.
    EXPECT_EQ(tessel.DefaultInterface, "_DTessel");
    EXPECT_EQ(tessel.DefaultSource, "_DTesselEvents");
}

TEST(TypeLibrary, PrintsAsOdl) {
    // The lines below are searched for as substrings, so indentation and line breaks around them
    // may change, but the spacing inside them may not.
    const std::string odl = tessel::module::TypeLibOdl();
    for (const char* line : {
             "library TESSELLib",
             "helpstring(\"Morvane Strakon ActiveX Control\")",
             "} enumLabelAlignHorz;",
             "LabelFontWingdings = 14",
             "dispinterface _DTessel",
             "[id(1)] BSTR BitmapPath;",
             "[id(6)] enumLabelAlignHorz LabelAlignHorz;",
             "[id(22), readonly] short ColorBits;",
             "[id(DISPID_BACKCOLOR), bindable, requestedit] OLE_COLOR BackColor;",
             "[id(DISPID_HWND), readonly] OLE_HANDLE hWnd;",
             "[id(29)] short SetButtonState(BSTR ButtonName, short state, boolean repaint);",
             "[id(47)] void Repaint();",
             "[id(DISPID_ABOUTBOX)] void AboutBox();",
             "[id(3)] void ButtonMouseMove(BSTR ButtonName, BSTR ButtonIndex, short Flags);",
             "coclass Tessel",
             "[default, source] dispinterface _DTesselEvents;",
         }) {
        EXPECT_NE(odl.find(line), std::string::npos) << line;
    }
    // Enumerations, then the dispatch interface, the events and the class.
    EXPECT_LT(odl.find("enumLabelFontName;"), odl.find("dispinterface _DTessel\n"));
    // The line break in the search text is needed: without it "dispinterface _DTessel" would also
    // match the beginning of "_DTesselEvents".
    EXPECT_LT(odl.find("dispinterface _DTessel\n"), odl.find("dispinterface _DTesselEvents"));
    EXPECT_LT(odl.find("dispinterface _DTesselEvents"), odl.find("coclass Tessel"));
}

// ---- Resources ---------------------------------------------------------------

std::uint32_t U32At(const std::vector<BYTE>& bytes, std::size_t at) {
    // Reads four bytes, lowest first: 10 00 00 00 in hexadecimal gives 16. Each byte is widened
    // before the shift, as a byte of 0x80 or more shifted by 24 would not fit a signed int. The
    // caller must make sure that at + 3 is inside the vector.
    return std::uint32_t(bytes[at]) | std::uint32_t(bytes[at + 1]) << 8 | std::uint32_t(bytes[at + 2]) << 16 |
           std::uint32_t(bytes[at + 3]) << 24;
}

TEST(ModuleResources, StringsPicturesAndVersion) {
    // Comes before the lookups, and the dialog test makes the same call, so each of the two can
    // also run alone.
    tessel::module::EnsureModuleResources();
    EXPECT_EQ(AfxLoadString(1), "Strakon Control");
    EXPECT_EQ(AfxLoadString(2), "Strakon Property Page");
    EXPECT_EQ(AfxLoadString(100), "General");

    const std::vector<BYTE>* toolbox = AfxFindBitmapResource(1);
    ASSERT_NE(toolbox, nullptr);
    // The resource is a bitmap without a file header: width at offset 4, height at offset 8 and
    // bits per pixel at offset 14.
    EXPECT_EQ(U32At(*toolbox, 4), 16u);
    EXPECT_EQ(U32At(*toolbox, 8), 15u);
    EXPECT_EQ((*toolbox)[14], 4);  // bits per pixel
    const HBITMAP bitmap = AfxLoadBitmapResource(1);
    ASSERT_TRUE(bitmap);
    BITMAP info{};
    ASSERT_NE(GetObject(bitmap, sizeof info, &info), 0);
    EXPECT_EQ(info.bmWidth, 16);
    EXPECT_EQ(info.bmHeight, 15);
    // Pixels can be read once the bitmap is selected into a memory device context.
    HDC dc = CreateCompatibleDC(HDC());
    const HGDIOBJ previous = SelectObject(dc, bitmap);
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(0xC0, 0xC0, 0xC0));
    // A device context counts rows from the top, while a bitmap with a positive height stores them
    // from the bottom. Of the 15 rows, row 3 is therefore the stored row 15 - 1 - 3 = 11; a loader
    // that forgot this would show the picture upside down.
    EXPECT_EQ(GetPixel(dc, 2, 3), RGB(255, 0, 0));   // the red button, top row first
    EXPECT_EQ(GetPixel(dc, 12, 3), RGB(0, 0, 255));  // the blue one
    // The old bitmap is put back first, since a bitmap still selected into a device context cannot
    // be deleted.
    SelectObject(dc, previous);
    DeleteDC(dc);
    DeleteObject(bitmap);

    const HBITMAP icon = AfxLoadIconBitmap(1);
    ASSERT_TRUE(icon);
    ASSERT_NE(GetObject(icon, sizeof info, &info), 0);
    EXPECT_EQ(info.bmWidth, 32);
    EXPECT_EQ(info.bmHeight, 32);
    DeleteObject(icon);

    const tessel::module::VersionBlock& version = tessel::module::ModuleVersionBlock();
    EXPECT_EQ(version.Value("FileVersion"), "1, 0, 0, 1");
    EXPECT_EQ(version.Value("ProductVersion"), "1, 0, 0, 1");
    EXPECT_EQ(version.Value("FileDescription"), "Tessel OLE Control Module");
    EXPECT_EQ(version.Value("ProductName"), "Tessel OLE Control Module");
    EXPECT_EQ(version.Value("InternalName"), "TESSEL");
    EXPECT_EQ(version.Value("OriginalFilename"), "TESSEL.OCX");
    EXPECT_EQ(version.Value("CompanyName"), "");
    // The table holds these strings and no others.
    std::vector<std::string> names;
    for (const auto& entry : version.Strings) names.push_back(entry.first);
    // Sorted so that the comparison does not depend on the order in which the table lists its
    // strings.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"CompanyName", "FileDescription", "FileVersion", "InternalName",
                                               "LegalTrademarks", "OriginalFilename", "ProductName",
                                               "ProductVersion"}));
    // The last of the four numbers has to agree with the text "1, 0, 0, 1" checked above.
    EXPECT_EQ(version.FileVersion[3], 1);
    EXPECT_EQ(version.Language, 0x0409);
    EXPECT_EQ(version.CodePage, 0x04B0);
}

TEST(ModuleResources, DialogTemplates) {
    tessel::module::EnsureModuleResources();
    const DialogTemplate* about = AfxFindDialogTemplate(1);
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about->Caption, "About The Control");
    EXPECT_EQ(about->Style, 0x80C800C0u);
    // RECT serves here as a holder of four numbers that can be compared at once. The last two are
    // width and height, not right and bottom: the dialog is 225 wide and 50 high, in dialog units.
    EXPECT_EQ((RECT{about->X, about->Y, about->Cx, about->Cy}), (RECT{34, 22, 225, 50}));
    EXPECT_EQ(about->FontName, "MS Sans Serif");
    EXPECT_EQ(about->FontPoints, 8);
    ASSERT_EQ(about->Items.size(), 3u);
    EXPECT_EQ(about->Items[0].Kind, DialogItemKind::StaticIcon);
    EXPECT_EQ(about->Items[0].IconId, 1u);
    EXPECT_EQ(about->Items[0].Style, 0x50000003u);
    EXPECT_EQ(about->Items[1].Style, 0x50020000u);
    // A button with this id ends a modal dialog with IDOK.
    EXPECT_EQ(about->Items[2].Id, IDOK);
    EXPECT_EQ(about->Items[2].Text, "OK");
    EXPECT_EQ((RECT{about->Items[2].X, about->Items[2].Y, about->Items[2].Cx, about->Items[2].Cy}),
              (RECT{185, 15, 32, 14}));
    EXPECT_EQ(about->Items[2].Style, 0x50030001u);

    const DialogTemplate* page = AfxFindDialogTemplate(100);
    ASSERT_NE(page, nullptr);
    // The page's template is checked by its own size and style; the single text item follows
    // below.
    EXPECT_EQ(page->Style, 0x40000040u);
    EXPECT_EQ(page->Caption, "");
    EXPECT_EQ(page->Cx, 108);
    EXPECT_EQ(page->Cy, 62);
    ASSERT_EQ(page->Items.size(), 1u);
    EXPECT_EQ(page->Items[0].Text, "Strakon Control");
    EXPECT_EQ((RECT{page->Items[0].X, page->Items[0].Y, page->Items[0].Cx, page->Items[0].Cy}), (RECT{14, 25, 77, 11}));
}

// ---- The About box and the property page on a live control --------------------

class ModuleDialogTest : public ControlFixture {
protected:
    void SetUp() override {
        // The base fixture comes first. The presenter then stands in for a user: it notes which
        // dialog was shown and closes it with IDOK, so DoModal returns.
        ControlFixture::SetUp();
        SetDialogPresenter([this](CDialog& dialog) {
            Shown.push_back(dialog.Template().Caption);
            // A property page is recorded under the caption it gives itself, which replaces the
            // template caption just added. The prefix tells the two sorts apart in Shown.
            if (auto* page = dynamic_cast<COlePropertyPage*>(&dialog)) Shown.back() = "page " + page->GetCaption();
            dialog.EndDialog(IDOK);
        });
    }
    void TearDown() override {
        // The presenter holds a pointer to this fixture, so it must be removed before the fixture
        // is destroyed.
        SetDialogPresenter({});
        ControlFixture::TearDown();
    }
    std::vector<std::string> Shown;
};

TEST_F(ModuleDialogTest, AboutBoxShowsDialogOneModally) {
    EXPECT_EQ(Ctrl->InvokeByName("aboutbox", DISPATCH_METHOD, {}, nullptr), S_OK);
    EXPECT_EQ(Shown, std::vector<std::string>{"About The Control"});
}

TEST_F(ModuleDialogTest, ThePropertiesVerbShowsTheGeneralPage) {
    EXPECT_EQ(Ctrl->DoVerb(OLEIVERB_PROPERTIES), S_OK);
    // "General" is string resource 100, so this also shows that the page finds its caption among
    // the module's strings.
    EXPECT_EQ(Shown, std::vector<std::string>{"page General"});

    CTesselPropPage page;
    GUID id;
    EXPECT_EQ(page.GetClassID(&id), S_OK);
    EXPECT_EQ(id, CLSID_TesselPropPage);
    // TRUE is the direction from the dialog to the data, as when a page is applied. It must reach
    // the post-processing step once.
    CDataExchange dx(&page, TRUE);
    page.DoDataExchange(&dx);
    EXPECT_EQ(page.PostProcessingCount, 1);
}

TEST_F(ModuleDialogTest, TheHeadlessPresenterClosesTheAboutBoxWithItsOkButton) {
    // Takes out the recording presenter from SetUp, so that the dialog is closed by the built-in
    // one.
    SetDialogPresenter({});
    CDialog about(1, nullptr);
    EXPECT_EQ(about.DoModal(), IDOK);
}

}  // namespace
