// The bitmap cache as it grows: a load of a file the cache has not seen and of
// one it keeps, with 3 000 and 40 000 other pictures kept (the times stay flat
// as the cache fills), and what the cache holds then against its bound; and
// what buttons of one large strip cost in memory, one against ten.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include "bitmaps/BitmapCache.h"
#include "control/TesselCtrl.h"
#include "platform/framework/MessageBox.h"
#include "platform/gdi/KeptBitmap.h"
#include "platform/gdi/Objects.h"
#include "platform/window/MessageLoop.h"
#include "tests/support/DibWriter.h"

namespace {

namespace fs = std::filesystem;

// The most pictures kept before a load, and the loads timed.
constexpr int MostKept = 40000;
constexpr int Loads = 2000;

// A control in user mode on a form window, with a context of its window.
struct Stage {
    CControlSite Site;
    CWnd Form;
    std::unique_ptr<CTesselCtrl> Ctrl = std::make_unique<CTesselCtrl>();
    HDC Dc;

    Stage() {
        SetMessageBoxPresenter([](MessageBoxRequest& box) { box.Close(IDOK); });
        Form.CreateEx(0, nullptr, "form", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 640, 480, HWND(), 0);
        Ctrl->SetClientSite(&Site);
        Ctrl->InitNew();
        Ctrl->CreateControlWindow(Form.m_hWnd, RECT{0, 0, 320, 200});
        Dc = GetDC(Ctrl->GetSafeHwnd());
    }
    ~Stage() {
        ReleaseDC(Ctrl->GetSafeHwnd(), Dc);
        Ctrl.reset();
        Form.DestroyWindow();
        platform::PumpMessages();
    }
};

// MostKept + Loads files of 4 x 4 pixels, each of its own colour, written
// once for the run with times an hour back, so that their stamps have settled.
const std::string& SmallFiles() {
    static const std::string folder = [] {
        char pattern[] = "/tmp/tessel-bench-bitmaps-XXXXXX";
        std::string made = ::mkdtemp(pattern);
        const timespec hourAgo{std::time(nullptr) - 3600, 0};
        const timespec times[2] = {hourAgo, hourAgo};
        for (int i = 0; i < MostKept + Loads; ++i) {
            tessel::test::DibSpec spec;
            spec.WidthPx = 4;
            spec.HeightPx = 4;
            spec.Pixels.assign(16, std::uint32_t(i));
            const std::string path = made + "/p" + std::to_string(i) + ".bmp";
            tessel::test::WriteBmpFile(path, spec);
            ::utimensat(AT_FDCWD, path.c_str(), times, 0);
        }
        std::atexit([] {
            std::error_code ignored;
            fs::remove_all(folder, ignored);
        });
        return made;
    }();
    return folder;
}

std::string SmallFile(int i) { return SmallFiles() + "/p" + std::to_string(i) + ".bmp"; }

// Fills an empty cache with kept pictures; false when one did not load.
bool Keep(Stage& stage, int kept) {
    bitmaps::SetBitmapCache(bitmaps::BitmapCacheUse::Off);
    bitmaps::SetBitmapCache(bitmaps::BitmapCacheUse::On);
    for (int i = 0; i < kept; ++i) {
        const HBITMAP b = stage.Ctrl->LoadBitmapFile(stage.Dc, SmallFile(i));
        if (!b) return false;
        DeleteObject(b);
    }
    return true;
}

void ReportCache(benchmark::State& state) {
    const platform::gdi::KeptPictures& cache = platform::gdi::ProcessKeptPictures();
    state.counters["kept"] = double(cache.Pictures.size());
    state.counters["counted_MiB"] = double(cache.Bytes) / double(1 << 20);
}

enum class Loaded { New, Kept };

// Loads of files with N pictures kept before: files the cache has not seen
// (one after the other past the kept ones), or files it keeps (spread over
// them).
void LoadsWithNKept(benchmark::State& state, Loaded which) {
    Stage stage;
    const int kept = int(state.range(0));
    if (!Keep(stage, kept)) state.SkipWithError("a picture did not load");
    int next = which == Loaded::New ? MostKept : 0;
    for (auto _ : state) {
        const HBITMAP b = stage.Ctrl->LoadBitmapFile(stage.Dc, SmallFile(next));
        next = which == Loaded::New ? next + 1 : (next + 7919) % kept;
        if (!b) state.SkipWithError("a picture did not load");
        DeleteObject(b);
    }
    ReportCache(state);
    bitmaps::SetBitmapCache(bitmaps::BitmapCacheUse::Off);
    bitmaps::SetBitmapCache(bitmaps::BitmapCacheUse::On);
}
void BM_LoadNewPictureWithNKept(benchmark::State& state) { LoadsWithNKept(state, Loaded::New); }
void BM_LoadKeptPictureWithNKept(benchmark::State& state) { LoadsWithNKept(state, Loaded::Kept); }
BENCHMARK(BM_LoadNewPictureWithNKept)->Arg(3000)->Arg(MostKept)->Iterations(Loads)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadKeptPictureWithNKept)->Arg(3000)->Arg(MostKept)->Iterations(Loads)->Unit(benchmark::kMicrosecond);

// The process's resident memory.
std::size_t ResidentBytes() {
    long pages = 0, resident = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return std::size_t(resident) * std::size_t(::sysconf(_SC_PAGESIZE));
}

// N buttons of one 2048 x 1024 strip (8 MiB of pixels): the pixels their
// strips hold, each block counted once, and what the resident memory grew by
// (which the pool of large blocks blurs), in MiB. Ten cost about one when the
// buttons share the file's pixels.
void BM_ButtonsOfOneLargeStrip(benchmark::State& state) {
    const int buttons = int(state.range(0));
    char pattern[] = "/tmp/tessel-bench-strip-XXXXXX";
    const std::string folder = ::mkdtemp(pattern);
    tessel::test::DibSpec spec;
    spec.WidthPx = 2048;
    spec.HeightPx = 1024;
    spec.Pixels.assign(std::size_t(spec.WidthPx) * std::size_t(spec.HeightPx), 0x336699);
    tessel::test::WriteBmpFile(folder + "/big.bmp", spec);
    double grewMib = 0, heldMib = 0;
    for (auto _ : state) {
        bitmaps::SetBitmapCache(bitmaps::BitmapCacheUse::Off);
        bitmaps::SetBitmapCache(bitmaps::BitmapCacheUse::On);
        Stage stage;
        stage.Ctrl->BitmapPath = folder;
        stage.Ctrl->StartForm("Main");
        const std::size_t before = ResidentBytes();
        for (int i = 0; i < buttons; ++i) stage.Ctrl->AddButton("b" + std::to_string(i), "1,big.bmp,0,0");
        grewMib = double(ResidentBytes() - before) / double(1 << 20);
        std::set<const void*> blocks;
        std::size_t held = 0;
        for (int i = 0; i < buttons; ++i) {
            const SymbolRecord* record = stage.Ctrl->RecordByName("b" + std::to_string(i));
            const platform::gdi::BitmapObject* strip = record ? platform::gdi::FindBitmap(record->Bitmap) : nullptr;
            if (strip && blocks.insert(strip->Pixels.get()).second)
                held += std::size_t(strip->PitchBytes) * std::size_t(strip->HeightPx);
        }
        heldMib = double(held) / double(1 << 20);
    }
    state.counters["held_MiB"] = heldMib;
    state.counters["grew_MiB"] = grewMib;
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}
BENCHMARK(BM_ButtonsOfOneLargeStrip)->Arg(1)->Arg(10)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
