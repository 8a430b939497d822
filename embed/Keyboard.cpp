// The keyboard focus among the controls' buttons, its ring, and the accessible
// view with its change notifications.
//
// A key works on the open form's buttons in reading order:
//   key          focus nowhere              focus on a button
//   Tab          enter the first control    leave for the next control, or out
//   Shift+Tab    enter the last control     leave for the previous one, or out
//   Left, Up     -                          previous reacting button
//   Right, Down  -                          next reacting button
//   Home, End    -                          first, last reacting button
//   Space, Enter -                          PressButton on it
//   Escape       -                          hide the ring
#include "embed/Keyboard.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

#include "embed/HostImpl.h"
#include "platform/framework/Text.h"
#include "platform/window/Decoration.h"
#include "platform/window/MessageLoop.h"
#include "platform/wingdi.h"

namespace embed {

namespace {

constexpr std::array<std::pair<std::string_view, KeyName>, 11> KeyNames{{
    {"Tab", KeyName::Tab},
    {"Shift+Tab", KeyName::ShiftTab},
    {"Left", KeyName::Left},
    {"Right", KeyName::Right},
    {"Up", KeyName::Up},
    {"Down", KeyName::Down},
    {"Home", KeyName::Home},
    {"End", KeyName::End},
    {"Space", KeyName::Space},
    {"Enter", KeyName::Enter},
    {"Escape", KeyName::Escape},
}};

std::optional<std::size_t> FirstReacting(const std::vector<ButtonView>& ordered) {
    for (std::size_t i = 0; i < ordered.size(); ++i)
        if (ordered[i].Reacts) return i;
    return std::nullopt;
}

std::optional<std::size_t> LastReacting(const std::vector<ButtonView>& ordered) {
    for (std::size_t i = ordered.size(); i-- > 0;)
        if (ordered[i].Reacts) return i;
    return std::nullopt;
}

}  // namespace

std::optional<KeyName> ParseKeyName(std::string_view name) {
    for (const auto& [text, key] : KeyNames)
        if (text == name) return key;
    return std::nullopt;
}

std::string KeyNameList() {
    std::string list;
    for (const auto& [text, key] : KeyNames) {
        if (!list.empty()) list += ", ";
        list += text;
    }
    return list;
}

std::vector<ButtonView> InReadingOrder(std::vector<ButtonView> views) {
    std::stable_sort(views.begin(), views.end(), [](const ButtonView& a, const ButtonView& b) {
        return a.Rect.top != b.Rect.top ? a.Rect.top < b.Rect.top : a.Rect.left < b.Rect.left;
    });
    return views;
}

std::optional<std::size_t> EntryButton(const std::vector<ButtonView>& ordered) {
    const std::optional<std::size_t> first = FirstReacting(ordered);
    if (!first || ordered[*first].ButtonKind != ButtonView::Kind::Radio) return first;
    for (std::size_t i = 0; i < ordered.size(); ++i) {
        const ButtonView& mate = ordered[i];
        if (mate.Reacts && mate.On && mate.ButtonKind == ButtonView::Kind::Radio && mate.Group == ordered[*first].Group)
            return i;
    }
    return first;
}

FocusMove MoveWithin(const std::vector<ButtonView>& ordered, std::optional<std::size_t> focused, KeyName key) {
    using Kind = FocusMove::Kind;
    auto moveTo = [](std::optional<std::size_t> to) { return to ? FocusMove{Kind::MoveTo, *to} : FocusMove{}; };
    if (key == KeyName::Tab || key == KeyName::ShiftTab) return FocusMove{Kind::Leave};
    if (!focused || *focused >= ordered.size()) return moveTo(EntryButton(ordered));
    switch (key) {
    case KeyName::Left:
    case KeyName::Up:
        for (std::size_t i = *focused; i-- > 0;)
            if (ordered[i].Reacts) return moveTo(i);
        return moveTo(focused);
    case KeyName::Right:
    case KeyName::Down:
        for (std::size_t i = *focused + 1; i < ordered.size(); ++i)
            if (ordered[i].Reacts) return moveTo(i);
        return moveTo(focused);
    case KeyName::Home: return moveTo(FirstReacting(ordered));
    case KeyName::End: return moveTo(LastReacting(ordered));
    case KeyName::Space:
    case KeyName::Enter: return ordered[*focused].Reacts ? FocusMove{Kind::Click} : FocusMove{};
    case KeyName::Escape: return FocusMove{Kind::HideRing};
    case KeyName::Tab:
    case KeyName::ShiftTab: break;
    }
    return FocusMove{};
}

std::vector<ButtonView> WithinReach(std::vector<ButtonView> ordered, const ControlKeyboard& keys) {
    if (keys.VisibleWidthPx < 0 && keys.VisibleHeightPx < 0) return ordered;
    for (ButtonView& view : ordered) {
        const bool inside = (keys.VisibleWidthPx < 0 || view.Rect.right <= keys.VisibleWidthPx) &&
                            (keys.VisibleHeightPx < 0 || view.Rect.bottom <= keys.VisibleHeightPx);
        if (!inside) view.Reacts = false;
    }
    return ordered;
}

tessel::ButtonInfo ToButtonInfo(const ButtonView& view) {
    tessel::ButtonInfo info;
    info.Name = AnsiToUtf8(view.Name);
    info.ButtonKind = view.ButtonKind == ButtonView::Kind::Radio    ? tessel::ButtonInfo::Kind::Radio
                      : view.ButtonKind == ButtonView::Kind::Toggle ? tessel::ButtonInfo::Kind::Toggle
                                                                    : tessel::ButtonInfo::Kind::Push;
    info.State = view.State;
    info.On = view.On;
    info.Group = view.Group;
    info.X = view.Rect.left;
    info.Y = view.Rect.top;
    info.WidthPx = view.Rect.right - view.Rect.left;
    info.HeightPx = view.Rect.bottom - view.Rect.top;
    info.Label = AnsiToUtf8(view.Label);
    info.ToolTip = AnsiToUtf8(view.ToolTip);
    info.Reacts = view.Reacts;
    return info;
}

void DrawFocusRing(HDC dc, const RECT& rect, const RECT& visible) {
    // One pixel inside the button: the ring's own rectangle is rect less one
    // pixel on each side, its last column and row inside too. Wide integers:
    // a button may stand at the largest coordinate.
    const std::int64_t left = std::int64_t(rect.left) + 1;
    const std::int64_t top = std::int64_t(rect.top) + 1;
    const std::int64_t right = std::int64_t(rect.right) - 2;
    const std::int64_t bottom = std::int64_t(rect.bottom) - 2;
    if (right < left || bottom < top) return;
    auto dot = [dc](std::int64_t x, std::int64_t y) {
        // Every other pixel, counted from the ring's own corner.
        const COLORREF beneath = GetPixel(dc, int(x), int(y));
        if (beneath == CLR_INVALID) return;
        const int luma = (299 * GetRValue(beneath) + 587 * GetGValue(beneath) + 114 * GetBValue(beneath)) / 1000;
        SetPixel(dc, int(x), int(y), luma >= 128 ? RGB(0, 0, 0) : RGB(255, 255, 255));
    };
    // The first dot at or after from, on the ring's every-other-pixel grid.
    auto onGrid = [](std::int64_t from, std::int64_t origin) { return from + (from - origin) % 2; };
    // Rows and columns outside what shows are never looked at.
    const bool topShows = top >= visible.top && top < visible.bottom;
    const bool bottomShows = bottom != top && bottom >= visible.top && bottom < visible.bottom;
    const std::int64_t x0 = onGrid(std::max<std::int64_t>(left, visible.left), left);
    const std::int64_t x1 = std::min<std::int64_t>(right, std::int64_t(visible.right) - 1);
    for (std::int64_t x = x0; x <= x1; x += 2) {
        if (topShows) dot(x, top);
        if (bottomShows) dot(x, bottom);
    }
    const bool leftShows = left >= visible.left && left < visible.right;
    const bool rightShows = right != left && right >= visible.left && right < visible.right;
    const std::int64_t y0 = onGrid(std::max<std::int64_t>(top + 1, visible.top), top);
    const std::int64_t y1 = std::min<std::int64_t>(bottom - 1, std::int64_t(visible.bottom) - 1);
    for (std::int64_t y = y0; y <= y1; y += 2) {
        if (leftShows) dot(left, y);
        if (rightShows) dot(right, y);
    }
}

}  // namespace embed
