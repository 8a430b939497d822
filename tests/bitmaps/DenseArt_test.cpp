// Art for a dense screen: at a device scale N, NAME@Nx.bmp of exactly N times
// NAME.bmp's size is drawn instead of NAME.bmp, from the file, the bundle or
// the module; geometry stays NAME.bmp's.
#include <gtest/gtest.h>

#include "BitmapTestSupport.h"
#include "tests/support/ControlFixture.h"

namespace {

using bitmaptest::BundleBytes;
using bitmaptest::PixelOf;
using bitmaptest::Rgb;

constexpr int FrameW = 10;
constexpr int FrameH = 8;
constexpr int ButtonX = 5;
constexpr int ButtonY = 4;

// Dense art whose every device pixel differs from its neighbours and from the
// 1 x art's colours: frame k's pixel (x, y) is k, x and y in its bytes.
tessel::test::DibSpec DenseStrip(int frames, int widthPx = FrameW * 2, int frameHeightPx = FrameH * 2) {
    tessel::test::DibSpec spec;
    spec.WidthPx = widthPx;
    spec.HeightPx = frameHeightPx * frames;
    spec.BitCount = 24;
    for (int y = 0; y < spec.HeightPx; ++y)
        for (int x = 0; x < spec.WidthPx; ++x)
            spec.Pixels.push_back(std::uint32_t(0x80 + y / frameHeightPx) << 16 | std::uint32_t(x * 8) << 8 |
                                  std::uint32_t((y % frameHeightPx) * 8));
    return spec;
}

std::uint32_t DensePixel(int frame, int x, int y) {
    return std::uint32_t(0x80 + frame) << 16 | std::uint32_t(x * 8) << 8 | std::uint32_t(y * 8);
}

class DenseArtTest : public ControlFixture {
protected:
    platform::DisplaySettings Display() const override {
        platform::DisplaySettings d;
        d.WidthPx = 640;
        d.HeightPx = 480;
        d.Scale = 2;
        return d;
    }
    RECT ControlRect() const override { return RECT{0, 0, 100, 60}; }
    void TearDown() override {
        if (Module) FreeModule(Module);
        ControlFixture::TearDown();
    }

    // A type 2 button (normal, hover, pressed) from play.bmp at (5, 4).
    void OpenPlay() {
        Ctrl->BitmapPath = TempDir;
        Ctrl->StartForm("Main");
        ASSERT_EQ(Ctrl->AddButton("Play", "2,play.bmp," + std::to_string(ButtonX) + "," + std::to_string(ButtonY)), 1);
        Ctrl->EndForm();
        ASSERT_EQ(Ctrl->OpenForm("Main"), 1);
        Pump();
    }
    // Device pixels of the button whose colour is not what dense frame k shows.
    int OffDense(int frame) {
        int off = 0;
        for (int y = 0; y < 2 * FrameH; ++y)
            for (int x = 0; x < 2 * FrameW; ++x)
                off += platform::ScreenDevicePixel(2 * ButtonX + x, 2 * ButtonY + y) != Rgb(DensePixel(frame, x, y));
        return off;
    }
    // Device pixels of the button that are not colour: the 1 x art enlarged.
    int OffPlain(std::uint32_t rgb) {
        int off = 0;
        for (int y = 0; y < 2 * FrameH; ++y)
            for (int x = 0; x < 2 * FrameW; ++x)
                off += platform::ScreenDevicePixel(2 * ButtonX + x, 2 * ButtonY + y) != Rgb(rgb);
        return off;
    }
    HBITMAP Load(const std::string& name) {
        HDC dc = Ctrl->GetDC();
        const HBITMAP b = Ctrl->NamedBitmapExists(name) ? Ctrl->LoadNamedBitmap(dc, name) : HBITMAP();
        Ctrl->ReleaseDC(dc);
        return b;
    }
    HINSTANCE Module;
};

TEST_F(DenseArtTest, TheDenseStripIsWhatTheScreenShowsWhileGeometryAndHitsStayLogical) {
    WriteBmp("play.bmp", Strip(FrameW, FrameH, {0xFF0000, 0x00FF00, 0x0000FF}));
    WriteBmp("play@2x.bmp", DenseStrip(3));
    OpenPlay();
    EXPECT_EQ(Messages, std::vector<std::string>{});
    // The button keeps the 1 x art's size.
    EXPECT_EQ(Ctrl->OpenFormSlots.Width[1], FrameW);
    EXPECT_EQ(Ctrl->OpenFormSlots.Height[1], FrameH);
    EXPECT_EQ(OffDense(0), 0);
    // Pixel reads the device pixel at the logical pixel's top-left corner.
    EXPECT_EQ(platform::ScreenPixel(ButtonX + 3, ButtonY + 2), Rgb(DensePixel(0, 6, 4)));

    // The pointer at logical points: inside the button's last column it hovers
    // (frame 1 of the dense art), one pixel right of it nothing is hit.
    platform::InjectMouse(WM_MOUSEMOVE, POINT{ButtonX + FrameW - 1, ButtonY + FrameH - 1}, 0);
    Pump();
    EXPECT_EQ(EventNames(), (std::vector<std::string>{"ButtonGotFocus", "ButtonMouseMove"}));
    EXPECT_EQ(OffDense(1), 0);
    platform::InjectMouse(WM_MOUSEMOVE, POINT{ButtonX + FrameW, ButtonY + FrameH - 1}, 0);
    Pump();
    EXPECT_EQ(EventNames().back(), "ButtonLostFocus");
    EXPECT_EQ(OffDense(0), 0);
}

TEST_F(DenseArtTest, DenseArtOfAnyOtherSizeOrScaleIsIgnored) {
    struct Case {
        const char* Name;
        int WidthPx, FrameHeightPx;
        const char* What;
    };
    const Case cases[] = {
        {"play@2x.bmp", 2 * FrameW + 1, 2 * FrameH, "one pixel too wide"},
        {"play@2x.bmp", 2 * FrameW, 2 * FrameH - 1, "short"},
        // Sizes that scale 2 divides, so that only the comparison with the
        // 1 x art's size refuses them.
        {"play@2x.bmp", 2 * FrameW, 2 * FrameH + 2, "of the right width, two rows a frame too tall"},
        {"play@2x.bmp", 2 * FrameW + 2, 2 * FrameH, "of the right height, two columns too wide"},
        {"play@2x.bmp", FrameW, FrameH, "the 1 x size"},
        {"play@3x.bmp", 3 * FrameW, 3 * FrameH, "for another scale"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        RecreateControl(ControlMode::User);
        std::filesystem::remove(PathOf("play@2x.bmp"));
        std::filesystem::remove(PathOf("play@3x.bmp"));
        WriteBmp("play.bmp", Strip(FrameW, FrameH, {0xFF0000, 0x00FF00, 0x0000FF}));
        WriteBmp(c.Name, DenseStrip(3, c.WidthPx, c.FrameHeightPx));
        OpenPlay();
        EXPECT_EQ(Messages, std::vector<std::string>{});
        EXPECT_EQ(OffPlain(0xFF0000), 0);  // the 1 x art, enlarged
    }
}

TEST_F(DenseArtTest, TheBundleAndTheModuleServeDenseArtByTheSameNames) {
    WriteBytes("art.res",
               BundleBytes({{"bundled.bmp", tessel::test::BmpFile(Solid(3, 2, 0xFF0000))},
                            {"bundled@2x.bmp", tessel::test::BmpFile(DenseStrip(1, 6, 4))}}));
    WriteBmp("module/Moduled.bmp", Solid(3, 2, 0x00FF00));
    WriteBmp("module/Moduled@2x.bmp", DenseStrip(1, 6, 4));
    WriteBmp("module/Plain.bmp", Solid(3, 2, 0x0000FF));
    Module = LoadModule(PathOf("module").c_str());
    ASSERT_TRUE(Module);
    Ctrl->hInstanceBitmapResource = LONG(Module.Value);
    Ctrl->BitmapResource = PathOf("art.res");
    for (const char* name : {"bundled.bmp", "moduled.bmp", "plain.bmp"}) {
        SCOPED_TRACE(name);
        const HBITMAP b = Load(TempDir + "\\" + name);
        ASSERT_TRUE(b);
        EXPECT_EQ(BitmapSize(b).cx, 3);
        EXPECT_EQ(BitmapSize(b).cy, 2);
        platform::SurfaceView view;
        ASSERT_TRUE(platform::GetSurface(b, &view));
        const bool dense = std::string(name) != "plain.bmp";
        EXPECT_EQ(view.Scale, dense ? 2 : 1);
        EXPECT_EQ(view.WidthPx, dense ? 6 : 3);
        // Its logical pixel (2, 1) is the dense art's device pixel (4, 2).
        EXPECT_EQ(PixelOf(b, 2, 1), dense ? Rgb(DensePixel(0, 4, 2)) : Rgb(0x0000FF));
        DeleteObject(b);
    }
    EXPECT_EQ(Messages, std::vector<std::string>{});
}

// The cache of decoded pictures serves each scale its own art, in either
// order: the 1 x art for a scale-1 context, the @2x art at scale 2 for a
// scale-2 one, and the @2x file asked for by its own name at scale 1 is that
// file at scale 1, not the dense art a scale-2 load declared.
TEST_F(DenseArtTest, TheCacheServesEachScaleItsOwnArtInEitherOrder) {
    WriteBmp("play.bmp", Strip(FrameW, FrameH, {0xFF0000, 0x00FF00, 0x0000FF}));
    WriteBmp("play@2x.bmp", DenseStrip(3));
    Ctrl->BitmapPath = TempDir;
    HDC window = Ctrl->GetDC();
    ASSERT_EQ(GetDeviceScale(window), 2);
    HDC plain = CreateCompatibleDC(nullptr);
    const HBITMAP plainTarget = platform::CreateDeviceBitmap(1, 1, 1);
    const HGDIOBJ previous = SelectObject(plain, plainTarget);
    ASSERT_EQ(GetDeviceScale(plain), 1);
    struct Load {
        HDC Dc;
        const char* Name;
        int Scale;            // of the bitmap served
        int LogicalWidthPx;   // as GetObject reports it
        std::uint32_t At3x2;  // the colour at logical (3, 2)
    };
    const Load plainPlay{plain, "play.bmp", 1, FrameW, 0xFF0000};
    const Load densePlay{window, "play.bmp", 2, FrameW, DensePixel(0, 6, 4)};
    const Load plainDense{plain, "play@2x.bmp", 1, 2 * FrameW, DensePixel(0, 3, 2)};
    for (const Load& load : {plainPlay, densePlay, plainPlay, plainDense, densePlay, plainDense, plainPlay}) {
        SCOPED_TRACE(std::string(load.Name) + " at scale " + std::to_string(GetDeviceScale(load.Dc)));
        const std::string name = Ctrl->ApplyBitmapPath(load.Name);
        const HBITMAP b = Ctrl->LoadNamedBitmap(load.Dc, name);
        ASSERT_TRUE(b);
        BITMAP info{};
        ASSERT_EQ(GetObject(b, sizeof info, &info), int(sizeof info));
        EXPECT_EQ(info.bmWidth, load.LogicalWidthPx);
        HDC reader = CreateCompatibleDC(nullptr);
        const HGDIOBJ old = SelectObject(reader, b);
        EXPECT_EQ(GetDeviceScale(reader), load.Scale);
        EXPECT_EQ(GetPixel(reader, 3, 2), Rgb(load.At3x2));
        SelectObject(reader, old);
        DeleteDC(reader);
        DeleteObject(b);
    }
    SelectObject(plain, previous);
    DeleteObject(plainTarget);
    DeleteDC(plain);
    Ctrl->ReleaseDC(window);
    EXPECT_EQ(Messages, std::vector<std::string>{});
}

class DenseArtAtScaleOneTest : public DenseArtTest {
protected:
    platform::DisplaySettings Display() const override {
        platform::DisplaySettings d = DenseArtTest::Display();
        d.Scale = 1;
        return d;
    }
};

TEST_F(DenseArtAtScaleOneTest, AtScaleOneDenseArtIsNotLookedAt) {
    WriteBmp("play.bmp", Strip(FrameW, FrameH, {0xFF0000, 0x00FF00, 0x0000FF}));
    WriteBmp("play@2x.bmp", DenseStrip(3));
    OpenPlay();
    for (int y = 0; y < FrameH; ++y)
        for (int x = 0; x < FrameW; ++x)
            EXPECT_EQ(platform::ScreenDevicePixel(ButtonX + x, ButtonY + y), Rgb(0xFF0000));
}

}  // namespace
