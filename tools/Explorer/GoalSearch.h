#pragma once

#include "Explorer/FingerprintSet.h"
#include "Explorer/StateSpace.h"
#include "Explorer/TargetAnalysis.h"

#include <chrono>
#include <cstddef>
#include <map>
#include <optional>
#include <queue>
#include <string>
#include <unordered_map>
#include <vector>

// The goal-directed search for one target, and the board of answers every search reports
// to. Internal to the story tools.
namespace Quietwick::Tools::Explore {

using Clock = std::chrono::steady_clock;

inline double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The answers being found, shared by every search: any search that gets to an open
// target answers it with its path.
class Board {
public:
    Board(const StoryModel& model, std::vector<TargetAnswer>& answers, const std::vector<Goal>& goals);

    bool Open(std::size_t index) const { return _answers[index].answer == Answer::Unknown; }

    // The targets this state gets to that are still open.
    template <typename Path>
    void Check(const Core::GameState& state, std::size_t vertex, const std::string& by, Path path) {
        std::optional<StoryPath> made;
        auto answer = [&](std::size_t index) {
            if (!Open(index))
                return;
            if (!made)
                made = path();
            _answers[index].answer = Answer::Reached;
            _answers[index].path = *made;
            _answers[index].by = by;
        };
        if (_byVertex[vertex] >= 0)
            answer(static_cast<std::size_t>(_byVertex[vertex]));
        auto facts = [&](Target::Kind kind, const Core::IdList& list) {
            const auto& open = _byFact[static_cast<int>(kind)];
            if (!AnyOpen(kind))
                return; // spares spelling and hashing the list's ids once all are answered
            for (const auto& id : list)
                if (auto found = open.find(id); found != open.end())
                    answer(found->second);
        };
        facts(Target::Kind::Ending, state.unlockedEndings);
        facts(Target::Kind::Clue, state.unlockedClues);
        facts(Target::Kind::Flag, state.flags);
    }

private:
    // Whether a target of the kind named by an id is open; drops those answered since.
    bool AnyOpen(Target::Kind kind) {
        auto& open = _openFacts[static_cast<int>(kind)];
        std::erase_if(open, [&](std::size_t index) { return !Open(index); });
        return !open.empty();
    }

    std::vector<TargetAnswer>& _answers;
    std::vector<std::ptrdiff_t> _byVertex;
    std::unordered_map<std::string, std::size_t> _byFact[4];
    std::vector<std::size_t> _openFacts[4];
};

struct ProblemRecords {
    std::map<std::string, std::pair<ProblemKind, ExploreReport::Problem>> byKey;
    std::vector<std::string> order;

    void Add(ProblemKind kind, ExploreReport::Problem problem) {
        const std::string key = std::to_string(static_cast<int>(kind)) + "\n" +
                                std::to_string(problem.night) + "\n" + problem.nodeId + "\n" +
                                problem.action + "\n" + problem.error;
        if (byKey.try_emplace(key, kind, std::move(problem)).second)
            order.push_back(key);
    }
};

struct SearchOutcome {
    bool reached{false};
    bool exhausted{false};
    std::string why; // when the bounds ruled out the first state
    std::size_t states{0};
    std::size_t bytes{0};
};

// One goal-directed search from a new game: best first by the target's rank, dropping
// states the bounds rule out and states already met.
class GoalSearch : public Explore::Sink {
public:
    GoalSearch(const StateSpace& space, const Analysis& analysis, Board& board, ProblemRecords& problems,
               std::size_t index, const TargetOptions& options, std::size_t targetCount,
               const std::vector<TargetAnswer>& answers, std::size_t maxStates, double budgetSeconds)
        : _space(space), _analysis(analysis), _board(board), _problems(problems), _index(index),
          _options(options), _targetCount(targetCount), _answers(answers), _maxStates(maxStates),
          _budgetSeconds(budgetSeconds) {}

    SearchOutcome Run();

    void Child(Core::GameState& state, std::size_t vertex, Step step) override;

    void Problem(ProblemKind kind, std::int32_t night, const std::string& nodeId, const std::string& action,
                 const std::string& error, const Step* extra) override;

private:
    struct Entry {
        std::size_t unmet;
        std::int64_t deficit;
        std::size_t distance;
        std::uint32_t visit;
        StateSpace::Packed packed;

        // The queue pops the greatest, so the best compares greatest. After the unmet
        // requirements, what is left to do counts the numbers still to move and the steps
        // still to take alike: ranking by the numbers alone stalls on the many states that
        // wait before a step that moves them the wrong way (a night's settlement).
        friend bool operator<(const Entry& a, const Entry& b) {
            if (a.unmet != b.unmet)
                return a.unmet > b.unmet;
            const auto left = [](const Entry& entry) {
                return entry.deficit + static_cast<std::int64_t>(entry.distance);
            };
            if (left(a) != left(b))
                return left(a) > left(b);
            if (a.deficit != b.deficit)
                return a.deficit > b.deficit;
            return a.visit > b.visit;
        }
    };

    std::int32_t NightOf(std::size_t vertex) const;

    StoryPath PathTo(std::uint32_t visit) const { return _space.PathTo(_visits, visit); }

    const StateSpace& _space;
    const Analysis& _analysis;
    Board& _board;
    ProblemRecords& _problems;
    std::size_t _index;
    const TargetOptions& _options;
    std::size_t _targetCount;
    const std::vector<TargetAnswer>& _answers;
    std::size_t _maxStates;
    double _budgetSeconds;
    std::string _by;
    std::string _why;
    std::priority_queue<Entry> _queue;
    FingerprintSet _seen;
    StateSpace::Workspace _workspace;
    std::vector<Visit> _visits;
    std::uint32_t _parent{NoVisit};
    std::size_t _bytes{0};
    std::size_t _peakBytes{0};
};

} // namespace Quietwick::Tools::Explore
