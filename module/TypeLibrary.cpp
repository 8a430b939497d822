/*
 * Assembles the type library from fixed identifiers, the enumerations and the control's own
 * dispatch and event tables, so an entry added to a table needs no second edit here. The finished
 * object is kept for the life of the process, and the ODL text is printed from it.
 */
#include "module/TypeLibrary.h"

#include "control/ClassIds.h"
#include "control/Dispatch.h"
#include "control/TesselCtrl.h"
#include "control/TesselIds.h"

namespace tessel::module {

namespace {

std::shared_ptr<CTypeLib> BuildTypeLibrary() {
    auto library = std::make_shared<CTypeLib>();
    library->LibId = LIBID_TESSELLib;
    library->Name = "TESSELLib";
    library->MajorVersion = TesselLibMajorVersion;
    library->MinorVersion = TesselLibMinorVersion;
    library->Lcid = TesselLibLcid;
    library->HelpString = "Morvane Strakon ActiveX Control";
    library->Enums = TesselEnumerations();
    library->DispInterfaces.push_back(DispInterfaceFromMap(TesselDispatchMap(), IID_DTessel, "_DTessel",
                                                           "Dispatch interface for Strakon Control", true));
    {
        // The event table is the control class's; a control that lives only
        // for this reading hands it over.
        const CTesselCtrl probe;
        library->EventInterfaces.push_back(EventInterfaceFromMap(*probe.GetEventMap(), IID_DTesselEvents,
                                                                 "_DTesselEvents", "Event interface for Strakon Control"));
    }
    TypeLibCoClass tessel;
    tessel.Clsid = CLSID_Tessel;
    tessel.Name = "Tessel";
    tessel.HelpString = "Strakon Control";
    tessel.Control = true;
    // Both defaults refer to interfaces by name, spelled as in the two entries pushed above; a
    // rename there must be repeated here.
    tessel.DefaultInterface = "_DTessel";
    tessel.DefaultSource = "_DTesselEvents";
    library->CoClasses.push_back(tessel);
    return library;
}

}  // namespace

std::shared_ptr<CTypeLib> TesselTypeLibrary() {
    // Initialisation of a local static is thread-safe, and callers share one mutable object, so a
    // change made by one shows to all.
    static const std::shared_ptr<CTypeLib> library = BuildTypeLibrary();
    return library;
}

std::string TesselTypeLibraryOdl() { return TesselTypeLibrary()->ToOdl(); }

}  // namespace tessel::module
