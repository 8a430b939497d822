// Message boxes: modal, through a presenter the host supplies. AfxMessageBox
// records the text (host.messages() reads the list), hands the box to the
// presenter and returns once the box is closed. The presenter may close it at
// once or later; until it is closed the framework runs a modal loop that
// delivers messages, timers and paints, and the presenter (like any message
// handler) may make automation calls while the box is open.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "platform/windef.h"

constexpr UINT MB_OK = 0x00000000;
constexpr UINT MB_OKCANCEL = 0x00000001;
constexpr UINT MB_ICONEXCLAMATION = 0x00000030;
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;

// One open box: its text (UTF-8), style, and the way to close it.
struct MessageBoxRequest {
    std::string Text;
    UINT Type = MB_OK;
    // Closes the box with a button id; later calls are ignored.
    std::function<void(int result)> Close;
};

using MessageBoxPresenter = std::function<void(MessageBoxRequest& box)>;

// An empty presenter restores the default one.
void SetMessageBoxPresenter(MessageBoxPresenter presenter);
// The headless presenter: prints "message box: TEXT" to standard error and
// closes the box with IDOK.
void DefaultMessageBoxPresenter(MessageBoxRequest& box);

// text is Windows-1252, as the control holds it. Returns the id of the button
// that closed the box (IDOK for an OK-only box).
int AfxMessageBox(LPCSTR text, UINT type = MB_OK, UINT helpId = 0);

// Texts of the boxes shown so far (UTF-8), oldest first. A host may live for
// hours and show a box each time a toolbar with missing art is made, so only
// the most recent are kept: at most MessageBoxTextsKept texts, and no more of
// them than fit in MessageBoxTextBytesKept bytes together (the newest is kept
// whatever its length). The oldest go first; a reader that reads the list
// more often than every thousand boxes sees every one.
constexpr std::size_t MessageBoxTextsKept = 1000;
constexpr std::size_t MessageBoxTextBytesKept = std::size_t(256) * 1024;
const std::vector<std::string>& AfxMessageBoxTexts();
void AfxClearMessageBoxTexts();
// True while a message box is open (nesting counts).
int AfxOpenMessageBoxCount();
