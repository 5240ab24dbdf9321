/*
 * Turns the nights' narrative data into a graph that can be reasoned about without playing. The
 * constructor makes one vertex per node, then links them by choices, plain continuations and night
 * settlements, and optionally adds a second copy of the graph for replayed nights. Requirements
 * and effects are expressed over a shared list of variables, and steps refer to a variable by its
 * index in that list. The stages run in a fixed order, because later ones look up variables and
 * vertices that earlier ones registered. Once the edges are final, the components, the movements
 * and the forward bounds are worked out from them.
 */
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

// The night has no natural upper limit, so its domain ends at the largest 32-bit value.
constexpr std::int32_t LastNightValue = std::numeric_limits<std::int32_t>::max();

// The income and recovery a settlement can bring (once per night number).
constexpr std::int64_t LeastIncome = 50;
constexpr std::int64_t MostIncome = 70;
// This is the upper end of the sanity gain; AddSettlements pairs it with 0 as the lower end.
constexpr std::int64_t Recovery = 5;

// The default case covers the facts, from Flag to Executed, which are 0 for absent and 1 for
// present.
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

// The prefixes must stay distinct. They begin the names that key _variableIndex, so a flag and a
// clue with the same id remain two variables.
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

} // namespace

// An empty id yields the bare prefix, as in "money"; otherwise a colon joins the two, as in
// "relation:courier". The result is the lookup key, so a change here affects AddVariable and
// FindVariable alike.
std::string Variable::Name() const {
    return id.empty() ? std::string(Prefix(kind)) : std::string(Prefix(kind)) + ":" + id;
}

// The vertices keep pointers to the nodes of the given databases, so the databases must outlive
// the model. The pointers in the list are dereferenced and must not be null.
StoryModel::StoryModel(const std::vector<const Narrative::NarrativeDatabase*>& nights, Replays replays) {
    // These four come first and in the order of the enum, which gives each an index equal to its
    // enum value: Money 0, Sanity 1, Anomaly 2, Night 3. AddSettlements and AddReplays cast the
    // kind to an index on that basis.
    for (auto kind : {VariableKind::Money, VariableKind::Sanity, VariableKind::Anomaly, VariableKind::Night})
        AddVariable(kind, "");

    // Each night has its own index, so two nights may use the same node id.
    _nodeIndex.resize(nights.size());
    for (std::size_t n = 0; n < nights.size(); ++n) {
        _nightOffsets.push_back(_vertices.size());
        for (const auto& node : nights[n]->nodes) {
            // Null nodes, blank ids and repeated ids get no vertex, and the first node with an id
            // wins. Nodes A, B, A, C take positions 0, 1 and 2, with no gap for the second A.
            if (!node || Base::Text::IsBlank(node->id) ||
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
        // An unknown start id falls back to the night's first vertex, but then no vertex is marked
        // as the start.
        auto found = _nodeIndex[n].find(nights[n]->startNodeId);
        _nightStarts.push_back(found == _nodeIndex[n].end() ? _nightOffsets[n]
                                                            : _nightOffsets[n] + found->second);
        if (found != _nodeIndex[n].end())
            _vertices[_nightStarts.back()].start = true;
    }

    // Links need a second pass, since a node may lead to one listed after it.
    for (std::size_t v = 0; v < _vertices.size(); ++v) {
        Vertex& vertex = _vertices[v];
        const auto& node = *vertex.event;
        // Ids are resolved within the vertex's own night only. An unknown id gives nothing, and no
        // edge is made for it.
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
                // The position counts null choices too, so it matches the node's own list and the
                // number used in the choice's key.
                edge.choice = j;
                edge.step = ModelStep(choice->requirements, choice->effects,
                                      Core::GameStateMarkers::ChoiceKey(node.id, choice->id, j));
                // This is recorded before the target is looked up, so a choice that leads to no
                // known node still counts when deciding whether the night may end here.
                offers.push_back(edge.step.tests);
                auto to = target(choice->next);
                if (!to)
                    continue;
                edge.to = *to;
                // A choice whose next node refuses the entry keeps its effects and its
                // key, and the story stays.
                if (!_vertices[*to].entry.tests.empty()) {
                    // The copy must be taken before the original edge is moved into the list. It
                    // leads back to its own vertex, which makes that vertex's component cyclic.
                    Edge stay = edge;
                    stay.kind = Edge::Kind::Stay;
                    stay.to = v;
                    _edges.push_back(std::move(stay));
                }
                _edges.push_back(std::move(edge));
            }
        } else if (auto to = target(node.next)) {
            // A plain continuation carries an empty step, so only the target's entry has
            // requirements or effects.
            Edge edge;
            edge.from = v;
            edge.to = *to;
            _edges.push_back(std::move(edge));
        }
        vertex.mayEnd = Base::Text::IsBlank(node.next) && CanWithholdAll(offers);
    }
    // By now every node and choice has been modelled, so a lookup that finds no variable means
    // that nothing in the story refers to it.
    AddSettlements();
    // This has to wait until all steps are modelled, because a node may test the key of a step
    // that comes before it. It also has to precede the replays, whose copied steps then include
    // the key changes.
    AddKeyChanges();
    if (replays == Replays::Yes && !_vertices.empty())
        AddReplays();
    // The edge lists are filled last: copied vertices start with empty lists, and the stored
    // indices stay valid because no edge is added afterwards.
    for (std::size_t e = 0; e < _edges.size(); ++e) {
        _vertices[_edges[e].from].out.push_back(e);
        _vertices[_edges[e].to].in.push_back(e);
    }
    FindComponents();
    FindMovements();
    // Every place starts as unreachable, and stays so if the first node is closed or its
    // requirements fail for a new game.
    _forward.assign(_vertices.size(), Box{});
    if (!_vertices.empty()) {
        Box start = Initial();
        const Vertex& first = _vertices[_nightStarts[0]];
        if (!first.entry.closed && Filter(start, first.entry.tests)) {
            // Entering the first node is itself a step, so its effects are applied before the
            // bounds spread from there.
            Apply(start, first.entry.changes);
            RunForward(_forward, _nightStarts[0], start);
        }
    }
}

// Adding a name that is already known returns the existing index and leaves the list as it is, so
// callers need not check first.
std::size_t StoryModel::AddVariable(VariableKind kind, std::string id) {
    Variable variable{kind, std::move(id), Domain(kind)};
    auto [found, added] = _variableIndex.try_emplace(variable.Name(), _variables.size());
    if (added)
        _variables.push_back(std::move(variable));
    return found->second;
}

// The probe's domain is left empty because only the kind and the id go into the name.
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
    auto found = _nodeIndex[night].find(nodeId);
    if (found == _nodeIndex[night].end())
        return std::nullopt;
    // In a model without replays the offset is 0, so asking for a replay place returns the
    // ordinary one. Callers should check HasReplays first.
    return (replay ? _replayOffset : 0) + _nightOffsets[night] + found->second;
}

// Membership answers become 0 or 1, in line with the domain that facts have.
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

void StoryModel::AddSettlements() {
    const auto count = static_cast<std::int32_t>(_nightStarts.size());
    for (std::size_t v = 0; v < _vertices.size(); ++v) {
        const Vertex& vertex = _vertices[v];
        // An ending finishes the run, so it gets no settlement even where the night could end.
        if (!vertex.mayEnd || vertex.ending)
            continue;
        // The last night leads back to its own start. With three nights, index 0 leads to index 1,
        // while index 2 stays at min(3, 2) = 2.
        const std::size_t next = std::min<std::size_t>(vertex.night + 1, _nightStarts.size() - 1);
        Edge edge;
        edge.kind = Edge::Kind::Settlement;
        edge.from = v;
        edge.to = _nightStarts[next];
        // The cast from kind to index holds only for the four meters; facts have to go through the
        // lookup below.
        auto add = [&](VariableKind kind, std::int64_t low, std::int64_t high) {
            edge.step.changes.push_back(
                Change{Change::Kind::Add, static_cast<std::size_t>(kind), low, high, {}});
        };
        add(VariableKind::Money, LeastIncome, MostIncome);
        add(VariableKind::Sanity, 0, Recovery);
        // The night variable counts from 1, hence the 2: of three nights, index 0 sets night 2,
        // and index 2 sets min(3, 4) = 3.
        edge.step.changes.push_back(Change{Change::Kind::Set,
                                           static_cast<std::size_t>(VariableKind::Night),
                                           std::min<std::int64_t>(count, vertex.night + 2),
                                           std::min<std::int64_t>(count, vertex.night + 2),
                                           {}});
        // This is the number of the night being settled, not of the one that follows.
        const auto night = static_cast<std::int32_t>(vertex.night + 1);
        // A key, flag or piece of equipment without a variable is skipped, since no modelled step
        // depends on it.
        auto set = [&](VariableKind kind, const std::string& id, Change::Kind how) {
            if (auto index = FindVariable(kind, id))
                edge.step.changes.push_back(Change{how, *index, 1, 1, {}});
        };
        set(VariableKind::Executed, Core::GameStateMarkers::SettlementKey(night), Change::Kind::Set);
        set(VariableKind::Flag, Core::GameStateMarkers::NightCompleteFlag(night), Change::Kind::Set);
        // Each known piece may or may not be owned afterwards, so both values have to stay
        // possible.
        for (const auto& piece : Systems::EquipmentService::GetAll())
            set(VariableKind::Equipment, piece.Id(), Change::Kind::MaybeSet);
        _edges.push_back(std::move(edge));
    }
}

// The replayed nights: a copy of every place and link (no settlements: a replayed night
// ends with the replay), entered from every ending as the chapter selection prepares the
// state: the run marked complete, the night's executed keys forgotten, the replay flag set.
void StoryModel::AddReplays() {
    // The offset is the vertex count before copying, so the copy of vertex v is always at v +
    // _replayOffset.
    _replayOffset = _vertices.size();
    for (std::size_t v = 0; v < _replayOffset; ++v) {
        // The copy is made before the push, as growing the vector could invalidate a reference
        // into it.
        Vertex copy = _vertices[v];
        copy.replay = true;
        _vertices.push_back(std::move(copy));
    }
    const std::size_t edges = _edges.size();
    for (std::size_t e = 0; e < edges; ++e) {
        if (_edges[e].kind == Edge::Kind::Settlement)
            continue;
        Edge copy = _edges[e];
        // Both ends shift by the same amount, so the copy stays closed in itself: with 40 places,
        // a link from 3 to 7 becomes one from 43 to 47.
        copy.from += _replayOffset;
        copy.to += _replayOffset;
        _edges.push_back(std::move(copy));
    }
    for (std::size_t v = 0; v < _replayOffset; ++v) {
        // Only endings of the first run are visited here. Copied endings get no such links, so one
        // replay cannot lead to another.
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
            // Keys are matched by the night's marker inside their id. Setting them to 0 makes the
            // night's steps count as not yet executed.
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
    // Continuations have no key, settlements have already set theirs, and replay links do not
    // exist yet.
    for (auto& edge : _edges)
        if (edge.kind == Edge::Kind::Choice || edge.kind == Edge::Kind::Stay)
            record(edge.step);
}

// The out lists must be filled before this runs. An explicit call list replaces recursion, so a
// long story cannot exhaust the call stack.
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
        // Each entry is a vertex and the position of its next outgoing edge to follow.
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
                    // This may invalidate v and next, which refer into the list, so neither is
                    // used again before the loop takes the new last entry.
                    calls.emplace_back(w, 0);
                } else if (onStack[w]) {
                    // Vertices already assigned to a component are off the stack and must not
                    // lower this value, or separate components would merge.
                    low[v] = std::min(low[v], index[w]);
                }
                continue;
            }
            // Here v is the first visited vertex of its component. In a cycle 0, 1, 2, 0 the low
            // value 0 travels back from 2 to 0, and all three are popped together.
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
            // The vertex is copied out because v refers to the entry about to be removed.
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
    // A link inside one component means a cycle, and this includes a single vertex that links to
    // itself, as with a Stay edge.
    for (const auto& edge : _edges)
        if (_vertices[edge.from].component == _vertices[edge.to].component)
            _cyclic[_vertices[edge.from].component] = true;
}

} // namespace Quietwick::Tools
