// Handle misuse: stale, null and wrong-kind handles fail the platform's way;
// selection and deletion follow the ownership rules.
#include <gtest/gtest.h>

#include "GdiTestSupport.h"

using namespace tessel::test;

TEST(Handles, StaleNullAndWrongKindFailWithoutCrashing) {
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, 4, 4);
    HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
    ASSERT_TRUE(dc && bitmap && brush);
    ASSERT_TRUE(DeleteObject(bitmap));
    ASSERT_TRUE(DeleteDC(dc));

    // Stale handles.
    EXPECT_FALSE(SelectObject(dc, brush));
    EXPECT_EQ(GetPixel(dc, 0, 0), CLR_INVALID);
    EXPECT_FALSE(DeleteObject(bitmap));
    EXPECT_FALSE(DeleteDC(dc));
    EXPECT_EQ(GetObject(bitmap, sizeof(BITMAP), nullptr), 0);
    EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 0);
    EXPECT_FALSE(CreateCompatibleBitmap(dc, 2, 2));

    // A new object in the freed slot does not answer to the old handle.
    HDC again = CreateCompatibleDC(nullptr);
    ASSERT_TRUE(again);
    EXPECT_NE(again.Value, dc.Value);
    EXPECT_FALSE(SelectObject(dc, brush));

    // Null and wrong-kind handles.
    EXPECT_FALSE(SelectObject(HDC(), brush));
    EXPECT_EQ(GetPixel(HDC(brush.Value), 0, 0), CLR_INVALID);
    EXPECT_FALSE(DeleteDC(HDC(brush.Value)));
    EXPECT_FALSE(SelectObject(again, HGDIOBJ(again.Value)));
    RECT r{0, 0, 1, 1};
    EXPECT_EQ(FillRect(again, &r, HBRUSH(again.Value)), 0);
    EXPECT_FALSE(GlobalLock(HGLOBAL(brush.Value)));
    EXPECT_EQ(GetObjectType(HGDIOBJ(0x7FFFFFFFu)), 0);
    EXPECT_EQ(GetObjectType(brush), OBJ_BRUSH);

    EXPECT_TRUE(DeleteObject(brush));
    EXPECT_TRUE(DeleteDC(again));
}

TEST(Handles, SelectReturnsPreviousAndDeleteWhileSelectedFails) {
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP a = CreateCompatibleBitmap(dc, 2, 2);
    HBITMAP b = CreateCompatibleBitmap(dc, 3, 3);
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));

    const HGDIOBJ initial = SelectObject(dc, a);
    ASSERT_TRUE(initial);
    EXPECT_EQ(GetObjectType(initial), OBJ_BITMAP);
    EXPECT_EQ(SelectObject(dc, b), HGDIOBJ(a));
    EXPECT_FALSE(DeleteObject(b));  // selected
    EXPECT_TRUE(DeleteObject(a));   // no longer selected

    // A bitmap draws into one memory context at a time.
    HDC other = CreateCompatibleDC(nullptr);
    EXPECT_FALSE(SelectObject(other, b));

    const HGDIOBJ oldPen = SelectObject(dc, pen);
    EXPECT_EQ(GetObjectType(oldPen), OBJ_PEN);
    EXPECT_FALSE(DeleteObject(pen));
    EXPECT_EQ(SelectObject(dc, oldPen), HGDIOBJ(pen));
    EXPECT_TRUE(DeleteObject(pen));

    // Deleting the context releases what it held.
    EXPECT_TRUE(DeleteDC(dc));
    EXPECT_TRUE(DeleteObject(b));
    EXPECT_TRUE(DeleteDC(other));
    // The initial bitmap is the stock one every memory context shares: it
    // outlives the context, and deleting it does nothing.
    EXPECT_EQ(GetObjectType(initial), OBJ_BITMAP);
    EXPECT_TRUE(DeleteObject(initial));
    HDC third = CreateCompatibleDC(nullptr);
    EXPECT_EQ(SelectObject(third, b), HGDIOBJ(nullptr));  // b was deleted above
    EXPECT_TRUE(DeleteDC(third));
}

TEST(Handles, WindowContextDrawsThroughOriginAndClipAndRefusesBitmaps) {
    MemoryBitmap screen(10, 10);
    HDC wdc = platform::CreateWindowDC(screen.Bitmap, POINT{2, 3}, RECT{2, 3, 6, 7});
    ASSERT_TRUE(wdc);
    HBITMAP other = CreateCompatibleBitmap(wdc, 2, 2);
    EXPECT_FALSE(SelectObject(wdc, other));
    EXPECT_FALSE(DeleteDC(wdc));
    // The target cannot go away while a window context draws into it.
    HGDIOBJ target = SelectObject(screen.Dc, screen.Previous);
    EXPECT_FALSE(DeleteObject(target));
    SelectObject(screen.Dc, target);

    HBRUSH brush = CreateSolidBrush(RGB(255, 0, 0));
    RECT all{-100, -100, 100, 100};
    EXPECT_TRUE(FillRect(wdc, &all, brush));
    EXPECT_EQ(GetPixel(wdc, 0, 0), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(wdc, 4, 4), CLR_INVALID);  // outside the clip
    // Only the clip rectangle of the target changed.
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            EXPECT_EQ(GetPixel(screen.Dc, x, y), (x >= 2 && x < 6 && y >= 3 && y < 7) ? RGB(255, 0, 0) : 0u)
                << x << "," << y;
    platform::ReleaseWindowDC(wdc);
    EXPECT_EQ(GetPixel(wdc, 0, 0), CLR_INVALID);
    DeleteObject(brush);
    DeleteObject(other);
}

TEST(Handles, StockObjectsSurviveDeletion) {
    const HGDIOBJ white = GetStockObject(WHITE_BRUSH);
    ASSERT_TRUE(white);
    EXPECT_TRUE(DeleteObject(white));
    EXPECT_EQ(GetObjectType(white), OBJ_BRUSH);
    EXPECT_EQ(GetObjectType(GetStockObject(SYSTEM_FONT)), OBJ_FONT);
    EXPECT_EQ(GetObjectType(GetStockObject(DEFAULT_PALETTE)), OBJ_PAL);
}

TEST(Handles, BitmapSizesAndGetObject) {
    HDC dc = CreateCompatibleDC(nullptr);
    EXPECT_FALSE(CreateCompatibleBitmap(dc, 0, 5));
    EXPECT_FALSE(CreateCompatibleBitmap(dc, 5, -1));
    EXPECT_FALSE(CreateCompatibleBitmap(dc, 32769, 1));
    EXPECT_FALSE(CreateCompatibleBitmap(dc, 16384, 8192));  // 2^27 pixels
    HBITMAP b = CreateCompatibleBitmap(dc, 7, 3);
    BITMAP info;
    ASSERT_EQ(GetObject(b, sizeof info, &info), int(sizeof info));
    EXPECT_EQ(info.bmWidth, 7);
    EXPECT_EQ(info.bmHeight, 3);
    EXPECT_EQ(info.bmBitsPixel, 32);
    EXPECT_EQ(GetObject(b, 4, &info), 0);
    EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 32);
    DeleteObject(b);
    DeleteDC(dc);
}
