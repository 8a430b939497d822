/*
 * Builds the expected screens and event lists for the widget tests by running this same program as
 * a child. MakeReference creates a temporary folder, spawns the child and waits for it. In the
 * child, WriteReference opens a quiet host, saves three screens from one control, then plays every
 * pointer script on a fresh control and writes one text file per script. The parent reads those
 * files back into Reference. Both sides must agree on the file names, the screen size and the
 * StepEnd line, since the folder carries everything but the exit status.
 */
#include "Reference.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "Toolbar.h"

extern char** environ;

namespace gtk_test {

namespace {

// Closes each step's block in a script file, and is written even when the step fired nothing, so a
// silent step keeps its place. Recorded lines start with an event name, so none can equal it.
const char* const StepEnd = "--";

// One step of a pointer script on the headless host, whose message boxes
// close at once.
bool Play(tessel_host* host, tessel_control* bar, const std::string& step) {
    int x = 0, y = 0, b = 0;
    if (step == "box") return FailingCall(bar) == TESSEL_OK;
    // Indexed by X's button number: "down 3" gives buttons[3], TESSEL_RIGHT. Index 0 is only
    // filler, and the range checks on b keep it and anything above 3 from being used.
    const int buttons[] = {-1, TESSEL_LEFT, TESSEL_MIDDLE, TESSEL_RIGHT};
    if (std::sscanf(step.c_str(), "move %d %d", &x, &y) == 2) return tessel_move(host, x, y) == TESSEL_OK;
    if (std::sscanf(step.c_str(), "down %d", &b) == 1 && b >= 1 && b <= 3)
        return tessel_down(host, buttons[b]) == TESSEL_OK;
    if (std::sscanf(step.c_str(), "up %d", &b) == 1 && b >= 1 && b <= 3) return tessel_up(host, buttons[b]) == TESSEL_OK;
    return false;
}

bool Screen(tessel_host* host, std::vector<std::uint32_t>* pixels) {
    // Sized before the loops because tessel_pixel writes straight into the elements. Rows follow
    // each other: x 22, y 20 lands at 20 * 640 + 22 = 12822.
    pixels->assign(std::size_t(ScreenWidthPx) * ScreenHeightPx, 0);
    for (int y = 0; y < ScreenHeightPx; ++y)
        for (int x = 0; x < ScreenWidthPx; ++x)
            if (tessel_pixel(host, x, y, &(*pixels)[std::size_t(y) * ScreenWidthPx + std::size_t(x)]) != TESSEL_OK)
                return false;
    return true;
}

// Raw pixels without a header, 640 * 480 * 4 = 1228800 bytes, in the machine's own byte order;
// ReadScreen takes its size from the same constants.
bool WriteScreen(const std::string& path, const std::vector<std::uint32_t>& pixels) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(pixels.data()), std::streamsize(pixels.size() * 4));
    return bool(out);
}

bool ReadScreen(const std::string& path, std::vector<std::uint32_t>* pixels) {
    std::ifstream in(path, std::ios::binary);
    pixels->assign(std::size_t(ScreenWidthPx) * ScreenHeightPx, 0);
    in.read(reinterpret_cast<char*>(pixels->data()), std::streamsize(pixels->size() * 4));
    // A file shorter than a full screen sets the stream's fail bit, so a partial screen returns
    // false.
    return bool(in);
}

}  // namespace

const std::vector<std::string>& ClosingSteps() {
    static const std::vector<std::string> steps = {MoveStep(FitX, FitY), MoveStep(600, 400)};
    return steps;
}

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
    // (600, 400) lies outside the 84 x 40 toolbar, so the first screen has no button under the
    // pointer. The order matters: the hover screen is taken right after the move onto Open, and
    // the tooltip screen after a wait with the pointer still there.
    tessel_move(host, 600, 400);
    if (!Screen(host, &rest)) return 1;
    tessel_move(host, OpenX, OpenY);
    if (!Screen(host, &hover)) return 1;
    tessel_wait(host, 1600);
    if (!Screen(host, &tip)) return 1;
    tessel_move(host, 600, 400);
    tessel_wait(host, 400);
    tessel_control_destroy(bar);
    tessel_control_free(bar);

    // Each script on a fresh control, the pointer coming from far away;
    // between steps time enough for the control's poll to find a pointer
    // that left.
    for (std::size_t n = 0; n < PointerScripts.size(); ++n) {
        if (tessel_control_create(host, &place, &bar) != TESSEL_OK ||
            !BuildToolbar(bar, TESSEL_BINARY_DIR "/examples-art"))
            return 1;
        std::vector<std::string> events;
        RecordEvents(bar, &events);
        std::ofstream played(dir + "/script" + std::to_string(n) + ".txt");
        std::vector<std::string> steps = PointerScripts[n].Steps;
        // The closing steps are written like the others: a script of three steps yields five
        // blocks, the count MakeReference checks for.
        steps.insert(steps.end(), ClosingSteps().begin(), ClosingSteps().end());
        for (const std::string& step : steps) {
            if (!Play(host, bar, step)) return 1;
            tessel_wait(host, 400);
            // Holds what fired during the step and the wait after it; clearing the vector keeps it
            // out of the next step's block.
            for (const std::string& e : events) played << e << "\n";
            played << StepEnd << "\n";
            events.clear();
        }
        // The control holds a pointer to events, so it goes before the vector leaves scope at the
        // end of this pass.
        tessel_control_destroy(bar);
        tessel_control_free(bar);
        if (!played) return 1;
    }
    tessel_host_close(host);
    return WriteScreen(dir + "/rest.bin", rest) && WriteScreen(dir + "/hover.bin", hover) &&
                   WriteScreen(dir + "/tip.bin", tip)
               ? 0
               : 1;
}

bool MakeReference(Reference* reference, std::string* why) {
    char pattern[] = "/tmp/tessel-gtk-reference-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        *why = "no temporary folder";
        return false;
    }
    const std::string dir = pattern;
    std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::vector<std::string> args = {self, "--headless-reference", dir};
    std::vector<char*> argv;
    // argv points into the strings of args, so args must stay unchanged until the spawn. The
    // closing null ends the array as posix_spawn requires.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t child = -1;
    int status = -1;
    // The order counts: waiting makes sense only after a successful spawn, and the exit code can
    // be read only once WIFEXITED holds. A child ended by a signal therefore counts as failed.
    bool ok = posix_spawn(&child, self.c_str(), nullptr, nullptr, argv.data(), environ) == 0 &&
              waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!ok) *why = "the headless reference run failed";
    ok = ok && ReadScreen(dir + "/rest.bin", &reference->Rest) && ReadScreen(dir + "/hover.bin", &reference->Hover) &&
         ReadScreen(dir + "/tip.bin", &reference->Tip);
    reference->Played.clear();
    for (std::size_t n = 0; ok && n < PointerScripts.size(); ++n) {
        std::ifstream played(dir + "/script" + std::to_string(n) + ".txt");
        std::vector<std::vector<std::string>> steps(1);
        std::string line;
        while (std::getline(played, line)) {
            if (line == StepEnd)
                steps.emplace_back();
            else
                steps.back().push_back(line);
        }
        // Every StepEnd opens another entry, so an empty one is left over at the end. The lines
        // "A", "--", "--" give {A}, {}, {} and become {A}, {}. An absent or empty file ends with
        // no steps and fails the count below.
        steps.pop_back();
        if (steps.size() != PointerScripts[n].Steps.size() + ClosingSteps().size()) {
            *why = std::string("the headless reference did not play ") + PointerScripts[n].Name;
            ok = false;
        }
        reference->Played.push_back(steps);
    }
    std::filesystem::remove_all(dir);
    return ok;
}

}  // namespace gtk_test
