// A C++ program that hosts the media-player toolbar on its own form through
// Tessel's embedding API, prints the events it receives and exits.
//
//   player ARTDIR [--desktop] [--png FILE]
//
// ARTDIR holds player.rg, which examples/make_art.lua draws (the build puts
// it in build/examples-art). Headless (the default) it clicks Play and Repeat
// itself, prints what the screen shows at Play, and writes the screen to FILE
// when asked; with --desktop it shows a window until the user closes it.
#include <tessel/tessel.hpp>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s ARTDIR [--desktop] [--png FILE]\n", argv[0]);
        return 2;
    }
    const std::string art = argv[1];
    bool desktop = false;
    std::string png;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--desktop") == 0) desktop = true;
        else if (std::strcmp(argv[i], "--png") == 0 && i + 1 < argc) png = argv[++i];
    }
    try {
        tessel::HostOptions options;
        options.Headless = !desktop;
        options.ScreenWidthPx = 352;
        options.ScreenHeightPx = 96;
        tessel::Host host(options);
        host.PlaceForm(0, 0, 352, 96, "Tessel media player");

        // The control comes from TESSEL.OCX, loaded and shared by the library.
        tessel::ControlOptions place;
        place.X = 16;
        place.Y = 16;
        place.WidthPx = 320;
        place.HeightPx = 64;
        tessel::Control bar = host.CreateControl(place);
        bar.Set("BitmapPath", art);
        bar.Set("BitmapResource", "player.rg");
        bar.Set("Wallpaper", "wallpaper.bmp");
        bar.Set("ShowToolTip", true);
        bar.Set("LabelShadow", true);
        bar.Set("LabelForeColor", 0xFFFFFF);
        bar.Set("LabelFontBold", true);

        bar.Call("StartForm", {"Player"});
        const char* names[] = {"Play", "Pause", "Stop", "Repeat"};
        const int x[] = {8, 60, 112, 176};
        for (int i = 0; i < 4; ++i) {
            std::string file = names[i];
            for (char& ch : file) ch = char(std::tolower(static_cast<unsigned char>(ch)));
            // Type 3: six looks, a toggle.
            bar.Call("AddButton", {names[i], "3," + file + ".bmp," + std::to_string(x[i]) + ",8"});
            bar.Call("SetButtonLabel", {names[i], names[i]});
            bar.Call("SetButtonToolTip", {names[i], names[i]});
        }
        // Type 9: three looks and a mask; hit only inside its circle.
        bar.Call("AddButton", {"Eject", "9,eject.bmp,264,8"});
        bar.Call("EndForm");
        bar.Call("SetButtonGroup", {"Play;Pause;Stop"});
        bar.Call("SetButtonOn", {"Stop", 1});
        bar.Call("SetButtonState", {"Stop", 2, false});
        bar.Call("OpenForm", {"Player"});

        // Every event is printed as it comes, with its arguments.
        for (const char* event : {"ButtonDown", "ButtonUp", "ButtonPress", "ButtonGotFocus", "ButtonLostFocus"}) {
            bar.On(event, [event](const tessel::Args& args) {
                std::printf("%s", event);
                for (const tessel::Value& value : args) std::printf(" %s", value.Describe().c_str());
                std::printf("\n");
            });
        }
        host.OnMessageBox([](const std::string& text) {
            std::printf("message box: %s\n", text.c_str());
            return true;
        });

        if (desktop) {
            host.Run();
            return 0;
        }
        host.Click(16 + 8 + 24, 16 + 8 + 24);    // Play
        host.Click(16 + 176 + 24, 16 + 8 + 24);  // Repeat
        host.Move(2, 2);
        host.Wait(500);
        std::printf("Play shows 0x%06X\n", unsigned(host.Pixel(16 + 8 + 6, 16 + 8 + 20).value_or(0)));
        std::printf("Repeat on: %s\n", bar.Call("GetButtonOn", {"Repeat"}).Describe().c_str());
        if (!png.empty()) host.Snapshot(png);
    } catch (const tessel::Error& e) {
        std::fprintf(stderr, "player: %s\n", e.what());
        return 1;
    }
    return 0;
}
