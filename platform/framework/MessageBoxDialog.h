// The message box as a dialog of the framework's own (Dialog.h), for hosts
// that show Tessel's boxes to a person: the text in lines, wrapped to a
// readable width, above a default OK button, centred on the screen, under the
// caption "Tessel".
#pragma once

#include <string>

#include "platform/framework/Dialog.h"
#include "platform/framework/MessageBox.h"

// The caption of the message boxes shown as dialogs.
inline constexpr const char* MessageBoxCaption = "Tessel";

// The box as a dialog template; the text is UTF-8.
DialogTemplate MessageBoxTemplate(const std::string& textUtf8);

// Shows the box as a modal dialog (DoModal, through the dialog presenter) and
// returns once it was closed, by its OK button or because nothing is left to
// wait for; the request is closed with IDOK either way.
void ShowMessageBoxDialog(MessageBoxRequest& box);
