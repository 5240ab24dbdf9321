// A demo screen of every widget with Chinese text in the desktop window, for looking at the
// rendering and for measuring the window's cost (scripts/measure-widgets.sh):
//   QuietwickWidgetDemo [--screenshot FILE.png] [--input FILE] [--window-size WxH]
//                       [--reveal] [--full-text] [--seconds S]
// --reveal keeps a typewriter reveal running on the dialogue; --full-text fills the screen
// with text; --seconds ends the run after S seconds of frames.
#include "Engine/Backends/Sdl/SdlHost.h"
#include "WidgetDemoScene.h"

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

using namespace Quietwick::Engine;

int main(int argc, char** argv) {
    Sdl::SdlHostOptions options;
    bool reveal = false;
    bool fullText = false;
    double seconds = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--screenshot" && hasValue) {
            options.screenshotPath = argv[++i];
        } else if (arg == "--input" && hasValue) {
            options.inputPath = argv[++i];
        } else if (arg == "--window-size" && hasValue) {
            if (std::sscanf(argv[++i], "%dx%d", &options.windowWidth, &options.windowHeight) != 2) {
                std::cerr << "--window-size takes WIDTHxHEIGHT\n";
                return 2;
            }
        } else if (arg == "--seconds" && hasValue) {
            seconds = std::atof(argv[++i]);
        } else if (arg == "--reveal") {
            reveal = true;
        } else if (arg == "--full-text") {
            fullText = true;
        } else {
            std::cerr << "unknown option " << arg << '\n';
            return 2;
        }
    }
    options.audio = false;
    Sdl::SdlHost host(options); // no data directory: preferences in memory, no files written
    host.Engine().RegisterScene("Demo",
                                [&](Scene& scene) { Demo::BuildDemo(scene, reveal, fullText, seconds); });
    return host.Run("Demo");
}
