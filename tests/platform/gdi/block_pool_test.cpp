// Large blocks kept when freed and handed out again: a zeroed block is zeroed
// however it was used before, at every size the pool treats apart.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/gdi/BlockPool.h"
#include "platform/gdi/HandleTable.h"
#include "platform/gdi/KeptBitmap.h"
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

}  // namespace
