// Surface hosts through the C interface, as a program that owns its window
// and loop drives them. Each input is the art of the toolbar (NAME.bmp and
// NAME@2x.bmp files, whatever their bytes) and a stream of commands: controls
// made and destroyed, members called by name with texts of raw bytes, pointer
// input at extreme coordinates and during a capture, placement, scale, keys
// and focus, frame and popup reads, and time on a virtual clock, so that
// tooltips show. Event and message-box callbacks run the next command of the
// stream from inside, or end the step. Everything the library hands out is
// read, so that ASan sees a pointer that outlives its data.
#include <tessel/tessel.h>

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "InputReader.h"
#include "KeepModule.h"
#include "platform/files/FolderListings.h"
#include "platform/framework/MessageBox.h"
#include "platform/window/MessageLoop.h"

namespace {

using Reader = fuzz::InputReader;

const char* const ArtNames[] = {"a.bmp", "a@2x.bmp", "b.bmp", "b@2x.bmp"};

// The control's members, and names it does not have.
const char* const Members[] = {
    "StartForm", "OpenForm", "AddButton", "EndForm", "SetButtonGroup", "SetButtonState", "SetButtonOn",
    "GetButtonOn", "GetButtonState", "RepaintLastButton", "SetButtonToolTip", "SetButtonTag", "GetButtonTag",
    "SetButtonLabel", "ResetControl", "SetButtonXY", "GetButtonX", "MoveControl", "GetButtonY", "DrawLine",
    "GetControlWidth", "GetControlHeight", "PressButton", "Repaint", "SetCustomBitmapHandle", "ChangeButtonBitmap",
    "SetCustomColorPaletteHandle", "SetCustomColorPalette", "CustomBitmap", "BitmapPath", "Wallpaper",
    "AutoButtonBorder", "ShowToolTip", "BitmapResource", "LabelAlignHorz", "LabelAlignVert", "LabelFontBold",
    "LabelFontItalic", "LabelFontName", "LabelFontSize", "LabelForeColor", "LabelMarginHorz", "LabelMarginVert",
    "LabelShadow", "LabelShadowColor", "CustomColorPalette", "BorderHighlightColor", "BorderShadowColor",
    "ToggleButtonBorder", "hInstanceBitmapResource", "ColorBits", "ForeColor", "BackColor", "BorderStyle",
    "Enabled", "startform", "NoSuchMember", ""};
const char* const Events[] = {"ButtonDown",      "ButtonUp",       "ButtonMouseMove", "ButtonPress",
                              "ButtonGotFocus",  "ButtonLostFocus", "ButtonPress2",   "NotAnEvent"};
const char* const Keys[] = {"Tab", "Shift+Tab", "Left", "Right", "Up", "Down", "Home", "End",
                            "Space", "Enter", "Escape", "tab", "F1", ""};
const char* const Words[] = {"Main", "Other", "A", "b", "", " A ", "2,a.bmp,1,1", "3,a.bmp,20,1", "6,b.bmp,40,2",
                             "102,b.bmp,1,30", "5,a.bmp,60,1", "0,,5,5,30,20", "A;b", "a.bmp", "b.bmp", "Main;Other",
                             "Play,1,1,2,2,1,12,1,0,255,0,0,1,0,0,0", "Tip", "1"};

struct World;
int OnEvent(void* user, const char* event, const tessel_value* args, int nargs);
int OnBox(void* user, const char* text, int* answered);

struct World {
    tessel_host* Host = nullptr;
    tessel_control* Keeper = nullptr;
    platform::VirtualClock Clock;
    std::string Folder;
    std::vector<tessel_control*> Handles;
    std::vector<tessel_picture*> Pictures;
    std::vector<std::uint32_t> Bitmaps;
    std::optional<std::string> Art[4];  // what each art file holds now
    Reader* In = nullptr;
    int Depth = 0;
    int Budget = 0;
    volatile std::uint32_t Sink = 0;  // what was read, so that reads are not optimised away

    tessel_control* Pick() {
        const std::uint8_t b = In->Byte();
        if (Handles.empty() || b == 255) return nullptr;  // a null handle now and then
        return Handles[b % Handles.size()];
    }
    int Coordinate() {
        static const int Extremes[] = {-2147483647 - 1, 2147483647, -32768, 32767, -32769, 32768, 1 << 20, -1};
        const std::uint8_t b = In->Byte();
        return b < 224 ? int(b) - 16 : Extremes[b % 8];
    }
    std::string Text() {
        const std::uint8_t pick = In->Byte();
        if (pick < 160) return Words[pick % (sizeof Words / sizeof *Words)];
        if (pick < 176) return Folder;
        return In->Bytes(pick % 24);  // raw bytes, NULs and broken UTF-8 included
    }
    tessel_value Value(std::string* keep) {
        switch (In->Byte() % 6) {
            case 0: return tessel_integer(std::int16_t(In->Word()));
            case 1: return tessel_integer(std::int32_t(In->Word() | std::uint32_t(In->Word()) << 16));
            case 2: return tessel_boolean(In->Byte() & 1);
            case 3: return tessel_real(double(std::int16_t(In->Word())) / 3);
            case 4: return Pictures.empty() ? tessel_empty() : tessel_picture_value(Pictures[In->Byte() % Pictures.size()]);
            default: *keep = Text(); {
                tessel_value v = tessel_string(nullptr);
                v.string = keep->data();
                v.length = keep->size();
                return v;
            }
        }
    }
    void Touch(const tessel_frame& f) {
        // The corners of the frame and of each damaged rectangle.
        if (f.pixels == nullptr || f.width <= 0 || f.height <= 0) return;
        auto at = [&](int x, int y) {
            Sink = Sink + f.pixels[std::size_t(y) * std::size_t(f.stride / 4) + std::size_t(x)];
        };
        at(0, 0);
        at(f.width - 1, f.height - 1);
        for (int i = 0; i < f.damage_count; ++i) {
            const tessel_rect& r = f.damage[i];
            if (r.width <= 0 || r.height <= 0) continue;
            at(r.x, r.y);
            at(r.x + r.width - 1, r.y + r.height - 1);
        }
    }
    void Result(const tessel_value& v) {
        if (v.kind == TESSEL_STRING && v.string != nullptr) Sink = Sink + std::uint32_t(std::strlen(v.string));
    }

    void Command();
};

void World::Command() {
    if (In->Done() || --Budget < 0) return;
    ++Depth;
    tessel_value result{};
    switch (In->Byte() % 24) {
        case 0: {  // a control
            tessel_control_options o = TESSEL_CONTROL_OPTIONS_INIT;
            o.width = In->Byte() == 0 ? -1 : int(In->Byte()) * 2;
            o.height = In->Byte() == 0 ? -1 : int(In->Byte());
            o.user_mode = (In->Byte() & 7) != 0;
            tessel_control* c = nullptr;
            if (Handles.size() < 4 && tessel_control_create(Host, &o, &c) == TESSEL_OK) {
                Handles.push_back(c);
                const tessel_value path = tessel_string(Folder.c_str());
                tessel_set(c, "BitmapPath", &path);
            } else if (c != nullptr) {
                tessel_control_free(c);
            }
            break;
        }
        case 1: tessel_control_destroy(Pick()); break;
        case 2:
            // A handle freed alive would leave its control on for good; the
            // input's controls are all destroyed by its end.
            if (!Handles.empty()) {
                const std::size_t i = In->Byte() % Handles.size();
                tessel_control_destroy(Handles[i]);
                tessel_control_free(Handles[i]);
                Handles.erase(Handles.begin() + std::ptrdiff_t(i));
            }
            break;
        case 3:
        case 4:
        case 5: {  // a member by name, with its arguments
            tessel_control* c = Pick();
            const std::uint8_t m = In->Byte();
            const std::string name = m < 240 ? Members[m % (sizeof Members / sizeof *Members)] : In->Bytes(m % 12);
            const int argc = In->Byte() % 5;
            std::string keep[4];
            tessel_value args[4];
            for (int i = 0; i < argc; ++i) args[i] = Value(&keep[i]);
            const std::uint8_t op = In->Byte() % 3;
            if (op == 0) tessel_call(c, name.c_str(), args, argc, &result);
            else if (op == 1) tessel_get(c, name.c_str(), &result);
            else tessel_set(c, name.c_str(), argc > 0 ? &args[0] : nullptr);
            Result(result);
            break;
        }
        case 6: tessel_surface_move(Pick(), Coordinate(), Coordinate()); break;
        case 7: {
            tessel_control* c = Pick();
            const int x = Coordinate(), y = Coordinate();
            const std::uint8_t b = In->Byte();
            const int button = b % 4 == 3 ? int(b) : b % 4;
            if (b & 0x80) tessel_surface_up(c, x, y, button);
            else tessel_surface_down(c, x, y, button);
            break;
        }
        case 8: tessel_surface_leave(Pick()); break;
        case 9: tessel_surface_modifiers(Pick(), In->Byte() & 1, In->Byte() & 1); break;
        case 10: tessel_surface_place(Pick(), Coordinate(), Coordinate(), Coordinate(), Coordinate()); break;
        case 11: tessel_surface_set_scale(Pick(), In->Byte() % 6); break;
        case 12: {
            int used = 0;
            tessel_surface_key(Pick(), Keys[In->Byte() % (sizeof Keys / sizeof *Keys)], &used);
            break;
        }
        case 13: tessel_surface_focus_out(Pick()); break;
        case 14: {
            tessel_frame f{};
            if (tessel_surface_read(Pick(), &f) == TESSEL_OK) Touch(f);
            break;
        }
        case 15: {
            tessel_control* c = Pick();
            tessel_popup p{};
            tessel_surface_popup(c, &p);
            tessel_frame f{};
            if (tessel_surface_read_popup(c, &f) == TESSEL_OK) Touch(f);
            break;
        }
        case 16: {  // time passes
            Clock.Set(Clock.NowMs() + std::uint64_t(In->Byte()) * 20);
            int pending = 0;
            std::uint64_t due = 0;
            tessel_next_timer(Host, &pending, &due);
            tessel_run_timers(Host);
            break;
        }
        case 17:
            tessel_on(Pick(), Events[In->Byte() % (sizeof Events / sizeof *Events)], (In->Byte() & 3) ? OnEvent : nullptr,
                      this);
            break;
        case 18: tessel_on_message_box(Host, (In->Byte() & 3) ? OnBox : nullptr, this); break;
        case 19: {
            const tessel_button* buttons = nullptr;
            int count = 0;
            if (tessel_buttons(Pick(), &buttons, &count) == TESSEL_OK)
                for (int i = 0; i < count; ++i)
                    Sink = Sink + std::uint32_t(std::strlen(buttons[i].name) + std::strlen(buttons[i].label) +
                                                std::strlen(buttons[i].tooltip));
            break;
        }
        case 20: {
            tessel_key(Host, Keys[In->Byte() % (sizeof Keys / sizeof *Keys)]);
            int serial = 0, ring = 0;
            const char* button = nullptr;
            if (tessel_focus(Host, &serial, &button, &ring) == TESSEL_OK && button != nullptr)
                Sink = Sink + std::uint32_t(std::strlen(button));
            break;
        }
        case 21: {  // the art as a picture or a bitmap handle
            const std::string path = Folder + "/" + ArtNames[In->Byte() % 4];
            if (In->Byte() & 1) {
                tessel_picture* p = nullptr;
                if (Pictures.size() < 4 && tessel_load_picture(Host, path.c_str(), &p) == TESSEL_OK) Pictures.push_back(p);
            } else {
                std::uint32_t handle = 0;
                if (tessel_load_bitmap(Host, path.c_str(), &handle) == TESSEL_OK) {
                    const tessel_value h = tessel_integer(handle);
                    tessel_call(Pick(), "SetCustomBitmapHandle", &h, 1, nullptr);
                    // Deleted now, or at the input's end.
                    if (In->Byte() & 1) tessel_delete_object(Host, handle);
                    else Bitmaps.push_back(handle);
                }
            }
            break;
        }
        case 22: {
            int count = 0;
            tessel_message_count(Host, &count);
            const char* text = nullptr;
            if (count > 0 && tessel_message(Host, count - 1, &text) == TESSEL_OK)
                Sink = Sink + std::uint32_t(std::strlen(text));
            break;
        }
        default: tessel_idle(Host); break;
    }
    --Depth;
}

// A callback runs the next command from inside the step, now and then ends
// the step instead.
int OnEvent(void* user, const char* event, const tessel_value* args, int nargs) {
    auto* w = static_cast<World*>(user);
    w->Sink = w->Sink + std::uint32_t(std::strlen(event));
    for (int i = 0; i < nargs; ++i) w->Result(args[i]);
    if (w->Depth > 3) return 0;
    const std::uint8_t b = w->In->Byte();
    if (b < 16) return b + 1;
    if (b < 128) w->Command();
    return 0;
}

int OnBox(void* user, const char* text, int* answered) {
    auto* w = static_cast<World*>(user);
    w->Sink = w->Sink + std::uint32_t(std::strlen(text));
    const std::uint8_t b = w->In->Byte();
    *answered = b & 1;
    if (w->Depth > 3) return 0;
    if (b < 16) return 1;
    if (b < 160) w->Command();
    return 0;
}

World& Instance() {
    // One surface host for the whole run, on a clock that the input moves.
    static World* world = [] {
        auto* w = new World;
        fuzz::KeepModuleLoaded();
        tessel_host_options options = TESSEL_HOST_OPTIONS_INIT;
        options.backend = TESSEL_SURFACE;
        options.quiet = 1;
        if (tessel_host_open(&options, &w->Host) != TESSEL_OK) {
            std::fprintf(stderr, "fuzz_surface: %s\n", tessel_errmsg(nullptr));
            std::abort();
        }
        platform::SetClock(&w->Clock);
        // A control of the harness's own, never given to the input, keeps
        // the module in use: the host builds its type library once, not at
        // every input that makes a first control.
        tessel_control_options place = TESSEL_CONTROL_OPTIONS_INIT;
        if (tessel_control_create(w->Host, &place, &w->Keeper) != TESSEL_OK) {
            std::fprintf(stderr, "fuzz_surface: %s\n", tessel_errmsg(w->Host));
            std::abort();
        }
        char pattern[] = "/tmp/tessel-fuzz-surface-XXXXXX";
        const char* made = ::mkdtemp(pattern);
        w->Folder = made != nullptr ? made : "/tmp";
        std::atexit([] { std::filesystem::remove_all(Instance().Folder); });
        return w;
    }();
    return *world;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    World& w = Instance();
    Reader in(data, size);
    w.In = &in;
    w.Budget = 400;
    // The art: up to four files, each a name and up to 4 KiB of bytes. A
    // file whose bytes are those it holds already is left as it is: the
    // control's cache keeps a picture for each version of a file, and an
    // input run again must not add one.
    std::string art[4];
    bool present[4] = {};
    for (int files = in.Byte() % 5; files > 0; --files) {
        const std::uint8_t k = in.Byte() % 4;
        art[k] = in.Bytes(in.Word() % 4096);
        present[k] = true;
    }
    for (int k = 0; k < 4; ++k) {
        const std::string path = w.Folder + "/" + ArtNames[k];
        std::error_code ec;
        if (!present[k]) {
            std::filesystem::remove(path, ec);
            w.Art[k].reset();
            continue;
        }
        if (w.Art[k] && *w.Art[k] == art[k]) continue;
        if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
            std::fwrite(art[k].data(), 1, art[k].size(), f);
            std::fclose(f);
        }
        w.Art[k] = art[k];
    }
    while (!in.Done() && w.Budget > 0) w.Command();
    // Nothing of this input stays for the next: its controls, handles,
    // pictures, callbacks and the texts of its boxes.
    in = Reader(nullptr, 0);
    tessel_on_message_box(w.Host, nullptr, nullptr);
    for (tessel_control* c : w.Handles) {
        tessel_control_destroy(c);
        tessel_control_free(c);
    }
    w.Handles.clear();
    for (tessel_picture* p : w.Pictures) tessel_picture_release(p);
    w.Pictures.clear();
    for (std::uint32_t handle : w.Bitmaps) tessel_delete_object(w.Host, handle);
    w.Bitmaps.clear();
    AfxClearMessageBoxTexts();
    // The folders this input's names made the platform read and resolve.
    platform::ForgetFolderListings();
    // The interface's own copy of the texts goes with the next count.
    int count = 0;
    tessel_message_count(w.Host, &count);
    return 0;
}
