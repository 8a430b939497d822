#include "platform/framework/MessageBox.h"

#include <cstdio>
#include <memory>

#include "platform/framework/Text.h"
#include "platform/window/MessageLoop.h"
#include "platform/framework/Log.h"

namespace {

MessageBoxPresenter& Presenter() {
    static MessageBoxPresenter presenter;
    return presenter;
}

std::vector<std::string>& Texts() {
    static std::vector<std::string> texts;
    return texts;
}
std::size_t TextBytes = 0;

// Keeps the text, then drops the oldest until the bounds hold again.
void Keep(const std::string& text) {
    std::vector<std::string>& texts = Texts();
    texts.push_back(text);
    TextBytes += text.size();
    std::size_t drop = 0;
    while (texts.size() - drop > 1 &&
           (texts.size() - drop > MessageBoxTextsKept || TextBytes > MessageBoxTextBytesKept))
        TextBytes -= texts[drop++].size();
    texts.erase(texts.begin(), texts.begin() + std::ptrdiff_t(drop));
}

int OpenBoxes = 0;

}  // namespace

void SetMessageBoxPresenter(MessageBoxPresenter presenter) { Presenter() = std::move(presenter); }

void DefaultMessageBoxPresenter(MessageBoxRequest& box) {
    platform::Log(platform::LogLevel::Info, "message box: " + box.Text);
    box.Close(IDOK);
}

int AfxMessageBox(LPCSTR text, UINT type, UINT) {
    struct State {
        bool Closed = false;
        int Result = IDOK;
    };
    auto state = std::make_shared<State>();
    MessageBoxRequest box;
    box.Text = AnsiToUtf8(text != nullptr ? text : "");
    box.Type = type;
    box.Close = [state](int result) {
        if (state->Closed) return;
        state->Closed = true;
        state->Result = result;
    };
    Keep(box.Text);

    ++OpenBoxes;
    // The presenter is copied: it may replace itself while the box is open.
    MessageBoxPresenter presenter = Presenter() ? Presenter() : MessageBoxPresenter(&DefaultMessageBoxPresenter);
    presenter(box);
    if (!state->Closed) {
        // The box stays open: messages, timers and paints go on being delivered
        // until the presenter closes it. A loop that finds nothing left to wait
        // for (a virtual clock with nothing pending) ends the box as the user
        // would, with its first button.
        platform::RunModalLoop([state] { return state->Closed; });
        if (!state->Closed) box.Close(IDOK);
    }
    --OpenBoxes;
    return state->Result;
}

const std::vector<std::string>& AfxMessageBoxTexts() { return Texts(); }
void AfxClearMessageBoxTexts() {
    // Swapped out, so that the memory goes too.
    std::vector<std::string>().swap(Texts());
    TextBytes = 0;
}
int AfxOpenMessageBoxCount() { return OpenBoxes; }
