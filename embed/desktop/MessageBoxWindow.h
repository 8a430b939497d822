// Message boxes and dialogs on the desktop: real modal windows that a person
// closes with their OK button, while the modal loop goes on delivering the
// messages, paints and timer ticks of every other window.
#pragma once

#include <string>

#include "platform/framework/Dialog.h"
#include "platform/framework/MessageBox.h"

namespace embed::desktop {

// The caption of the desktop's message boxes.
inline constexpr const char* MessageBoxCaption = "Tessel";

// The box as a dialog: the text (UTF-8) in lines, wrapped to a readable width,
// above a default OK button, centred on the screen.
DialogTemplate MessageBoxTemplate(const std::string& textUtf8);

// The message-box presenter: shows the box as a real window and returns once
// it was closed (its OK button, or the run ending), closing the request with
// IDOK.
void PresentMessageBox(MessageBoxRequest& box);

// The dialog presenter: the dialog is already shown; it is left to the person,
// and the framework's modal loop runs until its OK button ends it.
void PresentDialog(CDialog& dialog);

}  // namespace embed::desktop
