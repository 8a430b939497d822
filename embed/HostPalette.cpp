// The host's colours, as a container gives them: the palette that system
// colours answer from, and the ambient back colour of the controls it makes.
#include "embed/HostImpl.h"
#include "platform/framework/SystemColors.h"
#include "platform/window/MessageLoop.h"

namespace {

// 0xRRGGBB, as the API speaks, and the platform's 0x00BBGGRR.
COLORREF FromRgb(std::uint32_t rgb) { return RGB(BYTE(rgb >> 16), BYTE(rgb >> 8), BYTE(rgb)); }
// The reverse of FromRgb: COLORREF 0x00332211 has red 0x11 in its low byte and comes back as
// 0x112233.
std::uint32_t ToRgb(COLORREF color) {
    return (std::uint32_t(GetRValue(color)) << 16) | (std::uint32_t(GetGValue(color)) << 8) | GetBValue(color);
}

// The roles in one table, so that each conversion and check names them once.
struct RoleField {
    // Used only in SetPalette's error text, to tell the caller which role was refused.
    const char* Name;
    std::uint32_t tessel::Palette::*Api;
    COLORREF SystemPalette::*Platform;
};
// A role without a row here would be skipped by the comparison, by SetPalette and by GetPalette
// alike.
constexpr RoleField Roles[] = {
    {"Window", &tessel::Palette::Window, &SystemPalette::Window},
    {"WindowText", &tessel::Palette::WindowText, &SystemPalette::WindowText},
    {"Base", &tessel::Palette::Base, &SystemPalette::Base},
    {"Text", &tessel::Palette::Text, &SystemPalette::Text},
    {"ButtonFace", &tessel::Palette::ButtonFace, &SystemPalette::ButtonFace},
    {"ButtonText", &tessel::Palette::ButtonText, &SystemPalette::ButtonText},
    {"Highlight", &tessel::Palette::Highlight, &SystemPalette::Highlight},
    {"HighlightText", &tessel::Palette::HighlightText, &SystemPalette::HighlightText},
    {"Light", &tessel::Palette::Light, &SystemPalette::Light},
    {"Mid", &tessel::Palette::Mid, &SystemPalette::Mid},
    {"Dark", &tessel::Palette::Dark, &SystemPalette::Dark},
    {"Shadow", &tessel::Palette::Shadow, &SystemPalette::Shadow},
};

}  // namespace

namespace tessel {

bool operator==(const Palette& a, const Palette& b) {
    for (const RoleField& role : Roles)
        if (a.*role.Api != b.*role.Api) return false;
    return true;
}

// The colours gather in a local palette first, so a refused role throws before the system palette
// or any window has changed.
void Host::SetPalette(const Palette& palette) {
    embed::CheckThread();
    SystemPalette colors;
    for (const RoleField& role : Roles) {
        if (palette.*role.Api > 0xFFFFFF)
            throw Error(std::string("the palette's ") + role.Name + " is not a colour 0xRRGGBB");
        colors.*role.Platform = FromRgb(palette.*role.Api);
    }
    // Opened before the repaint, since handlers may run while messages are pumped; what one throws
    // is kept and leaves when this scope closes.
    embed::ControlCode scope(*Data);
    SetSystemPalette(colors);
    // Comes after the new palette is set, so that windows painting again find the new colours.
    platform::InvalidateAllWindows();
    platform::PumpMessages();
}

Palette Host::GetPalette() const {
    embed::CheckThread();
    const SystemPalette& colors = GetSystemPalette();
    Palette palette;
    for (const RoleField& role : Roles) palette.*role.Api = ToRgb(colors.*role.Platform);
    return palette;
}

void Host::SetAmbientBackColor(std::uint32_t color) {
    embed::CheckThread();
    if (Data->ShutDown) throw Error("the host is shut down");
    const bool system = (color & 0x80000000u) != 0;
    // The high bit picks the rule: 0x8000000F is system index 15 and passes, 0x80000019 is index
    // 25, past COLOR_INFOBK (24), and throws; without the bit, 0x01000000 throws for exceeding 24
    // bits.
    if (system ? (color & 0x7FFFFFFFu) > std::uint32_t(COLOR_INFOBK) : color > 0xFFFFFF)
        throw Error("the ambient back colour is 0x00BBGGRR or a system colour 0x80000000 to 0x80000018");
    Data->AmbientBack = color;
}

// Gives the value as it was set: a system colour stays an index with its high bit, not resolved
// through the palette.
std::uint32_t Host::AmbientBackColor() const {
    embed::CheckThread();
    return Data->AmbientBack;
}

}  // namespace tessel
