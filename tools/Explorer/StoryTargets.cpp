/*
 * Decides for each target, such as an ending, a clue, a flag or a node, whether the story can get
 * to it, and reports how that was settled. The first nights can be searched in full, which may
 * answer many targets at once. Those still open go one by one through static bounds, a short
 * search, a reduced game and a longer search. Targets not reached in a first run may then be tried
 * again in a model with replayed nights. Goals and report entries share one index throughout, so
 * both lists must keep the same order. At the end the answers are compared with what the options
 * expect.
 */
#include "Explorer/StoryTargets.h"

#include "Base/Text.h"
#include "Common/ArchiveIds.h"
#include "Common/ReportText.h"
#include "Explorer/GoalSearch.h"
#include "Explorer/ReducedSearch.h"
#include "Explorer/StateSpace.h"
#include "Explorer/StoryModel.h"

#include <algorithm>

namespace Quietwick::Tools {

namespace {

using Explore::Analysis;
using Explore::Board;
using Explore::Clock;
using Explore::Goal;
using Explore::GoalSearch;
using Explore::MovementTable;
using Explore::ProblemKind;
using Explore::ProblemRecords;
using Explore::ReducedSearch;
using Explore::SearchOutcome;
using Explore::SecondsSince;
using Explore::StateSpace;

// The reduced game gives up there: its states are small, but many of them prove nothing.
constexpr std::size_t ReducedStates = 250'000;

// The result has one goal per target, in target order. AnswerTargets calls this again for the
// replay model and relies on getting the same order.
std::vector<Goal> GoalsOf(const StoryModel& model, const TargetOptions& options) {
    std::vector<Target> targets = options.goals;
    if (targets.empty()) {
        // The archive's ids come first, followed by those that only the model knows. An id on both
        // lists is added once.
        auto add = [&](Target::Kind kind, VariableKind variableKind,
                       const std::vector<std::string_view>& named) {
            std::vector<std::string> ids(named.begin(), named.end());
            for (const auto& variable : model.Variables())
                if (variable.kind == variableKind &&
                    std::find(ids.begin(), ids.end(), variable.id) == ids.end())
                    ids.push_back(variable.id);
            for (auto& id : ids)
                targets.push_back(Target{kind, std::move(id), 0});
        };
        add(Target::Kind::Ending, VariableKind::Ending, ArchiveIds::Endings());
        add(Target::Kind::Clue, VariableKind::Clue, ArchiveIds::Clues());
        // Replay places are left out because they repeat the same nodes. Including them would also
        // make the list for the replay model longer than the first one.
        for (const auto& vertex : model.Vertices())
            if (!vertex.replay)
                targets.push_back(Target{Target::Kind::Node, vertex.event->id,
                                         static_cast<std::int32_t>(vertex.night + 1)});
    }
    // Targets expected to be unreachable are always examined, even if the caller's own list omits
    // them.
    for (const auto& intended : options.expectUnreachable)
        if (std::find(targets.begin(), targets.end(), intended) == targets.end())
            targets.push_back(intended);
    std::vector<Goal> goals;
    for (auto& target : targets) {
        Goal goal{target, std::nullopt, std::nullopt, std::nullopt};
        switch (target.kind) {
        case Target::Kind::Node:
            // Targets count nights from 1 and the model from 0, so night 2 is looked up at index
            // 1.
            if (target.night >= 1)
                goal.vertex = model.VertexOf(static_cast<std::size_t>(target.night - 1), target.id);
            // Without the HasReplays check, the lookup would return the ordinary place and present
            // it as a replayed one.
            if (target.night >= 1 && model.HasReplays())
                goal.replayVertex =
                    model.VertexOf(static_cast<std::size_t>(target.night - 1), target.id, true);
            break;
        case Target::Kind::Ending:
            // This stays empty when the model has no variable for the id; flags and clues are
            // treated the same way.
            goal.variable = model.FindVariable(VariableKind::Ending, target.id);
            break;
        case Target::Kind::Clue:
            goal.variable = model.FindVariable(VariableKind::Clue, target.id);
            break;
        case Target::Kind::Flag:
            goal.variable = model.FindVariable(VariableKind::Flag, target.id);
            break;
        }
        goals.push_back(std::move(goal));
    }
    return goals;
}

} // namespace

// The text has the form that ParseTarget reads, so a printed target can be given back as input.
std::string Target::Name() const {
    switch (kind) {
    case Kind::Ending:
        return "ending:" + id;
    case Kind::Clue:
        return "clue:" + id;
    case Kind::Flag:
        return "flag:" + id;
    case Kind::Node:
        return "node:" + std::to_string(night) + ":" + id;
    }
    return id;
}

// The text is split at the first colon only, so "clue:a:b" means the clue "a:b". A missing colon,
// an unknown kind or an empty id gives nothing.
std::optional<Target> ParseTarget(std::string_view text) {
    const auto colon = text.find(':');
    if (colon == std::string_view::npos || colon + 1 >= text.size())
        return std::nullopt;
    const std::string_view kind = text.substr(0, colon);
    const std::string_view rest = text.substr(colon + 1);
    if (kind == "ending")
        return Target{Target::Kind::Ending, std::string(rest), 0};
    if (kind == "clue")
        return Target{Target::Kind::Clue, std::string(rest), 0};
    if (kind == "flag")
        return Target{Target::Kind::Flag, std::string(rest), 0};
    if (kind != "node")
        return std::nullopt;
    // A node also needs its night: "node:2:cellar" is node "cellar" of night 2, while
    // "node:cellar" and "node:0:cellar" are rejected.
    const auto second = rest.find(':');
    if (second == std::string_view::npos || second + 1 >= rest.size())
        return std::nullopt;
    const auto night = Base::Text::TryParseInt32(rest.substr(0, second));
    if (!night || *night < 1)
        return std::nullopt;
    return Target{Target::Kind::Node, std::string(rest.substr(second + 1)), *night};
}

const char* AnswerName(Answer answer) {
    switch (answer) {
    case Answer::Reached:
        return "reached";
    case Answer::Refuted:
        return "refuted";
    case Answer::Exhausted:
        return "exhausted";
    case Answer::Unknown:
        return "unknown";
    }
    return "";
}

// An empty target list counts as all expected, so the result then depends on dead ends and
// failures alone.
bool TargetReport::Passed() const {
    return deadEnds.empty() && failures.empty() &&
           std::all_of(targets.begin(), targets.end(),
                       [](const TargetAnswer& answer) { return answer.expected; });
}

TargetReport AnswerTargets(const std::vector<const Narrative::NarrativeDatabase*>& nights,
                           const TargetOptions& options) {
    const auto started = Clock::now();
    TargetReport report;
    if (nights.empty())
        return report;
    const StoryModel model(nights);
    const std::vector<Goal> goals = GoalsOf(model, options);
    // Every entry starts as Unknown, which later stages take to mean still open.
    for (const auto& goal : goals)
        report.targets.push_back(
            TargetAnswer{goal.target, Answer::Unknown, {}, {}, {}, true, Answer::Unknown, 0, 0, 0});
    // Problems from the full search and from every targeted search are gathered here and moved
    // into the report at the end.
    ProblemRecords problems;

    // The first nights in full: every state, so that what they do not reach they cannot.
    const std::size_t layer = std::min(options.exhaustiveNights, nights.size());
    // With a layer of 0 this stage is skipped, and every target is left to the targeted searches.
    if (layer > 0) {
        const auto layerStarted = Clock::now();
        ExploreOptions exhaustive;
        exhaustive.order = ExploreOrder::BreadthFirst;
        exhaustive.nights = layer;
        exhaustive.threads = options.threads;
        exhaustive.maxStates = options.exhaustiveMaxStates;
        if (options.progress)
            exhaustive.progress = [&](std::size_t states) {
                options.progress(TargetProgress{"nights 1-" + std::to_string(layer) + " in full", 0,
                                                goals.size(), states, SecondsSince(layerStarted)});
            };
        report.exhaustive = ExploreStory(nights, exhaustive);
        report.states += report.exhaustive.states;
        const double seconds = SecondsSince(layerStarted);
        report.exhaustiveSeconds = seconds;
        const std::string by = "nights 1-" + std::to_string(layer) + " searched in full";
        // Only successes are taken over for endings and clues. One that was not found in these
        // nights may still come in a later night, so it stays open.
        auto take = [&](const std::vector<ExploreReport::Goal>& found, Target::Kind kind) {
            for (const auto& goal : found)
                if (goal.reached)
                    for (auto& answer : report.targets)
                        if (answer.target.kind == kind && answer.target.id == goal.id &&
                            answer.answer == Answer::Unknown) {
                            answer.answer = Answer::Reached;
                            answer.path = goal.path;
                            answer.by = by;
                        }
        };
        take(report.exhaustive.endings, Target::Kind::Ending);
        take(report.exhaustive.clues, Target::Kind::Clue);
        for (std::size_t i = 0; i < goals.size(); ++i) {
            TargetAnswer& answer = report.targets[i];
            // Goals without a vertex and nodes of nights beyond the layer are not settled by this
            // search.
            if (!goals[i].vertex || model.Vertices()[*goals[i].vertex].night >= layer)
                continue;
            const auto& places = report.exhaustive.reachedNodes;
            auto found = std::find_if(places.begin(), places.end(), [&](const auto& place) {
                return place.night == answer.target.night && place.nodeId == answer.target.id;
            });
            if (found != places.end()) {
                answer.answer = Answer::Reached;
                answer.path = found->path;
                answer.by = by;
            } else if (report.exhaustive.complete) {
                answer.answer = Answer::Exhausted;
                answer.by = by;
                answer.reason = "not reached by any of the " + Thousands(report.exhaustive.states) +
                                " states of nights 1-" + std::to_string(layer);
            }
        }
        for (const auto& problem : report.exhaustive.deadEnds)
            problems.Add(ProblemKind::DeadEnd, problem);
        for (const auto& problem : report.exhaustive.failures)
            problems.Add(ProblemKind::Failure, problem);
    }

    // Then each open target, endings and clues first: their searches go deep and answer
    // many nodes on the way.
    // Answers one open target over a model of the game and its state space: refuted by
    // the bounds, or searched for (a short search first: most targets are found at once;
    // then the reduced game, which refutes what the bounds alone cannot; then the search
    // in full).
    auto answerOne = [&](std::size_t i, const StoryModel& over, MovementTable& movements,
                         const StateSpace& space, const Goal& goal, Board& board, const std::string& where) {
        TargetAnswer& answer = report.targets[i];
        const auto targetStarted = Clock::now();
        auto refuted = [&](std::string reason) {
            answer.answer = Answer::Refuted;
            answer.by = "static bounds" + where;
            answer.reason = std::move(reason);
            // Time is added rather than set, because the same target may be examined again with
            // replays.
            answer.seconds += SecondsSince(targetStarted);
        };
        const Analysis analysis(over, goal, movements);
        std::string reason;
        if (analysis.Refuted(reason))
            return refuted(reason);
        // Both searches of a target share one time budget, and the reduced game draws on it too.
        // With a budget of 60 seconds and 15 already spent, the next search gets 45, and never
        // less than 0.
        auto search = [&](std::size_t maxStates) {
            const double left = std::max(0.0, options.budgetSeconds - SecondsSince(targetStarted));
            GoalSearch goalSearch(space, analysis, board, problems, i, options, goals.size(), report.targets,
                                  maxStates, left);
            const SearchOutcome outcome = goalSearch.Run();
            answer.states += outcome.states;
            // States add up over the searches, whereas memory is kept as the largest figure of any
            // single one.
            answer.bytes = std::max(answer.bytes, outcome.bytes);
            report.states += outcome.states;
            return outcome;
        };
        constexpr std::size_t FirstLook = 2'000;
        // The smaller limit wins, so a caller's limit of 500 states is respected even in the first
        // look.
        SearchOutcome outcome = search(std::min(FirstLook, options.maxStates));
        if (outcome.exhausted && outcome.states == 0)
            return refuted(outcome.why); // the backward bounds rule out the first node itself
        // The costlier stages are needed only when the short search ran out of its allowance
        // without settling the target.
        if (!outcome.reached && !outcome.exhausted) {
            ReducedSearch reduced(over, goal, analysis.GateVariables());
            std::size_t reducedStates = 0;
            if (reduced.Refutes(ReducedStates, reason, reducedStates))
                return refuted(reason);
            // With a limit of 2,000 or less the first search already had the whole allowance, and
            // repeating it would gain nothing. Otherwise a new search replaces the outcome, so the
            // texts below give the states of that last search.
            if (options.maxStates > FirstLook)
                outcome = search(options.maxStates);
        }
        answer.seconds += SecondsSince(targetStarted);
        // Returning here matters: the code below would replace the answer with Exhausted or
        // Unknown.
        if (outcome.reached)
            return;
        answer.by = "search" + where;
        // Running out of states to try is a proof, while running out of budget is not, so the two
        // get different answers.
        if (outcome.exhausted) {
            answer.answer = Answer::Exhausted;
            answer.reason = "every state that could still get there was searched (" +
                            Thousands(outcome.states) + " states)" + where;
        } else {
            answer.answer = Answer::Unknown;
            answer.reason = "not found within the budget (" + Thousands(options.maxStates) + " states, " +
                            std::to_string(options.budgetSeconds) + " s): " + Thousands(outcome.states) +
                            " states searched" + where;
        }
    };

    // Runs from a new game first, endings and clues first: their searches go deep and
    // answer many nodes on the way.
    const StateSpace space(nights, model, nights.size());
    // The board and the movement table are shared by all targets of this model, so that work done
    // for one can serve the next.
    Board board(model, report.targets, goals);
    MovementTable movements(model);
    // Only this list of indices is sorted. Goals and report entries stay in place, since they are
    // matched by position.
    std::vector<std::size_t> order(goals.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // Endings and clues, then nodes from the last: a search for a later node answers the
    // nodes on its way.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        // Goals without a vertex weigh 0 and come first. Components are numbered in topological
        // order, so with 10 of them a node in component 9 weighs 2 and one in component 0 weighs
        // 11, which puts later nodes ahead.
        auto weight = [&](std::size_t i) -> std::ptrdiff_t {
            return goals[i].vertex
                       ? 1 + static_cast<std::ptrdiff_t>(model.Components().size()) -
                             static_cast<std::ptrdiff_t>(model.Vertices()[*goals[i].vertex].component)
                       : 0;
        };
        return weight(a) < weight(b);
    });
    for (std::size_t i : order) {
        // The target may have been answered by the full search or on the way to an earlier one.
        if (report.targets[i].answer != Answer::Unknown)
            continue;
        // A node id that its night does not contain needs no search.
        if (goals[i].target.kind == Target::Kind::Node && !goals[i].vertex) {
            report.targets[i].answer = Answer::Refuted;
            report.targets[i].by = "static bounds";
            report.targets[i].reason =
                "night " + std::to_string(goals[i].target.night) + " has no node " + goals[i].target.id;
            continue;
        }
        answerOne(i, model, movements, space, goals[i], board, "");
    }

    // The first-run answers are saved here because the replay stage overwrites them.
    for (auto& answer : report.targets)
        answer.firstRun = answer.answer;
    // What no run from a new game gets to, a night replayed after a finished run may.
    std::vector<std::size_t> open;
    // Goals with neither a vertex nor a variable are left out, as replays add no new node ids or
    // variables to the model.
    for (std::size_t i : order)
        if (report.targets[i].answer != Answer::Reached && (goals[i].vertex || goals[i].variable))
            open.push_back(i);
    // Replays are not tried when an effect can move the night, because the static bounds are not
    // used for such stories.
    if (options.replays && !open.empty() && !model.NightsMove()) {
        const StoryModel replays(nights, StoryModel::Replays::Yes);
        const std::vector<Goal> replayGoals = GoalsOf(replays, options);
        const StateSpace replaySpace(nights, replays, nights.size());
        // Refuted and Exhausted held for first runs only, so these answers are reopened. All are
        // reset before the first search, since one search may answer several of them.
        for (std::size_t i : open)
            report.targets[i].answer = Answer::Unknown;
        Board replayBoard(replays, report.targets, replayGoals);
        MovementTable replayMovements(replays);
        // The index from the first model also fits the replay goals, because both lists were built
        // in the same order.
        for (std::size_t i : open)
            if (report.targets[i].answer == Answer::Unknown)
                answerOne(i, replays, replayMovements, replaySpace, replayGoals[i], replayBoard,
                          " (chapter replays included)");
    }

    for (auto& answer : report.targets) {
        const bool intended = std::find(options.expectUnreachable.begin(), options.expectUnreachable.end(),
                                        answer.target) != options.expectUnreachable.end();
        // A reached target passes unless it was meant to be unreachable. One that was not reached
        // passes only if that was intended and also proven, so Unknown always fails.
        answer.expected =
            answer.answer == Answer::Reached ? !intended : intended && answer.answer != Answer::Unknown;
        // When a first run is required, a target reached only through a replay does not pass.
        if (answer.answer == Answer::Reached && answer.firstRun != Answer::Reached && options.requireFirstRun)
            answer.expected = false;
    }
    // Going through the recorded order rather than the map itself keeps the listing in the order
    // held by the records.
    for (const auto& key : problems.order) {
        auto& [kind, problem] = problems.byKey[key];
        (kind == ProblemKind::DeadEnd ? report.deadEnds : report.failures).push_back(problem);
    }
    report.seconds = SecondsSince(started);
    return report;
}

} // namespace Quietwick::Tools
