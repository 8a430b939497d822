// Button labels: the label text and settings that SetButtonLabel stores and that the
// drawing of a slot reads, and the face names of the label font values.
#pragma once

#include <cstdint>
#include <string>

#include "platform/windef.h"

namespace render {

// A label specification read field by field.
struct LabelSpec {
    std::string Text;
    std::int32_t AlignHorz = 0;
    std::int32_t AlignVert = 0;
    std::int32_t MarginHorz = 0;
    std::int32_t MarginVert = 0;
    std::int32_t FontValue = 0;
    std::int32_t FontSize = 0;
    std::int32_t Bold = 0;
    std::int32_t Italic = 0;
    COLORREF TextColor = 0;
    bool Shadow = false;
    COLORREF ShadowColor = 0;
};

// What makes one label font differ from another.
struct LabelFontKey {
    std::string Face;
    int SizePx = 0;
    int Weight = 0;
    int Italic = 0;
    bool operator==(const LabelFontKey&) const = default;
};

// What the drawing of a slot's label keeps between paints: the stored text it
// was read from and what was read, and the text height measured in the font
// made for it, until the slot's text or the font changes.
struct ParsedLabel {
    bool Parsed = false;
    std::string Source;
    LabelSpec Spec;
    bool Measured = false;
    LabelFontKey MeasuredWith;
    int TextHeightPx = 0;
    int TextWidthPx = 0;  // of the text with a space appended
    // Where the last drawing of the label may have put pixels (its shadow and
    // a slanted or blended edge included), in client coordinates.
    bool HasBox = false;
    RECT Box{};
};

// The face name passed to the platform for an enumLabelFontName value; values
// outside the table, negative ones included, give "Arial".
std::string FontFaceName(int fontValue);

}  // namespace render
