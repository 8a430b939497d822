// A host for the interaction tests: the virtual clock, a full-screen form window,
// controls in run mode placed on it, the events they fire (one log for all of
// them, in order), the message boxes, and button strips written as .bmp files
// into a temporary folder.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "control/TesselCtrl.h"
#include "platform/framework/MessageBox.h"
#include "platform/window/MessageLoop.h"
#include "support/DibWriter.h"

namespace interact_test {

// Colours as the screen reports them, 0x00BBGGRR.
constexpr COLORREF Rgb(int r, int g, int b) { return COLORREF(r) | COLORREF(g) << 8 | COLORREF(b) << 16; }

constexpr COLORREF Back = Rgb(0x40, 0x40, 0x40);
// One colour a frame, so the screen tells which frame a button shows.
constexpr COLORREF FrameColors[] = {Rgb(200, 0, 0),   Rgb(0, 200, 0),   Rgb(0, 0, 200),  Rgb(200, 200, 0),
                                    Rgb(0, 200, 200), Rgb(200, 0, 200), Rgb(90, 90, 90), Rgb(30, 60, 90)};
constexpr COLORREF White = 0xFFFFFF;
constexpr COLORREF Black = 0x000000;

inline std::uint32_t ToDibColor(COLORREF c) {
    return (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
}

class InteractTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::DestroyAllWindows();
        platform::SetClock(&Clock);
        platform::ResetInputState();
        AfxClearMessageBoxTexts();
        SetMessageBoxPresenter([](MessageBoxRequest& box) { box.Close(IDOK); });
        // The tracking's process-wide variables start as a freshly loaded module has them.
        CTesselCtrl::PressedSlot = 0;
        CTesselCtrl::EnteredSlot = 0;

        Dir = std::filesystem::temp_directory_path() /
              ("tessel_interact_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(Dir);
        std::filesystem::create_directories(Dir);

        WNDCLASSA formClass{};
        formClass.lpfnWndProc = DefWindowProcA;
        formClass.lpszClassName = "InteractTestForm";
        RegisterClassA(&formClass);
        Form = CreateWindowExA(0, "InteractTestForm", "form", WS_POPUP | WS_VISIBLE, 0, 0, 1024, 768, nullptr,
                               nullptr, nullptr, nullptr);
        ASSERT_TRUE(Form);
    }

    void TearDown() override {
        Controls.clear();
        platform::DestroyAllWindows();
        platform::PumpMessages();
        platform::SetClock(nullptr);
        SetMessageBoxPresenter({});
        std::error_code ignored;
        std::filesystem::remove_all(Dir, ignored);
    }

    // A control in run mode at rect (form coordinates, which are the screen's).
    CTesselCtrl* MakeControl(RECT rect, BOOL userMode = TRUE) {
        auto entry = std::make_unique<Hosted>();
        entry->Site.UserMode = userMode;
        entry->Site.BackColor = Back;
        CTesselCtrl* ctrl = &entry->Ctrl;
        ctrl->SetClientSite(&entry->Site);
        ctrl->InitNew();
        ctrl->BitmapPath = Dir.string();
        if (!ctrl->CreateControlWindow(Form, rect)) return nullptr;
        ctrl->AdviseEvents([this](DISPID, const std::string& name, const std::vector<Variant>& args) {
            std::string text = name + "(";
            for (std::size_t i = 0; i < args.size(); ++i) {
                if (i) text += ",";
                text += args[i].vt == VT_BSTR ? args[i].bstrVal : std::to_string(args[i].lVal);
            }
            Events.push_back(text + ")");
        });
        Controls.push_back(std::move(entry));
        platform::PumpMessages();
        return ctrl;
    }

    // A strip of frames stacked top-down, frame k in FrameColors[k]; where the
    // mask frame (maskFrame >= 0) is cut, shape() tells which pixels are the
    // button (black) and which are not (white).
    template <class Shape>
    void WriteStrip(const std::string& file, int widthPx, int heightPx, int frames, int maskFrame, Shape shape) {
        tessel::test::DibSpec spec;
        spec.WidthPx = widthPx;
        spec.HeightPx = heightPx * frames;
        spec.BitCount = 24;
        for (int f = 0; f < frames; ++f)
            for (int y = 0; y < heightPx; ++y)
                for (int x = 0; x < widthPx; ++x) {
                    COLORREF c = FrameColors[f % 8];
                    if (f == maskFrame) c = shape(x, y) ? Black : White;
                    spec.Pixels.push_back(ToDibColor(c));
                }
        tessel::test::WriteBmpFile((Dir / file).string(), spec);
    }
    void WriteStrip(const std::string& file, int widthPx, int heightPx, int frames) {
        WriteStrip(file, widthPx, heightPx, frames, -1, [](int, int) { return true; });
    }

    // Moves the pointer to a screen point, delivers the move and what it causes.
    static void Move(int x, int y, WPARAM keys = 0) {
        platform::InjectMouse(WM_MOUSEMOVE, POINT{x, y}, keys);
        platform::PumpMessages();
    }
    static void Press(int x, int y, UINT message = WM_LBUTTONDOWN) {
        platform::InjectMouse(message, POINT{x, y}, 0);
        platform::PumpMessages();
    }
    static void Click(int x, int y) {
        Move(x, y);
        Press(x, y, WM_LBUTTONDOWN);
        Press(x, y, WM_LBUTTONUP);
    }
    static void Wait(std::uint32_t ms) { platform::AdvanceTime(ms); }
    static COLORREF Pixel(int x, int y) {
        platform::PumpMessages();
        return platform::ScreenPixel(x, y);
    }

    // The events fired since the last call, oldest first.
    std::vector<std::string> TakeEvents() { return std::exchange(Events, {}); }

    // Members go in reverse order, so the control goes before its site.
    struct Hosted {
        CControlSite Site;
        CTesselCtrl Ctrl;
    };

    platform::VirtualClock Clock;
    std::filesystem::path Dir;
    HWND Form = nullptr;
    std::vector<std::unique_ptr<Hosted>> Controls;
    std::vector<std::string> Events;
};

using Log = std::vector<std::string>;

}  // namespace interact_test
