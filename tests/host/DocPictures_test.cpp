// The guide's pictures: each script in docs/pictures is run through the
// headless host again and what it draws is compared with the committed PNG.
// The pictures hold label text, whose anti-aliasing may differ between
// FreeType versions: up to 2% of the pixels may differ, and none by a whole
// shape (a missing button or border changes far more than that).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "host/StripTool.h"
#include "tests/host/HostTestSupport.h"

namespace {

namespace fs = std::filesystem;
using tessel::test::RunTessel;
using tessel::test::TempFolder;

fs::path PictureDir() { return fs::path(TESSEL_SOURCE_DIR) / "docs/pictures"; }

// The screen size a picture script asks for on its first line, "-- screen: WxH".
std::string ScreenOf(const fs::path& script) {
    std::ifstream in(script);
    std::string first;
    std::getline(in, first);
    const std::string mark = "-- screen: ";
    return first.rfind(mark, 0) == 0 ? first.substr(mark.size()) : std::string();
}

// The scale a picture script asks for on its second line, "-- scale: N"; "1"
// without one.
std::string ScaleOf(const fs::path& script) {
    std::ifstream in(script);
    std::string line;
    std::getline(in, line);
    std::getline(in, line);
    const std::string mark = "-- scale: ";
    return line.rfind(mark, 0) == 0 ? line.substr(mark.size()) : std::string("1");
}

std::vector<fs::path> PictureScripts() {
    std::vector<fs::path> scripts;
    for (const auto& e : fs::directory_iterator(PictureDir()))
        if (e.path().extension() == ".lua" && !ScreenOf(e.path()).empty()) scripts.push_back(e.path());
    std::sort(scripts.begin(), scripts.end());
    return scripts;
}

bool ReadPicture(const std::string& path, host::RgbaImage* image) {
    std::string error;
    const bool ok = host::ReadArtFile(path, image, &error);
    EXPECT_TRUE(ok) << error;
    return ok;
}

TEST(DocPictures, EveryPictureIsWhatTheProgramDrawsNow) {
    const std::vector<fs::path> scripts = PictureScripts();
    ASSERT_GE(scripts.size(), 4u);
    for (const fs::path& script : scripts) {
        SCOPED_TRACE(script.filename().string());
        TempFolder dir;
        const std::string out = dir / "picture.png";
        const auto r = RunTessel({"run", "--headless", "--screen", ScreenOf(script), "--scale", ScaleOf(script),
                                  "--png", out, script.string(), dir.Path},
                                 dir.Path);
        ASSERT_EQ(r.Status, 0) << r.Err;
        EXPECT_EQ(r.Err, "") << "the picture's script met an error";
        host::RgbaImage now;
        host::RgbaImage committed;
        fs::path png = script;
        png.replace_extension(".png");
        ASSERT_TRUE(ReadPicture(out, &now));
        ASSERT_TRUE(ReadPicture(png.string(), &committed)) << "run make docs to draw it";
        ASSERT_EQ(now.WidthPx, committed.WidthPx);
        ASSERT_EQ(now.HeightPx, committed.HeightPx);
        int differing = 0;
        for (int y = 0; y < now.HeightPx; ++y)
            for (int x = 0; x < now.WidthPx; ++x) differing += now.At(x, y) != committed.At(x, y) ? 1 : 0;
        EXPECT_LE(differing, now.WidthPx * now.HeightPx * 2 / 100)
            << differing << " pixels differ; if the change is meant, run make docs";
    }
}

}  // namespace
