// The keyboard above the control: a focus that moves among the reacting
// buttons of the controls' open forms, a ring drawn over the focused button
// while the focus came by keyboard, and the accessible view's change
// notifications. The control itself stays mouse-only: a key clicks through
// the control's own PressButton.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/framework/OleControl.h"
#include "tessel/tessel.hpp"

namespace embed {

enum class KeyName { Tab, ShiftTab, Left, Right, Up, Down, Home, End, Space, Enter, Escape };

// The key a name stands for ("Tab", "Shift+Tab", ...: exact spelling), or nothing.
std::optional<KeyName> ParseKeyName(std::string_view name);
// The names, for messages: "Tab, Shift+Tab, Left, ...".
std::string KeyNameList();

// The control's buttons in reading order: top to bottom, then left to right
// (equal corners keep the control's own order).
std::vector<ButtonView> InReadingOrder(std::vector<ButtonView> views);
// Where the keyboard enters a control's buttons (in reading order): the first
// reacting one, or when that is a radio button the member of its group that
// is on and reacts. Nothing when no button reacts.
std::optional<std::size_t> EntryButton(const std::vector<ButtonView>& ordered);

// What a key does within one control whose button `focused` (an index into
// the reading order, or nothing) has the focus.
struct FocusMove {
    enum class Kind { Stay, MoveTo, Leave, Click, HideRing } What = Kind::Stay;
    std::size_t To = 0;  // MoveTo: the index of the new focus
};
FocusMove MoveWithin(const std::vector<ButtonView>& ordered, std::optional<std::size_t> focused, KeyName key);

// A control's part of the keyboard and the accessible view, kept by the host
// beside the control.
struct ControlKeyboard {
    std::string FocusName;  // the focused button's name as the control holds it; "" for none
    bool HasFocus = false;
    bool RingVisible = false;
    RECT RingRect{};  // where the ring was drawn last, the control's coordinates
    bool RingDrawn = false;
    std::vector<std::string> FormNames;  // the open form's button names when last seen
    std::function<void()> ButtonsChanged;
    std::vector<ButtonView> LastView;  // for the change notification
    bool ViewSeen = false;
    // The part of the control its application shows (Surface::SetVisibleSize):
    // buttons not wholly inside are out of the keyboard's reach. -1: all.
    int VisibleWidthPx = -1;
    int VisibleHeightPx = -1;
};

// The view as the keyboard moves in it: buttons that the visible size cuts
// count as not reacting.
std::vector<ButtonView> WithinReach(std::vector<ButtonView> ordered, const ControlKeyboard& keys);

// The view converted for the API (UTF-8 texts).
tessel::ButtonInfo ToButtonInfo(const ButtonView& view);

// Draws the focus ring: a one-pixel dotted rectangle one pixel inside rect,
// each dot black or white, whichever contrasts with the pixel beneath. Only
// the dots inside visible (the control's client area) are looked at: a
// button may be far larger than the control that shows it.
void DrawFocusRing(HDC dc, const RECT& rect, const RECT& visible);

}  // namespace embed
