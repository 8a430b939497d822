// The widget's copy of the frame buffer at a device pixel ratio of 2: damage
// in device pixels that begins or ends inside a logical pixel repaints the
// whole logical pixel, and only the damaged device pixels are copied. (The
// surface's own damage falls on whole logical pixels, so this is the copy's
// own promise, tested on it directly.)
#include <gtest/gtest.h>

#include "DamageCopy.h"

#include <QImage>

#include <vector>

namespace tessel::test {
namespace {

TEST(DamageCopyTest, AtScaleTwoDamageInsideALogicalPixelRepaintsThatWholePixel) {
    constexpr int side = 8;  // device pixels: 4 x 4 logical
    std::vector<std::uint32_t> pixels(side * side, 0xFF000000u);
    tessel::FrameBuffer buffer;
    buffer.Pixels = pixels.data();
    buffer.WidthPx = side;
    buffer.HeightPx = side;
    buffer.StrideBytes = side * 4;
    QImage image;
    buffer.Damage = {{0, 0, side, side}};
    ASSERT_EQ(qtwidget::CopyDamage(buffer, 2, image), QVector<QRect>{QRect(0, 0, 4, 4)});
    struct Case {
        tessel::Rect Device;
        QRect Logical;
    };
    const Case cases[] = {
        {{1, 1, 2, 3}, QRect(0, 0, 2, 2)},  // begins and ends inside logical pixels
        {{2, 2, 1, 1}, QRect(1, 1, 1, 1)},  // ends inside one
        {{3, 5, 2, 2}, QRect(1, 2, 2, 2)},
        {{6, 6, 2, 2}, QRect(3, 3, 1, 1)},  // whole logical pixels
    };
    for (const Case& k : cases) {
        std::fill(pixels.begin(), pixels.end(), 0xFF000000u);
        for (int y = k.Device.Y; y < k.Device.Y + k.Device.HeightPx; ++y)
            for (int x = k.Device.X; x < k.Device.X + k.Device.WidthPx; ++x) pixels[y * side + x] = 0xFF00FF00u;
        buffer.Damage = {k.Device};
        EXPECT_EQ(qtwidget::CopyDamage(buffer, 2, image), QVector<QRect>{k.Logical})
            << k.Device.X << "," << k.Device.Y << " " << k.Device.WidthPx << "x" << k.Device.HeightPx;
        for (int y = k.Device.Y; y < k.Device.Y + k.Device.HeightPx; ++y)
            for (int x = k.Device.X; x < k.Device.X + k.Device.WidthPx; ++x)
                ASSERT_EQ(image.pixel(x, y), 0xFF00FF00u) << x << "," << y;
        // Restore the copy for the next case.
        std::fill(pixels.begin(), pixels.end(), 0xFF000000u);
        buffer.Damage = {{0, 0, side, side}};
        qtwidget::CopyDamage(buffer, 2, image);
    }
}

}  // namespace
}  // namespace tessel::test
