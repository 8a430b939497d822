// The control's one error report: the first usage error since construction or
// the last reset is shown in a modal box, every later one is silent.
#include "control/TesselCtrl.h"
#include "platform/framework/MessageBox.h"

void CTesselCtrl::ReportError(const std::string& message) {
    if (ErrorShown) return;
    // The latch closes before the box opens, so an error raised while the box
    // is open (the host's loop runs meanwhile) shows nothing.
    ErrorShown = TRUE;
    AfxMessageBox(message.c_str(), 0, 0);
}
