// Button labels: the label text and settings that SetButtonLabel stores and that the
// drawing of a slot reads, and the face names of the label font values.
#pragma once

#include <string>

namespace render {

// The face name passed to the platform for an enumLabelFontName value; values
// outside the table, negative ones included, give "Arial".
std::string FontFaceName(int fontValue);

}  // namespace render
