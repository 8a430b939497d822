// The SDL2 overlay example run as its users run it, on SDL's offscreen video
// driver: what it shows of the toolbar, hovered and with its tooltip, is what
// a headless host shows for the same toolbar at the same place.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <tessel/tessel.hpp>

// Runs the built overlay program as a child process, reads the screenshot it saves and compares it
// pixel by pixel with a headless host. PlayerToolbar builds the same toolbar in this process, so
// its buttons, bitmaps and position must stay in step with the program's, or the comparison fails.
// RunProgram waits for the child to end, and the screenshot is read only after its exit code was
// 0. Both pictures hold 0x00BBGGRR values, which lets ExpectSame compare them directly.
extern char** environ;

namespace {

namespace fs = std::filesystem;

const std::string Art = std::string(TESSEL_BINARY_DIR) + "/examples-art";
const std::string Overlay = std::string(TESSEL_BINARY_DIR) + "/bin/overlay";
// The bar ends at row 144 + 64 = 208, which leaves 32 rows of the window for the tooltip below it.
constexpr int WindowW = 480, WindowH = 240, BarX = 80, BarY = 144, BarW = 320, BarH = 64;

struct Picture {
    int WidthPx = 0;
    int HeightPx = 0;
    std::vector<std::uint32_t> Bgr;  // 0x00BBGGRR, rows top-down
    // Does no range check; callers keep x and y inside the picture.
    std::uint32_t At(int x, int y) const { return Bgr[std::size_t(y) * std::size_t(WidthPx) + std::size_t(x)]; }
};

// A 24-bit bitmap file as SDL_SaveBMP writes it.
bool ReadBmp(const fs::path& path, Picture* picture) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> d((std::istreambuf_iterator<char>(in)), {});
    // 54 bytes are the file header of 14 and the info header of 40, so the fixed offsets read
    // below exist.
    if (d.size() < 54 || d[0] != 'B' || d[1] != 'M') return false;
    // Little-endian. The top byte is widened before its shift, as a value of 128 or more would not
    // fit a signed int.
    auto u32 = [&](std::size_t at) { return std::uint32_t(d[at] | d[at + 1] << 8 | d[at + 2] << 16 | std::uint32_t(d[at + 3]) << 24); };
    const std::uint32_t offset = u32(10);
    const int width = int(u32(18));
    const int height = int(u32(22));
    // A negative height, which marks a bitmap stored top-down, is refused; the loop below relies
    // on bottom-up rows.
    if ((d[28] | d[29] << 8) != 24 || width <= 0 || height <= 0) return false;
    // Rows are padded to four bytes: a width of 5 gives 15 bytes, stored as 16.
    const std::size_t row = (std::size_t(width) * 3 + 3) & ~std::size_t(3);
    if (d.size() < offset + row * std::size_t(height)) return false;
    picture->WidthPx = width;
    picture->HeightPx = height;
    picture->Bgr.resize(std::size_t(width) * std::size_t(height));
    for (int y = 0; y < height; ++y) {
        // The last stored row is the top one, so y = 0 reads row height - 1.
        const std::uint8_t* p = &d[offset + row * std::size_t(height - 1 - y)];
        for (int x = 0; x < width; ++x, p += 3)
            picture->Bgr[std::size_t(y) * std::size_t(width) + std::size_t(x)] = std::uint32_t(p[0]) << 16 | p[1] << 8 | p[2];
    }
    return true;
}

int RunProgram(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    // The pointers lead into args, which outlives the spawn; the cast is there because posix_spawn
    // takes non-const strings.
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // Set just around the spawn: the child gets it through environ, and this process does not keep
    // it.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ);
    unsetenv("SDL_VIDEODRIVER");
    if (spawned != 0) return -1;
    int status = 0;
    // A child ended by a signal has no exit code and counts as -1, like a failed spawn.
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// The overlay's toolbar on a headless host, at the overlay's place.
void PlayerToolbar(tessel::Host& host) {
    tessel::Control bar = host.CreateControl({.X = BarX, .Y = BarY, .WidthPx = BarW, .HeightPx = BarH});
    bar.Set("BitmapPath", Art);
    bar.Set("BitmapResource", "player.rg");
    bar.Set("Wallpaper", "wallpaper.bmp");
    bar.Set("ShowToolTip", true);
    bar.Call("StartForm", {"Player"});
    const char* names[] = {"Play", "Pause", "Stop", "Repeat"};
    const char* looks[] = {"3,play.bmp,8,8", "3,pause.bmp,60,8", "3,stop.bmp,112,8", "3,repeat.bmp,176,8"};
    for (int i = 0; i < 4; ++i) {
        bar.Call("AddButton", {names[i], looks[i]});
        // The tooltip text is the button's own name; Eject below gets none.
        bar.Call("SetButtonToolTip", {names[i], names[i]});
    }
    bar.Call("AddButton", {"Eject", "9,eject.bmp,264,8"});
    bar.Call("EndForm");
    bar.Call("SetButtonGroup", {"Play;Pause;Stop"});
    bar.Call("OpenForm", {"Player"});
}

class OverlayTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/tessel-overlay-XXXXXX";
        Dir = mkdtemp(pattern);
    }
    void TearDown() override { fs::remove_all(Dir); }

    // Compares rect of the screenshot with the headless screen.
    static void ExpectSame(const Picture& shot, tessel::Host& host, int x0, int y0, int w, int h) {
        int differing = 0;
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x)
                if (shot.At(x, y) != host.Pixel(x, y).value_or(0xFFFFFFFF) && differing++ == 0)
                    ADD_FAILURE() << "first difference at " << x << "," << y;
        EXPECT_EQ(differing, 0);
    }
    fs::path Dir;
};

TEST_F(OverlayTest, ShowsTheToolbarOverItsOwnDrawing) {
    const fs::path shot = Dir / "rest.bmp";
    ASSERT_EQ(RunProgram({Overlay, Art, "--frames", "1", "--screenshot", shot.string()}), 0);
    Picture picture;
    ASSERT_TRUE(ReadBmp(shot, &picture));
    ASSERT_EQ(picture.WidthPx, WindowW);
    ASSERT_EQ(picture.HeightPx, WindowH);
    tessel::Host host;
    PlayerToolbar(host);
    host.Idle();
    ExpectSame(picture, host, BarX, BarY, BarW, BarH);
    // Compares (5, 5) with (85, 149), one outside the bar and one inside, so a picture of one flat
    // colour fails.
    EXPECT_NE(picture.At(5, 5), picture.At(BarX + 5, BarY + 5)) << "the program's own scene around the toolbar";
}

TEST_F(OverlayTest, HoverAndTooltipComeFromItsOwnLoop) {
    const fs::path shot = Dir / "hover.bmp";
    // Frame 1 shows the hover, frame 2 the tooltip that the loop's timers bring.
    ASSERT_EQ(RunProgram({Overlay, Art, "--hover", std::to_string(BarX + 20) + "," + std::to_string(BarY + 26), "--frames", "2",
                   "--screenshot", shot.string()}),
              0);
    Picture picture;
    ASSERT_TRUE(ReadBmp(shot, &picture));
    tessel::Host host;
    PlayerToolbar(host);
    host.Move(BarX + 20, BarY + 26);
    // The headless host needs its own waiting time for the tooltip, which the second frame brings
    // in the program.
    host.Wait(1600);
    ExpectSame(picture, host, BarX, BarY, BarW, BarH);
    // The tooltip hangs below Play: wherever the headless screen shows it
    // (not the grey of the headless form), the overlay shows the same pixels.
    int tipPixels = 0;
    for (int y = BarY + BarH; y < WindowH; ++y)
        for (int x = BarX; x < BarX + BarW; ++x) {
            const std::uint32_t headless = host.Pixel(x, y).value_or(0);
            // The program draws its own scene where the headless form is plain grey, so those
            // pixels cannot be compared.
            if (headless == 0xC0C0C0) continue;
            ++tipPixels;
            ASSERT_EQ(picture.At(x, y), headless) << x << "," << y;
        }
    // Keeps the loop from passing on nothing when no tooltip appeared on the headless screen.
    EXPECT_GT(tipPixels, 200) << "the tooltip shows";
}

}  // namespace
