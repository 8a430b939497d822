// The application's colours as the host's palette: each role of Qt's
// application palette (its active colour group) gives the role of the same
// name (Button gives ButtonFace, HighlightedText HighlightText).
#pragma once

#include <tessel/tessel.hpp>

#include <QPalette>

namespace tessel::qtwidget {

tessel::Palette PaletteOf(const QPalette& palette);

}  // namespace tessel::qtwidget
