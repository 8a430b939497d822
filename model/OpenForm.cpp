// Opening a form: its buttons are copied into the 40 slots, in button order, and
// the window is asked to repaint. Buttons past the 40th stay defined but are
// left out of the open form.
#include <algorithm>

#include "control/TesselCtrl.h"
#include "model/TextFields.h"

namespace {

void CopyRecordToSlot(OpenFormSlotArrays& slots, const SymbolRecord& record, int slot) {
    slots.Key[slot] = record.Key;
    slots.Flags[slot] = record.Flags;
    slots.Type[slot] = record.Type;
    slots.X[slot] = record.X;
    slots.Y[slot] = record.Y;
    slots.Width[slot] = record.Width;
    slots.Height[slot] = record.Height;
    slots.FramesAcross[slot] = record.FramesAcross;
    slots.FramesDown[slot] = record.FramesDown;
    slots.State[slot] = record.State;
    slots.LabelText[slot] = record.LabelSpec.value_or("");
}

}  // namespace

short CTesselCtrl::OpenForm(const std::string& formName) {
    // The bundle image is held only while the first forms are defined.
    if (BundleImage) {
        GlobalFree(BundleImage);
        BundleImage = nullptr;
    }
    HoverSlot = 0;

    const std::string name = TrimSpaces(formName);
    if (!RecordByName(name)) {
        ReportError("Cannot find form: " + name);
        return 0;
    }
    // Re-opening under the same spelling changes nothing; case counts here.
    if (!OpenFormName.empty() && name == OpenFormName) return 0;
    OpenFormName = name;

    // The slots come from the form named before the first ";".
    const std::string slotFormName = TrimSpaces(NthField(formName, 1, ";"));
    if (SymbolRecord* form = RecordByName(slotFormName)) {
        const std::int32_t formNumber = ToNumber(SplitField(form->Key, "_", "").Field);
        const std::string prefix = "button_" + FromNumber(formNumber) + "_";
        SlotCount = std::min<std::int32_t>(form->ButtonCount, MaxSlots);
        for (int i = 1; i <= SlotCount; ++i)
            if (const SymbolRecord* button = FindRecord(prefix + FromNumber(i)))
                CopyRecordToSlot(OpenFormSlots, *button, i);
    } else {
        ReportError("Cannot find form: " + slotFormName);
    }

    ::InvalidateRect(m_hWnd, nullptr, FALSE);
    return 1;
}
