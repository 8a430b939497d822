// The controls a script made: each one created through a class factory, given
// a site and its properties, placed on the form and listened to.
#pragma once

#include <memory>
#include <string>

#include "platform/framework/OleControl.h"

namespace host {

struct ControlOptions {
    int X = 0;
    int Y = 0;
    int WidthPx = -1;   // -1: the control's own extent
    int HeightPx = -1;
    bool UserMode = true;
    std::string PropsPath;  // a property bag to load, "" for the defaults
    std::string ProgId;     // "" for the module linked into the program
};

// One live control. The site outlives the control object, which holds a
// pointer to it; destroying the instance destroys the control and its window.
class ControlInstance {
public:
    ControlInstance() = default;
    ~ControlInstance();
    ControlInstance(const ControlInstance&) = delete;
    ControlInstance& operator=(const ControlInstance&) = delete;

    COleControl* Control() const { return ControlObject; }
    bool Alive() const { return ControlObject != nullptr; }
    // Detaches the event sink and destroys the control.
    void Destroy();

    CControlSite Site;
    DWORD SinkCookie = 0;
    int HandlersRef = -2;  // Lua registry reference of the handler table (LUA_NOREF)
    int Serial = 0;        // creation number, for messages

private:
    friend std::unique_ptr<ControlInstance> CreateControl(const ControlOptions&, HWND, std::string*);
    std::unique_ptr<CCmdTarget> Object;
    COleControl* ControlObject = nullptr;
};

// A new control on parent, or null with a one-line message. With a ProgID the
// class is found in the registry; it must be a class this program's module
// provides, since a control from another copy of the framework could not
// share this program's windows and screen.
std::unique_ptr<ControlInstance> CreateControl(const ControlOptions& options, HWND parent, std::string* error);

// The control class of the module linked into the program.
const GUID& ModuleControlClassId();

}  // namespace host
