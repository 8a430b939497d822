/*
 * Sets up the platform's process-wide state for one host and puts it back at the end. The
 * constructor sets the display, clock, backend, drives and registry path and clears what an
 * earlier session may have left. The form's window is made only when Form or PlaceForm first needs
 * it, and again if it has been destroyed since. Close undoes the setup once, whether called
 * directly or by the destructor. As this state is shared by the process, two sessions at a time
 * would overwrite each other's.
 */
#include "embed/Session.h"

#include <cstdlib>

#include "platform/files/File.h"
#include "platform/framework/Log.h"
#include "platform/framework/MessageBox.h"
#include "platform/framework/Registry.h"
#include "platform/framework/SystemColors.h"
#include "platform/framework/Text.h"
#include "platform/gdi/Surface.h"
#include "platform/wingdi.h"

namespace embed {

namespace {

constexpr const char* FormClassName = "TesselHostForm";

LRESULT FormProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Closing the form ends the host's event loop, as closing the window of a
    // desktop program ends it.
    if (message == WM_CLOSE) platform::RequestQuit();
    return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

// Looks only at the environment and opens no connection. A variable that is set but empty counts
// as unset.
bool DisplayReachable() {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 != nullptr && *x11 != '\0') || (wayland != nullptr && *wayland != '\0');
}

Session::Session(const SessionSettings& settings)
    : Kind(settings.Backend), TitleUtf8(settings.Title.empty() ? std::string("Tessel") : settings.Title) {
    platform::DisplaySettings display;
    display.WidthPx = settings.ScreenWidthPx;
    display.HeightPx = settings.ScreenHeightPx;
    display.BitsPerPixel = settings.DepthBits;
    display.Scale = settings.Scale;
    platform::SetDisplaySettings(display);
    // Headless runs on a clock that only the script moves, so that a run is the
    // same every time; a desktop runs on real time.
    if (Kind == BackendKind::Headless) {
        platform::SetClock(&Virtual);
        // The screen is what a headless host shows and reads: it is made
        // first, and the windows after it.
        platform::PrepareScreen();
    } else {
        platform::SetClock(&Monotonic);
    }
    platform::SetBackend(DesktopBackend.get());
    // Drives of an earlier session would otherwise stay beside the new ones.
    platform::ClearDrives();
    for (const auto& [letter, folder] : settings.Drives) platform::SetDrive(letter, folder);
    platform::ClearQuit();
    platform::ResetInputState();
    AfxClearMessageBoxTexts();
    SetSystemPalette({});
    RegistryStore::SetPathOverride(settings.RegistryPath);
}

Session::~Session() { Close(); }

void Session::Close() {
    if (Closed) return;
    // Set first, so that a second Close does nothing and Form makes no new window while the old
    // ones are being destroyed.
    Closed = true;
    RegistryStore::SetPathOverride({});
    // The windows go before the brush, which their class uses as background, and while the backend
    // and clock are still in place.
    platform::DestroyAllWindows();
    if (FormBrush) DeleteObject(FormBrush);
    FormBrush = nullptr;
    FormWindow = nullptr;
    platform::ResetInputState();
    platform::ClearQuit();
    platform::ClearDrives();
    // The platform was handed bare pointers to the backend and the clock, so they are withdrawn
    // before the session goes.
    platform::SetBackend(nullptr);
    platform::SetClock(nullptr);
    SetMessageBoxPresenter({});
    AfxClearMessageBoxTexts();
    SetSystemPalette({});
    platform::SetLogSink({});
}

HWND Session::Form() {
    // A surface host's controls each have a form of their own (SurfaceHost).
    if (Closed || Kind == BackendKind::Surface) return nullptr;
    // A handle can outlive its window, so IsWindow is asked too; a closed form is made anew with
    // the same brush and the current title.
    if (FormWindow && IsWindow(FormWindow)) return FormWindow;
    if (!FormBrush) FormBrush = CreateSolidBrush(FormColor);
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = FormProc;
    windowClass.hbrBackground = FormBrush;
    windowClass.lpszClassName = FormClassName;
    RegisterClassA(&windowClass);
    const platform::DisplaySettings& display = platform::GetDisplaySettings();
    FormWindow = CreateWindowExA(0, FormClassName, Utf8ToAnsi(TitleUtf8).c_str(), WS_OVERLAPPED | WS_VISIBLE, 0, 0,
                                 display.WidthPx, display.HeightPx, nullptr, nullptr, nullptr, nullptr);
    return FormWindow;
}

bool Session::PlaceForm(int x, int y, int widthPx, int heightPx, const std::string& titleUtf8, std::string* error) {
    // The refusals come before Form is called, so a bad size such as 0 by 100 makes no window.
    if (widthPx <= 0 || heightPx <= 0) {
        *error = "the form needs a positive width and height";
        return false;
    }
    if (Kind == BackendKind::Surface) {
        *error = "a surface host has no form: each control's surface is placed with Surface::Place";
        return false;
    }
    HWND form = Form();
    if (!form) {
        *error = "the form's window could not be made";
        return false;
    }
    MoveWindow(form, x, y, widthPx, heightPx, TRUE);
    // An empty title keeps the present one.
    if (!titleUtf8.empty()) SetTitle(titleUtf8);
    return true;
}

void Session::SetTitle(const std::string& titleUtf8) {
    // Kept even without a window; Form uses it when it makes one.
    TitleUtf8 = titleUtf8;
    if (FormAlive()) SetWindowTextA(FormWindow, Utf8ToAnsi(TitleUtf8).c_str());
}

// Unlike Form, this makes no window.
HWND Session::ExistingForm() const { return FormAlive() ? FormWindow : HWND(); }

bool Session::FormAlive() const { return FormWindow && IsWindow(FormWindow); }

}  // namespace embed
