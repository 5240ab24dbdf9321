// The studio's engine: one JSON call in, one JSON answer out, for a Web Worker. The call
// writes the project's files into the in-memory file system at the paths the author sees
// (assets/narrative/night1.json, ...) and runs the quietwick-story command on them, so the
// findings and answers are exactly the command line's, paths included.
#include "Commands/StoryCommand.h"
#include "Engine/Text/Font.h"
#include "Engine/Text/TextLayout.h"
#include "Systems/PortraitFit.h"
#include "UI/Theme.h"
#include "WitnessReplay.h"

#include <algorithm>
#include <cerrno>
#include <emscripten.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <spawn.h>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace Quietwick;
using Json = nlohmann::json;

std::string answer; // the last answer, alive until the next call

// The command's error stream. With progress asked for, the explorer keeps a progress line
// on it ("\r\033[K[3/462] ending:..."): each is handed to the page as it is flushed, and
// the text the answer reports is the stream without them.
class ProgressBuffer : public std::stringbuf {
public:
    std::string Errors() const {
        std::string text = str(), kept;
        std::size_t start = 0;
        while (start < text.size()) {
            const auto next = text.find(Clear, start + 1);
            const auto piece =
                text.substr(start, next == std::string::npos ? std::string::npos : next - start);
            if (!piece.starts_with(Clear))
                kept += piece;
            else if (const auto line = piece.find('\n'); line != std::string::npos)
                kept += piece.substr(line + 1); // what followed the progress line
            start = next == std::string::npos ? text.size() : next;
        }
        return kept;
    }

protected:
    int sync() override {
        const std::string text = str();
        const auto last = text.rfind(Clear);
        if (last != std::string::npos && last + Clear.size() < text.size()) {
            const std::string line = text.substr(last + Clear.size());
            if (line.find('\n') == std::string::npos && line != _shown) {
                _shown = line;
                // clang-format off
                EM_ASM({ if (Module["studioProgress"]) Module["studioProgress"](UTF8ToString($0)); }, line.c_str());
                // clang-format on
            }
        }
        return 0;
    }

private:
    static constexpr std::string_view Clear = "\r\033[K";
    std::string _shown;
};

bool TryWrite(const std::string& path, const std::string& text, std::string& error) {
    std::error_code code;
    const std::filesystem::path file(path);
    if (file.is_absolute() || path.find("..") != std::string::npos) {
        error = "the path must be relative and inside the project: " + path;
        return false;
    }
    if (file.has_parent_path())
        std::filesystem::create_directories(file.parent_path(), code);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

// The project's files as the request lists them: [{"path", "text"}]. Pictures (portraits,
// scenes) are empty placeholders at their paths: lint only reads which exist.
bool TryWriteProject(const Json& request, std::string& error) {
    std::error_code code;
    std::filesystem::remove_all("assets", code);
    std::filesystem::remove_all("docs", code);
    for (const auto& file : request.value("files", Json::array()))
        if (!TryWrite(file.at("path").get<std::string>(), file.at("text").get<std::string>(), error))
            return false;
    for (const auto& path : request.value("placeholders", Json::array()))
        if (!TryWrite(path.get<std::string>(), "", error))
            return false;
    return true;
}

// The game's dialogue box, laid out as the game lays it: its face (the web build's subset,
// embedded at FontPath), its text width and line spacing, at each of the player's text sizes.
// Lines and box heights are in the reference pixels of the 1080-wide canvas.
constexpr const char* FontPath = "/fonts/QuietwickSC.otf";

Json Measure(const Json& texts) {
    static std::unique_ptr<Engine::Font> font;
    if (!font) {
        std::string error;
        if (!Engine::Font::TryOpen(FontPath, 0, font, error))
            return Json{{"error", error}};
    }
    namespace Fit = Systems::PortraitFit;
    constexpr Systems::TextSize Sizes[] = {Systems::TextSize::Standard, Systems::TextSize::Large,
                                           Systems::TextSize::ExtraLarge};
    Json sizes = Json::array(), measured = Json::array();
    for (const auto size : Sizes)
        sizes.push_back(UI::Theme::Type::BodyAt(size));
    for (const auto& text : texts) {
        Json each = Json::array();
        for (const auto size : Sizes) {
            Engine::TextLayoutSettings settings;
            settings.width = Fit::TextWidth;
            settings.fontSize = UI::Theme::Type::BodyAt(size);
            settings.lineSpacing = Fit::LineSpacing;
            const auto layout = Engine::LayOutText(text.get<std::string>(), settings, *font);
            const float box = layout.contentHeight + Fit::BoxPadding;
            // The box grows with its text up to the tallest box; past that the text scrolls.
            each.push_back({{"lines", layout.lines.size()},
                            {"box", std::clamp(box, Fit::ShortestBox, Fit::TallestBox)},
                            {"scrolls", box > Fit::TallestBox}});
        }
        measured.push_back(std::move(each));
    }
    return Json{{"sizes", sizes}, {"width", Fit::TextWidth}, {"measured", measured}};
}

std::string Call(const std::string& text) {
    Json request;
    try {
        request = Json::parse(text);
    } catch (const Json::exception& exception) {
        return Json{{"error", std::string("the request is not JSON: ") + exception.what()}}.dump();
    }
    try {
        if (request.contains("measure"))
            return Measure(request.at("measure")).dump(-1, ' ', false, Json::error_handler_t::replace);
        std::string error;
        if (!TryWriteProject(request, error))
            return Json{{"error", error}}.dump();
        if (request.contains("witness"))
            return Studio::WitnessStates(request.at("witness"))
                .dump(-1, ' ', false, Json::error_handler_t::replace);
        std::vector<std::string> arguments;
        for (const auto& argument : request.at("arguments"))
            arguments.push_back(argument.get<std::string>());
        std::istringstream input;
        std::ostringstream output;
        ProgressBuffer buffer;
        std::ostream errors(&buffer);
        const int status = Quietwick::Tools::RunStoryCommand(arguments, input, output, errors,
                                                             request.value("progress", false));
        return Json{{"status", status}, {"output", output.str()}, {"errors", buffer.Errors()}}.dump(
            -1, ' ', false, Json::error_handler_t::replace);
    } catch (const std::exception& exception) {
        return Json{{"error", exception.what()}}.dump();
    }
}

} // namespace

// The browser has no processes: the graph command's call of Graphviz fails as a missing
// program would, and the studio draws its own map.
extern "C" int posix_spawnp(pid_t*, const char*, const posix_spawn_file_actions_t*, const posix_spawnattr_t*,
                            char* const[], char* const[]) {
    return ENOSYS;
}

// {"files": [{"path", "text"}], "placeholders": [paths], "arguments": ["lint", ...], "progress"} →
// {"status", "output", "errors"}, or {"error"} when the request itself is wrong.
// {"files", "witness": {...}} → the states witness paths pass through at a node (WitnessReplay.h).
// {"measure": [texts]} → {"sizes", "width", "measured": [[{"lines", "box", "scrolls"}] per size]}. With
// "progress", the explorer's progress lines go to the studioProgress(text) given to the module meanwhile.
extern "C" EMSCRIPTEN_KEEPALIVE const char* quietwick_studio_call(const char* request) {
    answer = Call(request);
    return answer.c_str();
}

int main() {
    // The project lives in a folder of its own, and relative paths are the author's.
    std::error_code code;
    std::filesystem::create_directories("/project", code);
    std::filesystem::current_path("/project", code);
    return 0;
}
