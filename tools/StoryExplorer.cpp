#include "StoryExplorer.h"

#include "ArchiveIds.h"
#include "Base/ArgumentError.h"
#include "Base/Text.h"
#include "Narrative/ConditionEvaluator.h"
#include "Narrative/NarrativeSession.h"
#include "StateReferences.h"
#include "Systems/ChapterReplayService.h"
#include "Systems/EndOfNightService.h"
#include "Systems/NightStartTexts.h"

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <unordered_map>
#include <unordered_set>

namespace Quietwick::Tools {

namespace {

using Core::GameState;
using Narrative::EventNode;
using Narrative::NarrativeDatabase;
using Narrative::NarrativeSession;

constexpr std::uint32_t NoVisit = UINT32_MAX;

std::uint64_t Mix(std::uint64_t value, std::uint64_t salt) {
    value += salt + 0x9e3779b97f4a7c15ULL;
    value = (value ^ (value >> 30)) * 0xbf58476d1ce4e5b9ULL;
    value = (value ^ (value >> 27)) * 0x94d049bb133111ebULL;
    return value ^ (value >> 31);
}

// 128 bits, so that two different states sharing a fingerprint is not a practical risk.
struct Fingerprint {
    std::uint64_t a{0};
    std::uint64_t b{0};
    friend bool operator==(const Fingerprint&, const Fingerprint&) = default;
};
struct FingerprintHash {
    std::size_t operator()(const Fingerprint& print) const { return static_cast<std::size_t>(print.a); }
};

class FingerprintBuilder {
public:
    void Add(std::uint64_t value) {
        _a = Mix(_a ^ value, 1);
        _b = Mix(_b + value, 2);
    }
    void AddText(std::string_view text) { Add(std::hash<std::string_view>{}(text)); }
    // The game only ever asks whether an id is in a list, so order does not count.
    void AddSet(const Core::IdList& list, std::uint64_t salt) {
        std::uint64_t sumA = 0, sumB = 0;
        for (const auto& value : list) {
            const std::uint64_t hash = std::hash<std::string_view>{}(value);
            sumA += Mix(hash, salt);
            sumB += Mix(hash, salt ^ 0x5555);
        }
        Add(sumA);
        Add(sumB ^ list.size());
    }
    Fingerprint Finish() const { return Fingerprint{_a, _b}; }

private:
    std::uint64_t _a{0x243f6a8885a308d3ULL};
    std::uint64_t _b{0x13198a2e03707344ULL};
};

struct Step {
    enum class Kind { Start, Continue, Choice, Upgrade, NoUpgrade };
    Kind kind{Kind::Start};
    const std::string* id{nullptr}; // the choice or equipment id
    std::int32_t night{1};          // the night being played when the step was taken
    std::int32_t nextNight{0};      // after an upgrade: the night that follows
};

struct Visit {
    std::uint32_t parent{NoVisit};
    std::uint32_t depth{0};
    Step step;
};

// A state waiting to be explored, kept small: its strings as indices into the
// explorer's table, since the frontier of a large game holds hundreds of thousands.
struct CompactState {
    std::int32_t schemaVersion{1};
    std::int32_t currentNight{1};
    std::int32_t money{0};
    std::int32_t sanity{0};
    std::int32_t anomaly{0};
    std::uint32_t currentNodeId{0};
    std::array<std::vector<std::uint32_t>, 5> lists; // flags, equipment, clues, endings, executed
    std::vector<std::pair<std::uint32_t, std::int32_t>> relations;
};

struct Frontier {
    Frontier(CompactState&& from, const NarrativeSession& at, GameState* scratch, std::size_t nightIndex,
             std::uint32_t visitIndex, std::uint32_t steps)
        : state(std::move(from)), session(at, scratch), night(nightIndex), visit(visitIndex), depth(steps) {}
    Frontier(const Frontier&) = delete;
    Frontier& operator=(const Frontier&) = delete;

    CompactState state;
    NarrativeSession session; // stands on the state's node; copied over the unpacked state
    std::size_t night;        // index of the night file the session plays
    std::uint32_t visit;
    std::uint32_t depth;           // steps from the new game
    std::uint64_t rank{0};         // the order of expansion, lowest first
    std::uint64_t coverageRank{0}; // the rank in coverage order
};

// One night file as the explorer sees it: its nodes by id and which nodes each node can
// lead to at all, ignoring requirements.
struct NightGraph {
    const NarrativeDatabase* database{nullptr};
    std::vector<const EventNode*> nodes;
    std::unordered_map<std::string_view, std::size_t> index;
    std::vector<std::vector<bool>> reaches; // reaches[i][j]: j can follow i (i itself included)
};

// The state being expanded and a session standing on its node over it.
struct Here {
    GameState& state;
    NarrativeSession& session;
    std::size_t night;
    std::uint32_t visit;
};

class Explorer {
public:
    Explorer(const std::vector<const NarrativeDatabase*>& nights, const ExploreOptions& options)
        : _options(options) {
        for (const auto* database : nights)
            _nights.push_back(BuildGraph(*database));
        for (std::size_t n = 0; n < _nights.size(); ++n)
            for (std::size_t i = 0; i < _nights[n].nodes.size(); ++i) {
                const EventNode& node = *_nights[n].nodes[i];
                _owners[NarrativeSession::NodeKey(node.id)].push_back({n, i});
                if (node.choices)
                    for (std::size_t j = 0; j < node.choices->size(); ++j)
                        if (const auto& choice = (*node.choices)[j])
                            _owners[NarrativeSession::ChoiceKey(node.id, choice->id, j)].push_back({n, i});
            }
        FindStateReferences();
        _reachedNodes.resize(_nights.size());
        _nodeStates.resize(_nights.size());
        for (std::size_t n = 0; n < _nights.size(); ++n) {
            _reachedNodes[n].assign(_nights[n].nodes.size(), false);
            _nodeStates[n].assign(_nights[n].nodes.size(), 0);
        }
    }

    ExploreReport Run() {
        for (auto id : ArchiveIds::Endings())
            _report.endings.push_back({std::string(id), false, {}});
        for (auto id : ArchiveIds::Clues())
            _report.clues.push_back({std::string(id), false, {}});
        if (_nights.empty())
            return std::move(_report);

        GameState state;
        _report.money = {state.money, state.money};
        _report.sanity = {state.sanity, state.sanity};
        _report.anomaly = {state.anomaly, state.anomaly};
        _coverage = _options.order == ExploreOrder::Coverage;
        StartNight(std::move(state), Step{Step::Kind::Start, nullptr, 1}, NoVisit);
        while (!_queue.empty()) {
            if (_report.states >= _options.maxStates) {
                _report.complete = false;
                break;
            }
            if (!_coverage && _options.order == ExploreOrder::Automatic &&
                _report.states >= _options.breadthFirstStates) {
                // Too large to finish breadth first: spend the rest where it covers most.
                _coverage = true;
                for (auto& frontier : _queue)
                    frontier->rank = frontier->coverageRank;
                std::make_heap(_queue.begin(), _queue.end(), Later);
            }
            std::pop_heap(_queue.begin(), _queue.end(), Later);
            std::unique_ptr<Frontier> next = std::move(_queue.back());
            _queue.pop_back();
            GameState state = Unpack(next->state);
            NarrativeSession session(next->session, &state);
            Here here{state, session, next->night, next->visit};
            next.reset();
            Expand(here);
        }
        Finish();
        return std::move(_report);
    }

private:
    struct Owner {
        std::size_t night;
        std::size_t node;
    };

    static NightGraph BuildGraph(const NarrativeDatabase& database) {
        NightGraph graph;
        graph.database = &database;
        for (const auto& node : database.nodes)
            if (node && !Core::Text::IsBlank(node->id) &&
                graph.index.emplace(node->id, graph.nodes.size()).second)
                graph.nodes.push_back(&*node);
        const std::size_t count = graph.nodes.size();
        graph.reaches.assign(count, std::vector<bool>(count, false));
        for (std::size_t i = 0; i < count; ++i) {
            std::vector<std::size_t> pending{i};
            while (!pending.empty()) {
                std::size_t at = pending.back();
                pending.pop_back();
                if (graph.reaches[i][at])
                    continue;
                graph.reaches[i][at] = true;
                auto follow = [&](const std::string& next) {
                    auto found = graph.index.find(next);
                    if (found != graph.index.end())
                        pending.push_back(found->second);
                };
                const EventNode& node = *graph.nodes[at];
                follow(node.next);
                if (node.choices)
                    for (const auto& choice : *node.choices)
                        if (choice)
                            follow(choice->next);
            }
        }
        return graph;
    }

    // Ids that requirements test, by kind.
    struct ReadSet {
        std::unordered_set<std::string> flags, clues, endings, relations;

        void Add(const ReadSet& other) {
            flags.insert(other.flags.begin(), other.flags.end());
            clues.insert(other.clues.begin(), other.clues.end());
            endings.insert(other.endings.begin(), other.endings.end());
            relations.insert(other.relations.begin(), other.relations.end());
        }
    };

    // What the story can still look at from each node: the flags, clues, endings and
    // relations tested by the requirements of the nodes and choices it can lead to, of
    // the later nights, and, on the last night (which may be played again), of the whole
    // night; the executed keys requirements test or effects write; and whether an effect
    // can move the night, which makes every night a later one.
    void FindStateReferences() {
        std::vector<std::vector<ReadSet>> own(_nights.size());
        auto written = [&](const StateReferences& references) {
            _pinned.insert(references.executed.begin(), references.executed.end());
            _nightsMove = _nightsMove || references.changesNight;
        };
        auto lists = [&](ReadSet& reads, const Narrative::ConditionList& conditions,
                         const Narrative::EffectList& effects) {
            for (const auto& condition : conditions) {
                if (!condition)
                    continue;
                const auto references = FindReferences(*condition);
                reads.flags.insert(references.flags.begin(), references.flags.end());
                reads.clues.insert(references.clues.begin(), references.clues.end());
                reads.endings.insert(references.endings.begin(), references.endings.end());
                reads.relations.insert(references.relations.begin(), references.relations.end());
                _pinned.insert(references.executed.begin(), references.executed.end());
            }
            for (const auto& effect : effects)
                if (effect)
                    written(FindReferences(*effect));
        };
        std::vector<ReadSet> wholeNight(_nights.size());
        for (std::size_t n = 0; n < _nights.size(); ++n) {
            own[n].resize(_nights[n].nodes.size());
            for (std::size_t i = 0; i < _nights[n].nodes.size(); ++i) {
                const EventNode& node = *_nights[n].nodes[i];
                lists(own[n][i], node.requirements, node.effects);
                if (node.choices)
                    for (const auto& choice : *node.choices)
                        if (choice)
                            lists(own[n][i], choice->requirements, choice->effects);
                wholeNight[n].Add(own[n][i]);
            }
        }
        ReadSet everything;
        for (const auto& reads : wholeNight)
            everything.Add(reads);
        everything.flags.insert(Systems::ChapterReplayService::ReplayFlag);

        _live.resize(_nights.size());
        ReadSet later;
        later.flags.insert(Systems::ChapterReplayService::ReplayFlag);
        for (std::size_t n = _nights.size(); n-- > 0;) {
            const bool lastNight = n + 1 == _nights.size();
            _live[n].resize(_nights[n].nodes.size());
            for (std::size_t i = 0; i < _nights[n].nodes.size(); ++i) {
                ReadSet& live = _live[n][i];
                if (_nightsMove) {
                    live = everything;
                    continue;
                }
                live = later;
                if (lastNight)
                    live.Add(wholeNight[n]);
                else
                    for (std::size_t j = 0; j < _nights[n].nodes.size(); ++j)
                        if (_nights[n].reaches[i][j])
                            live.Add(own[n][j]);
            }
            later.Add(wholeNight[n]);
        }
    }

    // Drops what no later step can look at, so that states which differ only in their
    // past are explored once: flags, clues, endings and relations no requirement ahead
    // tests (they were recorded for the report already), and the node and choice keys
    // of earlier nights (nights only move forward) and of nodes the current one cannot
    // lead back to. The last night may be played again from its start, so it keeps its
    // keys. Money, sanity, anomaly and equipment stay: the settlement and the seeded
    // upgrade offer read them.
    void Prune(GameState& state, std::size_t night, std::size_t node) const {
        const ReadSet& live = _live[night][node];
        auto keep = [](const std::unordered_set<std::string>& read) {
            return [&read](const std::string& id) { return !read.contains(id); };
        };
        state.flags.RemoveIf(keep(live.flags));
        state.unlockedClues.RemoveIf(keep(live.clues));
        state.unlockedEndings.RemoveIf(keep(live.endings));
        std::erase_if(state.relations, [&](const Core::RelationState& relation) {
            return relation.value == 0 || !live.relations.contains(relation.guestId);
        });
        if (_nightsMove)
            return;
        const bool lastNight = night + 1 == _nights.size();
        state.executedActions.RemoveIf([&](const std::string& key) {
            auto found = _owners.find(key);
            if (found == _owners.end() || _pinned.contains(key))
                return false;
            for (const Owner& owner : found->second) {
                if (owner.night > night)
                    return false;
                if (owner.night == night && (lastNight || _nights[night].reaches[node][owner.node]))
                    return false;
            }
            return true;
        });
    }

    Fingerprint FingerprintOf(const GameState& state, std::size_t night) const {
        FingerprintBuilder print;
        print.Add(night);
        print.Add(static_cast<std::uint32_t>(state.schemaVersion));
        print.Add(static_cast<std::uint32_t>(state.currentNight));
        print.AddText(state.currentNodeId);
        print.Add(static_cast<std::uint32_t>(state.money));
        print.Add(static_cast<std::uint32_t>(state.sanity));
        print.Add(static_cast<std::uint32_t>(state.anomaly));
        print.AddSet(state.flags, 11);
        print.AddSet(state.equipment, 12);
        print.AddSet(state.unlockedClues, 13);
        print.AddSet(state.unlockedEndings, 14);
        print.AddSet(state.executedActions, 15);
        // A guest without an entry reads as 0, so an entry of 0 is no entry.
        std::uint64_t relations = 0;
        for (const auto& relation : state.relations)
            if (relation.value != 0)
                relations += Mix(std::hash<std::string_view>{}(relation.guestId) ^
                                     static_cast<std::uint32_t>(relation.value),
                                 16);
        print.Add(relations);
        return print.Finish();
    }

    // Keeps an accepted step's state unless an equal one was explored already. A repeat
    // that brings a clue or ending not seen before is still remembered for its path.
    void Consider(GameState&& state, const NarrativeSession& at, std::size_t night, Step step,
                  std::uint32_t parent) {
        ++_report.steps;
        auto widen = [](ExploreReport::Range& range, std::int32_t value) {
            range.lowest = std::min(range.lowest, value);
            range.highest = std::max(range.highest, value);
        };
        widen(_report.money, state.money);
        widen(_report.sanity, state.sanity);
        widen(_report.anomaly, state.anomaly);
        std::vector<std::string> newClues;
        std::vector<std::string> newEndings;
        for (const auto& id : state.unlockedClues)
            if (!_firstClue.contains(id))
                newClues.push_back(id);
        for (const auto& id : state.unlockedEndings)
            if (!_firstEnding.contains(id))
                newEndings.push_back(id);

        auto found = _nights[night].index.find(at.CurrentNode().id);
        const std::size_t node = found == _nights[night].index.end() ? 0 : found->second;
        Prune(state, night, node);
        const bool fresh = _seen.insert(FingerprintOf(state, night)).second;
        if (!fresh && newClues.empty() && newEndings.empty())
            return;

        const auto visit = static_cast<std::uint32_t>(_visits.size());
        // Sessions share the night's nodes only while one of them lives; paths outlast them.
        if (step.id)
            step.id = Intern(*step.id);
        const std::uint32_t depth = parent == NoVisit ? 0 : _visits[parent].depth + 1;
        _visits.push_back(Visit{parent, depth, step});
        for (auto& id : newClues) {
            if (!ArchiveIds::IsClue(id))
                _report.otherClues.push_back(id);
            _firstClue.emplace(std::move(id), visit);
        }
        for (auto& id : newEndings) {
            if (!ArchiveIds::IsEnding(id))
                _report.otherEndings.push_back(id);
            _firstEnding.emplace(std::move(id), visit);
        }
        if (!fresh)
            return;
        ++_report.states;
        if (node < _reachedNodes[night].size())
            _reachedNodes[night][node] = true;
        const bool novel = Novel(state, night, node);
        auto frontier = std::make_unique<Frontier>(Pack(state), at, &_scratch, night, visit, depth);
        // Breadth first gives shortest paths; coverage first takes, depth by depth, the
        // states at nodes that have had the fewest states so far, so that a run cut
        // short by the state limit has still been everywhere it could.
        const std::uint64_t sequence = _report.states;
        const std::uint64_t seen = _nodeStates[night][node]++;
        const std::uint64_t tier = novel ? 0 : 1 + std::min<std::uint64_t>(seen, 0xFFFE);
        // Novel states deepest first, so that the limit is spent across all nights.
        const std::uint64_t order = tier == 0 ? 0xFFFF - std::min<std::uint32_t>(depth, 0xFFFF) : depth;
        frontier->coverageRank =
            (tier << 48) | (std::min<std::uint64_t>(order, 0xFFFF) << 32) | (sequence & 0xFFFFFFFF);
        frontier->rank = _coverage ? frontier->coverageRank : sequence;
        _queue.push_back(std::move(frontier));
        std::push_heap(_queue.begin(), _queue.end(), Later);
    }

    // Whether the state brings to its node a value never seen there before: a flag,
    // clue, ending or piece of equipment it holds, a relation value or a meter value.
    bool Novel(const GameState& state, std::size_t night, std::size_t node) {
        const std::uint64_t place = Mix((std::uint64_t{night} << 32) | node, 21);
        bool novel = false;
        auto feature = [&](std::uint64_t value) {
            novel = _features.insert(Mix(place ^ value, 22)).second || novel;
        };
        auto text = [](std::string_view value, std::uint64_t salt) {
            return Mix(std::hash<std::string_view>{}(value), salt);
        };
        for (const auto& id : state.flags)
            feature(text(id, 31));
        for (const auto& id : state.unlockedClues)
            feature(text(id, 32));
        for (const auto& id : state.unlockedEndings)
            feature(text(id, 33));
        for (const auto& id : state.equipment)
            feature(text(id, 34));
        for (const auto& relation : state.relations)
            feature(text(relation.guestId, 35) + static_cast<std::uint32_t>(relation.value));
        feature(Mix(static_cast<std::uint32_t>(state.money), 36));
        feature(Mix(static_cast<std::uint32_t>(state.sanity), 37));
        feature(Mix(static_cast<std::uint32_t>(state.anomaly), 38));
        return novel;
    }

    static bool Later(const std::unique_ptr<Frontier>& a, const std::unique_ptr<Frontier>& b) {
        return a->rank > b->rank;
    }

    void StartNight(GameState&& state, Step step, std::uint32_t parent) {
        const std::size_t night = static_cast<std::size_t>(state.currentNight - 1);
        if (state.currentNight < 1 || night >= _nights.size()) {
            AddProblem(_report.failures, parent, step, _nights.size() - 1, "", "start",
                       Systems::NightStartTexts::NightOutOfRange(state.currentNight));
            return;
        }
        try {
            NarrativeSession session(_nights[night].database, &state);
            Consider(std::move(state), session, night, step, parent);
        } catch (const Core::ArgumentError& failure) {
            const std::string& start = _nights[night].database->startNodeId;
            AddProblem(_report.failures, parent, step, night, start, "start",
                       Systems::NightStartTexts::SessionStartFailure + std::string(failure.what()));
        }
    }

    std::uint32_t IdOf(const std::string& text) {
        auto [found, added] = _ids.try_emplace(text, static_cast<std::uint32_t>(_strings.size()));
        if (added)
            _strings.push_back(&found->first);
        return found->second;
    }

    CompactState Pack(const GameState& state) {
        CompactState compact;
        compact.schemaVersion = state.schemaVersion;
        compact.currentNight = state.currentNight;
        compact.money = state.money;
        compact.sanity = state.sanity;
        compact.anomaly = state.anomaly;
        compact.currentNodeId = IdOf(state.currentNodeId);
        const Core::IdList* lists[] = {&state.flags, &state.equipment, &state.unlockedClues,
                                       &state.unlockedEndings, &state.executedActions};
        for (std::size_t i = 0; i < compact.lists.size(); ++i) {
            compact.lists[i].reserve(lists[i]->size());
            for (const auto& id : *lists[i])
                compact.lists[i].push_back(IdOf(id));
        }
        for (const auto& relation : state.relations)
            compact.relations.emplace_back(IdOf(relation.guestId), relation.value);
        return compact;
    }

    GameState Unpack(const CompactState& compact) const {
        GameState state;
        state.schemaVersion = compact.schemaVersion;
        state.currentNight = compact.currentNight;
        state.money = compact.money;
        state.sanity = compact.sanity;
        state.anomaly = compact.anomaly;
        state.currentNodeId = *_strings[compact.currentNodeId];
        Core::IdList* lists[] = {&state.flags, &state.equipment, &state.unlockedClues, &state.unlockedEndings,
                                 &state.executedActions};
        for (std::size_t i = 0; i < compact.lists.size(); ++i)
            for (std::uint32_t id : compact.lists[i])
                lists[i]->AddUnique(*_strings[id]);
        for (const auto& [guest, value] : compact.relations)
            state.relations.push_back(Core::RelationState{*_strings[guest], value});
        return state;
    }

    void Expand(Here& at) {
        const EventNode& node = at.session.CurrentNode();
        const auto choices = at.session.GetAvailableChoices();
        const auto night = static_cast<std::int32_t>(at.night + 1);
        if (Systems::EndOfNightService::IsTerminal(node, choices.size())) {
            EndNight(at, node);
            return;
        }
        bool moved = false;
        bool failed = false;
        std::string refusal;
        auto attempt = [&](const std::string& action, Step step,
                           const std::function<bool(NarrativeSession&, std::string&)>& act,
                           const std::string* next, const std::string* choiceKey) {
            GameState state = at.state;
            NarrativeSession session(at.session, &state);
            std::string error;
            if (act(session, error)) {
                moved = true;
                Consider(std::move(state), session, at.night, step, at.visit);
                return;
            }
            if (IsFailure(at, state, next, choiceKey)) {
                failed = true;
                AddProblem(_report.failures, at.visit, Step{Step::Kind::Continue, nullptr, night}, at.night,
                           node.id, action, error);
            } else if (refusal.empty()) {
                refusal = error;
            }
        };
        if (choices.empty()) {
            attempt(
                "continue", Step{Step::Kind::Continue, nullptr, night},
                [](NarrativeSession& session, std::string& error) { return session.TryAdvance(error); },
                node.HasChoiceList() ? nullptr : &node.next, nullptr);
        }
        for (const auto* choice : choices) {
            std::size_t position = 0;
            while ((*node.choices)[position] ? &*(*node.choices)[position] != choice : true)
                ++position;
            const std::string key = NarrativeSession::ChoiceKey(node.id, choice->id, position);
            attempt(
                "choose " + choice->id, Step{Step::Kind::Choice, &choice->id, night},
                [&](NarrativeSession& session, std::string& error) {
                    return session.TrySelectChoice(choice->id, error);
                },
                &choice->next, &key);
        }
        if (!moved && !failed)
            AddProblem(_report.deadEnds, at.visit, Step{Step::Kind::Continue, nullptr, night}, at.night,
                       node.id, choices.empty() ? "continue" : "choose", refusal);
    }

    // Whether a refused step failed (a requirement that cannot be evaluated, an effect
    // that fails) or was only refused (a requirement that does not hold, a choice taken
    // before, choices that must be taken). next is the node the step tried to enter.
    bool IsFailure(const Here& at, const GameState& after, const std::string* next,
                   const std::string* choiceKey) const {
        if (choiceKey) {
            if (at.state.HasExecuted(*choiceKey))
                return false; // the duplicate guard
            if (!after.HasExecuted(*choiceKey))
                return true; // the choice's own effects failed
        }
        if (next == nullptr)
            return false; // a node with choices never continues
        auto found = _nights[at.night].index.find(*next);
        if (found == _nights[at.night].index.end())
            return true;
        std::string error;
        if (!Narrative::ConditionEvaluator::EvaluateAll(_nights[at.night].nodes[found->second]->requirements,
                                                        after, error))
            return !error.empty();
        return true; // the requirements hold, so the node's effects failed
    }

    void EndNight(Here& at, const EventNode& node) {
        const auto night = static_cast<std::int32_t>(at.night + 1);
        switch (Systems::EndOfNightService::Classify(at.state, node)) {
        case Systems::EndOfNightService::Kind::Ending:
            if (_endingNodes.insert(std::to_string(at.night) + ":" + node.id).second)
                _report.endingNodes.push_back({night, node.id});
            return;
        case Systems::EndOfNightService::Kind::ReplayComplete:
            return;
        case Systems::EndOfNightService::Kind::Settlement:
            break;
        }
        GameState settled = at.state;
        Systems::EndOfNightService::Settle(settled);
        const auto offer = Systems::EndOfNightService::Offer(settled);
        const auto count = static_cast<std::int32_t>(_nights.size());
        if (offer.empty()) {
            GameState next = settled;
            Systems::EndOfNightService::CompleteWithoutUpgrade(next, count);
            const std::int32_t following = next.currentNight;
            StartNight(std::move(next), Step{Step::Kind::NoUpgrade, nullptr, night, following}, at.visit);
            return;
        }
        for (const auto& piece : offer) {
            GameState next = settled;
            std::string error;
            if (!Systems::EndOfNightService::TrySelectUpgrade(next, piece.Id(), count, error)) {
                AddProblem(_report.failures, at.visit, Step{Step::Kind::Continue, nullptr, night}, at.night,
                           node.id, "upgrade " + piece.Id(), error);
                continue;
            }
            const std::int32_t following = next.currentNight;
            StartNight(std::move(next), Step{Step::Kind::Upgrade, &piece.Id(), night, following}, at.visit);
        }
    }

    const std::string* Intern(const std::string& id) { return &*_interned.insert(id).first; }

    void AddProblem(std::vector<ExploreReport::Problem>& problems, std::uint32_t visit, Step step,
                    std::size_t night, const std::string& nodeId, const std::string& action,
                    const std::string& error) {
        const std::string key = std::to_string(night) + "\n" + nodeId + "\n" + action + "\n" + error;
        if (!_problemKeys.insert(key).second)
            return;
        StoryPath path = PathTo(visit);
        if (step.kind == Step::Kind::Start || step.kind == Step::Kind::Upgrade ||
            step.kind == Step::Kind::NoUpgrade)
            Append(path, step);
        problems.push_back({static_cast<std::int32_t>(night + 1), nodeId, action, error, std::move(path)});
    }

    static void Append(StoryPath& path, const Step& step) {
        if (path.empty())
            path.push_back(NightPath{step.night, {}, std::nullopt});
        switch (step.kind) {
        case Step::Kind::Choice:
            path.back().choices.push_back(*step.id);
            break;
        case Step::Kind::Upgrade:
        case Step::Kind::NoUpgrade:
            if (step.id)
                path.back().upgrade = *step.id;
            path.push_back(NightPath{step.nextNight, {}, std::nullopt});
            break;
        default:
            break;
        }
    }

    StoryPath PathTo(std::uint32_t visit) const {
        std::vector<const Step*> steps;
        for (std::uint32_t at = visit; at != NoVisit; at = _visits[at].parent)
            steps.push_back(&_visits[at].step);
        StoryPath path;
        for (auto it = steps.rbegin(); it != steps.rend(); ++it)
            Append(path, **it);
        return path;
    }

    void Finish() {
        for (auto& goal : _report.endings)
            if (auto found = _firstEnding.find(goal.id); found != _firstEnding.end())
                goal = {goal.id, true, PathTo(found->second)};
        for (auto& goal : _report.clues)
            if (auto found = _firstClue.find(goal.id); found != _firstClue.end())
                goal = {goal.id, true, PathTo(found->second)};
        for (std::size_t n = 0; n < _nights.size(); ++n)
            for (std::size_t i = 0; i < _nights[n].nodes.size(); ++i)
                if (!_reachedNodes[n][i])
                    _report.unreachedNodes.push_back(
                        {static_cast<std::int32_t>(n + 1), _nights[n].nodes[i]->id});
    }

    ExploreOptions _options;
    std::vector<NightGraph> _nights;
    std::unordered_map<std::string, std::vector<Owner>> _owners;
    std::vector<std::vector<ReadSet>> _live; // by night and node
    std::unordered_set<std::string> _pinned;
    bool _nightsMove{false};

    std::vector<std::unique_ptr<Frontier>> _queue; // a heap by rank
    std::vector<std::vector<std::uint64_t>> _nodeStates;
    std::unordered_set<std::uint64_t> _features;
    bool _coverage{false};
    std::unordered_map<std::string, std::uint32_t> _ids; // the string table of packed states
    std::vector<const std::string*> _strings;
    GameState _scratch; // what frontier sessions point at until their state is unpacked
    std::unordered_set<Fingerprint, FingerprintHash> _seen;
    std::vector<Visit> _visits;
    std::unordered_set<std::string> _interned;
    std::unordered_map<std::string, std::uint32_t> _firstClue;
    std::unordered_map<std::string, std::uint32_t> _firstEnding;
    std::unordered_set<std::string> _endingNodes;
    std::unordered_set<std::string> _problemKeys;
    std::vector<std::vector<bool>> _reachedNodes;
    ExploreReport _report;
};

} // namespace

bool ExploreReport::Passed() const {
    auto reached = [](const Goal& goal) { return goal.reached; };
    if (!complete)
        return failures.empty();
    return failures.empty() && std::all_of(endings.begin(), endings.end(), reached) &&
           std::all_of(clues.begin(), clues.end(), reached);
}

ExploreReport ExploreStory(const std::vector<const NarrativeDatabase*>& nights,
                           const ExploreOptions& options) {
    return Explorer(nights, options).Run();
}

std::string FormatPath(const StoryPath& path) {
    std::string text;
    for (const auto& night : path) {
        if (!text.empty())
            text += " | ";
        text += "night " + std::to_string(night.night) + ":";
        for (const auto& choice : night.choices)
            text += " " + choice;
        if (night.upgrade)
            text += " -> " + *night.upgrade;
    }
    return text;
}

} // namespace Quietwick::Tools
