// Painting on a window of device scale 2: everything straight (frames from
// 1 x strips, borders, the pressed offset, lines) covers whole logical pixels
// at device resolution, so it is the scale-1 picture with each pixel doubled;
// geometry and the pixel test stay logical.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gdi/Raster.h"
#include "render/BlitScope.h"

#include "RenderFixture.h"

namespace interact {
// The pixel test's switch between its direct read and cutting the frame out.
extern bool ShapeFastPath;
}  // namespace interact

namespace render_test {
namespace {

constexpr int Width = 60;
constexpr int Height = 40;

// The device pixels of the control's window, as stored values, rows top-down.
struct DeviceImage {
    int WidthPx = 0;
    int HeightPx = 0;
    std::vector<std::uint32_t> Pixels;
    std::uint32_t At(int x, int y) const { return Pixels[std::size_t(y) * std::size_t(WidthPx) + std::size_t(x)]; }
};

class ScaledPaintTest : public RenderFixture {
protected:
    // The window's pixels copied through a context of its own scale.
    DeviceImage Capture() {
        const HDC window = GetDC(Control->m_hWnd);
        const HBITMAP copy = CreateCompatibleBitmap(window, Width, Height);
        const HDC memory = CreateCompatibleDC(window);
        const HGDIOBJ previous = SelectObject(memory, copy);
        BitBlt(memory, 0, 0, Width, Height, window, 0, 0, SRCCOPY);
        SelectObject(memory, previous);
        DeleteDC(memory);
        ReleaseDC(Control->m_hWnd, window);
        platform::SurfaceView view;
        DeviceImage image;
        if (platform::GetSurface(copy, &view)) {
            image.WidthPx = view.WidthPx;
            image.HeightPx = view.HeightPx;
            for (int y = 0; y < view.HeightPx; ++y) {
                const std::uint8_t* row = view.Pixels + std::size_t(y) * view.PitchBytes;
                for (int x = 0; x < view.WidthPx; ++x) {
                    std::uint32_t stored = row[x];  // an 8-bit screen's palette index
                    if (view.Format == platform::PixelFormat::Xrgb8888) std::memcpy(&stored, row + 4 * x, 4);
                    image.Pixels.push_back(stored);
                }
            }
        }
        DeleteObject(copy);
        return image;
    }

    // A control on a form of that scale, with a few looks and lines drawn.
    DeviceImage PaintScene(int scale, int visual) {
        EXPECT_TRUE(platform::SetWindowDeviceScale(Form, scale));
        MakeControl(Width, Height);
        EXPECT_EQ(platform::WindowDeviceScale(Control->m_hWnd), scale);
        Control->AutoButtonBorder = TRUE;
        AddSlot(1, 1, 4, 4, 14, 10);   // opaque: raised on hover, offset and sunken when pressed
        AddSlot(2, 4, 22, 4, 14, 10);  // masked, offset
        AddSlot(3, 0, 40, 4, 14, 10);  // no strip: the background offset
        Control->ForeColor = LONG(RGB(0x10, 0x20, 0x30));
        Control->DrawLine(0, 30, 50, 30);
        Control->DrawLine(55, 0, 55, 38);
        Control->DrawLine(2, 18, 30, 36);  // a diagonal
        FullPaint();
        for (int slot = 1; slot <= 3; ++slot) Control->PaintSlot(slot, visual);
        Pump();
        DeviceImage image = Capture();
        Control.reset();
        Pump();
        return image;
    }

    // The scene at scale 2 is the scene at scale 1 with each pixel doubled,
    // in every look.
    void ExpectSceneDoubled() {
        for (const int visual : {VisualNormal, VisualHover, VisualPressed, VisualOn, VisualOnHover}) {
            SCOPED_TRACE(visual);
            const DeviceImage one = PaintScene(1, visual);
            const DeviceImage two = PaintScene(2, visual);
            ASSERT_EQ(one.WidthPx, Width);
            ASSERT_EQ(two.WidthPx, 2 * Width);
            ASSERT_EQ(two.HeightPx, 2 * Height);
            int differing = 0;
            for (int y = 0; y < two.HeightPx; ++y)
                for (int x = 0; x < two.WidthPx; ++x) {
                    // The diagonal steps at device resolution: its rows are left out.
                    if (y >= 2 * 18 && y < 2 * 37 && x < 2 * 32) continue;
                    differing += two.At(x, y) != one.At(x / 2, y / 2);
                }
            EXPECT_EQ(differing, 0);
        }
    }
};

class ScaledPaintPaletteTest : public ScaledPaintTest {
protected:
    int DisplayBits() const override { return 8; }
};

TEST_F(ScaledPaintTest, BordersOffsetsAndStraightLinesAreTheScaleOnePictureDoubled) { ExpectSceneDoubled(); }
TEST_F(ScaledPaintPaletteTest, OnAPaletteScreenTooThePictureIsDoubled) { ExpectSceneDoubled(); }

TEST_F(ScaledPaintTest, AtScaleTwoTheFastPathsDrawWhatThePlainPathsDraw) {
    for (const int visual : {VisualNormal, VisualHover, VisualPressed, VisualOn}) {
        SCOPED_TRACE(visual);
        const DeviceImage fast = PaintScene(2, visual);
        render::SetPaintFastPaths(render::PaintFastPaths::Disabled);
        platform::gdi::SetFastPaths(platform::gdi::FastPaths::Disabled);
        const DeviceImage plain = PaintScene(2, visual);
        render::SetPaintFastPaths(render::PaintFastPaths::Enabled);
        platform::gdi::SetFastPaths(platform::gdi::FastPaths::Enabled);
        EXPECT_EQ(fast.Pixels, plain.Pixels);
    }
}

TEST_F(ScaledPaintTest, ARaisedBorderIsTwoDevicePixelsWideAndKeepsItsCorners) {
    // The 20 x 10 button at (5, 5): highlight from (5, 5) to (23, 5) and down to
    // (5, 13), shadow from (24, 6) and along row 14; (24, 5) and (5, 14) untouched.
    ASSERT_TRUE(platform::SetWindowDeviceScale(Form, 2));
    MakeControl(Width, Height);
    Control->AutoButtonBorder = TRUE;
    AddSlot(1, 1, 5, 5, 20, 10);
    FullPaint();
    Control->PaintSlot(1, VisualHover);
    Pump();
    const DeviceImage image = Capture();
    const auto stored = [](COLORREF c) {
        return (std::uint32_t(GetRValue(c)) << 16) | (std::uint32_t(GetGValue(c)) << 8) | GetBValue(c);
    };
    for (int d = 0; d < 2; ++d) {
        for (int x = 10; x < 48; ++x) EXPECT_EQ(image.At(x, 10 + d), stored(Highlight)) << x;
        for (int y = 10; y < 28; ++y) EXPECT_EQ(image.At(10 + d, y), stored(Highlight)) << y;
        for (int y = 12; y < 30; ++y) EXPECT_EQ(image.At(48 + d, y), stored(Shadow)) << y;
        for (int x = 12; x < 50; ++x) EXPECT_EQ(image.At(x, 28 + d), stored(Shadow)) << x;
    }
    EXPECT_EQ(image.At(48, 10), stored(FrameColor(0)));
    EXPECT_EQ(image.At(49, 11), stored(FrameColor(0)));
    EXPECT_EQ(image.At(10, 28), stored(FrameColor(0)));
    // The frame inside the border is the 1 x art enlarged: the marker column,
    // one logical pixel wide, is two device pixels wide.
    EXPECT_EQ(image.At(2 * (5 + MarkerColumn), 20), stored(Marker));
    EXPECT_EQ(image.At(2 * (5 + MarkerColumn) + 1, 20), stored(Marker));
    EXPECT_NE(image.At(2 * (5 + MarkerColumn) + 2, 20), stored(Marker));
}

TEST_F(ScaledPaintTest, TheShapedPixelTestReadsLogicalPoints) {
    // A shaped button (its mask black on the left half) at scale 2: the hit
    // test takes logical points, as at scale 1.
    ASSERT_TRUE(platform::SetWindowDeviceScale(Form, 2));
    MakeControl(Width, Height);
    AddSlot(1, 8, 10, 10, 16, 12);
    FullPaint();
    // Both ways: read straight from the strip, and from the mask frame cut out.
    for (const bool direct : {true, false}) {
        interact::ShapeFastPath = direct;
        EXPECT_TRUE(Control->HitTestShape(1, 10 + 3, 10 + 5));
        EXPECT_TRUE(Control->HitTestShape(1, 10 + 7, 10 + 5));
        EXPECT_FALSE(Control->HitTestShape(1, 10 + 8, 10 + 5));
        EXPECT_FALSE(Control->HitTestShape(1, 10 + 15, 10 + 11));
    }
    interact::ShapeFastPath = true;
}

// The label text "Tessel" left and top aligned with margins 3 and 2, 12-pixel
// Arial, black; with the shadow in white when shadowed.
std::string LabelSpec(bool shadowed) {
    return std::string("Tessel,0,0,3,2,1,12,0,0,0,0,0,") + (shadowed ? "1,255,255,255" : "0");
}

TEST_F(ScaledPaintTest, ALabelIsFreeTypesRenderingAtTwiceItsSize) {
    ASSERT_TRUE(platform::SetWindowDeviceScale(Form, 2));
    MakeControl(Width, Height);
    AddSlot(1, 1, 4, 6, 50, 20);
    Control->OpenFormSlots.LabelText[1] = LabelSpec(false);
    FullPaint();
    const DeviceImage image = Capture();

    // FreeType's own rendering of the text at 24 pixels on the frame's colour,
    // at twice the label's place ((4 + 3, 6 + 2) in the control).
    const HDC plain = CreateCompatibleDC(nullptr);
    const HBITMAP bitmap = render::SolidBitmap(plain, FrameColor(0), 2 * Width, 2 * Height);
    const HGDIOBJ previousBitmap = SelectObject(plain, bitmap);
    const HFONT font = CreateFontA(-24, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
    const HGDIOBJ previousFont = SelectObject(plain, font);
    SetBkMode(plain, TRANSPARENT);
    SetTextColor(plain, RGB(0, 0, 0));
    TextOutA(plain, 2 * 7, 2 * 8, "Tessel", 6);
    SelectObject(plain, previousFont);
    DeleteObject(font);
    int inked = 0, differing = 0, splitBlocks = 0;
    // Inside the button, left of the marker column's doubled stripe.
    for (int y = 2 * 6; y < 2 * 26; ++y)
        for (int x = 2 * 4; x < 2 * 54; ++x) {
            if (x / 2 == 4 + MarkerColumn) continue;
            const COLORREF expected = GetPixel(plain, x, y);
            const std::uint32_t want = (std::uint32_t(GetRValue(expected)) << 16) |
                                       (std::uint32_t(GetGValue(expected)) << 8) | GetBValue(expected);
            inked += expected != FrameColor(0);
            differing += image.At(x, y) != want;
            if (x % 2 == 0 && y % 2 == 0) splitBlocks += image.At(x, y) != image.At(x + 1, y + 1);
        }
    SelectObject(plain, previousBitmap);
    DeleteObject(bitmap);
    DeleteDC(plain);
    EXPECT_GT(inked, 200);
    EXPECT_EQ(differing, 0);
    EXPECT_GT(splitBlocks, 20);  // glyph edges inside logical pixels: not repeated pixels
}

TEST_F(ScaledPaintTest, TheLabelShadowIsTwoLogicalPixelsRightAndOneDown) {
    // The shadow's ink reaches 2 x 2 device pixels further right and 2 x 1
    // further down than the text's.
    ASSERT_TRUE(platform::SetWindowDeviceScale(Form, 2));
    int right[2] = {0, 0}, bottom[2] = {0, 0};
    for (const bool shadowed : {false, true}) {
        MakeControl(Width, Height);
        AddSlot(1, 1, 4, 6, 50, 20);
        Control->OpenFormSlots.LabelText[1] = LabelSpec(shadowed);
        FullPaint();
        const DeviceImage image = Capture();
        const std::uint32_t frame = (std::uint32_t(GetRValue(FrameColor(0))) << 16) |
                                    (std::uint32_t(GetGValue(FrameColor(0))) << 8) | GetBValue(FrameColor(0));
        for (int y = 2 * 6; y < 2 * 26; ++y)
            for (int x = 2 * 4; x < 2 * 54; ++x) {
                if (x / 2 == 4 + MarkerColumn || image.At(x, y) == frame) continue;
                right[shadowed] = std::max(right[shadowed], x);
                bottom[shadowed] = std::max(bottom[shadowed], y);
            }
        Control.reset();
        Pump();
    }
    EXPECT_GT(right[0], 0);
    EXPECT_EQ(right[1], right[0] + 4);
    EXPECT_EQ(bottom[1], bottom[0] + 2);
}

}  // namespace
}  // namespace render_test
