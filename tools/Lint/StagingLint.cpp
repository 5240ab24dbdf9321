/*
 * Holds a staging map against the parsed nights and the picture files, in both directions: what
 * the nights need must be staged, and what the map names must exist. LintStaging makes a
 * StagingLinter for one call, whose Run parses the map, checks night by night and then the
 * endings. The ending checks come last because they need the ending nodes gathered from the
 * nights. Each finding goes through Add, which turns a JSON pointer into a position.
 */
#include "Lint/StagingLint.h"

#include "Base/Text.h"
#include "Common/JsonSourceMap.h"
#include "Narrative/NarrativeConfigService.h"
#include "Systems/PortraitFit.h"
#include "Systems/SceneCatalog.h"
#include "Systems/StagingMap.h"

#include <cmath>
#include <filesystem>
#include <optional>
#include <set>

namespace Quietwick::Tools {

namespace {

namespace fs = std::filesystem;

constexpr float LargestText = 54; // 特大

std::string Quote(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

// A picture id names a source, or a variant of one drawn by a stylesheet.
bool SceneSourceExists(const fs::path& scenes, const std::string& id) {
    std::error_code error;
    if (fs::exists(scenes / (id + ".svg"), error))
        return true;
    // Splits at the last underscore: "shop_front_night" needs both shop_front.night.css and
    // shop_front.svg. An id with its only underscore in front, such as "_night", has no source
    // name and fails.
    const auto cut = id.rfind('_');
    return cut != std::string::npos && cut > 0 &&
           fs::exists(scenes / (id.substr(0, cut) + "." + id.substr(cut + 1) + ".css"), error) &&
           fs::exists(scenes / (id.substr(0, cut) + ".svg"), error);
}

// Holds the input by reference, so the input must outlive it. Findings pile up in one member, so
// an instance is meant for a single Run.
class StagingLinter {
public:
    explicit StagingLinter(const StagingLintInput& input) : _input(input) {}

    std::vector<LintFinding> Run() {
        SourcePosition errorPosition;
        // Scanned before the map is parsed, so that Add can place the parse error as well.
        _map.TryScan(_input.text, errorPosition);
        Systems::StagingMap staging;
        std::string error;
        if (!Systems::StagingMap::TryParse(_input.text, staging, error)) {
            // The reader names the place as a pointer after the file name.
            const auto slash = error.find(" /");
            // In "map /a: bad" the blank before the slash is at 3 and the colon at 6, so two
            // characters from 4 are taken: "/a". The colon is sought after the slash so that one
            // in the file name does not end the pointer early.
            const auto colon = error.find(": ", slash == std::string::npos ? 0 : slash);
            const std::string pointer = slash != std::string::npos && colon != std::string::npos
                                            ? error.substr(slash + 1, colon - slash - 1)
                                            : std::string();
            // A lone "/" stands for the root here, while in a JSON pointer it would name a member
            // with an empty key; hence the change to "".
            Add(pointer == "/" ? "" : pointer, FindingSeverity::Error, error);
            return _findings;
        }
        const fs::path assets(_input.assets);
        const fs::path scenes = assets / std::string(Systems::SceneCatalog::Folder);
        const fs::path portraits = assets / "portraits";
        std::set<std::string> missingScenes;
        auto checkScene = [&](const std::string& id, const std::string& pointer) {
            if (id == Systems::SceneCatalog::Black || SceneSourceExists(scenes, id))
                return;
            // Keyed by scene and place together: a missing scene is reported at each place that
            // names it, but once per place.
            if (missingScenes.insert(id + pointer).second)
                Add(pointer, FindingSeverity::Error,
                    "scene " + Quote(id) + " has no picture in " + scenes.string());
        };

        for (std::size_t n = 0; n < staging.Nights().size(); ++n) {
            const Systems::NightStaging& night = staging.Nights()[n];
            // With three nights linted, 0 and 4 are both reported. Zero needs the test of its own,
            // as it is not above the count.
            if (night.night < 1 || static_cast<std::size_t>(night.night) > _input.nights.size())
                Add("/nights/" + std::to_string(n) + "/night", FindingSeverity::Error,
                    "night " + std::to_string(night.night) + " is not among the nights linted");
        }
        // Collected over all nights, because the map keys its endings by node id alone, without a
        // night.
        std::set<std::string> endingNodes;
        for (std::size_t i = 0; i < _input.nights.size(); ++i) {
            const auto number = static_cast<std::int32_t>(i + 1);
            std::optional<Narrative::NarrativeDatabase> database;
            std::optional<Narrative::NarrativeValidationResult> validation;
            if (!Narrative::NarrativeConfigService::TryParse(_input.nights[i].text, database, validation,
                                                             error) ||
                !database)
                continue; // the night's own lint says why
            const Systems::NightStaging* night = staging.Night(number);
            const std::string nightPointer = NightPointer(staging, number);
            if (night == nullptr) {
                Add("/nights", FindingSeverity::Error,
                    "night " + std::to_string(number) + " (" + _input.nights[i].file +
                        ") has no staging: its lines would stand on the fallback scene");
                continue;
            }
            checkScene(night->defaultScene, nightPointer + "/scene");
            std::set<std::string, std::less<>> ids;
            for (const auto& node : database->nodes) {
                if (!node)
                    continue;
                ids.insert(node->id);
                if (node->IsEnding())
                    endingNodes.insert(node->id);
                const Systems::Staging resolved = staging.Resolve(number, node->id);
                // Findings about a node without an entry go to the night's scene, the place that
                // stages it.
                const auto entry = night->nodes.find(node->id);
                const std::string pointer = entry == night->nodes.end() ? nightPointer + "/scene"
                                                                        : nightPointer + "/nodes/" + node->id;
                // Only a scene the entry itself names is checked here. The default was checked
                // once above, so a missing default does not repeat for each node that uses it.
                if (entry != night->nodes.end() && entry->second.scene)
                    checkScene(resolved.scene, pointer);
                // A pose takes the place of the node's portrait, so it is the one named in the
                // size warning.
                const std::string portrait = resolved.pose.empty() ? node->portrait : resolved.pose;
                if (!resolved.pose.empty()) {
                    std::error_code missing;
                    if (Base::Text::IsBlank(node->portrait))
                        Add(pointer + "/pose", FindingSeverity::Warning,
                            "pose " + Quote(resolved.pose) + " on node " + Quote(node->id) +
                                ", which shows no portrait, is never seen");
                    else if (!fs::exists(portraits / (resolved.pose + ".svg"), missing))
                        Add(pointer + "/pose", FindingSeverity::Error,
                            "pose " + Quote(resolved.pose) + " has no portrait in " + portraits.string());
                }
                // The size check below concerns a figure, so a node that shows none is done here.
                if (Base::Text::IsBlank(node->portrait))
                    continue;
                const std::size_t choices = node->choices ? node->choices->size() : 0;
                // The tightest case is measured: shortest canvas, largest text, and all choices
                // counted whether or not a requirement hides some. A scale of 0.714 is reported as
                // 71%.
                const float scale =
                    Systems::PortraitFit::Scale(Systems::PortraitFit::ShortestCanvas,
                                                Base::Text::Utf16Length(node->text), LargestText, choices);
                if (scale < Systems::PortraitFit::SmallestScale)
                    Add(pointer, FindingSeverity::Warning,
                        "portrait " + Quote(portrait) + " of node " + Quote(node->id) + " shrinks to " +
                            std::to_string(static_cast<int>(std::lround(scale * 100))) +
                            "% on the shortest phone at 特大 with " + std::to_string(choices) +
                            " choice(s): shorten the line or offer fewer choices");
            }
            // The reverse check, from map to night. It waits until the loop above has put every
            // node id in the set.
            for (const auto& [id, entry] : night->nodes) {
                if (!ids.contains(id))
                    Add(nightPointer + "/nodes/" + id, FindingSeverity::Error,
                        "node " + Quote(id) + " is not a node of night " + std::to_string(number));
            }
        }
        for (const auto& [id, ending] : staging.Endings()) {
            const std::string pointer = "/endings/" + id;
            if (!endingNodes.contains(id))
                Add(pointer, FindingSeverity::Error,
                    "node " + Quote(id) + " is not an ending node of the nights");
            checkScene(ending.picture, pointer + "/picture");
        }
        // The loop above finds entries without an ending node; this one finds ending nodes without
        // an entry.
        for (const std::string& id : endingNodes) {
            if (staging.Ending(id) == nullptr)
                Add(staging.Endings().empty() ? "" : "/endings", FindingSeverity::Error,
                    "ending node " + Quote(id) + " has no illustration and closing lines");
        }
        return _findings;
    }

private:
    // Pointers need the place in the array, not the night's number: if night 3 is listed first,
    // its pointer is "/nights/0". Without an entry the whole array is named.
    static std::string NightPointer(const Systems::StagingMap& staging, std::int32_t night) {
        for (std::size_t n = 0; n < staging.Nights().size(); ++n) {
            if (staging.Nights()[n].night == night)
                return "/nights/" + std::to_string(n);
        }
        return "/nights";
    }

    void Add(std::string pointer, FindingSeverity severity, std::string message) {
        SourcePosition position;
        while (true) {
            // Tries the full pointer, then drops its last step each time:
            // "/nights/0/nodes/N01_x/pose" can end at "/nights/0" when the deeper parts are not in
            // the text. If even the root is unknown, the default position stays.
            if (auto found = _map.ValuePosition(pointer)) {
                position = *found;
                break;
            }
            const auto slash = pointer.rfind('/');
            if (slash == std::string::npos || pointer.empty())
                break;
            pointer.resize(slash);
        }
        _findings.push_back(LintFinding{_input.file, position, severity, std::move(message)});
    }

    const StagingLintInput& _input;
    JsonSourceMap _map;
    std::vector<LintFinding> _findings;
};

} // namespace

std::vector<LintFinding> LintStaging(const StagingLintInput& input) {
    return StagingLinter(input).Run();
}

} // namespace Quietwick::Tools
