/*
 * Produces the successors of a game state for a search that may run on several threads, and
 * shrinks states so that equal futures can be recognised. Construction numbers the story's strings
 * and steps and works out what can still be tested or changed from the explored places; pruning,
 * saturation and fingerprints read that table. Begin starts the first night, and Expand turns a
 * state into children for the Sink, going through EndNight and StartNight when a night closes.
 * Remember must store a place's session before its state reaches the Sink, because Expand starts
 * from that session.
 */
#include "Explorer/StateSpace.h"

#include "Base/Text.h"
#include "Common/Mix.h"
#include "Core/GameStateMarkers.h"
#include "Core/GameStateSchema.h"
#include "Narrative/ConditionEvaluator.h"
#include "Systems/ChapterReplayService.h"
#include "Systems/EndOfNightService.h"
#include "Systems/EquipmentService.h"
#include "Systems/NightStartService.h"

#include <algorithm>
#include <functional>

namespace Quietwick::Tools::Explore {

namespace {

using Core::GameState;
using Narrative::NarrativeSession;
using Systems::EndOfNightService;

// A ceiling that stands for "no limit". It lies far beyond what a 32-bit number can hold, yet two
// of them add up without overflow, so Then can sum first and cap afterwards. Saturated does not
// merge in a direction that has reached it.
constexpr std::int64_t Unbounded = std::int64_t{1} << 40;

// Keeps two 64-bit halves that take in the same values through different mixing, so two states are
// confused only if both halves collide. Add depends on order: whoever builds a print must feed the
// same fields in the same sequence.
class FingerprintBuilder {
public:
    void Add(std::uint64_t value) {
        _a = Mix(_a ^ value, 1);
        _b = Mix(_b + value, 2);
    }
    // The game only ever asks whether an id is in a list, so order does not count.
    void AddSet(const Core::IdList& list, std::uint64_t salt) {
        // Sums do not depend on order, so {a, b} and {b, a} give the same result. The salt differs
        // from list to list, which keeps an id held as a flag apart from the same id held as a
        // clue.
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

namespace Schema = Core::GameStateSchema;

// The lists by their place in the schema: flags, equipment, clues, endings, executed keys.
Core::IdList* Lists(GameState& state, std::size_t list) {
    return &(state.*Schema::IdLists[list].member);
}

const Core::IdList* Lists(const GameState& state, std::size_t list) {
    // The cast only lets both overloads share one lookup; the result is const again, so nothing is
    // written through it.
    return Lists(const_cast<GameState&>(state), list);
}

} // namespace

// What the story can still do from a place, over every path ahead within the explored
// nights: the variables its requirements test and where their answers change, the most
// each number can rise or fall, the steps whose executed keys it may still consult, and
// whether a settlement (with its seeded offer) lies ahead.
struct StateSpace::Ahead {
    std::vector<bool> tested;
    std::vector<Interval> boundaries; // the lowest and highest value at which an answer changes
    std::vector<std::int64_t> rise, fall;
    std::vector<bool> steps;
    bool settlement{false};

    Ahead() = default;
    Ahead(std::size_t variables, std::size_t stepCount)
        : tested(variables, false), boundaries(variables), rise(variables, 0), fall(variables, 0),
          steps(stepCount, false) {}

    // Other happens after this one: sums along the path.
    void Then(const Ahead& other) {
        // Rises and falls add up along a path: a step that can raise a number by 3 followed by one
        // that can raise it by 5 gives 8. Or would give 5 for the same two, since only one of them
        // is taken.
        Union(other);
        for (std::size_t i = 0; i < rise.size(); ++i) {
            rise[i] = std::min(Unbounded, rise[i] + other.rise[i]);
            fall[i] = std::min(Unbounded, fall[i] + other.fall[i]);
        }
    }
    // Other is another way on: the larger of the two.
    void Or(const Ahead& other) {
        Union(other);
        for (std::size_t i = 0; i < rise.size(); ++i) {
            rise[i] = std::max(rise[i], other.rise[i]);
            fall[i] = std::max(fall[i], other.fall[i]);
        }
    }

private:
    void Union(const Ahead& other) {
        for (std::size_t i = 0; i < tested.size(); ++i) {
            tested[i] = tested[i] || other.tested[i];
            // Intervals start out empty, and an empty one must not enter the minimum and maximum,
            // or its placeholder ends would count as thresholds.
            if (!other.boundaries[i].Empty())
                boundaries[i] = boundaries[i].Empty()
                                    ? other.boundaries[i]
                                    : Interval{std::min(boundaries[i].lowest, other.boundaries[i].lowest),
                                               std::max(boundaries[i].highest, other.boundaries[i].highest)};
        }
        for (std::size_t i = 0; i < steps.size(); ++i)
            steps[i] = steps[i] || other.steps[i];
        settlement = settlement || other.settlement;
    }
};

// The order of the steps matters: strings are interned first, then the lookup table and the roles
// are sized from the final count, and ComputeAhead comes last because it needs the step numbers.
// At least one night is required, as the last night is capped at size() - 1; asking for 9 with
// five nights gives 4.
StateSpace::StateSpace(const std::vector<const Narrative::NarrativeDatabase*>& nights,
                       const StoryModel& model, std::size_t lastNight, Reductions reductions)
    : _databases(nights), _model(model), _lastNight(std::min(lastNight, nights.size() - 1)),
      _reductions(reductions), _standing(model.Vertices().size()) {
    for (std::size_t i = 0; i < model.Variables().size(); ++i) {
        const Variable& variable = model.Variables()[i];
        if (variable.kind == VariableKind::Relation)
            _relationOf.emplace(variable.id, i);
        else if (variable.IsFact())
            _factOf[static_cast<int>(variable.kind) - static_cast<int>(VariableKind::Flag)].emplace(
                variable.id, i);
    }
    for (const auto& vertex : model.Vertices())
        _stepOfKey.try_emplace(vertex.entry.key, _stepOfKey.size());
    for (const auto& edge : model.Edges())
        if (edge.kind == Edge::Kind::Choice || edge.kind == Edge::Kind::Stay)
            _stepOfKey.try_emplace(edge.step.key, _stepOfKey.size());
    for (const auto& entry : _stepOfKey) {
        Intern(entry.first);
        _keyRole.emplace(entry.first, static_cast<std::ptrdiff_t>(entry.second));
    }
    for (const auto& [key, variable] : _factOf[4])
        _keyRole[key] = -1;
    for (const auto& vertex : model.Vertices())
        Intern(vertex.event->id);
    for (const auto& facts : _factOf)
        for (const auto& fact : facts)
            Intern(fact.first);
    for (const auto& relation : _relationOf)
        Intern(relation.first);
    for (const auto& equipment : Systems::EquipmentService::GetAll())
        Intern(equipment.Id());
    Intern(Core::GameStateMarkers::GameCompleteFlag);
    Intern(Core::GameStateMarkers::ChapterReplayFlag);
    for (std::size_t night = 1; night <= _databases.size(); ++night) {
        Intern(Core::GameStateMarkers::NightCompleteFlag(static_cast<std::int32_t>(night)));
        Intern(Core::GameStateMarkers::SettlementKey(static_cast<std::int32_t>(night)));
    }
    for (const auto& vertex : model.Vertices()) {
        // Entry 0 is where the node's own requirements begin, and entry j + 1 is where those of
        // choice j begin. With 10 slots used, 2 entry requirements and choices with 1 and 3
        // requirements, this gives {10, 12, 13} and the next vertex starts at 16.
        std::vector<std::size_t> slots{_slotCount};
        _slotCount += vertex.event->requirements.size();
        if (vertex.event->choices)
            for (const auto& choice : *vertex.event->choices) {
                slots.push_back(_slotCount);
                // A null choice takes no slots but still gets its entry, so positions in the list
                // stay valid as indices.
                _slotCount += choice ? choice->requirements.size() : 0;
            }
        _slots.push_back(std::move(slots));
    }
    // The capacity is a power of two so that a mask can replace the division, and at least twice
    // the number of strings so that probing soon meets an empty slot. For 100 strings it goes 64,
    // 128, 256.
    std::size_t capacity = 64;
    while (capacity < _interned.size() * 2)
        capacity *= 2;
    _internedSlots.assign(capacity, {0, 0});
    for (std::uint32_t id = 0; id < _interned.size(); ++id) {
        const std::uint64_t hash = std::hash<std::string_view>{}(*_interned[id]);
        std::size_t slot = hash & (capacity - 1);
        while (_internedSlots[slot].second != 0)
            slot = (slot + 1) & (capacity - 1);
        // The number is stored plus one because 0 marks an empty slot. The table is complete after
        // this loop, which is why IdOf can read it without a lock.
        _internedSlots[slot] = {hash, id + 1};
    }
    _roles.resize(_interned.size());
    // The fifth list, the executed keys, is left out here because its roles come from _keyRole
    // below.
    for (std::size_t list = 0; list < 4; ++list)
        for (const auto& [id, variable] : _factOf[list])
            _roles[_internedIds.at(id)].fact[list] = static_cast<std::ptrdiff_t>(variable);
    for (const auto& [guest, variable] : _relationOf)
        _roles[_internedIds.at(guest)].relation = static_cast<std::ptrdiff_t>(variable);
    for (const auto& [key, role] : _keyRole)
        _roles[_internedIds.at(key)].key = role;
    _chapterReplayId = _internedIds.at(std::string(Core::GameStateMarkers::ChapterReplayFlag));
    ComputeAhead();
}

// With offsets {10, 12, 13}, requirement 1 of choice 1 falls in slot 13 + 1 = 14.
std::size_t StateSpace::RequirementSlot(std::size_t vertex, std::optional<std::size_t> choice,
                                        std::size_t index) const {
    return _slots[vertex][choice ? *choice + 1 : 0] + index;
}

void StateSpace::Record(std::vector<std::pair<std::size_t, std::size_t>>& outcomes, std::size_t vertex,
                        std::optional<std::size_t> choice, const GameState& state) const {
    const auto& node = *_model.Vertices()[vertex].event;
    const auto& conditions = choice ? (*node.choices)[*choice]->requirements : node.requirements;
    for (std::size_t i = 0; i < conditions.size(); ++i) {
        bool result = false;
        std::string error;
        const auto* condition = conditions[i] ? &*conditions[i] : nullptr;
        // A condition that cannot be evaluated counts neither as held nor as failed.
        if (!Narrative::ConditionEvaluator::TryEvaluate(condition, &state, result, error))
            continue;
        auto& counts = outcomes[RequirementSlot(vertex, choice, i)];
        ++(result ? counts.first : counts.second);
    }
}

// The sessions are held through raw atomic pointers, so they are owned and freed here. Threads
// must be done with the space by then, since Expand borrows from these sessions.
StateSpace::~StateSpace() {
    for (auto& standing : _standing)
        delete standing.load();
}

// Summarises each step, then works through the components from the last to the first. A
// component's summary uses those of the components it leads to, so an edge that leaves a component
// must lead to one with a higher index.
void StateSpace::ComputeAhead() {
    const std::size_t variables = _model.Variables().size();
    const std::size_t steps = _stepOfKey.size();
    auto ofStep = [&](const StepModel& step, bool testsOnly) {
        Ahead ahead(variables, steps);
        for (const auto& test : step.tests) {
            if (test.kind != Test::Kind::Compare)
                continue;
            ahead.tested[test.variable] = true;
            const Interval domain = _model.Variables()[test.variable].domain;
            for (Interval range : test.holds) {
                auto boundary = [&](std::int64_t at) {
                    Interval& known = ahead.boundaries[test.variable];
                    known = known.Empty() ? Interval::Point(at)
                                          : Interval{std::min(known.lowest, at), std::max(known.highest, at)};
                };
                // A boundary is the first value at which the answer differs from the one below it.
                // In a domain of 0 to 100, a test that holds from 10 to 40 gives 10 and 41, while
                // one that holds from 10 to 100 gives only 10.
                if (range.lowest > domain.lowest)
                    boundary(range.lowest);
                if (range.highest < domain.highest)
                    boundary(range.highest + 1);
            }
        }
        if (testsOnly)
            return ahead;
        if (auto found = _stepOfKey.find(step.key); found != _stepOfKey.end())
            ahead.steps[found->second] = true;
        for (const auto& change : step.changes) {
            if (change.kind == Change::Kind::Add) {
                // A change between -5 and 2 can raise the number by 2 or lower it by 5, and both
                // are counted.
                ahead.rise[change.variable] += std::max<std::int64_t>(0, change.high);
                ahead.fall[change.variable] += std::max<std::int64_t>(0, -change.low);
            } else if (change.kind == Change::Kind::Any) {
                ahead.rise[change.variable] = ahead.fall[change.variable] = Unbounded;
            }
        }
        return ahead;
    };
    const auto& vertices = _model.Vertices();
    const auto& edges = _model.Edges();
    const auto& components = _model.Components();
    std::vector<Ahead> byComponent(components.size());
    // What lies ahead when this edge is taken: the step, then the entry of the node it leads to,
    // then everything ahead of that node's component.
    auto across = [&](const Edge& edge) {
        Ahead ahead = ofStep(edge.step, false);
        ahead.settlement = edge.kind == Edge::Kind::Settlement;
        if (edge.kind == Edge::Kind::Stay)
            return ahead;
        const Vertex& target = vertices[edge.to];
        if (!Explores(edge.to)) {
            // Only the next night's start is checked beyond the last explored night, so
            // its offer matters only if that start tests what the offer reads or brings.
            const Ahead start = ofStep(target.entry, true);
            ahead.settlement = false;
            for (std::size_t i = 0; i < variables; ++i) {
                const auto kind = _model.Variables()[i].kind;
                if (start.tested[i] && (kind == VariableKind::Money || kind == VariableKind::Anomaly ||
                                        kind == VariableKind::Equipment))
                    ahead.settlement = true;
            }
            ahead.Then(start);
            return ahead;
        }
        ahead.Then(ofStep(target.entry, false));
        ahead.Then(byComponent[target.component]);
        return ahead;
    };
    for (std::size_t c = components.size(); c-- > 0;) {
        const auto& component = components[c];
        // The first vertex answers for the whole component, so a component must not mix explored
        // and unexplored places.
        if (!Explores(component[0]))
            continue;
        Ahead inner(variables, steps);
        Ahead exits(variables, steps);
        for (std::size_t v : component) {
            // A state standing at a node has its entry behind it. Only in a cycle can that entry
            // come up again, so only there does it count as ahead.
            if (_model.IsCyclic(c))
                inner.Then(ofStep(vertices[v].entry, false));
            for (std::size_t e : vertices[v].out) {
                const Edge& edge = edges[e];
                // Edges inside the component are summed, because one path may take several of
                // them. Of the edges that leave it a path takes one, so those are combined by the
                // larger value and added once at the end.
                if (vertices[edge.to].component == c) {
                    Ahead step = ofStep(edge.step, false);
                    step.settlement = edge.kind == Edge::Kind::Settlement;
                    inner.Then(step);
                } else {
                    exits.Or(across(edge));
                }
            }
        }
        inner.Then(exits);
        byComponent[c] = std::move(inner);
    }
    _ahead.resize(vertices.size());
    for (std::size_t v = 0; v < vertices.size(); ++v)
        if (Explores(v))
            _ahead[v] = byComponent[vertices[v].component];
}

// The vector points at the map's own keys, so entries must stay in the map for as long as the
// space lives.
void StateSpace::Intern(const std::string& text) {
    auto [found, added] = _internedIds.try_emplace(text, static_cast<std::uint32_t>(_interned.size()));
    if (added)
        _interned.push_back(&found->first);
}

// Strings of the story are found in the fixed table without locking. Others are numbered after
// them as they turn up, so those numbers depend on the order in which the threads meet them and
// mean nothing outside this space.
std::uint32_t StateSpace::IdOf(const std::string& text) const {
    const std::uint64_t hash = std::hash<std::string_view>{}(text);
    const std::size_t mask = _internedSlots.size() - 1;
    for (std::size_t slot = hash & mask; _internedSlots[slot].second != 0; slot = (slot + 1) & mask) {
        // The stored hash is compared first, so the text is compared only when the hashes agree.
        const auto& [known, number] = _internedSlots[slot];
        if (known == hash && *_interned[number - 1] == text)
            return number - 1;
    }
    const auto first = static_cast<std::uint32_t>(_interned.size());
    {
        std::shared_lock lock(_stringsLock);
        if (auto found = _ids.find(text); found != _ids.end())
            return first + found->second;
    }
    std::unique_lock lock(_stringsLock);
    // Another thread may have added the text between the two locks; try_emplace then finds that
    // entry, and its number is used.
    auto [found, added] = _ids.try_emplace(text, static_cast<std::uint32_t>(_strings.size()));
    if (added)
        _strings.push_back(&found->first);
    return first + found->second;
}

const std::string& StateSpace::StringOf(std::uint32_t id) const {
    if (id < _interned.size())
        return *_interned[id];
    std::shared_lock lock(_stringsLock);
    return *_strings[id - _interned.size()];
}

// The layout is the vertex, the schema's numbers, the current node id, each list as a count and
// its ids, then the relations as a count and pairs. Unpack reads the same order, so the two must
// change together, and PackPruned writes it as well. The 3 in the size covers the vertex, the node
// id and the count of relations.
StateSpace::Packed StateSpace::Pack(const GameState& state, std::size_t vertex) const {
    Packed packed;
    std::size_t size = 3 + Schema::Numbers.size() + 2 * state.relations.size();
    for (std::size_t list = 0; list < Schema::IdLists.size(); ++list)
        size += Lists(state, list)->size() + 1;
    packed.reserve(size);
    packed.push_back(static_cast<std::uint32_t>(vertex));
    for (const auto& number : Schema::Numbers)
        packed.push_back(static_cast<std::uint32_t>(state.*number.member));
    packed.push_back(IdOf(state.*Schema::CurrentNodeId.member));
    for (std::size_t list = 0; list < Schema::IdLists.size(); ++list) {
        const Core::IdList& ids = *Lists(state, list);
        packed.push_back(static_cast<std::uint32_t>(ids.size()));
        for (const auto& id : ids)
            packed.push_back(IdOf(id));
    }
    packed.push_back(static_cast<std::uint32_t>(state.relations.size()));
    for (const auto& relation : state.relations) {
        packed.push_back(IdOf(relation.guestId));
        packed.push_back(static_cast<std::uint32_t>(relation.value));
    }
    return packed;
}

GameState StateSpace::Unpack(PackedView packed) const {
    GameState state;
    Unpack(packed, state);
    return state;
}

void StateSpace::Unpack(PackedView packed, GameState& state) const {
    // What packing leaves out is as a new state has it.
    state.storyVersion = GameState{}.storyVersion;
    // The lists are emptied first because the state may be a reused one with contents of its own.
    for (std::size_t list = 0; list < Schema::IdLists.size(); ++list)
        Lists(state, list)->RemoveIf([](const std::string&) { return true; });
    state.relations.clear();
    // Position 0 holds the vertex, which is not part of the game state.
    std::size_t at = 1;
    auto next = [&] { return packed[at++]; };
    for (const auto& number : Schema::Numbers)
        state.*number.member = static_cast<std::int32_t>(next());
    state.*Schema::CurrentNodeId.member = StringOf(next());
    for (std::size_t list = 0; list < Schema::IdLists.size(); ++list) {
        const std::uint32_t count = next();
        for (std::uint32_t i = 0; i < count; ++i)
            Lists(state, list)->AddUnique(StringOf(next()));
    }
    const std::uint32_t relations = next();
    for (std::uint32_t i = 0; i < relations; ++i) {
        const std::string& guest = StringOf(next());
        state.relations.push_back(Core::RelationState{guest, static_cast<std::int32_t>(next())});
    }
}

void StateSpace::Prune(GameState& state, std::size_t vertex) const {
    // A guest without an entry reads as 0, so an entry of 0 is no entry.
    std::erase_if(state.relations, [](const Core::RelationState& relation) { return relation.value == 0; });
    // Without this reduction, or when nights can move, the table of what lies ahead is not applied
    // and only the zero relations go.
    if (!_reductions.dropUnread || _model.NightsMove())
        return;
    const Ahead& ahead = _ahead[vertex];
    auto tested = [&](std::size_t list, const std::string& id) {
        auto found = _factOf[list].find(id);
        return found != _factOf[list].end() && ahead.tested[found->second];
    };
    state.flags.RemoveIf([&](const std::string& id) {
        return id != Core::GameStateMarkers::ChapterReplayFlag && !tested(0, id);
    });
    // While a settlement lies ahead, held equipment must stay whether or not a requirement tests
    // it, because the offer depends on it.
    if (!ahead.settlement)
        state.equipment.RemoveIf([&](const std::string& id) { return !tested(1, id); });
    state.unlockedClues.RemoveIf([&](const std::string& id) { return !tested(2, id); });
    state.unlockedEndings.RemoveIf([&](const std::string& id) { return !tested(3, id); });
    // A key is consulted only when its step is tried again, or by a requirement or
    // effect that names it; keys the story does not know (settlement markers) stay.
    state.executedActions.RemoveIf([&](const std::string& key) {
        auto found = _keyRole.find(key);
        return found != _keyRole.end() && found->second >= 0 &&
               !ahead.steps[static_cast<std::size_t>(found->second)];
    });
    std::erase_if(state.relations, [&](const Core::RelationState& relation) {
        auto found = _relationOf.find(relation.guestId);
        return found == _relationOf.end() || !ahead.tested[found->second];
    });
}

// Values beyond every threshold a requirement ahead tests, by more than the story can
// still move them, answer every requirement alike: they are merged into one.
std::int64_t StateSpace::Saturated(std::size_t variable, std::int64_t value, std::size_t vertex) const {
    const Ahead& ahead = _ahead[vertex];
    const auto kind = _model.Variables()[variable].kind;
    if (kind == VariableKind::Night)
        return value;
    // The seeded offer reads money and anomaly.
    if ((kind == VariableKind::Money || kind == VariableKind::Anomaly) && ahead.settlement)
        return value;
    // No requirement ahead tests the variable, so its value cannot tell two states apart. The same
    // goes for one that is tested but has no boundary, where the answer is the same throughout the
    // domain.
    if (!ahead.tested[variable])
        return 0;
    const Interval boundaries = ahead.boundaries[variable];
    if (boundaries.Empty())
        return 0;
    if (ahead.fall[variable] < Unbounded && value >= boundaries.highest + ahead.fall[variable])
        return boundaries.highest + ahead.fall[variable];
    if (ahead.rise[variable] < Unbounded && value <= boundaries.lowest - 1 - ahead.rise[variable])
        return boundaries.lowest - 1 - ahead.rise[variable];
    return value;
}

Fingerprint StateSpace::FingerprintOf(const GameState& state, std::size_t vertex) const {
    const bool saturate = _reductions.saturate && !_model.NightsMove();
    // The number of the kind is also used as the variable's index, so the model must list money,
    // sanity and anomaly at the positions of their kinds.
    auto meter = [&](VariableKind kind, std::int32_t value) -> std::uint64_t {
        return static_cast<std::uint64_t>(saturate ? Saturated(static_cast<std::size_t>(kind), value, vertex)
                                                   : value);
    };
    FingerprintBuilder print;
    // The vertex covers the current node, whose id is packed but not added to the print.
    print.Add(vertex);
    print.Add(static_cast<std::uint32_t>(state.schemaVersion));
    print.Add(static_cast<std::uint32_t>(state.currentNight));
    print.Add(meter(VariableKind::Money, state.money));
    print.Add(meter(VariableKind::Sanity, state.sanity));
    print.Add(meter(VariableKind::Anomaly, state.anomaly));
    for (std::size_t list = 0; list < Schema::IdLists.size(); ++list)
        print.AddSet(*Lists(state, list), 11 + list);
    std::uint64_t relations = 0;
    for (const auto& relation : state.relations) {
        std::int64_t value = relation.value;
        if (saturate)
            if (auto found = _relationOf.find(relation.guestId); found != _relationOf.end())
                value = Saturated(found->second, value, vertex);
        // A relation merged into 0 adds nothing, just like a guest without an entry, so the two
        // give the same print.
        if (value != 0)
            relations +=
                Mix(std::hash<std::string_view>{}(relation.guestId) ^ static_cast<std::uint64_t>(value), 16);
    }
    print.Add(relations);
    return print.Finish();
}

StateSpace::Packed StateSpace::PackPruned(GameState& state, std::size_t vertex, Fingerprint& print) const {
    Packed packed;
    PackPruned(state, vertex, print, packed);
    return packed;
}

// Appends to the buffer, so many states can share one. The main path filters, packs and prints in
// a single pass and leaves the state as it was, while the fallback below really prunes it. Which
// path runs depends on settings that hold for the whole space, so the two kinds of print do not
// meet in one search.
void StateSpace::PackPruned(GameState& state, std::size_t vertex, Fingerprint& print,
                            std::vector<std::uint32_t>& packed) const {
    if (!_reductions.dropUnread || _model.NightsMove()) {
        Prune(state, vertex);
        print = FingerprintOf(state, vertex);
        const Packed own = Pack(state, vertex);
        packed.insert(packed.end(), own.begin(), own.end());
        return;
    }
    const Ahead& ahead = _ahead[vertex];
    const bool saturate = _reductions.saturate;
    auto meter = [&](VariableKind kind, std::int32_t value) -> std::uint64_t {
        return static_cast<std::uint64_t>(saturate ? Saturated(static_cast<std::size_t>(kind), value, vertex)
                                                   : value);
    };
    FingerprintBuilder builder;
    builder.Add(vertex);
    builder.Add(static_cast<std::uint32_t>(state.schemaVersion));
    builder.Add(static_cast<std::uint32_t>(state.currentNight));
    builder.Add(meter(VariableKind::Money, state.money));
    builder.Add(meter(VariableKind::Sanity, state.sanity));
    builder.Add(meter(VariableKind::Anomaly, state.anomaly));

    std::size_t size = packed.size() + 3 + Schema::Numbers.size() + 2 * state.relations.size();
    for (std::size_t list = 0; list < Schema::IdLists.size(); ++list)
        size += Lists(state, list)->size() + 1;
    // Growing to at least double keeps a shared buffer from being reallocated for nearly every
    // state appended to it.
    if (packed.capacity() < size)
        packed.reserve(std::max(size, packed.capacity() * 2));
    packed.push_back(static_cast<std::uint32_t>(vertex));
    // The real numbers are packed, although the print above used the merged ones. States with
    // equal prints may therefore differ here, and the one that is kept is still a state the game
    // can be in.
    for (const auto& number : Schema::Numbers)
        packed.push_back(static_cast<std::uint32_t>(state.*number.member));
    packed.push_back(IdOf(state.*Schema::CurrentNodeId.member));
    // A role without a variable is negative and counts as untested.
    auto tested = [&](std::ptrdiff_t variable) {
        return variable >= 0 && ahead.tested[static_cast<std::size_t>(variable)];
    };
    // Which ids pruning keeps, list by list; an id numbered during the search is none the
    // story names, so only an executed key of that kind stays.
    auto keeps = [&](std::size_t list, std::uint32_t id) {
        if (list == 1 && ahead.settlement)
            return true; // the seeded offer reads what is held
        if (id >= _roles.size())
            return list == 4;
        const IdRole& role = _roles[id];
        switch (list) {
        case 0:
            return id == _chapterReplayId || tested(role.fact[0]);
        case 4:
            // A negative role marks a key that is no plain step of the story or that a requirement
            // or effect names, and it stays.
            return role.key < 0 || ahead.steps[static_cast<std::size_t>(role.key)];
        default:
            return tested(role.fact[list]);
        }
    };
    for (std::size_t list = 0; list < Schema::IdLists.size(); ++list) {
        const std::size_t countAt = packed.size();
        // The count is not known until the ids have been filtered, so a place is held for it and
        // filled in after the loop.
        packed.push_back(0);
        std::uint64_t sumA = 0, sumB = 0;
        std::uint32_t count = 0;
        const std::uint64_t salt = 11 + list;
        for (const auto& text : *Lists(state, list)) {
            const std::uint32_t id = IdOf(text);
            if (!keeps(list, id))
                continue;
            packed.push_back(id);
            // The id's number is mixed in place of a hash of its text, which saves hashing again.
            // Prints made here are therefore comparable only with others made here by the same
            // space.
            sumA += Mix(id, salt);
            sumB += Mix(id, salt ^ 0x5555);
            ++count;
        }
        packed[countAt] = count;
        builder.Add(sumA);
        builder.Add(sumB ^ count);
    }
    const std::size_t relationsAt = packed.size();
    packed.push_back(0);
    std::uint64_t relations = 0;
    std::uint32_t kept = 0;
    for (const auto& relation : state.relations) {
        // A guest without an entry reads as 0, so an entry of 0 is no entry.
        if (relation.value == 0)
            continue;
        const std::uint32_t id = IdOf(relation.guestId);
        // A guest numbered during the search lies beyond the roles, has no variable and is
        // dropped.
        const std::ptrdiff_t variable = id < _roles.size() ? _roles[id].relation : -1;
        if (!tested(variable))
            continue;
        packed.push_back(id);
        packed.push_back(static_cast<std::uint32_t>(relation.value));
        ++kept;
        const std::int64_t value =
            saturate ? Saturated(static_cast<std::size_t>(variable), relation.value, vertex) : relation.value;
        if (value != 0)
            relations += Mix(Mix(id, 17) ^ static_cast<std::uint64_t>(value), 16);
    }
    packed[relationsAt] = kept;
    builder.Add(relations);
    print = builder.Finish();
}

// Valid only after Remember has run for this vertex, as the pointer is not checked. The acquire
// load pairs with the exchange in Remember, so a thread that sees the pointer also sees the
// finished session.
const NarrativeSession& StateSpace::Standing(std::size_t vertex) const {
    return *_standing[vertex].load(std::memory_order_acquire);
}

void StateSpace::Remember(const NarrativeSession& session, std::size_t vertex) const {
    if (_standing[vertex].load(std::memory_order_acquire))
        return;
    // The copy is given the space's own scratch state, because the caller's state is a work buffer
    // that soon holds something else. Expand puts its own state in place when it borrows the
    // session.
    auto* made = new NarrativeSession(session, &_scratch);
    NarrativeSession* expected = nullptr;
    // Two threads may both get this far. One exchange succeeds, and the other thread deletes its
    // copy, so a stored session is not replaced while others borrow it.
    if (!_standing[vertex].compare_exchange_strong(expected, made, std::memory_order_acq_rel))
        delete made;
}

// Gives an empty text when the node has no choices, the position is out of range or the entry is
// null.
std::string StateSpace::ChoiceId(std::size_t vertex, std::size_t position) const {
    const auto& choices = _model.Vertices()[vertex].event->choices;
    if (!choices || position >= choices->size() || !(*choices)[position])
        return "";
    return (*choices)[position]->id;
}

const std::string& StateSpace::EquipmentId(std::size_t position) {
    return Systems::EquipmentService::GetAll()[position].Id();
}

StoryPath StateSpace::PathTo(const std::vector<Visit>& visits, std::uint32_t visit) const {
    std::vector<std::uint32_t> chain;
    // Parents lead from the visit back to the root, so the chain is gathered backwards and read in
    // reverse to give the steps in the order played.
    for (std::uint32_t at = visit; at != NoVisit; at = visits[at].parent)
        chain.push_back(at);
    StoryPath path;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const Visit& step = visits[*it];
        // A choice is looked up at the node where it was taken, which is the parent's vertex; the
        // root has no parent and uses its own.
        const std::size_t from = step.parent == NoVisit ? step.vertex : visits[step.parent].vertex;
        AppendStep(path, step.step, from,
                   static_cast<std::int32_t>(_model.Vertices()[step.vertex].night + 1));
    }
    return path;
}

void StateSpace::AppendStep(StoryPath& path, const Step& step, std::size_t from, std::int32_t toNight) const {
    const auto nightOf = [&](std::size_t vertex) {
        return static_cast<std::int32_t>(_model.Vertices()[vertex].night + 1);
    };
    switch (step.kind) {
    case Step::Kind::Start:
        path.push_back(NightPath{toNight, {}, std::nullopt});
        break;
    case Step::Kind::Choice:
        // A path may begin in the middle of a night with no start step, so the night being left is
        // opened here if nothing has been opened yet.
        if (path.empty())
            path.push_back(NightPath{nightOf(from), {}, std::nullopt});
        path.back().choices.push_back(ChoiceId(from, step.index));
        break;
    case Step::Kind::Upgrade:
    case Step::Kind::NoUpgrade:
        if (path.empty())
            path.push_back(NightPath{nightOf(from), {}, std::nullopt});
        // The upgrade belongs to the night that ends, so it is written before the next night is
        // opened. Going from night 1 to night 2 leaves the piece on the entry for night 1 and adds
        // an empty entry for night 2.
        if (step.kind == Step::Kind::Upgrade)
            path.back().upgrade = EquipmentId(step.index);
        path.push_back(NightPath{toNight, {}, std::nullopt});
        break;
    case Step::Kind::Replay:
        path.push_back(NightPath{toNight, {}, std::nullopt, true});
        break;
    case Step::Kind::Continue:
        break;
    }
}

void StateSpace::Begin(Sink& sink) const {
    GameState fresh;
    StartNight(fresh, Step{Step::Kind::Start, 0}, sink);
}

// Ends in exactly one call to the sink: Problem when the night cannot be found or started, Exit
// when it lies beyond the explored nights or its first node has no vertex, and Child otherwise.
// The state passed in is changed by the start.
void StateSpace::StartNight(GameState& state, Step step, Sink& sink) const {
    std::string error;
    const auto night = Systems::NightStartService::TryFindNight(state, _databases.size(), error);
    if (!night) {
        sink.Problem(ProblemKind::Failure, state.currentNight, "", "start", error,
                     step.kind == Step::Kind::Start ? nullptr : &step);
        return;
    }
    // Every session shares its night's node index, so a frontier state holds no index of its own.
    auto session = Systems::NightStartService::TryStart(*_databases[*night], state, error);
    if (!session) {
        sink.Problem(ProblemKind::Failure, static_cast<std::int32_t>(*night + 1),
                     _databases[*night]->startNodeId, "start", error,
                     step.kind == Step::Kind::Start ? nullptr : &step);
        return;
    }
    state.executedActions.Spell(); // before the state goes on to other threads
    const bool replay = _model.HasReplays() && state.HasFlag(Core::GameStateMarkers::ChapterReplayFlag);
    const auto vertex = _model.VertexOf(*night, session->CurrentNode().id, replay);
    if (*night > _lastNight || !vertex) {
        sink.Exit(state, step);
        return;
    }
    // This comes before the state is handed over, since another thread may expand the child at
    // once.
    Remember(*session, *vertex);
    sink.Child(state, *vertex, step);
}

void StateSpace::Expand(GameState& state, std::size_t vertex, Sink& sink, Workspace& workspace,
                        std::vector<std::pair<std::size_t, std::size_t>>* outcomes) const {
    // Borrowing: the standing sessions live as long as this space, and a share per branch
    // would have every thread count on the index's one counter.
    NarrativeSession here(NarrativeSession::Borrowing{}, Standing(vertex), &state);
    const auto& node = here.CurrentNode();
    const auto choices = here.GetAvailableChoices();
    // The requirements of all the node's choices are counted, also of those not on offer, and
    // before the check for the end of the night, so that closing nodes are included.
    if (outcomes && node.choices)
        for (std::size_t j = 0; j < node.choices->size(); ++j)
            if ((*node.choices)[j])
                Record(*outcomes, vertex, j, state);
    const std::size_t night = _model.Vertices()[vertex].night;
    const auto nightNumber = static_cast<std::int32_t>(night + 1);
    if (EndOfNightService::IsTerminal(node, choices.size())) {
        EndNight(state, vertex, sink, workspace);
        return;
    }
    bool moved = false;
    bool failed = false;
    std::string refusal;
    // The action's text and the choice's key are spelt only for a step refused: most
    // steps are taken.
    auto attempt = [&](Step step, const Narrative::ChoiceData* choice) {
        GameState& after = workspace.after;
        // The copy gives every attempt the same starting state, so the effects of one choice do
        // not leak into the next. The buffer is overwritten by the next attempt, so the sink must
        // take what it needs during the call.
        after = state;
        NarrativeSession session(NarrativeSession::Borrowing{}, here, &after);
        std::string error;
        const bool taken = choice ? session.TrySelectChoice(choice->id, error) : session.TryAdvance(error);
        // The state goes on to other threads, which must find its keys spelt.
        after.executedActions.Spell();
        if (taken) {
            moved = true;
            const auto to =
                _model.VertexOf(night, session.CurrentNode().id, _model.Vertices()[vertex].replay);
            // The entry was accepted, so each of the node's requirements held and is counted as
            // such without evaluating it again.
            if (outcomes)
                for (std::size_t i = 0; i < session.CurrentNode().requirements.size(); ++i)
                    ++(*outcomes)[RequirementSlot(*to, std::nullopt, i)].first;
            Remember(session, *to);
            sink.Child(after, *to, step);
            return;
        }
        const std::string key =
            choice ? Core::GameStateMarkers::ChoiceKey(node.id, choice->id, step.index) : std::string();
        const std::string& next = choice ? choice->next : node.next;
        const auto target = _model.VertexOf(night, next, _model.Vertices()[vertex].replay);
        // Refused at the next node's requirements: after the choice's effects, or at once
        // when continuing.
        const bool enteredRefused =
            choice ? !state.HasExecuted(key) && after.HasExecuted(key) : !node.HasChoiceList();
        if (outcomes && target && enteredRefused)
            Record(*outcomes, *target, std::nullopt, after);
        if (IsFailure(state, after, vertex, choice, key)) {
            failed = true;
            sink.Problem(ProblemKind::Failure, nightNumber, node.id,
                         choice ? "choose " + choice->id : "continue", error, nullptr);
            return;
        }
        // The vertex already has its standing session, as this call started from it, so Remember
        // is not needed.
        if (choice && !state.HasExecuted(key) && after.HasExecuted(key)) {
            // The choice's effects and key stay although its next node refused the entry;
            // the story stays too, with the state changed.
            moved = true;
            sink.Child(after, vertex, step);
            return;
        }
        // Only the first refusal is kept, to explain a dead end if no step turns out to move the
        // story.
        if (refusal.empty())
            refusal = error;
    };
    if (choices.empty())
        attempt(Step{Step::Kind::Continue, 0}, nullptr);
    for (const auto* choice : choices) {
        std::size_t position = 0;
        // The position is counted in the node's full list, null and unavailable entries included,
        // because ChoiceId looks it up there later. The search compares addresses and ends only
        // because the offered choices point into that list.
        while ((*node.choices)[position] ? &*(*node.choices)[position] != choice : true)
            ++position;
        attempt(Step{Step::Kind::Choice, static_cast<std::uint16_t>(position)}, choice);
    }
    // A failed step has already been reported, so a node with a failure is not reported as a dead
    // end as well.
    if (!moved && !failed)
        sink.Problem(ProblemKind::DeadEnd, nightNumber, node.id, choices.empty() ? "continue" : "choose",
                     refusal, nullptr);
}

// Whether a refused step failed (a requirement that cannot be evaluated, an effect that
// fails) or was only refused (a requirement that does not hold, a choice taken before,
// choices that must be taken).
bool StateSpace::IsFailure(const GameState& before, const GameState& after, std::size_t vertex,
                           const Narrative::ChoiceData* choice, const std::string& key) const {
    const auto& node = *_model.Vertices()[vertex].event;
    if (choice) {
        if (before.HasExecuted(key))
            return false; // the duplicate guard
        if (!after.HasExecuted(key))
            return true; // the choice's own effects failed
    } else if (node.HasChoiceList()) {
        return false; // a node with choices never continues
    }
    const std::string& next = choice ? choice->next : node.next;
    const auto target = _model.VertexOf(_model.Vertices()[vertex].night, next);
    if (!target)
        return true;
    std::string error;
    if (!Narrative::ConditionEvaluator::EvaluateAll(_model.Vertices()[*target].event->requirements, after,
                                                    error))
        return !error.empty();
    return true; // the requirements hold, so the node's effects failed
}

void StateSpace::EndNight(GameState& state, std::size_t vertex, Sink& sink, Workspace& workspace) const {
    const auto& node = *_model.Vertices()[vertex].event;
    switch (EndOfNightService::Classify(state, node)) {
    case EndOfNightService::Kind::Ending:
        sink.EndingNode(vertex);
        // Replays start only from endings outside a replay, so one replay does not open another.
        if (_model.HasReplays() && !_model.Vertices()[vertex].replay) {
            // The chapter selection of the finished run: every night may be replayed.
            GameState& finished = workspace.finished;
            finished = state;
            EndOfNightService::FinishEnding(finished);
            for (std::int32_t night = 1; night <= static_cast<std::int32_t>(_databases.size()); ++night) {
                GameState& replayed = workspace.replayed;
                // StartNight changes the state it is given, so each night begins from a new copy
                // of the finished run. Nights that Prepare turns down are skipped without a
                // report.
                replayed = finished;
                std::string error;
                if (Systems::ChapterReplayService::Prepare(&replayed, night, error))
                    StartNight(replayed, Step{Step::Kind::Replay, static_cast<std::uint16_t>(night - 1)},
                               sink);
            }
        }
        return;
    case EndOfNightService::Kind::ReplayComplete:
        return;
    case EndOfNightService::Kind::Settlement:
        break;
    }
    GameState& settled = workspace.settled;
    // Settling is done once, before the offer is drawn up, and each way on then copies the settled
    // state, so one upgrade does not show in the state of another.
    settled = state;
    EndOfNightService::Settle(settled);
    const auto offer = EndOfNightService::Offer(settled);
    const auto count = static_cast<std::int32_t>(_databases.size());
    const auto night = static_cast<std::int32_t>(_model.Vertices()[vertex].night + 1);
    // With nothing on offer the night still leads on, through a single child without an upgrade.
    if (offer.empty()) {
        GameState& next = workspace.next;
        next = settled;
        EndOfNightService::CompleteWithoutUpgrade(next, count);
        StartNight(next, Step{Step::Kind::NoUpgrade, 0}, sink);
        return;
    }
    const auto catalogue = Systems::EquipmentService::GetAll();
    for (const auto& piece : offer) {
        GameState& next = workspace.next;
        next = settled;
        std::string error;
        if (!EndOfNightService::TrySelectUpgrade(next, piece.Id(), count, error)) {
            sink.Problem(ProblemKind::Failure, night, node.id, "upgrade " + piece.Id(), error, nullptr);
            // One piece that cannot be taken is reported, and the others are still tried.
            continue;
        }
        // The step stores the position in the full catalogue, not in the offer, because
        // EquipmentId reads it back from the catalogue. The second piece offered may well be the
        // seventh there, and is then stored as 6.
        const auto position = std::find(catalogue.begin(), catalogue.end(), piece) - catalogue.begin();
        StartNight(next, Step{Step::Kind::Upgrade, static_cast<std::uint16_t>(position)}, sink);
    }
}

} // namespace Quietwick::Tools::Explore
