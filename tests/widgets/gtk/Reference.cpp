/*
 * Renders the test toolbar in a headless host and passes the result to a parent process through
 * files in a temporary folder. MakeReference starts this same executable with --headless-reference
 * and that folder, the child's WriteReference drives the toolbar and writes three screens and two
 * event lists, and the parent reads them after the child exits. The screens are raw 32-bit pixels
 * with no header, so writer and reader must agree on ScreenWidthPx and ScreenHeightPx.
 */
#include "Reference.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "Toolbar.h"

extern char** environ;

namespace gtk_test {

namespace {

// Fills the buffer row by row, so pixel (5, 2) lands at 2 * 640 + 5 = 1285, the index
// Reference::At uses. The first failed read ends it with the remaining pixels still 0.
bool Screen(tessel_host* host, std::vector<std::uint32_t>* pixels) {
    pixels->assign(std::size_t(ScreenWidthPx) * ScreenHeightPx, 0);
    for (int y = 0; y < ScreenHeightPx; ++y)
        for (int x = 0; x < ScreenWidthPx; ++x)
            if (tessel_pixel(host, x, y, &(*pixels)[std::size_t(y) * ScreenWidthPx + std::size_t(x)]) != TESSEL_OK)
                return false;
    return true;
}

bool WriteScreen(const std::string& path, const std::vector<std::uint32_t>& pixels) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(pixels.data()), std::streamsize(pixels.size() * 4));
    return bool(out);
}

// Expects 640 * 480 * 4 = 1228800 bytes. A missing or shorter file puts the stream in a failed
// state and gives false.
bool ReadScreen(const std::string& path, std::vector<std::uint32_t>* pixels) {
    std::ifstream in(path, std::ios::binary);
    pixels->assign(std::size_t(ScreenWidthPx) * ScreenHeightPx, 0);
    in.read(reinterpret_cast<char*>(pixels->data()), std::streamsize(pixels->size() * 4));
    return bool(in);
}

}  // namespace

int WriteReference(const std::string& dir) {
    tessel_host_options options = TESSEL_HOST_OPTIONS_INIT;
    options.width = ScreenWidthPx;
    options.height = ScreenHeightPx;
    options.quiet = 1;
    tessel_host* host = nullptr;
    if (tessel_host_open(&options, &host) != TESSEL_OK) return 1;
    tessel_control_options place = TESSEL_CONTROL_OPTIONS_INIT;
    place.width = ToolbarWidthPx;
    place.height = ToolbarHeightPx;
    tessel_control* bar = nullptr;
    if (tessel_control_create(host, &place, &bar) != TESSEL_OK || !BuildToolbar(bar, TESSEL_BINARY_DIR "/examples-art"))
        return 1;
    std::vector<std::uint32_t> rest, hover, tip;
    // The pointer is parked away from the toolbar first, so the rest picture has no button under
    // it.
    tessel_move(host, 600, 400);
    if (!Screen(host, &rest)) return 1;
    tessel_move(host, OpenX, OpenY);
    if (!Screen(host, &hover)) return 1;
    // The pointer stays on Open while time passes, which brings up the tooltip; the hover picture
    // has to be taken before this wait.
    tessel_wait(host, 1600);
    if (!Screen(host, &tip)) return 1;
    tessel_move(host, 600, 400);
    tessel_wait(host, 400);
    tessel_control_destroy(bar);
    tessel_control_free(bar);

    // A fresh control for the events, the pointer coming from outside.
    if (tessel_control_create(host, &place, &bar) != TESSEL_OK || !BuildToolbar(bar, TESSEL_BINARY_DIR "/examples-art"))
        return 1;
    std::vector<std::string> events;
    // Recording starts after BuildToolbar, so anything fired during the build stays out of the
    // list.
    RecordEvents(bar, &events);
    tessel_click(host, OpenX, OpenY);
    tessel_move(host, FitX, FitY);
    tessel_down(host, TESSEL_RIGHT);
    tessel_up(host, TESSEL_RIGHT);
    tessel_down(host, TESSEL_MIDDLE);
    tessel_up(host, TESSEL_MIDDLE);
    tessel_move(host, 600, 400);
    tessel_wait(host, 400);
    tessel_control_destroy(bar);
    tessel_control_free(bar);

    if (tessel_control_create(host, &place, &bar) != TESSEL_OK || !BuildToolbar(bar, TESSEL_BINARY_DIR "/examples-art"))
        return 1;
    std::vector<std::string> drag;
    // The drag gets its own control and list, so nothing from the click sequence can mix with it.
    RecordEvents(bar, &drag);
    tessel_move(host, OpenX, OpenY);
    tessel_down(host, TESSEL_LEFT);
    tessel_move(host, 600, 400);
    tessel_up(host, TESSEL_LEFT);
    tessel_wait(host, 400);
    tessel_control_free(bar);
    tessel_host_close(host);

    std::ofstream list(dir + "/events.txt");
    for (const std::string& e : events) list << e << "\n";
    std::ofstream dragList(dir + "/drag.txt");
    for (const std::string& e : drag) dragList << e << "\n";
    return WriteScreen(dir + "/rest.bin", rest) && WriteScreen(dir + "/hover.bin", hover) &&
                   WriteScreen(dir + "/tip.bin", tip) && list
               ? 0
               : 1;
}

bool MakeReference(Reference* reference, std::string* why) {
    char pattern[] = "/tmp/tessel-gtk-reference-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        *why = "no temporary folder";
        return false;
    }
    // mkdtemp replaces the X characters in pattern itself, so the name is copied only after the
    // call.
    const std::string dir = pattern;
    // The link gives the full path of the running program, which posix_spawn needs because it does
    // not search PATH.
    std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::vector<std::string> args = {self, "--headless-reference", dir};
    std::vector<char*> argv;
    // argv points into the strings of args, so args must stay unchanged until the spawn; the list
    // must end with a null pointer.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t child = -1;
    int status = -1;
    // The order matters: waitpid needs a started child, and WEXITSTATUS means something only when
    // WIFEXITED holds. A child killed by a signal therefore counts as failed.
    bool ok = posix_spawn(&child, self.c_str(), nullptr, nullptr, argv.data(), environ) == 0 &&
              waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!ok) *why = "the headless reference run failed";
    ok = ok && ReadScreen(dir + "/rest.bin", &reference->Rest) && ReadScreen(dir + "/hover.bin", &reference->Hover) &&
         ReadScreen(dir + "/tip.bin", &reference->Tip);
    std::ifstream list(dir + "/events.txt"), dragList(dir + "/drag.txt");
    std::string line;
    reference->Events.clear();
    reference->DragEvents.clear();
    while (std::getline(list, line)) reference->Events.push_back(line);
    while (std::getline(dragList, line)) reference->DragEvents.push_back(line);
    std::filesystem::remove_all(dir);
    // Empty lists are refused, since a comparison with them would show nothing about the events.
    if (ok && (reference->Events.empty() || reference->DragEvents.empty())) {
        *why = "the headless reference recorded no events";
        ok = false;
    }
    return ok;
}

}  // namespace gtk_test
