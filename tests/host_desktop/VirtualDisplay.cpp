/*
 * Runs a private Xvfb server and gives the tests ways to look at and act on its screen. Start puts
 * the server's display into the process environment, and the xdotool, import and Xlib calls below
 * find it there, so it has to succeed before they can reach that screen. Tool output comes back
 * through RunTool as text: window ids and geometry are parsed from it, while screenshots go
 * through a temporary PNG that ReadPng decodes. PollUntil is the waiting primitive for a screen
 * that changes in its own time.
 */
#include "VirtualDisplay.h"

#include <X11/Xlib.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <png.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <thread>

extern char** environ;

namespace desktop_test {

VirtualDisplay::~VirtualDisplay() {
    // Without this guard, a Server of -1 would make kill signal every process the user may signal.
    // The waitpid reaps the server, so no zombie stays behind.
    if (Server > 0) {
        kill(Server, SIGTERM);
        int status = 0;
        waitpid(Server, &status, 0);
    }
}

bool VirtualDisplay::Start(int widthPx, int heightPx, std::string* why) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) {
        *why = "no pipe for Xvfb";
        return false;
    }
    // -displayfd: the server takes the first free display number and writes
    // it to the pipe once it accepts connections.
    const std::string fd = std::to_string(pipeFds[1]);
    const std::string screen = std::to_string(widthPx) + "x" + std::to_string(heightPx) + "x24";
    // -noreset matters because each xdotool or import run connects and leaves again; a server
    // without it resets when its last client goes.
    std::vector<std::string> args = {"Xvfb", "-displayfd", fd, "-screen", "0", screen, "-nolisten", "tcp", "-br",
                                     "-noreset"};
    // argv only points into the strings of args, so args must stay alive and unchanged until the
    // spawn.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    // Nothing of the test's own output goes to the server: a test that
    // crashes or times out leaves no server holding the runner's pipe open.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const int spawned = posix_spawnp(&Server, "Xvfb", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent has to drop its copy of the write end: otherwise, if the server dies early, the
    // read below never sees end of file and blocks for good.
    close(pipeFds[1]);
    if (spawned != 0) {
        close(pipeFds[0]);
        // The pid is unspecified after a failed spawn, so it is reset to keep the destructor from
        // signalling a stranger.
        Server = -1;
        *why = "cannot run Xvfb (is the xvfb package installed?)";
        return false;
    }
    std::string number;
    char c = 0;
    while (read(pipeFds[0], &c, 1) == 1 && c != '\n') number += c;
    close(pipeFds[0]);
    // The server's pid stays in Server here, so the destructor still stops it.
    if (number.empty()) {
        *why = "Xvfb started but named no display";
        return false;
    }
    DisplayName = ":" + number;
    // Set in this process, so children of popen and an Xlib open with a null name inherit the
    // display. WAYLAND_DISPLAY goes so that no toolkit prefers a Wayland session over it.
    setenv("DISPLAY", DisplayName.c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    return true;
}

COLORREF Screenshot::At(int x, int y) const {
    if (x < 0 || y < 0 || x >= WidthPx || y >= HeightPx) return CLR_INVALID;
    // Rows are packed without padding. In a picture 800 wide, (152, 302) starts at byte (302 * 800
    // + 152) * 3 = 725256.
    const std::uint8_t* p = Rgb.data() + (std::size_t(y) * std::size_t(WidthPx) + std::size_t(x)) * 3;
    return RGB(p[0], p[1], p[2]);
}

std::string RunTool(const std::string& command, int* status) {
    std::string output;
    // The redirection is appended to the text, so in a pipeline or list it covers only the last
    // command.
    FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
    if (pipe == nullptr) {
        if (status != nullptr) *status = -1;
        return output;
    }
    char buffer[4096];
    std::size_t got = 0;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, got);
    const int result = pclose(pipe);
    // -1 stands for a command that did not exit normally; a tool the shell cannot find gives 127.
    if (status != nullptr) *status = WIFEXITED(result) ? WEXITSTATUS(result) : -1;
    while (!output.empty() && (output.back() == '\n' || output.back() == ' ')) output.pop_back();
    return output;
}

// Right and bottom are exclusive. With dx = 68, b's column 32 is compared with a's column 100. A
// pixel outside just one picture counts as different, because At gives CLR_INVALID there.
std::string Differences(const Screenshot& a, const Screenshot& b, const RECT& r, int dx, int dy) {
    int count = 0;
    std::ostringstream first;
    for (int y = r.top; y < r.bottom; ++y) {
        for (int x = r.left; x < r.right; ++x) {
            if (a.At(x + dx, y + dy) == b.At(x, y)) continue;
            // The position is in b's coordinates and decimal; the colours are hex in COLORREF
            // order, so RGB(200, 0, 0) prints as c8.
            if (count++ == 0) first << "first at " << x << ", " << y << ": " << std::hex << a.At(x + dx, y + dy)
                                    << " against " << b.At(x, y) << std::dec;
        }
    }
    return count == 0 ? std::string() : std::to_string(count) + " pixels differ, " + first.str();
}

bool TakeScreenshot(Screenshot* shot, std::string* why) {
    // The process id keeps test processes running side by side from overwriting each other's
    // picture.
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("tessel-desktop-shot-" + std::to_string(getpid()) + ".png"))
                                 .string();
    int status = 0;
    RunTool("import -window root '" + path + "'", &status);
    if (status != 0) {
        *why = "import could not take a screenshot";
        return false;
    }
    const bool ok = ReadPng(path, shot, why);
    std::filesystem::remove(path);
    return ok;
}

bool ReadPng(const std::string& path, Screenshot* shot, std::string* why) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    bool ok = png_image_begin_read_from_file(&image, path.c_str()) != 0;
    if (ok) {
        // The format must be set before PNG_IMAGE_SIZE, which depends on it. 800 by 600 then needs
        // 1440000 bytes, and the stride of 0 below means tightly packed rows, as At expects.
        image.format = PNG_FORMAT_RGB;
        shot->WidthPx = int(image.width);
        shot->HeightPx = int(image.height);
        shot->Rgb.assign(PNG_IMAGE_SIZE(image), 0);
        ok = png_image_finish_read(&image, nullptr, shot->Rgb.data(), 0, nullptr) != 0;
    }
    if (!ok) *why = "cannot read " + path + ": " + image.message;
    png_image_free(&image);
    return ok;
}

bool PollUntil(const std::function<bool()>& condition, int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // Tested before the deadline, so the condition runs at least once even with a timeout of
        // 0. A slow condition can overrun the timeout, as it is not interrupted.
        if (condition()) return true;
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

namespace {

bool GeometryOf(const std::string& id, WindowGeometry* found) {
    const std::string shell = RunTool("xdotool getwindowgeometry --shell " + id);
    WindowGeometry geometry;
    geometry.Id = std::stoul(id);
    std::istringstream fields(shell);
    std::string line;
    int seen = 0;
    while (std::getline(fields, line)) {
        const auto equals = line.find('=');
        if (equals == std::string::npos) continue;
        const std::string key = line.substr(0, equals);
        // For "WIDTH=300" equals is 5, so the number is read from offset 6.
        const int value = std::atoi(line.c_str() + equals + 1);
        if (key == "X") geometry.X = value, ++seen;
        if (key == "Y") geometry.Y = value, ++seen;
        if (key == "WIDTH") geometry.WidthPx = value, ++seen;
        if (key == "HEIGHT") geometry.HeightPx = value, ++seen;
    }
    // A window that vanished since the search yields no fields; found is then left untouched.
    if (seen != 4) return false;
    *found = geometry;
    return true;
}

}  // namespace

std::vector<WindowGeometry> ShownWindows(const std::string& pattern) {
    std::vector<WindowGeometry> windows;
    // The single quotes keep the shell away from regular expression characters such as $ and \, so
    // the pattern itself must contain no single quote.
    std::istringstream ids(RunTool("xdotool search --onlyvisible --name '" + pattern + "'"));
    std::string id;
    while (std::getline(ids, id)) {
        WindowGeometry geometry;
        if (!id.empty() && GeometryOf(id, &geometry)) windows.push_back(geometry);
    }
    return windows;
}

// When nothing matches, found keeps its earlier value.
bool FindWindowNamed(const std::string& pattern, WindowGeometry* found) {
    const std::vector<WindowGeometry> windows = ShownWindows(pattern);
    if (windows.empty()) return false;
    *found = windows.front();
    return true;
}

bool RequestClose(unsigned long windowId, std::string* why) {
    // libX11 is there wherever SDL shows windows on X; it is opened here rather
    // than linked, as the tests link only the layer they test.
    void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (x11 == nullptr) {
        *why = "libX11.so.6 is missing";
        return false;
    }
    auto openDisplay = reinterpret_cast<Display* (*)(const char*)>(dlsym(x11, "XOpenDisplay"));
    auto internAtom = reinterpret_cast<Atom (*)(Display*, const char*, Bool)>(dlsym(x11, "XInternAtom"));
    auto sendEvent = reinterpret_cast<Status (*)(Display*, Window, Bool, long, XEvent*)>(dlsym(x11, "XSendEvent"));
    auto flush = reinterpret_cast<int (*)(Display*)>(dlsym(x11, "XFlush"));
    auto closeDisplay = reinterpret_cast<int (*)(Display*)>(dlsym(x11, "XCloseDisplay"));
    bool ok = false;
    if (openDisplay && internAtom && sendEvent && flush && closeDisplay) {
        if (Display* display = openDisplay(nullptr)) {
            XEvent event;
            std::memset(&event, 0, sizeof event);
            event.xclient.type = ClientMessage;
            event.xclient.window = Window(windowId);
            event.xclient.message_type = internAtom(display, "WM_PROTOCOLS", False);
            // Format 32 means the data is read as longs, hence data.l below.
            event.xclient.format = 32;
            event.xclient.data.l[0] = long(internAtom(display, "WM_DELETE_WINDOW", False));
            event.xclient.data.l[1] = CurrentTime;
            // With an empty event mask the event goes to the client that created the window.
            // Success means only that it was sent; callers still wait for the window to react.
            ok = sendEvent(display, Window(windowId), False, NoEventMask, &event) != 0;
            flush(display);
            closeDisplay(display);
        }
    }
    if (!ok) *why = "cannot send WM_DELETE_WINDOW";
    dlclose(x11);
    return ok;
}

}  // namespace desktop_test
