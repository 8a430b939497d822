// The C interface's surfaces: a surface host's frame buffers with their
// damage, pointer input, place, scale and tooltip, the timers its loop runs,
// the keyboard (the host's and a surface's own) and the accessible view
// (include/tessel/tessel.h).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "embed/CApi.h"

using namespace embed::capi;

namespace {

// What the last read handed out: its damage, valid until the next call.
std::vector<tessel_rect>& KeptDamage() {
    // One list serves the whole process, so a read through any control or host replaces the
    // rectangles of the read before it. The vector keeps its storage between reads.
    static std::vector<tessel_rect> damage;
    return damage;
}

// A call on a control of a surface host; a control of another host is misuse.
template <class Body>
int SurfaceCall(tessel_control* control, const char* what, Body body) {
    // A failed check returns its own code at once, before the control's surface is asked for.
    if (int rc = CheckLive(control, what); rc != TESSEL_OK) return rc;
    tessel_host* host = HostOf(control);
    return Guard(host, [&] {
        std::optional<tessel::Surface> surface;
        // Only the lookup of the surface stands in this try. An error it throws becomes misuse
        // with the call's name in front, while an error thrown later by the body reaches Guard as
        // it is.
        try {
            surface = control->Control.Surface();
        } catch (const tessel::Error& e) {
            throw Misused(std::string(what) + ": " + e.what());
        }
        // The body runs after the try, so a real failure of the control is not reported as the
        // caller's misuse. A body may still throw Misused itself, as tessel_surface_key does.
        body(*surface);
        return TESSEL_OK;
    });
}

// A host call that only a surface host takes.
template <class Body>
int SurfaceHostCall(tessel_host* host, const char* what, Body body) {
    // Without an open host there is no host to hold the error, so null goes to Misuse and
    // host->Api is not touched.
    if (!Open(host)) return Misuse(nullptr, std::string(what) + ": no host");
    return Guard(host, [&] {
        try {
            // The abort clause has to stand before the one for tessel::Error, so that an abort
            // raised by a callback passes on to Guard unchanged and does not become misuse.
            body(*host->Api);
        } catch (const CallbackAbort&) {
            throw;
        } catch (const tessel::Error& e) {
            // A code other than 0 is a status that Guard must still see. Code 0 carries no status,
            // and from these calls it is taken as a wrong use of the host.
            if (e.Code() != 0) throw;
            throw Misused(std::string(what) + ": " + e.what());
        }
        return TESSEL_OK;
    });
}

// The pixels are lent, not copied: the frame points into the surface's own buffer. Only the damage
// is copied, into the shared list, because its rectangles need the C layout.
void ToFrame(const tessel::FrameBuffer& buffer, tessel_frame* frame) {
    std::vector<tessel_rect>& damage = KeptDamage();
    damage.clear();
    for (const tessel::Rect& r : buffer.Damage) damage.push_back(tessel_rect{r.X, r.Y, r.WidthPx, r.HeightPx});
    frame->pixels = buffer.Pixels;
    frame->width = buffer.WidthPx;
    frame->height = buffer.HeightPx;
    frame->stride = buffer.StrideBytes;
    // No damage is given as null with a count of 0, so a caller need not rely on what data()
    // returns for an empty vector.
    frame->damage = damage.empty() ? nullptr : damage.data();
    frame->damage_count = int(damage.size());
}

// The fields are filled by position: a change in the order of tessel_popup's members would
// silently swap values here.
tessel_popup ToPopup(const tessel::PopupState& state) {
    return tessel_popup{state.Visible ? 1 : 0, state.X, state.Y, state.WidthPx, state.HeightPx};
}

}  // namespace

extern "C" {

// The thread is checked first, because all that follows touches state of the host's thread. The
// frame is cleared before the control is checked, so a call that fails after that leaves null
// pointers and zero sizes, not the previous frame.
int tessel_surface_read(tessel_control* control, tessel_frame* frame) {
    if (!embed::OnHostThread()) return OffThread("tessel_surface_read");
    if (frame == nullptr) return Misuse(HostOf(control), "tessel_surface_read: no place for the frame");
    *frame = tessel_frame{};
    return SurfaceCall(control, "tessel_surface_read", [&](tessel::Surface& s) { ToFrame(s.Read(), frame); });
}

// A null fn takes the callback off. Otherwise fn and user are kept past this call, so both must
// stay valid until they are replaced or taken off.
int tessel_surface_on_damage(tessel_control* control, tessel_notify_fn fn, void* user) {
    if (!embed::OnHostThread()) return OffThread("tessel_surface_on_damage");
    return SurfaceCall(control, "tessel_surface_on_damage", [&](tessel::Surface& s) {
        // The outer lambda may capture by reference, since SurfaceCall runs it before returning.
        // The stored one must copy fn and user, as the parameters are gone when damage comes.
        if (fn == nullptr) s.OnDamage({});
        else s.OnDamage([fn, user] { fn(user); });
    });
}

int tessel_surface_move(tessel_control* control, int x, int y) {
    if (!embed::OnHostThread()) return OffThread("tessel_surface_move");
    // Coordinates are checked before the control is, so a bad position is reported even when the
    // control is no longer live.
    if (!Coordinates(x, y)) return Misuse(HostOf(control), "coordinate out of range");
    return SurfaceCall(control, "tessel_surface_move", [&](tessel::Surface& s) { s.PointerMove(x, y); });
}

int tessel_surface_down(tessel_control* control, int x, int y, int button) {
    if (!embed::OnHostThread()) return OffThread("tessel_surface_down");
    tessel::MouseButton b{};
    // The button is translated before the position is checked: with both wrong, the message names
    // the button. Button leaves b alone when it refuses, and b is then not used.
    if (!Button(button, &b)) return Misuse(HostOf(control), "no mouse button " + std::to_string(button));
    if (!Coordinates(x, y)) return Misuse(HostOf(control), "coordinate out of range");
    return SurfaceCall(control, "tessel_surface_down", [&](tessel::Surface& s) { s.PointerDown(x, y, b); });
}

int tessel_surface_up(tessel_control* control, int x, int y, int button) {
    if (!embed::OnHostThread()) return OffThread("tessel_surface_up");
    tessel::MouseButton b{};
    // The checks run in the same order as in tessel_surface_down, so a press and its release with
    // the same bad values are refused alike.
    if (!Button(button, &b)) return Misuse(HostOf(control), "no mouse button " + std::to_string(button));
    if (!Coordinates(x, y)) return Misuse(HostOf(control), "coordinate out of range");
    return SurfaceCall(control, "tessel_surface_up", [&](tessel::Surface& s) { s.PointerUp(x, y, b); });
}

int tessel_surface_leave(tessel_control* control) {
    if (!embed::OnHostThread()) return OffThread("tessel_surface_leave");
    return SurfaceCall(control, "tessel_surface_leave", [](tessel::Surface& s) { s.PointerLeave(); });
}

int tessel_surface_modifiers(tessel_control* control, int shift, int ctrl) {
    if (!embed::OnHostThread()) return OffThread("tessel_surface_modifiers");
    // Any value other than 0 counts as held. Both keys are set in one call, so a caller must pass
    // the state of both each time.
    return SurfaceCall(control, "tessel_surface_modifiers", [&](tessel::Surface& s) { s.SetModifiers(shift != 0, ctrl != 0); });
}

int tessel_surface_place(tessel_control* control, int screen_x, int screen_y, int screen_width, int screen_height) {
    if (!embed::OnHostThread()) return OffThread("tessel_surface_place");
    if (!Coordinates(screen_x, screen_y)) return Misuse(HostOf(control), "coordinate out of range");
    // The position goes through the same check as a pointer's, but a side of the screen may not be
    // 0: a width of 0 or of 32768 is refused before the surface is asked.
    if (!InRange(screen_width, 1, 32767) || !InRange(screen_height, 1, 32767))
        return Misuse(HostOf(control), "the screen's width and height are 1 to 32767 pixels");
    return SurfaceCall(control, "tessel_surface_place",
                       [&](tessel::Surface& s) { s.Place(screen_x, screen_y, screen_width, screen_height); });
}

int tessel_surface_set_scale(tessel_control* control, int scale) {
    if (!embed::OnHostThread()) return OffThread("tessel_surface_set_scale");
    // Only whole scales from 1 to 4 pass. A scale of 5 gives "the surface's scale is 1 to 4, not
    // 5" and the surface keeps the scale it had.
    if (!InRange(scale, 1, 4)) return Misuse(HostOf(control), "the surface's scale is 1 to 4, not " + std::to_string(scale));
    return SurfaceCall(control, "tessel_surface_set_scale", [&](tessel::Surface& s) { s.SetScale(scale); });
}

int tessel_surface_scale(tessel_control* control, int* scale) {
    if (!embed::OnHostThread()) return OffThread("tessel_surface_scale");
    if (scale == nullptr) return Misuse(HostOf(control), "tessel_surface_scale: no place for the scale");
    // The answer is written only when the surface was found, so on failure *scale keeps what the
    // caller had in it.
    return SurfaceCall(control, "tessel_surface_scale", [&](tessel::Surface& s) { *scale = s.Scale(); });
}

int tessel_surface_on_popup(tessel_control* control, tessel_popup_fn fn, void* user) {
    if (!embed::OnHostThread()) return OffThread("tessel_surface_on_popup");
    return SurfaceCall(control, "tessel_surface_on_popup", [&](tessel::Surface& s) {
        // A null fn must become an empty callback here. Wrapped in the lambda below, it would be
        // called as a null pointer at the next change.
        if (fn == nullptr) {
            s.OnPopup({});
            return;
        }
        s.OnPopup([fn, user](const tessel::PopupState& state) {
            // The C copy lives on the stack for the length of the callback. A callback that needs
            // the state later must copy it, not keep the pointer.
            const tessel_popup popup = ToPopup(state);
            fn(user, &popup);
        });
    });
}

int tessel_surface_popup(tessel_control* control, tessel_popup* popup) {
    if (!embed::OnHostThread()) return OffThread("tessel_surface_popup");
    if (popup == nullptr) return Misuse(HostOf(control), "tessel_surface_popup: no place for the popup");
    // Unlike the frame calls, this one does not clear its output first: after a failure *popup is
    // unchanged.
    return SurfaceCall(control, "tessel_surface_popup", [&](tessel::Surface& s) { *popup = ToPopup(s.Popup()); });
}

int tessel_surface_read_popup(tessel_control* control, tessel_frame* frame) {
    if (!embed::OnHostThread()) return OffThread("tessel_surface_read_popup");
    if (frame == nullptr) return Misuse(HostOf(control), "tessel_surface_read_popup: no place for the frame");
    *frame = tessel_frame{};
    // The popup's damage goes into the same list as the surface's. A caller that reads both must
    // use the rectangles of the first read before it makes the second.
    return SurfaceCall(control, "tessel_surface_read_popup", [&](tessel::Surface& s) { ToFrame(s.ReadPopup(), frame); });
}

int tessel_surface_key(tessel_control* control, const char* name, int* used) {
    if (!embed::OnHostThread()) return OffThread("tessel_surface_key");
    // The answer is cleared before the checks on the name and the control, so a refused key reads
    // as not used. A null used is allowed and means the caller does not want to know.
    if (used != nullptr) *used = 0;
    if (name == nullptr) return Misuse(HostOf(control), "tessel_surface_key: no key name");
    return SurfaceCall(control, "tessel_surface_key", [&](tessel::Surface& s) {
        bool taken = false;
        try {
            taken = s.Key(name);
        } catch (const tessel::Error& e) {
            // An unknown name is the caller's mistake, not a failure of the control.
            if (e.Code() == 0 && std::string_view(e.what()).starts_with("Unknown key:"))
                throw Misused(std::string("tessel_surface_key: ") + e.what());
            // Other errors, such as one from a handler the key set off, go on to Guard with their
            // code.
            throw;
        }
        if (used != nullptr) *used = taken ? 1 : 0;
    });
}

int tessel_surface_focus_out(tessel_control* control) {
    if (!embed::OnHostThread()) return OffThread("tessel_surface_focus_out");
    return SurfaceCall(control, "tessel_surface_focus_out", [](tessel::Surface& s) { s.FocusOut(); });
}

int tessel_surface_set_visible_size(tessel_control* control, int width, int height) {
    if (!embed::OnHostThread()) return OffThread("tessel_surface_set_visible_size");
    // -1 and 0 are different answers: -1 stands for the whole side and 0 for none of it. So the
    // check refuses from -2 down, and it sets no upper limit.
    if (width < -1 || height < -1)
        return Misuse(HostOf(control), "tessel_surface_set_visible_size: a side is -1 (all) or 0 and more pixels");
    return SurfaceCall(control, "tessel_surface_set_visible_size",
                       [&](tessel::Surface& s) { s.SetVisibleSize(width, height); });
}

int tessel_next_timer(tessel_host* host, int* pending, uint64_t* due_ms) {
    if (!embed::OnHostThread()) return OffThread("tessel_next_timer");
    // Both places are required. The error goes to the host only if that is the open one, otherwise
    // null is passed, so nothing is written through a pointer that is no open host.
    if (pending == nullptr || due_ms == nullptr)
        return Misuse(Open(host) ? host : nullptr, "tessel_next_timer: no place for the answer");
    *pending = 0;
    *due_ms = 0;
    return SurfaceHostCall(host, "tessel_next_timer", [&](tessel::Host& api) {
        // The separate flag is needed because 0 could itself be a due time: with no timer both
        // outputs stay 0, with one *pending is 1 whatever the time is.
        if (const std::optional<std::uint64_t> due = api.NextTimerDueMs()) {
            *pending = 1;
            *due_ms = *due;
        }
    });
}

int tessel_run_timers(tessel_host* host) {
    if (!embed::OnHostThread()) return OffThread("tessel_run_timers");
    // Timers run code of the controls and through them the program's handlers, so an abort or an
    // error can come out here. SurfaceHostCall sorts these before Guard sees them.
    return SurfaceHostCall(host, "tessel_run_timers", [](tessel::Host& api) { api.RunTimers(); });
}

int tessel_on_timers_changed(tessel_host* host, tessel_notify_fn fn, void* user) {
    if (!embed::OnHostThread()) return OffThread("tessel_on_timers_changed");
    return SurfaceHostCall(host, "tessel_on_timers_changed", [&](tessel::Host& api) {
        // As with the damage callback, null takes it off, and fn and user are copied because they
        // outlive this call.
        if (fn == nullptr) api.OnTimersChanged({});
        else api.OnTimersChanged([fn, user] { fn(user); });
    });
}

}  // extern "C"


extern "C" {

int tessel_key(tessel_host* host, const char* name) {
    if (!embed::OnHostThread()) return OffThread("tessel_key");
    if (Open(host) && name == nullptr) return Misuse(host, "tessel_key: no key name");
    // Guard gets null for a host that is not open, and the first line of the body then returns
    // misuse before host->Api is read.
    return Guard(Open(host) ? host : nullptr, [&] {
        if (!Open(host)) return Misuse(nullptr, "tessel_key: no host");
        try {
            host->Api->Key(name);
        } catch (const tessel::Error& e) {
            // An unknown name is the caller's mistake, not a failure of the control.
            if (e.Code() == 0 && std::string_view(e.what()).starts_with("Unknown key:")) return Misuse(host, e.what());
            throw;
        }
        return TESSEL_OK;
    });
}

int tessel_focus(tessel_host* host, int* serial, const char** button, int* ring) {
    if (!embed::OnHostThread()) return OffThread("tessel_focus");
    // The outputs are cleared before the host is checked, so a failed call does not leave an old
    // serial or name behind. Only serial is required, and button and ring may be null.
    if (serial != nullptr) *serial = 0;
    if (button != nullptr) *button = nullptr;
    if (ring != nullptr) *ring = 0;
    if (Open(host) && serial == nullptr) return Misuse(host, "tessel_focus: no place for the serial");
    return HostCall(host, "tessel_focus", [&](tessel::Host& api) {
        const std::optional<tessel::Host::KeyboardFocus> focus = api.Focus();
        // The name is kept in the host because focus is a local whose text ends with this call.
        // The pointer handed out holds until the next tessel_focus replaces the string.
        host->FocusButton = focus ? focus->Button : std::string();
        *serial = focus ? focus->FocusControl.Serial() : 0;
        // Null means that no control has the focus. A focus without a button name gives an empty
        // string instead.
        if (button != nullptr) *button = focus ? host->FocusButton.c_str() : nullptr;
        if (ring != nullptr) *ring = focus && focus->RingVisible ? 1 : 0;
    });
}

int tessel_buttons(tessel_control* control, const tessel_button** buttons, int* count) {
    if (!embed::OnHostThread()) return OffThread("tessel_buttons");
    if (buttons != nullptr) *buttons = nullptr;
    if (count != nullptr) *count = 0;
    if (buttons == nullptr || count == nullptr) return Misuse(HostOf(control), "tessel_buttons: no place for the buttons");
    if (int rc = CheckLive(control, "tessel_buttons"); rc != TESSEL_OK) return rc;
    tessel_host* host = HostOf(control);
    return Guard(host, [&] {
        // The host keeps two lists: Buttons owns the texts, and ButtonsOut holds C entries that
        // point into them. Both are replaced by each call, so an answer holds only until the next
        // call on this host, even for another control.
        host->Buttons = control->Control.Buttons();
        host->ButtonsOut.clear();
        // The loop must go by reference: c_str() of a copied entry would point at text that ends
        // with the round. Buttons is not changed again until the next call.
        for (const tessel::ButtonInfo& info : host->Buttons) {
            tessel_button out{};
            out.name = info.Name.c_str();
            // A kind that is neither radio nor toggle is given as a push button.
            out.kind = info.ButtonKind == tessel::ButtonInfo::Kind::Radio    ? TESSEL_RADIO
                       : info.ButtonKind == tessel::ButtonInfo::Kind::Toggle ? TESSEL_TOGGLE
                                                                             : TESSEL_PUSH;
            out.state = info.State;
            out.on = info.On ? 1 : 0;
            out.group = info.Group;
            out.rect = tessel_rect{info.X, info.Y, info.WidthPx, info.HeightPx};
            out.label = info.Label.c_str();
            out.tooltip = info.ToolTip.c_str();
            out.reacts = info.Reacts ? 1 : 0;
            // Growth may move ButtonsOut, so the address of its data is taken only after the loop.
            // The texts do not move with it, as they belong to Buttons.
            host->ButtonsOut.push_back(out);
        }
        *buttons = host->ButtonsOut.empty() ? nullptr : host->ButtonsOut.data();
        *count = int(host->ButtonsOut.size());
        return TESSEL_OK;
    });
}

int tessel_on_buttons_changed(tessel_control* control, tessel_notify_fn fn, void* user) {
    if (!embed::OnHostThread()) return OffThread("tessel_on_buttons_changed");
    if (int rc = CheckLive(control, "tessel_on_buttons_changed"); rc != TESSEL_OK) return rc;
    tessel_host* host = HostOf(control);
    return Guard(host, [&] {
        if (fn == nullptr) {
            control->Control.OnButtonsChanged({});
        } else {
            // The stored lambda copies host, fn and user. The InCallback scope covers just the
            // call of fn and ends even if fn leaves by an exception.
            control->Control.OnButtonsChanged([host, fn, user] {
                InCallback scope(*host);
                fn(user);
            });
        }
        return TESSEL_OK;
    });
}

}  // extern "C"
