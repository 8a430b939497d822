/*
 * Exercises the text registry end to end: parsing ids, loading, editing and saving a store,
 * refusing files that cannot be read, replacing the file on disk, and registering a control class
 * and type library. The fixture points TESSEL_REGISTRY at a private folder, so the registration
 * functions, which take no path, and the stores opened directly on Path work on the same file.
 * Results are checked by loading them back or by comparing raw bytes. The last test uses no
 * registry file and checks class lookup and the conditions for unloading the module.
 */
#include "platform/framework/Registry.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/framework/Module.h"
#include "platform/framework/Registration.h"
#include "platform/framework/Resources.h"
#include "platform/framework/TypeLib.h"

namespace {

namespace fs = std::filesystem;

class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name keep test processes that run at the same time out of
        // each other's folders.
        Folder = fs::temp_directory_path() / ("tessel-reg-" + std::to_string(getpid()) + "-" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that died before TearDown may have left a folder under a process id that has since
        // come round again.
        fs::remove_all(Folder);
        // The "sub" folder is deliberately not created here: tests that save first rely on Save to
        // make it, and tests that write the file by hand create it themselves.
        Path = (Folder / "sub" / "registry.reg").string();
        setenv("TESSEL_REGISTRY", Path.c_str(), 1);
    }
    void TearDown() override {
        // The write fault is global and would outlive the test. Clearing it here also covers a
        // test that a failed ASSERT ended early, or one that never resets it.
        SetFileWriteFaultForTest(nullptr);
        unsetenv("TESSEL_REGISTRY");
        fs::remove_all(Folder);
    }
    // Reads in binary so that comparisons are byte for byte. A file that cannot be opened gives an
    // empty string.
    static std::string ReadAll(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    fs::path Folder;
    std::string Path;
};

// The three ids differ only in their last byte. They are parsed during static initialization and
// dereferenced unchecked, so the literals must be well formed.
const GUID ClassId = *GUID::Parse("{1C0F7A52-3B6E-4D21-9A8F-5E4D3C2B1A01}");
const GUID LibId = *GUID::Parse("{1C0F7A52-3B6E-4D21-9A8F-5E4D3C2B1A02}");
const GUID DispId = *GUID::Parse("{1C0F7A52-3B6E-4D21-9A8F-5E4D3C2B1A03}");

TEST(Guid, ParsesAndFormatsTheRegistryForm) {
    auto g = GUID::Parse("{1c0f7a52-3b6e-4d21-9a8f-5e4d3c2b1a01}");
    ASSERT_TRUE(g);
    EXPECT_EQ(g->ToString(), "{1C0F7A52-3B6E-4D21-9A8F-5E4D3C2B1A01}");
    // Braces and letter case are optional on input, while ToString writes braces and upper case.
    EXPECT_EQ(GUID::Parse("1C0F7A52-3B6E-4D21-9A8F-5E4D3C2B1A01"), g);
    // In turn: nothing at all, a last group one digit short, a "+" where the first dash belongs,
    // and a "Z" among the hex digits.
    for (const char* bad : {"", "{1C0F7A52-3B6E-4D21-9A8F-5E4D3C2B1A0}", "{1C0F7A52+3B6E-4D21-9A8F-5E4D3C2B1A01}",
                            "{1C0F7A52-3B6E-4D21-9A8F-5E4D3C2B1AZ1}"}) {
        EXPECT_FALSE(GUID::Parse(bad)) << bad;
    }
}

TEST_F(RegistryTest, KeysAndValuesSurviveTheFileIgnoringCase) {
    RegistryStore store(Path);
    ASSERT_TRUE(store.Load());  // no file yet: empty
    store.SetValue("CLSID\\{X}\\InprocServer32", "", "/opt/tessel/TESSEL.OCX");
    // The value holds a quote and ends in a backslash, the characters that could close a quoted
    // value early or swallow its closing quote if they were written without escaping.
    store.SetValue("CLSID\\{X}\\InprocServer32", "ThreadingModel", "Apart\"ment\\");
    // A key with no values of its own has to be written too, or it would vanish on the next load.
    store.CreateKey("CLSID\\{X}\\Control");
    ASSERT_TRUE(store.Save());

    RegistryStore again(Path);
    ASSERT_TRUE(again.Load());
    // Leaving out the value name reads the key's default value, the one set above under an empty
    // name.
    EXPECT_EQ(again.GetValue("clsid\\{x}\\inprocserver32"), "/opt/tessel/TESSEL.OCX");
    EXPECT_EQ(again.GetValue("CLSID\\{X}\\InprocServer32", "threadingmodel"), "Apart\"ment\\");
    EXPECT_TRUE(again.KeyExists("CLSID\\{X}\\Control"));
    // Only direct children are listed, in the order they were created and with their original
    // case; sorting would put Control first.
    EXPECT_EQ(again.SubKeys("CLSID\\{X}"), (std::vector<std::string>{"InprocServer32", "Control"}));
    EXPECT_EQ(again.ToText(), store.ToText());

    // Deleting a key takes its subkeys with it, and deleting it again returns false because
    // nothing is left to remove.
    EXPECT_TRUE(again.DeleteKey("CLSID\\{X}"));
    EXPECT_FALSE(again.KeyExists("CLSID\\{X}\\Control"));
    EXPECT_FALSE(again.DeleteKey("CLSID\\{X}"));
}

TEST_F(RegistryTest, AWriteThatFailsHalfWayLeavesTheOldFile) {
    RegistryStore store(Path);
    store.SetValue("Old", "", "kept");
    ASSERT_TRUE(store.Save());
    const std::string before = ReadAll(Path);

    // 200 values of 100 characters come to at least 20,000 bytes, well past the 8192 at which the
    // fault strikes, so the write breaks off in the middle.
    for (int i = 0; i < 200; ++i) store.SetValue("Big\\Key" + std::to_string(i), "", std::string(100, 'x'));
    // The hook is given a byte count and returns false to make the write fail.
    SetFileWriteFaultForTest([](std::size_t written) { return written < 8192; });  // the disk fills up
    std::string error;
    EXPECT_FALSE(store.Save(&error));
    EXPECT_FALSE(error.empty());
    SetFileWriteFaultForTest(nullptr);

    EXPECT_EQ(ReadAll(Path), before);
    for (const auto& entry : fs::directory_iterator(fs::path(Path).parent_path())) {
        EXPECT_EQ(entry.path().filename(), "registry.reg") << "temporary file left behind";
    }
    // A fresh store shows what is on disk; the first one was given the Big keys in memory and
    // would prove nothing.
    RegistryStore reread(Path);
    ASSERT_TRUE(reread.Load());
    EXPECT_EQ(reread.GetValue("Old"), "kept");
    EXPECT_FALSE(reread.KeyExists("Big"));
}

TEST_F(RegistryTest, ForeignNewerOrDamagedFilesAreRefusedAndNeverRewritten) {
    struct Case {
        const char* Name;
        std::string Text;
        int Line;
        const char* Why;
    };
    const Case cases[] = {
        {"not a registry", "some notes\nof the user\n", 1, "not a registry file"},
        {"a binary file", std::string("\x7f" "ELF\x02\x01\x01\0\0", 9), 1, "not a registry file"},
        {"a newer version", "TESSEL REGISTRY 2\n[A]\n@=\"x\"\n", 1, "newer version"},
        {"a value outside a section", "TESSEL REGISTRY 1\n@=\"orphan\"\n", 2, "outside any section"},
        {"an unterminated value", "TESSEL REGISTRY 1\n[A\\B]\n@=\"ok\"\n\"n\"=\"unterminated\n", 4, "closed quoted"},
        {"a broken name", "TESSEL REGISTRY 1\n[A]\n\"broken=\"x\n", 3, "no \"=\""},
        {"an empty section", "TESSEL REGISTRY 1\n[A]\n@=\"x\"\n[]\n", 4, "without a key name"},
        {"text after a value", "TESSEL REGISTRY 1\n[A]\n@=\"x\" junk\n", 3, "text after"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        fs::create_directories(fs::path(Path).parent_path());
        // Opening the stream truncates the file, so each case replaces the one before it under the
        // same path.
        std::ofstream(Path, std::ios::binary) << c.Text;
        RegistryStore store(Path);
        std::string error;
        EXPECT_FALSE(store.Load(&error));
        // Errors start their position as path:line:, for example the path followed by ":4:" for
        // the unterminated value.
        EXPECT_NE(error.find(Path + ":" + std::to_string(c.Line) + ":"), std::string::npos) << error;
        EXPECT_NE(error.find(c.Why), std::string::npos) << error;
        // Registration refuses to write over it, and says why.
        EXPECT_FALSE(AfxOleUnregisterClass(ClassId, "TESSEL.Sample.1"));
        EXPECT_NE(AfxGetLastRegistrationError().find(Path), std::string::npos);
        // The comparison covers the whole file, so even a rewrite that only tidied the text would
        // fail.
        EXPECT_EQ(ReadAll(Path), c.Text);
    }
}

TEST_F(RegistryTest, CommentsSurviveAWrite) {
    fs::create_directories(fs::path(Path).parent_path());
    // The comments stand in three places: before the first section, inside a section, and after a
    // blank line ahead of the next section.
    std::ofstream(Path) << "TESSEL REGISTRY 1\n; kept by hand\n[A]\n# about A\n@=\"a\"\n\n; before B\n[B]\n@=\"b\"\n";
    RegistryStore store(Path);
    ASSERT_TRUE(store.Load());
    // Adding a key makes the saved text differ from the loaded one, so the comments have to pass
    // through the store.
    store.SetValue("C", "", "c");
    ASSERT_TRUE(store.Save());
    const std::string text = ReadAll(Path);
    for (const char* comment : {"; kept by hand", "# about A", "; before B"})
        EXPECT_NE(text.find(comment), std::string::npos) << comment << "\n" << text;
    // Surviving is not enough: a comment moved to the end of the file would no longer sit beside
    // what it describes.
    EXPECT_LT(text.find("# about A"), text.find("[B]"));
    EXPECT_LT(text.find("; before B"), text.find("[B]"));
    RegistryStore again(Path);
    ASSERT_TRUE(again.Load());
    EXPECT_EQ(again.GetValue("A"), "a");
    EXPECT_EQ(again.GetValue("C"), "c");
}

TEST_F(RegistryTest, ASymbolicLinkIsFollowedAndItsTargetReplaced) {
    fs::create_directories(Folder / "real");
    fs::create_directories(fs::path(Path).parent_path());
    const fs::path target = Folder / "real" / "registry.reg";
    std::ofstream(target) << "TESSEL REGISTRY 1\n[Old]\n@=\"o\"\n";
    // The link's target is relative to the folder that holds the link, "sub", so it leads to
    // Folder/real. Resolving it against the working directory would miss the file.
    fs::create_symlink("../real/registry.reg", Path);
    RegistryStore store(Path);
    ASSERT_TRUE(store.Load());
    store.SetValue("New", "", "n");
    ASSERT_TRUE(store.Save());
    // Renaming a temporary file over Path itself would replace the link with a regular file and
    // leave the target unchanged.
    EXPECT_TRUE(fs::is_symlink(Path));
    EXPECT_NE(ReadAll(target.string()).find("[New]"), std::string::npos);
    // The temporary file was made beside the target and is gone.
    for (const auto& entry : fs::directory_iterator(Folder / "real")) EXPECT_EQ(entry.path().filename(), "registry.reg");
}

TEST_F(RegistryTest, WhatIsNotARegularFileIsNeverWrittenOver) {
    fs::create_directories(Folder);
    const fs::path fifo = Folder / "pipe";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const fs::path folder = Folder / "folder";
    fs::create_directories(folder);
    const fs::path linkToFifo = Folder / "link";
    fs::create_symlink("pipe", linkToFifo);
    // A socket stands for the devices: a test never risks a real one.
    const fs::path socketPath = Folder / "socket";
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path is a fixed array, so the copy is bounded and always null-terminated.
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
    // Binding creates the socket's entry in the folder. Closing the descriptor does not remove it,
    // so it still counts below.
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    const struct {
        const char* Case;
        fs::path Target;
        fs::file_type Type;
    } cases[] = {
        {"a pipe", fifo, fs::file_type::fifo},
        {"a folder", folder, fs::file_type::directory},
        {"a link to a pipe", linkToFifo, fs::file_type::fifo},
        {"a socket", socketPath, fs::file_type::socket},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        std::string error;
        // The kind of file has to be checked before a blocking open for writing, which on a pipe
        // without a reader would hang the test.
        EXPECT_FALSE(WriteFileAtomically(c.Target.string(), "data", &error));
        EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
        EXPECT_NE(error.find(c.Target.string()), std::string::npos) << error;
        // fs::status follows links, which is why the link to the pipe is expected to report a
        // pipe.
        EXPECT_EQ(fs::status(c.Target).type(), c.Type);
    }
    ::close(listener);
    // Nothing was left beside them.
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(Folder)) ++entries;
    // The four are the pipe, the folder, the link and the socket; this test never creates "sub".
    EXPECT_EQ(entries, 4u);
}

TEST_F(RegistryTest, TemporaryFilesHaveNamesOfTheirOwnAndStaleOnesAreRemoved) {
    fs::create_directories(fs::path(Path).parent_path());
    // A file under the old fixed-looking name, and one a killed writer left
    // (a process id no process has).
    const std::string other = Path + ".tmp";
    std::ofstream(other) << "someone's";
    // The process id in the name is what lets Save tell an abandoned temporary file from one still
    // being written. The plain ".tmp" file above carries none and must be left alone.
    const std::string stale = Path + ".tmp-999999999-abcdef";
    std::ofstream(stale) << "half";
    RegistryStore store(Path);
    store.SetValue("A", "", "a");
    ASSERT_TRUE(store.Save());
    EXPECT_EQ(ReadAll(other), "someone's");
    EXPECT_FALSE(fs::exists(stale));
}

// Ties one control class to the registry. The test calls the static UpdateRegistryAll without
// naming a factory, so an instance has to be alive at that moment for its UpdateRegistry to be
// reached.
class SampleFactory : public COleObjectFactory {
public:
    // The runtime class is null because this factory is only used for registration and is never
    // asked to create an object.
    SampleFactory() : COleObjectFactory(ClassId, nullptr, FALSE, "TESSEL.Sample.1") {}
    BOOL UpdateRegistry(BOOL registering) override {
        if (!registering) return AfxOleUnregisterClass(ClassId, "TESSEL.Sample.1");
        // 901 is the string resource with the class's display name and 1 is the toolbox bitmap.
        // The 0 after them is the registration flags, and 0x30191 is the status value, stored as
        // decimal 197009.
        return AfxOleRegisterControlClass(AfxGetInstanceHandle(), ClassId, "TESSEL.Sample.1", 901, 1, 0, 0x30191,
                                          LibId, 1, 0);
    }
};

TEST_F(RegistryTest, ControlClassAndTypeLibraryRegisterAndUnregister) {
    // Resources and the module's file name must be in place before registering, because their
    // values are copied into the registry keys checked below.
    AfxRegisterString(901, "Sample Control");
    auto library = std::make_shared<CTypeLib>();
    library->LibId = LibId;
    library->Name = "SAMPLELib";
    library->HelpString = "Sample library";
    DispatchMap map;
    // The map is empty because only the interface's id and name matter here.
    library->DispInterfaces.push_back(DispInterfaceFromMap(map, DispId, "_DSample", "Dispatch interface", true));
    AfxRegisterTypeLibResource(1, library);
    AfxSetModuleFileName(AfxGetInstanceHandle(), "/opt/tessel/TESSEL.OCX");

    SampleFactory factory;
    // Only the id is passed, so the library must already be among the registered resources.
    ASSERT_TRUE(AfxOleRegisterTypeLib(AfxGetInstanceHandle(), LibId));
    ASSERT_TRUE(COleObjectFactory::UpdateRegistryAll(TRUE));

    RegistryStore store(Path);
    ASSERT_TRUE(store.Load());
    const std::string key = "CLSID\\" + ClassId.ToString();
    EXPECT_EQ(store.GetValue(key), "Sample Control");
    EXPECT_EQ(store.GetValue(key + "\\InprocServer32"), "/opt/tessel/TESSEL.OCX");
    // With registration flags of 0 the class gets neither a ThreadingModel value nor an Insertable
    // key.
    EXPECT_FALSE(store.GetValue(key + "\\InprocServer32", "ThreadingModel"));
    EXPECT_EQ(store.GetValue(key + "\\ProgID"), "TESSEL.Sample.1");
    EXPECT_TRUE(store.KeyExists(key + "\\Control"));
    EXPECT_FALSE(store.KeyExists(key + "\\Insertable"));
    // The value is the module's path followed by the bitmap's resource id.
    EXPECT_EQ(store.GetValue(key + "\\ToolboxBitmap32"), "/opt/tessel/TESSEL.OCX, 1");
    EXPECT_EQ(store.GetValue(key + "\\MiscStatus\\1"), "197009");
    EXPECT_EQ(store.GetValue(key + "\\TypeLib"), LibId.ToString());
    EXPECT_EQ(store.GetValue(key + "\\Version"), "1.0");
    EXPECT_EQ(store.GetValue("TESSEL.Sample.1\\CLSID"), ClassId.ToString());
    // The path below the library id is version, language and platform; language 0 is the neutral
    // one.
    EXPECT_EQ(store.GetValue("TypeLib\\" + LibId.ToString() + "\\1.0\\0\\linux"), "/opt/tessel/TESSEL.OCX");
    EXPECT_EQ(store.GetValue("Interface\\" + DispId.ToString()), "_DSample");

    GUID found;
    EXPECT_TRUE(AfxClsidFromProgId("TESSEL.Sample.1", &found));
    EXPECT_EQ(found, ClassId);
    std::shared_ptr<CTypeLib> loaded;
    // The library is registered under language 0 but asked for with 0x409, so this also checks the
    // fallback to the neutral language.
    EXPECT_EQ(LoadRegTypeLib(LibId, 1, 0, 0x409, &loaded), S_OK);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->ToOdl(), library->ToOdl());
    EXPECT_NE(library->ToOdl().find("dispinterface _DSample"), std::string::npos);

    ASSERT_TRUE(COleObjectFactory::UpdateRegistryAll(FALSE));
    // The version passed is 0.0 although 1.0 was registered; the library's whole key must still
    // go, along with its interface's key.
    ASSERT_TRUE(AfxOleUnregisterTypeLib(LibId, 0, 0, 0));
    // The store holds what it read earlier, so it must be loaded again to see the removals, and
    // loading must drop keys that are gone from the file.
    ASSERT_TRUE(store.Load());
    EXPECT_FALSE(store.KeyExists(key));
    EXPECT_FALSE(store.KeyExists("TESSEL.Sample.1"));
    EXPECT_FALSE(store.KeyExists("TypeLib\\" + LibId.ToString()));
    EXPECT_FALSE(store.KeyExists("Interface\\" + DispId.ToString()));
    EXPECT_EQ(LoadRegTypeLib(LibId, 1, 0, 0x409, &loaded), TYPE_E_LIBNOTREGISTERED);
    // Resources are global, and another test registers string 901 as well.
    AfxClearResources();
}

TEST_F(RegistryTest, RegistrationReportsAFailedWrite) {
    AfxRegisterString(901, "Sample Control");
    // Failing at the first call means no byte is accepted, unlike the test that breaks off
    // halfway.
    SetFileWriteFaultForTest([](std::size_t) { return false; });
    EXPECT_FALSE(AfxOleRegisterControlClass(AfxGetInstanceHandle(), ClassId, "TESSEL.Sample.1", 901, 1, 0, 0, LibId, 1, 0));
    // There was no file before, so a failed write must not leave an empty or partial one at the
    // final path.
    EXPECT_FALSE(fs::exists(Path));
    AfxClearResources();
}

TEST(Module, CanUnloadOnlyWithoutObjectsOrLocks) {
    // An id other than ClassId, so that asking for ClassId below really is asking for a class with
    // no factory.
    const CLSID other = *GUID::Parse("{1C0F7A52-3B6E-4D21-9A8F-5E4D3C2B1A09}");
    COleObjectFactory factory(other, RuntimeClassOf<CCmdTarget>("CCmdTarget"), FALSE, "X.Y.1");
    void* object = nullptr;
    EXPECT_EQ(AfxDllGetClassObject(other, IID_IClassFactory, &object), S_OK);
    // The class object handed out is the registered factory itself, not a copy.
    EXPECT_EQ(object, &factory);
    EXPECT_EQ(AfxDllGetClassObject(ClassId, IID_IClassFactory, &object), CLASS_E_CLASSNOTAVAILABLE);
    // An unknown class and a known class without the requested interface give different errors.
    EXPECT_EQ(AfxDllGetClassObject(other, IID_IDispatch, &object), E_NOINTERFACE);

    // A live factory does not by itself keep the module loaded; only objects and locks do.
    EXPECT_EQ(AfxDllCanUnloadNow(), S_OK);
    AfxOleLockApp();
    EXPECT_EQ(AfxDllCanUnloadNow(), S_FALSE);
    AfxOleUnlockApp();
    // A server lock counts just like an application lock, and each must be released before
    // unloading is allowed again.
    factory.LockServer(TRUE);
    EXPECT_EQ(AfxDllCanUnloadNow(), S_FALSE);
    factory.LockServer(FALSE);
    EXPECT_EQ(AfxDllCanUnloadNow(), S_OK);
}

}  // namespace
