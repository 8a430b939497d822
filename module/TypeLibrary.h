// The type library TESSELLib 1.0: the three enumerations, the dispatch
// interface _DTessel (hidden), the event interface _DTesselEvents and the
// control class Tessel. Its interfaces are derived from the control's dispatch
// and event tables, so the library describes exactly what a host can call.
#pragma once

#include <memory>
#include <string>

#include "platform/framework/TypeLib.h"

namespace tessel::module {

// The library, built once; shared with the framework's resource table.
std::shared_ptr<CTypeLib> TesselTypeLibrary();
// The library as ODL text.
std::string TesselTypeLibraryOdl();

}  // namespace tessel::module
