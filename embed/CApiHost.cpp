// The C interface's host: opening and closing it, its form, screen, palette
// and resources, input, time and the screen's pixels, message boxes, the log,
// the registry file and the version check (include/tessel/tessel.h).
#include <optional>
#include <string>
#include <vector>

#include "embed/CApi.h"
#include "embed/Session.h"

using namespace embed::capi;

namespace {

// The registry file tessel_set_registry named for the hosts opened after it.
std::string& RegistryChoice() {
    static std::string path;
    return path;
}

}  // namespace

extern "C" {

int tessel_host_open(const tessel_host_options* given, tessel_host** out) {
    if (out == nullptr) return Misuse(nullptr, "tessel_host_open: no place for the host");
    *out = nullptr;
    const tessel_host_options defaults = TESSEL_HOST_OPTIONS_INIT;
    const tessel_host_options& options = given != nullptr ? *given : defaults;
    if (!embed::OnHostThread() || OpenHost()) return Misuse(nullptr, "a host is already open in this process");
    if (options.backend != TESSEL_HEADLESS && options.backend != TESSEL_DESKTOP && options.backend != TESSEL_AUTO &&
        options.backend != TESSEL_SURFACE)
        return Misuse(nullptr, "no backend " + std::to_string(options.backend));
    if (!InRange(options.width, 1, 32767) || !InRange(options.height, 1, 32767))
        return Misuse(nullptr, "the screen's width and height are 1 to 32767 pixels");
    if (options.depth != 32 && options.depth != 8) return Misuse(nullptr, "the screen's depth is 32 or 8 bits");
    if (options.drive_count < 0 || (options.drive_count > 0 && options.drives == nullptr))
        return Misuse(nullptr, "the drive list is missing");
    return Guard(nullptr, [&] {
        tessel::HostOptions hostOptions;
        hostOptions.Headless = options.backend == TESSEL_HEADLESS ||
                               (options.backend == TESSEL_AUTO && !embed::DisplayReachable());
        hostOptions.Surface = options.backend == TESSEL_SURFACE;
        hostOptions.RegistryPath = RegistryChoice();
        hostOptions.ScreenWidthPx = options.width;
        hostOptions.ScreenHeightPx = options.height;
        if (hostOptions.Headless && std::int64_t(options.width) * options.height > std::int64_t(1) << 26)
            return Misuse(nullptr, "a headless screen holds at most 67108864 pixels (8192 x 8192, say), not " +
                                       std::to_string(options.width) + " x " + std::to_string(options.height));
        hostOptions.DepthBits = options.depth;
        for (int i = 0; i < options.drive_count; ++i) {
            const char* drive = options.drives[i];
            const bool letter = drive != nullptr && ((drive[0] >= 'A' && drive[0] <= 'Z') || (drive[0] >= 'a' && drive[0] <= 'z'));
            if (!letter || drive[1] != '=' || drive[2] == '\0')
                return Misuse(nullptr, std::string("a drive is \"X=DIR\", not \"") + (drive != nullptr ? drive : "") + "\"");
            hostOptions.Drives.emplace_back(char(drive[0] & ~0x20), std::string(drive + 2));
        }
        auto host = std::make_shared<tessel_host>();
        host->Api = std::make_unique<tessel::Host>(hostOptions);
        host->Quiet = options.quiet != 0;
        if (host->Quiet) host->Api->OnMessageBox({}, true);
        OpenHost() = host;
        *out = host.get();
        return TESSEL_OK;
    });
}

int tessel_host_close(tessel_host* host) {
    if (!embed::OnHostThread()) return OffThread("tessel_host_close");
    if (host == nullptr) return TESSEL_OK;
    if (!Open(host) || OpenHost().get() != host) return Misuse(nullptr, "tessel_host_close: not an open host");
    if (host->CallbackDepth > 0) return Misuse(host, "the host cannot close inside one of its callbacks");
    std::shared_ptr<tessel_host> keep = OpenHost();
    return Guard(host, [&] {
        tessel_picture_release(std::exchange(host->ResultPicture, nullptr));
        host->Result = {};
        std::unique_ptr<tessel::Host> api = std::move(host->Api);
        api.reset();
        // The members stay: handles of the controls may still name them, and
        // fail with TESSEL_DESTROYED.
        OpenHost().reset();
        return TESSEL_OK;
    });
}

int tessel_host_headless(const tessel_host* host) {
    if (!embed::OnHostThread()) return OffThread("tessel_host_headless"), 0;
    return Open(host) && host->Api->Headless() ? 1 : 0;
}

int tessel_screen_size(tessel_host* host, int* width, int* height) {
    if (!embed::OnHostThread()) return OffThread("tessel_screen_size");
    if (!Open(host)) return Misuse(nullptr, "tessel_screen_size: no host");
    if (width != nullptr) *width = host->Api->ScreenWidthPx();
    if (height != nullptr) *height = host->Api->ScreenHeightPx();
    return TESSEL_OK;
}

int tessel_form(tessel_host* host, int x, int y, int width, int height, const char* title) {
    if (!embed::OnHostThread()) return OffThread("tessel_form");
    if (!Open(host)) return Misuse(nullptr, "tessel_form: no host");
    if (!InRange(x, -32768, 32767) || !InRange(y, -32768, 32767)) return Misuse(host, "the form's position is out of range");
    if (!InRange(width, 1, 32767) || !InRange(height, 1, 32767))
        return Misuse(host, "the form's width and height are 1 to 32767 pixels");
    return Guard(host, [&] {
        host->Api->PlaceForm(x, y, width, height, title != nullptr ? title : "");
        return TESSEL_OK;
    });
}

int tessel_form_alive(tessel_host* host) {
    if (!embed::OnHostThread()) return OffThread("tessel_form_alive"), 0;
    return Open(host) && host->Api->FormAlive() ? 1 : 0;
}

int tessel_host_resources(tessel_host* host, tessel_resources* counts) {
    if (!embed::OnHostThread()) return OffThread("tessel_host_resources");
    if (!Open(host) || counts == nullptr) return Misuse(Open(host) ? host : nullptr, "tessel_host_resources: no host or no place for the counts");
    const tessel::Host::ResourceCounts r = host->Api->Resources();
    counts->controls = int64_t(r.Controls);
    counts->objects = int64_t(r.Objects);
    counts->gdi_objects = int64_t(r.GdiObjects);
    return TESSEL_OK;
}

namespace {

// The C palette's fields beside the C++ one's, in one table.
using CField = uint32_t tessel_palette::*;
using ApiField = std::uint32_t tessel::Palette::*;
constexpr std::pair<CField, ApiField> PaletteFields[] = {
    {&tessel_palette::window, &tessel::Palette::Window},
    {&tessel_palette::window_text, &tessel::Palette::WindowText},
    {&tessel_palette::base, &tessel::Palette::Base},
    {&tessel_palette::text, &tessel::Palette::Text},
    {&tessel_palette::button_face, &tessel::Palette::ButtonFace},
    {&tessel_palette::button_text, &tessel::Palette::ButtonText},
    {&tessel_palette::highlight, &tessel::Palette::Highlight},
    {&tessel_palette::highlight_text, &tessel::Palette::HighlightText},
    {&tessel_palette::light, &tessel::Palette::Light},
    {&tessel_palette::mid, &tessel::Palette::Mid},
    {&tessel_palette::dark, &tessel::Palette::Dark},
    {&tessel_palette::shadow, &tessel::Palette::Shadow},
};

}  // namespace

int tessel_set_palette(tessel_host* host, const tessel_palette* palette) {
    if (!embed::OnHostThread()) return OffThread("tessel_set_palette");
    if (!Open(host)) return Misuse(nullptr, "tessel_set_palette: no host");
    tessel::Palette colors;
    if (palette != nullptr) {
        for (const auto& [c, api] : PaletteFields) {
            if (palette->*c > 0xFFFFFF) return Misuse(host, "tessel_set_palette: a colour is not 0xRRGGBB");
            colors.*api = palette->*c;
        }
    }
    return Guard(host, [&] {
        host->Api->SetPalette(colors);
        return TESSEL_OK;
    });
}

int tessel_get_palette(tessel_host* host, tessel_palette* palette) {
    if (!embed::OnHostThread()) return OffThread("tessel_get_palette");
    if (!Open(host) || palette == nullptr)
        return Misuse(Open(host) ? host : nullptr, "tessel_get_palette: no host or no place for the palette");
    const tessel::Palette colors = host->Api->GetPalette();
    for (const auto& [c, api] : PaletteFields) palette->*c = colors.*api;
    return TESSEL_OK;
}

int tessel_set_ambient_back_color(tessel_host* host, uint32_t color) {
    if (!embed::OnHostThread()) return OffThread("tessel_set_ambient_back_color");
    if (!Open(host)) return Misuse(nullptr, "tessel_set_ambient_back_color: no host");
    const bool system = (color & 0x80000000u) != 0;
    if (system ? (color & 0x7FFFFFFFu) > 0x18 : color > 0xFFFFFF)
        return Misuse(host, "tessel_set_ambient_back_color: not 0x00BBGGRR or a system colour 0x80000000 to 0x80000018");
    return Guard(host, [&] {
        host->Api->SetAmbientBackColor(color);
        return TESSEL_OK;
    });
}

int tessel_ambient_back_color(tessel_host* host, uint32_t* color) {
    if (!embed::OnHostThread()) return OffThread("tessel_ambient_back_color");
    if (!Open(host) || color == nullptr)
        return Misuse(Open(host) ? host : nullptr, "tessel_ambient_back_color: no host or no place for the colour");
    *color = host->Api->AmbientBackColor();
    return TESSEL_OK;
}

}  // extern "C"

extern "C" {

int tessel_on_message_box(tessel_host* host, tessel_message_box_fn fn, void* user) {
    if (!embed::OnHostThread()) return OffThread("tessel_on_message_box");
    if (!Open(host)) return Misuse(nullptr, "tessel_on_message_box: no host");
    host->BoxFn = fn;
    host->BoxUser = user;
    if (fn == nullptr) {
        host->Api->OnMessageBox({}, host->Quiet);
        return TESSEL_OK;
    }
    return Guard(host, [&] {
        host->Api->OnMessageBox(
            [host](const std::string& text) {
                int answered = 1;
                int rc = 0;
                {
                    InCallback scope(*host);
                    rc = host->BoxFn(host->BoxUser, text.c_str(), &answered);
                }
                if (rc != 0)
                    throw CallbackAbort("the message-box callback ended the step (it returned " + std::to_string(rc) + ")", rc);
                return answered != 0;
            },
            host->Quiet);
        return TESSEL_OK;
    });
}

int tessel_message_count(tessel_host* host, int* count) {
    if (!embed::OnHostThread()) return OffThread("tessel_message_count");
    if (!Open(host) || count == nullptr) return Misuse(Open(host) ? host : nullptr, "tessel_message_count: no host or no place for the count");
    *count = 0;
    return Guard(host, [&] {
        host->Api->Idle();
        host->Messages = host->Api->Messages();
        *count = int(host->Messages.size());
        return TESSEL_OK;
    });
}

int tessel_message(tessel_host* host, int index, const char** text) {
    if (!embed::OnHostThread()) return OffThread("tessel_message");
    if (!Open(host) || text == nullptr) return Misuse(Open(host) ? host : nullptr, "tessel_message: no host or no place for the text");
    *text = nullptr;
    if (index < 0 || std::size_t(index) >= host->Messages.size())
        return Misuse(host, "no message box " + std::to_string(index) + " (count them with tessel_message_count)");
    *text = host->Messages[std::size_t(index)].c_str();
    return TESSEL_OK;
}

int tessel_idle(tessel_host* host) {
    if (!embed::OnHostThread()) return OffThread("tessel_idle");
    return HostCall(host, "tessel_idle", [](tessel::Host& api) { api.Idle(); });
}

int tessel_move(tessel_host* host, int x, int y) {
    if (!embed::OnHostThread()) return OffThread("tessel_move");
    if (Open(host) && !Coordinates(x, y)) return Misuse(host, "coordinate out of range");
    return HostCall(host, "tessel_move", [&](tessel::Host& api) { api.Move(x, y); });
}

int tessel_down(tessel_host* host, int button) {
    if (!embed::OnHostThread()) return OffThread("tessel_down");
    tessel::MouseButton b{};
    if (Open(host) && !Button(button, &b)) return Misuse(host, "no mouse button " + std::to_string(button));
    return HostCall(host, "tessel_down", [&](tessel::Host& api) { api.Down(b); });
}

int tessel_up(tessel_host* host, int button) {
    if (!embed::OnHostThread()) return OffThread("tessel_up");
    tessel::MouseButton b{};
    if (Open(host) && !Button(button, &b)) return Misuse(host, "no mouse button " + std::to_string(button));
    return HostCall(host, "tessel_up", [&](tessel::Host& api) { api.Up(b); });
}

int tessel_click(tessel_host* host, int x, int y) {
    if (!embed::OnHostThread()) return OffThread("tessel_click");
    if (Open(host) && !Coordinates(x, y)) return Misuse(host, "coordinate out of range");
    return HostCall(host, "tessel_click", [&](tessel::Host& api) { api.Click(x, y); });
}

int tessel_keys(tessel_host* host, int shift, int ctrl) {
    if (!embed::OnHostThread()) return OffThread("tessel_keys");
    return HostCall(host, "tessel_keys", [&](tessel::Host& api) { api.Keys(shift != 0, ctrl != 0); });
}

int tessel_wait(tessel_host* host, int64_t ms) {
    if (!embed::OnHostThread()) return OffThread("tessel_wait");
    if (Open(host) && (ms < 0 || ms > 0x7FFFFFFF)) return Misuse(host, "milliseconds out of range");
    return HostCall(host, "tessel_wait", [&](tessel::Host& api) { api.Wait(std::uint32_t(ms)); });
}

int tessel_now(tessel_host* host, uint64_t* ms) {
    if (!embed::OnHostThread()) return OffThread("tessel_now");
    if (!Open(host) || ms == nullptr) return Misuse(Open(host) ? host : nullptr, "tessel_now: no host or no place for the time");
    *ms = host->Api->NowMs();
    return TESSEL_OK;
}

int tessel_run(tessel_host* host) {
    if (!embed::OnHostThread()) return OffThread("tessel_run");
    return HostCall(host, "tessel_run", [](tessel::Host& api) { api.Run(); });
}

int tessel_quit(tessel_host* host) {
    if (!embed::OnHostThread()) return OffThread("tessel_quit");
    return HostCall(host, "tessel_quit", [](tessel::Host& api) { api.Quit(); });
}

int tessel_pixel(tessel_host* host, int x, int y, uint32_t* color) {
    if (!embed::OnHostThread()) return OffThread("tessel_pixel");
    if (color != nullptr) *color = 0xFFFFFFFFu;
    if (Open(host) && (color == nullptr || !Coordinates(x, y)))
        return Misuse(host, color == nullptr ? "tessel_pixel: no place for the colour" : "coordinate out of range");
    return HostCall(host, "tessel_pixel", [&](tessel::Host& api) {
        std::optional<std::uint32_t> shown = api.Pixel(x, y);
        *color = shown ? *shown : 0xFFFFFFFFu;
    });
}

int tessel_snapshot(tessel_host* host, const char* path) {
    if (!embed::OnHostThread()) return OffThread("tessel_snapshot");
    if (Open(host) && path == nullptr) return Misuse(host, "tessel_snapshot: no path");
    return HostCall(host, "tessel_snapshot", [&](tessel::Host& api) { api.Snapshot(path); });
}

int tessel_on_log(tessel_host* host, tessel_log_fn fn, void* user) {
    if (!embed::OnHostThread()) return OffThread("tessel_on_log");
    return HostCall(host, "tessel_on_log", [&](tessel::Host& api) {
        if (fn == nullptr) {
            api.OnLog({});
            return;
        }
        api.OnLog([fn, user](tessel::LogLevel level, const std::string& text) {
            fn(user,
               level == tessel::LogLevel::Info      ? TESSEL_LOG_INFO
               : level == tessel::LogLevel::Warning ? TESSEL_LOG_WARNING
                                                    : TESSEL_LOG_ERROR,
               text.c_str());
        });
    });
}

int tessel_set_registry(const char* path) {
    if (OpenHost()) return Misuse(nullptr, "tessel_set_registry: a host is open; set the registry before opening it");
    RegistryChoice() = path != nullptr ? path : "";
    return TESSEL_OK;
}

int tessel_check_version(int major) {
    if (major == TESSEL_VERSION_MAJOR) return TESSEL_OK;
    return Misuse(nullptr, "this program was built with the header of Tessel " + std::to_string(major) +
                               " but runs with the library " + tessel::Version() +
                               ": build it again with this version's header");
}

}  // extern "C"
