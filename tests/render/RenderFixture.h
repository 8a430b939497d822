// A live control for the painting tests: a virtual clock, the default display,
// a host window covering the screen (the form) and a CTesselCtrl whose window is
// its child. Buttons are set up as records and slots directly, with strips drawn
// here: frame k of a strip is FrameColor(k) with a marker column, and the mask
// frame is black on the left half and white on the right.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "control/TesselCtrl.h"
#include "model/ButtonType.h"
#include "model/TextFields.h"
#include "platform/framework/MessageBox.h"
#include "platform/gdi/Surface.h"
#include "platform/window/MessageLoop.h"
#include "render/Blit.h"
#include "support/DibWriter.h"

namespace render_test {

constexpr COLORREF BackColor = RGB(0x30, 0x60, 0x90);
constexpr COLORREF Highlight = RGB(0xFF, 0xFF, 0x00);
constexpr COLORREF Shadow = RGB(0xFF, 0x00, 0xFF);
constexpr COLORREF Marker = RGB(0x01, 0x02, 0x03);
// Column of every frame painted in the marker colour, to see the pressed offset.
constexpr int MarkerColumn = 2;

constexpr COLORREF FrameColor(int k) { return RGB(0x40 + 0x10 * k, 0xC0, 0x20 + 0x08 * k); }

inline void FillRect(HBITMAP bitmap, RECT rect, COLORREF color) {
    const HDC dc = CreateCompatibleDC(nullptr);
    const HGDIOBJ previous = SelectObject(dc, bitmap);
    const HBRUSH brush = CreateSolidBrush(color);
    ::FillRect(dc, &rect, brush);
    DeleteObject(brush);
    SelectObject(dc, previous);
    DeleteDC(dc);
}

// A bitmap of the display's format filled with a colour.
inline HBITMAP SolidDisplayBitmap(COLORREF color, int widthPx, int heightPx) {
    const HDC dc = CreateCompatibleDC(nullptr);
    const HBITMAP bitmap = render::SolidBitmap(dc, color, widthPx, heightPx);
    DeleteDC(dc);
    return bitmap;
}

// A strip of frameCount frames of w x h. When masked, the frame at maskIndex is
// the mask: black on its left half (the image shows), white on its right half.
inline HBITMAP MakeStrip(int w, int h, int frameCount, int maskIndex) {
    const HBITMAP strip = SolidDisplayBitmap(0, w, h * frameCount);
    for (int k = 0; k < frameCount; ++k) {
        const RECT frame{0, k * h, w, k * h + h};
        if (k == maskIndex) {
            FillRect(strip, frame, RGB(0, 0, 0));
            FillRect(strip, RECT{w / 2, k * h, w, k * h + h}, RGB(255, 255, 255));
        } else {
            FillRect(strip, frame, FrameColor(k));
            FillRect(strip, RECT{MarkerColumn, k * h, MarkerColumn + 1, k * h + h}, Marker);
        }
    }
    return strip;
}

// The same strip as art with alpha (a 32-bit DIB with a V5 header): each look's
// pixels in FrameColor(k) at alphas from 0 to 255 across the frame, the mask
// frame opaque.
inline HBITMAP MakeAlphaStrip(int w, int h, int frameCount, int maskIndex) {
    tessel::test::DibSpec spec;
    spec.WidthPx = w;
    spec.HeightPx = h * frameCount;
    spec.BitCount = 32;
    spec.Header = tessel::test::DibHeaderKind::V5;
    spec.Compression = tessel::test::DibCompression::Bitfields;
    spec.AlphaMask = 0xFF000000;
    for (int k = 0; k < frameCount; ++k)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                if (k == maskIndex) {
                    spec.Pixels.push_back(x < w / 2 ? 0xFF000000 : 0xFFFFFFFF);
                    continue;
                }
                const COLORREF c = x == MarkerColumn ? Marker : FrameColor(k);
                const std::uint32_t alpha = std::uint32_t((x * 255) / std::max(1, w - 1) + y * 17) % 256;
                spec.Pixels.push_back(alpha << 24 | std::uint32_t(GetRValue(c)) << 16 |
                                      std::uint32_t(GetGValue(c)) << 8 | GetBValue(c));
            }
    const std::vector<std::uint8_t> dib = tessel::test::PackedDib(spec);
    return CreateDIBitmapFromPacked(nullptr, dib.data(), dib.size());
}

class RenderFixture : public ::testing::Test {
protected:
    static constexpr int ControlX = 20;
    static constexpr int ControlY = 30;

    // The screen's depth for the test; 8 makes it a palette display.
    virtual int DisplayBits() const { return 32; }

    void SetUp() override {
        platform::DisplaySettings display;
        display.BitsPerPixel = DisplayBits();
        platform::SetDisplaySettings(display);
        platform::SetClock(&Clock);
        SetMessageBoxPresenter([](MessageBoxRequest& box) { box.Close(IDOK); });
        AfxClearMessageBoxTexts();
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = DefWindowProcA;
        windowClass.lpszClassName = "RenderTestForm";
        RegisterClassA(&windowClass);
        Form = CreateWindowExA(0, "RenderTestForm", "form", WS_POPUP | WS_VISIBLE, 0, 0, 1024, 768, nullptr,
                               nullptr, nullptr, nullptr);
        ASSERT_TRUE(bool(Form));
    }

    void TearDown() override {
        Control.reset();
        if (Form) DestroyWindow(Form);
        platform::PumpMessages();
        SetMessageBoxPresenter({});
        platform::SetClock(nullptr);
        platform::SetDisplaySettings(platform::DisplaySettings{});
    }

    // Makes the control at (ControlX, ControlY) of the form, in run or design mode.
    void MakeControl(int widthPx, int heightPx, BOOL userMode = TRUE) {
        Site.UserMode = userMode;
        Control = std::make_unique<CTesselCtrl>();
        Control->SetClientSite(&Site);
        Control->InitNew();
        Control->SetBackColor(BackColor);
        Control->BorderHighlightColor = LONG(Highlight);
        Control->BorderShadowColor = LONG(Shadow);
        ASSERT_TRUE(Control->CreateControlWindow(Form, RECT{ControlX, ControlY, ControlX + widthPx, ControlY + heightPx}));
        Pump();
    }

    // Defines button `slot` of a form as a record with a strip of its type's frames,
    // and copies it into the slot as opening the form would.
    SymbolRecord* AddSlot(int slot, int code, int x, int y, int w, int h, int state = ButtonStateNormal,
                          const std::string& name = "") {
        const std::string key = "button_1_" + std::to_string(slot);
        SymbolRecord* record = Control->AddRecord(key);
        if (record->Bitmap) DeleteObject(record->Bitmap);
        record->Bitmap = nullptr;
        const std::string userName = name.empty() ? "B" + std::to_string(slot) : name;
        record->Name = userName;
        NameEntry* entry = Control->AddName(LowerCase(userName));
        if (entry != nullptr) entry->Record = record;
        const int frames = FrameCount(code);
        const int base = BaseType(code);
        const bool masked = base >= 4 && base <= 10;
        if (frames > 0) record->Bitmap = MakeStrip(w, h, frames, masked ? BaseFrameCount(code) - 1 : -1);
        record->Type = code;
        record->X = x;
        record->Y = y;
        record->Width = w;
        record->Height = h;
        record->FramesAcross = 1;
        record->FramesDown = frames;
        record->State = state;
        auto& s = Control->OpenFormSlots;
        const auto i = std::size_t(slot);
        s.Key[i] = key;
        s.Type[i] = code;
        s.X[i] = x;
        s.Y[i] = y;
        s.Width[i] = w;
        s.Height[i] = h;
        s.FramesAcross[i] = 1;
        s.FramesDown[i] = frames;
        s.State[i] = state;
        s.LabelText[i] = "";
        s.DrawnVisual[i] = 0;
        if (Control->SlotCount < slot) Control->SlotCount = slot;
        return record;
    }

    void Pump() { platform::PumpMessages(); }
    void FullPaint() {
        Control->Repaint();
        Pump();
    }

    // The screen pixel at a point of the control's client area.
    static COLORREF At(int x, int y) { return platform::ScreenPixel(ControlX + x, ControlY + y); }
    COLORREF BackgroundAt(int x, int y) {
        const HDC dc = GetDC(Control->m_hWnd);
        const COLORREF color = render::ReadPixel(dc, Control->ComposedBackground, x, y);
        ReleaseDC(Control->m_hWnd, dc);
        return color;
    }
    static const std::vector<std::string>& Messages() { return AfxMessageBoxTexts(); }

    platform::VirtualClock Clock;
    CControlSite Site;
    HWND Form;
    std::unique_ptr<CTesselCtrl> Control;
};

}  // namespace render_test
