/*
 * Answers the desktop's queries from the live windows and passes moves, closing and quitting back
 * to them. Nothing is cached: each call that needs the form looks it up through Host.Sess, which
 * is still null while the desktop starts, because the session is made after it.
 */
#include "embed/DesktopForm.h"

#include <algorithm>

#include "embed/HostImpl.h"
#include "embed/SurfaceHost.h"
#include "platform/framework/Text.h"
#include "platform/window/MessageLoop.h"

namespace embed {

namespace {

tessel::Rect ToRect(const RECT& r) { return tessel::Rect{r.left, r.top, r.right - r.left, r.bottom - r.top}; }

}  // namespace

desktop::FormState DesktopForm::Form() {
    desktop::FormState state;
    state.Color = FormColor;
    const HWND form = Host.Sess ? Host.Sess->ExistingForm() : HWND();
    // A hidden form is reported like a missing one, with only Color filled in.
    if (!form || !IsWindowVisible(form)) return state;
    RECT rect{};
    GetWindowRect(form, &rect);
    char title[1024];
    const int length = GetWindowTextA(form, title, int(sizeof title));
    state.Shown = true;
    state.Place = ToRect(rect);
    // A negative length would turn into a huge size_t, hence the clamp to 0.
    state.Title = AnsiToUtf8(std::string_view(title, std::size_t(std::max(length, 0))));
    return state;
}

std::vector<desktop::FormControl> DesktopForm::Controls() {
    std::vector<desktop::FormControl> controls;
    const HWND form = Host.Sess ? Host.Sess->ExistingForm() : HWND();
    if (!form) return controls;
    for (const auto& control : Host.Controls) {
        if (control->Ctl == nullptr || !control->Surf || !control->Surf->Alive()) continue;
        // A control queued for destruction stays in Host.Controls until DestroyPending erases it.
        if (std::find(Host.PendingDestroy.begin(), Host.PendingDestroy.end(), control) != Host.PendingDestroy.end())
            continue;
        RECT rect{};
        GetWindowRect(control->Surf->Window, &rect);
        // With the form's client origin at screen (100, 80), a control at (130, 100) is reported
        // at (30, 20).
        POINT corner{rect.left, rect.top};
        ScreenToClient(form, &corner);
        controls.push_back(desktop::FormControl{
            control->Serial, ControlSurface(control),
            tessel::Rect{corner.x, corner.y, rect.right - rect.left, rect.bottom - rect.top}});
    }
    return controls;
}

void DesktopForm::MoveForm(const tessel::Rect& place) {
    const HWND form = Host.Sess ? Host.Sess->ExistingForm() : HWND();
    if (!form) return;
    RECT rect{};
    GetWindowRect(form, &rect);
    const bool resized = rect.right - rect.left != place.WidthPx || rect.bottom - rect.top != place.HeightPx;
    if (!resized && rect.left == place.X && rect.top == place.Y) return;
    // A pure move asks for no repaint; only a new size does.
    MoveWindow(form, place.X, place.Y, place.WidthPx, place.HeightPx, resized ? TRUE : FALSE);
}

void DesktopForm::CloseForm() {
    // Posted, so the form's procedure runs from the message loop and not inside this call.
    if (const HWND form = Host.Sess ? Host.Sess->ExistingForm() : HWND()) PostMessageA(form, WM_CLOSE, 0, 0);
    // Closing the form ends the run, whatever its procedure does.
    platform::RequestQuit();
}

void DesktopForm::Quit() { platform::RequestQuit(); }
bool DesktopForm::QuitRequested() { return platform::QuitRequested(); }
std::uint64_t DesktopForm::NowMs() { return platform::CurrentClock().NowMs(); }

}  // namespace embed
