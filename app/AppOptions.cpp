/*
 * Turns the command line into an AppOptions and supplies the help text. One pass over the
 * arguments handles the help flags alone and pairs each other known option with the argument after
 * it. Results gather in a local copy that reaches the caller only when the whole line has parsed,
 * so the first error leaves the caller's options as they were. Paths are stored as given, without
 * checking that they exist.
 */
#include "AppOptions.h"

#include "Base/Text.h"

namespace Quietwick::App {

namespace {

constexpr int MinimumSide = 160;
constexpr int MaximumSide = 8192;

// "WIDTHxHEIGHT", each side within the limits.
bool TryParseSize(std::string_view text, int& width, int& height) {
    const auto separator = text.find('x');
    // Without this test, npos + 1 would wrap to 0 and both substr calls would return the whole
    // text, so "540" would pass as 540x540.
    if (separator == std::string_view::npos) {
        return false;
    }
    const auto w = Base::Text::TryParseInt32(text.substr(0, separator));
    const auto h = Base::Text::TryParseInt32(text.substr(separator + 1));
    // The empty checks come first because the range tests dereference w and h. "540x960" splits at
    // index 3 into 540 and 960 and passes; "100x960" fails, as 100 is below 160.
    if (!w || !h || *w < MinimumSide || *h < MinimumSide || *w > MaximumSide || *h > MaximumSide) {
        return false;
    }
    width = *w;
    height = *h;
    return true;
}

} // namespace

bool TryParseAppOptions(std::span<const std::string_view> arguments, AppOptions& options,
                        std::string& error) {
    AppOptions parsed;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        if (argument == "--help" || argument == "-h") {
            // Parsing goes on after help, so a bad argument later in the line still makes the call
            // fail.
            parsed.help = true;
            continue;
        }
        const bool takesValue = argument == "--data-dir" || argument == "--assets" ||
                                argument == "--window-size" || argument == "--safe-area" ||
                                argument == "--input" || argument == "--screenshot" || argument == "--import";
        if (!takesValue) {
            error = "unknown option: " + std::string(argument) + " (see --help)";
            return false;
        }
        // An option right after one that takes a value means the value was left out (a
        // path that starts with "--" can be written "./--name").
        if (i + 1 >= arguments.size() || arguments[i + 1].empty() || arguments[i + 1].starts_with("--")) {
            error = std::string(argument) + " needs a value (see --help)";
            return false;
        }
        // The increment consumes the value, so the loop doesn't read it as an option. A repeated
        // option overwrites the earlier one.
        const std::string_view value = arguments[++i];
        if (argument == "--data-dir") {
            parsed.dataDirectory = value;
        } else if (argument == "--assets") {
            parsed.assetDirectory = value;
        } else if (argument == "--window-size") {
            if (!TryParseSize(value, parsed.windowWidth, parsed.windowHeight)) {
                error = "--window-size takes WIDTHxHEIGHT, each side " + std::to_string(MinimumSide) +
                        " to " + std::to_string(MaximumSide) + " pixels, not " + std::string(value);
                return false;
            }
        } else if (argument == "--safe-area") {
            std::string reason;
            if (!Engine::TryParseSafeAreaOption(value, parsed.safeArea, reason)) {
                error = "--safe-area: " + reason;
                return false;
            }
        } else if (argument == "--input") {
            parsed.inputScript = value;
        } else if (argument == "--import") {
            parsed.importFile = value;
        } else {
            // Only --screenshot gets here. An option added to takesValue without its own branch
            // would end up here too.
            parsed.screenshot = value;
        }
    }
    options = std::move(parsed);
    return true;
}

std::string AppUsage() {
    // Written by hand: a new option must be added here as well, and 540x960 must match the
    // defaults in AppOptions.
    return "Usage: quietwick [options]\n"
           "\n"
           "Quietwick, five night shifts in a convenience store, in a portrait window.\n"
           "\n"
           "Options:\n"
           "  --data-dir DIR       where saves, preferences and the log live (default: the\n"
           "                       per-user data directory, $QUIETWICK_DATA_DIR or\n"
           "                       ~/.local/share/quietwick)\n"
           "  --assets DIR         the game's assets (narrative files, portraits, voice lines)\n"
           "  --window-size WxH    window size in pixels (default 540x960)\n"
           "  --safe-area SPEC     simulated unsafe margins: none, notch, or\n"
           "                       TOP,BOTTOM[,LEFT,RIGHT] in pixels\n"
           "  --input FILE         play the input steps in FILE into the game, one a line:\n"
           "                       press an object path, the back key, background and focus\n"
           "                       events, waits of N frames or S seconds\n"
           "  --screenshot FILE    write the frame after the input steps (without --input,\n"
           "                       the first interactive frame of the main menu) as a PNG\n"
           "                       and exit\n"
           "  --import FILE        the file 导入存档 in the settings reads (default: the last\n"
           "                       export, exports/quietwick-save.json in the data directory)\n"
           "  -h, --help           print this help and exit\n"
           "\n"
           "Without a display, run it offscreen for a screenshot:\n"
           "  SDL_VIDEODRIVER=offscreen quietwick --screenshot menu.png\n";
}

} // namespace Quietwick::App
