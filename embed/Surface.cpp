// tessel::Surface and the surface host's side of tessel::Host: a control's
// frame buffer, its pointer input and tooltip, and time from the
// application's loop.
#include <algorithm>

#include "embed/HostImpl.h"
#include "embed/SurfaceHost.h"
#include "platform/framework/Dialog.h"
#include "platform/framework/Text.h"
#include "platform/window/MessageLoop.h"

// A control's surface, through its control; or a dialog's, which belongs to
// the host while the dialog is open.
struct tessel::Surface::Impl {
    std::shared_ptr<tessel::Control::Impl> Control;
    tessel::Host::Impl* DialogOwner = nullptr;
    std::shared_ptr<embed::SurfaceState> Dialog;
    // The surface's state, kept alive by the handle while a step runs.
    const std::shared_ptr<embed::SurfaceState>& State() const { return Control ? Control->Surf : Dialog; }
};

namespace tessel {

using embed::ControlCode;

namespace {

// Plain references that own nothing. Code that runs messages after taking one also holds the
// SurfaceState by shared_ptr, so that State stays valid.
struct LiveSurface {
    Host::Impl& Owner;
    embed::SurfaceState& State;
};

bool IsAlive(const std::shared_ptr<Surface::Impl>& data) {
    if (!data) return false;
    // A dialog that ended is closed, though its window goes only once the
    // call that opened it goes on.
    if (data->Dialog)
        return data->DialogOwner != nullptr && !data->DialogOwner->ShutDown && data->DialogOwner->Surf &&
               data->Dialog->Alive() && (!data->Dialog->DialogOpen || data->Dialog->DialogOpen());
    return data->Control && data->Control->Ctl != nullptr && data->Control->Owner != nullptr && data->Control->Surf &&
           data->Control->Surf->Alive();
}

LiveSurface Live(const std::shared_ptr<Surface::Impl>& data) {
    if (!IsAlive(data)) throw Error(data && data->Dialog ? "the dialog is closed" : "the control is destroyed");
    return LiveSurface{data->Dialog ? *data->DialogOwner : *data->Control->Owner, *data->State()};
}

// The control behind a surface, for what only a control's surface does.
const std::shared_ptr<Control::Impl>& ControlOf(const std::shared_ptr<Surface::Impl>& data, const char* what) {
    if (!data->Control) throw Error(std::string(what) + " is for a control's surface, not a dialog's");
    return data->Control;
}

embed::SurfaceHost& SurfacesOf(Host::Impl& host, const char* what) {
    if (host.ShutDown) throw Error("the host is shut down");
    // A desktop host's loop is its own.
    if (!host.Surf || host.Desk) throw Error(std::string(what) + " needs a surface host (HostOptions::Surface)");
    return *host.Surf;
}

// One step of input, with the pending messages delivered before and after it.
template <class Step>
void RunSurfaceStep(Host::Impl& host, Step step) {
    ControlCode scope(host);
    platform::PumpMessages();
    // Handlers run by the pump can stop the host. The step is then skipped, and after a step that
    // stopped it the second pump is skipped too.
    if (host.Stopping()) return;
    step();
    if (host.Stopping()) return;
    platform::PumpMessages();
}

// Mouse messages pack each coordinate into a signed 16-bit half of LPARAM. 32767 passes; 32768
// would arrive as -32768, so it throws.
void CheckPoint(int x, int y) {
    if (x < -32768 || x > 32767 || y < -32768 || y > 32767) throw Error("coordinate out of range");
}

UINT ButtonMessage(MouseButton button, bool down) {
    switch (button) {
    case MouseButton::Right: return down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
    case MouseButton::Middle: return down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
    case MouseButton::Left: break;
    }
    return down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
}

void SendPointer(const std::shared_ptr<Surface::Impl>& data, UINT message, int x, int y) {
    CheckPoint(x, y);
    LiveSurface live = Live(data);
    // The surface may go inside the step (a handler destroying its control):
    // the state is kept alive by the handle until the step is over.
    std::shared_ptr<embed::SurfaceState> keep = data->State();
    if (message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_MBUTTONDOWN)
        embed::PointerPressed(live.Owner);
    RunSurfaceStep(live.Owner, [&] { live.Owner.Surf->Pointer(*keep, message, x, y); });
}

}  // namespace

tessel::Surface Control::Surface() {
    embed::CheckThread();
    if (!Data || Data->Ctl == nullptr || Data->Owner == nullptr) throw Error("the control is destroyed (Surface)");
    // A desktop host's controls are surfaces too, but its own window's.
    if (!Data->Surf || Data->Owner->Desk)
        throw Error("the control's host is not a surface host: make the host with HostOptions::Surface");
    return embed::ControlSurface(Data);
}

bool Surface::Alive() const {
    embed::CheckThread();
    return IsAlive(Data);
}

FrameBuffer Surface::Read() {
    embed::CheckThread();
    LiveSurface live = Live(Data);
    std::shared_ptr<embed::SurfaceState> keep = Data->State();
    {
        // What this read's own pump paints is in what it hands out: no
        // callback for it.
        keep->DamageSignalled = true;
        ControlCode scope(live.Owner);
        platform::PumpMessages();
    }
    return live.Owner.Surf->Read(*keep);
}

int Surface::WidthPx() const {
    embed::CheckThread();
    RECT client{};
    GetClientRect(Live(Data).State.Window, &client);
    // A client rectangle starts at (0, 0), so its right edge is the width, as its bottom is the
    // height.
    return client.right;
}

int Surface::HeightPx() const {
    embed::CheckThread();
    RECT client{};
    GetClientRect(Live(Data).State.Window, &client);
    return client.bottom;
}

void Surface::OnDamage(std::function<void()> callback) {
    embed::CheckThread();
    LiveSurface live = Live(Data);
    live.State.OnDamage = std::move(callback);
    // Lets the next damage reach the new callback even if the old one was signalled and nothing
    // has been read since.
    live.State.DamageSignalled = false;
}

void Surface::PointerMove(int x, int y) {
    embed::CheckThread(); SendPointer(Data, WM_MOUSEMOVE, x, y); }
void Surface::PointerDown(int x, int y, MouseButton button) {
    embed::CheckThread(); SendPointer(Data, ButtonMessage(button, true), x, y); }
void Surface::PointerUp(int x, int y, MouseButton button) {
    embed::CheckThread(); SendPointer(Data, ButtonMessage(button, false), x, y); }

void Surface::PointerLeave() {
    embed::CheckThread();
    LiveSurface live = Live(Data);
    std::shared_ptr<embed::SurfaceState> keep = Data->State();
    RunSurfaceStep(live.Owner, [&] { live.Owner.Surf->Leave(*keep); });
}

void Surface::SetModifiers(bool shift, bool ctrl) {
    embed::CheckThread();
    // Called only for its exception. The modifiers belong to the platform, not to this surface:
    // shift with ctrl sets MK_SHIFT | MK_CONTROL, 4 | 8 = 12, and each call replaces both.
    Live(Data);
    platform::SetKeyModifiers((shift ? MK_SHIFT : 0) | (ctrl ? MK_CONTROL : 0));
}

void Surface::Place(int screenX, int screenY, int screenWidthPx, int screenHeightPx) {
    embed::CheckThread();
    CheckPoint(screenX, screenY);
    if (screenWidthPx < 1 || screenWidthPx > 32767 || screenHeightPx < 1 || screenHeightPx > 32767)
        throw Error("the screen's width and height are 1 to 32767 pixels");
    LiveSurface live = Live(Data);
    std::shared_ptr<embed::SurfaceState> keep = Data->State();
    RunSurfaceStep(live.Owner, [&] { live.Owner.Surf->Place(*keep, screenX, screenY, screenWidthPx, screenHeightPx); });
}

void Surface::SetScale(int scale) {
    embed::CheckThread();
    if (scale < 1 || scale > 4) throw Error("the surface's scale is 1 to 4");
    LiveSurface live = Live(Data);
    if (live.State.Scale == scale) return;
    live.State.Scale = scale;
    // The control's form (and with it the control) and its tooltip draw at
    // the scale's device resolution from now on.
    std::shared_ptr<embed::SurfaceState> keep = Data->State();
    RunSurfaceStep(live.Owner, [&] { live.Owner.Surf->Rescale(*keep); });
    // Everything is new at another scale: the next read hands out all of it.
    live.State.Pixels.MarkAll();
    live.State.PopupPixels.MarkAll();
    if (live.State.OnDamage && !live.State.DamageSignalled) {
        live.State.DamageSignalled = true;
        live.State.OnDamage();
    }
}

int Surface::Scale() const { return Live(Data).State.Scale; }

Rect Surface::Bounds() const {
    embed::CheckThread();
    LiveSurface live = Live(Data);
    const RECT r = live.Owner.Surf->ScreenRect(live.State);
    return Rect{r.left, r.top, r.right - r.left, r.bottom - r.top};
}

std::string Surface::Title() const {
    embed::CheckThread();
    LiveSurface live = Live(Data);
    if (live.State.Kind != embed::SurfaceKind::Dialog) return {};
    char text[1024];
    const int length = GetWindowTextA(live.State.Window, text, int(sizeof text));
    return AnsiToUtf8(std::string_view(text, std::size_t(std::max(length, 0))));
}


void Surface::OnPopup(std::function<void(const PopupState& popup)> callback) {
    embed::CheckThread();
    // Only stores the callback: a popup already showing is not reported to it, and Popup gives the
    // current state.
    Live(Data).State.OnPopup = std::move(callback);
}

PopupState Surface::Popup() const {
    embed::CheckThread();
    LiveSurface live = Live(Data);
    return live.Owner.Surf->PopupOf(live.State);
}

FrameBuffer Surface::ReadPopup() {
    embed::CheckThread();
    LiveSurface live = Live(Data);
    std::shared_ptr<embed::SurfaceState> keep = Data->State();
    {
        ControlCode scope(live.Owner);
        platform::PumpMessages();
    }
    return live.Owner.Surf->ReadPopup(*keep);
}

bool Surface::Key(std::string_view name) {
    embed::CheckThread();
    const std::optional<embed::KeyName> key = embed::ParseKeyName(name);
    if (!key) throw Error("Unknown key: " + std::string(name) + " (the keys are " + embed::KeyNameList() + ")");
    LiveSurface live = Live(Data);
    const std::shared_ptr<Control::Impl> keep = ControlOf(Data, "Key");
    return embed::SendKey(live.Owner, *key, keep.get());
}

void Surface::FocusOut() {
    embed::CheckThread();
    LiveSurface live = Live(Data);
    const std::shared_ptr<Control::Impl> keep = ControlOf(Data, "FocusOut");
    embed::DropFocus(live.Owner, *keep);
}

void Surface::SetVisibleSize(int widthPx, int heightPx) {
    embed::CheckThread();
    if (widthPx < -1 || heightPx < -1) throw Error("a visible size is -1 (all) or 0 and more pixels");
    LiveSurface live = Live(Data);
    const std::shared_ptr<Control::Impl> keep = ControlOf(Data, "SetVisibleSize");
    // A step of its own, so that the focus and its ring settle when it ends.
    ControlCode scope(live.Owner);
    keep->Keyboard.VisibleWidthPx = widthPx;
    keep->Keyboard.VisibleHeightPx = heightPx;
}

std::optional<std::uint64_t> Host::NextTimerDueMs() const {
    embed::CheckThread();
    // Called to reject a shut-down host or one of another kind. The due time itself comes from the
    // platform, not from this host's surfaces.
    SurfacesOf(*Data, "NextTimerDueMs");
    return platform::NextTimerDueMs();
}

void Host::RunTimers() {
    embed::CheckThread();
    SurfacesOf(*Data, "RunTimers");
    // The step is empty because the work lies in the message pumps around it, which deliver the
    // timers that are due.
    RunSurfaceStep(*Data, [] {});
}

void Host::OnDialog(std::function<void(tessel::Surface dialog)> callback) {
    embed::CheckThread();
    SurfacesOf(*Data, "OnDialog");
    Data->DialogHandler = std::move(callback);
}

void Host::OnTimersChanged(std::function<void()> callback) {
    embed::CheckThread();
    SurfacesOf(*Data, "OnTimersChanged").SetTimersCallback(std::move(callback));
}

}  // namespace tessel

namespace embed {

tessel::Surface ControlSurface(const std::shared_ptr<tessel::Control::Impl>& control) {
    auto impl = std::make_shared<tessel::Surface::Impl>();
    impl->Control = control;
    return tessel::Surface(std::move(impl));
}

tessel::Surface DialogSurface(tessel::Host::Impl& host, CDialog& dialog) {
    auto impl = std::make_shared<tessel::Surface::Impl>();
    impl->DialogOwner = &host;
    impl->Dialog = host.Surf->AttachDialog(dialog.GetSafeHwnd(), [&dialog] { return dialog.IsOpen(); });
    return tessel::Surface(std::move(impl));
}

}  // namespace embed
