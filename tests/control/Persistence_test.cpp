/*
 * Checks that the control's persistent properties have the right defaults, are saved under the
 * right names and order, and come back unchanged from a binary stream or a property bag.
 * PropertyValues is a snapshot of those properties: ValuesOf takes one from a control, Apply
 * writes one into it, and two snapshots compare with ==. The round trips apply Changed, save,
 * replace the control with a fresh one and load, so a value can only have come from the saved
 * data. The last tests cover the reset to defaults and the modified flag.
 */
#include <gtest/gtest.h>

#include "tests/support/ControlFixture.h"

namespace {

class PersistenceTest : public ControlFixture {};

// Every persisted property of a control, for comparing two controls.
struct PropertyValues {
    // The field order matters: ValuesOf, Defaults and Changed fill this struct by position. A new
    // property needs a place in all three, and a line in Apply.
    std::string BitmapPath, Wallpaper, BitmapResource;
    BOOL AutoButtonBorder, ShowToolTip, CustomColorPalette;
    short LabelAlignHorz, LabelAlignVert;
    BOOL LabelFontBold, LabelFontItalic;
    short LabelFontName, LabelFontSize;
    LONG LabelForeColor, LabelMarginHorz, LabelMarginVert;
    BOOL LabelShadow;
    LONG LabelShadowColor, BorderHighlightColor, BorderShadowColor;
    BOOL ToggleButtonBorder;
    LONG hInstanceBitmapResource;
    // The defaulted comparison covers each field, so a property added above is compared without
    // further work.
    bool operator==(const PropertyValues&) const = default;
};

PropertyValues ValuesOf(const CTesselCtrl& c) {
    return {c.BitmapPath,       c.Wallpaper,         c.BitmapResource,       c.AutoButtonBorder,
            c.ShowToolTip,      c.CustomColorPalette, c.LabelAlignHorz,      c.LabelAlignVert,
            c.LabelFontBold,    c.LabelFontItalic,   c.LabelFontName,        c.LabelFontSize,
            c.LabelForeColor,   c.LabelMarginHorz,   c.LabelMarginVert,      c.LabelShadow,
            c.LabelShadowColor, c.BorderHighlightColor, c.BorderShadowColor, c.ToggleButtonBorder,
            c.hInstanceBitmapResource};
}

const PropertyValues Defaults{"", "", "", FALSE, FALSE, FALSE, 1, 1, FALSE, FALSE, 1, 12,
                              0,  5,  5,  FALSE, 0xFFFFFF, 0xFFFFFF, 0x808080, FALSE, 0};

// Each value differs from its default, so a property that is not saved or not loaded shows up as a
// mismatch. Some are edge cases as well: quotes and a backslash try the bag's quoting, and the two
// margins and the last value include a negative number and both limits of a 32-bit LONG. The
// lowest is written as a subtraction because 2147483648 alone does not fit an int.
const PropertyValues Changed{"C:\\art \"quoted\"", "wall.bmp", "bundle.res", TRUE, TRUE, TRUE, 2, 0, TRUE, TRUE,
                             13, -7, 0x0000FF, -1, 2147483647, TRUE, 0x123456, 0x00FF00, 0x101010, TRUE,
                             -2147483647 - 1};

// Assigns by name, so unlike the constants above it does not depend on the order of the fields.
void Apply(CTesselCtrl& c, const PropertyValues& v) {
    c.BitmapPath = v.BitmapPath;
    c.Wallpaper = v.Wallpaper;
    c.BitmapResource = v.BitmapResource;
    c.AutoButtonBorder = v.AutoButtonBorder;
    c.ShowToolTip = v.ShowToolTip;
    c.CustomColorPalette = v.CustomColorPalette;
    c.LabelAlignHorz = v.LabelAlignHorz;
    c.LabelAlignVert = v.LabelAlignVert;
    c.LabelFontBold = v.LabelFontBold;
    c.LabelFontItalic = v.LabelFontItalic;
    c.LabelFontName = v.LabelFontName;
    c.LabelFontSize = v.LabelFontSize;
    c.LabelForeColor = v.LabelForeColor;
    c.LabelMarginHorz = v.LabelMarginHorz;
    c.LabelMarginVert = v.LabelMarginVert;
    c.LabelShadow = v.LabelShadow;
    c.LabelShadowColor = v.LabelShadowColor;
    c.BorderHighlightColor = v.BorderHighlightColor;
    c.BorderShadowColor = v.BorderShadowColor;
    c.ToggleButtonBorder = v.ToggleButtonBorder;
    c.hInstanceBitmapResource = v.hInstanceBitmapResource;
}

TEST_F(PersistenceTest, AFreshControlHoldsTheDefaults) {
    EXPECT_EQ(ValuesOf(*Ctrl), Defaults);
}

TEST_F(PersistenceTest, AFreshControlSavesTheDefaultsUnderTheirNames) {
    CPropertyBag bag;
    Ctrl->SaveToPropertyBag(bag);
    // The version 65536 is 0x00010000, that is 1 in the high word and 0 in the low word.
    const std::pair<const char*, const char*> expected[] = {
        {"_Version", "65536"},       {"LabelFontSize", "12"},        {"LabelMarginHorz", "5"},
        {"LabelMarginVert", "5"},    {"LabelAlignHorz", "1"},        {"LabelFontName", "1"},
        {"hInstanceBitmapResource", "0"},
    };
    for (const auto& [name, value] : expected) {
        const std::string* raw = bag.FindRaw(name);
        ASSERT_NE(raw, nullptr) << name;
        // Compares numbers, not text, so the test does not fix how the bag writes an integer.
        EXPECT_EQ(CPropertyBag::ParseInteger(*raw), std::optional<long long>(std::stoll(value))) << name;
    }
    ASSERT_NE(bag.FindRaw("BorderShadowColor"), nullptr);
    EXPECT_EQ(CPropertyBag::ParseInteger(*bag.FindRaw("BorderShadowColor")), 0x808080);
    EXPECT_EQ(CPropertyBag::ParseInteger(*bag.FindRaw("LabelShadowColor")), 0xFFFFFF);
    EXPECT_EQ(CPropertyBag::ParseBool(*bag.FindRaw("ShowToolTip")), false);
    // An empty string is still written as an item of its own; it is not left out.
    EXPECT_EQ(CPropertyBag::UnquoteString(*bag.FindRaw("BitmapPath")), std::optional<std::string>(""));
}

TEST_F(PersistenceTest, TheControlsOwnPropertiesFollowTheFrameworksItemsInOrder) {
    CPropertyBag bag;
    Ctrl->SaveToPropertyBag(bag);
    std::vector<std::string> names;
    for (const auto& item : bag.Items()) names.push_back(item.first);
    const std::vector<std::string> own = {
        "BitmapPath",      "Wallpaper",           "BitmapResource",    "AutoButtonBorder",
        "ShowToolTip",     "CustomColorPalette",  "LabelAlignHorz",    "LabelAlignVert",
        "LabelFontBold",   "LabelFontItalic",     "LabelFontName",     "LabelFontSize",
        "LabelForeColor",  "LabelMarginHorz",     "LabelMarginVert",   "LabelShadow",
        "LabelShadowColor", "BorderHighlightColor", "BorderShadowColor", "ToggleButtonBorder",
        "hInstanceBitmapResource",
    };
    // One more than the control's own items, for _Version. This also keeps the iterator arithmetic
    // below from stepping before the start of the list.
    ASSERT_GE(names.size(), own.size() + 1);
    EXPECT_EQ(names.front(), "_Version");
    // Compares the tail of the list, so the framework may add items in between, but none after the
    // control's own.
    EXPECT_EQ(std::vector<std::string>(names.end() - std::ptrdiff_t(own.size()), names.end()), own);
    // Between them, the framework's own items (the extent and the back colour).
    EXPECT_NE(std::find(names.begin(), names.end(), "BackColor"), names.end());
}

TEST_F(PersistenceTest, ChangedValuesSurviveTheBinaryStream) {
    Apply(*Ctrl, Changed);
    // The back colour belongs to the framework and is not part of PropertyValues, so it is set and
    // checked separately.
    Ctrl->SetBackColor(0x00112233);
    const std::vector<BYTE> stream = Ctrl->SaveToStream();

    RecreateControl(ControlMode::User);
    // Shows that the new control starts from the defaults, or the comparison after loading would
    // prove nothing.
    ASSERT_EQ(ValuesOf(*Ctrl), Defaults);
    ASSERT_TRUE(Ctrl->LoadFromStream(stream));
    EXPECT_EQ(ValuesOf(*Ctrl), Changed);
    EXPECT_EQ(Ctrl->GetBackColor(), 0x00112233u);
}

TEST_F(PersistenceTest, ChangedValuesSurviveThePropertyBag) {
    Apply(*Ctrl, Changed);
    CPropertyBag bag;
    Ctrl->SaveToPropertyBag(bag);
    // Through the bag's text, as a file would hold it.
    CPropertyBag reread = CPropertyBag::Parse(bag.ToText());

    RecreateControl(ControlMode::User);
    ASSERT_TRUE(Ctrl->LoadFromPropertyBag(reread));
    EXPECT_EQ(ValuesOf(*Ctrl), Changed);
}

TEST_F(PersistenceTest, AResetOfThePropertiesRestoresTheDefaultsAndEmptiesThePicture) {
    Apply(*Ctrl, Changed);
    HDC screen = GetDC(Ctrl->m_hWnd);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 4, 4);
    ReleaseDC(Ctrl->m_hWnd, screen);
    Ctrl->CustomBitmap.SetPictureDispatch(IPictureDisp::FromBitmap(bitmap, nullptr, true));
    ASSERT_FALSE(Ctrl->CustomBitmap.IsEmpty());

    // Unlike ResetControl, which keeps properties and picture, this puts the properties back to
    // their defaults and empties the picture.
    Ctrl->OnResetState();
    EXPECT_EQ(ValuesOf(*Ctrl), Defaults);
    EXPECT_TRUE(Ctrl->CustomBitmap.IsEmpty());
}

TEST_F(PersistenceTest, ChangeHandlersOnlyMarkTheControlModified) {
    CPropertyBag bag;
    Ctrl->SaveToPropertyBag(bag);  // a save clears the flag
    ASSERT_FALSE(Ctrl->IsModified());
    Ctrl->OnPropertyChanged();
    EXPECT_TRUE(Ctrl->IsModified());

    // Saving again clears the flag, so the second handler is tested on its own and not on what the
    // first one left.
    Ctrl->SaveToPropertyBag(bag);
    ASSERT_FALSE(Ctrl->IsModified());
    Ctrl->OnForeColorChanged();
    EXPECT_TRUE(Ctrl->IsModified());
}

}  // namespace
