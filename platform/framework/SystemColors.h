// The system colours: what an OLE_COLOR 0x800000NN names, by COLOR_ index.
// They answer from one process-wide palette of twelve roles, which a host may
// set (a toolkit widget fills it from its theme). By default it is Windows'
// classic scheme, so a host that sets nothing draws as it always has.
//
//   role            indexes that answer from it                       classic
//   Window          MENU, SCROLLBAR, ACTIVEBORDER, INACTIVEBORDER      192 grey
//   WindowText      MENUTEXT, WINDOWFRAME                              black
//   Base            WINDOW                                             white
//   Text            WINDOWTEXT                                         black
//   ButtonFace      BTNFACE (3DFACE)                                   192 grey
//   ButtonText      BTNTEXT                                            black
//   Highlight       HIGHLIGHT, ACTIVECAPTION                           navy
//   HighlightText   HIGHLIGHTTEXT, CAPTIONTEXT                         white
//   Light           BTNHIGHLIGHT                                       white
//   Mid             3DLIGHT                                            192 grey
//   Dark            BTNSHADOW, GRAYTEXT, INACTIVECAPTION, APPWORKSPACE 128 grey
//   Shadow          3DDKSHADOW                                         black
//
// BACKGROUND (the desktop), INACTIVECAPTIONTEXT and the tooltip's INFOTEXT
// and INFOBK keep their classic colours whatever the palette says.
#pragma once

#include "platform/windef.h"

constexpr int COLOR_SCROLLBAR = 0;
constexpr int COLOR_BACKGROUND = 1;
constexpr int COLOR_ACTIVECAPTION = 2;
constexpr int COLOR_INACTIVECAPTION = 3;
constexpr int COLOR_MENU = 4;
constexpr int COLOR_WINDOW = 5;
constexpr int COLOR_WINDOWFRAME = 6;
constexpr int COLOR_MENUTEXT = 7;
constexpr int COLOR_WINDOWTEXT = 8;
constexpr int COLOR_CAPTIONTEXT = 9;
constexpr int COLOR_ACTIVEBORDER = 10;
constexpr int COLOR_INACTIVEBORDER = 11;
constexpr int COLOR_APPWORKSPACE = 12;
constexpr int COLOR_HIGHLIGHT = 13;
constexpr int COLOR_HIGHLIGHTTEXT = 14;
constexpr int COLOR_BTNFACE = 15;
constexpr int COLOR_BTNSHADOW = 16;
constexpr int COLOR_GRAYTEXT = 17;
constexpr int COLOR_BTNTEXT = 18;
constexpr int COLOR_INACTIVECAPTIONTEXT = 19;
constexpr int COLOR_BTNHIGHLIGHT = 20;
constexpr int COLOR_3DDKSHADOW = 21;
constexpr int COLOR_3DLIGHT = 22;
constexpr int COLOR_INFOTEXT = 23;
constexpr int COLOR_INFOBK = 24;
constexpr int COLOR_3DFACE = COLOR_BTNFACE;

// The twelve roles, each a colour value (0x00BBGGRR).
struct SystemPalette {
    COLORREF Window = RGB(192, 192, 192);
    COLORREF WindowText = RGB(0, 0, 0);
    COLORREF Base = RGB(255, 255, 255);
    COLORREF Text = RGB(0, 0, 0);
    COLORREF ButtonFace = RGB(192, 192, 192);
    COLORREF ButtonText = RGB(0, 0, 0);
    COLORREF Highlight = RGB(0, 0, 128);
    COLORREF HighlightText = RGB(255, 255, 255);
    COLORREF Light = RGB(255, 255, 255);
    COLORREF Mid = RGB(192, 192, 192);
    COLORREF Dark = RGB(128, 128, 128);
    COLORREF Shadow = RGB(0, 0, 0);
};

// Every later GetSysColor answers from palette; a default-made SystemPalette
// brings the classic scheme back. Nothing is repainted here: the host
// invalidates what shows system colours.
void SetSystemPalette(const SystemPalette& palette);
const SystemPalette& GetSystemPalette();

// The colour of a system colour index; CLR_INVALID for an index outside the
// table (0 to COLOR_INFOBK).
COLORREF GetSysColor(int index);
