#include "platform/framework/SystemColors.h"

#include <iterator>

namespace {

SystemPalette Current;

// Where each index takes its colour from: a role of the palette, or a fixed
// classic colour for the few that no theme role stands for.
using Role = COLORREF SystemPalette::*;
struct Source {
    Role FromPalette;
    COLORREF Fixed;
};
constexpr Source Sources[] = {
    {&SystemPalette::Window, 0},                 // COLOR_SCROLLBAR
    {nullptr, RGB(0, 128, 128)},                 // COLOR_BACKGROUND
    {&SystemPalette::Highlight, 0},              // COLOR_ACTIVECAPTION
    {&SystemPalette::Dark, 0},                   // COLOR_INACTIVECAPTION
    {&SystemPalette::Window, 0},                 // COLOR_MENU
    {&SystemPalette::Base, 0},                   // COLOR_WINDOW
    {&SystemPalette::WindowText, 0},             // COLOR_WINDOWFRAME
    {&SystemPalette::WindowText, 0},             // COLOR_MENUTEXT
    {&SystemPalette::Text, 0},                   // COLOR_WINDOWTEXT
    {&SystemPalette::HighlightText, 0},          // COLOR_CAPTIONTEXT
    {&SystemPalette::Window, 0},                 // COLOR_ACTIVEBORDER
    {&SystemPalette::Window, 0},                 // COLOR_INACTIVEBORDER
    {&SystemPalette::Dark, 0},                   // COLOR_APPWORKSPACE
    {&SystemPalette::Highlight, 0},              // COLOR_HIGHLIGHT
    {&SystemPalette::HighlightText, 0},          // COLOR_HIGHLIGHTTEXT
    {&SystemPalette::ButtonFace, 0},             // COLOR_BTNFACE
    {&SystemPalette::Dark, 0},                   // COLOR_BTNSHADOW
    {&SystemPalette::Dark, 0},                   // COLOR_GRAYTEXT
    {&SystemPalette::ButtonText, 0},             // COLOR_BTNTEXT
    {nullptr, RGB(192, 192, 192)},               // COLOR_INACTIVECAPTIONTEXT
    {&SystemPalette::Light, 0},                  // COLOR_BTNHIGHLIGHT
    {&SystemPalette::Shadow, 0},                 // COLOR_3DDKSHADOW
    {&SystemPalette::Mid, 0},                    // COLOR_3DLIGHT
    {nullptr, RGB(0, 0, 0)},                     // COLOR_INFOTEXT
    {nullptr, RGB(255, 255, 225)},               // COLOR_INFOBK
};
static_assert(std::size(Sources) == COLOR_INFOBK + 1);

}  // namespace

void SetSystemPalette(const SystemPalette& palette) { Current = palette; }

const SystemPalette& GetSystemPalette() { return Current; }

COLORREF GetSysColor(int index) {
    if (index < 0 || index > COLOR_INFOBK) return CLR_INVALID;
    const Source& source = Sources[index];
    return source.FromPalette != nullptr ? Current.*source.FromPalette : source.Fixed;
}
