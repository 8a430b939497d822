// The toolbar that the widget's tests show, built the same way on a
// TesselWidget's control and on a headless host's, with art drawn here.
#pragma once

#include <tessel/tessel.hpp>

#include <string>
#include <vector>

namespace tessel::test {

// The toolbar's size and its buttons' places (control coordinates).
constexpr int ToolbarWidthPx = 160;
constexpr int ToolbarHeightPx = 40;
struct ButtonPlace {
    const char* Name;
    int X, Y, WidthPx, HeightPx;
    int CentreX() const { return X + WidthPx / 2; }
    int CentreY() const { return Y + HeightPx / 2; }
};
// A: three looks, with a tooltip; B: a toggle; C: three looks with a label
// and a tooltip.
constexpr ButtonPlace ButtonA{"A", 4, 4, 32, 32};
constexpr ButtonPlace ButtonB{"B", 44, 4, 32, 32};
constexpr ButtonPlace ButtonC{"C", 84, 4, 32, 32};
inline const char* TooltipOfA = "Alpha tip";
inline const char* TooltipOfC = "Go further";

// Draws the strips into dir (which exists): each frame a pattern of its own
// over x and y, so that a pixel out of place shows.
void WriteToolbarArt(const std::string& dir);
// Defines and opens the toolbar on control, its bitmaps in dir.
void BuildToolbar(tessel::Control& control, const std::string& dir);

// Every event of the control, as "Name(arg, arg)", in order.
class EventLog {
public:
    void Attach(tessel::Control& control);
    std::vector<std::string> Lines;
};

}  // namespace tessel::test
