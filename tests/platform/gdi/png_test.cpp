// PNG output, read back through libpng.
#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>

#include "GdiTestSupport.h"

using namespace tessel::test;

// Draws three known pixels into a 3 x 2 bitmap at each display depth, writes it as PNG and decodes
// the file with libpng, so the writer is checked by independent code. The depth is set before the
// bitmap is made, and the expected bytes are the same for both depths. Afterwards two refused
// writes are tried: a null bitmap and a path in a missing directory.
TEST(Png, WritesTheColoursOfBothDepths) {
    // The process id keeps test processes running at once out of each other's directory.
    const auto dir = std::filesystem::temp_directory_path() / ("tessel_png_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    for (int bits : {32, 8}) {
        ScopedDisplayDepth depth(bits);
        MemoryBitmap b(3, 2);
        SetPixel(b.Dc, 0, 0, RGB(255, 0, 0));
        SetPixel(b.Dc, 1, 0, RGB(0, 255, 0));
        SetPixel(b.Dc, 2, 1, RGB(255, 255, 255));
        const std::string path = (dir / ("out" + std::to_string(bits) + ".png")).string();
        std::string error;
        ASSERT_TRUE(platform::WritePng(b.Bitmap, path, &error)) << error;

        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str()));
        // PNG_IMAGE_SIZE depends on the format, so this comes before the buffer is sized: 3 x 2 x
        // 3 = 18 bytes.
        image.format = PNG_FORMAT_RGB;
        std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
        ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
        EXPECT_EQ(image.width, 3u);
        EXPECT_EQ(image.height, 2u);
        EXPECT_EQ((std::vector<std::uint8_t>(rgb.begin(), rgb.begin() + 6)),
                  (std::vector<std::uint8_t>{255, 0, 0, 0, 255, 0}));
        EXPECT_EQ((std::vector<std::uint8_t>(rgb.end() - 3, rgb.end())), (std::vector<std::uint8_t>{255, 255, 255}));
    }
    std::string error;
    EXPECT_FALSE(platform::WritePng(HBITMAP(), (dir / "x.png").string(), &error));
    EXPECT_FALSE(error.empty());
    MemoryBitmap b(1, 1);
    EXPECT_FALSE(platform::WritePng(b.Bitmap, (dir / "no/such/dir/x.png").string(), &error));
    std::filesystem::remove_all(dir);
}
