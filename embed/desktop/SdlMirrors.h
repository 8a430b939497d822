// The real windows of the desktop: one SDL window for each top-level window
// (the form) and each shown pop-up (the tooltip, dialogs and message boxes) of
// the window layer, kept where the layer places it and showing its pixels;
// and the real pointer and window events turned back into the layer's input.
//
// The window layer stays the truth. Each real window copies its position, size,
// visibility and title from its window's record when the frame is presented,
// and a real window that the person (or the window manager) moves moves the
// record in turn. Child windows (the control) have no real window: they are a
// region of their top-level window's pixels.
//
// At a scale N every real window is N times larger than its window, and its
// pixels are the window's device pixels (the windows draw at N device pixels a
// pixel: art drawn for the scale, text rasterised at N x its size, 1 x art
// enlarged), and real screen points map back to the layer's: a
// real point p is the layer's (p - R) / N, rounded down, where R (0 to N - 1
// on each axis) is the remainder of the form's real place, so that the form
// may sit anywhere on the real screen and every pop-up keeps its place
// relative to the form, N times as far.
#pragma once

#include <SDL.h>

#include <map>
#include <utility>
#include <memory>
#include <string>
#include <vector>

#include "embed/desktop/WindowComposer.h"
#include "platform/winuser.h"

namespace embed::desktop {

// How a window of the layer shows on the desktop.
enum class MirrorKind {
    Form,     // a top-level window: a normal, decorated window of its own
    Tooltip,  // a disabled pop-up: borderless, above everything, never focused
    Dialog,   // an enabled pop-up: a borderless utility window over its owner
};

class SdlMirrors {
public:
    explicit SdlMirrors(int scale = 1);
    ~SdlMirrors();  // closes every real window
    SdlMirrors(const SdlMirrors&) = delete;
    SdlMirrors& operator=(const SdlMirrors&) = delete;

    // What the window layer reports (see platform/window/Backend.h).
    void WindowCreated(HWND window);
    void WindowDestroyed(HWND window);
    void WindowChanged(HWND window);
    void SurfaceUpdated(HWND window, const RECT& changedPx);
    // Whether the window's real one is placed by the desktop when it is made
    // (the window then moving to where it went) or where the window is.
    void LetDesktopPlace(HWND window, bool lets);

    // Brings every real window up to date with its window: place, size,
    // visibility, title and the changed pixels.
    void PresentAll();
    // The keys pressed in the real windows since the last call, by the
    // keyboard's names; keys without a name are left out.
    std::vector<std::string> TakeKeys() { return std::exchange(Keys, {}); }
    // Turns one SDL event into the window layer's input. Returns whether the
    // event concerned the layer at all.
    bool HandleEvent(const SDL_Event& event);

    // The real window of a top-level or pop-up window, or null when it has none
    // (yet); for tests and diagnostics.
    SDL_Window* RealWindowOf(HWND window) const;

private:
    struct Mirror {
        HWND Window;
        MirrorKind Kind = MirrorKind::Form;
        SDL_Window* Real = nullptr;
        bool Shown = false;
        RECT AppliedRect{};  // the layer's screen rectangle the real window was given or reported
        POINT AppliedReal{};  // the real window's place, as given or reported
        bool DesktopPlaces = false;
        std::string AppliedTitle;
        bool Dirty = true;
        RECT DirtyPx{};  // client coordinates; all of it while the real window is new
        std::unique_ptr<WindowComposer> Composer;
    };

    Mirror* MirrorOfReal(Uint32 windowId);
    Mirror* MirrorOfWindow(HWND window);
    // The top-level or pop-up window a window belongs to (itself for those).
    HWND RootOf(HWND window) const;
    std::vector<HWND> DescendantsOf(HWND root) const;
    void MarkDirty(Mirror& mirror, const RECT& areaPx);
    void MarkAllDirty(Mirror& mirror);
    bool CreateReal(Mirror& mirror, const RECT& rect);
    void CloseReal(Mirror& mirror);
    void Present(Mirror& mirror);
    void Blit(Mirror& mirror, const RECT& areaPx);
    POINT RealPlaceOf(const RECT& layerRect) const;
    POINT LayerPointOf(int realX, int realY) const;
    // Takes the real form's place as the one to map from.
    void AdoptRealPlace(Mirror& mirror, int realX, int realY);
    SDL_Window* OwnerRealWindow(const Mirror& dialog) const;

    void HandleWindowEvent(Mirror& mirror, const SDL_WindowEvent& event);
    void InjectPointer(UINT message, Mirror& mirror, int x, int y);
    // After the pointer left a real window: a move to where it went.
    void InjectGlobalPointer(Mirror& left);

    // Keyed by handle, which is the order of creation: parents before children.
    std::map<std::uint32_t, Mirror> Mirrors;
    std::vector<std::string> Keys;
    std::map<std::uint32_t, HWND> Children;
    // Set while composing: reading a window's surface reports it updated.
    bool Composing = false;
    int Scale = 1;
    POINT Remainder{0, 0};
    // Real tooltip windows kept hidden for the next tooltip. SDL may send a
    // wake-up to its newest window from a second X connection, which the
    // server can take after the window's destruction on the first: a
    // destroyed tooltip would then end the program with an X error.
    std::vector<SDL_Window*> SpareTooltips;
};

}  // namespace embed::desktop
