// The desktop host's side of the desktop (embed/desktop/DesktopHost.h): its
// form and the controls on it, as the desktop asks for them, and what the
// person does to the form's real window.
#pragma once

#include "embed/desktop/DesktopHost.h"
#include "tessel/tessel.hpp"

namespace embed {

class DesktopForm : public desktop::DesktopSite {
public:
    explicit DesktopForm(tessel::Host::Impl& host) : Host(host) {}

    desktop::FormState Form() override;
    std::vector<desktop::FormControl> Controls() override;
    void MoveForm(const tessel::Rect& place) override;
    void CloseForm() override;
    void Quit() override;
    bool QuitRequested() override;
    std::uint64_t NowMs() override;

private:
    tessel::Host::Impl& Host;
};

}  // namespace embed
