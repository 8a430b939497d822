// ControlFixture: a live control on a form, for tests that drive CTesselCtrl
// through its C++ interface.
//
//   class MyTest : public ControlFixture {};
//   TEST_F(MyTest, Something) {
//       Ctrl->BitmapPath = TempDir;             // a fresh folder per test
//       WriteBmp("a.bmp", Strip(60, 90));       // a .bmp fixture in it
//       Ctrl->StartForm("Main");
//       ...
//       Pump();                                 // deliver messages and paints
//       EXPECT_EQ(Messages, std::vector<std::string>{"Cannot find form: X"});
//       EXPECT_EQ(Events[0].Name, "ButtonDown");
//       EXPECT_EQ(platform::ScreenPixel(5, 5), RGB(255, 0, 0));
//   }
//
// Set-up: a virtual clock at 0, the display (1024 x 768 x 32 unless Display()
// is overridden before SetUp runs), no drives, a top-level form window at
// (0, 0) as large as the screen, so screen and form coordinates agree, and a
// control in user mode at ControlRect() inside it, initialised with its
// defaults (InitNew). Message boxes are recorded in Messages and closed at once;
// every fired event is recorded in Events. RecreateControl makes a new control
// (for example in design mode). Tear-down destroys the control and the form,
// removes the temporary folder and restores the platform's defaults.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "control/TesselCtrl.h"
#include "platform/files/File.h"
#include "platform/framework/MessageBox.h"
#include "platform/framework/Wnd.h"
#include "platform/gdi/Surface.h"
#include "platform/window/MessageLoop.h"
#include "tests/support/DibWriter.h"

enum class ControlMode { User, Design };

struct FiredEvent {
    DISPID Id = 0;
    std::string Name;
    std::vector<Variant> Args;  // strings in UTF-8
};

class ControlFixture : public ::testing::Test {
protected:
    // Overridable before SetUp: the display and where the control sits on the form.
    virtual platform::DisplaySettings Display() const { return {}; }
    virtual RECT ControlRect() const { return RECT{0, 0, 200, 100}; }
    virtual ControlMode Mode() const { return ControlMode::User; }

    void SetUp() override {
        platform::SetClock(&Clock);
        platform::SetDisplaySettings(Display());
        platform::ClearDrives();
        AfxClearMessageBoxTexts();
        SetMessageBoxPresenter([this](MessageBoxRequest& box) {
            Messages.push_back(box.Text);
            box.Close(IDOK);
        });
        CTesselCtrl::PressedSlot = 0;
        CTesselCtrl::EnteredSlot = 0;

        char pattern[] = "/tmp/tessel-test-XXXXXX";
        const char* made = ::mkdtemp(pattern);
        ASSERT_NE(made, nullptr);
        TempDir = made;

        const platform::DisplaySettings display = Display();
        ASSERT_TRUE(Form.CreateEx(0, nullptr, "form", WS_OVERLAPPED | WS_VISIBLE, 0, 0, display.WidthPx,
                                  display.HeightPx, HWND(), 0));
        RecreateControl(Mode());
    }

    void TearDown() override {
        DestroyControl();
        Form.DestroyWindow();
        platform::PumpMessages();
        AfxFreeTemporaryWindows();
        SetMessageBoxPresenter({});
        platform::ClearDrives();
        platform::SetDisplaySettings({});
        platform::SetClock(nullptr);
        std::error_code ignored;
        if (!TempDir.empty()) std::filesystem::remove_all(TempDir, ignored);
    }

    // A new control in mode, replacing the current one; events are recorded again.
    void RecreateControl(ControlMode mode, bool createWindow = true) {
        DestroyControl();
        Site.UserMode = mode == ControlMode::User ? TRUE : FALSE;
        Ctrl = std::make_unique<CTesselCtrl>();
        Ctrl->SetClientSite(&Site);
        Ctrl->InitNew();
        Ctrl->AdviseEvents([this](DISPID id, const std::string& name, const std::vector<Variant>& args) {
            Events.push_back(FiredEvent{id, name, args});
        });
        if (createWindow) {
            ASSERT_TRUE(Ctrl->CreateControlWindow(Form.m_hWnd, ControlRect()));
        }
        Pump();
    }

    void DestroyControl() {
        Ctrl.reset();
        Events.clear();
        platform::PumpMessages();
    }

    static void Pump() { platform::PumpMessages(); }
    void Advance(std::uint32_t ms) { platform::AdvanceTime(ms); }

    // ---- Fixture files ----------------------------------------------------
    // The path of name inside the temporary folder.
    std::string PathOf(const std::string& name) const { return TempDir + "/" + name; }
    void WriteBytes(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
        std::filesystem::create_directories(std::filesystem::path(PathOf(name)).parent_path());
        std::ofstream out(PathOf(name), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        ASSERT_TRUE(out.good()) << name;
    }
    void WriteBmp(const std::string& name, const tessel::test::DibSpec& spec) const {
        WriteBytes(name, tessel::test::BmpFile(spec));
    }
    // A 24-bit picture of one colour (0x00RRGGBB).
    static tessel::test::DibSpec Solid(int widthPx, int heightPx, std::uint32_t rgb = 0x336699) {
        tessel::test::DibSpec spec;
        spec.WidthPx = widthPx;
        spec.HeightPx = heightPx;
        spec.BitCount = 24;
        spec.Pixels.assign(std::size_t(widthPx) * std::size_t(heightPx), rgb);
        return spec;
    }
    // A strip of frames stacked top-down, frame k filled with colours[k] (0x00RRGGBB).
    static tessel::test::DibSpec Strip(int widthPx, int frameHeightPx, const std::vector<std::uint32_t>& colors) {
        tessel::test::DibSpec spec = Solid(widthPx, frameHeightPx * int(colors.size()));
        for (std::size_t k = 0; k < colors.size(); ++k)
            for (int y = 0; y < frameHeightPx; ++y)
                for (int x = 0; x < widthPx; ++x)
                    spec.Pixels[(k * std::size_t(frameHeightPx) + std::size_t(y)) * std::size_t(widthPx) +
                                std::size_t(x)] = colors[k];
        return spec;
    }

    // The size of a bitmap handle, (0, 0) for none.
    static SIZE BitmapSize(HBITMAP bitmap) {
        BITMAP info{};
        if (!bitmap || GetObject(bitmap, sizeof info, &info) == 0) return {};
        return SIZE{info.bmWidth, info.bmHeight};
    }

    // The names of the events fired so far, in order.
    std::vector<std::string> EventNames() const {
        std::vector<std::string> names;
        for (const FiredEvent& e : Events) names.push_back(e.Name);
        return names;
    }

    platform::VirtualClock Clock;
    CControlSite Site;
    CWnd Form;
    std::unique_ptr<CTesselCtrl> Ctrl;
    std::vector<std::string> Messages;
    std::vector<FiredEvent> Events;
    std::string TempDir;
};
