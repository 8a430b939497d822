/*
 * Shows a host's form, tooltips and dialogs as real SDL windows, and hands SDL's pointer, key and
 * window events back to that host. PresentAll is the outward path: it matches the controls with
 * the site's list, then for each window places it, fetches its surface, draws into it and shows
 * it. HandleEvent is the way back: it finds which window an event belongs to, maps real pixels to
 * host coordinates by Scale and Remainder, and calls the surface or the site. Damage and popup
 * callbacks only set flags, which the next present reads. PointerOn, Pressed and Held carry the
 * pointer's state from one event to the next.
 */
#include "embed/desktop/SurfaceWindows.h"

#include <algorithm>
#include <cstring>
#include <set>

namespace embed::desktop {
namespace {

// Division rounding towards minus infinity, and its remainder (0 to d - 1).
int FloorDiv(int n, int d) { return n >= 0 ? n / d : -((-n + d - 1) / d); }
// With n = -7 and d = 4, FloorDiv gives -2 and this gives -7 + 8 = 1, where the built-in % would
// give -3. Windows left of or above the primary screen have such negative places.
int FloorMod(int n, int d) { return n - FloorDiv(n, d) * d; }

//  window          SDL window flags besides SDL_WINDOW_HIDDEN
constexpr Uint32 FormFlags = 0;
// Place also compares against this exact value to decide whether a spare tooltip window may be
// reused, so tooltips must pass it unchanged.
constexpr Uint32 TipFlags = SDL_WINDOW_TOOLTIP | SDL_WINDOW_BORDERLESS | SDL_WINDOW_SKIP_TASKBAR | SDL_WINDOW_ALWAYS_ON_TOP;
constexpr Uint32 DialogFlags = SDL_WINDOW_UTILITY | SDL_WINDOW_BORDERLESS | SDL_WINDOW_SKIP_TASKBAR;

// Ties SDL's button number to the surface's button and to one bit of Held. The bits must stay
// distinct powers of two, so that several buttons can be held at once: left and right make 3, and
// releasing left leaves 2.
struct ButtonEntry {
    Uint8 Sdl;
    tessel::MouseButton Button;
    Uint32 Bit;
};

constexpr ButtonEntry ButtonTable[] = {
    {SDL_BUTTON_LEFT, tessel::MouseButton::Left, 1},
    {SDL_BUTTON_RIGHT, tessel::MouseButton::Right, 2},
    {SDL_BUTTON_MIDDLE, tessel::MouseButton::Middle, 4},
};

// Motion events pass button 0, which matches no entry, so null means "no button" as well as a
// button that is not forwarded.
const ButtonEntry* ButtonOf(Uint8 sdl) {
    for (const ButtonEntry& entry : ButtonTable)
        if (entry.Sdl == sdl) return &entry;
    return nullptr;
}

// The keyboard's name of a key as the focus takes it, or null for a key it
// does not use. A held key repeats, as a toolkit's does.
const char* KeyName(const SDL_Keysym& key) {
    // KMOD_SHIFT covers both shift keys. Only Tab looks at it: Shift with an arrow still gives the
    // plain arrow name.
    const bool shift = (key.mod & KMOD_SHIFT) != 0;
    switch (key.sym) {
    case SDLK_TAB: return shift ? "Shift+Tab" : "Tab";
    case SDLK_LEFT: return "Left";
    case SDLK_RIGHT: return "Right";
    case SDLK_UP: return "Up";
    case SDLK_DOWN: return "Down";
    case SDLK_HOME: return "Home";
    case SDLK_END: return "End";
    case SDLK_SPACE: return "Space";
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return "Enter";
    case SDLK_ESCAPE: return "Escape";
    default: return nullptr;
    }
}

// The right and bottom edges are outside: X = 10 with a width of 5 holds 10 to 14, so two controls
// that touch never both claim a point.
bool Contains(const tessel::Rect& r, SDL_Point p) {
    return p.x >= r.X && p.y >= r.Y && p.x < r.X + r.WidthPx && p.y < r.Y + r.HeightPx;
}

// Works wholly in real screen pixels, so the scale plays no part. A null window contains nothing,
// which lets callers pass a form or tooltip that has no real window yet.
bool InsideReal(SDL_Window* window, int x, int y) {
    if (window == nullptr) return false;
    int left = 0;
    int top = 0;
    int widthPx = 0;
    int heightPx = 0;
    SDL_GetWindowPosition(window, &left, &top);
    SDL_GetWindowSize(window, &widthPx, &heightPx);
    return x >= left && y >= top && x < left + widthPx && y < top + heightPx;
}

// Copies part of a frame (device pixels, 32-bit 0xAARRGGBB words) to a real
// window's surface at (x, y), as it is: SDL clips it to the surface.
void Blit(const std::uint32_t* pixels, int strideBytes, const SDL_Rect& part, SDL_Surface* target, int x, int y) {
    if (part.w <= 0 || part.h <= 0) return;
    // The stride is in bytes and the pointer steps in 4-byte words: with a stride of 400, the part
    // at (3, 2) starts at word 2 * 100 + 3 = 203.
    const std::uint32_t* first = pixels + std::ptrdiff_t(part.y) * (strideBytes / 4) + part.x;
    // The surface wraps the caller's pixels without copying them, so it must be freed before they
    // go away. It serves only as the source of a blit, which is why casting the const away does
    // not lead to a write.
    SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint32_t*>(first), part.w, part.h, 32,
                                                             strideBytes, SDL_PIXELFORMAT_ARGB8888);
    if (source == nullptr) return;
    // SDL blends surfaces that have an alpha channel by default. The frame has to replace what the
    // target held, not mix with it.
    SDL_SetSurfaceBlendMode(source, SDL_BLENDMODE_NONE);
    SDL_Rect place{x, y, part.w, part.h};
    SDL_BlitSurface(source, nullptr, target, &place);
    SDL_FreeSurface(source);
}

SDL_Rect Whole(SDL_Surface* surface) { return SDL_Rect{0, 0, surface->w, surface->h}; }

}  // namespace

// The clamp also keeps Scale above zero, which every division by it relies on.
SurfaceWindows::SurfaceWindows(DesktopSite& site, int scale) : Site(site), Scale(std::clamp(scale, 1, 4)) {}

SurfaceWindows::~SurfaceWindows() {
    // The host is ending: nothing of it is called any more.
    for (auto& [id, dialog] : Dialogs) Close(dialog.Real, false);
    // Closing a tooltip only parks its window in SpareTips, so the loop that destroys the spares
    // has to come last.
    for (auto& [serial, control] : Controls) Close(control.Tip, true);
    Close(Form, false);
    for (SDL_Window* spare : SpareTips) SDL_DestroyWindow(spare);
}

// Has an effect only until the form's real window exists. PresentForm uses the choice once, at
// creation, and then clears it.
void SurfaceWindows::LetDesktopPlace(bool lets) {
    if (Form.Window == nullptr) FormPlacedByDesktop = lets;
}

// Stores the dialog under a new id; its real window is made by the next PresentAll. The callback
// holds the id and looks it up each time, because the Dialog moves into the map after the callback
// is set and may be erased later.
void SurfaceWindows::ShowDialog(tessel::Surface dialog) {
    const int id = NextDialog++;
    dialog.OnDamage([this, id] {
        if (const auto found = Dialogs.find(id); found != Dialogs.end()) found->second.Damaged = true;
    });
    Dialogs.emplace(id, Dialog{std::move(dialog), RealWindow{}, true});
}

// ---- Mapping between the real screen and the host's ------------------------

SDL_Point SurfaceWindows::RealPlaceOf(const tessel::Rect& rect) const {
    // At scale 2 with a remainder of 1, host X 50 becomes real 101.
    return SDL_Point{rect.X * Scale + Remainder.x, rect.Y * Scale + Remainder.y};
}

// Undoes RealPlaceOf, and sends all the real pixels of one host pixel to the same point: at scale
// 2 with a remainder of 1, real 101 and 102 both give 50, and 100 gives 49.
SDL_Point SurfaceWindows::HostPointOf(int realX, int realY) const {
    return SDL_Point{FloorDiv(realX - Remainder.x, Scale), FloorDiv(realY - Remainder.y, Scale)};
}

// Makes the real place the truth and moves the host's form to match. The remainder must be set
// first, since HostPointOf subtracts it: at scale 2, real -5 gives remainder 1 and host -3, and
// RealPlaceOf turns that back into -5. The next present therefore finds the window already in
// place.
void SurfaceWindows::AdoptFormPlace(int realX, int realY) {
    Remainder = SDL_Point{FloorMod(realX, Scale), FloorMod(realY, Scale)};
    const SDL_Point host = HostPointOf(realX, realY);
    // Recorded before the early return, because a small move can change the remainder alone: at
    // scale 2, going from 100 to 101 leaves the host place at 50.
    Form.AppliedReal = SDL_Point{realX, realY};
    if (host.x == Form.Applied.X && host.y == Form.Applied.Y) return;
    Form.Applied.X = host.x;
    Form.Applied.Y = host.y;
    Site.MoveForm(Form.Applied);
}

// ---- Real windows ----------------------------------------------------------------

bool SurfaceWindows::Place(RealWindow& real, const tessel::Rect& rect, const std::string& title, Uint32 flags,
                           bool desktopPlaces) {
    const SDL_Point place = RealPlaceOf(rect);
    // A rectangle without width or height still gets one host pixel each way, which is Scale real
    // pixels.
    const int widthPx = std::max(rect.WidthPx, 1) * Scale;
    const int heightPx = std::max(rect.HeightPx, 1) * Scale;
    if (real.Window == nullptr) {
        // A spare was created with these same flags, so only its title, size and place need
        // setting.
        if (flags == TipFlags && !SpareTips.empty()) {
            real.Window = SpareTips.back();
            SpareTips.pop_back();
            SDL_SetWindowTitle(real.Window, title.c_str());
            SDL_SetWindowSize(real.Window, widthPx, heightPx);
            SDL_SetWindowPosition(real.Window, place.x, place.y);
        } else {
            // Created hidden so that nothing appears before its pixels are drawn; Show reveals it
            // afterwards.
            real.Window = SDL_CreateWindow(title.c_str(), desktopPlaces ? int(SDL_WINDOWPOS_UNDEFINED) : place.x,
                                           desktopPlaces ? int(SDL_WINDOWPOS_UNDEFINED) : place.y, widthPx, heightPx,
                                           SDL_WINDOW_HIDDEN | flags);
        }
        if (real.Window == nullptr) return false;
        real.Applied = rect;
        real.AppliedReal = place;
        real.Title = title;
        real.Shown = false;
        real.Fresh = true;
        // The desktop chose the place, so it is read back and passed on to the host. This needs
        // Applied to be filled in already, as AdoptFormPlace compares with it. It also works on
        // Form alone, so only the form may ask for desktopPlaces.
        if (desktopPlaces) {
            int realX = 0;
            int realY = 0;
            SDL_GetWindowPosition(real.Window, &realX, &realY);
            AdoptFormPlace(realX, realY);
        }
        return true;
    }
    // Compares with the place last given or reported, not with SDL's current answer, so an
    // unchanged window is not repositioned at every present.
    if (place.x != real.AppliedReal.x || place.y != real.AppliedReal.y) {
        SDL_SetWindowPosition(real.Window, place.x, place.y);
        real.AppliedReal = place;
    }
    // Both sides are clamped as the real size is, so a change from 0 to 1 does not count. A real
    // resize makes the old window surface invalid; Fresh then asks for a full redraw, and callers
    // must fetch the surface after Place, not before.
    if (std::max(rect.WidthPx, 1) != std::max(real.Applied.WidthPx, 1) ||
        std::max(rect.HeightPx, 1) != std::max(real.Applied.HeightPx, 1)) {
        SDL_SetWindowSize(real.Window, widthPx, heightPx);
        real.Fresh = true;
    }
    real.Applied = rect;
    if (title != real.Title) {
        SDL_SetWindowTitle(real.Window, title.c_str());
        real.Title = title;
    }
    return true;
}

// Expects the window surface to be drawn already. A window that is already showing gets only the
// changed areas pushed, and none if the list is empty; one that was hidden is shown first and then
// pushed whole.
void SurfaceWindows::Show(RealWindow& real, bool tooltip, const std::vector<SDL_Rect>& changed) {
    if (real.Shown) {
        if (!changed.empty()) SDL_UpdateWindowSurfaceRects(real.Window, changed.data(), int(changed.size()));
        return;
    }
    if (tooltip) {
        // A tooltip must not take the keyboard from the window under the
        // pointer.
        SDL_SetHint(SDL_HINT_WINDOW_NO_ACTIVATION_WHEN_SHOWN, "1");
        SDL_ShowWindow(real.Window);
        // The hint is global to SDL, so it is put back at once; otherwise the form and the dialogs
        // would also be shown without activation.
        SDL_SetHint(SDL_HINT_WINDOW_NO_ACTIVATION_WHEN_SHOWN, "0");
    } else {
        SDL_ShowWindow(real.Window);
    }
    real.Shown = true;
    SDL_UpdateWindowSurface(real.Window);
}

// Keeps the real window for later. With Shown cleared, the next Show pushes the whole surface
// again.
void SurfaceWindows::Hide(RealWindow& real) {
    if (real.Window != nullptr && real.Shown) SDL_HideWindow(real.Window);
    real.Shown = false;
}

// A tooltip's window is hidden and moved to SpareTips for Place to reuse, and its pointer is
// cleared so that the destroy below passes it by. Other windows are destroyed. Either way the
// record returns to its initial state, and calling this without a window does no harm.
void SurfaceWindows::Close(RealWindow& real, bool tooltip) {
    if (real.Window != nullptr && tooltip) {
        SDL_HideWindow(real.Window);
        SpareTips.push_back(real.Window);
        real.Window = nullptr;
    }
    if (real.Window != nullptr) SDL_DestroyWindow(real.Window);
    real = RealWindow{};
}

// ---- Presenting ------------------------------------------------------------------

void SurfaceWindows::PresentAll() {
    // The order matters: the form must be composed from the current controls, tooltips are placed
    // with the remainder that placing the form may change, and a new dialog needs the form's real
    // window as its owner.
    SyncControls();
    PresentForm();
    for (auto& [serial, control] : Controls) PresentTip(control);
    for (auto it = Dialogs.begin(); it != Dialogs.end();) {
        if (PresentDialog(it->second)) {
            ++it;
        } else {
            Close(it->second.Real, false);
            it = Dialogs.erase(it);
        }
    }
}

// Matches Controls with the site's list by serial: known ones only have their place updated, new
// ones are taken over, and those no longer listed are closed. Any such change sets FormDirty,
// since the area uncovered or newly covered belongs to no control's damage.
void SurfaceWindows::SyncControls() {
    std::set<int> present;
    for (FormControl& placed : Site.Controls()) {
        const int serial = placed.Serial;
        present.insert(serial);
        const auto found = Controls.find(serial);
        if (found != Controls.end()) {
            Shown& control = found->second;
            if (placed.Place != control.Place) {
                control.Place = placed.Place;
                FormDirty = true;
            }
            continue;
        }
        // The callbacks set below capture the serial, not this local, because it is moved into the
        // map afterwards; a serial that is no longer in the map is simply ignored.
        Shown control;
        control.Serial = serial;
        control.Surface = std::move(placed.Surface);
        control.Place = placed.Place;
        // The callbacks only note the news; the next present reads it.
        control.Surface.OnDamage([this, serial] {
            if (const auto it = Controls.find(serial); it != Controls.end()) it->second.Damaged = true;
        });
        control.Surface.OnPopup([this, serial](const tessel::PopupState&) {
            if (const auto it = Controls.find(serial); it != Controls.end()) it->second.PopupChanged = true;
        });
        Controls.emplace(serial, std::move(control));
        FormDirty = true;
    }
    for (auto it = Controls.begin(); it != Controls.end();) {
        if (present.count(it->first) != 0) {
            ++it;
            continue;
        }
        Close(it->second.Tip, true);
        // Zero stands for no control. Without these resets, later pointer events would go on
        // looking for a control that is gone.
        if (PointerOn == it->first) PointerOn = 0;
        if (Pressed == it->first) Pressed = 0;
        it = Controls.erase(it);
        FormDirty = true;
    }
}

// Copies the damaged parts of a control's frame into its own Pixels and returns them as areas of
// the form's surface. The full copy is kept because Compose may have to redraw parts that this
// frame did not change, for instance when a neighbour above or below is damaged.
std::vector<SDL_Rect> SurfaceWindows::ReadControl(Shown& control) {
    std::vector<SDL_Rect> changed;
    if (!control.Damaged || !control.Surface.Alive()) return changed;
    // Cleared before the read, so that damage reported while reading stays noted for the next
    // present.
    control.Damaged = false;
    const tessel::FrameBuffer frame = control.Surface.Read();
    if (frame.WidthPx != control.WidthPx || frame.HeightPx != control.HeightPx) {
        // A control of another size: what it covered before shows the form.
        control.WidthPx = frame.WidthPx;
        control.HeightPx = frame.HeightPx;
        control.Pixels.assign(std::size_t(frame.WidthPx) * std::size_t(frame.HeightPx), 0);
        FormDirty = true;
    }
    // The place is in host units and the damage already in device pixels, so only the place is
    // scaled: at scale 2, a control at 10 with damage at 3 gives 23.
    const int x0 = control.Place.X * Scale;
    const int y0 = control.Place.Y * Scale;
    for (const tessel::Rect& d : frame.Damage) {
        for (int row = d.Y; row < d.Y + d.HeightPx; ++row) {
            const std::uint32_t* from = frame.Pixels + std::ptrdiff_t(row) * (frame.StrideBytes / 4) + d.X;
            // The copy is packed at WidthPx words a row, while the frame steps by its own stride;
            // the two may differ, hence the row by row copy.
            std::memcpy(control.Pixels.data() + std::ptrdiff_t(row) * control.WidthPx + d.X, from,
                        std::size_t(d.WidthPx) * 4);
        }
        changed.push_back(SDL_Rect{x0 + d.X, y0 + d.Y, d.WidthPx, d.HeightPx});
    }
    return changed;
}

// Redraws one area from the bottom up: the form's colour, then every control that reaches into it.
// Going through the whole stack keeps overlaps right even when only a lower control changed.
void SurfaceWindows::Compose(SDL_Surface* target, const SDL_Rect& area) {
    SDL_Rect clipped{};
    const SDL_Rect whole = Whole(target);
    if (SDL_IntersectRect(&area, &whole, &clipped) == SDL_FALSE) return;
    // 0x00BBGGRR
    const Uint32 color = SDL_MapRGB(target->format, Uint8(FormColor & 0xFF), Uint8((FormColor >> 8) & 0xFF),
                                    Uint8((FormColor >> 16) & 0xFF));
    SDL_FillRect(target, &clipped, color);
    // The controls in the order they were made: a later one lies above.
    for (const auto& [serial, control] : Controls) {
        const SDL_Rect covered{control.Place.X * Scale, control.Place.Y * Scale, control.WidthPx, control.HeightPx};
        SDL_Rect part{};
        if (SDL_IntersectRect(&clipped, &covered, &part) == SDL_FALSE) continue;
        // The same part seen from the control's own corner: a control starting at 20 and an area
        // starting at 35 give column 15 of its pixels.
        const SDL_Rect inFrame{part.x - covered.x, part.y - covered.y, part.w, part.h};
        Blit(control.Pixels.data(), control.WidthPx * 4, inFrame, target, part.x, part.y);
    }
}

// While the form is hidden this returns before reading any control, so their damage stays flagged
// until the form shows again.
void SurfaceWindows::PresentForm() {
    const FormState form = Site.Form();
    FormColor = form.Color;
    if (!form.Shown) {
        Hide(Form);
        return;
    }
    if (!Place(Form, form.Place, form.Title, FormFlags, FormPlacedByDesktop)) return;
    // Cleared only once Place has succeeded, so a failed creation tries again with the desktop
    // choosing the place.
    FormPlacedByDesktop = false;
    SDL_Surface* target = SDL_GetWindowSurface(Form.Window);
    if (target == nullptr) return;
    std::vector<SDL_Rect> changed;
    // Every control is read before anything is drawn, because a read that finds a new size sets
    // FormDirty, and that replaces the collected areas with the whole surface.
    for (auto& [serial, control] : Controls) {
        const std::vector<SDL_Rect> read = ReadControl(control);
        changed.insert(changed.end(), read.begin(), read.end());
    }
    if (FormDirty || Form.Fresh) changed = {Whole(target)};
    FormDirty = false;
    Form.Fresh = false;
    for (const SDL_Rect& area : changed) Compose(target, area);
    Show(Form, false, changed);
}

// Does nothing unless the popup reported a change or its real window needs redrawing. The popup's
// rectangle is in host units and is scaled by Place, while its frame is already in device pixels
// and is copied as it is.
void SurfaceWindows::PresentTip(Shown& control) {
    if (!control.PopupChanged && !control.Tip.Fresh) return;
    control.PopupChanged = false;
    if (!control.Surface.Alive()) return;
    const tessel::PopupState popup = control.Surface.Popup();
    const tessel::FrameBuffer frame = control.Surface.ReadPopup();
    if (!popup.Visible || frame.WidthPx <= 0) {
        Hide(control.Tip);
        return;
    }
    if (!Place(control.Tip, tessel::Rect{popup.X, popup.Y, popup.WidthPx, popup.HeightPx}, "", TipFlags, false)) return;
    SDL_Surface* target = SDL_GetWindowSurface(control.Tip.Window);
    if (target == nullptr) return;
    std::vector<SDL_Rect> changed;
    // Damage alone is enough only for a window that is showing and intact; a new, resized, exposed
    // or hidden one gets the whole frame.
    if (control.Tip.Fresh || !control.Tip.Shown) {
        changed.push_back(SDL_Rect{0, 0, frame.WidthPx, frame.HeightPx});
    } else {
        for (const tessel::Rect& d : frame.Damage) changed.push_back(SDL_Rect{d.X, d.Y, d.WidthPx, d.HeightPx});
    }
    control.Tip.Fresh = false;
    for (const SDL_Rect& part : changed) Blit(frame.Pixels, frame.StrideBytes, part, target, part.x, part.y);
    Show(control.Tip, true, changed);
}

// Returns false only when the dialog's surface is no longer alive, which makes PresentAll close
// and erase it. Failing to get a window or a surface still returns true, so the dialog is kept.
bool SurfaceWindows::PresentDialog(Dialog& dialog) {
    if (!dialog.Surface.Alive()) return false;
    if (!dialog.Damaged && !dialog.Real.Fresh) return true;
    dialog.Damaged = false;
    // Noted before Place, which fills in the window; the link to the form is then made once for
    // each real window.
    const bool created = dialog.Real.Window == nullptr;
    if (!Place(dialog.Real, dialog.Surface.Bounds(), dialog.Surface.Title(), DialogFlags, false)) return true;
    // Keeps the box above the form; a desktop that cannot only loses that.
    if (created && Form.Window != nullptr) SDL_SetWindowModalFor(dialog.Real.Window, Form.Window);
    const tessel::FrameBuffer frame = dialog.Surface.Read();
    SDL_Surface* target = SDL_GetWindowSurface(dialog.Real.Window);
    if (target == nullptr || frame.WidthPx <= 0) return true;
    std::vector<SDL_Rect> changed;
    if (dialog.Real.Fresh || !dialog.Real.Shown) {
        changed.push_back(SDL_Rect{0, 0, frame.WidthPx, frame.HeightPx});
    } else {
        for (const tessel::Rect& d : frame.Damage) changed.push_back(SDL_Rect{d.X, d.Y, d.WidthPx, d.HeightPx});
    }
    dialog.Real.Fresh = false;
    for (const SDL_Rect& part : changed) Blit(frame.Pixels, frame.StrideBytes, part, target, part.x, part.y);
    // Read before Show, which sets Shown. The box comes to the front when it appears, but later
    // repaints do not raise it again.
    const bool raise = !dialog.Real.Shown;
    Show(dialog.Real, false, changed);
    if (raise) SDL_RaiseWindow(dialog.Real.Window);
    return true;
}

// ---- Input and window events -------------------------------------------------

SurfaceWindows::Shown* SurfaceWindows::ControlAt(SDL_Point at) {
    // Runs backwards through the order Compose draws in, so the topmost control under the point
    // wins.
    for (auto it = Controls.rbegin(); it != Controls.rend(); ++it)
        if (Contains(it->second.Place, at) && it->second.Surface.Alive()) return &it->second;
    return nullptr;
}

// A dialog that has not been presented yet has a null window too, so without the null check an
// unknown window would match it.
SurfaceWindows::Dialog* SurfaceWindows::DialogOf(SDL_Window* window) {
    for (auto& [id, dialog] : Dialogs)
        if (window != nullptr && dialog.Real.Window == window) return &dialog;
    return nullptr;
}

SurfaceWindows::Shown* SurfaceWindows::TipOwner(SDL_Window* window) {
    for (auto& [serial, control] : Controls)
        if (window != nullptr && control.Tip.Window == window) return &control;
    return nullptr;
}

// Takes a point in host pixels relative to the surface. The modifiers go first, so that the
// surface has the current ones when the pointer call arrives. Any type other than a button press
// or release counts as a move.
void SurfaceWindows::Send(tessel::Surface& surface, Uint32 type, Uint8 button, SDL_Point at) {
    if (!surface.Alive()) return;
    const SDL_Keymod mods = SDL_GetModState();
    surface.SetModifiers((mods & KMOD_SHIFT) != 0, (mods & KMOD_CTRL) != 0);
    const ButtonEntry* entry = ButtonOf(button);
    switch (type) {
    case SDL_MOUSEBUTTONDOWN:
        if (entry != nullptr) surface.PointerDown(at.x, at.y, entry->Button);
        return;
    case SDL_MOUSEBUTTONUP:
        if (entry != nullptr) surface.PointerUp(at.x, at.y, entry->Button);
        return;
    default:
        surface.PointerMove(at.x, at.y);
        return;
    }
}

// Routes one pointer event to a control. Held is updated first, but the target is chosen before
// Pressed is cleared, so the last release still reaches the pressed control. With left and then
// right pressed, Held is 3; releasing left leaves 2 and the hold goes on, and releasing right
// gives 0 and ends it.
void SurfaceWindows::PointerOnForm(Uint32 type, Uint8 button, SDL_Point inForm) {
    const ButtonEntry* entry = ButtonOf(button);
    if (type == SDL_MOUSEBUTTONDOWN && entry != nullptr) Held |= entry->Bit;
    if (type == SDL_MOUSEBUTTONUP && entry != nullptr) Held &= ~entry->Bit;
    // A press holds the pointer for its control until the last release.
    Shown* target = nullptr;
    if (Pressed != 0) {
        if (const auto found = Controls.find(Pressed); found != Controls.end()) target = &found->second;
    } else {
        target = ControlAt(inForm);
    }
    const int serial = target != nullptr ? target->Serial : 0;
    // The control the pointer was on hears of the leave before the new one gets its event.
    if (PointerOn != 0 && PointerOn != serial) {
        if (const auto found = Controls.find(PointerOn); found != Controls.end() && found->second.Surface.Alive())
            found->second.Surface.PointerLeave();
    }
    PointerOn = serial;
    if (type == SDL_MOUSEBUTTONDOWN && target != nullptr) Pressed = serial;
    if (Held == 0) Pressed = 0;
    if (target == nullptr) return;
    // While a press holds the pointer, the point may lie outside the control: with the control at
    // X 40 and the pointer at 30, it gets -10.
    Send(target->Surface, type, button, SDL_Point{inForm.x - target->Place.X, inForm.y - target->Place.Y});
}

// A held button keeps the pointer with its control, so no leave is sent then. PointerOn is emptied
// before the call, so each leave is told once.
void SurfaceWindows::LeaveForm() {
    if (PointerOn == 0 || Held != 0) return;
    const int left = std::exchange(PointerOn, 0);
    if (const auto found = Controls.find(left); found != Controls.end() && found->second.Surface.Alive())
        found->second.Surface.PointerLeave();
}

// Goes from the real screen to the host's screen, then to the form's corner: at scale 2 with
// remainder 1 and the form at 50, real 121 gives 60 and then 10.
SDL_Point SurfaceWindows::InForm(int realX, int realY) const {
    const SDL_Point host = HostPointOf(realX, realY);
    return SDL_Point{host.x - Form.Applied.X, host.y - Form.Applied.Y};
}

void SurfaceWindows::Pointer(SDL_Window* window, Uint32 type, Uint8 button, int x, int y) {
    if (window == Form.Window) {
        // The form's real window is at the remainder of its place: its own
        // points map back by the scale alone.
        PointerOnForm(type, button, SDL_Point{FloorDiv(x, Scale), FloorDiv(y, Scale)});
        return;
    }
    if (Dialog* dialog = DialogOf(window)) {
        Send(dialog->Surface, type, button, SDL_Point{FloorDiv(x, Scale), FloorDiv(y, Scale)});
        return;
    }
    // A tooltip takes no input: the pointer reaches what lies beneath it.
    int left = 0;
    int top = 0;
    // The event's point is relative to the tooltip, so the tooltip's real place is added to get a
    // screen point that InForm can map.
    SDL_GetWindowPosition(window, &left, &top);
    PointerOnForm(type, button, InForm(left + x, top + y));
}

void SurfaceWindows::PointerWent(SDL_Window* left) {
    // During a press the control keeps the pointer even outside the window, so leaving changes
    // nothing until the release.
    if (Held != 0) return;
    int x = 0;
    int y = 0;
    SDL_GetGlobalMouseState(&x, &y);
    // SDL's global position may be an old one (on X11 it is kept from raw
    // input events, which synthetic pointer moves do not make): a place inside
    // the window just left cannot be where the pointer went. Where it went is
    // unknown then: a tooltip leaves it alone, since the place next to it may
    // well be a button; the form's controls hear that the pointer is out.
    if (InsideReal(left, x, y)) {
        if (TipOwner(left) == nullptr) LeaveForm();
        return;
    }
    if (InsideReal(Form.Window, x, y)) {
        PointerOnForm(SDL_MOUSEMOTION, 0, InForm(x, y));
        return;
    }
    // A visible tooltip may reach beyond the form. The pointer on it counts as being on whatever
    // lies at that point of the form, just as Pointer treats a tooltip's own events.
    for (auto& [serial, control] : Controls) {
        if (control.Tip.Shown && InsideReal(control.Tip.Window, x, y)) {
            PointerOnForm(SDL_MOUSEMOTION, 0, InForm(x, y));
            return;
        }
    }
    LeaveForm();
}

// SDL gives null for the id of a window that no longer exists. The null check has to come first,
// because Form.Window is null as well before the form is created.
bool SurfaceWindows::Ours(SDL_Window* window) {
    return window != nullptr && (window == Form.Window || DialogOf(window) != nullptr || TipOwner(window) != nullptr);
}

bool SurfaceWindows::HandleEvent(const SDL_Event& event) {
    switch (event.type) {
    case SDL_MOUSEMOTION: {
        SDL_Window* window = SDL_GetWindowFromID(event.motion.windowID);
        if (!Ours(window)) return false;
        Pointer(window, SDL_MOUSEMOTION, 0, event.motion.x, event.motion.y);
        return true;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        SDL_Window* window = SDL_GetWindowFromID(event.button.windowID);
        // Buttons outside the table are reported as not handled, while a key without a name is
        // still claimed further down and merely not queued.
        if (!Ours(window) || ButtonOf(event.button.button) == nullptr) return false;
        Pointer(window, event.type, event.button.button, event.button.x, event.button.y);
        return true;
    }
    case SDL_WINDOWEVENT: {
        SDL_Window* window = SDL_GetWindowFromID(event.window.windowID);
        if (!Ours(window)) return false;
        WindowEvent(window, event.window);
        return true;
    }
    case SDL_KEYDOWN: {
        if (!Ours(SDL_GetWindowFromID(event.key.windowID))) return false;
        if (const char* name = KeyName(event.key.keysym)) Keys.emplace_back(name);
        return true;
    }
    case SDL_QUIT:
        // The last real window went, or the process was asked to stop.
        Site.Quit();
        return true;
    default:
        return false;
    }
}

// The window must have passed Ours: if it is neither the form nor a dialog, it is taken to be a
// tooltip and its owner is used without a check.
void SurfaceWindows::WindowEvent(SDL_Window* window, const SDL_WindowEvent& event) {
    Dialog* dialog = DialogOf(window);
    Shown* tipOwner = TipOwner(window);
    RealWindow* real = window == Form.Window ? &Form : dialog != nullptr ? &dialog->Real : &tipOwner->Tip;
    switch (event.event) {
    case SDL_WINDOWEVENT_CLOSE:
        // Closing the form ends the run; a box closes by its OK button.
        if (window == Form.Window) Site.CloseForm();
        return;
    case SDL_WINDOWEVENT_MOVED:
        // A tooltip is only ever moved by its control, and a dialog keeps the
        // place the person gave it; a late report of an earlier place must not
        // move the form back.
        if (window != Form.Window || !Form.Shown) {
            if (dialog != nullptr) dialog->Real.AppliedReal = SDL_Point{event.data1, event.data2};
            return;
        }
        // Placing the form makes SDL report the move in turn; a report that matches the recorded
        // place is that echo and is dropped.
        if (event.data1 == Form.AppliedReal.x && event.data2 == Form.AppliedReal.y) return;
        AdoptFormPlace(event.data1, event.data2);
        return;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        // A new size invalidates the window surface, so the whole window is redrawn whatever
        // caused the change.
        real->Fresh = true;
        if (tipOwner != nullptr) tipOwner->PopupChanged = true;
        if (window != Form.Window || !Form.Shown) return;
        // The size that Place asked for comes back equal to Applied times Scale and stops here.
        // Any other size is rounded down to host pixels, but to no less than 1: at scale 2, a
        // width of 401 gives 200.
        if (event.data1 != std::max(Form.Applied.WidthPx, 1) * Scale ||
            event.data2 != std::max(Form.Applied.HeightPx, 1) * Scale) {
            // The window manager would not give the form its size: the form
            // takes the size it got.
            Form.Applied.WidthPx = std::max(event.data1 / Scale, 1);
            Form.Applied.HeightPx = std::max(event.data2 / Scale, 1);
            Site.MoveForm(Form.Applied);
        }
        return;
    case SDL_WINDOWEVENT_EXPOSED:
        real->Fresh = true;
        if (tipOwner != nullptr) tipOwner->PopupChanged = true;
        return;
    case SDL_WINDOWEVENT_LEAVE:
        // The pointer left for somewhere that sends this window nothing more;
        // the controls learn where it went, so that they see it gone.
        PointerWent(window);
        return;
    default:
        return;
    }
}

}  // namespace embed::desktop
