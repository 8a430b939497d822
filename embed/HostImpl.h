// The insides of a host and its controls, shared by the files of the
// embedding API (not a public header).
#pragma once

#include <atomic>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <unordered_set>
#include <string>
#include <vector>

#include "embed/HostRules.h"
#include "embed/Keyboard.h"
#include "embed/ModuleLoader.h"
#include "embed/Session.h"
#include "platform/framework/OleControl.h"
#include "tessel/tessel.hpp"

class CDialog;
namespace embed::desktop {
class DesktopHost;
}
namespace embed {
class DesktopForm;
class SurfaceHost;
struct SurfaceState;
}

struct tessel::Control::Impl {
    tessel::Host::Impl* Owner = nullptr;  // null once destroyed
    std::unique_ptr<CCmdTarget> Object;
    COleControl* Ctl = nullptr;
    CControlSite Site;
    DWORD SinkCookie = 0;
    std::map<DISPID, tessel::EventHandler> Handlers;
    embed::ModuleHold Module;
    int Serial = 0;
    int X = 0;  // where it was made, in the form's client area
    int Y = 0;
    std::shared_ptr<embed::SurfaceState> Surf;  // a surface host's control: its surface
    embed::ControlKeyboard Keyboard;

    // Detaches the sink, destroys the control (its window goes with it), then
    // lets go of its module.
    void Destroy();
};

struct tessel::Host::Impl {
    embed::HostClaim Claim;  // first made, last given up: one host a process
    std::unique_ptr<embed::DesktopForm> DeskSite;  // what the desktop asks of the host
    std::unique_ptr<embed::desktop::DesktopHost> Desk;  // null but for a desktop host
    std::unique_ptr<embed::Session> Sess;
    // The backend of a surface host and of a desktop host (a client of
    // surface mode itself), else null.
    std::unique_ptr<embed::SurfaceHost> Surf;
    int ScaleFactor = 1;
    bool FormPlaced = false;  // PlaceForm was called: the form no longer fits its controls
    bool InRun = false;
    std::atomic<bool> Interrupted{false};
    std::vector<std::string> OpenedFiles;  // since the last TakeOpenedFiles, each once
    std::set<std::string> OpenedSeen;
    std::unordered_set<std::string> OpenedAsGiven;  // the absolute paths of OpenedSeen, as opened
    std::vector<std::shared_ptr<tessel::Control::Impl>> Controls;
    std::vector<std::shared_ptr<tessel::Control::Impl>> PendingDestroy;
    std::set<std::uint32_t> Objects;  // bitmaps and palettes made for the script
    std::set<std::uint32_t> Modules;  // module folders loaded for the script
    int NextSerial = 1;
    bool TearingDown = false;
    bool ShutDown = false;  // Shutdown ran: every later call throws
    bool InAfterStep = false;  // the keyboard's and the accessible view's look after a step

    // Calls into control and window code in progress; destruction waits until
    // none is, since a handler may destroy its own control.
    int Depth = 0;
    // What a handler threw, and the depth of the call whose step it ends.
    std::exception_ptr HandlerError;
    int HandlerErrorDepth = 0;

    std::function<bool(const std::string&)> BoxHandler;
    bool QuietBoxes = false;
    // Where a surface host's dialogs go as surfaces (OnDialog); a desktop
    // host's go to the desktop.
    std::function<void(tessel::Surface)> DialogHandler;
    std::uint32_t AmbientBack = 0x80000005;  // the BackColor new controls start from

    bool Stopping() const { return HandlerError != nullptr; }
    void DestroyPending();
    void InstallPresenter();
    // Whether the host shows Tessel's own dialogs (the message box as one
    // too) to a person: the desktop, or a surface host with OnDialog.
    bool ShowsDialogs() const;
    // On the desktop, while the form is not placed and Run is not running:
    // makes the form's client area the bounding box of the controls.
    void FitForm();
    // Puts every control back where it was made (the form was placed).
    void UnfitControls();
    // Runs a handler: what it throws is kept to end the current step.
    void RunHandler(const std::function<void()>& handler);
};

namespace embed {

// After the outermost step of control code: keeps the keyboard focus on a
// button that still reacts (the entry button of a form opened since), redraws
// the focus ring where it moved and tells the accessible view's listeners what
// changed. Their callbacks run here, counted as control code.
void AfterStep(tessel::Host::Impl& host);
// A pointer press: the ring hides, as focus by pointer shows none.
void PointerPressed(tessel::Host::Impl& host);
// Sends a key to the focus among the host's controls, or within one control
// alone (a surface's, whose focus the others then lose); true when the key was
// used (false: nothing to focus, or Tab left the last control). Handlers may
// run inside.
bool SendKey(tessel::Host::Impl& host, KeyName key, const tessel::Control::Impl* only);
// The control loses the keyboard focus (its application moved it away).
void DropFocus(tessel::Host::Impl& host, const tessel::Control::Impl& control);
// The surface of a control of a host with surfaces (a surface host's, or the
// desktop's own).
tessel::Surface ControlSurface(const std::shared_ptr<tessel::Control::Impl>& control);
// A surface for an open dialog (the host's surface host holds it while its
// window lives).
tessel::Surface DialogSurface(tessel::Host::Impl& host, CDialog& dialog);

// While alive, marks a call into control code. When it closes it destroys the
// controls whose end waited for it (outermost only) and rethrows a handler's
// exception that ends this call's step.
// Throws Error when a program built with another major version of the
// header uses this library.
void CheckHeaderVersion(int headerMajor);

class ControlCode {
public:
    explicit ControlCode(tessel::Host::Impl& host);
    ~ControlCode() noexcept(false);
    ControlCode(const ControlCode&) = delete;
    ControlCode& operator=(const ControlCode&) = delete;

private:
    tessel::Host::Impl& Host;
    int UncaughtAtStart;
};

}  // namespace embed
