// The control's automation surface as data: the dispatch table of _DTessel
// (every property and method with its id, name, parameters, types and access)
// and the three enumerations of its properties. The type library is derived
// from these same tables, so what a host can call and what the library
// describes cannot drift apart.
#pragma once

#include <vector>

#include "platform/framework/Dispatch.h"
#include "platform/framework/TypeLib.h"

// The dispatch table of _DTessel, built once; CTesselCtrl::GetDispatchMap
// answers with it.
const DispatchMap& TesselDispatchMap();

// enumLabelAlignHorz, enumLabelAlignVert and enumLabelFontName, in that order.
const std::vector<TypeLibEnum>& TesselEnumerations();
