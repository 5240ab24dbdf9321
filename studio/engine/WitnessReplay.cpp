#include "WitnessReplay.h"

#include "Explorer/StateSpace.h"
#include "Narrative/NarrativeConfigService.h"
#include "Systems/SaveFileFormat.h"

#include <fstream>
#include <sstream>
#include <utility>

namespace Quietwick::Studio {

namespace {

using Json = nlohmann::json;
using Tools::NightPath;
using Tools::StoryPath;
using Tools::Explore::StateSpace;
using Tools::Explore::Step;

// Whether a path played so far can still become the witness: every night before the last
// one equal, the last one's choices a beginning of the witness's.
bool Leads(const StoryPath& played, const StoryPath& witness) {
    if (played.size() > witness.size())
        return false;
    for (std::size_t index = 0; index < played.size(); ++index) {
        const NightPath& mine = played[index];
        const NightPath& theirs = witness[index];
        if (index + 1 < played.size()) {
            if (mine != theirs)
                return false;
            continue;
        }
        if (mine.night != theirs.night || mine.replay != theirs.replay ||
            mine.choices.size() > theirs.choices.size() ||
            !std::equal(mine.choices.begin(), mine.choices.end(), theirs.choices.begin()))
            return false;
        if (mine.upgrade && mine.upgrade != theirs.upgrade)
            return false;
    }
    return true;
}

struct Children : Tools::Explore::Sink {
    struct Child {
        Core::GameState state;
        std::size_t vertex{0};
        Step step;
    };
    std::vector<Child> list;

    // The state is the expansion's scratch: kept by copy.
    void Child(Core::GameState& state, std::size_t vertex, Step step) override {
        list.push_back({state, vertex, step});
    }
    void Problem(Tools::Explore::ProblemKind, std::int32_t, const std::string&, const std::string&,
                 const std::string&, const Step*) override {}
};

StoryPath PathOf(const Json& json) {
    StoryPath path;
    for (const auto& night : json) {
        NightPath entry;
        entry.night = night.at("night").get<std::int32_t>();
        entry.choices = night.value("choices", std::vector<std::string>{});
        if (night.contains("upgrade") && night.at("upgrade").is_string())
            entry.upgrade = night.at("upgrade").get<std::string>();
        entry.replay = night.value("replay", false);
        path.push_back(std::move(entry));
    }
    return path;
}

// Plays the witness from a new game through the game's own steps, and on past its end for
// as long as nothing is chosen; the state standing at `target` on the way, on its first
// visit. False when a step of the witness is not offered.
bool Replay(const StateSpace& space, const StoryPath& witness, std::size_t target,
            std::optional<Core::GameState>& found) {
    Children start;
    space.Begin(start);
    if (start.list.empty())
        return false;
    auto current = std::move(start.list.front());
    StoryPath played;
    space.AppendStep(played, current.step, current.vertex,
                     static_cast<std::int32_t>(space.Model().Vertices()[current.vertex].night + 1));
    StateSpace::Workspace workspace;
    // A night of continues is as long as its nodes; no witness is longer than this.
    for (std::size_t steps = 0; steps < 100'000; ++steps) {
        if (current.vertex == target) {
            found = current.state;
            return true;
        }
        Children next;
        space.Expand(current.state, current.vertex, next, workspace);
        bool moved = false;
        for (auto& child : next.list) {
            StoryPath longer = played;
            space.AppendStep(longer, child.step, current.vertex,
                             static_cast<std::int32_t>(space.Model().Vertices()[child.vertex].night + 1));
            if (!Leads(longer, witness))
                continue;
            played = std::move(longer);
            current = std::move(child);
            moved = true;
            break;
        }
        if (!moved)
            return played == witness;
    }
    return false;
}

} // namespace

Json WitnessStates(const Json& request) {
    std::vector<Narrative::NarrativeDatabase> databases;
    for (const auto& file : request.at("nights")) {
        std::ifstream in(file.get<std::string>(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        std::optional<Narrative::NarrativeDatabase> database;
        std::optional<Narrative::NarrativeValidationResult> validation;
        std::string error;
        if (!Narrative::NarrativeConfigService::TryParse(text.str(), database, validation, error))
            return Json{{"error", file.get<std::string>() + ": " + error}};
        databases.push_back(std::move(*database));
    }
    std::vector<const Narrative::NarrativeDatabase*> nights;
    for (const auto& database : databases)
        nights.push_back(&database);
    const Tools::StoryModel model(nights, Tools::StoryModel::Replays::Yes);
    // Nothing dropped or merged: the states are shown whole.
    const StateSpace space(nights, model, nights.size() - 1, Tools::Explore::Reductions{false, false});
    const auto night = request.at("night").get<std::size_t>();
    const auto target = model.VertexOf(night - 1, request.at("node").get<std::string>());
    if (night < 1 || night > nights.size() || !target)
        return Json{{"error", "no such node in the nights"}};
    Json states = Json::array(), missed = Json::array();
    std::size_t index = 0;
    for (const auto& path : request.at("paths")) {
        std::optional<Core::GameState> state;
        if (!Replay(space, PathOf(path), *target, state))
            missed.push_back(index);
        else if (state)
            states.push_back({{"path", index}, {"save", Systems::SaveFileFormat::Write(*state)}});
        ++index;
    }
    return Json{{"states", states}, {"missed", missed}};
}

} // namespace Quietwick::Studio
