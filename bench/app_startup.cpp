// What a Tessel tool bar costs inside an application: app_bar_tessel against
// app_bar_qt (the same notepad with a TesselWidget, or with a QToolBar of
// QToolButtons and the same icons), run in turn, each pinned to one core,
// from just before exec to the tool bar's first paint, and the resident
// memory at that paint. Prints the medians (and min-max) over the runs and
// Tessel's extra, the median of the round-by-round differences.
//
//   app_startup [--runs N] [--core C] [--verbose] [BINDIR]
//
// N defaults to 11 and C to the last core; BINDIR, where the two programs
// are, to this program's own folder. Qt runs on its offscreen platform
// unless QT_QPA_PLATFORM says otherwise. Not a Google Benchmark: each run is
// a whole process.
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "support/DibWriter.h"

namespace {

namespace fs = std::filesystem;

bool Verbose = false;  // --verbose: the programs' standard error shows

struct Figures {
    double FirstPaintMs = 0;
    double RssMib = 0;
};

// The art both programs read: nine strips of three 24 x 24 looks.
void DrawArt(const std::string& dir) {
    for (int i = 0; i < 9; ++i) {
        tessel::test::DibSpec spec;
        spec.WidthPx = 24;
        spec.HeightPx = 72;
        for (int y = 0; y < 72; ++y)
            for (int x = 0; x < 24; ++x) {
                const int look = y / 24;
                const bool ink = (x - 12) * (x - 12) + (y % 24 - 12) * (y % 24 - 12) < 64 + i * 4;
                spec.Pixels.push_back(ink ? std::uint32_t(0x203060 + look * 0x300000 + i * 0x10)
                                          : std::uint32_t(0xE0E0E0 - look * 0x101010));
            }
        tessel::test::WriteBmpFile(dir + "/b" + std::to_string(i) + ".bmp", spec);
    }
}

// One run of program on art, pinned to core; false when it printed no
// figures (it failed, or never painted).
bool RunOnce(const std::string& program, const std::string& art, bool labels, int core, Figures& out) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return false;
    const pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        close(pipeFds[0]);
        dup2(pipeFds[1], STDOUT_FILENO);
        close(pipeFds[1]);
        // Qt's chatter about the offscreen platform is not a figure.
        if (!Verbose) freopen("/dev/null", "w", stderr);
        cpu_set_t set;
        CPU_ZERO(&set);
        CPU_SET(core, &set);
        sched_setaffinity(0, sizeof set, &set);
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        const std::string t0 = std::to_string(now.tv_sec * 1000000000LL + now.tv_nsec);
        setenv("TESSEL_APP_T0_NS", t0.c_str(), 1);
        execl(program.c_str(), program.c_str(), art.c_str(), labels ? "labels" : static_cast<char*>(nullptr),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    close(pipeFds[1]);
    std::string text;
    char buffer[256];
    for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, std::size_t(n));
    close(pipeFds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    long long us = -1;
    long kib = -1;
    if (std::sscanf(text.c_str(), "first_paint_us=%lld rss_kib=%ld", &us, &kib) != 2 || us < 0) return false;
    out.FirstPaintMs = double(us) / 1000.0;
    out.RssMib = double(kib) / 1024.0;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void PrintRow(const char* name, const std::vector<double>& v, const char* unit) {
    std::printf("  %-22s %8.2f %s  (%.2f - %.2f)\n", name, Median(v), unit, *std::min_element(v.begin(), v.end()),
                *std::max_element(v.begin(), v.end()));
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 11;
    int core = int(sysconf(_SC_NPROCESSORS_ONLN)) - 1;
    fs::path bin = fs::canonical("/proc/self/exe").parent_path();
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) runs = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--core") == 0 && i + 1 < argc) core = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--verbose") == 0) Verbose = true;
        else if (std::strncmp(argv[i], "--benchmark", 11) == 0) continue;  // make bench's flags
        else bin = argv[i];
    }
    const std::string tesselBar = (bin / "app_bar_tessel").string();
    const std::string qtBar = (bin / "app_bar_qt").string();
    setenv("QT_QPA_PLATFORM", std::getenv("QT_QPA_PLATFORM") != nullptr ? std::getenv("QT_QPA_PLATFORM") : "offscreen",
           1);
    char pattern[] = "/tmp/tessel-app-startup-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return 1;
    const std::string art = pattern;
    DrawArt(art);

    std::printf("A notepad's tool bar, exec to first paint and resident memory then: %d runs each, core %d, medians "
                "(min - max)\n",
                runs, core);
    int failed = 0;
    for (const bool labels : {false, true}) {
        std::vector<double> tesselMs, qtMs, tesselMib, qtMib, extraMs, extraMib;
        Figures warm;
        // One untimed run of each first, so that both find their files cached.
        bool ok = RunOnce(tesselBar, art, labels, core, warm) && RunOnce(qtBar, art, labels, core, warm);
        for (int r = 0; ok && r < runs; ++r) {
            Figures t, q;
            ok = RunOnce(tesselBar, art, labels, core, t) && RunOnce(qtBar, art, labels, core, q);
            tesselMs.push_back(t.FirstPaintMs);
            qtMs.push_back(q.FirstPaintMs);
            tesselMib.push_back(t.RssMib);
            qtMib.push_back(q.RssMib);
            extraMs.push_back(t.FirstPaintMs - q.FirstPaintMs);
            extraMib.push_back(t.RssMib - q.RssMib);
        }
        if (!ok) {
            std::fprintf(stderr, "app_startup: %s or %s did not paint\n", tesselBar.c_str(), qtBar.c_str());
            ++failed;
            continue;
        }
        std::printf("%s\n", labels ? "icons with labels under them" : "icons");
        PrintRow("QToolBar", qtMs, "ms ");
        PrintRow("TesselWidget", tesselMs, "ms ");
        PrintRow("Tessel's extra", extraMs, "ms ");
        PrintRow("QToolBar", qtMib, "MiB");
        PrintRow("TesselWidget", tesselMib, "MiB");
        PrintRow("Tessel's extra", extraMib, "MiB");
    }
    fs::remove_all(art);
    return failed == 0 ? 0 : 1;
}
