// The open form's buttons as the keyboard and assistive technology see them:
// what the hosts above the control read to move a focus and describe buttons.
#include "control/TesselCtrl.h"

#include <algorithm>
#include <cstdint>

#include "model/ButtonType.h"
#include "model/TextFields.h"

std::vector<ButtonView> CTesselCtrl::DescribeButtons() {
    std::vector<ButtonView> views;
    const int count = SlotCount < MaxSlots ? SlotCount : MaxSlots;
    views.reserve(std::size_t(count));
    std::vector<int> slots;  // the slot of each view
    for (int slot = 1; slot <= count; ++slot) {
        const SymbolRecord* record = FindRecord(OpenFormSlots.Key[slot]);
        if (record == nullptr) continue;
        ButtonView view;
        view.Name = record->Name.value_or(std::string());
        // A group member is a radio button whatever its type; a toggle type
        // outside a group is a toggle.
        const std::uint32_t flags = OpenFormSlots.Flags[slot];
        view.ButtonKind = (flags & GroupMark)    ? ButtonView::Kind::Radio
                          : (flags & ToggleMark) ? ButtonView::Kind::Toggle
                                                 : ButtonView::Kind::Push;
        view.State = OpenFormSlots.State[slot];
        view.On = record->On != 0;
        // A button's far edge may pass what a coordinate holds (a position
        // read from "99999999999" is the largest): it stops there.
        auto edge = [](std::int32_t at, std::int32_t size) {
            return std::int32_t(std::clamp<std::int64_t>(std::int64_t(at) + size, INT32_MIN, INT32_MAX));
        };
        view.Rect = RECT{OpenFormSlots.X[slot], OpenFormSlots.Y[slot], edge(OpenFormSlots.X[slot], OpenFormSlots.Width[slot]),
                         edge(OpenFormSlots.Y[slot], OpenFormSlots.Height[slot])};
        // The label's text is the first field of its attribute text.
        std::string labelFields = TrimSpaces(OpenFormSlots.LabelText[slot]) + ",";
        view.Label = ReadField(labelFields, ",");
        view.ToolTip = record->ToolTip.value_or("");
        // What the pointer can never click: hidden, static and inactive buttons
        // are outside the hit test, and a disabled one completes no click.
        view.Reacts = view.State != ButtonStateHidden && view.State != ButtonStateStatic &&
                      view.State != ButtonStateInactive && view.State != ButtonStateDisabled;
        views.push_back(std::move(view));
        slots.push_back(slot);
    }
    // A radio button's group is numbered by the first member met in slot order.
    int groups = 0;
    for (std::size_t i = 0; i < views.size(); ++i) {
        if (views[i].ButtonKind != ButtonView::Kind::Radio || views[i].Group != 0) continue;
        views[i].Group = ++groups;
        for (std::size_t j = i + 1; j < views.size(); ++j) {
            if (views[j].ButtonKind == ButtonView::Kind::Radio && views[j].Group == 0 &&
                InSameGroup(OpenFormSlots.Key[slots[i]], OpenFormSlots.Key[slots[j]]))
                views[j].Group = groups;
        }
    }
    return views;
}
