// The dispatch table of _DTessel. Properties 1 to 21 are the persisted fields,
// read and written directly; each put runs the common change handler, except
// Wallpaper's, which rebuilds the background. ColorBits and hWnd refuse a put;
// CustomBitmap takes a picture and always reads back as the null picture.
#include "control/Dispatch.h"

#include "control/ErrorTrace.h"
#include "control/TesselCtrl.h"

namespace {

// The same three constants name the enumerations in TesselEnumerations. A property entry and the
// enumeration it refers to therefore share one spelling, and a rename here changes both together.
const char* const EnumAlignHorz = "enumLabelAlignHorz";
const char* const EnumAlignVert = "enumLabelAlignVert";
const char* const EnumFontName = "enumLabelFontName";

// These helpers pair a parameter's name with its automation type. In a method's entry they stand
// in the order of the member function's parameters, so a change to such a signature has to be
// repeated in its list.
ParamInfo Str(const char* name) { return {name, AutoType::String}; }
// An I2 carries -32768 to 32767, which bounds the coordinates given to MoveControl and DrawLine;
// SetButtonXY takes its pair as I4.
ParamInfo Short(const char* name) { return {name, AutoType::I2}; }
// Handles travel as I4 too: hBitmap and hPalette arrive as a LONG and are turned back into a
// handle inside the method.
ParamInfo Long(const char* name) { return {name, AutoType::I4}; }
ParamInfo Bool(const char* name) { return {name, AutoType::Bool}; }

// CustomBitmap: the picture is kept in the holder for the picture strip; a
// read never hands it back.
void AddCustomBitmap(DispatchMap& map) {
    // The entry is filled in by hand because a read and a write do different things here, which
    // binding a single field cannot express.
    DispEntry e;
    e.Id = 23;
    e.Name = "CustomBitmap";
    e.Kind = DispKind::Property;
    e.Type = AutoType::Picture;
    // The getter ignores its target, so the answer is the same before and after a put.
    e.Get = [](CCmdTarget&) { return Variant::Dispatch(nullptr); };
    e.Put = [](CCmdTarget& target, const Variant& value) {
        // The cast is unchecked: this table may only be used with a target that is a CTesselCtrl,
        // the class whose GetDispatchMap hands it out.
        auto& control = static_cast<CTesselCtrl&>(target);
        // The dispatch pointer is read without a look at the variant's type, so the value must
        // already hold one when it gets here.
        control.CustomBitmap.SetPictureDispatch(value.pdispVal);
        // Neither OnPropertyChanged nor OnWallpaperChanged runs for this put; it marks the control
        // as modified and asks for no repaint itself.
        control.SetModifiedFlag(TRUE);
    };
    map.Add(std::move(e), 0);
}

// Numbers 1 to 23 belong to properties and 24 to 51 to methods, without a gap or a repeat; the
// stock members use their own predefined ids. Hosts bound early keep the number instead of the
// name, so an existing id must stay with its member and a new member needs an unused one.
DispatchMap BuildDispatchMap() {
    using C = CTesselCtrl;
    // Twenty of the first 21 properties share this handler; Wallpaper, number 2, names its own.
    const auto changed = &C::OnPropertyChanged;
    DispatchMap m;
    // ---- Properties ----
    m.Property(1, "BitmapPath", AutoType::String, &C::BitmapPath, changed)
        .Property(2, "Wallpaper", AutoType::String, &C::Wallpaper, &C::OnWallpaperChanged)
        .Property(3, "AutoButtonBorder", AutoType::Bool, &C::AutoButtonBorder, changed)
        .Property(4, "ShowToolTip", AutoType::Bool, &C::ShowToolTip, changed)
        .Property(5, "BitmapResource", AutoType::String, &C::BitmapResource, changed)
        .Property(6, "LabelAlignHorz", AutoType::I2, &C::LabelAlignHorz, changed, EnumAlignHorz)
        .Property(7, "LabelAlignVert", AutoType::I2, &C::LabelAlignVert, changed, EnumAlignVert)
        .Property(8, "LabelFontBold", AutoType::Bool, &C::LabelFontBold, changed)
        .Property(9, "LabelFontItalic", AutoType::Bool, &C::LabelFontItalic, changed)
        .Property(10, "LabelFontName", AutoType::I2, &C::LabelFontName, changed, EnumFontName)
        .Property(11, "LabelFontSize", AutoType::I2, &C::LabelFontSize, changed)
        .Property(12, "LabelForeColor", AutoType::OleColor, &C::LabelForeColor, changed)
        .Property(13, "LabelMarginHorz", AutoType::I4, &C::LabelMarginHorz, changed)
        .Property(14, "LabelMarginVert", AutoType::I4, &C::LabelMarginVert, changed)
        .Property(15, "LabelShadow", AutoType::Bool, &C::LabelShadow, changed)
        .Property(16, "LabelShadowColor", AutoType::OleColor, &C::LabelShadowColor, changed)
        .Property(17, "CustomColorPalette", AutoType::Bool, &C::CustomColorPalette, changed)
        .Property(18, "BorderHighlightColor", AutoType::OleColor, &C::BorderHighlightColor, changed)
        .Property(19, "BorderShadowColor", AutoType::OleColor, &C::BorderShadowColor, changed)
        .Property(20, "ToggleButtonBorder", AutoType::Bool, &C::ToggleButtonBorder, changed)
        .Property(21, "hInstanceBitmapResource", AutoType::I4, &C::hInstanceBitmapResource, changed)
        .ReadOnlyProperty(22, "ColorBits", AutoType::I2, &C::GetColorBits);
    AddCustomBitmap(m);
    COleControl::AddStockBackColor(m);  // -501, bindable and request-edit
    // ForeColor has a stock id but is registered like the control's own properties, with a field
    // and a handler of its own, while BackColor and hWnd come from COleControl's helpers.
    m.Property(DISPID_FORECOLOR, "ForeColor", AutoType::OleColor, &C::ForeColor, &C::OnForeColorChanged);
    COleControl::AddStockHwnd(m);  // -515, read-only

    // ---- Methods ----
    m.Method(24, "StartForm", &C::StartForm, AutoType::Void, {Str("FormName")})
        .Method(25, "OpenForm", &C::OpenForm, AutoType::I2, {Str("FormName")})
        .Method(26, "AddButton", &C::AddButton, AutoType::I2, {Str("ButtonName"), Str("Attrib")})
        .Method(27, "EndForm", &C::EndForm, AutoType::I2, {})
        .Method(28, "SetButtonGroup", &C::SetButtonGroup, AutoType::I2, {Str("GroupString")})
        .Method(29, "SetButtonState", &C::SetButtonState, AutoType::I2,
                {Str("ButtonName"), Short("state"), Bool("repaint")})
        .Method(30, "SetButtonOn", &C::SetButtonOn, AutoType::I2, {Str("ButtonName"), Short("state")})
        .Method(31, "GetButtonOn", &C::GetButtonOn, AutoType::I2, {Str("ButtonName")})
        .Method(32, "GetButtonState", &C::GetButtonState, AutoType::I2, {Str("ButtonName")})
        .Method(33, "RepaintLastButton", &C::RepaintLastButton, AutoType::Void, {})
        .Method(34, "SetButtonToolTip", &C::SetButtonToolTip, AutoType::I2, {Str("ButtonName"), Str("Text")})
        .Method(35, "SetButtonTag", &C::SetButtonTag, AutoType::I2, {Str("ButtonName"), Str("Text")})
        .Method(36, "GetButtonTag", &C::GetButtonTag, AutoType::String, {Str("ButtonName")})
        .Method(37, "SetButtonLabel", &C::SetButtonLabel, AutoType::I2, {Str("ButtonName"), Str("Attrib")})
        .Method(38, "ResetControl", &C::ResetControl, AutoType::Void, {})
        .Method(39, "SetButtonXY", &C::SetButtonXY, AutoType::I2, {Str("ButtonName"), Long("x"), Long("y")})
        .Method(40, "GetButtonX", &C::GetButtonX, AutoType::I4, {Str("ButtonName")})
        .Method(41, "MoveControl", &C::MoveControl, AutoType::I2, {Short("x"), Short("y"), Short("w"), Short("h")})
        .Method(42, "GetButtonY", &C::GetButtonY, AutoType::I4, {Str("ButtonName")})
        .Method(43, "DrawLine", &C::DrawLine, AutoType::Void, {Short("x1"), Short("y1"), Short("x2"), Short("y2")})
        .Method(44, "GetControlWidth", &C::GetControlWidth, AutoType::I2, {})
        .Method(45, "GetControlHeight", &C::GetControlHeight, AutoType::I2, {})
        .Method(46, "PressButton", &C::PressButton, AutoType::Void, {Str("ButtonName")})
        .Method(47, "Repaint", &C::Repaint, AutoType::Void, {})
        .Method(48, "SetCustomBitmapHandle", &C::SetCustomBitmapHandle, AutoType::I2, {Long("hBitmap")})
        .Method(49, "ChangeButtonBitmap", &C::ChangeButtonBitmap, AutoType::I2, {Str("ButtonName"), Str("FileName")})
        .Method(50, "SetCustomColorPaletteHandle", &C::SetCustomColorPaletteHandle, AutoType::I2, {Long("hPalette")})
        .Method(51, "SetCustomColorPalette", &C::SetCustomColorPalette, AutoType::I2, {Str("FileName")})
        .Method(DISPID_ABOUTBOX, "AboutBox", &C::AboutBox, AutoType::Void, {});
    return m;
}

}  // namespace

// The entries refer to members of the class and not to an object, so one table serves all
// instances. It is built on the first call and lives until the program ends.
const DispatchMap& TesselDispatchMap() {
    // What is kept is the result of WithErrorTraceMembers, so callers never see the map as
    // BuildDispatchMap returned it.
    static const DispatchMap map = tessel::WithErrorTraceMembers(BuildDispatchMap());
    return map;
}

// The pointer refers to the shared static table; a caller must not free it.
const DispatchMap* CTesselCtrl::GetDispatchMap() const { return &TesselDispatchMap(); }

const std::vector<TypeLibEnum>& TesselEnumerations() {
    static const std::vector<TypeLibEnum> enums = [] {
        // The list is sized first and then filled by index 0 to 2, so a fourth enumeration needs a
        // larger size here as well.
        std::vector<TypeLibEnum> list(3);
        list[0].Name = EnumAlignHorz;
        // These numbers are what the property stores and what is persisted: a saved 1 means
        // centred. Renumbering would change the meaning of stored forms.
        list[0].Constants = {{"LabelAlignHorzLeft", 0}, {"LabelAlignHorzCenter", 1}, {"LabelAlignHorzRight", 2}};
        // The vertical constants say Left and Right; they mean top and bottom.
        list[1].Name = EnumAlignVert;
        list[1].Constants = {{"LabelAlignVertLeft", 0}, {"LabelAlignVertCenter", 1}, {"LabelAlignVertRight", 2}};
        list[2].Name = EnumFontName;
        // LabelFontName holds one of these numbers, not the text of a font name: 3 selects Courier
        // New, and 0 stands for none. The values run from 0 to 14 without a gap, so a further font
        // belongs at the end, as 15, to leave stored values alone.
        list[2].Constants = {{"LabelFontNone", 0},         {"LabelFontArial", 1},     {"LabelFontCourier", 2},
                             {"LabelFontCourierNew", 3},   {"LabelFontFixedsys", 4},  {"LabelFontMarlett", 5},
                             {"LabelFontModern", 6},       {"LabelFontMSSansSerif", 7}, {"LabelFontMSSerif", 8},
                             {"LabelFontSmallFonts", 9},   {"LabelFontSymbol", 10},   {"LabelFontSystem", 11},
                             {"LabelFontTerminal", 12},    {"LabelFontTimesNewRoman", 13},
                             {"LabelFontWingdings", 14}};
        return list;
    }();
    return enums;
}
