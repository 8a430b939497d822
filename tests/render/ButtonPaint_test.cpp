// Button painting on the screen: the frame each base type shows in each look,
// opaque against masked, the invisible hot area, the static state, the border
// table and the disabled frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "platform/gdi/Raster.h"
#include "render/BlitScope.h"

#include "RenderFixture.h"

namespace render_test {
namespace {

constexpr int X = 10;
constexpr int Y = 10;
constexpr int W = 16;
constexpr int H = 12;
// A point in the left half, where every mask frame is black and the image shows,
// away from the border and the marker column; and one in the right half, where
// the mask is white.
constexpr int LeftX = X + 5;
constexpr int RightX = X + W - 4;
constexpr int MidY = Y + 5;

class ButtonPaintTest : public RenderFixture {};

constexpr int Bg = -1;  // the background shows

struct FrameCase {
    int Code;
    int Frame[6];  // the frame shown for visuals 0 to 5
    bool Masked;
};

// The frame table as the tests expect to see it (without automatic borders).
const FrameCase FrameCases[] = {
    {1, {0, 0, 0, 0, 0, 0}, false},
    {2, {0, 1, 2, 0, 1, 2}, false},
    {3, {0, 1, 2, 3, 4, 5}, false},
    {4, {0, 0, 0, 0, 0, 0}, true},
    {5, {0, 1, 2, 0, 1, 2}, true},
    {6, {0, 1, 2, 3, 4, 5}, true},
    {7, {Bg, Bg, Bg, Bg, Bg, Bg}, true},
    {8, {0, 0, 0, 0, 0, 0}, true},
    {9, {0, 1, 2, 0, 1, 2}, true},
    {10, {0, 1, 2, 3, 4, 5}, true},
    {0, {Bg, Bg, Bg, Bg, Bg, Bg}, false},
};

TEST_F(ButtonPaintTest, EachBaseTypeShowsItsFrameForEachLook) {
    MakeControl(200, 100);
    for (const FrameCase& c : FrameCases) {
        AddSlot(1, c.Code, X, Y, W, H);
        FullPaint();
        for (int visual = 0; visual <= 5; ++visual) {
            SCOPED_TRACE("type " + std::to_string(c.Code) + " visual " + std::to_string(visual));
            // Start each look from the resting one, so no look inherits from another.
            Control->PaintSlot(1, VisualNormal);
            Control->PaintSlot(1, visual);
            Pump();
            const int frame = c.Frame[visual];
            const COLORREF shown = frame == Bg ? BackColor : FrameColor(frame);
            EXPECT_EQ(At(LeftX, MidY), shown);
            // Opaque frames cover the whole button; masked ones only where the mask is black.
            EXPECT_EQ(At(RightX, MidY), c.Masked ? BackColor : shown);
            EXPECT_EQ(Control->OpenFormSlots.DrawnVisual[1], visual);
        }
    }
}

TEST_F(ButtonPaintTest, AFullPaintShowsTheRestingLooksAndHiddenButtonsNot) {
    MakeControl(200, 100);
    AddSlot(1, 6, X, Y, W, H, ButtonStateOn);
    AddSlot(2, 2, 40, Y, W, H, ButtonStateNormal);
    AddSlot(3, 2, 70, Y, W, H, ButtonStateHidden);
    FullPaint();
    EXPECT_EQ(At(LeftX, MidY), FrameColor(3));  // VisualOn
    EXPECT_EQ(At(45, MidY), FrameColor(0));
    EXPECT_EQ(At(75, MidY), BackColor);
}

TEST_F(ButtonPaintTest, ARecordWithoutAStripShowsTheBackgroundWithItsBorder) {
    MakeControl(200, 100);
    SymbolRecord* record = AddSlot(1, 4, X, Y, W, H);
    DeleteObject(record->Bitmap);
    record->Bitmap = nullptr;
    Control->AutoButtonBorder = TRUE;
    FullPaint();
    EXPECT_EQ(At(LeftX, MidY), BackColor);
    Control->PaintSlot(1, VisualHover);
    Pump();
    EXPECT_EQ(At(LeftX, MidY), BackColor);
    EXPECT_EQ(At(X, Y), Highlight);
}

TEST_F(ButtonPaintTest, AStaticButtonIsBakedIntoTheBackground) {
    MakeControl(200, 100);
    AddSlot(1, 4, X, Y, W, H, ButtonStateStatic);
    FullPaint();
    EXPECT_EQ(At(LeftX, MidY), FrameColor(0));
    EXPECT_EQ(BackgroundAt(LeftX, MidY), FrameColor(0));
    EXPECT_EQ(BackgroundAt(RightX, MidY), BackColor);  // composed through the mask

    // Hiding only restores the background, which now holds the button.
    Control->OpenFormSlots.State[1] = ButtonStateHidden;
    Control->RepaintSlot(1);
    FullPaint();
    EXPECT_EQ(At(LeftX, MidY), FrameColor(0));

    // An opaque static button is pasted whole.
    AddSlot(2, 1, 40, Y, W, H, ButtonStateStatic);
    FullPaint();
    EXPECT_EQ(BackgroundAt(40 + W - 4, MidY), FrameColor(0));
}

TEST_F(ButtonPaintTest, RepaintSlotDrawsTheRestingLook) {
    MakeControl(200, 100);
    SymbolRecord* record = AddSlot(1, 6, X, Y, W, H, ButtonStateStatic);
    record->On = 1;
    Control->RepaintSlot(1);
    Pump();
    EXPECT_EQ(At(LeftX, MidY), FrameColor(3));
    EXPECT_EQ(Control->OpenFormSlots.DrawnVisual[1], VisualOn);
    record->On = 0;
    Control->RepaintSlot(1);
    Pump();
    EXPECT_EQ(At(LeftX, MidY), FrameColor(0));
    Control->OpenFormSlots.State[1] = ButtonStateOn;
    Control->RepaintSlot(1);
    Pump();
    EXPECT_EQ(At(LeftX, MidY), FrameColor(3));
    Control->RepaintSlot(0);  // nothing, and no crash
}

enum class Edge { None, Raised, Sunken };

struct BorderCase {
    int Code;
    bool Toggle;
    struct Look {
        bool Offset;
        Edge Border;
    } Looks[6];
};

constexpr BorderCase::Look N{false, Edge::None};
constexpr BorderCase::Look R{false, Edge::Raised};
constexpr BorderCase::Look OS{true, Edge::Sunken};
constexpr BorderCase::Look ON{true, Edge::None};
constexpr BorderCase::Look OR{true, Edge::Raised};
constexpr BorderCase::Look S{false, Edge::Sunken};

// What the automatic border adds to each look.
const BorderCase BorderCases[] = {
    {0, false, {N, R, OS, N, R, S}},
    {0, true, {N, R, OS, S, S, S}},
    {1, false, {N, R, OS, N, N, N}},
    {1, true, {N, R, OS, N, N, N}},
    {4, false, {N, R, OS, ON, OR, OS}},
    {5, false, {N, R, OS, ON, OR, OS}},
    {6, false, {N, R, OS, ON, OR, OS}},
    {6, true, {N, R, OS, OS, OS, OS}},
    {4, true, {N, R, OS, OS, OS, OS}},
    {2, false, {N, N, N, N, N, N}},
    {3, true, {N, N, N, N, N, N}},
    {7, false, {N, N, N, N, N, N}},
    {9, true, {N, N, N, N, N, N}},
    {10, false, {N, N, N, N, N, N}},
};

TEST_F(ButtonPaintTest, TheAutomaticBorderTable) {
    MakeControl(200, 100);
    Control->AutoButtonBorder = TRUE;
    // A line in the background at the marker column shows the background's offset.
    Control->ForeColor = LONG(Marker);
    Control->DrawLine(X + MarkerColumn, 0, X + MarkerColumn, 100);
    for (const BorderCase& c : BorderCases) {
        Control->ToggleButtonBorder = c.Toggle ? TRUE : FALSE;
        AddSlot(1, c.Code, X, Y, W, H);
        FullPaint();
        for (int visual = 0; visual <= 5; ++visual) {
            SCOPED_TRACE("type " + std::to_string(c.Code) + (c.Toggle ? " toggle" : "") + " visual " +
                         std::to_string(visual));
            Control->PaintSlot(1, VisualNormal);
            Control->PaintSlot(1, visual);
            Pump();
            const BorderCase::Look look = c.Looks[visual];
            const COLORREF topLeft = At(X, Y);
            const COLORREF bottomRight = At(X + W - 1, Y + H - 1);
            switch (look.Border) {
            case Edge::Raised:
                EXPECT_EQ(topLeft, Highlight);
                EXPECT_EQ(bottomRight, Shadow);
                break;
            case Edge::Sunken:
                EXPECT_EQ(topLeft, Shadow);
                EXPECT_EQ(bottomRight, Highlight);
                break;
            case Edge::None:
                EXPECT_NE(topLeft, Highlight);
                EXPECT_NE(topLeft, Shadow);
                break;
            }
            // The marker column moves one pixel right with the offset.
            EXPECT_EQ(At(X + MarkerColumn + 1, MidY) == Marker, look.Offset);
        }
    }
}

// The pressed offset goes one pixel right and one pixel down: a marker column
// that only the rightward shift reaches, and a marker row that only the downward
// shift reaches, for each kind of offset (the background shifted, the frame's
// top-left part, the masked frame drawn again).
TEST_F(ButtonPaintTest, ThePressedOffsetGoesOneRightAndOneDown) {
    MakeControl(200, 100);
    Control->AutoButtonBorder = TRUE;
    constexpr int MarkerRow = 2;
    // The background carries the same marks, for the type without a strip.
    Control->ForeColor = LONG(Marker);
    Control->DrawLine(X + MarkerColumn, 0, X + MarkerColumn, 100);
    Control->DrawLine(0, Y + MarkerRow, 200, Y + MarkerRow);
    for (const int code : {0, 1, 4, 5, 6}) {
        SCOPED_TRACE("type " + std::to_string(code));
        SymbolRecord* record = AddSlot(1, code, X, Y, W, H);
        if (record->Bitmap) {
            const int frames = FrameCount(code);
            const int maskIndex = code >= 4 ? BaseFrameCount(code) - 1 : -1;
            for (int k = 0; k < frames; ++k)
                if (k != maskIndex) FillRect(record->Bitmap, RECT{0, k * H + MarkerRow, W, k * H + MarkerRow + 1}, Marker);
        }
        FullPaint();
        Control->PaintSlot(1, VisualPressed);
        Pump();
        // Inside the left half, away from the border lines.
        EXPECT_EQ(At(X + MarkerColumn + 1, MidY), Marker);
        EXPECT_NE(At(X + MarkerColumn, MidY), Marker);
        EXPECT_EQ(At(LeftX, Y + MarkerRow + 1), Marker);
        EXPECT_NE(At(LeftX, Y + MarkerRow), Marker);
    }
}

TEST_F(ButtonPaintTest, NoBorderWithoutAutoButtonBorderOrOutsideNormalAndOn) {
    MakeControl(200, 100);
    AddSlot(1, 6, X, Y, W, H);
    Control->ToggleButtonBorder = TRUE;
    struct Case {
        BOOL Auto;
        int State;
    } cases[] = {{FALSE, ButtonStateNormal}, {FALSE, ButtonStateOn}, {TRUE, ButtonStateInactive}, {TRUE, ButtonStateStatic}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.State);
        Control->AutoButtonBorder = c.Auto;
        Control->OpenFormSlots.State[1] = c.State;
        for (int visual = 1; visual <= 5; ++visual) {
            Control->PaintSlot(1, visual);
            Pump();
            EXPECT_EQ(At(X, Y), FrameColor(visual));
            EXPECT_EQ(At(X + MarkerColumn + 1, MidY), FrameColor(visual));
        }
    }
}

TEST_F(ButtonPaintTest, TheExactPixelsOfARaisedBorder) {
    MakeControl(200, 100);
    Control->AutoButtonBorder = TRUE;
    AddSlot(1, 0, 5, 5, 20, 10);
    FullPaint();
    Control->PaintSlot(1, VisualHover);
    Pump();
    for (int x = 5; x <= 23; ++x) EXPECT_EQ(At(x, 5), Highlight) << x;
    for (int y = 5; y <= 13; ++y) EXPECT_EQ(At(5, y), Highlight) << y;
    for (int y = 6; y <= 14; ++y) EXPECT_EQ(At(24, y), Shadow) << y;
    for (int x = 6; x <= 24; ++x) EXPECT_EQ(At(x, 14), Shadow) << x;
    EXPECT_EQ(At(24, 5), BackColor);
    EXPECT_EQ(At(5, 14), BackColor);
    EXPECT_EQ(At(25, 10), BackColor);
    EXPECT_EQ(At(10, 15), BackColor);
}

TEST_F(ButtonPaintTest, TheDisabledFrameOrItsMessage) {
    MakeControl(200, 100);
    AddSlot(1, 102, X, Y, W, H, ButtonStateDisabled);
    AddSlot(2, 2, 40, Y, W, H);
    FullPaint();
    EXPECT_EQ(At(LeftX, MidY), FrameColor(3));  // the fourth of four frames
    EXPECT_TRUE(Messages().empty());

    Control->PaintSlot(2, VisualHover);
    Pump();
    ASSERT_EQ(At(45, MidY), FrameColor(1));
    // A code below 100 has no disabled frame: nothing is drawn, not even the label.
    Control->OpenFormSlots.State[2] = ButtonStateDisabled;
    Control->OpenFormSlots.LabelText[2] = "WWWW,0,0,0,0,1,12,1,0,255,255,255,0";
    Control->PaintSlot(2, VisualPressed);
    Pump();
    for (int y = Y; y < Y + H; ++y)
        for (int x = 40; x < 40 + W; ++x) ASSERT_NE(At(x, y), RGB(255, 255, 255)) << x << "," << y;
    EXPECT_EQ(At(45, MidY), FrameColor(1));
    EXPECT_EQ(Control->OpenFormSlots.DrawnVisual[2], VisualHover);
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0], "There is no frame for disabled state for button: B2");
}

// Positions and picture sizes come from the host's attributes unchecked, so any
// 32-bit value can reach the drawing; it must neither crash nor overflow, and a
// button placed far outside shows nothing in the window.
TEST_F(ButtonPaintTest, ExtremeGeometryDrawsNothingAndDoesNotOverflow) {
    MakeControl(200, 100);
    Control->AutoButtonBorder = TRUE;
    constexpr int Max = 2147483647;
    constexpr int Min = -2147483647 - 1;
    struct Case {
        int Code;
        int X, Y, W, H;
        bool KeepStrip;
        int Visual;
    } cases[] = {
        // Frames that lie past 2^31 in their strip (the looks chosen draw no
        // border, whose lines would be as long as the button).
        {3, X, Y, W, 500000000, false, VisualOnPressed},
        {6, X, Y, W, 800000000, false, VisualOn},
        // Right and bottom edges one past the largest coordinate, and below the smallest.
        {0, Max - 19, Max - 9, 20, 10, false, VisualPressed},
        {0, Min + 2, Min + 2, -20, -10, false, VisualNormal},
        {1, Max - 15, Max - 11, W, H, true, VisualPressed},
        {5, Max - 15, Y, W, H, true, VisualPressed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.Code) + " at " + std::to_string(c.X));
        SymbolRecord* record = AddSlot(1, c.Code, X, Y, W, H);
        if (!c.KeepStrip && record->Bitmap) {
            DeleteObject(record->Bitmap);
            record->Bitmap = nullptr;
        }
        FullPaint();
        auto& slots = Control->OpenFormSlots;
        slots.X[1] = c.X;
        slots.Y[1] = c.Y;
        slots.Width[1] = c.W;
        slots.Height[1] = c.H;
        slots.LabelText[1] =
            "Ab,2,2," + std::to_string(Max) + "," + std::to_string(Min) + ",1,12,0,0,0,0,0,1,9,9,9";
        Control->PaintSlot(1, c.Visual);
        Pump();
        EXPECT_EQ(slots.DrawnVisual[1], c.Visual);
        if (c.X == X) {
            // No strip: the background shows, and the label lies far outside.
            EXPECT_EQ(At(LeftX, MidY), BackColor);
        }
    }
    // A label whose margins push it out of reach draws nothing.
    AddSlot(1, 0, X, Y, W, H);
    for (const std::string& margins : {std::to_string(Max) + ",0", "0," + std::to_string(Min)}) {
        Control->OpenFormSlots.LabelText[1] = "WWWW,0,2," + margins + ",1,12,1,0,255,255,255,1,255,255,255";
        FullPaint();
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 200; ++x) ASSERT_NE(At(x, y), RGB(255, 255, 255)) << margins << " " << x << "," << y;
    }
}

// On an 8-bit screen a strip with alpha is blended over the colour the screen
// shows beneath, and the blend is matched to the palette: here the static
// colours, as no palette is selected.
class AlphaOnAPaletteScreenTest : public ButtonPaintTest {
protected:
    int DisplayBits() const override { return 8; }
};

TEST_F(AlphaOnAPaletteScreenTest, TheBlendedColourIsTheNearestOfThePalette) {
    MakeControl(60, 40);
    SymbolRecord* record = AddSlot(1, 4, X, Y, W, H);
    DeleteObject(record->Bitmap);
    record->Bitmap = MakeAlphaStrip(W, H, 2, 1);
    FullPaint();
    const PALETTEENTRY* system = platform::SystemPalette();
    auto nearest = [&](int r, int g, int b) {
        int best = -1;
        long bestDistance = 0;
        for (int i = 0; i < 256; ++i) {
            if (i >= 10 && i <= 245) continue;
            const long dr = system[i].peRed - r, dg = system[i].peGreen - g, db = system[i].peBlue - b;
            const long d = dr * dr + dg * dg + db * db;
            if (best < 0 || d < bestDistance) best = i, bestDistance = d;
        }
        return RGB(system[best].peRed, system[best].peGreen, system[best].peBlue);
    };
    const COLORREF beneath = At(0, 0);
    int checked = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            if (x == MarkerColumn) continue;
            // The strip's alpha at (x, y), as MakeAlphaStrip lays it.
            const int alpha = ((x * 255) / (W - 1) + y * 17) % 256;
            const COLORREF art = FrameColor(0);
            auto mix = [&](int s, int d) { return (s * alpha + d * (255 - alpha) + 127) / 255; };
            const COLORREF want =
                alpha == 0 ? beneath
                           : nearest(mix(GetRValue(art), GetRValue(beneath)), mix(GetGValue(art), GetGValue(beneath)),
                                     mix(GetBValue(art), GetBValue(beneath)));
            EXPECT_EQ(At(X + x, Y + y), want) << x << "," << y << " alpha " << alpha;
            ++checked;
        }
    EXPECT_EQ(checked, (W - 1) * H);
}

// The fast paths (shared contexts, frames blitted straight from the strip or
// composed in one pass, labels read once and their font kept, the graphics
// layer's row loops and glyph blend) against the general path, over random
// types, states, looks, borders, labels of every alignment and geometry,
// buttons reaching past the control's edge and strips too small for their
// frames included, strips with alpha among them, on a true-colour and on an
// 8-bit screen.
class FastPathsTest : public ButtonPaintTest, public ::testing::WithParamInterface<int> {
protected:
    int DisplayBits() const override { return GetParam(); }
};

void SetAllFastPaths(bool on) {
    render::SetPaintFastPaths(on ? render::PaintFastPaths::Enabled : render::PaintFastPaths::Disabled);
    platform::gdi::SetFastPaths(on ? platform::gdi::FastPaths::Enabled : platform::gdi::FastPaths::Disabled);
}

TEST_P(FastPathsTest, TheFastPathsDrawWhatTheGeneralPathDraws) {
    MakeControl(120, 60);
    std::mt19937 random(20240611 + GetParam());
    std::mt19937 alphaRandom(20261225 + GetParam());
    const int codes[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 101, 102, 104, 105, 106, 107, 110, 12};
    const int states[] = {ButtonStateNormal, ButtonStateOn, ButtonStateInactive, ButtonStateStatic, ButtonStateDisabled};
    auto pick = [&random](int n) { return int(random() % unsigned(n)); };
    for (int trial = 0; trial < 150; ++trial) {
        const int code = codes[pick(int(std::size(codes)))];
        const int state = states[pick(int(std::size(states)))];
        const int visual = pick(6);
        const int w = 3 + pick(20);
        const int h = 3 + pick(14);
        const int x = -6 + pick(120);
        const int y = -6 + pick(60);
        const BOOL autoBorder = pick(3) != 0;
        const BOOL toggle = pick(2);
        const bool smallStrip = pick(6) == 0;
        // Drawn from its own generator, so the scenes above stay as they were.
        const bool alphaStrip = alphaRandom() % 3 == 0;
        std::string label;
        if (pick(3) != 0) {
            label = std::string(1, char('A' + pick(26))) + "b" + (pick(2) ? "g" : "") + "," + std::to_string(pick(4)) +
                    "," + std::to_string(pick(3)) + "," + std::to_string(pick(7) - 2) + "," +
                    std::to_string(pick(7) - 2) + "," + std::to_string(pick(15)) + "," + std::to_string(6 + pick(12)) +
                    "," + std::to_string(pick(2)) + "," + std::to_string(pick(2)) + ",250,240," +
                    std::to_string(pick(256)) + "," + std::to_string(pick(2)) + ",10,20,30";
        }
        SCOPED_TRACE("trial " + std::to_string(trial) + (alphaStrip ? " alpha" : "") + " code " + std::to_string(code) + " state " +
                     std::to_string(state) + " visual " + std::to_string(visual) + " label " + label);
        std::vector<COLORREF> shown[2];
        std::vector<COLORREF> baked[2];
        for (int mode = 0; mode < 2; ++mode) {
            SetAllFastPaths(mode == 0);
            DeleteObject(Control->ComposedBackground);
            Control->ComposedBackground = nullptr;
            Control->SlotCount = 0;
            FullPaint();
            Control->ForeColor = LONG(RGB(200, 10, 90));
            for (int line = 0; line < 120; line += 7) Control->DrawLine(short(line), 0, short(line + 30), 60);
            Control->AutoButtonBorder = autoBorder;
            Control->ToggleButtonBorder = toggle;
            SymbolRecord* record = AddSlot(1, code, x, y, w, h, state);
            if (smallStrip && record->Bitmap) {
                DeleteObject(record->Bitmap);
                record->Bitmap = MakeStrip(w, h, 1, -1);
            }
            if (alphaStrip && record->Bitmap) {
                const int frames = smallStrip ? 1 : FrameCount(code);
                const int base = BaseType(code);
                const bool masked = !smallStrip && base >= 4 && base <= 10;
                DeleteObject(record->Bitmap);
                record->Bitmap = MakeAlphaStrip(w, h, frames, masked ? BaseFrameCount(code) - 1 : -1);
            }
            Control->OpenFormSlots.LabelText[1] = label;
            FullPaint();
            Control->PaintSlot(1, visual);
            Pump();
            // Read through contexts rather than the composed screen, which is
            // slower per pixel; the window's own pixels are what the screen shows.
            const HDC windowDc = GetDC(Control->m_hWnd);
            const HDC backgroundDc = CreateCompatibleDC(windowDc);
            const HGDIOBJ previous = SelectObject(backgroundDc, Control->ComposedBackground);
            for (int py = 0; py < 60; ++py) {
                for (int px = 0; px < 120; ++px) {
                    shown[mode].push_back(GetPixel(windowDc, px, py));
                    if (py >= y - 2 && py < y + h + 3 && px >= x - 2 && px < x + w + 3)
                        baked[mode].push_back(GetPixel(backgroundDc, px, py));
                }
            }
            SelectObject(backgroundDc, previous);
            DeleteDC(backgroundDc);
            ReleaseDC(Control->m_hWnd, windowDc);
        }
        SetAllFastPaths(true);
        ASSERT_EQ(std::count(shown[0].begin(), shown[0].end(), CLR_INVALID), 0);
        ASSERT_EQ(shown[0], shown[1]);
        ASSERT_EQ(baked[0], baked[1]);
    }
}

// A strip whose mask frame is a 3-pixel checkerboard and whose other frames
// are striped by column, so that a frame or mask read from the wrong column or
// row shows.
HBITMAP CheckeredStrip(int w, int h, int frames, int maskIndex) {
    const HBITMAP strip = SolidDisplayBitmap(0, w, h * frames);
    for (int k = 0; k < frames; ++k)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const COLORREF c = k == maskIndex ? ((x / 3 + y / 3) % 2 ? RGB(255, 255, 255) : RGB(0, 0, 0))
                                                  : RGB(0x20 + 9 * x, 0x30 * k, 0x10 + 5 * y);
                FillRect(strip, RECT{x, k * h + y, x + 1, k * h + y + 1}, c);
            }
    return strip;
}

TEST_P(FastPathsTest, MaskedButtonsCutOffAtEachEdgeDrawAsTheGeneralPathDraws) {
    MakeControl(120, 60);
    const struct {
        const char* Case;
        int X, Y;
    } places[] = {{"left", -5, 10}, {"top", 10, -4}, {"right", 110, 20}, {"bottom", 30, 52}, {"corner", -7, -7}};
    for (const int code : {4, 5, 6, 7, 8, 9, 10}) {
        for (const auto& place : places) {
            SCOPED_TRACE(std::string(place.Case) + " code " + std::to_string(code));
            std::vector<COLORREF> shown[2];
            for (int mode = 0; mode < 2; ++mode) {
                SetAllFastPaths(mode == 0);
                DeleteObject(Control->ComposedBackground);
                Control->ComposedBackground = nullptr;
                Control->SlotCount = 0;
                Control->AutoButtonBorder = FALSE;
                // A large masked button first, so that the clipped one comes
                // after a draw that left a larger scratch bitmap behind.
                for (int slot : {1, 2}) {
                    const bool big = slot == 1;
                    SymbolRecord* record = AddSlot(slot, code, big ? 40 : place.X, big ? 5 : place.Y, big ? 60 : 20,
                                                   big ? 40 : 14);
                    DeleteObject(record->Bitmap);
                    record->Bitmap = CheckeredStrip(big ? 60 : 20, big ? 40 : 14, FrameCount(code), BaseFrameCount(code) - 1);
                }
                FullPaint();
                Control->PaintSlot(1, VisualHover);
                Control->PaintSlot(2, VisualPressed);
                Pump();
                const HDC windowDc = GetDC(Control->m_hWnd);
                for (int py = 0; py < 60; ++py)
                    for (int px = 0; px < 120; ++px) shown[mode].push_back(GetPixel(windowDc, px, py));
                ReleaseDC(Control->m_hWnd, windowDc);
            }
            SetAllFastPaths(true);
            ASSERT_EQ(shown[0], shown[1]);
        }
    }
}

// A container that makes the control's window larger leaves the composed
// background at the size it had: buttons reaching past the background's
// right or bottom edge lie inside the window, where the window shows them.
// The fast paths draw them as the general path does.
TEST_P(FastPathsTest, ButtonsPastTheBackgroundInAnEnlargedWindowDrawAsTheGeneralPathDraws) {
    MakeControl(120, 60);
    const struct {
        const char* Case;
        int X, Y;
    } places[] = {{"right", 112, 20}, {"bottom", 30, 54}, {"corner", 114, 55}};
    for (const int code : {1, 2, 4, 5, 7, 8, 10}) {
        for (const auto& place : places) {
            SCOPED_TRACE(std::string(place.Case) + " code " + std::to_string(code));
            std::vector<COLORREF> shown[2];
            for (int mode = 0; mode < 2; ++mode) {
                SetAllFastPaths(mode == 0);
                ASSERT_TRUE(MoveWindow(Control->m_hWnd, ControlX, ControlY, 120, 60, TRUE));
                DeleteObject(Control->ComposedBackground);
                Control->ComposedBackground = nullptr;
                Control->SlotCount = 0;
                Control->AutoButtonBorder = FALSE;
                FullPaint();
                ASSERT_EQ(render::BitmapSize(Control->ComposedBackground).cx, 120);
                ASSERT_TRUE(MoveWindow(Control->m_hWnd, ControlX, ControlY, 160, 80, TRUE));
                SymbolRecord* record = AddSlot(1, code, place.X, place.Y, 16, 12);
                DeleteObject(record->Bitmap);
                record->Bitmap = CheckeredStrip(16, 12, FrameCount(code), BaseFrameCount(code) - 1);
                FullPaint();
                // Lines over all of the window, past the background too, so
                // that what a draw leaves there shows.
                Control->ForeColor = LONG(RGB(200, 10, 90));
                for (int line = 0; line < 160; line += 5) Control->DrawLine(short(line), 0, short(line + 40), 80);
                Control->PaintSlot(1, VisualHover);
                Control->PaintSlot(1, VisualPressed);
                Pump();
                ASSERT_EQ(render::BitmapSize(Control->ComposedBackground).cx, 120) << "the background kept its size";
                const HDC windowDc = GetDC(Control->m_hWnd);
                for (int py = 0; py < 80; ++py)
                    for (int px = 0; px < 160; ++px) shown[mode].push_back(GetPixel(windowDc, px, py));
                ReleaseDC(Control->m_hWnd, windowDc);
            }
            SetAllFastPaths(true);
            for (std::size_t i = 0; i < shown[0].size(); ++i) {
                if (shown[0][i] == shown[1][i]) continue;
                ADD_FAILURE() << "at " << i % 160 << "," << i / 160 << ": " << std::hex << shown[0][i]
                              << " fast, " << shown[1][i] << " general";
                break;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Depths, FastPathsTest, ::testing::Values(32, 8));

}  // namespace
}  // namespace render_test
