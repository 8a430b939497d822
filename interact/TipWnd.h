// The tooltip window: a disabled pop-up that draws one line of text on a pale
// yellow ground with a one-pixel frame, placed by the control below or above the
// button it belongs to.
#pragma once

#include <string>

#include "platform/framework/GdiObjects.h"
#include "platform/framework/Wnd.h"

class CTipWnd : public CWnd {
public:
    CTipWnd() = default;
    ~CTipWnd() override;

    // Set by the control before each display; the window does not own the font.
    std::string Text;
    CFont* Font = nullptr;

protected:
    void OnPaint() override;
};
