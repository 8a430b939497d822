// tessel::Host: the session (screen, clock, form), the desktop when asked for,
// the message-box presenter, input, time, the screen, and the objects a host
// makes for its controls.
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "embed/DesktopForm.h"
#include "embed/HostImpl.h"
#include "embed/SurfaceHost.h"
#include "embed/Values.h"
#include "platform/files/File.h"
#include "platform/framework/Log.h"
#include "platform/framework/Dialog.h"
#include "platform/framework/MessageBox.h"
#include "platform/framework/MessageBoxDialog.h"
#include "platform/framework/Picture.h"
#include "platform/framework/Text.h"
#include "platform/framework/Module.h"
#include "platform/gdi/HandleTable.h"
#include "platform/gdi/Objects.h"
#include "platform/gdi/Surface.h"
#include "platform/window/MessageLoop.h"
#include "platform/wingdi.h"
#include "embed/desktop/DesktopHost.h"

namespace embed {

namespace {

void EndHost(tessel::Host::Impl& d);

// A host whose object was deleted inside its own code (a handler deleting
// it): it ends once the outermost call into it returns.
std::unique_ptr<tessel::Host::Impl>& DeferredEnd() {
    static std::unique_ptr<tessel::Host::Impl> host;
    return host;
}
std::uint64_t DeferredEnds = 0;

}  // namespace

std::uint64_t DeferredHostEnds() { return DeferredEnds; }

ControlCode::ControlCode(tessel::Host::Impl& host) : Host(host), UncaughtAtStart(std::uncaught_exceptions()) {
    if (Host.ShutDown) throw tessel::Error("the host is shut down");
    ++Host.Depth;
}

ControlCode::~ControlCode() noexcept(false) {
    const int depth = Host.Depth--;
    if (Host.Depth == 0) {
        Host.DestroyPending();
        // A host whose end waited for this call has no step to look after.
        if (DeferredEnd().get() != &Host) AfterStep(Host);
    }
    std::exception_ptr error;
    if (Host.HandlerError && Host.HandlerErrorDepth >= depth && std::uncaught_exceptions() == UncaughtAtStart)
        error = std::exchange(Host.HandlerError, nullptr);
    if (Host.Depth == 0 && DeferredEnd().get() == &Host) {
        std::unique_ptr<tessel::Host::Impl> ending = std::move(DeferredEnd());
        EndHost(*ending);
        ++DeferredEnds;
    }
    if (error) std::rethrow_exception(error);
}

}  // namespace embed

namespace tessel {

using embed::ControlCode;

void Host::Impl::DestroyPending() {
    while (!PendingDestroy.empty()) {
        std::shared_ptr<Control::Impl> control = std::move(PendingDestroy.back());
        PendingDestroy.pop_back();
        std::erase(Controls, control);
        // The teardown counts as control code: a destruction asked for while it
        // runs joins the list instead of starting a second loop.
        ++Depth;
        control->Destroy();
        --Depth;
    }
}

void Host::Impl::RunHandler(const std::function<void()>& handler) {
    if (TearingDown || HandlerError) return;
    try {
        handler();
    } catch (...) {
        HandlerError = std::current_exception();
        HandlerErrorDepth = Depth;
    }
}

bool Host::Impl::ShowsDialogs() const { return Desk != nullptr || (Surf && DialogHandler); }

void Host::Impl::InstallPresenter() {
    SetMessageBoxPresenter([this](MessageBoxRequest& box) {
        if (!QuietBoxes) platform::Log(platform::LogLevel::Info, "message box: " + box.Text);
        bool answered = false;
        if (BoxHandler) RunHandler([&] { answered = BoxHandler(box.Text); });
        // A box that no handler answers is a dialog of its own where the host
        // shows dialogs: on the desktop a real window that the person closes.
        if (!answered && !TearingDown && !HandlerError && ShowsDialogs()) ShowMessageBoxDialog(box);
        box.Close(IDOK);
    });
    SetDialogPresenter([this](CDialog& dialog) {
        if (!ShowsDialogs() || TearingDown || HandlerError) {
            DefaultDialogPresenter(dialog);
            return;
        }
        platform::Log(platform::LogLevel::Info, "dialog: " + AnsiToUtf8(dialog.Template().Caption));
        const tessel::Surface surface = embed::DialogSurface(*this, dialog);
        // The desktop shows it and its wait runs the dialog's modal loop; an
        // application's handler shows it and runs its own loop until it closes.
        if (Desk) {
            Desk->ShowDialog(surface);
            return;
        }
        RunHandler([&] { DialogHandler(surface); });
        if (dialog.IsOpen()) dialog.EndDialog(IDCANCEL);
    });
}

namespace {

HWND WindowOf(const Control::Impl& control) { return HWND(std::uint32_t(control.Ctl->GetHwnd())); }

// A window's rectangle in its parent's client coordinates.
RECT PlaceInParent(HWND window, HWND parent) {
    RECT rect{};
    GetWindowRect(window, &rect);
    POINT corner{rect.left, rect.top};
    ScreenToClient(parent, &corner);
    return RECT{corner.x, corner.y, corner.x + (rect.right - rect.left), corner.y + (rect.bottom - rect.top)};
}

void MoveIfElsewhere(HWND window, HWND parent, int x, int y) {
    const RECT now = PlaceInParent(window, parent);
    if (now.left != x || now.top != y) MoveWindow(window, x, y, now.right - now.left, now.bottom - now.top, TRUE);
}

void RecordOpened(const std::string& path, void* context) {
    auto& host = *static_cast<Host::Impl*>(context);
    // An absolute path seen before needs no normalising again: a toolbar
    // opens the same strip for each of its buttons.
    const bool absolutePath = !path.empty() && path.front() == '/';
    if (absolutePath && host.OpenedAsGiven.count(path) != 0) return;
    if (absolutePath) host.OpenedAsGiven.insert(path);
    std::error_code ec;
    std::string absolute = std::filesystem::absolute(path, ec).lexically_normal().string();
    if (ec) absolute = path;
    if (host.OpenedSeen.insert(absolute).second) host.OpenedFiles.push_back(std::move(absolute));
}

}  // namespace

void Host::Impl::FitForm() {
    if (!Desk || FormPlaced || InRun || TearingDown) return;
    const HWND form = Sess->ExistingForm();
    if (!form) return;
    bool any = false;
    RECT box{0, 0, 1, 1};
    for (const auto& control : Controls) {
        if (control->Ctl == nullptr || std::find(PendingDestroy.begin(), PendingDestroy.end(), control) != PendingDestroy.end())
            continue;
        const RECT now = PlaceInParent(WindowOf(*control), form);
        const RECT own{control->X, control->Y, control->X + (now.right - now.left), control->Y + (now.bottom - now.top)};
        box = any ? RECT{std::min(box.left, own.left), std::min(box.top, own.top), std::max(box.right, own.right),
                         std::max(box.bottom, own.bottom)}
                  : own;
        any = true;
    }
    for (const auto& control : Controls) {
        if (control->Ctl != nullptr) MoveIfElsewhere(WindowOf(*control), form, control->X - box.left, control->Y - box.top);
    }
    const int widthPx = std::clamp<int>(box.right - box.left, 1, 32767);
    const int heightPx = std::clamp<int>(box.bottom - box.top, 1, 32767);
    RECT rect{};
    GetWindowRect(form, &rect);
    if (rect.right - rect.left != widthPx || rect.bottom - rect.top != heightPx)
        MoveWindow(form, rect.left, rect.top, widthPx, heightPx, TRUE);
    Desk->LetDesktopPlace(true);
}

void Host::Impl::UnfitControls() {
    const HWND form = Sess->ExistingForm();
    if (!form) return;
    for (const auto& control : Controls) {
        if (control->Ctl != nullptr) MoveIfElsewhere(WindowOf(*control), form, control->X, control->Y);
    }
}

Host::Host(const HostOptions& options) : Data(std::make_unique<Impl>()) {
    embed::CheckHeaderVersion(options.HeaderVersionMajor);
    if (!options.Surface && (options.Scale < 0 || options.Scale > 4)) throw Error("the scale is 1 to 4, or 0 for the display's own");
    embed::SessionSettings settings;
    settings.Title = options.Title;
    settings.Backend = options.Surface    ? embed::BackendKind::Surface
                       : options.Headless ? embed::BackendKind::Headless
                                          : embed::BackendKind::Desktop;
    settings.ScreenWidthPx = options.ScreenWidthPx;
    settings.ScreenHeightPx = options.ScreenHeightPx;
    settings.DepthBits = options.DepthBits;
    settings.Drives = options.Drives;
    settings.RegistryPath = options.RegistryPath;
    if (options.ScreenWidthPx < 1 || options.ScreenHeightPx < 1 || options.ScreenWidthPx > 32767 ||
        options.ScreenHeightPx > 32767)
        throw Error("the screen's width and height are 1 to 32767 pixels");
    // The virtual screen is one bitmap of the graphics layer, which holds at
    // most MaxPixels pixels.
    if (options.Headless && std::int64_t(options.ScreenWidthPx) * options.ScreenHeightPx > platform::gdi::MaxPixels)
        throw Error("a headless screen holds at most " + std::to_string(platform::gdi::MaxPixels) +
                    " pixels (8192 x 8192, say), not " + std::to_string(options.ScreenWidthPx) + " x " +
                    std::to_string(options.ScreenHeightPx));
    if (options.DepthBits != 32 && options.DepthBits != 8) throw Error("the screen's depth is 32 or 8 bits");
    if (options.Surface) {
        Data->ScaleFactor = 1;
    } else if (!options.Headless) {
#ifdef TESSEL_HAVE_DESKTOP
        // The desktop starts before the session: it brings the real screen's
        // size (the depth stays the host's: an 8-bit display is emulated on
        // any desktop).
        std::string why;
        embed::desktop::DesktopSettings desktop;
        desktop.Scale = options.Scale;
        Data->DeskSite = std::make_unique<embed::DesktopForm>(*Data);
        Data->Desk = embed::desktop::LoadDesktop(desktop, Data->DeskSite.get(), &why);
        if (!Data->Desk) throw Error("no desktop: " + why);
        Data->ScaleFactor = Data->Desk->Scale();
        settings.ScreenWidthPx = Data->Desk->ScreenWidthPx();
        settings.ScreenHeightPx = Data->Desk->ScreenHeightPx();
#else
        throw Error("no desktop: this build has no desktop backend");
#endif
    } else {
        Data->ScaleFactor = std::max(options.Scale, 1);
    }
    // The form and its controls draw at the scale's device resolution.
    settings.Scale = Data->ScaleFactor;
    Data->Sess = std::make_unique<embed::Session>(settings);
    // The desktop is a client of surface mode: its controls are surfaces on
    // the host's form, and the wait for events is the desktop's.
    if (options.Surface || Data->Desk) Data->Surf = std::make_unique<embed::SurfaceHost>();
    if (Data->Desk) {
        embed::desktop::DesktopHost* desk = Data->Desk.get();
        Data->Surf->SetWaiter([desk](std::optional<std::uint64_t> deadlineMs) { return desk->WaitForEvents(deadlineMs); });
    }
    Data->InstallPresenter();
    platform::SetFileOpenObserver(&RecordOpened, Data.get());
    // Run cannot return while a box is open inside it: an interrupt closes
    // the box first (as OK), and Run then returns.
    platform::SetModalBreak([impl = Data.get()] { return impl->Interrupted.load(); });
}

}  // namespace tessel

namespace embed {
namespace {

void EndHost(tessel::Host::Impl& d) {
    if (d.ShutDown) {
        // Shutdown did it all, but for what was made after it.
        for (std::uint32_t handle : d.Objects) ::DeleteObject(HGDIOBJ(handle));
        for (std::uint32_t module : d.Modules) FreeModule(HINSTANCE(module));
        return;
    }
    d.TearingDown = true;
    if (d.Surf) d.Surf->Silence();
    platform::SetFileOpenObserver(nullptr, nullptr);
    platform::SetModalBreak({});
    // Controls first, while everything they use is still there; then the
    // windows, the objects made for the script, the session and the desktop.
    d.PendingDestroy = d.Controls;
    d.Depth = 0;
    d.DestroyPending();
    d.Controls.clear();
    platform::DestroyAllWindows();
    for (std::uint32_t handle : d.Objects) ::DeleteObject(HGDIOBJ(handle));
    for (std::uint32_t module : d.Modules) FreeModule(HINSTANCE(module));
    SetMessageBoxPresenter({});
    SetDialogPresenter({});
    d.Sess.reset();
    d.Desk.reset();
    d.Surf.reset();
}

}  // namespace
}  // namespace embed

namespace tessel {

Host::~Host() {
    if (!Data) return;
    // From another thread nothing may be touched: the host stays, unused,
    // until the process ends.
    if (!embed::OnHostThread()) {
        (void)Data.release();
        return;
    }
    // Inside its own code (a handler deleting the host) the end waits until
    // the outermost call into the host has returned; no handler runs meanwhile.
    if (Data->Depth > 0) {
        Data->TearingDown = true;  // no handler runs any more
        embed::DeferredEnd() = std::move(Data);
        return;
    }
    embed::EndHost(*Data);
}

bool Host::Headless() const { embed::CheckThread(); return Data->Sess->Backend() == embed::BackendKind::Headless; }

int Host::ScreenWidthPx() const { embed::CheckThread(); return platform::GetDisplaySettings().WidthPx; }
int Host::ScreenHeightPx() const { embed::CheckThread(); return platform::GetDisplaySettings().HeightPx; }

void Host::PlaceForm(int x, int y, int widthPx, int heightPx, std::string_view title) {
    embed::CheckThread();
    if (x < -32768 || x > 32767 || y < -32768 || y > 32767) throw Error("the form's position is out of range");
    if (widthPx < 1 || widthPx > 32767 || heightPx < 1 || heightPx > 32767)
        throw Error("the form's width and height are 1 to 32767 pixels");
    std::string error;
    bool ok = false;
    {
        ControlCode scope(*Data);
        platform::PumpMessages();
        ok = Data->Sess->PlaceForm(x, y, widthPx, heightPx, std::string(title), &error);
        if (ok && !Data->FormPlaced) {
            Data->FormPlaced = true;
            Data->UnfitControls();
            if (Data->Desk) Data->Desk->LetDesktopPlace(false);
        }
        platform::PumpMessages();
    }
    if (!ok) throw Error(error);
}

void Host::SetFormTitle(std::string_view title) {
    embed::CheckThread();
    ControlCode scope(*Data);
    Data->Sess->SetTitle(std::string(title));
    platform::PumpMessages();
}

int Host::Scale() const { embed::CheckThread(); return Data->ScaleFactor; }

std::vector<std::string> Host::TakeOpenedFiles() {
    embed::CheckThread();
    Data->OpenedSeen.clear();
    Data->OpenedAsGiven.clear();
    return std::exchange(Data->OpenedFiles, {});
}

bool Host::FormAlive() const { embed::CheckThread(); return Data->Sess->FormAlive(); }

void Host::Destroy(Control& control) {
    embed::CheckThread();
    const std::shared_ptr<Control::Impl>& impl = control.Internal();
    if (!impl || impl->Owner != Data.get()) return;
    for (const auto& pending : Data->PendingDestroy)
        if (pending == impl) return;
    {
        ControlCode scope(*Data);
        platform::PumpMessages();
        Data->PendingDestroy.push_back(impl);
    }
    // The control is gone now, unless its own code is still running (a
    // handler destroying its own control): then it goes when that returns.
    const std::uint64_t ends = embed::DeferredHostEnds();
    Idle();
    if (embed::DeferredHostEnds() == ends) Data->FitForm();
}

void Host::Idle() {
    embed::CheckThread();
    ControlCode scope(*Data);
    platform::PumpMessages();
}

namespace {

// One step of window and control code, with the pending messages delivered
// before and after it; a handler's exception ends it.
template <class Step>
void RunStep(Host::Impl& host, Step step) {
    ControlCode scope(host);
    platform::PumpMessages();
    if (host.Stopping()) return;
    step();
    if (host.Stopping()) return;
    platform::PumpMessages();
}

void CheckPoint(int x, int y) {
    if (x < -32768 || x > 32767 || y < -32768 || y > 32767) throw Error("coordinate out of range");
}

POINT CursorPoint() {
    POINT point{};
    GetCursorPos(&point);
    return point;
}

UINT ButtonMessage(MouseButton button, bool down) {
    switch (button) {
    case MouseButton::Right: return down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
    case MouseButton::Middle: return down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
    case MouseButton::Left: break;
    }
    return down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
}

}  // namespace

void Host::Move(int x, int y) {
    embed::CheckThread();
    CheckPoint(x, y);
    RunStep(*Data, [&] { platform::InjectMouse(WM_MOUSEMOVE, POINT{x, y}, 0); });
}

void Host::Down(MouseButton button) {
    embed::CheckThread();
    embed::PointerPressed(*Data);
    RunStep(*Data, [&] { platform::InjectMouse(ButtonMessage(button, true), CursorPoint(), 0); });
}

void Host::Up(MouseButton button) {
    embed::CheckThread();
    RunStep(*Data, [&] { platform::InjectMouse(ButtonMessage(button, false), CursorPoint(), 0); });
}

void Host::Click(int x, int y) {
    embed::CheckThread();
    CheckPoint(x, y);
    Impl& d = *Data;
    // A handler's exception may end the step between the press and the
    // release: the virtual button is let go all the same.
    struct ReleaseLeft {
        ~ReleaseLeft() { platform::ReleaseHeldButtons(MK_LBUTTON); }
    } releaseLeft;
    RunStep(d, [&] {
        const POINT point{x, y};
        platform::InjectMouse(WM_MOUSEMOVE, point, 0);
        platform::PumpMessages();
        if (d.Stopping()) return;
        embed::PointerPressed(d);
        platform::InjectMouse(WM_LBUTTONDOWN, point, 0);
        platform::PumpMessages();
        if (d.Stopping()) return;
        platform::InjectMouse(WM_LBUTTONUP, point, 0);
    });
}

void Host::Keys(bool shift, bool ctrl) {
    embed::CheckThread();
    RunStep(*Data, [&] { platform::SetKeyModifiers((shift ? MK_SHIFT : 0) | (ctrl ? MK_CONTROL : 0)); });
}

void Host::Wait(std::uint32_t ms) {
    embed::CheckThread();
    if (ms > 0x7FFFFFFFu) throw Error("milliseconds out of range");
    Data->FitForm();  // on the desktop the wait shows the form
    RunStep(*Data, [&] { platform::AdvanceTime(ms); });
}

std::uint64_t Host::NowMs() const { embed::CheckThread(); return platform::CurrentClock().NowMs(); }

void Host::Run() {
    embed::CheckThread();
    Impl& d = *Data;
    d.FitForm();
    // While the loop runs the form keeps its size: a person is using it.
    struct Running {
        Impl& Host;
        explicit Running(Impl& host) : Host(host) { Host.InRun = true; }
        ~Running() { Host.InRun = false; }
    };
    // The loop's scope closes last: a handler may have deleted the host.
    ControlCode scope(d);
    Running running(d);
    while (!d.Stopping() && !platform::QuitRequested() && d.Sess->FormAlive() && !d.Interrupted.exchange(false) &&
           embed::DeferredEnd().get() != &d) {
        if (!platform::WaitAndPump()) break;
        // The real windows' keys go to the keyboard focus, each its own step.
        if (d.Desk)
            for (const std::string& key : d.Desk->TakeKeys()) {
                if (d.Stopping()) break;
                if (const std::optional<embed::KeyName> name = embed::ParseKeyName(key))
                    embed::SendKey(d, *name, nullptr);
            }
        // The loop is one long call: what follows a step (the focus ring, the
        // accessible view's news) is looked after at each turn.
        embed::AfterStep(d);
    }
}

void Host::Quit() { embed::CheckThread(); platform::RequestQuit(); }

void Host::Interrupt() {
    Data->Interrupted = true;
    if (Data->Desk) Data->Desk->Wake();
}

std::optional<std::uint32_t> Host::Pixel(int x, int y) {
    embed::CheckThread();
    CheckPoint(x, y);
    COLORREF color = CLR_INVALID;
    RunStep(*Data, [&] { color = platform::ScreenPixel(x, y); });
    if (color == CLR_INVALID) return std::nullopt;
    return std::uint32_t(color);
}

void Host::Snapshot(const std::string& path) { embed::CheckThread(); Snapshot(path, Data->ScaleFactor); }

void Host::Snapshot(const std::string& path, int scale) {
    embed::CheckThread();
    if (scale < 1 || scale > 4) throw Error("the snapshot's scale is 1 to 4");
    bool ok = true;
    std::string error;
    RunStep(*Data, [&] { ok = platform::WriteScreenPng(path, scale, &error); });
    // A message of the PNG writer already names the file; others get it added.
    if (!ok)
        throw Error(error.rfind("cannot write ", 0) == 0 ? error
                                                         : "cannot write " + path + (error.empty() ? "" : ": " + error));
}

Host::ResourceCounts Host::Resources() const {
    embed::CheckThread();
    ResourceCounts counts;
    counts.Controls = Data->Controls.size();
    counts.Objects = AfxGetObjectCount();
    counts.GdiObjects = platform::gdi::Handles().LiveCount();
    return counts;
}

std::vector<std::string> Host::Messages() const { embed::CheckThread(); return AfxMessageBoxTexts(); }

void Host::OnMessageBox(std::function<bool(const std::string& text)> handler, bool quiet) {
    embed::CheckThread();
    Data->BoxHandler = std::move(handler);
    Data->QuietBoxes = quiet;
}

Picture Host::LoadPicture(const std::string& path) {
    embed::CheckThread();
    std::string error;
    LPPICTUREDISP picture = IPictureDisp::FromBitmapFile(path, &error);
    if (!picture) throw Error("cannot load picture " + path + (error.empty() ? "" : ": " + error));
    return Picture(std::make_shared<Picture::Impl>(Picture::Impl{picture}));
}

std::uint32_t Host::LoadBitmap(const std::string& path) {
    embed::CheckThread();
    std::string error;
    HBITMAP bitmap = LoadBitmapFile(path, &error);
    if (!bitmap) throw Error(error);
    Data->Objects.insert(bitmap.Value);
    return bitmap.Value;
}

bool Host::DeleteObject(std::uint32_t handle) {
    embed::CheckThread();
    const bool deleted = ::DeleteObject(HGDIOBJ(handle)) != FALSE;
    if (deleted) Data->Objects.erase(handle);
    return deleted;
}

std::uint32_t Host::CreatePalette(const std::vector<std::uint32_t>& colors) {
    embed::CheckThread();
    if (colors.empty() || colors.size() > 256) throw Error("a palette has 1 to 256 colours");
    std::vector<BYTE> block(sizeof(LOGPALETTE) + sizeof(PALETTEENTRY) * colors.size());
    auto* logPalette = reinterpret_cast<LOGPALETTE*>(block.data());
    logPalette->palVersion = 0x300;
    logPalette->palNumEntries = WORD(colors.size());
    for (std::size_t i = 0; i < colors.size(); ++i) {
        if (colors[i] > 0x00FFFFFF) throw Error("colour " + std::to_string(i + 1) + " is not 0x00BBGGRR");
        logPalette->palPalEntry[i] = PALETTEENTRY{BYTE(colors[i] & 0xFF), BYTE((colors[i] >> 8) & 0xFF),
                                                  BYTE((colors[i] >> 16) & 0xFF), 0};
    }
    HPALETTE palette = ::CreatePalette(logPalette);
    if (!palette) throw Error("the palette could not be made");
    Data->Objects.insert(palette.Value);
    return palette.Value;
}

std::uint32_t Host::LoadModule(const std::string& folder) {
    embed::CheckThread();
    HINSTANCE instance = ::LoadModule(folder.c_str());
    if (!instance) throw Error("no module folder " + folder);
    Data->Modules.insert(instance.Value);
    return instance.Value;
}

}  // namespace tessel
