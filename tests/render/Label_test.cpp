// Labels: the stored specification with its appended defaults, and the drawn
// text compared pixel for pixel with the same text drawn here at the anchor
// each alignment gives.
#include "render/Label.h"

#include <gtest/gtest.h>

#include "RenderFixture.h"
#include "render/BlitScope.h"

namespace render_test {
namespace {

constexpr int X = 100;
constexpr int Y = 10;
constexpr int W = 40;
constexpr int H = 20;
constexpr int ControlW = 220;
constexpr int ControlH = 60;

TEST(FontFaceName, TheTableAndItsOutside) {
    const struct {
        int Value;
        const char* Face;
    } cases[] = {{0, "None"},     {1, "Arial"},        {2, "Courier New"}, {3, "Courier New"},
                 {4, "Arial"},    {5, "Marlett"},      {6, "Arial"},       {7, "Arial"},
                 {8, "Arial"},    {9, "Arial"},        {10, "Symbol"},     {11, "Arial"},
                 {12, "Courier New"}, {13, "Times New Roman"}, {14, "Wingdings"}, {15, "Arial"},
                 {-1, "Arial"},   {1000, "Arial"}};
    for (const auto& c : cases) EXPECT_EQ(render::FontFaceName(c.Value), c.Face) << c.Value;
}

// How the reference text is drawn.
struct TextLook {
    std::string Face = "Arial";
    int SizePx = 12;
    bool Bold = false;
    bool Italic = false;
    COLORREF Color = 0;
    bool Shadow = false;
    COLORREF ShadowColor = 0;
};

class LabelTest : public RenderFixture {
protected:
    void SetUp() override {
        RenderFixture::SetUp();
        MakeControl(ControlW, ControlH);
        AddSlot(1, 0, X, Y, W, H);  // no frame of its own: the label over the background
    }

    HFONT MakeFont(const TextLook& look) {
        return CreateFontA(-look.SizePx, 0, 0, 0, look.Bold ? FW_BOLD : FW_NORMAL, look.Italic ? 1 : 0, 0, 0,
                           ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                           DEFAULT_PITCH | FF_DONTCARE, look.Face.c_str());
    }

    // The height of the text in the look's font, as the label measures it.
    int TextHeight(const TextLook& look, const std::string& text) {
        const HDC dc = CreateCompatibleDC(nullptr);
        const HFONT font = MakeFont(look);
        const HGDIOBJ previous = SelectObject(dc, font);
        SIZE extent{};
        const std::string measured = text + " ";
        GetTextExtentPointA(dc, measured.c_str(), int(measured.size()), &extent);
        SelectObject(dc, previous);
        DeleteObject(font);
        DeleteDC(dc);
        return extent.cy;
    }

    // Draws the text over the back colour at an anchor, and compares the whole
    // control area with the screen.
    void ExpectDrawnAs(const TextLook& look, const std::string& text, int anchorX, int anchorY, UINT align) {
        const HDC dc = CreateCompatibleDC(nullptr);
        const HBITMAP bitmap = render::SolidBitmap(dc, BackColor, ControlW, ControlH);
        const HGDIOBJ previousBitmap = SelectObject(dc, bitmap);
        const HFONT font = MakeFont(look);
        const HGDIOBJ previousFont = SelectObject(dc, font);
        SetBkMode(dc, TRANSPARENT);
        SetTextAlign(dc, align);
        if (look.Shadow) {
            SetTextColor(dc, look.ShadowColor);
            TextOutA(dc, anchorX + 2, anchorY + 1, text.c_str(), int(text.size()));
        }
        SetTextColor(dc, look.Color);
        TextOutA(dc, anchorX, anchorY, text.c_str(), int(text.size()));
        int differences = 0;
        int inked = 0;
        for (int y = 0; y < ControlH; ++y) {
            for (int x = 0; x < ControlW; ++x) {
                const COLORREF expected = GetPixel(dc, x, y);
                if (expected != BackColor) ++inked;
                if (At(x, y) != expected && differences++ < 5)
                    ADD_FAILURE() << "at " << x << "," << y << std::hex << ": " << At(x, y) << " != " << expected;
            }
        }
        EXPECT_EQ(differences, 0);
        EXPECT_GT(inked, 0) << "the reference drew nothing";
        SelectObject(dc, previousFont);
        DeleteObject(font);
        SelectObject(dc, previousBitmap);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }

    void ShowLabel(const std::string& spec) {
        Control->OpenFormSlots.LabelText[1] = spec;
        FullPaint();
    }
};

TEST_F(LabelTest, TheStoredSpecificationCarriesTheDefaults) {
    SymbolRecord* record = Control->FindRecord("button_1_1");
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(Control->SetButtonLabel("B1", "Start"), 0);
    EXPECT_EQ(record->LabelSpec.value_or(""), "Start,1,1,5,5,1,12,0,0,0,0,0,0,255,255,255");

    // A system colour gives its low three bytes, untranslated.
    Control->LabelForeColor = LONG(0x80000008u);
    Control->LabelShadowColor = LONG(0x00123456);
    Control->LabelFontSize = -3;
    Control->SetButtonLabel(" b1 ", "Go");
    EXPECT_EQ(record->LabelSpec.value_or(""), "Go,1,1,5,5,1,-3,0,0,8,0,0,0,86,52,18");

    // An empty name labels the button defined last.
    Control->LastButtonName = "B1";
    Control->SetButtonLabel("", "Next");
    EXPECT_EQ(record->LabelSpec.value_or("").substr(0, 5), "Next,");
    EXPECT_TRUE(Messages().empty());

    Control->SetButtonLabel("Nobody", "X");
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0], "Button not defined: Nobody for SetButtonLabel");
}

TEST_F(LabelTest, APartialAttribGetsTheDefaultsShifted) {
    SymbolRecord* record = Control->FindRecord("button_1_1");
    Control->SetButtonLabel("B1", "Start,0,2");
    EXPECT_EQ(record->LabelSpec.value_or(""), "Start,0,2,1,1,5,5,1,12,0,0,0,0,0,0,255,255,255");
    // Left and bottom with margins of 1, 5 pixels high in Marlett, bold and italic.
    Control->OpenFormSlots.LabelText[1] = *record->LabelSpec;
    FullPaint();
    TextLook look;
    look.Face = "Marlett";
    look.SizePx = 5;
    look.Bold = true;
    look.Italic = true;
    ExpectDrawnAs(look, "Start", X + 1, Y + H - TextHeight(look, "Start") - 1, TA_LEFT | TA_TOP);
}

TEST_F(LabelTest, EachAlignmentsAnchor) {
    const TextLook look;
    const int t = TextHeight(look, "Ab");
    struct Case {
        int Horz, Vert;
        int AnchorX, AnchorY;
        UINT Align;
    } cases[] = {
        {0, 0, X + 5, Y + 3, TA_LEFT},
        {1, 1, X + W / 2, Y + (H - t) / 2, TA_CENTER},
        {2, 2, X + W - 5, Y + H - t - 3, TA_RIGHT},
        {7, 9, X + W - 5, Y + H - t - 3, TA_LEFT},  // runs to the right of the button
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.Horz) + "/" + std::to_string(c.Vert));
        ShowLabel("Ab," + std::to_string(c.Horz) + "," + std::to_string(c.Vert) + ",5,3,1,12,0,0,0,0,0,0");
        ExpectDrawnAs(look, "Ab", c.AnchorX, c.AnchorY, c.Align | TA_TOP);
    }
}

// Centred vertically, the text's top lies half the difference of the heights
// below the button's top, that half cut toward zero: an odd difference drops its
// last pixel, above and below.
TEST_F(LabelTest, VerticalCentringOfAnOddDifferenceCutsTowardZero) {
    const TextLook look;
    const int t = TextHeight(look, "Ab");
    for (const int difference : {5, -3}) {
        SCOPED_TRACE(difference);
        AddSlot(1, 0, X, Y, W, t + difference);
        ShowLabel("Ab,0,1,5,3,1,12,0,0,0,0,0,0");
        ExpectDrawnAs(look, "Ab", X + 5, Y + (difference == 5 ? 2 : -1), TA_LEFT | TA_TOP);
    }
}

TEST_F(LabelTest, TheShadowIsTwoRightAndOneDown) {
    ShowLabel("Hi,0,0,4,2,1,14,1,0,10,20,30,1,250,240,230");
    TextLook look;
    look.SizePx = 14;
    look.Bold = true;
    look.Color = RGB(10, 20, 30);
    look.Shadow = true;
    look.ShadowColor = RGB(250, 240, 230);
    ExpectDrawnAs(look, "Hi", X + 4, Y + 2, TA_LEFT | TA_TOP);
}

TEST_F(LabelTest, TheSizeAndFontClamps) {
    TextLook look;
    look.SizePx = 16;
    ShowLabel("Big,0,0,0,0,4,2000,0,0,0,0,0,0");  // Fixedsys draws in Arial
    ExpectDrawnAs(look, "Big", X, Y, TA_LEFT | TA_TOP);
    ShowLabel("Big,0,0,0,0,99,-5,0,0,0,0,0,0");
    ExpectDrawnAs(look, "Big", X, Y, TA_LEFT | TA_TOP);
}

TEST_F(LabelTest, TheLabelShowsOnlyAfterTheFormIsOpenedAgain) {
    SymbolRecord* main = Control->AddRecord("form_1");
    main->Name = "Main";
    main->ButtonCount = 1;
    Control->AddName("main")->Record = main;
    SymbolRecord* other = Control->AddRecord("form_2");
    other->Name = "Other";
    Control->AddName("other")->Record = other;
    ASSERT_EQ(Control->OpenForm("Main"), 1);
    Pump();

    Control->SetButtonLabel("B1", "Ab,0,0,5,3,1,12,0,0,0,0,0,0");
    FullPaint();
    for (int x = X; x < X + W; ++x) ASSERT_EQ(At(x, Y + 8), BackColor) << x;

    ASSERT_EQ(Control->OpenForm("Other"), 1);
    ASSERT_EQ(Control->OpenForm("Main"), 1);
    Pump();
    ExpectDrawnAs(TextLook{}, "Ab", X + 5, Y + 3, TA_LEFT | TA_TOP);
}

// The label font stays while face, size, weight and slant stay; a label that
// asks for another one gets a new font and the old one is deleted. With the
// paint's fast paths off every drawing makes its own font.
TEST_F(LabelTest, TheFontIsKeptUntilFaceSizeWeightOrSlantChange) {
    ShowLabel("Ab,0,0,5,3,1,12,0,0,0,0,0,0");
    ASSERT_NE(Control->LabelFont, nullptr);
    const HGDIOBJ first = Control->LabelFont->GetSafeHandle();
    Control->PaintSlot(1, VisualNormal);
    EXPECT_EQ(Control->LabelFont->GetSafeHandle(), first);
    // Another text and colour in the same font keep it.
    ShowLabel("Cd,1,1,5,3,1,12,0,0,9,9,9,0");
    EXPECT_EQ(Control->LabelFont->GetSafeHandle(), first);

    const char* changes[] = {"Cd,0,0,5,3,2,12,0,0,0,0,0,0", "Cd,0,0,5,3,2,13,0,0,0,0,0,0",
                             "Cd,0,0,5,3,2,13,1,0,0,0,0,0", "Cd,0,0,5,3,2,13,1,1,0,0,0,0"};
    HGDIOBJ previous = first;
    for (const char* spec : changes) {
        SCOPED_TRACE(spec);
        ShowLabel(spec);
        const HGDIOBJ now = Control->LabelFont->GetSafeHandle();
        EXPECT_NE(now, previous);
        EXPECT_EQ(GetObjectType(previous), 0);  // deleted
        previous = now;
    }

    render::SetPaintFastPaths(render::PaintFastPaths::Disabled);
    Control->PaintSlot(1, VisualNormal);
    EXPECT_NE(Control->LabelFont->GetSafeHandle(), previous);
    EXPECT_EQ(GetObjectType(previous), 0);
    render::SetPaintFastPaths(render::PaintFastPaths::Enabled);
}

// A slot's label read once is read again when its text changes, in place or by
// opening the form again, and the new text is what shows.
TEST_F(LabelTest, ANewTextInTheSlotIsReadAgain) {
    ShowLabel("Ab,0,0,5,3,1,12,0,0,0,0,0,0");
    ExpectDrawnAs(TextLook{}, "Ab", X + 5, Y + 3, TA_LEFT | TA_TOP);
    AddSlot(1, 0, X, Y, W, H);
    TextLook look;
    look.SizePx = 14;
    look.Color = RGB(200, 0, 0);
    ShowLabel("Xy,2,0,4,2,1,14,0,0,200,0,0,0");
    ExpectDrawnAs(look, "Xy", X + W - 4, Y + 2, TA_RIGHT | TA_TOP);
}

TEST_F(LabelTest, ALabelOutsideItsButtonLooksTheSameAtEveryRedraw) {
    // Each label runs out of its button on one side; its anti-aliased pixels
    // there must not pile up as the button is drawn again and again.
    const struct {
        const char* Case;
        const char* Spec;
    } cases[] = {
        {"right of the button, italic", "Outside,7,1,5,5,1,12,0,1,0,0,0,0,255,255,255"},
        {"left of the button", "Far left,2,1,60,5,1,14,1,0,0,0,0,0,255,255,255"},
        {"above the button, with a shadow", "Above,0,0,2,-12,1,14,0,0,0,0,0,1,200,200,200"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        ShowLabel(c.Spec);
        std::vector<COLORREF> first;
        int outside = 0;
        for (int y = 0; y < ControlH; ++y)
            for (int x = 0; x < ControlW; ++x) {
                first.push_back(At(x, y));
                const bool inButton = x >= X && x < X + W && y >= Y && y < Y + H;
                if (!inButton && At(x, y) != BackColor) ++outside;
            }
        ASSERT_GT(outside, 0) << "the label stays inside its button";
        for (int i = 0; i < 10; ++i) {
            Control->PaintSlot(1, i % 2 == 0 ? VisualHover : VisualNormal);
            Control->RepaintSlot(1);
        }
        int changed = 0;
        for (int y = 0; y < ControlH; ++y)
            for (int x = 0; x < ControlW; ++x)
                if (At(x, y) != first[std::size_t(y * ControlW + x)]) ++changed;
        EXPECT_EQ(changed, 0);
    }
}

}  // namespace
}  // namespace render_test
