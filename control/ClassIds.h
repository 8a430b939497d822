// The fixed identifiers of the control's class, its property page class and
// its type library. Chosen once; hosts and stored registrations rely on them,
// so they never change between builds.
#pragma once

#include "platform/framework/Guid.h"

// TESSELLib, the type library, version 1.0.
inline constexpr GUID LIBID_TESSELLib{0x6B1C2A40, 0x3D5E, 0x4F70, {0x9A, 0x11, 0x52, 0x7E, 0x0C, 0x3B, 0x81, 0x01}};
// Tessel, the control class (CTesselCtrl).
inline constexpr GUID CLSID_Tessel{0x6B1C2A43, 0x3D5E, 0x4F70, {0x9A, 0x11, 0x52, 0x7E, 0x0C, 0x3B, 0x81, 0x01}};
// The control's property page class (CTesselPropPage).
inline constexpr GUID CLSID_TesselPropPage{0x6B1C2A44, 0x3D5E, 0x4F70, {0x9A, 0x11, 0x52, 0x7E, 0x0C, 0x3B, 0x81, 0x01}};

inline constexpr WORD TesselLibMajorVersion = 1;
inline constexpr WORD TesselLibMinorVersion = 0;
inline constexpr LCID TesselLibLcid = 0x409;

// The string resource that names the control for its users ("Strakon Control").
inline constexpr UINT IDS_TESSEL = 1;
// The name the property page class is registered under.
inline constexpr UINT IDS_TESSEL_PPG = 2;
// The property page's caption.
inline constexpr UINT IDS_TESSEL_PPG_CAPTION = 100;
inline constexpr UINT IDB_TESSEL = 1;
inline constexpr UINT IDI_ABOUTDLL = 1;
inline constexpr UINT IDD_ABOUTBOX_TESSEL = 1;
inline constexpr UINT IDD_PROPPAGE_TESSEL = 100;
inline constexpr UINT IDR_TYPELIB = 1;

// The status a container reads before it sites the control: set the client
// site first, simple frame, activate when visible, inside-out, no linking
// inside, recompose on resize.
inline constexpr DWORD TesselMiscStatus = 0x30191;
