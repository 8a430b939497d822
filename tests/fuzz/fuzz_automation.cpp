// The automation surface as a sequence of calls. Each input is read as
// commands: which member (from the control's own dispatch table), its arguments
// (texts from a small vocabulary or the input itself, numbers), and where the
// call is made: from the script, from inside the next event handler, or from
// inside the next message box. Resets and the destruction of the control (its
// window at once, the object once the outermost call returned, as a container
// does it) are commands too. Run under ASan and UBSan, a record used after a
// reset or a redefinition shows at once.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "FuzzControl.h"
#include "InputReader.h"

namespace {

// The input, with texts from a small vocabulary or raw from the input.
class Reader : public fuzz::InputReader {
public:
    using InputReader::InputReader;
    std::string Text() {
        static const char* const Words[] = {"Main", "Other", "A", "b", "", " A ", "2,a.bmp,1,1", "3,a.bmp,20,1",
                                            "0,,5,5,30,20", "102,pic,1,1,10,10", "A;b", "a.bmp", "b.res",
                                            "Main;Other", "1,1,1", "7,a.bmp,40,1"};
        const std::uint8_t pick = Byte();
        if (pick < 200) return Words[pick % (sizeof Words / sizeof *Words)];
        // Up to 16 raw bytes, NUL included.
        std::string raw;
        for (std::size_t n = pick % 17; n > 0 && !Done(); --n) raw += char(Byte());
        return raw;
    }
};

enum class Place { Script, Event, Box };

struct Command {
    int Kind = 0;  // 0 member call, 1 reset, 2 destroy, 3 pump, 4 mouse
    std::size_t Member = 0;
    WORD Flags = DISPATCH_METHOD;
    std::vector<Variant> Args;
    int X = 0, Y = 0;
};

struct Run {
    fuzz::Harness& H;
    std::unique_ptr<CTesselCtrl> Ctrl;
    std::vector<Command> ForEvents, ForBoxes;
    bool DeleteLater = false;
    int Depth = 0;
    int Budget = 200;

    void Do(const Command& c) {
        if (!Ctrl || --Budget < 0) return;
        ++Depth;
        switch (c.Kind) {
            case 0: {
                const auto& entries = Ctrl->GetDispatchMap()->Entries();
                if (!entries.empty()) {
                    const DispEntry& e = entries[c.Member % entries.size()];
                    // Modal things of the control's own stay out: they wait for a person.
                    if (e.Name != "AboutBox") {
                        std::vector<Variant> args = c.Args;
                        if (e.Kind == DispKind::Method) args.resize(e.Params.size(), Variant::String("A"));
                        else if (c.Flags == DISPATCH_PROPERTYPUT) args.resize(1, Variant::String(""));
                        else args.clear();
                        Variant result;
                        DispError error;
                        Ctrl->Invoke(e.Id, e.Kind == DispKind::Method ? WORD(DISPATCH_METHOD) : c.Flags, args,
                                     &result, &error);
                    }
                }
                break;
            }
            case 1: Ctrl->ResetControl(); break;
            case 2:
                if (Ctrl->m_hWnd) Ctrl->DestroyWindow();
                DeleteLater = true;
                break;
            case 3: platform::PumpMessages(); break;
            case 4:
                if (Ctrl->m_hWnd) {
                    const UINT messages[] = {WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_RBUTTONUP};
                    platform::InjectMouse(messages[std::size_t(c.Y) % 4], POINT{c.X % 320, c.Y % 200}, 0);
                    platform::PumpMessages();
                }
                break;
        }
        --Depth;
        if (Depth == 0 && DeleteLater) {
            Ctrl.reset();
            DeleteLater = false;
        }
    }

    void Nested(std::vector<Command>& queue) {
        if (queue.empty() || Depth > 6) return;
        const Command c = queue.front();
        queue.erase(queue.begin());
        Do(c);
    }
};

Command ReadCommand(Reader& in) {
    Command c;
    const std::uint8_t kind = in.Byte();
    c.Kind = kind < 200 ? 0 : int(1 + (kind - 200) % 4);
    c.Member = in.Byte();
    c.Flags = (in.Byte() & 1) ? WORD(DISPATCH_PROPERTYPUT) : WORD(DISPATCH_PROPERTYGET);
    c.X = in.Byte();
    c.Y = in.Byte();
    const int argc = in.Byte() % 4;
    for (int i = 0; i < argc; ++i) {
        const std::uint8_t type = in.Byte();
        if (type % 3 == 0) c.Args.push_back(Variant::I4(LONG(std::int8_t(in.Byte())) * (type & 0x80 ? 1000 : 1)));
        else c.Args.push_back(Variant::String(in.Text()));
    }
    return c;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Harness& h = fuzz::Instance();
    h.Reset();
    const fuzz::EndOfInput end;
    // The harness's own control is left alone; each input gets a fresh one, so
    // destruction can be fuzzed too.
    Run run{h, std::make_unique<CTesselCtrl>(), {}, {}};
    run.Ctrl->SetClientSite(&h.Site);
    run.Ctrl->InitNew();
    run.Ctrl->CreateControlWindow(h.Form.m_hWnd, RECT{0, 0, 320, 200});
    run.Ctrl->BitmapPath = h.Folder;
    static const bool files = [&] {
        // A strip, a bundle that holds it, and a file that is no bitmap.
        static const std::uint8_t junk[] = {'B', 'M', 1, 2, 3};
        h.WriteFile("junk.bmp", junk, sizeof junk);
        return true;
    }();
    (void)files;
    run.Ctrl->AdviseEvents([&run](DISPID, const std::string&, const std::vector<Variant>&) { run.Nested(run.ForEvents); });
    SetMessageBoxPresenter([&run](MessageBoxRequest& box) {
        run.Nested(run.ForBoxes);
        box.Close(IDOK);
    });

    Reader in(data, size);
    std::vector<Command> script;
    while (!in.Done() && script.size() + run.ForEvents.size() + run.ForBoxes.size() < 64) {
        const std::uint8_t place = in.Byte() % 3;
        Command c = ReadCommand(in);
        if (place == 0) script.push_back(std::move(c));
        else if (place == 1) run.ForEvents.push_back(std::move(c));
        else run.ForBoxes.push_back(std::move(c));
    }
    for (const Command& c : script) run.Do(c);
    run.Ctrl.reset();
    SetMessageBoxPresenter([](MessageBoxRequest& box) { box.Close(IDOK); });
    platform::PumpMessages();
    return 0;
}
