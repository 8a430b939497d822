// A small control for the framework's tests: one member of each dispatch kind
// and two events, the way a real control declares them.
#pragma once

#include <string>
#include <vector>

#include "platform/framework/OleControl.h"

// Each member returns a fixed or easily computed result or leaves a trace in Calls, ChangeCount or
// Holder, so a test can tell which member was reached through the dispatch map and with what
// arguments.
class CSampleCtrl : public COleControl {
public:
    std::string Path;
    BOOL Flag = FALSE;
    SHORT Size = 12;
    OLE_COLOR Fore = 0;
    int ChangeCount = 0;
    std::vector<std::string> Calls;

    // Bound as the change notification of BitmapPath and AutoButtonBorder only; setting
    // LabelFontSize leaves the count alone.
    void OnChanged() { ++ChangeCount; }
    // Calling it with "a" and "b" records "AddButton a|b".
    SHORT AddButton(LPCSTR name, LPCSTR attrib) {
        Calls.push_back(std::string("AddButton ") + name + "|" + attrib);
        return 1;
    }
    void Repaint() { Calls.push_back("Repaint"); }
    // The string is newly allocated, and by the BSTR convention the caller frees it.
    BSTR GetButtonTag(const std::string& name) { return AllocSysString("tag of " + name); }
    // For "x", 2 and TRUE the record is "x 2 1". The result of -1 shows whether a negative SHORT
    // keeps its sign.
    SHORT SetButtonState(LPCSTR name, SHORT state, BOOL repaint) {
        Calls.push_back(std::string(name) + " " + std::to_string(state) + " " + std::to_string(repaint));
        return -1;
    }
    LONG Twice(LONG x) { return 2 * x; }
    SHORT GetColorBits() { return 32; }
    // The property has a setter that reports an error, whereas Depth is declared read-only and has
    // no setter at all.
    void SetColorBits(SHORT) { SetNotSupported(); }
    SHORT GetDepth() { return 8; }
    LPPICTUREDISP GetPicture() { return nullptr; }
    void SetPicture(LPPICTUREDISP picture) { Holder.SetPictureDispatch(picture); }
    // The ids and argument types must agree with GetEventMap; the SHORT cast makes the 9 match the
    // declared I2.
    void Press(LPCSTR name) {
        FireEvent(1, name, "");
        FireEvent(3, name, "", SHORT(9));
    }
    CPictureHolder Holder;

    const DispatchMap* GetDispatchMap() const override {
        // Built once on first use and shared by all instances. It holds member pointers rather
        // than values, and being static it outlives the returned pointer's use.
        static const DispatchMap map = [] {
            DispatchMap m;
            m.Property(1, "BitmapPath", AutoType::String, &CSampleCtrl::Path, &CSampleCtrl::OnChanged)
                .Property(3, "AutoButtonBorder", AutoType::Bool, &CSampleCtrl::Flag, &CSampleCtrl::OnChanged)
                .Property(11, "LabelFontSize", AutoType::I2, &CSampleCtrl::Size)
                .Property(DISPID_FORECOLOR, "ForeColor", AutoType::OleColor, &CSampleCtrl::Fore,
                          &CSampleCtrl::OnForeColorChanged)
                .PropertyEx(22, "ColorBits", AutoType::I2, &CSampleCtrl::GetColorBits, &CSampleCtrl::SetColorBits)
                .ReadOnlyProperty(60, "Depth", AutoType::I2, &CSampleCtrl::GetDepth)
                .PropertyEx(23, "CustomBitmap", AutoType::Picture, &CSampleCtrl::GetPicture, &CSampleCtrl::SetPicture)
                .Method(26, "AddButton", &CSampleCtrl::AddButton, AutoType::I2,
                        {{"ButtonName", AutoType::String}, {"Attrib", AutoType::String}})
                .Method(29, "SetButtonState", &CSampleCtrl::SetButtonState, AutoType::I2,
                        {{"ButtonName", AutoType::String}, {"state", AutoType::I2}, {"repaint", AutoType::Bool}})
                .Method(36, "GetButtonTag", &CSampleCtrl::GetButtonTag, AutoType::String,
                        {{"ButtonName", AutoType::String}})
                .Method(47, "Repaint", &CSampleCtrl::Repaint, AutoType::Void, {})
                .Method(61, "Twice", &CSampleCtrl::Twice, AutoType::I4, {{"x", AutoType::I4}});
            // Stock members are added to the local map before it is returned, since the static one
            // is const.
            AddStockBackColor(m);
            AddStockHwnd(m);
            return m;
        }();
        return &map;
    }
    const EventMap* GetEventMap() const override {
        // Built once, like the dispatch map; events 1 and 3 are the ones Press fires.
        static const EventMap map = [] {
            EventMap m;
            m.Event(1, "ButtonDown", {{"ButtonName", AutoType::String}, {"ButtonIndex", AutoType::String}})
                .Event(3, "ButtonMouseMove",
                       {{"ButtonName", AutoType::String}, {"ButtonIndex", AutoType::String}, {"Flags", AutoType::I2}});
            return m;
        }();
        return &map;
    }
};
