// Host::Key, Host::Focus and the accessible view of Control: the keyboard
// model of Keyboard.cpp applied to a host's controls, after each step.
#include <algorithm>

#include "embed/HostImpl.h"
#include "embed/Keyboard.h"
#include "platform/framework/Text.h"
#include "platform/window/Decoration.h"
#include "platform/window/MessageLoop.h"

namespace embed {

namespace {

using ControlPtr = std::shared_ptr<tessel::Control::Impl>;

// A control counts only while it has its Ctl and its Owner and does not wait in PendingDestroy.
// Null is tested first, so callers may pass any entry of the host's list. The functions below read
// Ctl without a test of their own and rely on this one.
bool Usable(const tessel::Host::Impl& host, const ControlPtr& control) {
    if (!control || control->Ctl == nullptr || control->Owner == nullptr) return false;
    return std::find(host.PendingDestroy.begin(), host.PendingDestroy.end(), control) == host.PendingDestroy.end();
}

HWND WindowOf(const tessel::Control::Impl& control) { return HWND(std::uint32_t(control.Ctl->GetHwnd())); }

std::vector<ButtonView> OrderedView(tessel::Control::Impl& control) {
    return InReadingOrder(control.Ctl->DescribeButtons());
}

// What the keyboard moves among: the view less what the application does not show.
std::vector<ButtonView> ReachableView(tessel::Control::Impl& control) {
    return WithinReach(OrderedView(control), control.Keyboard);
}

// The focus is kept by name, not by index, because the view is built anew at each step and indexes
// shift. FormNames is left alone, as a move within the same form does not change it.
void FocusOn(tessel::Control::Impl& control, const ButtonView& button) {
    ControlKeyboard& keys = control.Keyboard;
    keys.HasFocus = true;
    keys.FocusName = button.Name;
    keys.RingVisible = true;
}

// RingDrawn stays as it is: the next SettleFocus finds a drawn ring without a focus and
// invalidates its place.
void Unfocus(tessel::Control::Impl& control) {
    control.Keyboard.HasFocus = false;
    control.Keyboard.FocusName.clear();
}

// Gives the focus to the first control of the chain from `from` on (in the
// direction given) that has an entry button; false when none has.
bool EnterFrom(const std::vector<ControlPtr>& chain, std::ptrdiff_t from, bool forward) {
    // The count is signed so that a start outside the chain ends the search at once. Shift+Tab
    // away from control 0 gives from = -1, the loop does not run and the result is false.
    const auto count = std::ptrdiff_t(chain.size());
    for (std::ptrdiff_t i = from; i >= 0 && i < count; i += forward ? 1 : -1) {
        const ControlPtr& control = chain[std::size_t(i)];
        const std::vector<ButtonView> ordered = ReachableView(*control);
        if (const std::optional<std::size_t> entry = EntryButton(ordered)) {
            FocusOn(*control, ordered[*entry]);
            // The names are recorded with the focus. Otherwise SettleFocus would find them
            // different after this step, take the form for a new one and choose the entry again.
            control->Keyboard.FormNames.clear();
            for (const ButtonView& view : ordered) control->Keyboard.FormNames.push_back(view.Name);
            return true;
        }
    }
    return false;
}

// A missing ring is told by *shows, not by the rectangle: no focus, a hidden ring and a focused
// name absent from the view all give false with an empty RECT.
RECT RingRectOf(const ControlKeyboard& keys, const std::vector<ButtonView>& ordered, bool* shows) {
    *shows = false;
    if (!keys.HasFocus || !keys.RingVisible) return RECT{};
    for (const ButtonView& view : ordered) {
        if (view.Name == keys.FocusName) {
            *shows = true;
            return view.Rect;
        }
    }
    return RECT{};
}

void InvalidateRing(tessel::Control::Impl& control, const RECT& rect) {
    // FALSE asks for a repaint without erasing the background first.
    InvalidateRect(WindowOf(control), &rect, FALSE);
}

// Keeps the focus on a button that is there and reacts, and the ring where
// the focus is; true when something was invalidated.
bool SettleFocus(tessel::Control::Impl& control, const std::vector<ButtonView>& ordered) {
    ControlKeyboard& keys = control.Keyboard;
    if (keys.HasFocus) {
        std::vector<std::string> names;
        names.reserve(ordered.size());
        for (const ButtonView& view : ordered) names.push_back(view.Name);
        const std::optional<std::size_t> at = std::find(names.begin(), names.end(), keys.FocusName) != names.end()
                                                   ? std::optional<std::size_t>(std::size_t(
                                                         std::find(names.begin(), names.end(), keys.FocusName) -
                                                         names.begin()))
                                                   : std::nullopt;
        // The whole list is compared, order included. With B focused in a form of A and B, a
        // change to B and C moves the focus to the entry button even though B is still there.
        if (names != keys.FormNames || !at) {
            // Another form opened (or the button went): its entry takes the focus.
            const std::optional<std::size_t> entry = EntryButton(ordered);
            if (entry) {
                keys.FocusName = ordered[*entry].Name;
            } else {
                Unfocus(control);
            }
        } else if (!ordered[*at].Reacts) {
            // MoveWithin only computes an answer, so both directions can be asked before anything
            // changes. The right neighbour is preferred, then the left, and each is taken only if
            // it reacts; failing both, the control loses the focus.
            const FocusMove next = MoveWithin(ordered, at, KeyName::Right);
            const FocusMove previous = MoveWithin(ordered, at, KeyName::Left);
            if (next.What == FocusMove::Kind::MoveTo && ordered[next.To].Reacts) {
                keys.FocusName = ordered[next.To].Name;
            } else if (previous.What == FocusMove::Kind::MoveTo && ordered[previous.To].Reacts) {
                keys.FocusName = ordered[previous.To].Name;
            } else {
                Unfocus(control);
            }
        }
        keys.FormNames = std::move(names);
    }
    bool shows = false;
    const RECT wanted = RingRectOf(keys, ordered, &shows);
    // Nothing is to do when no ring was drawn and none is wanted, or when the ring stays in the
    // same rectangle. The coordinates are compared only if a ring shows.
    const bool same = shows == keys.RingDrawn && (!shows || (wanted.left == keys.RingRect.left &&
                                                             wanted.top == keys.RingRect.top &&
                                                             wanted.right == keys.RingRect.right &&
                                                             wanted.bottom == keys.RingRect.bottom));
    if (same) return false;
    // The old place is invalidated before RingRect is overwritten, so that a moving ring is
    // repainted both where it was and where it goes.
    if (keys.RingDrawn) InvalidateRing(control, keys.RingRect);
    keys.RingDrawn = shows;
    keys.RingRect = wanted;
    if (shows) {
        // The decoration is set once per window. It reads RingRect and RingDrawn at each paint, so
        // later moves need only an invalidation, and it draws nothing while RingDrawn is false.
        if (!platform::HasWindowDecoration(WindowOf(control))) {
            // The callback holds the control weakly, so the window's decoration does not keep it
            // alive. Only a reference is at hand here, hence the search for the shared pointer in
            // the owner's list; if it is not found, the callback draws nothing.
            std::weak_ptr<tessel::Control::Impl> weak;
            for (const ControlPtr& candidate : control.Owner->Controls)
                if (candidate.get() == &control) weak = candidate;
            platform::SetWindowDecoration(WindowOf(control), [weak](HDC dc) {
                const ControlPtr owner = weak.lock();
                if (!owner || owner->Ctl == nullptr || !owner->Keyboard.RingDrawn) return;
                RECT client{};
                GetClientRect(WindowOf(*owner), &client);
                DrawFocusRing(dc, owner->Keyboard.RingRect, client);
            });
        }
        InvalidateRing(control, wanted);
    }
    return true;
}

}  // namespace

// Returns whether the key had a use here. False tells the caller that no button had the focus and
// the key brought none, that the focus left the last control in its direction, or that the host is
// stopping.
bool SendKey(tessel::Host::Impl& d, KeyName key, const tessel::Control::Impl* only) {
    ControlCode scope(d);
    platform::PumpMessages();
    if (d.Stopping()) return false;
    // The controls the key may reach: all of them in the order they were
    // made, or one alone (a surface, whose application keeps its own focus
    // chain).
    std::vector<ControlPtr> chain;
    // The chain holds shared pointers, so a control stays valid memory until the return even if
    // the click below leads to its destruction.
    for (const ControlPtr& control : d.Controls)
        if (Usable(d, control) && (only == nullptr || control.get() == only)) chain.push_back(control);
    // The application's focus is on that one control: no other keeps a
    // button focused.
    if (only != nullptr)
        for (const ControlPtr& control : d.Controls)
            if (control && control.get() != only) Unfocus(*control);
    std::ptrdiff_t focused = -1;
    for (std::size_t i = 0; i < chain.size(); ++i)
        if (chain[i]->Keyboard.HasFocus) focused = std::ptrdiff_t(i);
    // The direction matters only for Tab and Shift+Tab at the start and for Leave.
    const bool forward = key != KeyName::ShiftTab;
    bool used = true;
    if (focused < 0) {
        // Without a focus only Tab and Shift+Tab do anything: Tab searches from the first control,
        // Shift+Tab from the last.
        used = false;
        if (key == KeyName::Tab || key == KeyName::ShiftTab)
            used = EnterFrom(chain, forward ? 0 : std::ptrdiff_t(chain.size()) - 1, forward);
        return used;
    }
    const ControlPtr control = chain[std::size_t(focused)];
    const std::vector<ButtonView> ordered = ReachableView(*control);
    // Stays empty when the focused name is no longer in the view; MoveWithin takes that as no
    // focus.
    std::optional<std::size_t> at;
    for (std::size_t i = 0; i < ordered.size(); ++i)
        if (ordered[i].Name == control->Keyboard.FocusName) at = i;
    const FocusMove move = MoveWithin(ordered, at, key);
    switch (move.What) {
    case FocusMove::Kind::Leave:
        // The focus is dropped before the search and does not wrap around. With three controls and
        // the focus on index 2, Tab searches from 3, finds nothing and returns false with no
        // button focused.
        Unfocus(*control);
        used = EnterFrom(chain, focused + (forward ? 1 : -1), forward);
        break;
    case FocusMove::Kind::MoveTo: FocusOn(*control, ordered[move.To]); break;
    // Only the ring goes, the button keeps the focus. A later Stay, MoveTo or Click shows the ring
    // again.
    case FocusMove::Kind::HideRing: control->Keyboard.RingVisible = false; break;
    case FocusMove::Kind::Click: {
        control->Keyboard.RingVisible = true;
        tessel::Control handle(control);
        // Reading *at relies on MoveWithin answering Click only when a button has the focus. The
        // name is held in ANSI and converted for the call.
        handle.Call("PressButton", {AnsiToUtf8(ordered[*at].Name)});
        break;
    }
    case FocusMove::Kind::Stay: control->Keyboard.RingVisible = true; break;
    }
    if (d.Stopping()) return used;
    platform::PumpMessages();
    return used;
}

// The control comes as const, so its changeable entry is looked up in the host's list; a control
// that is not there is left alone.
void DropFocus(tessel::Host::Impl& host, const tessel::Control::Impl& control) {
    // A step of its own: the ring goes when it closes (AfterStep).
    ControlCode scope(host);
    for (const ControlPtr& candidate : host.Controls)
        if (candidate.get() == &control) Unfocus(*candidate);
}

// The focus stays where it is, so the keyboard goes on from the same button. The drawn ring is
// cleared by the next AfterStep, which finds RingDrawn set but no ring wanted.
void PointerPressed(tessel::Host::Impl& host) {
    for (const ControlPtr& control : host.Controls)
        if (control) control->Keyboard.RingVisible = false;
}

void AfterStep(tessel::Host::Impl& host) {
    // Pumping messages and running callbacks below can end further steps. The flag keeps those
    // from starting this loop again inside itself; the rounds pick up their changes.
    if (host.InAfterStep || host.TearingDown) return;
    host.InAfterStep = true;
    // The callbacks may change the view again: a few rounds settle it.
    for (int round = 0; round < 4; ++round) {
        bool repaint = false;
        std::vector<std::function<void()>> changed;
        // The loop runs over a copy, so a change to the host's list meanwhile does not upset it.
        for (const ControlPtr& control : std::vector<ControlPtr>(host.Controls)) {
            if (!Usable(host, control)) continue;
            ControlKeyboard& keys = control->Keyboard;
            // Describing the buttons is spared where nobody needs them. RingDrawn is asked too, so
            // that a control which lost its focus still gets its ring removed.
            if (!keys.ButtonsChanged && !keys.HasFocus && !keys.RingDrawn) continue;
            std::vector<ButtonView> ordered = OrderedView(*control);
            // SettleFocus stands left of the || so that it runs for each control, even after one
            // has asked for a repaint. It gets the view within reach, while the comparison below
            // uses the full one.
            repaint = SettleFocus(*control, WithinReach(ordered, keys)) || repaint;
            if (keys.ButtonsChanged) {
                const bool differs = !keys.ViewSeen || ordered.size() != keys.LastView.size() ||
                                     !std::equal(ordered.begin(), ordered.end(), keys.LastView.begin(),
                                                 [](const ButtonView& a, const ButtonView& b) {
                                                     return a.Name == b.Name && a.ButtonKind == b.ButtonKind &&
                                                            a.State == b.State && a.On == b.On && a.Group == b.Group &&
                                                            a.Rect.left == b.Rect.left && a.Rect.top == b.Rect.top &&
                                                            a.Rect.right == b.Rect.right &&
                                                            a.Rect.bottom == b.Rect.bottom && a.Label == b.Label &&
                                                            a.ToolTip == b.ToolTip && a.Reacts == b.Reacts;
                                                 });
                // Callbacks are gathered as copies and run after the loop, so one that replaces
                // itself or destroys a control does not disturb it.
                if (differs && keys.ViewSeen) changed.push_back(keys.ButtonsChanged);
                // The view is stored before the callbacks run. A change made by a callback then
                // differs from it and is reported in the next round.
                keys.LastView = std::move(ordered);
                keys.ViewSeen = true;
            }
        }
        ++host.Depth;
        if (repaint) platform::PumpMessages();
        for (const auto& callback : changed) host.RunHandler(callback);
        --host.Depth;
        host.DestroyPending();
        // A round that neither repainted nor called anything ends the loop. After the fourth
        // round, remaining changes wait for the next step.
        if (changed.empty() && !repaint) break;
    }
    host.InAfterStep = false;
}

}  // namespace embed

namespace tessel {

// An unknown name throws before any control is touched. A key without effect is no error:
// SendKey's answer is dropped.
void Host::Key(std::string_view name) {
    embed::CheckThread();
    const std::optional<embed::KeyName> key = embed::ParseKeyName(name);
    if (!key) throw Error("Unknown key: " + std::string(name) + " (the keys are " + embed::KeyNameList() + ")");
    embed::SendKey(*Data, *key, nullptr);
}

std::optional<Host::KeyboardFocus> Host::Focus() {
    embed::CheckThread();
    Impl& d = *Data;
    for (const auto& control : d.Controls) {
        if (embed::Usable(d, control) && control->Keyboard.HasFocus)
            return KeyboardFocus{Control(control), AnsiToUtf8(control->Keyboard.FocusName), control->Keyboard.RingVisible};
    }
    return std::nullopt;
}

// Lists the full view, including buttons that the visible size keeps out of the keyboard's reach.
std::vector<ButtonInfo> Control::Buttons() {
    embed::CheckThread();
    const std::shared_ptr<Impl>& d = Internal();
    if (!d || d->Ctl == nullptr || d->Owner == nullptr) throw Error("the control is destroyed (Buttons)");
    std::vector<ButtonInfo> buttons;
    for (const ButtonView& view : embed::OrderedView(*d)) buttons.push_back(embed::ToButtonInfo(view));
    return buttons;
}

void Control::OnButtonsChanged(std::function<void()> callback) {
    embed::CheckThread();
    const std::shared_ptr<Impl>& d = Internal();
    if (!d || d->Ctl == nullptr || d->Owner == nullptr) throw Error("the control is destroyed (OnButtonsChanged)");
    d->Keyboard.ButtonsChanged = std::move(callback);
    // The present view becomes the baseline, so the callback hears only of later changes. An empty
    // callback ends the notifications.
    d->Keyboard.LastView = embed::OrderedView(*d);
    d->Keyboard.ViewSeen = true;
}

}  // namespace tessel
