// Forms and buttons: defining buttons from a bundle held in memory, finding a
// record by name, and opening a form; and how those costs grow: AddButton and
// OpenForm with 100 000 buttons defined, and bitmaps taken from a large bundle
// after the first OpenForm.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "control/TesselCtrl.h"
#include "platform/framework/MessageBox.h"
#include "platform/window/MessageLoop.h"
#include "tests/support/DibWriter.h"

namespace {

// A control in user mode on a form window, and a folder for its files.
struct Stage {
    // The control gets a pointer to this site and a window inside the form, so both must outlive
    // it. The destructor resets the control first for that reason.
    CControlSite Site;
    CWnd Form;
    std::unique_ptr<CTesselCtrl> Ctrl = std::make_unique<CTesselCtrl>();
    std::string Folder;

    Stage() {
        // Closes a message box with IDOK as soon as it is presented, so a box raised during a run
        // does not wait for a user.
        SetMessageBoxPresenter([](MessageBoxRequest& box) { box.Close(IDOK); });
        Form.CreateEx(0, nullptr, "form", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 640, 480, HWND(), 0);
        Ctrl->SetClientSite(&Site);
        Ctrl->InitNew();
        Ctrl->CreateControlWindow(Form.m_hWnd, RECT{0, 0, 320, 200});
        // mkdtemp writes the chosen name over the X's, so the pattern must be a writable array and
        // not a pointer to a literal.
        char pattern[] = "/tmp/tessel-bench-XXXXXX";
        Folder = ::mkdtemp(pattern);
    }
    ~Stage() {
        Ctrl.reset();
        Form.DestroyWindow();
        platform::PumpMessages();
        // The overload taking an error code reports a failed removal there instead of throwing out
        // of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(Folder, ignored);
    }
};

// A bundle of one 16 x 48 three-frame strip named play.bmp.
std::vector<std::uint8_t> OneStripBundle() {
    tessel::test::DibSpec spec;
    spec.WidthPx = 16;
    spec.HeightPx = 48;
    spec.BitCount = 24;
    spec.Pixels.assign(16 * 48, 0x336699);
    const std::vector<std::uint8_t> image = tessel::test::BmpFile(spec);
    // The header takes 12 bytes: two letters, the entry count as 16 bits with the low byte first,
    // then two 32-bit values, which are the offset of the image area and its length.
    std::vector<std::uint8_t> out = {'R', 'G', 1, 0};
    auto put32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(v >> (8 * i)));
    };
    // One entry takes 48 bytes, 8 for its size and offset and 40 for its name, so the images start
    // at byte 60.
    put32(12 + 48);
    put32(std::uint32_t(image.size()));
    put32(std::uint32_t(image.size()));
    // The entry's offset counts from the start of the image area, not of the file, so the first
    // image has 0.
    put32(0);
    // The array's unused bytes are zero, and all 40 are written, because the name field has a
    // fixed width.
    const char name[40] = "play.bmp";
    out.insert(out.end(), name, name + 40);
    out.insert(out.end(), image.begin(), image.end());
    return out;
}

// Numbers run from 0, so a count of 2 with "Button" gives Button0 and Button1. Building the names
// beforehand keeps string work out of the timed loops.
std::vector<std::string> Names(int count, const char* prefix) {
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) names.push_back(prefix + std::to_string(i));
    return names;
}

void BM_AddButtonFromHeldBundle(benchmark::State& state) {
    Stage stage;
    const std::string bundlePath = stage.Folder + "/strips.res";
    {
        const std::vector<std::uint8_t> bytes = OneStripBundle();
        std::FILE* f = std::fopen(bundlePath.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    const int count = int(state.range(0));
    const std::vector<std::string> names = Names(count, "Button");
    CTesselCtrl& c = *stage.Ctrl;
    for (auto _ : state) {
        // Each iteration defines the same names again, so the control is reset first, with the
        // clock stopped. The timed part is the AddButton calls.
        state.PauseTiming();
        c.ResetControl();
        c.BitmapResource = bundlePath;
        c.StartForm("Main");
        state.ResumeTiming();
        for (const std::string& name : names) benchmark::DoNotOptimize(c.AddButton(name, "2,play.bmp,10,4"));
    }
    // Shows that the bitmaps really came from the bundle: its image is still held, and the
    // 48-pixel strip was cut into three frames of 16.
    if (!c.BundleImage || c.RecordByName(names.back())->Height != 16) state.SkipWithError("not served by the bundle");
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_AddButtonFromHeldBundle)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_RecordByName(benchmark::State& state) {
    Stage stage;
    CTesselCtrl& c = *stage.Ctrl;
    const int count = int(state.range(0));
    c.StartForm("Main");
    for (const std::string& name : Names(count, "Button")) c.AddButton(name, "0,,0,0,8,8");
    // Looked up in another case than defined, as scripts do.
    const std::vector<std::string> lookups = Names(count, "BUTTON");
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(c.RecordByName(lookups[i]));
        // 7919 shares no factor with 10000, so the index goes 0, 7919, 5838 and so on through
        // every name before it repeats, and neighbouring names are not looked up in a row. Another
        // count should keep that property.
        i = (i + 7919) % lookups.size();
    }
    if (!c.RecordByName(lookups[0])) state.SkipWithError("names not found");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RecordByName)->Arg(10000);

// OpenForm of a 40-button form, alternating between the first and the last of
// `forms` such forms, so every call fills all 40 slots.
void OpenForm40(benchmark::State& state, int forms) {
    Stage stage;
    CTesselCtrl& c = *stage.Ctrl;
    for (int f = 0; f < forms; ++f) {
        c.StartForm("Form" + std::to_string(f));
        // The B between the two numbers keeps names unique across forms: F1B12 and F11B2 stay
        // different.
        for (int i = 0; i < 40; ++i) c.AddButton("F" + std::to_string(f) + "B" + std::to_string(i), "0,,0,0,8,8");
    }
    // At least two forms are needed for the calls to alternate; with one, both names would be
    // Form0.
    const std::string first = "Form0", last = "Form" + std::to_string(forms - 1);
    bool atFirst = true;
    for (auto _ : state) {
        benchmark::DoNotOptimize(c.OpenForm(atFirst ? first : last));
        atFirst = !atFirst;
    }
    if (c.SlotCount != 40) state.SkipWithError("the form did not open");
    state.SetItemsProcessed(state.iterations());
}

void BM_OpenForm40(benchmark::State& state) { OpenForm40(state, 2); }
BENCHMARK(BM_OpenForm40);

// The same while 100 000 buttons are defined.
void BM_OpenForm40Of100000(benchmark::State& state) { OpenForm40(state, 2500); }
BENCHMARK(BM_OpenForm40Of100000)->Unit(benchmark::kMicrosecond);

// AddButton while 100 000 buttons are defined, in forms of 40: the average over
// all of them and over the last tenth, which runs against the fullest tables.
void BM_AddButton100000(benchmark::State& state) {
    Stage stage;
    CTesselCtrl& c = *stage.Ctrl;
    constexpr int Count = 100000;
    const std::vector<std::string> names = Names(Count, "Button");
    double allSeconds = 0, lastTenthSeconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        c.ResetControl();
        state.ResumeTiming();
        // The library's timer gives one figure for the whole iteration, so a separate clock is
        // read to split off the last tenth.
        const auto start = std::chrono::steady_clock::now();
        auto lastTenth = start;
        for (int i = 0; i < Count; ++i) {
            if (i % 40 == 0) c.StartForm("Form" + std::to_string(i / 40));
            // Taken at i = 90000, just after that button's StartForm, so the last tenth includes
            // 249 StartForm calls rather than 250.
            if (i == Count - Count / 10) lastTenth = std::chrono::steady_clock::now();
            c.AddButton(names[std::size_t(i)], "0,,0,0,8,8");
        }
        const auto end = std::chrono::steady_clock::now();
        allSeconds += std::chrono::duration<double>(end - start).count();
        lastTenthSeconds += std::chrono::duration<double>(end - lastTenth).count();
    }
    if (!c.RecordByName(names.back())) state.SkipWithError("the last button is missing");
    const double n = double(state.iterations());
    // Seconds per iteration, divided by the buttons added and scaled to microseconds: 0.2 s for
    // 100 000 buttons gives 2.
    state.counters["us/add"] = allSeconds / n / Count * 1e6;
    state.counters["us/add_last10%"] = lastTenthSeconds / n / (Count / 10) * 1e6;
}
// Fixed at one iteration, since each one defines all 100 000 buttons.
BENCHMARK(BM_AddButton100000)->Unit(benchmark::kMillisecond)->Iterations(1);

// A bundle of 1 000 entries of 96 x 96 24-bit pictures, about 27 MB.
std::vector<std::uint8_t> LargeBundle(int entries) {
    tessel::test::DibSpec spec;
    spec.WidthPx = 96;
    spec.HeightPx = 96;
    spec.BitCount = 24;
    spec.Pixels.assign(96 * 96, 0x336699);
    const std::vector<std::uint8_t> image = tessel::test::BmpFile(spec);
    // For 1 000 entries the images start at 12 + 48 * 1000 = 48012.
    const std::uint32_t areaAt = 12 + 48 * std::uint32_t(entries);
    // The count is split into two bytes, low one first: 1000 becomes 232 and 3. It must therefore
    // stay below 65536.
    std::vector<std::uint8_t> out = {'R', 'G', std::uint8_t(entries), std::uint8_t(entries >> 8)};
    auto put32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(v >> (8 * i)));
    };
    put32(areaAt);
    put32(std::uint32_t(image.size()) * std::uint32_t(entries));
    // The size and offset pairs of all entries come first, then all the names in the same order,
    // then the images. An entry is matched to its name by position.
    for (int i = 0; i < entries; ++i) {
        put32(std::uint32_t(image.size()));
        put32(std::uint32_t(image.size()) * std::uint32_t(i));
    }
    for (int i = 0; i < entries; ++i) {
        // Cleared on each pass, so the bytes after the name are zero.
        char name[40] = {};
        std::snprintf(name, sizeof name, "pic%d.bmp", i);
        out.insert(out.end(), name, name + 40);
    }
    for (int i = 0; i < entries; ++i) out.insert(out.end(), image.begin(), image.end());
    return out;
}

// 40 buttons taking their strips from a 1 000-entry bundle after the first
// OpenForm has released the bundle's image.
void BM_Bundle40AfterOpenForm(benchmark::State& state) {
    Stage stage;
    const std::string bundlePath = stage.Folder + "/large.res";
    {
        const std::vector<std::uint8_t> bytes = LargeBundle(1000);
        std::FILE* f = std::fopen(bundlePath.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        state.counters["bundle_MB"] = double(bytes.size()) / 1e6;
    }
    CTesselCtrl& c = *stage.Ctrl;
    for (auto _ : state) {
        state.PauseTiming();
        c.ResetControl();
        c.BitmapResource = bundlePath;
        c.StartForm("First");
        c.AddButton("Opener", "2,pic0.bmp,0,0");
        // Opening a form makes the control release the bundle's image, so the timed AddButton
        // calls below start without it.
        c.OpenForm("First");
        c.StartForm("Main");
        state.ResumeTiming();
        // Steps of 25 pick pic0 to pic975, so the 40 entries are all different and spread over the
        // whole bundle.
        for (int i = 0; i < 40; ++i)
            c.AddButton("B" + std::to_string(i), "2,pic" + std::to_string(i * 25) + ".bmp,0,0");
    }
    const SymbolRecord* last = c.RecordByName("B39");
    // Here the image must not be held at the end, the reverse of the held-bundle benchmark, and a
    // height of 32 is one of three frames in a 96-pixel picture.
    if (c.BundleImage || !last || last->Height != 32) state.SkipWithError("not served by the bundle");
}
BENCHMARK(BM_Bundle40AfterOpenForm)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
