// The toolbar the GTK widget's tests show: two plain buttons with tooltips,
// built the same way on the widget's control and on a headless host's, and
// the events it fires, recorded by name and button.
#pragma once

#include <tessel/tessel.h>

#include <string>
#include <vector>

namespace gtk_test {

constexpr int ToolbarWidthPx = 84;
constexpr int ToolbarHeightPx = 40;
// The centres of the two buttons (36 x 30 at (4, 5) and (44, 5)).
constexpr int OpenX = 22, OpenY = 20;
constexpr int FitX = 62, FitY = 20;

// Sets the toolbar up on control; false when a call failed.
bool BuildToolbar(tessel_control* control, const std::string& artDir);

// A call that fails (a tooltip for a button there is not), which raises the
// control's message box: the first since the toolbar was built.
int FailingCall(tessel_control* control);

// Appends "ButtonDown Open" and the like for each of the seven events, with
// the Flags where the event has them ("ButtonMouseMove Open 2": the right
// button held).
void RecordEvents(tessel_control* control, std::vector<std::string>* events);

}  // namespace gtk_test
