// The Qt widget's tests run on Qt's offscreen platform, unless the
// environment names another. The same program, started with
// --headless-reference, is the headless host that the tests compare with.
#include <gtest/gtest.h>

#include <QtGlobal>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "Reference.h"
#include "Toolbar.h"
#include "WidgetTestSupport.h"

#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
// Qt 5's offscreen platform leaves its screen behind when the application
// ends; the leak checker of the sanitizer build is told so (the hook is
// read only there).
extern "C" const char* __lsan_default_suppressions() { return "leak:libqoffscreen.so\n"; }
#endif

namespace {

class ArtEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        char pattern[] = "/tmp/tessel-qt-XXXXXX";
        tessel::test::SetArtDir(mkdtemp(pattern));
        tessel::test::WriteToolbarArt(tessel::test::ArtDir());
        // ProgIds are looked up in a registry of the test's own, empty.
        setenv("TESSEL_REGISTRY", (tessel::test::ArtDir() + "/registry.reg").c_str(), 1);
    }
    void TearDown() override { std::filesystem::remove_all(tessel::test::ArtDir()); }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::string(argv[1]) == "--headless-reference")
        return tessel::test::WriteReference(argv[2], argv[3], argv[4]);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new ArtEnvironment);
    return RUN_ALL_TESTS();
}
