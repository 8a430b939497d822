/*
 * Makes a control through its class factory and takes it down again. CreateControl finds the
 * class, creates the object, then gives it a site, its properties, a size and a window, in that
 * order. The instance owns the half-made control throughout, so an early return also cleans up
 * through Destroy.
 */
#include "host/Controls.h"

#include "host/ModuleLink.h"
#include "platform/framework/Module.h"
#include "platform/framework/Registration.h"
#include "platform/framework/Registry.h"

namespace host {

namespace {

// The factory of a class id: asked of the module as a container asks it, through
// its DllGetClassObject, which hands out the framework's factory object.
COleObjectFactory* FactoryOf(const GUID& clsid) {
    void* object = nullptr;
    if (FAILED(ModuleGetClassObject(clsid, IID_IClassFactory, &object)) || object == nullptr) return nullptr;
    return static_cast<COleObjectFactory*>(object);
}

}  // namespace

const GUID& ModuleControlClassId() { return ModuleControlClsid(); }

ControlInstance::~ControlInstance() { Destroy(); }

// May run twice, as the destructor calls it again: the second pass finds a zero cookie and null
// pointers. Events are unhooked first because ControlObject only points at what Object owns and
// dangles after the reset.
void ControlInstance::Destroy() {
    if (ControlObject != nullptr && SinkCookie != 0) ControlObject->UnadviseEvents(SinkCookie);
    SinkCookie = 0;
    ControlObject = nullptr;
    Object.reset();  // the control's window goes with it
}

std::unique_ptr<ControlInstance> CreateControl(const ControlOptions& options, HWND parent, std::string* error) {
    GUID clsid = ModuleControlClassId();
    if (!options.ProgId.empty()) {
        if (!AfxClsidFromProgId(options.ProgId, &clsid)) {
            *error = "ProgID not registered: " + options.ProgId + " (run tessel register first)";
            return nullptr;
        }
    }
    COleObjectFactory* factory = FactoryOf(clsid);
    if (factory == nullptr) {
        *error = options.ProgId.empty() ? std::string("the module provides no control class")
                                     : "ProgID " + options.ProgId + " names class " + clsid.ToString() +
                                           ", which this program's module does not provide";
        return nullptr;
    }
    auto instance = std::make_unique<ControlInstance>();
    instance->Object = factory->CreateObject();
    // A cast of null gives null, so a factory that made nothing ends in the same error as a class
    // of another kind.
    instance->ControlObject = dynamic_cast<COleControl*>(instance->Object.get());
    if (instance->ControlObject == nullptr) {
        *error = "class " + clsid.ToString() + " is not a control";
        instance->Object.reset();
        return nullptr;
    }
    COleControl* control = instance->ControlObject;
    // Set before the site is handed over, so the control finds the right mode from its first look.
    instance->Site.UserMode = options.UserMode ? TRUE : FALSE;
    control->SetClientSite(&instance->Site);
    if (options.PropsPath.empty()) {
        control->InitNew();
    } else {
        CPropertyBag bag;
        std::string why;
        if (!bag.LoadFile(options.PropsPath, &why)) {
            *error = "cannot load properties from " + options.PropsPath + (why.empty() ? "" : ": " + why);
            return nullptr;
        }
        control->LoadFromPropertyBag(bag);
    }
    int widthPx = options.WidthPx;
    int heightPx = options.HeightPx;
    // A negative size means not given, and each side is filled in separately: width 300 and height
    // -1 with a control of 200 by 40 gives 300 by 40. Zero is kept as it is.
    if (widthPx < 0 || heightPx < 0) {
        int cx = 0;
        int cy = 0;
        control->GetControlSize(&cx, &cy);
        if (widthPx < 0) widthPx = cx;
        if (heightPx < 0) heightPx = cy;
    }
    RECT rect{options.X, options.Y, options.X + widthPx, options.Y + heightPx};
    if (!control->CreateControlWindow(parent, rect)) {
        *error = "the control's window could not be made";
        return nullptr;
    }
    return instance;
}

}  // namespace host
