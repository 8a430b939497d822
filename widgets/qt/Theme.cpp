#include "Theme.h"

namespace tessel::qtwidget {

namespace {

struct RoleFrom {
    std::uint32_t tessel::Palette::*Field;
    QPalette::ColorRole Role;
};

constexpr RoleFrom Roles[] = {
    {&tessel::Palette::Window, QPalette::Window},
    {&tessel::Palette::WindowText, QPalette::WindowText},
    {&tessel::Palette::Base, QPalette::Base},
    {&tessel::Palette::Text, QPalette::Text},
    {&tessel::Palette::ButtonFace, QPalette::Button},
    {&tessel::Palette::ButtonText, QPalette::ButtonText},
    {&tessel::Palette::Highlight, QPalette::Highlight},
    {&tessel::Palette::HighlightText, QPalette::HighlightedText},
    {&tessel::Palette::Light, QPalette::Light},
    {&tessel::Palette::Mid, QPalette::Mid},
    {&tessel::Palette::Dark, QPalette::Dark},
    {&tessel::Palette::Shadow, QPalette::Shadow},
};

}  // namespace

tessel::Palette PaletteOf(const QPalette& palette) {
    tessel::Palette colors;
    // A translucent colour is taken as it is drawn on an opaque window: its
    // red, green and blue alone.
    for (const RoleFrom& r : Roles) colors.*r.Field = palette.color(QPalette::Active, r.Role).rgb() & 0xFFFFFFu;
    return colors;
}

}  // namespace tessel::qtwidget
