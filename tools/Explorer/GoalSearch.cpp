/*
 * Searches the story's states for one target, taking the most promising state first. Run seeds the
 * queue through the state space, then unpacks and expands one entry at a time; Child receives the
 * resulting states, shows them to the board, and queues those that are new and can still get
 * there. _parent links the two: Run sets it before each expansion, and Child and Problem read it
 * to rebuild the path. The search ends when the board closes the target, the queue runs dry or a
 * limit is hit.
 */
#include "Explorer/GoalSearch.h"

#include <algorithm>

namespace Quietwick::Tools::Explore {

using Core::GameState;

Board::Board(const StoryModel& model, std::vector<TargetAnswer>& answers, const std::vector<Goal>& goals)
    : _answers(answers), _byVertex(model.Vertices().size(), -1) {
    for (std::size_t i = 0; i < goals.size(); ++i) {
        for (std::size_t v : goals[i].GoalVertices())
            _byVertex[v] = static_cast<std::ptrdiff_t>(i);
        // emplace refuses a second goal of the same kind and id, so each fact is listed as open
        // once, under the first goal that names it.
        if (!goals[i].vertex && goals[i].variable)
            if (_byFact[static_cast<int>(goals[i].target.kind)].emplace(goals[i].target.id, i).second)
                _openFacts[static_cast<int>(goals[i].target.kind)].push_back(i);
    }
}

SearchOutcome GoalSearch::Run() {
    const auto started = Clock::now();
    auto lastProgress = started;
    _by = "search for " + _answers[_index].target.Name();
    // Marks the states that Begin delivers as starting points without a visit before them.
    _parent = NoVisit;
    _space.Begin(*this);
    SearchOutcome outcome;
    std::size_t expansions = 0;
    while (!_queue.empty() && _board.Open(_index)) {
        // This limit and the time budget leave entries in the queue, so the outcome is then
        // neither reached nor exhausted.
        if (_visits.size() >= _maxStates)
            break;
        // The clock is read only at every 128th expansion, so budget and progress can lag by that
        // many.
        if (++expansions % 128 == 0) {
            const auto now = Clock::now();
            if (std::chrono::duration<double>(now - started).count() >= _budgetSeconds)
                break;
            if (_options.progress && now - lastProgress > std::chrono::milliseconds(200)) {
                lastProgress = now;
                _options.progress(TargetProgress{_answers[_index].target.Name(), _index + 1, _targetCount,
                                                 _visits.size(), SecondsSince(started)});
            }
        }
        // top gives const access only; the cast lets the packed state be moved out instead of
        // copied, and pop removes the emptied entry at once.
        Entry entry = std::move(const_cast<Entry&>(_queue.top()));
        _queue.pop();
        _bytes -= StateSpace::BytesOf(entry.packed);
        const std::size_t vertex = StateSpace::VertexOf(entry.packed);
        GameState state = _space.Unpack(entry.packed);
        _parent = entry.visit;
        _space.Expand(state, vertex, *this, _workspace);
    }
    outcome.reached = !_board.Open(_index);
    outcome.exhausted = !outcome.reached && _queue.empty();
    outcome.states = _visits.size();
    outcome.bytes = _peakBytes;
    outcome.why = _why;
    return outcome;
}

void GoalSearch::Child(GameState& state, std::size_t vertex, Step step) {
    const std::uint32_t parent = _parent;
    // The path is built in a callback, so its cost falls only where the board asks for it.
    _board.Check(state, vertex, _by, [&] {
        StoryPath path = PathTo(parent);
        _space.AppendStep(path, step, parent == NoVisit ? vertex : _visits[parent].vertex, NightOf(vertex));
        return path;
    });
    if (!_board.Open(_index))
        return;
    // What pruning drops no requirement ahead reads, so the bounds and the rank come
    // out the same after it; a state met before is judged once.
    _space.Prune(state, vertex);
    // Taken after pruning, so states that differ only in what was dropped count as one.
    if (!_seen.Insert(_space.FingerprintOf(state, vertex)))
        return;
    if (!_analysis.Alive(state, vertex)) {
        // Only a starting state leaves a reason; a dead end further on says nothing about the
        // target as a whole.
        if (parent == NoVisit)
            _why = _analysis.WhyNot(state, vertex);
        return;
    }
    const auto rank = _analysis.RankOf(state, vertex);
    if (rank.unmet >= Far) {
        if (parent == NoVisit)
            _why = "no way from " + _space.Model().Vertices()[vertex].event->id +
                   " gets there: each needs a requirement nothing ahead can meet";
        return; // every way on needs what no step ahead can bring
    }
    // The index the new visit is about to get, so it must be read before the push.
    const auto visit = static_cast<std::uint32_t>(_visits.size());
    _visits.push_back(Visit{parent, static_cast<std::uint32_t>(vertex), step});
    Entry entry{rank.unmet, rank.deficit, rank.distance, visit, _space.Pack(state, vertex)};
    _bytes += StateSpace::BytesOf(entry.packed) + sizeof(Entry);
    const std::size_t held = _bytes + _visits.size() * (sizeof(Visit) + sizeof(Fingerprint) + 16);
    _peakBytes = std::max(_peakBytes, held);
    _queue.push(std::move(entry));
}

void GoalSearch::Problem(ProblemKind kind, std::int32_t night, const std::string& nodeId,
                         const std::string& action, const std::string& error, const Step* extra) {
    ExploreReport::Problem problem{night, nodeId, action, error, PathTo(_parent)};
    // An extra step continues from the visit being expanded, so it may be passed only while
    // _parent is a real visit.
    if (extra)
        _space.AppendStep(problem.path, *extra, _visits[_parent].vertex, night);
    _problems.Add(kind, std::move(problem));
}

std::int32_t GoalSearch::NightOf(std::size_t vertex) const {
    // Vertices count nights from 0, reports from 1.
    return static_cast<std::int32_t>(_space.Model().Vertices()[vertex].night + 1);
}

} // namespace Quietwick::Tools::Explore
