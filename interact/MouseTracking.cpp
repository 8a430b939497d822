// Mouse tracking and the button state machine: the control's mouse and timer
// handlers, the hit test, the per-slot transitions with their events, click
// completion, and the 200 ms poll that notices the pointer leaving the control.
//
// The pointer is never captured. Per control the pointer state is the pair
// (HoverSlot, MouseDownFlag); the usual transitions, h being the hovered slot and
// b a reacting slot under the pointer:
//
//   from         input                  effect                                 to
//   none         move onto b            GotFocus, MouseMove, tip armed, hover  hovering b
//   none / h     press on b             PressedSlot = b, Down, pressed look    pressing b
//   hovering h   move within h          repaint only if the look is wrong      hovering h
//   hovering h   move onto b            h resting (no LostFocus), b entered    hovering b
//   hovering h   move onto no slot      flag cleared, LostFocus, h resting     none
//   pressing h   release on h           Up, hover look, click completes        hovering h
//   any          leave poll, right up   LostFocus, h resting                   none
//
// PressedSlot and EnteredSlot are process-wide: a press or an entry in one
// control changes them for every other control.
//
// Sections: [Handlers] [Hit test] [Tracking] [Clicks] [Leave poll and tooltip cancel]
#include <optional>
#include <string>

#include "control/TesselCtrl.h"
#include "render/BlitScope.h"
#include "interact/Looks.h"
#include "render/Blit.h"

std::int32_t CTesselCtrl::PressedSlot = 0;
std::int32_t CTesselCtrl::EnteredSlot = 0;

namespace {

bool ValidSlot(int slot) { return slot >= 1 && slot <= MaxSlots; }

// The Flags argument of ButtonMouseMove and ButtonPress2: the low 16 bits of the
// key-state word, as a signed value.
short EventFlags(std::uint32_t keyFlags) { return static_cast<short>(static_cast<std::uint16_t>(keyFlags)); }

// The name the events carry; a copy, because a host's handler may reset the
// control and free the record while the event is being fired.
std::string EventName(const SymbolRecord& record) { return record.Name.value_or(std::string()); }

// The handle of the record a slot shows, to find it again after an event.
std::optional<RecordHandle> ShownAt(CTesselCtrl& ctrl, int slot) {
    if (!ValidSlot(slot) || slot > ctrl.SlotCount) return std::nullopt;
    const SymbolRecord* record = ctrl.FindRecord(ctrl.OpenFormSlots.Key[std::size_t(slot)]);
    if (!record) return std::nullopt;
    return CTesselCtrl::HandleOf(*record);
}

}  // namespace

// ---- [Handlers] -------------------------------------------------------------

void CTesselCtrl::OnMouseMove(UINT flags, POINT point) {
    COleControl::OnMouseMove(flags, point);
    if (!AmbientUserMode()) return;
    KeyFlags = flags;
    if (!TrackTimerOn) {
        StartTracking();
        TrackTimerOn = TRUE;
    }
    LastPointerPos = point;
    TrackMouse(point.x, point.y, PointerMove);
}

void CTesselCtrl::OnLButtonDown(UINT flags, POINT point) {
    COleControl::OnLButtonDown(flags, point);
    if (!AmbientUserMode()) return;
    KeyFlags = flags;
    TrackMouse(point.x, point.y, PointerDown);
}

void CTesselCtrl::OnLButtonUp(UINT flags, POINT point) {
    COleControl::OnLButtonUp(flags, point);
    if (!AmbientUserMode()) return;
    const int slot = HoverSlot;
    if (TrackMouse(point.x, point.y, PointerUp)) ClickButton(slot);
}

void CTesselCtrl::OnRButtonDown(UINT flags, POINT point) {
    COleControl::OnRButtonDown(flags, point);
    if (!AmbientUserMode()) return;
    KeyFlags = flags;
}

void CTesselCtrl::OnRButtonUp(UINT flags, POINT point) {
    COleControl::OnRButtonUp(flags, point);
    if (!AmbientUserMode()) return;
    if (!ValidSlot(HoverSlot)) return;
    const SymbolRecord* record = FindRecord(OpenFormSlots.Key[HoverSlot]);
    if (!record) return;
    const std::string name = EventName(*record);
    StopTracking();
    FireButtonPress2(name, EventFlags(KeyFlags));
}

void CTesselCtrl::OnTimer(std::uintptr_t id) {
    // At design time the control does nothing with its timers, not even the
    // default handling.
    if (!AmbientUserMode()) return;
    if (TipTimerId != 0 && id == static_cast<std::uintptr_t>(TipTimerId)) {
        if (!TipText.empty()) {
            // A copy: the display must not watch the text it was given change.
            const std::string text = TipText;
            DisplayToolTip(TipSlot, text);
        }
    } else if (id == TrackTimer) {
        LeavePoll();
    }
    Default();
}

void CTesselCtrl::RepaintLastButton() {
    // Tracking a point no button holds treats the hovered button as left.
    if (HoverSlot > 0) TrackMouse(-1, -1, PointerMove);
}

// ---- [Hit test] -------------------------------------------------------------

int CTesselCtrl::HitTestSlots(int x, int y) {
    const int count = SlotCount < MaxSlots ? SlotCount : MaxSlots;
    for (int i = 1; i <= count; ++i) {
        const std::int32_t state = OpenFormSlots.State[i];
        if (state == ButtonStateHidden || state == ButtonStateStatic || state == ButtonStateInactive) continue;
        const std::int64_t left = OpenFormSlots.X[i];
        const std::int64_t top = OpenFormSlots.Y[i];
        // Strict on all four sides: the left column and top row are outside too.
        if (!(left < x && x < left + OpenFormSlots.Width[i] && top < y && y < top + OpenFormSlots.Height[i]))
            continue;
        if (IsShapedType(OpenFormSlots.Type[i]) && !HitTestShape(i, x, y)) continue;
        return i;
    }
    return 0;
}

namespace interact {
// Lets a test switch the direct pixel read off, so both paths can be compared.
bool ShapeFastPath = true;
}  // namespace interact

bool CTesselCtrl::HitTestShape(int slot, int x, int y) {
    if (!ValidSlot(slot)) return false;
    const int dx = x - OpenFormSlots.X[slot];
    const int dy = y - OpenFormSlots.Y[slot];
    // The mask is the last frame of the base type; the disabled frame does not count.
    const int frame = BaseFrameCount(OpenFormSlots.Type[slot]) - 1;
    constexpr COLORREF White = 0xFFFFFF;

    // Reading the pixel straight from the strip gives what cutting the frame out
    // and reading it would, without making a bitmap per test: the frame sits at a
    // fixed offset in the strip, and a point the strip does not cover reads as
    // "not white" either way (black from a cut, invalid from the strip).
    const SymbolRecord* record = FindRecord(OpenFormSlots.Key[slot]);
    if (interact::ShapeFastPath && record && record->Bitmap && dx >= 0 && dy >= 0 &&
        dx < OpenFormSlots.Width[slot] && dy < OpenFormSlots.Height[slot]) {
        const int left = OpenFormSlots.FramesAcross[slot] >= 2 ? frame * OpenFormSlots.Width[slot] : 0;
        const int top = OpenFormSlots.FramesDown[slot] >= 2 ? frame * OpenFormSlots.Height[slot] : 0;
        HDC memory = CreateCompatibleDC(nullptr);
        HGDIOBJ previous = SelectObject(memory, record->Bitmap);
        COLORREF color = CLR_INVALID;
        if (previous) {
            color = GetPixel(memory, left + dx, top + dy);
            SelectObject(memory, previous);
        }
        DeleteDC(memory);
        if (previous) return color != White;
        // The strip is selected elsewhere: fall back to the cut below.
    }

    HWND window = GetSafeHwnd();
    HDC dc = ::GetDC(window);
    HBITMAP cut = CutFrame(dc, slot, frame);
    const COLORREF color = render::ReadPixel(dc, cut, dx, dy);
    if (cut) DeleteObject(cut);
    ::ReleaseDC(window, dc);
    return color != White;
}

// ---- [Tracking] -------------------------------------------------------------

bool CTesselCtrl::TrackMouse(int x, int y, PointerAction action) {
    // The slot left and the slot entered are drawn with one set of memory contexts.
    const render::BlitScope blitScope;
    const int hit = HitTestSlots(x, y);
    bool result = false;
    if (action == PointerDown) MouseDownFlag = TRUE;

    if (hit == 0) {
        if (HoverSlot <= 0) return false;
        if (action == PointerMove) MouseDownFlag = FALSE;
        const int left = HoverSlot;
        const std::optional<RecordHandle> leftShows = ShownAt(*this, left);
        NotifyButton(left, PointerLeave);
        // The event's handler may have reset the control or opened another form.
        if (leftShows && SlotShows(left, *leftShows)) PaintSlot(left, RestingLook(OpenFormSlots.State[left]));
        HoverSlot = 0;
        if (action == PointerUp) MouseDownFlag = FALSE;
        return false;
    }

    if (action == PointerDown) PressedSlot = hit;
    // Dragging with the button held inside the pressed button changes nothing.
    if (action == PointerMove && MouseDownFlag && hit == HoverSlot) return false;
    // The slot that was left gets no event, only its resting look.
    if (HoverSlot != 0 && HoverSlot != hit && ValidSlot(HoverSlot))
        PaintSlot(HoverSlot, RestingLook(OpenFormSlots.State[HoverSlot]));

    std::int32_t state = OpenFormSlots.State[hit];
    if (state == ButtonStateDisabled || state == ButtonStateHidden || state == ButtonStateStatic) {
        NotifyButton(-1, PointerLeave);
        HoverSlot = 0;
        return false;
    }

    int visual = action == PointerDown ? PressedLook(state) : HoverLook(state);
    if (hit == HoverSlot && action == PointerMove) {
        if (OpenFormSlots.DrawnVisual[hit] != visual) PaintSlot(hit, visual);
    } else {
        const std::optional<RecordHandle> hitShows = ShownAt(*this, hit);
        NotifyButton(hit, action);
        if (hitShows && !SlotShows(hit, *hitShows)) {
            // The handler reset the control, or opened or redefined a form. The
            // press is held by slot, so the slot goes on with whatever button it
            // shows now; a slot that shows none, or one that no longer reacts,
            // ends the step here.
            const std::optional<RecordHandle> nowShows = ShownAt(*this, hit);
            state = OpenFormSlots.State[hit];
            if (!nowShows || state == ButtonStateDisabled || state == ButtonStateHidden ||
                state == ButtonStateStatic || state == ButtonStateInactive) {
                if (action == PointerUp) MouseDownFlag = FALSE;
                if (HoverSlot == hit) HoverSlot = 0;
                return false;
            }
            visual = action == PointerDown ? PressedLook(state) : HoverLook(state);
        }
        PaintSlot(hit, visual);
    }
    if (action == PointerUp && (state == ButtonStateNormal || state == ButtonStateOn) && MouseDownFlag &&
        hit == PressedSlot)
        result = true;
    HoverSlot = hit;
    if (action == PointerUp) MouseDownFlag = FALSE;
    return result;
}

void CTesselCtrl::NotifyButton(int slot, PointerAction action) {
    const SymbolRecord* record = nullptr;
    if (slot >= 1) {
        if (!ValidSlot(slot)) return;
        record = FindRecord(OpenFormSlots.Key[slot]);
        if (!record) return;
    }

    if (action == PointerMove && record && slot != EnteredSlot) {
        // A tooltip pending or shown makes the next one come quickly.
        const bool quick = !TipText.empty();
        if (quick) CancelToolTip();
        if (record->ToolTip && ShowToolTip) {
            TipText = *record->ToolTip;
            TipSlot = slot;
            TipTimerId = static_cast<std::int32_t>(TipTimer);
            HWND window = GetSafeHwnd();
            ::KillTimer(window, TipTimer);
            ::SetTimer(window, TipTimer, quick ? TipQuickDelayMs : TipDelayMs, nullptr);
        }
        EnteredSlot = slot;
    } else if (action == PointerDown && !TipText.empty()) {
        CancelToolTip();
    } else if (action == PointerLeave) {
        if (!TipText.empty()) CancelToolTip();
        EnteredSlot = -1;
    }

    if (!record) return;
    const std::string name = EventName(*record);
    switch (action) {
        case PointerDown: FireButtonDown(name); break;
        case PointerUp: FireButtonUp(name); break;
        case PointerMove:
            FireButtonGotFocus(name);
            FireButtonMouseMove(name, EventFlags(KeyFlags));
            break;
        case PointerLeave: FireButtonLostFocus(name); break;
    }
}

// ---- [Clicks] ---------------------------------------------------------------

bool CTesselCtrl::ClickButton(int slot) {
    if (!ValidSlot(slot)) return false;
    const std::int32_t slotState = OpenFormSlots.State[slot];
    if (slotState == ButtonStateDisabled || slotState == ButtonStateHidden || slotState == ButtonStateStatic)
        return false;
    SymbolRecord* record = FindRecord(OpenFormSlots.Key[slot]);
    if (!record) return false;
    // A radio member that is on ignores clicks; this reads the record, so it
    // holds at once for a group defined while its form is open.
    if ((record->Flags & GroupMark) && record->On != 0) return false;

    // The repaints below can report an error, and the box lets the host reset
    // the control: the name is taken now, the record is not touched afterwards.
    const std::string name = EventName(*record);

    // The group test reads the slot's copy of the flags, taken at opening.
    const std::uint32_t slotFlags = OpenFormSlots.Flags[slot];
    if (slotFlags & GroupMark) {
        record->On = (record->Flags & ToggleMark) ? !record->On : 1;
        record->State = record->On ? ButtonStateOn : ButtonStateNormal;
        OpenFormSlots.State[slot] = record->State;
        ReleaseGroupMates(slot);
    } else if (slotFlags & ToggleMark) {
        record->On = !record->On;
        record->State = record->On ? ButtonStateOn : ButtonStateNormal;
        OpenFormSlots.State[slot] = record->State;
        RepaintSlot(slot);
    }
    record = nullptr;

    RetrackPointer();
    FireButtonPress2(name, EventFlags(KeyFlags));
    FireButtonPress(name);
    return true;
}

void CTesselCtrl::RetrackPointer() {
    CancelToolTip();
    RepaintLastButton();
    TrackMouse(LastPointerPos.x, LastPointerPos.y, PointerMove);
    // The re-entry armed the clicked button's tooltip; it stays away until the
    // pointer enters a slot anew.
    if (TipTimerId > 0) {
        ::KillTimer(GetSafeHwnd(), static_cast<std::uintptr_t>(TipTimerId));
        TipTimerId = 0;
    }
}

// ---- [Leave poll and tooltip cancel] -------------------------------------------

void CTesselCtrl::StartTracking() {
    HWND window = GetSafeHwnd();
    ::KillTimer(window, TrackTimer);
    ::SetTimer(window, TrackTimer, TrackTimerIntervalMs, nullptr);
}

void CTesselCtrl::StopTracking() {
    CancelToolTip();
    RepaintLastButton();
    TrackTimerOn = FALSE;
    ::KillTimer(GetSafeHwnd(), TrackTimer);
}

void CTesselCtrl::LeavePoll() {
    HWND window = GetSafeHwnd();
    POINT cursor{};
    RECT bounds{};
    GetCursorPos(&cursor);
    ::GetWindowRect(window, &bounds);
    if (PtInRect(&bounds, cursor)) {
        // Pop-ups such as the (disabled) tooltip are passed over by the lookup.
        HWND under = WindowFromPoint(cursor);
        if (!under || under == window) return;
    }
    // Outside the window, or another window covers the point.
    StopTracking();
}

void CTesselCtrl::CancelToolTip() {
    TipText.clear();
    ::ShowWindow(TipWindow.GetSafeHwnd(), SW_HIDE);
    if (TipTimerId > 0) {
        ::KillTimer(GetSafeHwnd(), static_cast<std::uintptr_t>(TipTimerId));
        TipTimerId = 0;
    }
}
