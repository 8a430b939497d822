#include "embed/desktop/SdlMirrors.h"

#include <algorithm>

#include "platform/framework/Text.h"
#include "platform/window/MessageLoop.h"

namespace embed::desktop {
namespace {

RECT Intersect(const RECT& a, const RECT& b) {
    return RECT{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                std::min(a.bottom, b.bottom)};
}

bool IsEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

int WidthOf(const RECT& r) { return std::max<int>(r.right - r.left, 1); }
int HeightOf(const RECT& r) { return std::max<int>(r.bottom - r.top, 1); }

// Division rounding towards minus infinity, and its remainder (0 to d - 1).
int FloorDiv(int n, int d) { return n >= 0 ? n / d : -((-n + d - 1) / d); }
int FloorMod(int n, int d) { return n - FloorDiv(n, d) * d; }

MirrorKind KindOf(DWORD style) {
    if ((style & WS_POPUP) == 0) return MirrorKind::Form;
    // The tooltip is the pop-up that takes no input: the pointer passes through
    // it to whatever lies beneath.
    return (style & WS_DISABLED) != 0 ? MirrorKind::Tooltip : MirrorKind::Dialog;
}

struct KindFlags {
    MirrorKind Kind;
    Uint32 Flags;
};

//  kind                 SDL window flags besides SDL_WINDOW_HIDDEN
constexpr KindFlags RealWindowFlags[] = {
    {MirrorKind::Form, 0},
    {MirrorKind::Tooltip,
     SDL_WINDOW_TOOLTIP | SDL_WINDOW_BORDERLESS | SDL_WINDOW_SKIP_TASKBAR | SDL_WINDOW_ALWAYS_ON_TOP},
    {MirrorKind::Dialog, SDL_WINDOW_UTILITY | SDL_WINDOW_BORDERLESS | SDL_WINDOW_SKIP_TASKBAR},
};

Uint32 FlagsOf(MirrorKind kind) {
    for (const KindFlags& entry : RealWindowFlags) {
        if (entry.Kind == kind) return entry.Flags;
    }
    return 0;
}

struct ButtonMessages {
    Uint8 Button;
    UINT Down;
    UINT Up;
};

constexpr ButtonMessages ButtonTable[] = {
    {SDL_BUTTON_LEFT, WM_LBUTTONDOWN, WM_LBUTTONUP},
    {SDL_BUTTON_RIGHT, WM_RBUTTONDOWN, WM_RBUTTONUP},
    {SDL_BUTTON_MIDDLE, WM_MBUTTONDOWN, WM_MBUTTONUP},
};

// The held modifier keys of the real keyboard, as bits of a mouse message.
// The keyboard's name of a key as the focus takes it, or null for a key it
// does not use. A held key repeats, as a toolkit's does.
const char* KeyName(const SDL_Keysym& key) {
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

WPARAM ModifierBits() {
    const SDL_Keymod mods = SDL_GetModState();
    WPARAM bits = 0;
    if ((mods & KMOD_SHIFT) != 0) bits |= MK_SHIFT;
    if ((mods & KMOD_CTRL) != 0) bits |= MK_CONTROL;
    return bits;
}

std::string TitleOf(HWND window) {
    char buffer[1024];
    const int length = GetWindowTextA(window, buffer, int(sizeof buffer));
    return AnsiToUtf8(std::string_view(buffer, std::size_t(std::max(length, 0))));
}

}  // namespace

SdlMirrors::SdlMirrors(int scale) : Scale(std::clamp(scale, 1, 4)) {}

SdlMirrors::~SdlMirrors() {
    for (auto& [value, mirror] : Mirrors) CloseReal(mirror);
    for (SDL_Window* spare : SpareTooltips) SDL_DestroyWindow(spare);
}

HWND SdlMirrors::RootOf(HWND window) const {
    HWND current = window;
    // The chain is finite (a child's parent was made before it), but a guard
    // costs nothing.
    for (int depth = 0; current && depth < 1024; ++depth) {
        if ((GetWindowLongPtrA(current, GWL_STYLE) & WS_CHILD) == 0) return current;
        current = GetParent(current);
    }
    return nullptr;
}

std::vector<HWND> SdlMirrors::DescendantsOf(HWND root) const {
    std::vector<HWND> found;
    for (const auto& [value, child] : Children) {
        if (RootOf(child) == root) found.push_back(child);
    }
    return found;
}

SdlMirrors::Mirror* SdlMirrors::MirrorOfWindow(HWND window) {
    const auto found = Mirrors.find(window.Value);
    return found == Mirrors.end() ? nullptr : &found->second;
}

SdlMirrors::Mirror* SdlMirrors::MirrorOfReal(Uint32 windowId) {
    SDL_Window* real = SDL_GetWindowFromID(windowId);
    if (real == nullptr) return nullptr;
    for (auto& [value, mirror] : Mirrors) {
        if (mirror.Real == real) return &mirror;
    }
    return nullptr;
}

SDL_Window* SdlMirrors::RealWindowOf(HWND window) const {
    const auto found = Mirrors.find(window.Value);
    return found == Mirrors.end() ? nullptr : found->second.Real;
}

void SdlMirrors::MarkDirty(Mirror& mirror, const RECT& areaPx) {
    if (IsEmpty(areaPx)) return;
    if (!mirror.Dirty) {
        mirror.DirtyPx = areaPx;
    } else {
        mirror.DirtyPx = RECT{std::min(mirror.DirtyPx.left, areaPx.left), std::min(mirror.DirtyPx.top, areaPx.top),
                              std::max(mirror.DirtyPx.right, areaPx.right),
                              std::max(mirror.DirtyPx.bottom, areaPx.bottom)};
    }
    mirror.Dirty = true;
}

void SdlMirrors::MarkAllDirty(Mirror& mirror) {
    RECT client{};
    GetClientRect(mirror.Window, &client);
    client.right = std::max<LONG>(client.right, 1);
    client.bottom = std::max<LONG>(client.bottom, 1);
    mirror.Dirty = false;
    MarkDirty(mirror, client);
}

// ---- What the window layer reports -------------------------------------------

void SdlMirrors::WindowCreated(HWND window) {
    const DWORD style = DWORD(GetWindowLongPtrA(window, GWL_STYLE));
    if ((style & WS_CHILD) != 0) {
        Children[window.Value] = window;
        if (Mirror* root = MirrorOfWindow(RootOf(window))) MarkAllDirty(*root);
        return;
    }
    Mirror mirror;
    mirror.Composer = std::make_unique<WindowComposer>(Scale);
    mirror.Window = window;
    mirror.Kind = KindOf(style);
    Mirrors.emplace(window.Value, std::move(mirror));
}

void SdlMirrors::WindowDestroyed(HWND window) {
    if (Mirror* mirror = MirrorOfWindow(window)) {
        CloseReal(*mirror);
        Mirrors.erase(window.Value);
        return;
    }
    if (Children.erase(window.Value) != 0) {
        if (Mirror* root = MirrorOfWindow(RootOf(window))) MarkAllDirty(*root);
    }
}

void SdlMirrors::WindowChanged(HWND window) {
    // A top-level or pop-up window is compared with its real one when the frame
    // is presented; a child changes what its top-level window shows.
    if (Children.count(window.Value) == 0) return;
    if (Mirror* root = MirrorOfWindow(RootOf(window))) MarkAllDirty(*root);
}

void SdlMirrors::SurfaceUpdated(HWND window, const RECT& changedPx) {
    if (Composing) return;
    const HWND root = RootOf(window);
    Mirror* mirror = MirrorOfWindow(root);
    if (mirror == nullptr) return;
    if (window == root) {
        MarkDirty(*mirror, changedPx);
        return;
    }
    POINT origin{0, 0};
    POINT rootOrigin{0, 0};
    ClientToScreen(window, &origin);
    ClientToScreen(root, &rootOrigin);
    const int dx = origin.x - rootOrigin.x;
    const int dy = origin.y - rootOrigin.y;
    const RECT moved{changedPx.left + dx, changedPx.top + dy, changedPx.right + dx, changedPx.bottom + dy};
    MarkDirty(*mirror, Intersect(moved, VisiblePartInRoot(root, window)));
}

void SdlMirrors::LetDesktopPlace(HWND window, bool lets) {
    if (Mirror* mirror = MirrorOfWindow(window)) {
        if (mirror->Real == nullptr) mirror->DesktopPlaces = lets;
    }
}

// ---- Presenting ----------------------------------------------------------------

POINT SdlMirrors::RealPlaceOf(const RECT& layerRect) const {
    return POINT{layerRect.left * Scale + Remainder.x, layerRect.top * Scale + Remainder.y};
}

POINT SdlMirrors::LayerPointOf(int realX, int realY) const {
    return POINT{FloorDiv(realX - Remainder.x, Scale), FloorDiv(realY - Remainder.y, Scale)};
}

void SdlMirrors::AdoptRealPlace(Mirror& mirror, int realX, int realY) {
    Remainder = POINT{FloorMod(realX, Scale), FloorMod(realY, Scale)};
    const POINT layer = LayerPointOf(realX, realY);
    mirror.AppliedReal = POINT{realX, realY};
    const int widthPx = mirror.AppliedRect.right - mirror.AppliedRect.left;
    const int heightPx = mirror.AppliedRect.bottom - mirror.AppliedRect.top;
    if (layer.x == mirror.AppliedRect.left && layer.y == mirror.AppliedRect.top) return;
    mirror.AppliedRect = RECT{layer.x, layer.y, layer.x + widthPx, layer.y + heightPx};
    MoveWindow(mirror.Window, layer.x, layer.y, widthPx, heightPx, FALSE);
}

SDL_Window* SdlMirrors::OwnerRealWindow(const Mirror& dialog) const {
    if (const HWND owner = GetParent(dialog.Window)) {
        const HWND root = RootOf(owner);
        const auto found = Mirrors.find(root.Value);
        if (found != Mirrors.end() && found->second.Real != nullptr) return found->second.Real;
    }
    // A box without an owner (a message box) stays over the form.
    for (const auto& [value, mirror] : Mirrors) {
        if (mirror.Kind == MirrorKind::Form && mirror.Real != nullptr) return mirror.Real;
    }
    return nullptr;
}

bool SdlMirrors::CreateReal(Mirror& mirror, const RECT& rect) {
    const std::string title = TitleOf(mirror.Window);
    const POINT place = RealPlaceOf(rect);
    const bool desktopPlaces = mirror.DesktopPlaces;
    mirror.DesktopPlaces = false;
    if (mirror.Kind == MirrorKind::Tooltip && !SpareTooltips.empty()) {
        mirror.Real = SpareTooltips.back();
        SpareTooltips.pop_back();
        SDL_SetWindowTitle(mirror.Real, title.c_str());
        SDL_SetWindowSize(mirror.Real, WidthOf(rect) * Scale, HeightOf(rect) * Scale);
        SDL_SetWindowPosition(mirror.Real, place.x, place.y);
    } else {
        mirror.Real = SDL_CreateWindow(title.c_str(), desktopPlaces ? int(SDL_WINDOWPOS_UNDEFINED) : place.x,
                                       desktopPlaces ? int(SDL_WINDOWPOS_UNDEFINED) : place.y, WidthOf(rect) * Scale,
                                       HeightOf(rect) * Scale, SDL_WINDOW_HIDDEN | FlagsOf(mirror.Kind));
    }
    if (mirror.Real == nullptr) return false;
    mirror.AppliedRect = rect;
    mirror.AppliedReal = place;
    if (desktopPlaces) {
        int realX = 0;
        int realY = 0;
        SDL_GetWindowPosition(mirror.Real, &realX, &realY);
        AdoptRealPlace(mirror, realX, realY);
    }
    mirror.AppliedTitle = title;
    mirror.Shown = false;
    if (mirror.Kind == MirrorKind::Dialog) {
        // Keeps the box above its owner; a desktop that cannot only loses that.
        if (SDL_Window* owner = OwnerRealWindow(mirror)) SDL_SetWindowModalFor(mirror.Real, owner);
    }
    MarkAllDirty(mirror);
    return true;
}

void SdlMirrors::CloseReal(Mirror& mirror) {
    if (mirror.Real != nullptr && mirror.Kind == MirrorKind::Tooltip) {
        SDL_HideWindow(mirror.Real);
        SpareTooltips.push_back(mirror.Real);
        mirror.Real = nullptr;
    }
    if (mirror.Real != nullptr) SDL_DestroyWindow(mirror.Real);
    mirror.Real = nullptr;
    mirror.Shown = false;
}

void SdlMirrors::PresentAll() {
    for (auto& [value, mirror] : Mirrors) Present(mirror);
}

void SdlMirrors::Present(Mirror& mirror) {
    if (!IsWindowVisible(mirror.Window)) {
        if (mirror.Real != nullptr && mirror.Shown) SDL_HideWindow(mirror.Real);
        mirror.Shown = false;
        return;
    }
    RECT rect{};
    if (!GetWindowRect(mirror.Window, &rect)) return;
    if (mirror.Real == nullptr) {
        if (!CreateReal(mirror, rect)) return;
    } else {
        // A pop-up follows the form's real place too (the remainder).
        const POINT place = RealPlaceOf(rect);
        if (place.x != mirror.AppliedReal.x || place.y != mirror.AppliedReal.y) {
            SDL_SetWindowPosition(mirror.Real, place.x, place.y);
            mirror.AppliedReal = place;
        }
        if (WidthOf(rect) != WidthOf(mirror.AppliedRect) || HeightOf(rect) != HeightOf(mirror.AppliedRect)) {
            SDL_SetWindowSize(mirror.Real, WidthOf(rect) * Scale, HeightOf(rect) * Scale);
            MarkAllDirty(mirror);
        }
        mirror.AppliedRect = rect;
    }
    const std::string title = TitleOf(mirror.Window);
    if (title != mirror.AppliedTitle) {
        SDL_SetWindowTitle(mirror.Real, title.c_str());
        mirror.AppliedTitle = title;
    }

    const bool drew = mirror.Dirty;
    RECT area = mirror.DirtyPx;
    if (mirror.Dirty) {
        mirror.Dirty = false;
        Composing = true;
        const bool composed = mirror.Composer->Compose(mirror.Window, DescendantsOf(mirror.Window), area);
        Composing = false;
        if (composed) Blit(mirror, area);
    }
    if (!mirror.Shown) {
        if (mirror.Kind == MirrorKind::Tooltip) {
            // A tooltip must not take the keyboard from the window under the
            // pointer.
            SDL_SetHint(SDL_HINT_WINDOW_NO_ACTIVATION_WHEN_SHOWN, "1");
            SDL_ShowWindow(mirror.Real);
            SDL_SetHint(SDL_HINT_WINDOW_NO_ACTIVATION_WHEN_SHOWN, "0");
        } else {
            SDL_ShowWindow(mirror.Real);
            if (mirror.Kind == MirrorKind::Dialog) SDL_RaiseWindow(mirror.Real);
        }
        mirror.Shown = true;
        SDL_UpdateWindowSurface(mirror.Real);
    } else if (drew) {
        const SDL_Rect changed{area.left * Scale, area.top * Scale, (area.right - area.left) * Scale,
                               (area.bottom - area.top) * Scale};
        SDL_UpdateWindowSurfaceRects(mirror.Real, &changed, 1);
    }
}

void SdlMirrors::Blit(Mirror& mirror, const RECT& areaPx) {
    SDL_Surface* target = SDL_GetWindowSurface(mirror.Real);
    if (target == nullptr) return;
    const WindowComposer& composer = *mirror.Composer;
    const RECT area = Intersect(areaPx, RECT{0, 0, composer.WidthPx(), composer.HeightPx()});
    if (IsEmpty(area)) return;
    const int widthPx = area.right - area.left;
    const int heightPx = area.bottom - area.top;
    // The frame is at the real window's device resolution already: the
    // windows drew at Scale device pixels a pixel.
    const int k = composer.Scale();
    const int frameWidthPx = composer.WidthPx() * k;
    const std::uint32_t* first = composer.Frame() + std::ptrdiff_t(area.top) * k * frameWidthPx + area.left * k;
    int pitchBytes = frameWidthPx * 4;
    // SDL's RGB888 is one 32-bit word a pixel, 0x00RRGGBB: the frame as it is.
    SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint32_t*>(first), widthPx * Scale,
                                                             heightPx * Scale, 32, pitchBytes, SDL_PIXELFORMAT_RGB888);
    if (source == nullptr) return;
    SDL_Rect place{area.left * Scale, area.top * Scale, widthPx * Scale, heightPx * Scale};
    SDL_BlitSurface(source, nullptr, target, &place);
    SDL_FreeSurface(source);
}

// ---- Input and window events ---------------------------------------------------

void SdlMirrors::InjectPointer(UINT message, Mirror& mirror, int x, int y) {
    // The real window's place, not the record's: they differ only until the
    // move event arrives, and the pointer is where the person sees it.
    int left = 0;
    int top = 0;
    SDL_GetWindowPosition(mirror.Real, &left, &top);
    platform::InjectMouse(message, LayerPointOf(left + x, top + y), ModifierBits());
}

void SdlMirrors::InjectGlobalPointer(Mirror& left) {
    int x = 0;
    int y = 0;
    SDL_GetGlobalMouseState(&x, &y);
    // SDL's global position may be an old one (on X11 it is kept from raw
    // input events, which synthetic pointer moves do not make): a place inside
    // the window just left cannot be where the pointer went.
    int realX = 0;
    int realY = 0;
    int widthPx = 0;
    int heightPx = 0;
    SDL_GetWindowPosition(left.Real, &realX, &realY);
    SDL_GetWindowSize(left.Real, &widthPx, &heightPx);
    if (x >= realX && y >= realY && x < realX + widthPx && y < realY + heightPx) {
        // Where the pointer went is unknown: a tooltip leaves it alone, since
        // the place next to it may well be a button; the form tells its
        // windows that the pointer is out, just beside its corner.
        if (left.Kind == MirrorKind::Tooltip) return;
        x = realX - 1;
        y = realY - 1;
    }
    platform::InjectMouse(WM_MOUSEMOVE, LayerPointOf(x, y), ModifierBits());
}

bool SdlMirrors::HandleEvent(const SDL_Event& event) {
    switch (event.type) {
    case SDL_MOUSEMOTION: {
        Mirror* mirror = MirrorOfReal(event.motion.windowID);
        if (mirror == nullptr) return false;
        InjectPointer(WM_MOUSEMOVE, *mirror, event.motion.x, event.motion.y);
        return true;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        Mirror* mirror = MirrorOfReal(event.button.windowID);
        if (mirror == nullptr) return false;
        for (const ButtonMessages& entry : ButtonTable) {
            if (entry.Button != event.button.button) continue;
            InjectPointer(event.type == SDL_MOUSEBUTTONDOWN ? entry.Down : entry.Up, *mirror, event.button.x,
                          event.button.y);
            return true;
        }
        return false;
    }
    case SDL_WINDOWEVENT: {
        Mirror* mirror = MirrorOfReal(event.window.windowID);
        if (mirror == nullptr) return false;
        HandleWindowEvent(*mirror, event.window);
        return true;
    }
    case SDL_KEYDOWN: {
        if (MirrorOfReal(event.key.windowID) == nullptr) return false;
        if (const char* name = KeyName(event.key.keysym)) Keys.emplace_back(name);
        return true;
    }
    case SDL_QUIT:
        // The last real window went, or the process was asked to stop.
        platform::RequestQuit();
        return true;
    default:
        return false;
    }
}

void SdlMirrors::HandleWindowEvent(Mirror& mirror, const SDL_WindowEvent& event) {
    switch (event.event) {
    case SDL_WINDOWEVENT_CLOSE:
        if (mirror.Kind == MirrorKind::Tooltip) return;
        PostMessageA(mirror.Window, WM_CLOSE, 0, 0);
        // Closing the form ends the run, whatever its procedure does.
        if (mirror.Kind == MirrorKind::Form) platform::RequestQuit();
        return;
    case SDL_WINDOWEVENT_MOVED: {
        // A tooltip is only ever moved by the layer; a late report of an
        // earlier place must not move it back.
        if (mirror.Kind == MirrorKind::Tooltip || !mirror.Shown) return;
        if (event.data1 == mirror.AppliedReal.x && event.data2 == mirror.AppliedReal.y) return;
        if (mirror.Kind == MirrorKind::Form) {
            AdoptRealPlace(mirror, event.data1, event.data2);
            return;
        }
        const POINT layer = LayerPointOf(event.data1, event.data2);
        const int widthPx = mirror.AppliedRect.right - mirror.AppliedRect.left;
        const int heightPx = mirror.AppliedRect.bottom - mirror.AppliedRect.top;
        mirror.AppliedReal = POINT{event.data1, event.data2};
        mirror.AppliedRect = RECT{layer.x, layer.y, layer.x + widthPx, layer.y + heightPx};
        MoveWindow(mirror.Window, layer.x, layer.y, widthPx, heightPx, FALSE);
        return;
    }
    case SDL_WINDOWEVENT_SIZE_CHANGED: {
        if (mirror.Kind != MirrorKind::Form || !mirror.Shown) {
            MarkAllDirty(mirror);
            return;
        }
        const RECT& applied = mirror.AppliedRect;
        if (event.data1 != WidthOf(applied) * Scale || event.data2 != HeightOf(applied) * Scale) {
            // The window manager would not give the form its size: the form
            // takes the size it got.
            const int widthPx = std::max(event.data1 / Scale, 1);
            const int heightPx = std::max(event.data2 / Scale, 1);
            mirror.AppliedRect = RECT{applied.left, applied.top, applied.left + widthPx, applied.top + heightPx};
            MoveWindow(mirror.Window, mirror.AppliedRect.left, mirror.AppliedRect.top, widthPx, heightPx, TRUE);
        }
        MarkAllDirty(mirror);
        return;
    }
    case SDL_WINDOWEVENT_EXPOSED:
        MarkAllDirty(mirror);
        return;
    case SDL_WINDOWEVENT_LEAVE:
        // The pointer left for somewhere that sends this window nothing more;
        // the layer learns where it went, so that the control sees it gone.
        InjectGlobalPointer(mirror);
        return;
    default:
        return;
    }
}

}  // namespace embed::desktop
