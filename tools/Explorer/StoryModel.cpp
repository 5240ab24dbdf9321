#include "Explorer/StoryModel.h"

#include "Base/Text.h"
#include "Common/StateReferences.h"
#include "Core/GameStateMarkers.h"
#include "Narrative/ConditionEvaluator.h"
#include "Narrative/EffectExecutor.h"
#include "Narrative/NarrativeSession.h"
#include "Systems/EndOfNightService.h"
#include "Systems/EquipmentService.h"
#include "Systems/NightSettlementService.h"

#include <algorithm>
#include <functional>

namespace Quietwick::Tools {

namespace {

using Core::GameState;
using Narrative::ConditionData;
using Narrative::EffectData;

constexpr std::int64_t Unbounded = std::int64_t{1} << 40;
constexpr std::int32_t LastNightValue = std::numeric_limits<std::int32_t>::max();

// The income and recovery a settlement can bring (once per night number).
constexpr std::int64_t LeastIncome = 50;
constexpr std::int64_t MostIncome = 70;
constexpr std::int64_t Recovery = 5;

Interval Domain(VariableKind kind) {
    switch (kind) {
    case VariableKind::Money:
        return {0, 9999};
    case VariableKind::Sanity:
    case VariableKind::Anomaly:
        return {0, 100};
    case VariableKind::Night:
        return {1, LastNightValue};
    case VariableKind::Relation:
        return {-100, 100};
    default:
        return {0, 1};
    }
}

const char* Prefix(VariableKind kind) {
    switch (kind) {
    case VariableKind::Money:
        return "money";
    case VariableKind::Sanity:
        return "sanity";
    case VariableKind::Anomaly:
        return "anomaly";
    case VariableKind::Night:
        return "night";
    case VariableKind::Relation:
        return "relation";
    case VariableKind::Flag:
        return "flag";
    case VariableKind::Equipment:
        return "equipment";
    case VariableKind::Clue:
        return "clue";
    case VariableKind::Ending:
        return "ending";
    case VariableKind::Executed:
        return "executed";
    }
    return "";
}

Interval Intersect(Interval a, Interval b) {
    return {std::max(a.lowest, b.lowest), std::min(a.highest, b.highest)};
}

Interval HullOf(Interval a, Interval b) {
    if (a.Empty())
        return b;
    if (b.Empty())
        return a;
    return {std::min(a.lowest, b.lowest), std::max(a.highest, b.highest)};
}

Interval Clamp(Interval value, Interval domain) {
    return {std::clamp(value.lowest, domain.lowest, domain.highest),
            std::clamp(value.highest, domain.lowest, domain.highest)};
}

// The state field or list entry a variable stands for, writable for probes.
void Assign(GameState& state, const Variable& variable, std::int64_t value) {
    const auto number = static_cast<std::int32_t>(value);
    switch (variable.kind) {
    case VariableKind::Money:
        state.money = number;
        break;
    case VariableKind::Sanity:
        state.sanity = number;
        break;
    case VariableKind::Anomaly:
        state.anomaly = number;
        break;
    case VariableKind::Night:
        state.currentNight = number;
        break;
    case VariableKind::Relation:
        state.SetRelation(variable.id, number);
        break;
    default: {
        Core::IdList* lists[] = {&state.flags, &state.equipment, &state.unlockedClues, &state.unlockedEndings,
                                 &state.executedActions};
        Core::IdList& list = *lists[static_cast<int>(variable.kind) - static_cast<int>(VariableKind::Flag)];
        if (value != 0)
            list.AddUnique(variable.id);
        else
            list.RemoveValue(variable.id);
    }
    }
}

// The values a probe tries first: a comparison's answer can only change next to the
// number it names, or at the ends of the domain.
std::vector<std::int64_t> ProbeValues(Interval domain, const std::string& value) {
    std::vector<std::int64_t> values{domain.lowest, domain.lowest + 1, domain.highest - 1, domain.highest,
                                     (domain.lowest + std::min<std::int64_t>(domain.highest, 10000)) / 2};
    if (auto number = Core::Text::TryParseInt32(value))
        for (std::int64_t near :
             {std::int64_t{*number} - 1, std::int64_t{*number}, std::int64_t{*number} + 1})
            if (domain.Contains(near))
                values.push_back(near);
    return values;
}

} // namespace

std::string Variable::Name() const {
    return id.empty() ? std::string(Prefix(kind)) : std::string(Prefix(kind)) + ":" + id;
}

bool Test::HoldsFor(std::int64_t value) const {
    switch (kind) {
    case Kind::Always:
        return true;
    case Kind::Compare:
        return std::any_of(holds.begin(), holds.end(), [&](Interval range) { return range.Contains(value); });
    default:
        return false;
    }
}

StoryModel::StoryModel(const std::vector<const Narrative::NarrativeDatabase*>& nights, Replays replays) {
    for (auto kind : {VariableKind::Money, VariableKind::Sanity, VariableKind::Anomaly, VariableKind::Night})
        AddVariable(kind, "");

    _nodeIndex.resize(nights.size());
    for (std::size_t n = 0; n < nights.size(); ++n) {
        _nightOffsets.push_back(_vertices.size());
        for (const auto& node : nights[n]->nodes) {
            if (!node || Core::Text::IsBlank(node->id) ||
                !_nodeIndex[n].emplace(node->id, _vertices.size() - _nightOffsets[n]).second)
                continue;
            Vertex vertex;
            vertex.night = n;
            vertex.node = _vertices.size() - _nightOffsets[n];
            vertex.event = &*node;
            vertex.ending = node->IsEnding();
            vertex.entry =
                ModelStep(node->requirements, node->effects, Core::GameStateMarkers::NodeKey(node->id));
            _vertices.push_back(std::move(vertex));
        }
        auto found = _nodeIndex[n].find(nights[n]->startNodeId);
        _nightStarts.push_back(found == _nodeIndex[n].end() ? _nightOffsets[n]
                                                            : _nightOffsets[n] + found->second);
        if (found != _nodeIndex[n].end())
            _vertices[_nightStarts.back()].start = true;
    }

    for (std::size_t v = 0; v < _vertices.size(); ++v) {
        Vertex& vertex = _vertices[v];
        const auto& node = *vertex.event;
        auto target = [&](const std::string& id) -> std::optional<std::size_t> {
            auto found = _nodeIndex[vertex.night].find(id);
            if (found == _nodeIndex[vertex.night].end())
                return std::nullopt;
            return _nightOffsets[vertex.night] + found->second;
        };
        std::vector<std::vector<Test>> offers; // each choice's requirements
        if (node.HasChoiceList()) {
            for (std::size_t j = 0; j < node.choices->size(); ++j) {
                const auto& choice = (*node.choices)[j];
                if (!choice)
                    continue;
                Edge edge;
                edge.kind = Edge::Kind::Choice;
                edge.from = v;
                edge.choice = j;
                edge.step = ModelStep(choice->requirements, choice->effects,
                                      Core::GameStateMarkers::ChoiceKey(node.id, choice->id, j));
                offers.push_back(edge.step.tests);
                auto to = target(choice->next);
                if (!to)
                    continue;
                edge.to = *to;
                // A choice whose next node refuses the entry keeps its effects and its
                // key, and the story stays.
                if (!_vertices[*to].entry.tests.empty()) {
                    Edge stay = edge;
                    stay.kind = Edge::Kind::Stay;
                    stay.to = v;
                    _edges.push_back(std::move(stay));
                }
                _edges.push_back(std::move(edge));
            }
        } else if (auto to = target(node.next)) {
            Edge edge;
            edge.from = v;
            edge.to = *to;
            _edges.push_back(std::move(edge));
        }
        vertex.mayEnd = Core::Text::IsBlank(node.next) && CanWithholdAll(offers);
    }
    AddSettlements();
    AddKeyChanges();
    if (replays == Replays::Yes && !_vertices.empty())
        AddReplays();
    for (std::size_t e = 0; e < _edges.size(); ++e) {
        _vertices[_edges[e].from].out.push_back(e);
        _vertices[_edges[e].to].in.push_back(e);
    }
    FindComponents();
    FindMovements();
    _forward.assign(_vertices.size(), Box{});
    if (!_vertices.empty()) {
        Box start = Initial();
        const Vertex& first = _vertices[_nightStarts[0]];
        if (!first.entry.closed && Filter(start, first.entry.tests)) {
            Apply(start, first.entry.changes);
            RunForward(_forward, _nightStarts[0], start);
        }
    }
}

std::size_t StoryModel::AddVariable(VariableKind kind, std::string id) {
    Variable variable{kind, std::move(id), Domain(kind)};
    auto [found, added] = _variableIndex.try_emplace(variable.Name(), _variables.size());
    if (added)
        _variables.push_back(std::move(variable));
    return found->second;
}

std::optional<std::size_t> StoryModel::FindVariable(VariableKind kind, std::string_view id) const {
    Variable probe{kind, std::string(id), {}};
    auto found = _variableIndex.find(probe.Name());
    if (found == _variableIndex.end())
        return std::nullopt;
    return found->second;
}

std::optional<std::size_t> StoryModel::VertexOf(std::size_t night, std::string_view nodeId,
                                                bool replay) const {
    if (night >= _nodeIndex.size())
        return std::nullopt;
    auto found = _nodeIndex[night].find(std::string(nodeId));
    if (found == _nodeIndex[night].end())
        return std::nullopt;
    return (replay ? _replayOffset : 0) + _nightOffsets[night] + found->second;
}

std::int64_t StoryModel::ValueOf(std::size_t index, const GameState& state) const {
    const Variable& variable = _variables[index];
    switch (variable.kind) {
    case VariableKind::Money:
        return state.money;
    case VariableKind::Sanity:
        return state.sanity;
    case VariableKind::Anomaly:
        return state.anomaly;
    case VariableKind::Night:
        return state.currentNight;
    case VariableKind::Relation:
        return state.GetRelation(variable.id);
    case VariableKind::Flag:
        return state.HasFlag(variable.id);
    case VariableKind::Equipment:
        return state.HasEquipment(variable.id);
    case VariableKind::Clue:
        return state.HasClue(variable.id);
    case VariableKind::Ending:
        return state.HasEnding(variable.id);
    case VariableKind::Executed:
        return state.HasExecuted(variable.id);
    }
    return 0;
}

Test StoryModel::ModelTest(const std::optional<ConditionData>& condition) {
    Test test;
    if (!condition) {
        test.kind = Test::Kind::Failing;
        test.error = "条件不能为空。";
        return test;
    }
    test.text = condition->target + " " + condition->operation + " " + condition->value;
    GameState base;
    base.Normalize();
    bool result = false;
    if (!Narrative::ConditionEvaluator::TryEvaluate(&*condition, &base, result, test.error)) {
        test.kind = Test::Kind::Failing;
        return test;
    }
    // The answer for every value of the variable, kept as the ranges where it holds.
    auto sweep = [&](std::size_t index) {
        const Variable& variable = _variables[index];
        const Interval domain = variable.domain;
        // The night has no end of its own; a story has far fewer nights than this.
        const std::int64_t last = variable.kind == VariableKind::Night ? 1000 : domain.highest;
        test.kind = Test::Kind::Compare;
        test.variable = index;
        for (std::int64_t value = domain.lowest; value <= last; ++value) {
            GameState probe = base;
            Assign(probe, variable, value);
            if (!Evaluate(*condition, probe).value_or(false))
                continue;
            if (!test.holds.empty() && test.holds.back().highest == value - 1)
                test.holds.back().highest = value;
            else
                test.holds.push_back(Interval::Point(value));
        }
        // Beyond the last value probed every comparison answers as at it.
        if (!test.holds.empty() && test.holds.back().highest == last)
            test.holds.back().highest = domain.highest;
    };
    auto reads = [&](std::size_t index) {
        for (std::int64_t value : ProbeValues(_variables[index].domain, condition->value)) {
            GameState probe = base;
            Assign(probe, _variables[index], value);
            if (Evaluate(*condition, probe) != result)
                return true;
        }
        return false;
    };
    for (auto kind :
         {VariableKind::Money, VariableKind::Sanity, VariableKind::Anomaly, VariableKind::Night}) {
        const std::size_t index = static_cast<std::size_t>(kind);
        if (reads(index)) {
            sweep(index);
            return test;
        }
    }
    const auto references = FindReferences(*condition);
    for (const auto& guest : references.relations) {
        const std::size_t index = AddVariable(VariableKind::Relation, guest);
        if (reads(index)) {
            sweep(index);
            return test;
        }
    }
    const std::pair<VariableKind, const std::vector<std::string>*> facts[] = {
        {VariableKind::Flag, &references.flags},
        {VariableKind::Equipment, &references.equipment},
        {VariableKind::Clue, &references.clues},
        {VariableKind::Ending, &references.endings},
        {VariableKind::Executed, &references.executed}};
    for (const auto& [kind, ids] : facts)
        if (!ids->empty()) {
            sweep(AddVariable(kind, ids->front()));
            return test;
        }
    test.kind = result ? Test::Kind::Always : Test::Kind::Never;
    return test;
}

std::vector<Change> StoryModel::ModelEffect(const std::optional<EffectData>& effect) {
    std::vector<Change> changes;
    auto fail = [&](std::string error) {
        Change change;
        change.kind = Change::Kind::Failing;
        change.error = std::move(error);
        return std::vector<Change>{change};
    };
    if (!effect)
        return fail("效果不能为空。");
    GameState base;
    base.Normalize();
    {
        GameState probe = base;
        auto applied = Narrative::EffectExecutor::Execute(&*effect, &probe);
        if (!applied.Success())
            return fail(applied.Error());
    }
    const auto references = FindReferences(*effect);
    // How the effect maps each value of a number: an amount added, a value set, or
    // something else.
    auto number = [&](std::size_t index) {
        const Variable& variable = _variables[index];
        const Interval domain = variable.domain;
        std::vector<std::int64_t> values = ProbeValues(domain, "");
        std::vector<std::int64_t> results;
        for (std::int64_t value : values) {
            GameState probe = base;
            Assign(probe, variable, value);
            Narrative::EffectExecutor::Execute(&*effect, &probe);
            results.push_back(ValueOf(index, probe));
        }
        if (results == values)
            return;
        Change change;
        change.variable = index;
        if (std::all_of(results.begin(), results.end(), [&](auto result) { return result == results[0]; })) {
            change.kind = Change::Kind::Set;
            change.low = change.high = results[0];
        } else {
            const std::int64_t amount = results[4] - values[4];
            change.low = change.high = amount;
            for (std::size_t i = 0; i < values.size(); ++i)
                if (results[i] != std::clamp(values[i] + amount, domain.lowest, domain.highest))
                    change.kind = Change::Kind::Any;
        }
        changes.push_back(change);
    };
    for (auto kind : {VariableKind::Money, VariableKind::Sanity, VariableKind::Anomaly})
        number(static_cast<std::size_t>(kind));
    if (references.changesNight) {
        _nightsMove = true;
        Change change;
        change.kind = Change::Kind::Any;
        change.variable = static_cast<std::size_t>(VariableKind::Night);
        changes.push_back(change);
    }
    for (const auto& guest : references.relations)
        number(AddVariable(VariableKind::Relation, guest));
    const std::pair<VariableKind, const std::vector<std::string>*> facts[] = {
        {VariableKind::Flag, &references.flags},
        {VariableKind::Equipment, &references.equipment},
        {VariableKind::Clue, &references.clues},
        {VariableKind::Ending, &references.endings},
        {VariableKind::Executed, &references.executed}};
    for (const auto& [kind, ids] : facts)
        for (const auto& id : *ids) {
            const std::size_t index = AddVariable(kind, id);
            GameState probe = base;
            Narrative::EffectExecutor::Execute(&*effect, &probe);
            Change change;
            change.kind = Change::Kind::Set;
            change.variable = index;
            change.low = change.high = ValueOf(index, probe) != 0 ? 1 : 0;
            changes.push_back(change);
        }
    return changes;
}

StepModel StoryModel::ModelStep(const Narrative::ConditionList& conditions,
                                const Narrative::EffectList& effects, std::string key) {
    StepModel step;
    step.key = std::move(key);
    for (const auto& condition : conditions) {
        step.tests.push_back(ModelTest(condition));
        const auto kind = step.tests.back().kind;
        step.closed = step.closed || kind == Test::Kind::Never || kind == Test::Kind::Failing;
    }
    for (const auto& effect : effects) {
        auto changes = ModelEffect(effect);
        for (auto& change : changes) {
            step.closed = step.closed || change.kind == Change::Kind::Failing;
            step.changes.push_back(std::move(change));
        }
    }
    return step;
}

bool StoryModel::CanWithholdAll(const std::vector<std::vector<Test>>& offers) const {
    // The values worth trying: each variable's ends and both sides of every boundary of
    // the requirements; between them every requirement answers alike.
    std::vector<std::size_t> variables;
    std::vector<std::vector<std::int64_t>> candidates;
    for (const auto& tests : offers) {
        const bool open = std::all_of(tests.begin(), tests.end(),
                                      [](const Test& test) { return test.kind == Test::Kind::Always; });
        if (open)
            return false;
        for (const auto& test : tests) {
            if (test.kind != Test::Kind::Compare)
                continue;
            auto found = std::find(variables.begin(), variables.end(), test.variable);
            if (found == variables.end()) {
                variables.push_back(test.variable);
                const Interval domain = _variables[test.variable].domain;
                candidates.push_back({domain.lowest, domain.highest});
                found = variables.end() - 1;
            }
            auto& values = candidates[static_cast<std::size_t>(found - variables.begin())];
            const Interval domain = _variables[test.variable].domain;
            for (Interval range : test.holds)
                for (std::int64_t value : {range.lowest - 1, range.lowest, range.highest, range.highest + 1})
                    if (domain.Contains(value) &&
                        std::find(values.begin(), values.end(), value) == values.end())
                        values.push_back(value);
        }
    }
    std::size_t combinations = 1;
    for (const auto& values : candidates)
        if ((combinations *= values.size()) > (1u << 16))
            return true; // too many to try: it may
    std::vector<std::int64_t> assignment(variables.size());
    auto withheld = [&] {
        return std::all_of(offers.begin(), offers.end(), [&](const std::vector<Test>& tests) {
            return std::any_of(tests.begin(), tests.end(), [&](const Test& test) {
                if (test.kind != Test::Kind::Compare)
                    return test.kind != Test::Kind::Always;
                const auto at =
                    std::find(variables.begin(), variables.end(), test.variable) - variables.begin();
                return !test.HoldsFor(assignment[static_cast<std::size_t>(at)]);
            });
        });
    };
    std::function<bool(std::size_t)> search = [&](std::size_t depth) {
        if (depth == variables.size())
            return withheld();
        for (std::int64_t value : candidates[depth]) {
            assignment[depth] = value;
            if (search(depth + 1))
                return true;
        }
        return false;
    };
    return search(0);
}

void StoryModel::AddSettlements() {
    const auto count = static_cast<std::int32_t>(_nightStarts.size());
    for (std::size_t v = 0; v < _vertices.size(); ++v) {
        const Vertex& vertex = _vertices[v];
        if (!vertex.mayEnd || vertex.ending)
            continue;
        const std::size_t next = std::min<std::size_t>(vertex.night + 1, _nightStarts.size() - 1);
        Edge edge;
        edge.kind = Edge::Kind::Settlement;
        edge.from = v;
        edge.to = _nightStarts[next];
        auto add = [&](VariableKind kind, std::int64_t low, std::int64_t high) {
            edge.step.changes.push_back(
                Change{Change::Kind::Add, static_cast<std::size_t>(kind), low, high, {}});
        };
        add(VariableKind::Money, LeastIncome, MostIncome);
        add(VariableKind::Sanity, 0, Recovery);
        edge.step.changes.push_back(Change{Change::Kind::Set,
                                           static_cast<std::size_t>(VariableKind::Night),
                                           std::min<std::int64_t>(count, vertex.night + 2),
                                           std::min<std::int64_t>(count, vertex.night + 2),
                                           {}});
        const auto night = static_cast<std::int32_t>(vertex.night + 1);
        auto set = [&](VariableKind kind, const std::string& id, Change::Kind how) {
            if (auto index = FindVariable(kind, id))
                edge.step.changes.push_back(Change{how, *index, 1, 1, {}});
        };
        set(VariableKind::Executed, Core::GameStateMarkers::SettlementKey(night), Change::Kind::Set);
        set(VariableKind::Flag, Core::GameStateMarkers::NightCompleteFlag(night), Change::Kind::Set);
        for (const auto& piece : Systems::EquipmentService::GetAll())
            set(VariableKind::Equipment, piece.Id(), Change::Kind::MaybeSet);
        _edges.push_back(std::move(edge));
    }
}

// The replayed nights: a copy of every place and link (no settlements: a replayed night
// ends with the replay), entered from every ending as the chapter selection prepares the
// state: the run marked complete, the night's executed keys forgotten, the replay flag set.
void StoryModel::AddReplays() {
    _replayOffset = _vertices.size();
    for (std::size_t v = 0; v < _replayOffset; ++v) {
        Vertex copy = _vertices[v];
        copy.replay = true;
        _vertices.push_back(std::move(copy));
    }
    const std::size_t edges = _edges.size();
    for (std::size_t e = 0; e < edges; ++e) {
        if (_edges[e].kind == Edge::Kind::Settlement)
            continue;
        Edge copy = _edges[e];
        copy.from += _replayOffset;
        copy.to += _replayOffset;
        _edges.push_back(std::move(copy));
    }
    for (std::size_t v = 0; v < _replayOffset; ++v) {
        if (!_vertices[v].ending)
            continue;
        for (std::size_t night = 0; night < _nightStarts.size(); ++night) {
            Edge edge;
            edge.kind = Edge::Kind::Replay;
            edge.from = v;
            edge.to = _replayOffset + _nightStarts[night];
            edge.choice = night;
            const auto number = static_cast<std::int32_t>(night + 1);
            auto set = [&](VariableKind kind, const std::string& id, std::int64_t value) {
                if (auto index = FindVariable(kind, id))
                    edge.step.changes.push_back(Change{Change::Kind::Set, *index, value, value, {}});
            };
            set(VariableKind::Flag, Core::GameStateMarkers::GameCompleteFlag, 1);
            set(VariableKind::Flag, Core::GameStateMarkers::ChapterReplayFlag, 1);
            edge.step.changes.push_back(
                Change{Change::Kind::Set, static_cast<std::size_t>(VariableKind::Night), number, number, {}});
            const std::string marker = Core::GameStateMarkers::NightMarker(number);
            for (const auto& variable : _variables)
                if (variable.kind == VariableKind::Executed && variable.id.find(marker) != std::string::npos)
                    set(VariableKind::Executed, variable.id, 0);
            _edges.push_back(std::move(edge));
        }
    }
}

// A step records its own key after its effects; when a requirement tests that key, the
// key is one of the variables.
void StoryModel::AddKeyChanges() {
    auto record = [&](StepModel& step) {
        if (auto index = FindVariable(VariableKind::Executed, step.key))
            step.changes.push_back(Change{Change::Kind::Set, *index, 1, 1, {}});
    };
    for (auto& vertex : _vertices)
        record(vertex.entry);
    for (auto& edge : _edges)
        if (edge.kind == Edge::Kind::Choice || edge.kind == Edge::Kind::Stay)
            record(edge.step);
}

void StoryModel::FindComponents() {
    // Tarjan's algorithm, iteratively; components come out in reverse topological order.
    const std::size_t count = _vertices.size();
    constexpr std::size_t Unvisited = SIZE_MAX;
    std::vector<std::size_t> index(count, Unvisited), low(count, 0);
    std::vector<bool> onStack(count, false);
    std::vector<std::size_t> stack;
    std::size_t counter = 0;
    std::vector<std::vector<std::size_t>> reversed;
    for (std::size_t root = 0; root < count; ++root) {
        if (index[root] != Unvisited)
            continue;
        std::vector<std::pair<std::size_t, std::size_t>> calls{{root, 0}};
        index[root] = low[root] = counter++;
        stack.push_back(root);
        onStack[root] = true;
        while (!calls.empty()) {
            auto& [v, next] = calls.back();
            if (next < _vertices[v].out.size()) {
                const std::size_t w = _edges[_vertices[v].out[next++]].to;
                if (index[w] == Unvisited) {
                    index[w] = low[w] = counter++;
                    stack.push_back(w);
                    onStack[w] = true;
                    calls.emplace_back(w, 0);
                } else if (onStack[w]) {
                    low[v] = std::min(low[v], index[w]);
                }
                continue;
            }
            if (low[v] == index[v]) {
                std::vector<std::size_t> component;
                std::size_t w;
                do {
                    w = stack.back();
                    stack.pop_back();
                    onStack[w] = false;
                    component.push_back(w);
                } while (w != v);
                std::sort(component.begin(), component.end());
                reversed.push_back(std::move(component));
            }
            const std::size_t finished = v;
            calls.pop_back();
            if (!calls.empty())
                low[calls.back().first] = std::min(low[calls.back().first], low[finished]);
        }
    }
    _components.assign(reversed.rbegin(), reversed.rend());
    _cyclic.assign(_components.size(), false);
    for (std::size_t c = 0; c < _components.size(); ++c)
        for (std::size_t v : _components[c])
            _vertices[v].component = c;
    for (const auto& edge : _edges)
        if (_vertices[edge.from].component == _vertices[edge.to].component)
            _cyclic[_vertices[edge.from].component] = true;
}

Box StoryModel::Full() const {
    Box box;
    box.reachable = true;
    for (const auto& variable : _variables)
        box.values.push_back(variable.domain);
    return box;
}

Box StoryModel::Initial() const {
    GameState state;
    state.Normalize();
    Box box;
    box.reachable = true;
    for (std::size_t i = 0; i < _variables.size(); ++i)
        box.values.push_back(Interval::Point(ValueOf(i, state)));
    return box;
}

void StoryModel::Hull(Box& into, const Box& other) {
    if (!other.reachable)
        return;
    if (!into.reachable) {
        into = other;
        return;
    }
    for (std::size_t i = 0; i < into.values.size(); ++i)
        into.values[i] = HullOf(into.values[i], other.values[i]);
}

bool StoryModel::Filter(Box& box, const std::vector<Test>& tests) const {
    if (!box.reachable)
        return false;
    for (const auto& test : tests) {
        if (test.kind == Test::Kind::Always)
            continue;
        if (test.kind != Test::Kind::Compare) {
            box.reachable = false;
            return false;
        }
        Interval kept;
        for (Interval range : test.holds)
            kept = HullOf(kept, Intersect(range, box.values[test.variable]));
        box.values[test.variable] = kept;
        if (kept.Empty()) {
            box.reachable = false;
            return false;
        }
    }
    return true;
}

void StoryModel::Apply(Box& box, const std::vector<Change>& changes) const {
    if (!box.reachable)
        return;
    for (const auto& change : changes) {
        if (change.kind == Change::Kind::Failing) {
            box.reachable = false;
            return;
        }
        Interval& value = box.values[change.variable];
        const Interval domain = _variables[change.variable].domain;
        switch (change.kind) {
        case Change::Kind::Add:
            value = Clamp({value.lowest + change.low, value.highest + change.high}, domain);
            break;
        case Change::Kind::Set:
            value = Interval::Point(change.low);
            break;
        case Change::Kind::MaybeSet:
            value = HullOf(value, Interval::Point(change.low));
            break;
        default:
            value = domain;
        }
    }
}

Box StoryModel::Across(const Box& from, const Edge& edge) const {
    Box box = from;
    if (edge.step.closed || !Filter(box, edge.step.tests))
        return Box{};
    Apply(box, edge.step.changes);
    if (edge.kind == Edge::Kind::Stay)
        return box;
    const StepModel& entry = _vertices[edge.to].entry;
    if (entry.closed || !Filter(box, entry.tests))
        return Box{};
    Apply(box, entry.changes);
    return box;
}

Box StoryModel::BeforeFilter(const std::vector<Test>& tests, const Box& need) const {
    Box box = need;
    Filter(box, tests);
    return box;
}

Box StoryModel::BeforeChanges(const std::vector<Change>& changes, const Box& need) const {
    Box box = need;
    if (!box.reachable)
        return box;
    for (auto change = changes.rbegin(); change != changes.rend(); ++change) {
        if (change->kind == Change::Kind::Failing)
            return Box{};
        Interval& value = box.values[change->variable];
        const Interval domain = _variables[change->variable].domain;
        switch (change->kind) {
        case Change::Kind::Add: {
            // A sum beyond the domain is clamped onto its end, so needing an end
            // accepts every value past it.
            const std::int64_t lowest = value.lowest <= domain.lowest ? -Unbounded : value.lowest;
            const std::int64_t highest = value.highest >= domain.highest ? Unbounded : value.highest;
            value = Intersect({lowest - change->high, highest - change->low}, domain);
            break;
        }
        case Change::Kind::Set:
            value = value.Contains(change->low) ? domain : Interval{};
            break;
        case Change::Kind::MaybeSet:
            if (value.Contains(change->low))
                value = domain;
            break;
        default:
            value = domain;
        }
        if (value.Empty())
            return Box{};
    }
    return box;
}

Box StoryModel::Before(const Edge& edge, const Box& need) const {
    if (!need.reachable || edge.step.closed)
        return Box{};
    Box box = need;
    if (edge.kind != Edge::Kind::Stay) {
        const StepModel& entry = _vertices[edge.to].entry;
        if (entry.closed)
            return Box{};
        box = BeforeFilter(entry.tests, BeforeChanges(entry.changes, box));
    }
    return BeforeFilter(edge.step.tests, BeforeChanges(edge.step.changes, box));
}

namespace {

// What the steps of a cyclic component can do to each variable, taken at most once each
// and in any order.
struct Reach {
    std::int64_t rise{0};
    std::int64_t fall{0};
    std::optional<Interval> sets;
    bool any{false};
};

template <typename Visit>
void ForEachInternalChange(const StoryModel& model, std::size_t component, Visit visit) {
    for (std::size_t v : model.Components()[component]) {
        const Vertex& vertex = model.Vertices()[v];
        for (const auto& change : vertex.entry.changes)
            visit(change);
        for (std::size_t e : vertex.out) {
            const Edge& edge = model.Edges()[e];
            if (model.Vertices()[edge.to].component == component)
                for (const auto& change : edge.step.changes)
                    visit(change);
        }
    }
}

std::vector<Reach> Reaches(const StoryModel& model, std::size_t component) {
    std::vector<Reach> reaches(model.Variables().size());
    ForEachInternalChange(model, component, [&](const Change& change) {
        Reach& reach = reaches[change.variable];
        switch (change.kind) {
        case Change::Kind::Add:
            reach.rise += std::max<std::int64_t>(0, change.high);
            reach.fall += std::min<std::int64_t>(0, change.low);
            break;
        case Change::Kind::Set:
        case Change::Kind::MaybeSet:
            reach.sets = HullOf(reach.sets.value_or(Interval{}), Interval::Point(change.low));
            break;
        default:
            reach.any = true;
        }
    });
    return reaches;
}

} // namespace

Box StoryModel::Summarize(std::size_t component, const Box& in) const {
    if (!in.reachable)
        return in;
    Box box = in;
    const auto reaches = Reaches(*this, component);
    for (std::size_t i = 0; i < box.values.size(); ++i) {
        const Reach& reach = reaches[i];
        const Interval domain = _variables[i].domain;
        if (reach.any) {
            box.values[i] = domain;
            continue;
        }
        Interval value = box.values[i];
        if (reach.sets)
            value = HullOf(value, *reach.sets);
        box.values[i] = Clamp({value.lowest + reach.fall, value.highest + reach.rise}, domain);
    }
    return box;
}

Box StoryModel::SummarizeBefore(std::size_t component, const Box& need) const {
    if (!need.reachable)
        return need;
    Box box = need;
    const auto reaches = Reaches(*this, component);
    for (std::size_t i = 0; i < box.values.size(); ++i) {
        const Reach& reach = reaches[i];
        const Interval domain = _variables[i].domain;
        Interval& value = box.values[i];
        if (reach.any || (reach.sets && !Intersect(*reach.sets, value).Empty())) {
            value = domain;
            continue;
        }
        const std::int64_t lowest = value.lowest <= domain.lowest ? -Unbounded : value.lowest;
        const std::int64_t highest = value.highest >= domain.highest ? Unbounded : value.highest;
        value = Intersect({lowest - reach.rise, highest - reach.fall}, domain);
    }
    return box;
}

void StoryModel::FindMovements() {
    // What each component leads to, its own places included.
    _reaches.assign(_vertices.size(), std::vector<bool>(_vertices.size(), false));
    std::vector<std::vector<bool>> byComponentReach(_components.size(),
                                                    std::vector<bool>(_vertices.size(), false));
    for (std::size_t c = _components.size(); c-- > 0;) {
        auto& reach = byComponentReach[c];
        for (std::size_t v : _components[c]) {
            reach[v] = true;
            for (std::size_t e : _vertices[v].out) {
                const std::size_t to = _vertices[_edges[e].to].component;
                if (to != c)
                    for (std::size_t w = 0; w < _vertices.size(); ++w)
                        if (byComponentReach[to][w])
                            reach[w] = true;
            }
        }
    }
    for (std::size_t v = 0; v < _vertices.size(); ++v)
        _reaches[v] = byComponentReach[_vertices[v].component];

    const std::size_t count = _variables.size();
    using Movements = std::vector<Movement>;
    auto of = [&](const std::vector<Change>& changes, Movements& into) {
        for (const auto& change : changes) {
            Movement& movement = into[change.variable];
            switch (change.kind) {
            case Change::Kind::Add:
                movement.rise = std::min(Unbounded, movement.rise + std::max<std::int64_t>(0, change.high));
                movement.fall = std::min(Unbounded, movement.fall + std::max<std::int64_t>(0, -change.low));
                break;
            case Change::Kind::Set:
            case Change::Kind::MaybeSet:
                movement.sets = HullOf(movement.sets, Interval::Point(change.low));
                break;
            default:
                movement.any = true;
            }
        }
    };
    auto then = [&](Movements& into, const Movements& after) {
        for (std::size_t i = 0; i < count; ++i) {
            into[i].rise = std::min(Unbounded, into[i].rise + after[i].rise);
            into[i].fall = std::min(Unbounded, into[i].fall + after[i].fall);
            into[i].sets = HullOf(into[i].sets, after[i].sets);
            into[i].any = into[i].any || after[i].any;
        }
    };
    auto either = [&](Movements& into, const Movements& other) {
        for (std::size_t i = 0; i < count; ++i) {
            into[i].rise = std::max(into[i].rise, other[i].rise);
            into[i].fall = std::max(into[i].fall, other[i].fall);
            into[i].sets = HullOf(into[i].sets, other[i].sets);
            into[i].any = into[i].any || other[i].any;
        }
    };
    std::vector<Movements> byComponent(_components.size(), Movements(count));
    for (std::size_t c = _components.size(); c-- > 0;) {
        Movements inner(count), exits(count);
        for (std::size_t v : _components[c]) {
            if (_cyclic[c])
                of(_vertices[v].entry.changes, inner);
            for (std::size_t e : _vertices[v].out) {
                const Edge& edge = _edges[e];
                if (_vertices[edge.to].component == c) {
                    of(edge.step.changes, inner);
                    continue;
                }
                Movements way(count);
                of(edge.step.changes, way);
                if (edge.kind != Edge::Kind::Stay)
                    of(_vertices[edge.to].entry.changes, way);
                then(way, byComponent[_vertices[edge.to].component]);
                either(exits, way);
            }
        }
        then(inner, exits);
        byComponent[c] = std::move(inner);
    }
    _movements.resize(_vertices.size());
    for (std::size_t v = 0; v < _vertices.size(); ++v)
        _movements[v] = byComponent[_vertices[v].component];
}

Interval StoryModel::Reachable(std::size_t vertex, std::size_t variable, std::int64_t value) const {
    return Reachable(_movements[vertex][variable], variable, value);
}

std::vector<std::optional<StoryModel::Movement>> StoryModel::MovementTo(std::size_t target,
                                                                        std::size_t variable) const {
    auto add = [&](Movement& into, const std::vector<Change>& changes) {
        for (const auto& change : changes) {
            if (change.variable != variable)
                continue;
            if (change.kind == Change::Kind::Add) {
                into.rise = std::min(Unbounded, into.rise + std::max<std::int64_t>(0, change.high));
                into.fall = std::min(Unbounded, into.fall + std::max<std::int64_t>(0, -change.low));
            } else if (change.kind == Change::Kind::Set || change.kind == Change::Kind::MaybeSet) {
                into.sets = HullOf(into.sets, Interval::Point(change.low));
            } else {
                into.any = true;
            }
        }
    };
    auto then = [](Movement into, const Movement& after) {
        into.rise = std::min(Unbounded, into.rise + after.rise);
        into.fall = std::min(Unbounded, into.fall + after.fall);
        into.sets = HullOf(into.sets, after.sets);
        into.any = into.any || after.any;
        return into;
    };
    auto either = [](std::optional<Movement>& into, const Movement& other) {
        if (!into) {
            into = other;
            return;
        }
        into->rise = std::max(into->rise, other.rise);
        into->fall = std::max(into->fall, other.fall);
        into->sets = HullOf(into->sets, other.sets);
        into->any = into->any || other.any;
    };
    std::vector<std::optional<Movement>> byComponent(_components.size());
    const std::size_t last = _vertices[target].component;
    for (std::size_t c = last + 1; c-- > 0;) {
        Movement inner;
        if (_cyclic[c])
            for (std::size_t v : _components[c]) {
                add(inner, _vertices[v].entry.changes);
                for (std::size_t e : _vertices[v].out)
                    if (_vertices[_edges[e].to].component == c)
                        add(inner, _edges[e].step.changes);
            }
        std::optional<Movement> ways;
        if (c == last)
            ways = Movement{};
        for (std::size_t v : _components[c])
            for (std::size_t e : _vertices[v].out) {
                const Edge& edge = _edges[e];
                const std::size_t to = _vertices[edge.to].component;
                if (to == c || !byComponent[to])
                    continue;
                Movement way;
                add(way, edge.step.changes);
                if (edge.kind != Edge::Kind::Stay)
                    add(way, _vertices[edge.to].entry.changes);
                either(ways, then(way, *byComponent[to]));
            }
        if (ways)
            byComponent[c] = then(inner, *ways);
    }
    std::vector<std::optional<Movement>> movements(_vertices.size());
    for (std::size_t v = 0; v < _vertices.size(); ++v)
        if (_vertices[v].component <= last)
            movements[v] = byComponent[_vertices[v].component];
    return movements;
}

Interval StoryModel::Reachable(const Movement& movement, std::size_t variable, std::int64_t value) const {
    const Interval domain = _variables[variable].domain;
    if (movement.any)
        return domain;
    const Interval start = HullOf(Interval::Point(value), movement.sets);
    return Clamp({start.lowest - movement.fall, start.highest + movement.rise}, domain);
}

void StoryModel::RunForward(std::vector<Box>& boxes, std::size_t startVertex, const Box& atStart) const {
    std::vector<Box> pending(_vertices.size());
    pending[startVertex] = atStart;
    for (std::size_t c = _vertices[startVertex].component; c < _components.size(); ++c) {
        const auto& component = _components[c];
        if (_cyclic[c]) {
            Box in;
            for (std::size_t v : component)
                Hull(in, pending[v]);
            if (!in.reachable)
                continue;
            const Box summary = Summarize(c, in);
            for (std::size_t v : component)
                boxes[v] = summary;
        } else {
            boxes[component[0]] = pending[component[0]];
        }
        for (std::size_t v : component) {
            if (!boxes[v].reachable)
                continue;
            for (std::size_t e : _vertices[v].out) {
                const Edge& edge = _edges[e];
                if (_vertices[edge.to].component != c)
                    Hull(pending[edge.to], Across(boxes[v], edge));
            }
        }
    }
}

} // namespace Quietwick::Tools
