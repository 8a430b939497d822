// The real windows of the desktop, each showing surfaces, as a toolkit's
// windows show a widget's: the form (a decorated window of its own, its
// controls' surfaces laid at their places over the form's colour), each
// control's tooltip (its surface's popup, in a borderless window above
// everything that never takes the focus) and each open dialog (a surface of
// its own, in a borderless utility window over the form). The real pointer
// goes back to the surface under it as that surface's input, the keys to the
// host's keyboard focus.
//
// At a scale N every real window is N times larger than what it shows, whose
// pixels are the surfaces' device pixels, and real screen points map back to
// the host's: a real point p is the host's (p - R) / N, rounded down, where R
// (0 to N - 1 on each axis) is the remainder of the form's real place, so
// that the form may sit anywhere on the real screen and every tooltip and
// dialog keeps its place relative to the form, N times as far.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "embed/desktop/DesktopHost.h"

namespace embed::desktop {

class SurfaceWindows {
public:
    SurfaceWindows(DesktopSite& site, int scale);
    ~SurfaceWindows();  // closes every real window
    SurfaceWindows(const SurfaceWindows&) = delete;
    SurfaceWindows& operator=(const SurfaceWindows&) = delete;

    // Whether the form's real window goes where the desktop puts new windows
    // (the form then moving to where it went) or where the form is.
    void LetDesktopPlace(bool lets);
    void ShowDialog(tessel::Surface dialog);

    // Brings every real window up to date with what it shows: the form's
    // place, size and title, the controls and their damage, the tooltips and
    // the dialogs.
    void PresentAll();
    // Turns one SDL event into the surfaces' input; whether it concerned a
    // window of the desktop at all.
    bool HandleEvent(const SDL_Event& event);
    // The keys pressed in the real windows since the last call, by the
    // keyboard's names; keys without a name are left out.
    std::vector<std::string> TakeKeys() { return std::exchange(Keys, {}); }

private:
    // A real window and what it was last given.
    struct RealWindow {
        SDL_Window* Window = nullptr;
        bool Shown = false;
        bool Fresh = true;            // new, resized or exposed: all of it is drawn again
        tessel::Rect Applied;         // the host's rectangle it was given or reported
        SDL_Point AppliedReal{0, 0};  // its real place, as given or reported
        std::string Title;
    };
    // A control of the form: its surface and the last copy of its pixels.
    struct Shown {
        int Serial = 0;
        tessel::Surface Surface;
        tessel::Rect Place;  // in the form, as last laid
        bool Damaged = true;
        bool PopupChanged = true;
        std::vector<std::uint32_t> Pixels;  // device pixels, as last read
        int WidthPx = 0;
        int HeightPx = 0;
        RealWindow Tip;
    };
    struct Dialog {
        tessel::Surface Surface;
        RealWindow Real;
        bool Damaged = true;
    };

    void SyncControls();
    void PresentForm();
    void PresentTip(Shown& control);
    // False once the dialog is closed.
    bool PresentDialog(Dialog& dialog);
    // Reads a damaged control's surface into its copy; the damaged rectangles
    // in the form's device pixels.
    std::vector<SDL_Rect> ReadControl(Shown& control);
    // Lays the form's colour and every control over it in the part of the
    // form's real window given (device pixels).
    void Compose(SDL_Surface* target, const SDL_Rect& area);

    // Makes the real window, or brings its place, size and title up to date.
    bool Place(RealWindow& real, const tessel::Rect& rect, const std::string& title, Uint32 flags, bool desktopPlaces);
    // Shows the window the first time, else shows what changed in it.
    void Show(RealWindow& real, bool tooltip, const std::vector<SDL_Rect>& changed);
    void Hide(RealWindow& real);
    void Close(RealWindow& real, bool tooltip);
    SDL_Point RealPlaceOf(const tessel::Rect& rect) const;
    SDL_Point HostPointOf(int realX, int realY) const;
    // A real screen point in the form's client area.
    SDL_Point InForm(int realX, int realY) const;
    // Takes the real form's place as the one to map from.
    void AdoptFormPlace(int realX, int realY);

    // Pointer input in a real window at (x, y) of it.
    void Pointer(SDL_Window* window, Uint32 type, Uint8 button, int x, int y);
    // To the surface of the control under the point of the form (the
    // pressed one while a button is held); the one it was on before hears
    // that the pointer left.
    void PointerOnForm(Uint32 type, Uint8 button, SDL_Point inForm);
    void Send(tessel::Surface& surface, Uint32 type, Uint8 button, SDL_Point at);
    void LeaveForm();
    // After the pointer left a real window: a move to where it went.
    void PointerWent(SDL_Window* left);
    void WindowEvent(SDL_Window* window, const SDL_WindowEvent& event);
    Shown* ControlAt(SDL_Point inForm);
    Dialog* DialogOf(SDL_Window* window);
    Shown* TipOwner(SDL_Window* window);
    bool Ours(SDL_Window* window);

    DesktopSite& Site;
    int Scale = 1;
    SDL_Point Remainder{0, 0};
    RealWindow Form;
    bool FormPlacedByDesktop = false;
    bool FormDirty = true;
    std::uint32_t FormColor = 0;
    std::map<int, Shown> Controls;  // by serial: the order they were made
    std::map<int, Dialog> Dialogs;
    int NextDialog = 1;
    int PointerOn = 0;  // the serial of the control the pointer was last given to
    int Pressed = 0;    // the control that a held button holds the pointer for
    Uint32 Held = 0;    // the buttons held
    std::vector<std::string> Keys;
    // Real tooltip windows kept hidden for the next tooltip. SDL may send a
    // wake-up to its newest window from a second X connection, which the
    // server can take after the window's destruction on the first: a
    // destroyed tooltip would then end the program with an X error.
    std::vector<SDL_Window*> SpareTips;
};

}  // namespace embed::desktop
