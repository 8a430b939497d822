// The blitting primitives on small bitmaps built here, checked pixel by pixel.
#include "render/Blit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/BlitScope.h"
#include "render/ScopedGdi.h"

namespace {

using render::ScopedBitmap;

constexpr COLORREF Red = RGB(255, 0, 0);
constexpr COLORREF Green = RGB(0, 255, 0);
constexpr COLORREF Blue = RGB(0, 0, 255);
constexpr COLORREF White = RGB(255, 255, 255);
constexpr COLORREF Black = RGB(0, 0, 0);

// A memory context drawing into a bitmap of its own, standing in for the
// caller's context.
class Canvas {
public:
    // Members are initialised in the order they are declared, so Dc already exists when
    // SolidBitmap uses it. Previous keeps the context's original bitmap for the destructor.
    Canvas(int widthPx, int heightPx, COLORREF color)
        : Dc(CreateCompatibleDC(nullptr)), Bitmap(render::SolidBitmap(Dc, color, widthPx, heightPx)) {
        Previous = SelectObject(Dc, Bitmap);
    }
    // The order matters: GDI does not delete a bitmap that is still selected, so the original goes
    // back in first, and the context is deleted last.
    ~Canvas() {
        SelectObject(Dc, Previous);
        DeleteObject(Bitmap);
        DeleteDC(Dc);
    }
    HDC Dc;
    HBITMAP Bitmap;
    COLORREF At(int x, int y) const { return GetPixel(Dc, x, y); }

private:
    HGDIOBJ Previous;
};

// Reads through a temporary context. GDI lets a bitmap be selected into only one memory context at
// a time, so the bitmap must be free when this is called, and it is free again afterwards.
COLORREF PixelOf(HBITMAP bitmap, int x, int y) {
    const HDC dc = CreateCompatibleDC(nullptr);
    const HGDIOBJ previous = SelectObject(dc, bitmap);
    const COLORREF color = GetPixel(dc, x, y);
    SelectObject(dc, previous);
    DeleteDC(dc);
    return color;
}

// Fills a part of a bitmap, right and bottom edges excluded. As with PixelOf, the bitmap must not
// be selected anywhere else.
void Fill(HBITMAP bitmap, RECT rect, COLORREF color) {
    const HDC dc = CreateCompatibleDC(nullptr);
    const HGDIOBJ previous = SelectObject(dc, bitmap);
    const HBRUSH brush = CreateSolidBrush(color);
    FillRect(dc, &rect, brush);
    DeleteObject(brush);
    SelectObject(dc, previous);
    DeleteDC(dc);
}

// A strip of 16 x 20 frames, one colour each, stacked.
HBITMAP MakeStrip(HDC dc, const std::vector<COLORREF>& colors) {
    const HBITMAP strip = render::SolidBitmap(dc, Black, 16, 20 * int(colors.size()));
    // Frame k takes rows 20k to 20k + 19. With three colours the strip is 60 rows high and the
    // third frame starts at row 40.
    for (std::size_t k = 0; k < colors.size(); ++k)
        Fill(strip, RECT{0, 20 * int(k), 16, 20 * int(k) + 20}, colors[k]);
    return strip;
}

// True when the bitmap is free: it can be selected into a new context at once.
bool SelectableElsewhere(HBITMAP bitmap) {
    const HDC dc = CreateCompatibleDC(nullptr);
    const HGDIOBJ previous = SelectObject(dc, bitmap);
    // SelectObject returns null when another context still holds the bitmap, and that is the whole
    // test.
    const bool selected = bool(previous);
    // Select it out again, so that asking does not itself make the bitmap busy.
    if (selected) SelectObject(dc, previous);
    DeleteDC(dc);
    return selected;
}

TEST(Blit, SolidBitmapHasTheSizeAndColourAsked) {
    Canvas canvas(4, 4, White);
    const ScopedBitmap solid(render::SolidBitmap(canvas.Dc, Blue, 7, 3));
    const SIZE size = render::BitmapSize(solid);
    EXPECT_EQ(size.cx, 7);
    EXPECT_EQ(size.cy, 3);
    EXPECT_EQ(PixelOf(solid, 0, 0), Blue);
    // (6, 2) is the last pixel of a 7 x 3 bitmap, so the fill must reach both far edges.
    EXPECT_EQ(PixelOf(solid, 6, 2), Blue);
}

// Made in memory that held other pixels (a large block freed and handed out
// again), a solid bitmap is its colour in every pixel.
TEST(Blit, ASolidBitmapInReusedMemoryIsItsColourEverywhere) {
    Canvas canvas(4, 4, White);
    for (const COLORREF colour : {Red, Blue}) {
        {
            const ScopedBitmap before(render::SolidBitmap(canvas.Dc, colour == Red ? Blue : Red, 300, 200));
        }
        const ScopedBitmap solid(render::SolidBitmap(canvas.Dc, colour, 300, 200));
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 300; ++x) ASSERT_EQ(PixelOf(solid, x, y), colour) << x << "," << y;
    }
}

TEST(Blit, DrawBitmapCopiesTheWholeBitmapAndReportsSuccess) {
    Canvas canvas(10, 10, White);
    const ScopedBitmap red(render::SolidBitmap(canvas.Dc, Red, 3, 2));
    // A 3 x 2 bitmap at (4, 5) covers columns 4 to 6 and rows 5 to 6.
    EXPECT_NE(render::DrawBitmap(canvas.Dc, red, 4, 5), 0);
    EXPECT_EQ(canvas.At(4, 5), Red);
    EXPECT_EQ(canvas.At(6, 6), Red);
    // Half-open: the column and row just past the bitmap are untouched.
    EXPECT_EQ(canvas.At(7, 5), White);
    EXPECT_EQ(canvas.At(4, 7), White);
    EXPECT_EQ(canvas.At(3, 5), White);
}

TEST(Blit, DrawBitmapPartAndRestoreRectTakeTheirSourcePoint) {
    Canvas canvas(20, 20, White);
    const ScopedBitmap strip(MakeStrip(canvas.Dc, {Red, Green, Blue}));
    // The arguments are the target point (2, 3), the size 4 x 4 and the source point (0, 40),
    // which is the top of the blue frame. The target covers columns 2 to 5 and rows 3 to 6.
    render::DrawBitmapPart(canvas.Dc, strip, 2, 3, 4, 4, 0, 40);
    EXPECT_EQ(canvas.At(2, 3), Blue);
    EXPECT_EQ(canvas.At(5, 6), Blue);
    EXPECT_EQ(canvas.At(6, 6), White);

    // RestoreRect takes the same point of the bitmap as it draws on.
    const ScopedBitmap background(MakeStrip(canvas.Dc, {Red, Green}));
    // Rows 18 and 19 of the background are the last two of its red frame; one row further down
    // would already be green.
    render::RestoreRect(canvas.Dc, background, 1, 18, 3, 2);
    EXPECT_EQ(canvas.At(1, 18), Red);
    EXPECT_EQ(canvas.At(3, 19), Red);
    EXPECT_EQ(canvas.At(1, 17), White);
    render::RestoreRect(canvas.Dc, background, 0, 19, 1, 1);
    EXPECT_EQ(canvas.At(0, 19), Red);
}

TEST(Blit, CropBitmapOfTheSecondFrameHoldsThatFrame) {
    Canvas canvas(4, 4, White);
    const ScopedBitmap strip(MakeStrip(canvas.Dc, {Red, Green, Blue}));
    // The rectangle holds edges, not a size: rows 20 to 39 are the second frame, so the result is
    // 16 x 20.
    const ScopedBitmap frame(render::CropBitmap(canvas.Dc, strip, RECT{0, 20, 16, 40}));
    const SIZE size = render::BitmapSize(frame);
    EXPECT_EQ(size.cx, 16);
    EXPECT_EQ(size.cy, 20);
    EXPECT_EQ(PixelOf(frame, 0, 0), Green);
    EXPECT_EQ(PixelOf(frame, 15, 19), Green);
}

TEST(Blit, CopyBitmapIsIndependentOfItsSource) {
    Canvas canvas(4, 4, White);
    HBITMAP source = render::SolidBitmap(canvas.Dc, Green, 5, 6);
    const HBITMAP copy = render::CopyBitmap(canvas.Dc, source);
    EXPECT_EQ(render::BitmapSize(copy).cx, 5);
    EXPECT_EQ(render::BitmapSize(copy).cy, 6);
    // Two checks in one: the deletion succeeds only if CopyBitmap has let go of its source, and
    // the copy must stay readable once the source is gone.
    EXPECT_NE(DeleteObject(source), 0);
    EXPECT_EQ(PixelOf(copy, 4, 5), Green);

    // The same again in the other direction, with the variable reused for a copy of the copy.
    source = render::CopyBitmap(canvas.Dc, copy);
    EXPECT_NE(DeleteObject(copy), 0);
    EXPECT_EQ(PixelOf(source, 0, 0), Green);
    EXPECT_NE(DeleteObject(source), 0);
}

TEST(Blit, PasteBitmapWithAZeroSideTakesTheWholeSource) {
    Canvas canvas(4, 4, White);
    const ScopedBitmap source(render::SolidBitmap(canvas.Dc, Red, 10, 30));
    const ScopedBitmap target(render::SolidBitmap(canvas.Dc, Blue, 50, 50));
    // One zero is enough: with width 0 the height of 20 is ignored as well. The whole 10 x 30
    // source goes to (5, 5) and covers columns 5 to 14 and rows 5 to 34.
    render::PasteBitmap(canvas.Dc, source, target, 5, 5, 0, 20);
    EXPECT_EQ(PixelOf(target, 5, 5), Red);
    EXPECT_EQ(PixelOf(target, 14, 34), Red);  // the source's own height, not 20
    EXPECT_EQ(PixelOf(target, 15, 5), Blue);
    EXPECT_EQ(PixelOf(target, 5, 35), Blue);

    // Given a size, only that much is copied.
    const ScopedBitmap other(render::SolidBitmap(canvas.Dc, Blue, 50, 50));
    render::PasteBitmap(canvas.Dc, source, other, 0, 0, 4, 3);
    EXPECT_EQ(PixelOf(other, 3, 2), Red);
    EXPECT_EQ(PixelOf(other, 4, 2), Blue);
    EXPECT_EQ(PixelOf(other, 3, 3), Blue);
}

struct MaskCase {
    const char* Name;
    COLORREF Mask;
    COLORREF Expected;  // for the image and background below
};

// The image and background differ in every channel, so taking bits from the wrong one changes the
// result.
constexpr COLORREF ImageColor = RGB(0x12, 0x34, 0x56);
constexpr COLORREF BackgroundColor = RGB(0xA0, 0xB1, 0xC2);
// Each channel has both set and clear bits, so the mix takes some from the background and some
// from the image.
constexpr COLORREF MixedMask = RGB(0xF0, 0x0F, 0x3C);

// Works bit by bit: where the mask has a 1 the background's bit survives, where it has a 0 the
// image's. In the red channel, 0xA0 ^ 0x12 = 0xB2, & 0xF0 = 0xB0, ^ 0x12 = 0xA2, which is the high
// digit of the background and the low digit of the image. All three channels give RGB(0xA2, 0x31,
// 0x42).
constexpr COLORREF Mixed(COLORREF background, COLORREF image, COLORREF mask) {
    return ((background ^ image) & mask) ^ image;
}

TEST(Blit, DrawMaskedShowsBackgroundWhereWhiteImageWhereBlackAndMixesOtherwise) {
    const MaskCase cases[] = {
        {"all white", White, BackgroundColor},
        {"all black", Black, ImageColor},
        {"mixed", MixedMask, Mixed(BackgroundColor, ImageColor, MixedMask)},
    };
    for (const MaskCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Canvas canvas(20, 20, Green);  // what dc showed before: never seen in the result
        const ScopedBitmap image(render::SolidBitmap(canvas.Dc, ImageColor, 4, 4));
        const ScopedBitmap mask(render::SolidBitmap(canvas.Dc, c.Mask, 4, 4));
        const ScopedBitmap background(render::SolidBitmap(canvas.Dc, Red, 20, 20));
        // Only the 4 x 4 area under the image has the expected background colour. If DrawMasked
        // read the background from another point, red would get into the result.
        Fill(background, RECT{6, 7, 10, 11}, BackgroundColor);
        render::DrawMasked(canvas.Dc, image, mask, background, 6, 7);
        EXPECT_EQ(canvas.At(6, 7), c.Expected);
        EXPECT_EQ(canvas.At(9, 10), c.Expected);
        // The drawing covers columns 6 to 9 and rows 7 to 10, so these two points just outside it
        // must keep the canvas colour.
        EXPECT_EQ(canvas.At(10, 10), Green);
        EXPECT_EQ(canvas.At(5, 7), Green);
    }
}

TEST(Blit, DrawMaskedMixesPerPixel) {
    Canvas canvas(10, 10, Green);
    const ScopedBitmap image(render::SolidBitmap(canvas.Dc, Red, 2, 1));
    const ScopedBitmap mask(render::SolidBitmap(canvas.Dc, Black, 2, 1));
    // The mask is black at x = 0 and white at x = 1, so one call must show the image in the left
    // pixel and the background in the right one.
    Fill(mask, RECT{1, 0, 2, 1}, White);
    const ScopedBitmap background(render::SolidBitmap(canvas.Dc, Blue, 10, 10));
    render::DrawMasked(canvas.Dc, image, mask, background, 3, 3);
    EXPECT_EQ(canvas.At(3, 3), Red);
    EXPECT_EQ(canvas.At(4, 3), Blue);
}

// Within a blit scope the masked draws compose in one shared scratch bitmap,
// whose first pass copies the background over the whole image. Where the
// background does not reach under all of the image, a draw composes in a
// fresh bitmap of its own instead: nothing of an earlier draw shows through,
// and it looks exactly as the same draw outside any scope.
TEST(Blit, AMaskedDrawPastTheBackgroundsEdgeShowsNothingOfAnEarlierOne) {
    const struct {
        const char* Name;
        int X, Y;
    } places[] = {
        {"inside", 4, 4}, {"past the right edge", 14, 4}, {"past the bottom", 4, 15}, {"past the corner", 15, 14}};
    for (const bool frames : {false, true}) {
        for (const auto& place : places) {
            SCOPED_TRACE(std::string(place.Name) + (frames ? ", frames of a strip" : ", image and mask"));
            // A 6 x 6 red image whose mask shows the background on its left
            // half, over an 18 x 18 blue background, on a 24 x 24 canvas.
            const auto draw = [&](Canvas& canvas) {
                const ScopedBitmap background(render::SolidBitmap(canvas.Dc, Blue, 18, 18));
                const ScopedBitmap image(render::SolidBitmap(canvas.Dc, Red, 6, 6));
                const ScopedBitmap mask(render::SolidBitmap(canvas.Dc, Black, 6, 6));
                Fill(mask, RECT{0, 0, 3, 6}, White);
                const ScopedBitmap strip(render::SolidBitmap(canvas.Dc, Red, 6, 12));
                Fill(strip, RECT{0, 6, 6, 12}, Black);
                Fill(strip, RECT{0, 6, 3, 12}, White);
                if (frames) {
                    render::DrawMaskedFrames(canvas.Dc, strip, POINT{0, 0}, POINT{0, 6}, 6, 6, background, place.X,
                                             place.Y);
                } else {
                    render::DrawMasked(canvas.Dc, image, mask, background, place.X, place.Y);
                }
            };
            const auto pixels = [](const Canvas& canvas) {
                std::vector<COLORREF> all;
                for (int y = 0; y < 24; ++y)
                    for (int x = 0; x < 24; ++x) all.push_back(canvas.At(x, y));
                return all;
            };
            std::vector<COLORREF> alone;
            {
                Canvas canvas(24, 24, Green);
                draw(canvas);
                alone = pixels(canvas);
            }
            std::vector<COLORREF> afterAnother;
            {
                const render::BlitScope scope;
                Canvas canvas(24, 24, Green);
                // An earlier draw of the size, wholly over a background of its
                // own, through a mask that shows only that background.
                const ScopedBitmap other(render::SolidBitmap(canvas.Dc, RGB(200, 0, 200), 18, 18));
                const ScopedBitmap image(render::SolidBitmap(canvas.Dc, Red, 6, 6));
                const ScopedBitmap mask(render::SolidBitmap(canvas.Dc, White, 6, 6));
                render::DrawMasked(canvas.Dc, image, mask, other, 1, 1);
                const ScopedBitmap strip(render::SolidBitmap(canvas.Dc, White, 6, 12));
                render::DrawMaskedFrames(canvas.Dc, strip, POINT{0, 0}, POINT{0, 6}, 6, 6, other, 1, 1);
                const render::ScopedBitmap green(render::SolidBitmap(canvas.Dc, Green, 24, 24));
                render::DrawBitmap(canvas.Dc, green, 0, 0);
                draw(canvas);
                afterAnother = pixels(canvas);
            }
            for (std::size_t i = 0; i < alone.size(); ++i) {
                if (afterAnother[i] == alone[i]) continue;
                ADD_FAILURE() << "at " << i % 24 << "," << i / 24 << ": " << std::hex << afterAnother[i] << ", alone "
                              << alone[i];
                break;
            }
        }
    }
}

TEST(Blit, ComposeMaskedReturnsTheCompositionOverABackgroundOfTheImageSize) {
    Canvas canvas(4, 4, White);
    const ScopedBitmap image(render::SolidBitmap(canvas.Dc, Red, 3, 2));
    const ScopedBitmap mask(render::SolidBitmap(canvas.Dc, White, 3, 2));
    // Column 0 of the mask turns black in both rows, while columns 1 and 2 stay white. The
    // composition is therefore red on the left and blue in the rest.
    Fill(mask, RECT{0, 0, 1, 2}, Black);
    const ScopedBitmap background(render::SolidBitmap(canvas.Dc, Blue, 3, 2));
    const ScopedBitmap composed(render::ComposeMasked(canvas.Dc, image, mask, background));
    EXPECT_EQ(render::BitmapSize(composed).cx, 3);
    EXPECT_EQ(render::BitmapSize(composed).cy, 2);
    EXPECT_EQ(PixelOf(composed, 0, 1), Red);
    EXPECT_EQ(PixelOf(composed, 2, 1), Blue);
    EXPECT_EQ(canvas.At(0, 0), White);  // nothing was drawn on dc
}

TEST(Blit, ReadPixelTellsWhiteFromOutside) {
    Canvas canvas(4, 4, Black);
    const ScopedBitmap white(render::SolidBitmap(canvas.Dc, White, 3, 3));
    // White is 0x00FFFFFF and CLR_INVALID is 0xFFFFFFFF. They differ only in the top byte, so a
    // result cut to 24 bits could not tell them apart.
    EXPECT_EQ(render::ReadPixel(canvas.Dc, white, 2, 2), 0xFFFFFFu);
    EXPECT_EQ(render::ReadPixel(canvas.Dc, white, 3, 0), CLR_INVALID);
    EXPECT_EQ(render::ReadPixel(canvas.Dc, white, -1, 0), CLR_INVALID);
}

// Every bitmap given to a primitive, or returned by it, is selected out of the
// primitive's contexts before it returns, so the caller can select it at once.
TEST(Blit, EveryBitmapIsFreeAfterEachCall) {
    Canvas canvas(20, 20, White);
    const ScopedBitmap a(render::SolidBitmap(canvas.Dc, Red, 4, 4));
    const ScopedBitmap b(render::SolidBitmap(canvas.Dc, White, 4, 4));
    const ScopedBitmap c(render::SolidBitmap(canvas.Dc, Blue, 20, 20));
    // Asks about all three bitmaps after a call, so one left selected is blamed on the primitive
    // named in the message.
    auto allFree = [&] { return SelectableElsewhere(a) && SelectableElsewhere(b) && SelectableElsewhere(c); };
    // Checks the starting state first: if a bitmap were busy already, the later failures would
    // name the wrong primitive.
    ASSERT_TRUE(allFree());

    render::DrawBitmap(canvas.Dc, a, 0, 0);
    EXPECT_TRUE(allFree()) << "DrawBitmap";
    render::DrawBitmapPart(canvas.Dc, a, 0, 0, 2, 2, 1, 1);
    EXPECT_TRUE(allFree()) << "DrawBitmapPart";
    render::RestoreRect(canvas.Dc, c, 0, 0, 2, 2);
    EXPECT_TRUE(allFree()) << "RestoreRect";
    // Returned bitmaps are tested as well as the ones passed in, since a primitive may also forget
    // to select its own result out.
    const ScopedBitmap copy(render::CopyBitmap(canvas.Dc, a));
    EXPECT_TRUE(allFree() && SelectableElsewhere(copy)) << "CopyBitmap";
    const ScopedBitmap crop(render::CropBitmap(canvas.Dc, c, RECT{1, 1, 3, 3}));
    EXPECT_TRUE(allFree() && SelectableElsewhere(crop)) << "CropBitmap";
    render::PasteBitmap(canvas.Dc, a, c, 2, 2, 0, 0);
    EXPECT_TRUE(allFree()) << "PasteBitmap";
    const ScopedBitmap solid(render::SolidBitmap(canvas.Dc, Green, 2, 2));
    EXPECT_TRUE(SelectableElsewhere(solid)) << "SolidBitmap";
    render::DrawMasked(canvas.Dc, a, b, c, 1, 1);
    EXPECT_TRUE(allFree()) << "DrawMasked";
    // The crop serves as the background here and is therefore one of the inputs that must be free
    // again.
    const ScopedBitmap composed(render::ComposeMasked(canvas.Dc, a, b, crop));
    EXPECT_TRUE(allFree() && SelectableElsewhere(composed) && SelectableElsewhere(crop)) << "ComposeMasked";
    render::ReadPixel(canvas.Dc, a, 0, 0);
    EXPECT_TRUE(allFree()) << "ReadPixel";
    // The caller's context still holds its own bitmap.
    EXPECT_FALSE(SelectableElsewhere(canvas.Bitmap));
}

}  // namespace
