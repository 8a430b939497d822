// Copies of a kept picture share its pixels until one is drawn into: every
// call that writes gives that copy pixels of its own first, so the kept
// picture and the other copies never see the change.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

#include "../../support/DibWriter.h"
#include "GdiTestSupport.h"
#include "platform/gdi/Blend.h"
#include "platform/gdi/KeptBitmap.h"
#include "platform/gdi/Objects.h"
#include "platform/gdi/Raster.h"
#include "platform/wingdi.h"

namespace {

using platform::gdi::BitmapObject;
using platform::gdi::FindBitmap;

// An 8 x 6 picture of distinct colours, step apart, kept; with alpha art when asked.
std::unique_ptr<platform::gdi::KeptBitmap> KeptPicture(HDC dc, bool alpha, std::uint32_t step = 0x030507) {
    // The 48 pixels are multiples of step, so with the default step the largest, 48 * 0x030507 =
    // 0x90F150, stays below the alpha byte. A larger step carries into it: 24 * 0x0B0000 =
    // 0x01080000, so from the 24th pixel on the alpha is 0x81 instead of 0x80.
    tessel::test::DibSpec spec;
    spec.WidthPx = 8;
    spec.HeightPx = 6;
    if (alpha) {
        spec.BitCount = 32;
        spec.Header = tessel::test::DibHeaderKind::V5;
        spec.Compression = tessel::test::DibCompression::Bitfields;
        spec.AlphaMask = 0xFF000000;
    }
    for (std::uint32_t i = 0; i < 48; ++i) spec.Pixels.push_back((alpha ? 0x80000000u : 0u) | (step * (i + 1)));
    const std::vector<std::uint8_t> dib = tessel::test::PackedDib(spec);
    const HBITMAP decoded = CreateDIBitmapFromPacked(dc, dib.data(), dib.size());
    // Null tells the caller that either the decoding or the keeping failed, so a test has to check
    // the result before using it.
    return decoded ? platform::gdi::KeepBitmap(decoded) : nullptr;
}

// Every colour of a bitmap, read through a context as GetPixel reads it.
std::vector<COLORREF> Colours(HBITMAP bitmap) {
    // The loops below assume the 8 x 6 size of KeptPicture. The bitmap must not be selected
    // anywhere when this is called, since a bitmap goes into one memory context at a time; the
    // read would then show the new context's initial bitmap instead.
    HDC dc = CreateCompatibleDC(nullptr);
    const HGDIOBJ previous = SelectObject(dc, bitmap);
    std::vector<COLORREF> colours;
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) colours.push_back(GetPixel(dc, x, y));
    // Deselecting first leaves the bitmap free to be selected again or deleted by the caller.
    SelectObject(dc, previous);
    DeleteDC(dc);
    return colours;
}

// One drawing call under test. Draw must change the bitmap selected into target and may only read
// the one in art; most entries leave art unused and take their source from the ink bitmap they
// capture.
struct Write {
    const char* Name;
    std::function<void(HDC target, HDC art)> Draw;
};

TEST(KeptBitmap, ADrawnCopyGetsPixelsOfItsOwnAndTheOthersStay) {
    HDC screen = CreateCompatibleDC(nullptr);
    tessel::test::MemoryBitmap ink(8, 6);
    ink.FillStored(0x00FF00FF);
    const HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
    const HPEN pen = CreatePen(PS_SOLID, 1, RGB(200, 10, 10));
    // The lambdas hold ink, brush and pen by reference, so these have to live until the loops
    // below are done. Each entry must visibly change the 8 x 6 picture, or the "drew nothing"
    // check fails. ComposeMaskedOnePass gets ink as background, image and mask at once: ((ink ^
    // ink) & ink) ^ ink is ink, so a 4 x 4 block turns into the ink colour.
    const Write writes[] = {
        {"BitBlt", [&](HDC t, HDC) { BitBlt(t, 1, 1, 3, 3, ink.Dc, 0, 0, SRCCOPY); }},
        {"BitBlt from itself", [&](HDC t, HDC) { BitBlt(t, 2, 0, 4, 4, t, 0, 1, SRCINVERT); }},
        {"StretchBlt", [&](HDC t, HDC) { StretchBlt(t, 0, 0, 8, 6, ink.Dc, 0, 0, 2, 2, SRCAND); }},
        {"SetPixel", [&](HDC t, HDC) { SetPixel(t, 3, 4, RGB(9, 9, 9)); }},
        {"FillRect", [&](HDC t, HDC) { const RECT r{0, 0, 2, 6}; FillRect(t, &r, brush); }},
        {"LineTo", [&](HDC t, HDC) { const HGDIOBJ was = SelectObject(t, pen); MoveToEx(t, 0, 2, nullptr);
                                     // The line covers x = 0 to 7 of row 2, as LineTo leaves out
                                     // its end point. The old pen goes back in before the lambda
                                     // returns, so that the shared pen is not left selected.
                                     LineTo(t, 8, 2); SelectObject(t, was); }},
        {"TextOutA", [&](HDC t, HDC) { SetTextColor(t, RGB(0, 0, 0)); SetBkMode(t, OPAQUE); TextOutA(t, 0, 0, "W", 1); }},
        {"BlendBlt", [&](HDC t, HDC art) { BlendBlt(t, 0, 0, 8, 6, art, 0, 0); }},
        {"ComposeMaskedOnePass",
         [&](HDC t, HDC) { platform::gdi::ComposeMaskedOnePass(t, 0, 0, 4, 4, ink.Dc, 0, 0, ink.Dc, 0, 0, ink.Dc, 0, 0); }},
        {"ComposeBlendedOnePass",
         [&](HDC t, HDC art) { platform::gdi::ComposeBlendedOnePass(t, 0, 0, 8, 6, ink.Dc, 0, 0, art, 0, 0); }},
    };
    for (const bool alpha : {false, true})
        for (const Write& write : writes) {
            SCOPED_TRACE(std::string(write.Name) + (alpha ? ", art with alpha" : ""));
            // A fresh kept picture for each call keeps one write from hiding or causing a failure
            // in the next.
            std::unique_ptr<platform::gdi::KeptBitmap> kept = KeptPicture(screen, alpha);
            ASSERT_TRUE(kept);
            // The art has alpha in both runs, as the blending calls read it, and its step differs
            // from that of the kept picture so that the two do not hold the same colours.
            std::unique_ptr<platform::gdi::KeptBitmap> art = KeptPicture(screen, true, 0x0B0000);
            const HBITMAP drawn = platform::gdi::CopyKeptBitmap(*kept);
            const HBITMAP other = platform::gdi::CopyKeptBitmap(*kept);
            const HBITMAP artCopy = platform::gdi::CopyKeptBitmap(*art);
            ASSERT_TRUE(drawn && other && artCopy);
            // This read comes before the sharing checks on purpose: they then also show that
            // selecting a copy and calling GetPixel on it does not split it off.
            const std::vector<COLORREF> before = Colours(other);
            // Until then the copies hold the kept pixels themselves.
            ASSERT_EQ(FindBitmap(drawn)->Pixels.get(), kept->Bitmap().Pixels.get());
            // Comparing addresses, not colours, is what proves the sharing; two separate copies
            // would have equal colours too.
            ASSERT_EQ(FindBitmap(other)->Pixels.get(), kept->Bitmap().Pixels.get());

            HDC target = CreateCompatibleDC(nullptr);
            HDC artDc = CreateCompatibleDC(nullptr);
            const HGDIOBJ was = SelectObject(target, drawn);
            const HGDIOBJ artWas = SelectObject(artDc, artCopy);
            write.Draw(target, artDc);
            // Both copies must leave their contexts here, because Colours below selects drawn into
            // a context of its own and DeleteObject refuses a bitmap that is still selected.
            SelectObject(artDc, artWas);
            SelectObject(target, was);
            DeleteDC(artDc);
            DeleteDC(target);

            // Without this check a call that failed or was clipped away would pass the comparisons
            // of the untouched copies for the wrong reason.
            EXPECT_NE(Colours(drawn), before) << "the call drew nothing";
            EXPECT_NE(FindBitmap(drawn)->Pixels.get(), kept->Bitmap().Pixels.get());
            EXPECT_EQ(Colours(other), before);
            // A copy made after the write shows the state of the kept picture itself, while other
            // shows that of a copy made before it.
            const HBITMAP later = platform::gdi::CopyKeptBitmap(*kept);
            EXPECT_EQ(Colours(later), before);
            EXPECT_EQ(FindBitmap(artCopy)->Argb.get(), art->Bitmap().Argb.get()) << "art only read stays shared";
            if (alpha) {
                // The alpha plane has to be split along with the pixels, even though these calls
                // leave its content alone: a new address, but the same 48 * 4 = 192 bytes.
                EXPECT_NE(FindBitmap(drawn)->Argb.get(), kept->Bitmap().Argb.get());
                EXPECT_EQ(std::memcmp(FindBitmap(drawn)->Argb.get(), kept->Bitmap().Argb.get(), 48 * 4), 0)
                    << "the alpha plane is copied as it was";
            }
            for (const HBITMAP b : {drawn, other, later, artCopy}) DeleteObject(b);
        }
    DeleteObject(pen);
    DeleteObject(brush);
    DeleteDC(screen);
}

// A copy outlives the kept picture it shares, and a bitmap whose pixels are
// shared is not kept (it would change under the cache).
TEST(KeptBitmap, ACopyOutlivesItsKeptPictureAndASharedBitmapIsNotKept) {
    HDC screen = CreateCompatibleDC(nullptr);
    std::unique_ptr<platform::gdi::KeptBitmap> kept = KeptPicture(screen, false);
    ASSERT_TRUE(kept);
    const HBITMAP copy = platform::gdi::CopyKeptBitmap(*kept);
    const std::vector<COLORREF> colours = Colours(copy);
    // Two owners hold the pixels at this point, kept and copy, so keeping is refused. The refusal
    // leaves the handle usable, as the reads further down show.
    EXPECT_FALSE(platform::gdi::KeepBitmap(copy));
    // Dropping the kept picture leaves copy as the one remaining owner, which is what the rest of
    // the test depends on.
    kept.reset();
    EXPECT_EQ(Colours(copy), colours);
    // Alone now: it is drawn into in place, and can be kept.
    const std::uint8_t* pixels = FindBitmap(copy)->Pixels.get();
    // The address was taken before this write; finding the same one afterwards means that a sole
    // owner pays for no second set of pixels.
    HDC dc = CreateCompatibleDC(nullptr);
    const HGDIOBJ was = SelectObject(dc, copy);
    SetPixel(dc, 0, 0, RGB(1, 1, 1));
    SelectObject(dc, was);
    DeleteDC(dc);
    EXPECT_EQ(FindBitmap(copy)->Pixels.get(), pixels);
    EXPECT_TRUE(platform::gdi::KeepBitmap(copy));
    DeleteDC(screen);
}

}  // namespace
