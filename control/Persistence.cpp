// The persisted properties: the version, the framework's own items, then the
// control's 21 properties in a fixed order. A stream holds the values in this
// order without their names, so the order must never change.
#include "control/TesselCtrl.h"

namespace {

constexpr DWORD PersistedVersion = MAKELONG_VERSION(1, 0);

}  // namespace

void CTesselCtrl::DoPropExchange(CPropExchange* px) {
    DWORD version = PersistedVersion;
    px->ExchangeVersion(version, PersistedVersion, TRUE);
    COleControl::DoPropExchange(px);

    PX_String(px, "BitmapPath", BitmapPath, "");
    PX_String(px, "Wallpaper", Wallpaper, "");
    PX_String(px, "BitmapResource", BitmapResource, "");
    PX_Bool(px, "AutoButtonBorder", AutoButtonBorder, FALSE);
    PX_Bool(px, "ShowToolTip", ShowToolTip, FALSE);
    PX_Bool(px, "CustomColorPalette", CustomColorPalette, FALSE);
    PX_Short(px, "LabelAlignHorz", LabelAlignHorz, 1);
    PX_Short(px, "LabelAlignVert", LabelAlignVert, 1);
    PX_Bool(px, "LabelFontBold", LabelFontBold, FALSE);
    PX_Bool(px, "LabelFontItalic", LabelFontItalic, FALSE);
    PX_Short(px, "LabelFontName", LabelFontName, 1);
    PX_Short(px, "LabelFontSize", LabelFontSize, 12);
    PX_Long(px, "LabelForeColor", LabelForeColor, 0);
    PX_Long(px, "LabelMarginHorz", LabelMarginHorz, 5);
    PX_Long(px, "LabelMarginVert", LabelMarginVert, 5);
    PX_Bool(px, "LabelShadow", LabelShadow, FALSE);
    PX_Long(px, "LabelShadowColor", LabelShadowColor, 0xFFFFFF);
    PX_Long(px, "BorderHighlightColor", BorderHighlightColor, 0xFFFFFF);
    PX_Long(px, "BorderShadowColor", BorderShadowColor, 0x808080);
    PX_Bool(px, "ToggleButtonBorder", ToggleButtonBorder, FALSE);
    PX_Long(px, "hInstanceBitmapResource", hInstanceBitmapResource, 0);
}
