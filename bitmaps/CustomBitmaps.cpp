// Bitmaps and palettes handed over by the host. Placeholders until the custom
// bitmap work lands; each keeps the method's fixed result.
#include "control/TesselCtrl.h"

short CTesselCtrl::SetCustomBitmapHandle(LONG) { return 0; }
short CTesselCtrl::ChangeButtonBitmap(const std::string&, const std::string&) { return 0; }
short CTesselCtrl::SetCustomColorPaletteHandle(LONG) { return 0; }
short CTesselCtrl::SetCustomColorPalette(const std::string&) { return 0; }
void CTesselCtrl::OnActivate(UINT, CWnd*, BOOL) {}
