// One live control for a fuzz target: a form window, a control in user mode
// inside it, message boxes closed at once. Made on first use and kept for the
// whole run; each input resets the control's run-time state.
#pragma once

#include "LeakSuppressions.h"
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <cstdio>
#include <string>

#include "control/TesselCtrl.h"
#include "platform/framework/MessageBox.h"
#include "platform/window/MessageLoop.h"

namespace fuzz {

struct Harness {
    CControlSite Site;
    CWnd Form;
    CTesselCtrl Ctrl;
    std::string Folder;

    Harness() {
        SetMessageBoxPresenter([](MessageBoxRequest& box) { box.Close(IDOK); });
        Form.CreateEx(0, nullptr, "form", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 640, 480, HWND(), 0);
        Ctrl.SetClientSite(&Site);
        Ctrl.InitNew();
        Ctrl.CreateControlWindow(Form.m_hWnd, RECT{0, 0, 320, 200});
        char pattern[] = "/tmp/tessel-fuzz-XXXXXX";
        const char* made = ::mkdtemp(pattern);
        Folder = made ? made : "/tmp";
    }

    // Writes bytes to a file of the harness's folder and returns its path.
    std::string WriteFile(const std::string& name, const std::uint8_t* data, std::size_t size) const {
        const std::string path = Folder + "/" + name;
        if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
            if (size > 0) std::fwrite(data, 1, size, f);
            std::fclose(f);
        }
        return path;
    }

    // Starts an input from a clean control with the given resource name.
    void Reset() {
        Ctrl.ResetControl();
        Ctrl.BitmapResource.clear();
        Ctrl.BitmapPath.clear();
        Ctrl.hInstanceBitmapResource = 0;
        Ctrl.CustomColorPalette = FALSE;
    }
};

// Ends an input with nothing of it kept: the texts of the message boxes it
// showed go, so that libFuzzer's leak detection, which watches that an input
// frees what it allocates, stays on. Declare it right after Reset().
struct EndOfInput {
    EndOfInput() = default;
    EndOfInput(const EndOfInput&) = delete;
    EndOfInput& operator=(const EndOfInput&) = delete;
    ~EndOfInput() { AfxClearMessageBoxTexts(); }
};

inline Harness& Instance() {
    // Lives for the whole run; only its folder is removed at the end.
    static Harness* harness = [] {
        auto* made = new Harness;
        std::atexit([] { std::filesystem::remove_all(Instance().Folder); });
        return made;
    }();
    return *harness;
}

}  // namespace fuzz
