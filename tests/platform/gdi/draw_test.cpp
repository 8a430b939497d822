// Pixels, rectangles and lines.
#include <gtest/gtest.h>

#include <cstring>

#include "GdiTestSupport.h"
#include "platform/gdi/Surface.h"
#include "platform/gdi/Raster.h"

using namespace tessel::test;

// The 3 by 2 bitmap has x from 0 to 2 and y from 0 to 1. White matters because CLR_INVALID is
// 0xFFFFFFFF and white is 0x00FFFFFF: they differ only in the top byte, so a drawn white pixel
// must come back with that byte clear.
TEST(Draw, PixelsOutsideAreInvalidAndWhiteIsNot) {
    MemoryBitmap b(3, 2);
    EXPECT_EQ(SetPixel(b.Dc, 1, 1, RGB(255, 255, 255)), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(b.Dc, 1, 1), 0x00FFFFFFu);
    EXPECT_EQ(b.Stored(1, 1), 0x00FFFFFFu);
    EXPECT_EQ(SetPixel(b.Dc, 2, 0, RGB(1, 2, 3)), RGB(1, 2, 3));
    EXPECT_EQ(b.Stored(2, 0), 0x00010203u);  // stored 0x00RRGGBB
    // One point just past each of the four edges; x 3 and y 2 equal the width and height, so they
    // are already outside.
    for (POINT p : {POINT{-1, 0}, POINT{3, 0}, POINT{0, -1}, POINT{0, 2}}) {
        EXPECT_EQ(GetPixel(b.Dc, p.x, p.y), CLR_INVALID);
        EXPECT_EQ(SetPixel(b.Dc, p.x, p.y, 0), CLR_INVALID);
    }
}

TEST(Draw, FillRectIsHalfOpenAndClipped) {
    MemoryBitmap b(4, 4);
    HBRUSH brush = CreateSolidBrush(RGB(0, 0, 255));
    // The bottom of 5 lies past the bitmap's height of 4, so the fill is cut to x 1 to 2 and y 1
    // to 3. The loop below ends at y 3, which is why its condition has no lower edge.
    RECT r{1, 1, 3, 5};
    EXPECT_TRUE(FillRect(b.Dc, &r, brush));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(GetPixel(b.Dc, x, y), (x >= 1 && x < 3 && y >= 1) ? RGB(0, 0, 255) : 0u) << x << "," << y;
    // Left equals right, so the rectangle holds no pixels. That still counts as success, while a
    // null rectangle returns 0.
    RECT empty{2, 2, 2, 4};
    EXPECT_TRUE(FillRect(b.Dc, &empty, CreateSolidBrush(0)));
    EXPECT_EQ(FillRect(b.Dc, nullptr, brush), 0);
    DeleteObject(brush);
}

TEST(Draw, LinesLeaveOutTheirEndPoint) {
    struct Case {
        POINT From, To;
        // Only the pixels that land inside the 6 by 6 bitmap, each listed once, because the list's
        // size is compared with the count of lit pixels.
        std::vector<POINT> Pixels;
    };
    // The sloped line from (4, 0) to (0, 2) drops half a pixel per column: at x 3 the exact y is
    // 0.5 and is drawn at 1, at x 1 it is 1.5 and is drawn at 2. The longest lines span
    // 4000000000, more than a signed 32-bit difference can hold.
    const Case cases[] = {
        {{0, 0}, {4, 0}, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},
        {{3, 4}, {3, 1}, {{3, 4}, {3, 3}, {3, 2}}},
        {{0, 0}, {3, 3}, {{0, 0}, {1, 1}, {2, 2}}},
        {{4, 0}, {0, 2}, {{4, 0}, {3, 1}, {2, 1}, {1, 2}}},
        {{2, 2}, {2, 2}, {}},
        {{-2, 1}, {2, 1}, {{0, 1}, {1, 1}}},  // clipped at the left edge
        {{5, 1}, {0, 1}, {{5, 1}, {4, 1}, {3, 1}, {2, 1}, {1, 1}}},
        // Lines far longer than the bitmap cost only their visible part.
        {{-2000000000, 3}, {2000000000, 3}, {{0, 3}, {1, 3}, {2, 3}, {3, 3}, {4, 3}, {5, 3}}},
        {{4, 2000000000}, {4, -2000000000}, {{4, 0}, {4, 1}, {4, 2}, {4, 3}, {4, 4}, {4, 5}}},
        {{-2000000000, -2000000000}, {-1000000000, 2000000000}, {}},
    };
    // The span fast path and the general path draw the same.
    for (const auto mode : {platform::gdi::FastPaths::Enabled, platform::gdi::FastPaths::Disabled})
    for (const Case& c : cases) {
        platform::gdi::SetFastPaths(mode);
        MemoryBitmap b(6, 6);
        HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
        HGDIOBJ old = SelectObject(b.Dc, pen);
        // No case ends at (99, 99), so a match with the end point shows that MoveToEx wrote the
        // value.
        POINT previous{99, 99};
        MoveToEx(b.Dc, c.From.x, c.From.y, nullptr);
        ASSERT_TRUE(LineTo(b.Dc, c.To.x, c.To.y));
        MoveToEx(b.Dc, 0, 0, &previous);
        EXPECT_EQ(previous, c.To);  // the line moved the current position
        int lit = 0;
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 6; ++x) lit += GetPixel(b.Dc, x, y) == RGB(255, 0, 0);
        // An equal count, with every expected pixel lit, rules out stray pixels elsewhere.
        EXPECT_EQ(lit, int(c.Pixels.size()));
        for (POINT p : c.Pixels) EXPECT_EQ(GetPixel(b.Dc, p.x, p.y), RGB(255, 0, 0)) << p.x << "," << p.y;
        // An end point outside the bitmap would read as CLR_INVALID rather than black, so only
        // inner ones are checked.
        if (c.To.x >= 0 && c.To.x < 6 && c.To.y >= 0 && c.To.y < 6) {
            EXPECT_EQ(GetPixel(b.Dc, c.To.x, c.To.y), 0u);
        }
        // The pen has to leave the context before it is deleted.
        SelectObject(b.Dc, old);
        DeleteObject(pen);
    }
    // The setting belongs to no context and the last pass leaves it at Disabled, so it is put back
    // for whatever runs next.
    platform::gdi::SetFastPaths(platform::gdi::FastPaths::Enabled);
}

// A bitmap made without pixels to show (a window's surface, or a bitmap
// compatible with a context) holds none while it is one colour: a fill of the
// whole, or a copy of a one-colour bitmap over the whole, changes the colour
// and takes no memory, as does asking what the bitmap is; anything else that
// draws or reads gives it its pixels, each of the colour it had. Every way
// shows the same pixels.
TEST(Draw, ABitmapMadeWithoutPixelsIsOneColourWithoutMemoryUntilDrawnInto) {
    // A 6 x 4 picture to copy: red, its top-left pixel green.
    MemoryBitmap picture(6, 4);
    // Stored order is 0x00RRGGBB, so this is red, while the COLORREF for red is 0x000000FF.
    picture.FillStored(0xFF0000);
    SetPixel(picture.Dc, 0, 0, RGB(0, 255, 0));
    const RECT all{0, 0, 6, 4};
    struct Case {
        const char* What;
        // A plain function pointer takes only lambdas without captures, so the contexts come in as
        // arguments.
        void (*Then)(HDC dc, HDC picture, HDC white);  // after a whole fill in blue
        // Whether the bitmap is still one colour without pixels straight after Then, before the
        // test reads any pixel itself.
        bool StaysSolid;
        COLORREF At00, At33;
    };
    // Ending in one colour is not enough to stay solid: XORing white over blue gives yellow
    // everywhere, yet the bitmap gets pixels. In the last case the picture's green corner lands on
    // (3, 3) and (0, 0) stays blue.
    const Case cases[] = {
        {"nothing more", [](HDC, HDC, HDC) {}, true, RGB(0, 0, 255), RGB(0, 0, 255)},
        {"a second whole fill",
         [](HDC dc, HDC, HDC) {
             const HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
             // Larger than the 6 by 4 bitmap on every side, so once clipped it is a fill of the
             // whole.
             const RECT all{-5, -5, 50, 50};
             FillRect(dc, &all, red);
             DeleteObject(red);
         },
         true, RGB(255, 0, 0), RGB(255, 0, 0)},
        {"a fill of a part",
         [](HDC dc, HDC, HDC) {
             const HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
             // Covers (0, 0) but not (3, 3), so the two sampled pixels must differ.
             const RECT part{0, 0, 2, 2};
             FillRect(dc, &part, red);
             DeleteObject(red);
         },
         false, RGB(255, 0, 0), RGB(0, 0, 255)},
        {"a pixel set", [](HDC dc, HDC, HDC) { SetPixel(dc, 3, 3, RGB(0, 255, 0)); }, false, RGB(0, 0, 255),
         RGB(0, 255, 0)},
        {"a pixel read", [](HDC dc, HDC, HDC) { GetPixel(dc, 1, 1); }, false, RGB(0, 0, 255), RGB(0, 0, 255)},
        {"what it is asked",
         [](HDC dc, HDC, HDC) {
             // These calls need only the bitmap's format and scale, not its pixels, so it must
             // stay solid.
             GetDeviceCaps(dc, BITSPIXEL);
             GetDeviceScale(dc);
             const HDC memory = CreateCompatibleDC(dc);
             DeleteObject(CreateCompatibleBitmap(dc, 3, 3));
             DeleteDC(memory);
         },
         true, RGB(0, 0, 255), RGB(0, 0, 255)},
        {"a one-colour bitmap copied over the whole",
         [](HDC dc, HDC, HDC white) { BitBlt(dc, -1, -1, 8, 8, white, -1, -1, SRCCOPY); }, true,
         RGB(255, 255, 255), RGB(255, 255, 255)},
        {"a one-colour bitmap copied over a part",
         [](HDC dc, HDC, HDC white) { BitBlt(dc, 3, 3, 5, 5, white, 0, 0, SRCCOPY); }, false, RGB(0, 0, 255),
         RGB(255, 255, 255)},
        {"a one-colour bitmap XORed over the whole",
         [](HDC dc, HDC, HDC white) { BitBlt(dc, 0, 0, 6, 4, white, 0, 0, SRCINVERT); }, false, RGB(255, 255, 0),
         RGB(255, 255, 0)},
        {"a picture copied over the whole",
         [](HDC dc, HDC picture, HDC) { BitBlt(dc, 0, 0, 6, 4, picture, 0, 0, SRCCOPY); }, false, RGB(0, 255, 0),
         RGB(255, 0, 0)},
        {"a picture copied over a part",
         [](HDC dc, HDC picture, HDC) { BitBlt(dc, 3, 3, 3, 1, picture, 0, 0, SRCCOPY); }, false, RGB(0, 0, 255),
         RGB(0, 255, 0)},
    };
    enum class Kind { WindowSurface, Compatible };
    for (const Kind kind : {Kind::WindowSurface, Kind::Compatible}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.What) + (kind == Kind::WindowSurface ? " (a window's surface)" : " (compatible)"));
            // A one-colour bitmap to copy, white, made anew: what reads it gives it pixels.
            MemoryBitmap white(6, 4);
            const HBRUSH whiteBrush = CreateSolidBrush(RGB(255, 255, 255));
            FillRect(white.Dc, &all, whiteBrush);
            DeleteObject(whiteBrush);
            const HBITMAP bitmap =
                kind == Kind::WindowSurface ? platform::CreateDeviceBitmap(6, 4, 1) : CreateCompatibleBitmap(picture.Dc, 6, 4);
            ASSERT_TRUE(bitmap);
            platform::SurfaceView shape;
            // This and the 1 below are the opposite of what is expected, so the checks pass only
            // if the call fills them in.
            bool solid = false;
            std::uint32_t stored = 1;
            ASSERT_TRUE(platform::GetSurfaceShape(bitmap, &shape, &solid, &stored));
            EXPECT_TRUE(solid);
            EXPECT_EQ(stored, 0u) << "black when made";
            EXPECT_EQ(shape.Pixels, nullptr);
            EXPECT_EQ(shape.WidthPx, 6);
            // A window's context is made directly on its bitmap, while a compatible one draws into
            // the bitmap only after SelectObject.
            const HDC dc = kind == Kind::WindowSurface ? platform::CreateWindowDC(bitmap, POINT{0, 0}, RECT{0, 0, 6, 4})
                                                       : CreateCompatibleDC(picture.Dc);
            const HGDIOBJ previous = kind == Kind::Compatible ? SelectObject(dc, bitmap) : HGDIOBJ();
            const HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
            EXPECT_TRUE(FillRect(dc, &all, blue));
            DeleteObject(blue);
            c.Then(dc, picture.Dc, white.Dc);
            // This has to come before the GetPixel calls, since reading a pixel gives the bitmap
            // its pixels and ends the solid state.
            ASSERT_TRUE(platform::GetSurfaceShape(bitmap, &shape, &solid, &stored));
            EXPECT_EQ(solid, c.StaysSolid);
            EXPECT_EQ(GetPixel(dc, 0, 0), c.At00);
            EXPECT_EQ(GetPixel(dc, 3, 3), c.At33);
            // The pixels handed out are the colour of the whole, stored 0x00RRGGBB.
            const COLORREF whole = c.StaysSolid ? c.At00 : GetPixel(dc, 5, 0);
            platform::SurfaceView view;
            ASSERT_TRUE(platform::GetSurface(bitmap, &view));
            ASSERT_NE(view.Pixels, nullptr);
            std::uint32_t corner = 0;
            // Pixel (5, 0) starts 20 bytes into the top row, at 4 bytes a pixel.
            std::memcpy(&corner, view.Pixels + 5 * 4, 4);
            // Red and blue swap places between the two forms: blue is 0x00FF0000 as a COLORREF and
            // 0x000000FF as stored.
            EXPECT_EQ(corner,
                      std::uint32_t(GetRValue(whole)) << 16 | std::uint32_t(GetGValue(whole)) << 8 | GetBValue(whole));
            EXPECT_EQ(GetPixel(dc, 5, 0), whole);
            if (kind == Kind::WindowSurface) {
                platform::ReleaseWindowDC(dc);
            } else {
                SelectObject(dc, previous);
                DeleteDC(dc);
            }
            DeleteObject(bitmap);
        }
    }
}
