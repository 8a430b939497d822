// Large blocks kept when freed and handed out again: a zeroed block is zeroed
// however it was used before, at every size the pool treats apart.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "../../support/DibWriter.h"
#include "platform/gdi/BlockPool.h"
#include "platform/gdi/HandleTable.h"
#include "platform/gdi/KeptBitmap.h"
#include "platform/gdi/Objects.h"
#include "platform/gdi/Surface.h"
#include "platform/wingdi.h"

namespace {

bool AllZero(const std::uint8_t* bytes, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i)
        if (bytes[i] != 0) return false;
    return true;
}

TEST(BlockPool, AZeroedBlockIsZeroedWhenItComesAgain) {
    // Below the pool, kept by it, and mapped on its own with huge pages.
    for (const std::size_t bytes : {std::size_t(4) << 10, std::size_t(300) << 10, std::size_t(3) << 20}) {
        SCOPED_TRACE(bytes);
        for (int round = 0; round < 3; ++round) {
            std::uint8_t* block = platform::gdi::AllocateBlock(bytes, platform::gdi::BlockFill::Zeroed);
            ASSERT_TRUE(block);
            ASSERT_TRUE(AllZero(block, bytes));
            std::memset(block, 0xAB, bytes);
            platform::gdi::FreeBlock(block);
        }
        // Bitmaps and global blocks take their memory from the same place.
        const int side = int(std::size_t(1) << 10);
        const int rows = int(bytes / 4 / std::size_t(side)) + 1;
        for (int round = 0; round < 2; ++round) {
            HDC dc = CreateCompatibleDC(nullptr);
            HBITMAP bitmap = CreateCompatibleBitmap(dc, side, rows);
            platform::SurfaceView view;
            ASSERT_TRUE(platform::GetSurface(bitmap, &view));
            ASSERT_TRUE(AllZero(view.Pixels, std::size_t(view.PitchBytes) * std::size_t(view.HeightPx)));
            std::memset(view.Pixels, 0xCD, std::size_t(view.PitchBytes) * std::size_t(view.HeightPx));
            DeleteObject(bitmap);
            DeleteDC(dc);

            HGLOBAL g = GlobalAlloc(GHND, bytes);
            auto* p = static_cast<std::uint8_t*>(GlobalLock(g));
            ASSERT_TRUE(p);
            ASSERT_TRUE(AllZero(p, bytes));
            std::memset(p, 0xEF, bytes);
            GlobalUnlock(g);
            GlobalFree(g);
        }
    }
}

// A large block leaves the rest of its last huge page as a free block: the
// blocks handed out next, of that size or a little less, are zeroed when
// asked so and writable to their end, while the large block keeps its bytes.
TEST(BlockPool, TheRestOfALargeBlocksLastHugePageServesTheNextBlocks) {
    constexpr std::size_t MiB = std::size_t(1) << 20;
    for (const std::size_t bytes : {3 * MiB, 2 * MiB + 4096, 5 * MiB + 100, 4 * MiB}) {
        SCOPED_TRACE(bytes);
        std::uint8_t* large = platform::gdi::AllocateBlock(bytes, platform::gdi::BlockFill::Zeroed);
        ASSERT_TRUE(large);
        ASSERT_TRUE(AllZero(large, bytes));
        std::memset(large, 0x5A, bytes);
        const std::size_t rest = (bytes + 2 * MiB - 1) / (2 * MiB) * (2 * MiB) - (bytes + 4095) / 4096 * 4096;
        std::vector<std::uint8_t*> next;
        for (const std::size_t size : {rest, rest - rest / 8, rest}) {
            if (size < platform::gdi::PooledMinBytes) continue;
            std::uint8_t* block = platform::gdi::AllocateBlock(size, platform::gdi::BlockFill::Zeroed);
            ASSERT_TRUE(block);
            ASSERT_TRUE(AllZero(block, size));
            std::memset(block, 0xA5, size);
            next.push_back(block);
        }
        for (std::size_t i = 0; i < bytes; ++i) ASSERT_EQ(large[i], 0x5A) << i;
        for (std::uint8_t* block : next) platform::gdi::FreeBlock(block);
        platform::gdi::FreeBlock(large);
    }
}

TEST(KeptBitmap, IsNoLiveObjectAndEveryCopyHasItsPixels) {
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, 5, 3);
    platform::SurfaceView view;
    ASSERT_TRUE(platform::GetSurface(bitmap, &view));
    for (int i = 0; i < view.PitchBytes * view.HeightPx; ++i) view.Pixels[i] = std::uint8_t(i * 7);
    const std::size_t live = platform::gdi::Handles().LiveCount();
    std::unique_ptr<platform::gdi::KeptBitmap> kept = platform::gdi::KeepBitmap(bitmap);
    ASSERT_TRUE(kept);
    EXPECT_EQ(platform::gdi::Handles().LiveCount(), live - 1);
    EXPECT_FALSE(platform::GetSurface(bitmap, &view)) << "the handle is stale once kept";
    EXPECT_TRUE(platform::gdi::KeptBitmapSuits(dc, *kept));
    for (int copy = 0; copy < 2; ++copy) {
        HBITMAP made = platform::gdi::CopyKeptBitmap(*kept);
        platform::SurfaceView copied;
        ASSERT_TRUE(platform::GetSurface(made, &copied));
        ASSERT_EQ(copied.WidthPx, 5);
        ASSERT_EQ(copied.HeightPx, 3);
        for (int i = 0; i < copied.PitchBytes * copied.HeightPx; ++i) ASSERT_EQ(copied.Pixels[i], std::uint8_t(i * 7));
        // A copy is the caller's to change; the kept picture stays.
        std::memset(copied.Pixels, 0, std::size_t(copied.PitchBytes) * std::size_t(copied.HeightPx));
        DeleteObject(made);
    }
    // A bitmap a context holds is not taken.
    HBITMAP selected = CreateCompatibleBitmap(dc, 2, 2);
    const HGDIOBJ previous = SelectObject(dc, selected);
    EXPECT_FALSE(platform::gdi::KeepBitmap(selected));
    SelectObject(dc, previous);
    DeleteObject(selected);
    DeleteDC(dc);
}

// A kept bitmap's copy has its device scale and its alpha plane; art kept at
// a scale other than a decode's never stands for decoding the file again.
TEST(KeptBitmap, ACopyCarriesTheScaleAndTheAlphaPlane) {
    HDC dc = CreateCompatibleDC(nullptr);
    for (const int scale : {1, 2}) {
        SCOPED_TRACE(scale);
        // 4 x 2 device pixels of 32-bit art with alpha, the dense art's shape.
        tessel::test::DibSpec spec;
        spec.WidthPx = 4;
        spec.HeightPx = 2;
        spec.BitCount = 32;
        spec.Header = tessel::test::DibHeaderKind::V5;
        spec.Compression = tessel::test::DibCompression::Bitfields;
        spec.AlphaMask = 0xFF000000;
        for (std::uint32_t i = 0; i < 8; ++i) spec.Pixels.push_back(0x80000000u | (0x112233u * (i + 1)));
        const std::vector<std::uint8_t> dib = tessel::test::PackedDib(spec);
        HBITMAP bitmap = CreateDIBitmapFromPacked(dc, dib.data(), dib.size());
        ASSERT_TRUE(bitmap);
        ASSERT_TRUE(BitmapHasAlpha(bitmap));
        ASSERT_TRUE(SetBitmapDeviceScale(bitmap, scale));
        std::unique_ptr<platform::gdi::KeptBitmap> kept = platform::gdi::KeepBitmap(bitmap);
        ASSERT_TRUE(kept);
        EXPECT_EQ(platform::gdi::KeptBitmapSuits(dc, *kept), scale == 1);
        HBITMAP made = platform::gdi::CopyKeptBitmap(*kept);
        platform::SurfaceView copied;
        ASSERT_TRUE(platform::GetSurface(made, &copied));
        EXPECT_EQ(copied.Scale, scale);
        EXPECT_EQ(copied.WidthPx, 4);
        BITMAP info{};
        ASSERT_EQ(GetObject(made, sizeof info, &info), int(sizeof info));
        EXPECT_EQ(info.bmWidth, 4 / scale) << "the copy's logical size";
        ASSERT_TRUE(BitmapHasAlpha(made));
        const platform::gdi::BitmapObject* copy = platform::gdi::FindBitmap(made);
        for (std::uint32_t i = 0; i < 8; ++i) EXPECT_EQ(copy->Argb[i], 0x80000000u | (0x112233u * (i + 1)));
        DeleteObject(made);
    }
    DeleteDC(dc);
}

}  // namespace
