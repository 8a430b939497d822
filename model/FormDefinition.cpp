// Defining forms and their buttons. A form is "form_" N, its buttons
// "button_" N "_" M; forms and buttons share one name space, compared without
// regard to case.
#include <algorithm>
#include <climits>

#include "control/TesselCtrl.h"
#include "model/TextFields.h"
#include "platform/files/File.h"

namespace {

// What an attribute string makes of a new button. It is read into this first
// and copied into the record only afterwards, since finding the bitmap can
// report an error, and a host may reset or redefine the control from the box.
struct ButtonAttributes {
    std::int32_t Type = 0;
    std::uint32_t Flags = 0;
    std::int32_t FramesAcross = 0;
    std::int32_t FramesDown = 0;
    std::int32_t X = 0;
    std::int32_t Y = 0;
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    HBITMAP Bitmap = nullptr;  // owned until it is handed to the record
};

// The height of one frame of a strip: the bitmap's height shared among its
// frames, the remainder dropped.
void TakeSizeFromBitmap(ButtonAttributes& button, std::int32_t frames) {
    if (!button.Bitmap) return;
    BITMAP info{};
    if (GetObject(button.Bitmap, sizeof info, &info) == 0) return;
    button.Width = info.bmWidth;
    button.Height = frames != 0 ? info.bmHeight / frames : 0;
}

// frames x height, kept inside 32 bits: a strip that tall is refused by the
// platform rather than wrapped to a small one.
std::int32_t StripHeight(std::int32_t frames, std::int32_t frameHeightPx) {
    const std::int64_t heightPx = std::int64_t(frames) * frameHeightPx;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(heightPx, INT32_MIN, INT32_MAX));
}

// Reads an attribute string "type,bitmap,x,y,width,height" for a new button.
ButtonAttributes ReadButtonAttributes(CTesselCtrl& ctrl, const std::string& name, const std::string& attrib, HDC dc) {
    ButtonAttributes button;
    std::string fields = attrib + ",";
    const std::int32_t type = ToNumber(ReadField(fields, ","));
    button.Type = type;
    if (IsToggleType(type)) button.Flags |= ToggleMark;
    const std::int32_t frames = FrameCount(type);
    button.FramesAcross = 1;
    button.FramesDown = frames;

    std::string bitmapName = ctrl.ApplyBitmapPath(TrimSpaces(ReadField(fields, ",")));
    button.X = ToNumber(ReadField(fields, ","));
    button.Y = ToNumber(ReadField(fields, ","));

    if (BaseType(type) == 0) {
        // A button without a strip takes its size from the attributes.
        button.Width = ToNumber(ReadField(fields, ","));
        button.Height = ToNumber(ReadField(fields, ","));
        return button;
    }
    if (ctrl.HostBitmapCopy) {
        // The bitmap the host handed over goes to this button, whatever it names.
        button.Bitmap = ctrl.HostBitmapCopy;
        ctrl.HostBitmapCopy = nullptr;
        TakeSizeFromBitmap(button, frames);
        return button;
    }
    bitmapName = LowerCase(bitmapName);
    if (bitmapName.find(".bmp") == std::string::npos) {
        const std::int32_t widthPx = ToNumber(ReadField(fields, ","));
        const std::int32_t heightPx = ToNumber(ReadField(fields, ","));
        button.Bitmap = ctrl.PictureStrip(widthPx, StripHeight(frames, heightPx));
        button.Width = widthPx;
        button.Height = heightPx;
        return button;
    }
    // The file the check opens is the one the load reads.
    CFile opened;
    if (ctrl.NamedBitmapExists(bitmapName, &opened)) {
        button.Bitmap = ctrl.LoadNamedBitmap(dc, bitmapName, &opened);
        TakeSizeFromBitmap(button, frames);
        return button;
    }
    ctrl.ReportError("Can not find file: " + bitmapName + " for " + name);
    return button;
}

void ApplyAttributes(SymbolRecord& record, const ButtonAttributes& button) {
    record.Type = button.Type;
    record.Flags |= button.Flags;
    record.FramesAcross = button.FramesAcross;
    record.FramesDown = button.FramesDown;
    record.X = button.X;
    record.Y = button.Y;
    record.Width = button.Width;
    record.Height = button.Height;
    if (record.Bitmap) DeleteObject(record.Bitmap);
    record.Bitmap = button.Bitmap;
}

}  // namespace

void CTesselCtrl::StartForm(const std::string& formName) {
    // The form's name is kept as given, spaces and all.
    if (RecordByName(formName)) {
        ReportError("Form already defined: " + formName);
        return;
    }
    ++FormCounter;
    SymbolRecord* form = AddRecord("form_" + FromNumber(FormCounter));
    if (!form) {
        ReportError("Out of space error");
        return;
    }
    form->Name = formName;
    if (NameEntry* entry = AddName(LowerCase(formName))) entry->Record = form;
}

short CTesselCtrl::AddButton(const std::string& buttonName, const std::string& attrib) {
    const std::string formNumber = FromNumber(FormCounter);
    const std::string name = TrimSpaces(buttonName);
    LastButtonName = name;
    if (RecordByName(name)) {
        ReportError("Button already defined: " + name);
        return 0;
    }
    // Before the first form, and after a reset, there is nothing to add to.
    SymbolRecord* form = FindRecord("form_" + formNumber);
    if (!form) return 0;
    ++form->ButtonCount;
    SymbolRecord* button = AddRecord("button_" + formNumber + "_" + FromNumber(form->ButtonCount));
    if (!button) return 0;
    button->Name = name;
    const RecordHandle handle = HandleOf(*button);

    HDC dc = GetDC();
    const ButtonAttributes attributes = ReadButtonAttributes(*this, name, attrib, dc);
    ReleaseDC(dc);

    // A reset or a redefinition made while an error was shown took the new
    // record away: the button is not there to finish, and its strip goes.
    SymbolRecord* added = Resolve(handle);
    if (!added) {
        if (attributes.Bitmap) DeleteObject(attributes.Bitmap);
        return 0;
    }
    ApplyAttributes(*added, attributes);
    if (NameEntry* entry = AddName(LowerCase(name))) entry->Record = added;
    return 1;
}


short CTesselCtrl::EndForm() { return static_cast<short>(FormCounter); }
