// The About box: dialog 1 of the module's resources, shown modally with no
// parent window until the user closes it with its OK button.
#include "control/ClassIds.h"
#include "control/TesselCtrl.h"
#include "platform/framework/Dialog.h"

void CTesselCtrl::AboutBox() {
    CDialog about(IDD_ABOUTBOX_TESSEL, nullptr);
    about.DoModal();
}
