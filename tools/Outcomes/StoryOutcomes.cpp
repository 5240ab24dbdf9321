// quietwick-story-outcomes: plays the whole game many times with a simple player and
// counts where the runs end, so that authors see how often each ending is met.
//
//   quietwick-story-outcomes [--games N] [--seed S] [--player random|attentive] [--slips P]
//                            [--offers NODE] [--trails] [--nights FILE...]
//
// The random player takes any offered choice and any offered upgrade. The attentive player
// takes the choice that finds the most (new clues first, then kindness to the guests and its own
// peace of mind, then options the run has earned through clues, flags or equipment),
// looking at what the choice and the nodes it leads through do, and with --slips P takes a
// random one instead with probability P. Both play through the game's own story session and
// end-of-night sequence. --offers NODE also reports how often each choice of that node was
// offered when a run stood on it (what was within reach, whatever the player then took);
// --trails prints the first run that ended on each ending node, as the explorer writes paths.
#include "Base/Text.h"
#include "Common/StoryFiles.h"
#include "Explorer/StoryExplorer.h"
#include "Narrative/ConditionEvaluator.h"
#include "Narrative/NarrativeConfigService.h"
#include "Narrative/NarrativeSession.h"
#include "Systems/EndOfNightService.h"

#include <algorithm>
#include <iomanip>
#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace Quietwick;

enum class Player { Random, Attentive };

struct Options {
    int games{20000};
    unsigned seed{1};
    Player player{Player::Random};
    double slips{0.0};
    std::string offersAt;
    bool trails{false};
    std::vector<std::string> nights;
};

bool IsPresenceTest(const Narrative::ConditionData& condition) {
    const std::string operation = Narrative::ConditionEvaluator::Normalize(condition.operation);
    return operation == "exists" || operation == "equals" || operation == "contains" || operation == "==";
}

double ScoreEffects(const Narrative::EffectList& effects, const Core::GameState& state) {
    double score = 0;
    for (const auto& effect : effects) {
        if (!effect)
            continue;
        const std::string target = Narrative::ConditionEvaluator::Normalize(effect->target);
        const int value = Base::Text::TryParseInt32(effect->value).value_or(0);
        std::string id;
        if (Narrative::ConditionEvaluator::TryGetScopedId(target, "clue", id) && !state.HasClue(id))
            score += 10;
        else if (Narrative::ConditionEvaluator::TryGetScopedId(target, "relation", id))
            score += value;
        else if (target == "sanity")
            score += value / 2.0;
    }
    return score;
}

using NodeIndex = std::map<std::string, const Narrative::EventNode*, std::less<>>;

// What the choice itself does, what the nodes it leads through do (up to the next node
// that asks for a choice), and how much of what it asks for the run has earned.
double Score(const Narrative::ChoiceData& choice, const Core::GameState& state, const NodeIndex& nodes) {
    double score = ScoreEffects(choice.effects, state);
    std::string next = choice.next;
    for (int depth = 0; depth < 4 && !next.empty(); ++depth) {
        const auto node = nodes.find(next);
        if (node == nodes.end() || state.HasExecuted("node:" + next))
            break;
        score += ScoreEffects(node->second->effects, state);
        if (node->second->HasChoiceList())
            break;
        next = node->second->next;
    }
    for (const auto& condition : choice.requirements) {
        if (!condition || !IsPresenceTest(*condition))
            continue;
        const std::string target = Narrative::ConditionEvaluator::Normalize(condition->target);
        for (const char* list : {"clue", "flag", "equipment"}) {
            std::string id;
            if (Narrative::ConditionEvaluator::TryGetScopedId(target, list, id))
                score += 3;
        }
    }
    return score;
}

// How often each choice was offered when a run stood on the node --offers names.
struct Offers {
    int visits{0};
    std::map<std::string, int> offered;
};

class Run {
public:
    Run(const Options& options, std::mt19937& random) : _options(options), _random(random) {}

    // The ending node the run closed on, or a reason it could not be played.
    std::string Play(const std::vector<Narrative::NarrativeDatabase>& nights) {
        _path.clear();
        Core::GameState state;
        for (int guard = 0; guard < 10; ++guard) {
            const auto index = static_cast<std::size_t>(state.currentNight - 1);
            if (index >= nights.size())
                return "(night out of range)";
            Narrative::NarrativeSession session(&nights[index], &state);
            _path.push_back(Tools::NightPath{state.currentNight, {}, std::nullopt});
            _nodes.clear();
            for (const auto& node : nights[index].nodes)
                if (node)
                    _nodes.emplace(node->id, &*node);
            const Narrative::EventNode* terminal = PlayNight(session);
            if (terminal == nullptr)
                return "(stuck in night " + std::to_string(index + 1) + ")";
            if (Systems::EndOfNightService::Classify(state, *terminal) ==
                Systems::EndOfNightService::Kind::Ending)
                return terminal->id;
            Systems::EndOfNightService::Settle(state);
            const auto offer = Systems::EndOfNightService::Offer(state);
            std::string error;
            if (offer.empty()) {
                Systems::EndOfNightService::CompleteWithoutUpgrade(state,
                                                                   static_cast<std::int32_t>(nights.size()));
                continue;
            }
            const std::string upgrade = offer[Pick(offer.size())].Id();
            _path.back().upgrade = upgrade;
            if (!Systems::EndOfNightService::TrySelectUpgrade(
                    state, upgrade, static_cast<std::int32_t>(nights.size()), error))
                return "(upgrade refused: " + error + ")";
        }
        return "(no ending)";
    }

private:
    std::size_t Pick(std::size_t count) {
        return std::uniform_int_distribution<std::size_t>(0, count - 1)(_random);
    }

    const Narrative::EventNode* PlayNight(Narrative::NarrativeSession& session) {
        std::string error;
        for (int step = 0; step < 1000; ++step) {
            const auto choices = session.GetAvailableChoices();
            if (Systems::EndOfNightService::IsTerminal(session.CurrentNode(), choices.size()))
                return &session.CurrentNode();
            if (session.CurrentNode().id == _options.offersAt) {
                ++_offers.visits;
                for (const auto* choice : choices)
                    ++_offers.offered[choice->id];
            }
            bool moved = false;
            if (choices.empty()) {
                moved = session.TryAdvance(error);
            } else {
                const std::string choice = Choose(choices, session.State());
                _path.back().choices.push_back(choice);
                moved = session.TrySelectChoice(choice, error);
            }
            if (!moved)
                return nullptr;
        }
        return nullptr;
    }

    std::string Choose(const std::vector<const Narrative::ChoiceData*>& choices,
                       const Core::GameState& state) {
        const bool slip = std::uniform_real_distribution<double>(0, 1)(_random) < _options.slips;
        if (_options.player == Player::Random || slip)
            return choices[Pick(choices.size())]->id;
        double best = -1e9;
        std::vector<const Narrative::ChoiceData*> ties;
        for (const auto* choice : choices) {
            const double score = Score(*choice, state, _nodes);
            if (score > best) {
                best = score;
                ties.clear();
            }
            if (score == best)
                ties.push_back(choice);
        }
        return ties[Pick(ties.size())]->id;
    }

    const Options& _options;
    std::mt19937& _random;
    NodeIndex _nodes;
    Offers _offers;
    Tools::StoryPath _path;

public:
    const Offers& OffersAt() const { return _offers; }
    // The choices and upgrades of the last run played.
    const Tools::StoryPath& Path() const { return _path; }
};

std::optional<Options> ParseOptions(int argc, char** argv) {
    Options options;
    bool inNights = false;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        const bool hasValue = i + 1 < argc;
        if (argument == "--nights") {
            inNights = true;
        } else if (argument == "--trails") {
            options.trails = true;
            inNights = false;
        } else if (argument == "--games" && hasValue) {
            options.games = Base::Text::TryParseInt32(argv[++i]).value_or(0);
            inNights = false;
        } else if (argument == "--seed" && hasValue) {
            options.seed = static_cast<unsigned>(Base::Text::TryParseInt32(argv[++i]).value_or(1));
            inNights = false;
        } else if (argument == "--slips" && hasValue) {
            options.slips = std::stod(argv[++i]);
            inNights = false;
        } else if (argument == "--offers" && hasValue) {
            options.offersAt = argv[++i];
            inNights = false;
        } else if (argument == "--player" && hasValue) {
            const std::string player = argv[++i];
            if (player != "random" && player != "attentive")
                return std::nullopt;
            options.player = player == "random" ? Player::Random : Player::Attentive;
            inNights = false;
        } else if (inNights) {
            options.nights.push_back(argument);
        } else {
            return std::nullopt;
        }
    }
    if (options.nights.empty())
        for (int night = 1; night <= 5; ++night)
            options.nights.push_back("assets/narrative/night" + std::to_string(night) + ".json");
    if (options.games <= 0)
        return std::nullopt;
    return options;
}

} // namespace

int main(int argc, char** argv) {
    const auto options = ParseOptions(argc, argv);
    if (!options) {
        std::cerr << "usage: quietwick-story-outcomes [--games N] [--seed S] [--player random|attentive]"
                     " [--slips P] [--offers NODE] [--trails] [--nights FILE...]\n";
        return 2;
    }
    std::vector<Narrative::NarrativeDatabase> nights;
    for (const auto& file : options->nights) {
        std::string text;
        std::string error;
        std::optional<Narrative::NarrativeDatabase> database;
        std::optional<Narrative::NarrativeValidationResult> validation;
        if (!Tools::StoryFiles::TryReadText(file, text, error) ||
            !Narrative::NarrativeConfigService::TryParse(text, database, validation, error)) {
            std::cerr << file << ": " << error << "\n";
            return 1;
        }
        nights.push_back(std::move(*database));
    }
    std::mt19937 random(options->seed);
    Run run(*options, random);
    std::map<std::string, int> outcomes;
    std::map<std::string, Tools::StoryPath> firstPaths;
    for (int game = 0; game < options->games; ++game) {
        const std::string ending = run.Play(nights);
        ++outcomes[ending];
        firstPaths.emplace(ending, run.Path());
    }
    std::vector<std::pair<std::string, int>> sorted(outcomes.begin(), outcomes.end());
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    std::cout << options->games << " games, " << (options->player == Player::Random ? "random" : "attentive")
              << " player, slips " << options->slips << ", seed " << options->seed << "\n";
    for (const auto& [ending, count] : sorted)
        std::cout << "  " << std::left << std::setw(20) << ending << std::right << std::setw(7) << std::fixed
                  << std::setprecision(1) << 100.0 * count / options->games << " %  (" << count << ")\n";
    if (options->trails)
        for (const auto& [ending, path] : firstPaths)
            std::cout << ending << ": " << Tools::FormatPath(path) << "\n";
    if (!options->offersAt.empty()) {
        const Offers& offers = run.OffersAt();
        std::cout << options->offersAt << " reached " << offers.visits << " times; offered there:\n";
        for (const auto& [id, count] : offers.offered)
            std::cout << "  " << std::left << std::setw(20) << id << std::right << std::setw(7)
                      << 100.0 * count / std::max(offers.visits, 1) << " %\n";
    }
    return 0;
}
