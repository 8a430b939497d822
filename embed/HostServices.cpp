// What a library user expects around a host: the version check, the log
// callback and an explicit end.
#include "embed/HostImpl.h"
#include "embed/SurfaceHost.h"
#include "platform/files/File.h"
#include "platform/framework/Log.h"
#include "platform/framework/MessageBox.h"
#include "platform/framework/Module.h"
#include "platform/window/MessageLoop.h"
#include "platform/wingdi.h"
#include "embed/DesktopForm.h"
#include "embed/desktop/DesktopHost.h"
#include "platform/framework/Dialog.h"

namespace embed {

void CheckHeaderVersion(int headerMajor) {
    if (headerMajor != TESSEL_VERSION_MAJOR)
        throw tessel::Error("this program was built with the header of Tessel " + std::to_string(headerMajor) +
                            " but runs with the library " + TESSEL_VERSION_STRING +
                            ": build it again with this version's header");
}

}  // namespace embed

namespace tessel {

int VersionMajor() { return TESSEL_VERSION_MAJOR; }

void Host::OnLog(std::function<void(LogLevel level, const std::string& text)> callback) {
    embed::CheckThread();
    if (Data->ShutDown) throw Error("the host is shut down");
    if (!callback) {
        platform::SetLogSink({});
        return;
    }
    platform::SetLogSink([callback = std::move(callback)](platform::LogLevel level, const std::string& text) {
        callback(level == platform::LogLevel::Info      ? LogLevel::Info
                 : level == platform::LogLevel::Warning ? LogLevel::Warning
                                                        : LogLevel::Error,
                 text);
    });
}

void Host::Shutdown() {
    embed::CheckThread();
    Impl& d = *Data;
    if (d.ShutDown) return;
    if (d.Depth > 0) throw Error("the host cannot shut down inside one of its handlers");
    d.TearingDown = true;
    if (d.Surf) d.Surf->Silence();
    platform::SetFileOpenObserver(nullptr, nullptr);
    platform::SetModalBreak({});
    // As the destructor does: controls first, while everything they use is
    // still there; then the windows, the objects made for the program, the
    // session (which puts the platform back as it found it) and the backends.
    d.PendingDestroy = d.Controls;
    d.DestroyPending();
    d.Controls.clear();
    platform::DestroyAllWindows();
    for (std::uint32_t handle : d.Objects) ::DeleteObject(HGDIOBJ(handle));
    for (std::uint32_t module : d.Modules) FreeModule(HINSTANCE(module));
    d.Objects.clear();
    d.Modules.clear();
    SetMessageBoxPresenter({});
    SetDialogPresenter({});
    d.BoxHandler = nullptr;
    d.DialogHandler = nullptr;
    d.Sess->Close();
    d.Desk.reset();
    d.Surf.reset();
    d.ShutDown = true;
    // The process may make a new host now.
    d.Claim.Release();
}

}  // namespace tessel
