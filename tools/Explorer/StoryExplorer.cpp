/*
 * Searches the states a story can reach and reports the endings, clues and nodes met, along with
 * dead ends and failures. StateSpace produces the steps from one state and hands them to a
 * Collector, which records what they show in Findings and packs each child. A child whose
 * fingerprint was seen is dropped; otherwise it gets a visit number and waits to be expanded.
 * Findings keep only an Origin, the parent's visit and the step taken, from which Report rebuilds
 * paths through the list of visits. Explorer::Run picks a threaded search by levels or a
 * one-at-a-time search from a heap, then calls Report.
 */
#include "Explorer/StoryExplorer.h"

#include "Common/ArchiveIds.h"
#include "Common/Mix.h"
#include "Explorer/FingerprintSet.h"
#include "Explorer/StateSpace.h"
#include "Explorer/StoryModel.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <unordered_set>

namespace Quietwick::Tools {

namespace {

using Core::GameState;
using Explore::Fingerprint;
using Explore::NoVisit;
using Explore::ProblemKind;
using Explore::StateSpace;
using Explore::Step;
using Explore::Visit;

// Where a child came from, ordered as a breadth-first search meets children: by the
// parent's visit (the root first), then by the order of the parent's steps.
struct Origin {
    // UINT64_MAX marks an origin not found yet: a fresh entry loses to the first real candidate in
    // Keep, and Report counts a node that still holds it as unreached.
    std::uint64_t rank{UINT64_MAX};
    std::uint32_t parent{NoVisit};
    Step step;
    std::int32_t toNight{1};

    static std::uint64_t RankOf(std::uint32_t parent, std::uint32_t order) {
        // Parent 4 with order 2 gives (5 << 24) | 2 = 83886082, after everything from parent 3 and
        // before everything from parent 5. The order must stay below 2^24, or it would run into
        // the parent's bits. The plus one is a 32-bit sum made before the widening, so a parent of
        // UINT32_MAX wraps to 0 and ranks first.
        return (std::uint64_t{parent + 1u} << 24) | order;
    }
};

struct ProblemRecord {
    ProblemKind kind{ProblemKind::Failure};
    ExploreReport::Problem problem; // without its path
    Origin origin;
    // True when the problem came with a step of its own; its path then ends with that step, where
    // otherwise it ends at the parent.
    bool extra{false};
};

// What the states a search met show, kept by the earliest origin so that it does not
// depend on the order threads meet them in.
struct Findings {
    std::unordered_map<std::string, Origin> clues, endings;
    std::vector<Origin> nodes;       // by vertex
    std::vector<Origin> endingNodes; // by vertex
    std::map<std::string, ProblemRecord> problems;
    // These starting values stand only while anyState is false. The first state replaces them
    // instead of widening them, or a run that never had 0 money would still report 0 as its
    // lowest.
    ExploreReport::Range money{0, 0}, sanity{100, 100}, anomaly{0, 0};
    bool anyState{false};
    // Counts each child heard, also those later dropped as already seen.
    std::size_t steps{0};
    std::size_t exits{0};
    // Held and failed counts for each requirement slot, in that order.
    std::vector<std::pair<std::size_t, std::size_t>> outcomes;

    static void Keep(Origin& known, const Origin& candidate) {
        if (candidate.rank < known.rank)
            known = candidate;
    }

    // Joins another worker's findings into these. Both sides must come from EmptyFindings on the
    // same space, since the vectors are walked by index without comparing their sizes. Minimum,
    // maximum, sum and earliest rank all give the same result in any order of merging.
    void Merge(Findings&& other) {
        // try_emplace leaves a known id alone and gives a new one a default origin, whose rank of
        // UINT64_MAX loses to the candidate, so both cases go through Keep.
        for (auto& [id, origin] : other.clues)
            Keep(clues.try_emplace(id).first->second, origin);
        for (auto& [id, origin] : other.endings)
            Keep(endings.try_emplace(id).first->second, origin);
        for (std::size_t v = 0; v < nodes.size(); ++v) {
            Keep(nodes[v], other.nodes[v]);
            Keep(endingNodes[v], other.endingNodes[v]);
        }
        for (auto& [key, record] : other.problems) {
            auto [found, added] = problems.try_emplace(key, record);
            if (!added && record.origin.rank < found->second.origin.rank)
                found->second = record;
        }
        auto widen = [](ExploreReport::Range& into, const ExploreReport::Range& range) {
            into.lowest = std::min(into.lowest, range.lowest);
            into.highest = std::max(into.highest, range.highest);
        };
        // A worker that met no state still holds the default ranges, which must not widen the real
        // ones.
        if (other.anyState) {
            if (!anyState) {
                money = other.money;
                sanity = other.sanity;
                anomaly = other.anomaly;
            } else {
                widen(money, other.money);
                widen(sanity, other.sanity);
                widen(anomaly, other.anomaly);
            }
            anyState = true;
        }
        steps += other.steps;
        exits += other.exits;
        for (std::size_t i = 0; i < outcomes.size(); ++i) {
            outcomes[i].first += other.outcomes[i].first;
            outcomes[i].second += other.outcomes[i].second;
        }
    }
};

// A child on its way into the next level.
struct NewState {
    Fingerprint print;
    std::uint64_t rank{0};
    Visit visit;
    // Where its packed state lies among its level's words.
    std::uint32_t offset{0};
    std::uint32_t size{0};
};

// Hears the steps from one state for a search: records what they show and keeps the
// children, pruned, with their fingerprints.
class Collector : public Explore::Sink {
public:
    Collector(const StateSpace& space, Findings& findings, std::vector<NewState>& children,
              std::vector<std::uint32_t>& words)
        : _space(space), _findings(findings), _children(children), _words(words) {}

    // Must be called before each state is expanded. It sets the parent that the following children
    // and problems are charged to and restarts their order at 0.
    void From(std::uint32_t visit) {
        _parent = visit;
        _order = 0;
    }

    void Child(GameState& state, std::size_t vertex, Step step) override {
        // Children and problems draw on the same counter, so each gets a rank of its own within
        // the parent. Vertices count nights from 0, while paths and reports count them from 1.
        const Origin origin{Origin::RankOf(_parent, _order++), _parent, step,
                            static_cast<std::int32_t>(_space.Model().Vertices()[vertex].night + 1)};
        ++_findings.steps;
        // Taken before anyState is set below, so that all three meters see the same answer for the
        // first state.
        const bool first = !_findings.anyState;
        auto widen = [&](ExploreReport::Range& range, std::int32_t value) {
            if (first)
                range = {value, value};
            range.lowest = std::min(range.lowest, value);
            range.highest = std::max(range.highest, value);
        };
        widen(_findings.money, state.money);
        widen(_findings.sanity, state.sanity);
        widen(_findings.anomaly, state.anomaly);
        _findings.anyState = true;
        for (const auto& id : state.unlockedClues)
            Findings::Keep(_findings.clues.try_emplace(id).first->second, origin);
        for (const auto& id : state.unlockedEndings)
            Findings::Keep(_findings.endings.try_emplace(id).first->second, origin);
        Findings::Keep(_findings.nodes[vertex], origin);
        NewState child{{},
                       origin.rank,
                       Visit{_parent, static_cast<std::uint32_t>(vertex), step},
                       static_cast<std::uint32_t>(_words.size()),
                       0};
        // The state's words are appended to the shared buffer, so the offset is the buffer's size
        // before this call and the size is its growth. An offset is kept rather than a pointer
        // because the buffer may move as later children are added. What the state shows has been
        // recorded by now, ahead of the pruning.
        _space.PackPruned(state, vertex, child.print, _words);
        child.size = static_cast<std::uint32_t>(_words.size() - child.offset);
        _children.push_back(child);
    }

    void Exit(GameState&, Step) override { ++_findings.exits; }

    void Problem(ProblemKind kind, std::int32_t night, const std::string& nodeId, const std::string& action,
                 const std::string& error, const Step* extra) override {
        ProblemRecord record;
        record.kind = kind;
        record.problem = {night, nodeId, action, error, {}};
        record.origin = Origin{Origin::RankOf(_parent, _order++), _parent, extra ? *extra : Step{}, night};
        record.extra = extra != nullptr;
        // The same problem is often met from many states, so it is kept once per kind, night,
        // node, action and error, under its earliest origin. Line breaks keep the parts from
        // running together.
        const std::string key = std::to_string(static_cast<int>(kind)) + "\n" + std::to_string(night) + "\n" +
                                nodeId + "\n" + action + "\n" + error;
        auto [found, added] = _findings.problems.try_emplace(key, record);
        if (!added && record.origin.rank < found->second.origin.rank)
            found->second = record;
    }

    void EndingNode(std::size_t vertex) override {
        // Only the rank of this origin is used, to list ending nodes in the order they were first
        // reached, so the step and night are placeholders. It takes no order number, which leaves
        // the ranks of the children unchanged.
        Findings::Keep(_findings.endingNodes[vertex],
                       Origin{Origin::RankOf(_parent, 0), _parent, Step{Step::Kind::Continue, 0}, 0});
    }

private:
    const StateSpace& _space;
    Findings& _findings;
    std::vector<NewState>& _children;
    std::vector<std::uint32_t>& _words;
    std::uint32_t _parent{NoVisit};
    std::uint32_t _order{0};
};

// Sizes the tables by vertex and by requirement slot up front, since Collector and Merge index
// them without growing them.
Findings EmptyFindings(const StateSpace& space) {
    Findings findings;
    findings.nodes.resize(space.Model().Vertices().size());
    findings.endingNodes.resize(space.Model().Vertices().size());
    findings.outcomes.assign(space.RequirementSlots(), {0, 0});
    return findings;
}

// A set of fingerprints split into shards, each of which one thread owns at a time.
class ShardedSet {
public:
    // There must be at least one shard, as ShardOf divides by their number.
    explicit ShardedSet(std::size_t shards) : _shards(shards) {}
    std::size_t ShardOf(const Fingerprint& print) const {
        // Equal fingerprints always land in the same shard, so a thread that owns a shard can
        // settle its duplicates without a lock or a look at the others.
        return static_cast<std::size_t>(print.b % _shards.size());
    }
    bool Insert(const Fingerprint& print) { return _shards[ShardOf(print)].Insert(print); }
    std::size_t Shards() const { return _shards.size(); }
    Explore::FingerprintSet& Shard(std::size_t shard) { return _shards[shard]; }

private:
    std::vector<Explore::FingerprintSet> _shards;
};

// Threads kept for a whole search: each level's work goes to the same threads, where a
// thread started per level and task would cost its start each time, and would take its
// memory from another arena than the one the previous level's states came from.
class Workers {
public:
    explicit Workers(std::size_t threads) {
        // The caller is worker 0, so one thread fewer is started: 4 threads mean 3 started here,
        // numbered 1 to 3. With 1 thread none is started and Run works inline.
        for (std::size_t t = 1; t < threads; ++t)
            _threads.emplace_back([this, t] { Serve(t); });
    }
    ~Workers() {
        {
            // The flag is set under the mutex so that a thread cannot test it, find it false and
            // then sleep through the notification.
            std::lock_guard lock(_mutex);
            _stopping = true;
        }
        _wake.notify_all();
        for (auto& thread : _threads)
            thread.join();
    }
    Workers(const Workers&) = delete;
    Workers& operator=(const Workers&) = delete;

    std::size_t Count() const { return _threads.size() + 1; }

    // Calls work(worker, item) for every item below count, spread over the threads, the
    // caller's own as worker 0; returns when every item is done.
    template <typename Work>
    void Run(std::size_t count, Work& work) {
        // Without helpers, or with a single item, waking threads gains nothing, so the items run
        // here in order as worker 0.
        if (_threads.empty() || count <= 1) {
            for (std::size_t item = 0; item < count; ++item)
                work(std::size_t{0}, item);
            return;
        }
        {
            std::lock_guard lock(_mutex);
            // The lambda captures nothing and so converts to a plain function pointer, which lets
            // the threads call a Work of any type through the untyped context.
            _call = [](void* context, std::size_t worker, std::size_t item) {
                (*static_cast<Work*>(context))(worker, item);
            };
            _context = &work;
            _count = count;
            _next.store(0);
            // Every helper is counted, even if the caller may finish all the items before some of
            // them wake. Each must report back before Run returns, because work belongs to the
            // caller and may be gone afterwards.
            _busy = _threads.size();
            ++_generation;
        }
        _wake.notify_all();
        Drain(0);
        std::unique_lock lock(_mutex);
        _done.wait(lock, [&] { return _busy == 0; });
    }

private:
    void Drain(std::size_t worker) {
        // The fetch_add hands out each item once, to whichever thread asks first. A thread stops
        // at the first number not below the count; the surplus increments do no harm because Run
        // resets the counter.
        for (std::size_t item; (item = _next.fetch_add(1)) < _count;)
            _call(_context, worker, item);
    }
    void Serve(std::size_t worker) {
        std::uint64_t served = 0;
        for (;;) {
            {
                std::unique_lock lock(_mutex);
                // Comparing generations rather than waiting for a bare signal means that a thread
                // still on its way here when Run notifies does not miss the work, and that one
                // which has finished does not serve the same run twice. No generation can be
                // skipped, as Run waits for every helper before it returns.
                _wake.wait(lock, [&] { return _stopping || _generation != served; });
                if (_stopping)
                    return;
                served = _generation;
            }
            Drain(worker);
            std::lock_guard lock(_mutex);
            // The last helper to finish wakes the caller, which may be waiting in Run.
            if (--_busy == 0)
                _done.notify_one();
        }
    }

    std::vector<std::thread> _threads;
    std::mutex _mutex;
    std::condition_variable _wake, _done;
    void (*_call)(void*, std::size_t, std::size_t){nullptr};
    void* _context{nullptr};
    std::size_t _count{0};
    std::atomic<std::size_t> _next{0};
    std::size_t _busy{0};
    std::uint64_t _generation{0};
    bool _stopping{false};
};

class Explorer {
public:
    // StateSpace takes the last night to play counted from 0: a limit of 3 nights becomes 2, and a
    // limit of 0 is treated as 1 night. Without a limit it gets the number of nights, one past the
    // last index.
    Explorer(const std::vector<const Narrative::NarrativeDatabase*>& nights, const ExploreOptions& options)
        : _nights(nights), _options(options), _model(nights),
          _space(nights, _model,
                 options.nights ? std::max<std::size_t>(*options.nights, 1) - 1 : nights.size(),
                 Explore::Reductions{options.dropUnread, options.saturate}),
          _findings(EmptyFindings(_space)) {}

    ExploreReport Run() {
        if (_options.order == ExploreOrder::BreadthFirst)
            RunLevels();
        else
            RunRanked();
        return Report();
    }

private:
    // Breadth first, level by level, each level's states expanded by several threads;
    // children are deduplicated shard by shard and kept by their earliest origin.
    void RunLevels() {
        const std::size_t threads = std::max<std::size_t>(1, _options.threads);
        // Several shards per thread make smaller items, so that uneven shards still spread well: 4
        // threads share 32. A single thread needs no split.
        ShardedSet seen(threads == 1 ? 1 : threads * 8);
        std::vector<StateSpace::Workspace> workspaces(threads);
        // Each worker's findings over every level; the earliest origin wins in any order
        // of merging, so they are merged once, at the end.
        std::vector<Findings> found(threads, EmptyFindings(_space));
        Workers workers(threads);
        // A level is the children of the frontier's chunks, chunk by chunk: in that order
        // their origins rise, so a shard that meets them in it keeps each fingerprint's
        // earliest, and the states kept stay in order without a sort.
        struct Chunk {
            std::vector<NewState> states;
            std::vector<std::uint32_t> words;     // the states' packed words, one after another
            std::vector<std::uint32_t> byShard;   // the states' positions, shard by shard
            std::vector<std::uint32_t> shardEnds; // where each shard's positions end
            // Bytes rather than bool, since vector<bool> packs its bits and threads working on
            // different shards would then write to the same byte.
            std::vector<std::uint8_t> kept;       // by position: first met in its shard
            std::size_t keptCount{0};
            std::size_t keptBefore{0};
        };
        // Groups a chunk's positions by shard with a counting sort. For states in shards 2, 0, 2
        // of three, the counts 1, 0, 2 become ends 1, 1, 3 and the positions come out as 1, 0, 2.
        auto bucket = [&](Chunk& chunk) {
            const std::size_t shards = seen.Shards();
            chunk.shardEnds.assign(shards, 0);
            for (const auto& state : chunk.states)
                ++chunk.shardEnds[seen.ShardOf(state.print)];
            std::uint32_t end = 0;
            for (auto& count : chunk.shardEnds)
                count = end += count;
            chunk.byShard.resize(chunk.states.size());
            // Going backwards while each end is counted down leaves the positions within a shard
            // rising, which dedup needs to meet the earliest origin first.
            for (std::size_t i = chunk.states.size(); i-- > 0;)
                chunk.byShard[--chunk.shardEnds[seen.ShardOf(chunk.states[i].print)]] =
                    static_cast<std::uint32_t>(i);
            // The loop above has moved each end down to its shard's start. A shard ends where the
            // next begins, so the values shift down by one place and the last becomes the number
            // of states: 0, 1, 1 turns into 1, 1, 3.
            for (std::size_t shard = 0; shard < shards; ++shard)
                chunk.shardEnds[shard] = shard + 1 < shards ? chunk.shardEnds[shard + 1]
                                                            : static_cast<std::uint32_t>(chunk.states.size());
            chunk.kept.assign(chunk.states.size(), 0);
        };
        std::vector<Chunk> level(1);
        {
            // The states from the start are recorded straight into the final findings; no worker
            // is running yet.
            Collector collector(_space, _findings, level[0].states, level[0].words);
            collector.From(NoVisit);
            _space.Begin(collector);
            bucket(level[0]);
        }
        // The frontier's states lie in the words of the level they were kept from.
        std::vector<std::pair<std::uint32_t, StateSpace::PackedView>> frontier;
        std::vector<Chunk> kept; // the frontier's level, while the next is made
        for (;;) {
            auto dedup = [&](std::size_t, std::size_t shard) {
                for (auto& chunk : level) {
                    const std::uint32_t begin = shard == 0 ? 0 : chunk.shardEnds[shard - 1];
                    for (std::uint32_t at = begin; at < chunk.shardEnds[shard]; ++at) {
                        const std::uint32_t i = chunk.byShard[at];
                        // Insert tells whether the fingerprint is new. As the chunks and the
                        // positions in them are walked in order of origin, the first one met is
                        // the earliest, and later copies in this level or a following one are
                        // marked 0.
                        chunk.kept[i] = seen.Shard(shard).Insert(chunk.states[i].print) ? 1 : 0;
                    }
                }
            };
            workers.Run(seen.Shards(), dedup);
            std::size_t survivors = 0;
            for (auto& chunk : level) {
                chunk.keptCount =
                    static_cast<std::size_t>(std::count(chunk.kept.begin(), chunk.kept.end(), 1));
                // A running total gives each chunk its own stretch of the frontier, so gather can
                // fill it in parallel. Chunks that keep 3, 0 and 5 states start at 0, 3 and 3,
                // with 8 survivors.
                chunk.keptBefore = survivors;
                survivors += chunk.keptCount;
            }
            if (survivors == 0)
                break;
            // Only the earliest survivors are kept when the limit would be passed: with a limit of
            // 250 and 240 states so far, 30 survivors are cut to 10. Reaching the limit exactly
            // does not yet make the run incomplete; that depends on whether the next level brings
            // anything new.
            if (_states + survivors > _options.maxStates) {
                survivors = _options.maxStates - _states;
                _complete = false;
            }
            const std::size_t firstVisit = _visits.size();
            frontier.clear();
            frontier.resize(survivors);
            // Resized before the workers start, since they write to their slots at the same time
            // and the storage must not move under them. A state's index here is its visit number,
            // which its children will name as their parent.
            _visits.resize(firstVisit + survivors);
            auto gather = [&](std::size_t, std::size_t index) {
                Chunk& chunk = level[index];
                std::size_t at = chunk.keptBefore;
                // The second test applies the cut: a chunk whose stretch starts at or past the
                // limit writes nothing, and one that straddles it stops partway.
                for (std::size_t i = 0; i < chunk.states.size() && at < survivors; ++i) {
                    if (!chunk.kept[i])
                        continue;
                    const NewState& state = chunk.states[i];
                    frontier[at] = {static_cast<std::uint32_t>(firstVisit + at),
                                    StateSpace::PackedView(chunk.words).subspan(state.offset, state.size)};
                    _visits[firstVisit + at] = chunk.states[i].visit;
                    ++at;
                }
            };
            workers.Run(level.size(), gather);
            _states += survivors;
            if (_options.progress)
                _options.progress(_states);
            // States taken as the limit cut in stay unexpanded. What they show is already in the
            // findings, recorded when their parents were expanded.
            if (!_complete)
                break;

            // Expand, in chunks, each worker into its own findings and children.
            constexpr std::size_t ChunkSize = 64;
            // Rounded up, so 130 states make 3 chunks of 64, 64 and 2.
            const std::size_t chunks = (frontier.size() + ChunkSize - 1) / ChunkSize;
            // The level before this one is read no more: its chunks take the new level,
            // keeping their storage, where freeing it would hand it back across threads
            // to the arenas it came from.
            kept.swap(level);
            level.resize(chunks);
            auto expand = [&](std::size_t worker, std::size_t index) {
                Chunk& chunk = level[index];
                chunk.states.clear();
                chunk.words.clear();
                // Findings are picked by worker and children by chunk. Which worker takes a chunk
                // may vary, but the order of the children does not, and that order decides the
                // visit numbers.
                Collector collector(_space, found[worker], chunk.states, chunk.words);
                auto* outcomes = _options.recordRequirements ? &found[worker].outcomes : nullptr;
                for (std::size_t i = index * ChunkSize;
                     i < std::min(frontier.size(), (index + 1) * ChunkSize); ++i) {
                    const auto& [visit, packed] = frontier[i];
                    const std::size_t vertex = StateSpace::VertexOf(packed);
                    GameState& state = workspaces[worker].expanded;
                    _space.Unpack(packed, state);
                    collector.From(visit);
                    _space.Expand(state, vertex, collector, workspaces[worker], outcomes);
                }
                // Done here so that the sorting by shard is spread over the threads too, and the
                // chunk is ready for the next round of dedup.
                bucket(chunk);
            };
            workers.Run(chunks, expand);
        }
        for (auto& findings : found)
            _findings.Merge(std::move(findings));
    }

    // One state at a time by rank: breadth first, or coverage first (Automatic turns
    // to it after breadthFirstStates).
    void RunRanked() {
        struct Entry {
            std::uint64_t rank;
            std::uint32_t visit;
            StateSpace::Packed packed;
        };
        // The standard heap functions put the greatest element on top; reversing the comparison
        // brings out the lowest rank first.
        auto later = [](const Entry& a, const Entry& b) { return a.rank > b.rank; };
        std::vector<Entry> queue;
        Explore::FingerprintSet seen;
        std::unordered_set<std::uint64_t> features;
        // How many states without novelty each node has had so far.
        std::vector<std::uint64_t> perNode(_model.Vertices().size(), 0);
        bool coverage = _options.order == ExploreOrder::Coverage;
        std::vector<NewState> children;
        std::vector<std::uint32_t> words;
        // Takes the collected children in order: drops those already seen, and numbers, ranks and
        // queues the others. The visits, depths and coverage ranks grow together, so one visit
        // number indexes all three.
        auto accept = [&] {
            for (auto& child : children) {
                if (!seen.Insert(child.print))
                    continue;
                const auto visit = static_cast<std::uint32_t>(_visits.size());
                const std::uint32_t depth =
                    child.visit.parent == NoVisit ? 0 : _depths[child.visit.parent] + 1;
                _visits.push_back(child.visit);
                _depths.push_back(depth);
                ++_states;
                const std::size_t vertex = child.visit.vertex;
                const StateSpace::PackedView packed =
                    StateSpace::PackedView(words).subspan(child.offset, child.size);
                // Checked even while the search is still breadth first, so that the features and
                // the ranks are complete if it turns to coverage later.
                const bool novel = Novel(features, _space.Unpack(packed), vertex);
                // The count has just been raised, so sequences rise by one from 1, and as a rank
                // they give plain first in, first out order.
                const std::uint64_t sequence = _states;
                // Novel states form tier 0. The others are spread by how often their node has come
                // up before: its first is tier 1, its third tier 3, which lets rarely met nodes go
                // ahead. The cap keeps the tier within 16 bits.
                const std::uint64_t tier = novel ? 0 : 1 + std::min<std::uint64_t>(perNode[vertex]++, 0xFFFE);
                // Novel states deepest first, so that the limit is spent across all nights.
                const std::uint64_t order =
                    tier == 0 ? 0xFFFF - std::min<std::uint32_t>(depth, 0xFFFF) : depth;
                // The tier takes the top 16 bits, the depth order the next 16 and the sequence the
                // low 32, which breaks ties in favour of the older state. Among novel states depth
                // 3 gives 65532 and depth 2 gives 65533, so the deeper one comes first; in the
                // other tiers the shallower one does.
                const std::uint64_t coverageRank =
                    (tier << 48) | (std::min<std::uint64_t>(order, 0xFFFF) << 32) | (sequence & 0xFFFFFFFF);
                _coverageRanks.push_back(coverageRank);
                // The entry needs its own copy of the packed state, since the shared words are
                // cleared once these children are accepted.
                queue.push_back(Entry{coverage ? coverageRank : sequence, visit,
                                      StateSpace::Packed(packed.begin(), packed.end())});
                std::push_heap(queue.begin(), queue.end(), later);
            }
            children.clear();
            words.clear();
        };
        Collector collector(_space, _findings, children, words);
        StateSpace::Workspace workspace;
        collector.From(NoVisit);
        _space.Begin(collector);
        accept();
        while (!queue.empty()) {
            // Tested between expansions, with states still waiting, so the children of one state
            // are either all considered or not made at all.
            if (_states >= _options.maxStates) {
                _complete = false;
                break;
            }
            if (!coverage && _options.order == ExploreOrder::Automatic &&
                _states >= _options.breadthFirstStates) {
                coverage = true;
                // The waiting entries were ordered by sequence. Giving them their stored coverage
                // ranks breaks the heap, so it is built anew before the next pop.
                for (auto& entry : queue)
                    entry.rank = _coverageRanks[entry.visit];
                std::make_heap(queue.begin(), queue.end(), later);
            }
            std::pop_heap(queue.begin(), queue.end(), later);
            Entry entry = std::move(queue.back());
            queue.pop_back();
            const std::size_t vertex = StateSpace::VertexOf(entry.packed);
            GameState state = _space.Unpack(entry.packed);
            collector.From(entry.visit);
            _space.Expand(state, vertex, collector, workspace,
                          _options.recordRequirements ? &_findings.outcomes : nullptr);
            accept();
        }
    }

    // Whether the state brings to its node a value never seen there before: a flag,
    // clue, ending or piece of equipment it holds, a relation value or a meter value.
    static bool Novel(std::unordered_set<std::uint64_t>& features, const GameState& state,
                      std::size_t vertex) {
        // The node is mixed into every feature, so a flag known at one node still counts as novel
        // at another.
        const std::uint64_t place = Mix(vertex, 21);
        bool novel = false;
        auto feature = [&](std::uint64_t value) {
            // The insert stands before the test so that every feature is stored, even once the
            // state is known to be novel. A hash collision could hide a new value, which would
            // change the order of the search but not the states it accepts.
            novel = features.insert(Mix(place ^ value, 22)).second || novel;
        };
        auto text = [&](std::string_view value, std::uint64_t salt) {
            // The salt keeps the kinds apart: the same id held as a flag and as a clue makes two
            // features.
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

    StoryPath PathTo(std::uint32_t visit) const { return _space.PathTo(_visits, visit); }

    StoryPath PathOf(const Origin& origin) const {
        // Only the parent needs a visit of its own. The child may have been dropped as a repeat or
        // cut off by the limit, and its path can still be built by adding the last step.
        StoryPath path = PathTo(origin.parent);
        const std::size_t from = origin.parent == NoVisit ? 0 : _visits[origin.parent].vertex;
        _space.AppendStep(path, origin.step, from, origin.toNight);
        return path;
    }

    ExploreReport Report() {
        ExploreReport report;
        report.nights = _space.LastNight() + 1;
        report.totalNights = _nights.size();
        report.states = _states;
        report.steps = _findings.steps;
        report.exits = _findings.exits;
        report.complete = _complete;
        report.money = _findings.money;
        report.sanity = _findings.sanity;
        report.anomaly = _findings.anomaly;
        auto goals = [&](const std::vector<std::string_view>& ids,
                         const std::unordered_map<std::string, Origin>& found,
                         std::vector<ExploreReport::Goal>& into, std::vector<std::string>& others,
                         bool (*named)(std::string_view)) {
            for (auto id : ids) {
                auto at = found.find(std::string(id));
                into.push_back(at == found.end()
                                   ? ExploreReport::Goal{std::string(id), false, {}}
                                   : ExploreReport::Goal{std::string(id), true, PathOf(at->second)});
            }
            // The map has no stable order, so ids the archive does not name are sorted by rank,
            // and by id where one state brought several at once.
            std::vector<std::pair<std::uint64_t, std::string>> unnamed;
            for (const auto& [id, origin] : found)
                if (!named(id))
                    unnamed.emplace_back(origin.rank, id);
            std::sort(unnamed.begin(), unnamed.end());
            for (auto& [rank, id] : unnamed)
                others.push_back(std::move(id));
        };
        goals(ArchiveIds::Endings(), _findings.endings, report.endings, report.otherEndings,
              ArchiveIds::IsEnding);
        goals(ArchiveIds::Clues(), _findings.clues, report.clues, report.otherClues, ArchiveIds::IsClue);
        std::vector<std::pair<std::uint64_t, std::size_t>> endings;
        for (std::size_t v = 0; v < _model.Vertices().size(); ++v) {
            const Vertex& vertex = _model.Vertices()[v];
            const auto night = static_cast<std::int32_t>(vertex.night + 1);
            // Nodes of nights beyond the last one played are left out, rather than listed as
            // unreached.
            if (vertex.night > _space.LastNight())
                continue;
            if (_findings.nodes[v].rank != UINT64_MAX)
                report.reachedNodes.push_back({night, vertex.event->id, PathOf(_findings.nodes[v])});
            else
                report.unreachedNodes.push_back({night, vertex.event->id, {}});
            if (_findings.endingNodes[v].rank != UINT64_MAX)
                endings.emplace_back(_findings.endingNodes[v].rank, v);
        }
        std::sort(endings.begin(), endings.end());
        for (auto [rank, v] : endings)
            report.endingNodes.push_back({static_cast<std::int32_t>(_model.Vertices()[v].night + 1),
                                          _model.Vertices()[v].event->id,
                                          {}});
        std::vector<const ProblemRecord*> problems;
        for (const auto& [key, record] : _findings.problems)
            problems.push_back(&record);
        // The map orders problems by their text key; the report lists them in the order the search
        // first met them.
        std::sort(problems.begin(), problems.end(),
                  [](const auto* a, const auto* b) { return a->origin.rank < b->origin.rank; });
        for (const auto* record : problems) {
            ExploreReport::Problem problem = record->problem;
            problem.path = record->extra ? PathOf(record->origin) : PathTo(record->origin.parent);
            (record->kind == ProblemKind::DeadEnd ? report.deadEnds : report.failures)
                .push_back(std::move(problem));
        }
        if (_options.recordRequirements)
            for (std::size_t v = 0; v < _model.Vertices().size(); ++v) {
                const Vertex& vertex = _model.Vertices()[v];
                auto add = [&](std::optional<std::size_t> choice,
                               const Narrative::ConditionList& conditions) {
                    for (std::size_t i = 0; i < conditions.size(); ++i) {
                        // The slot depends on the vertex, the choice and the position in the list,
                        // with no choice standing for the node's own requirements. Slots must be
                        // asked for in the same terms as those in which the counts were recorded.
                        const auto& counts = _findings.outcomes[_space.RequirementSlot(v, choice, i)];
                        report.requirements.push_back({static_cast<std::int32_t>(vertex.night + 1),
                                                       PositionInFile(vertex), choice, i, counts.first,
                                                       counts.second});
                    }
                };
                add(std::nullopt, vertex.event->requirements);
                if (vertex.event->choices)
                    for (std::size_t j = 0; j < vertex.event->choices->size(); ++j)
                        if ((*vertex.event->choices)[j])
                            add(j, (*vertex.event->choices)[j]->requirements);
            }
        return report;
    }

    std::size_t PositionInFile(const Vertex& vertex) const {
        const auto& nodes = _nights[vertex.night]->nodes;
        // Finds the node by address, not by id, so the vertex must point into the same database
        // that is searched here.
        for (std::size_t k = 0; k < nodes.size(); ++k)
            if (nodes[k] && &*nodes[k] == vertex.event)
                return k;
        return 0;
    }

    // Pointers to the caller's databases, which must outlive the explorer.
    std::vector<const Narrative::NarrativeDatabase*> _nights;
    ExploreOptions _options;
    // The model, the space and the findings must stay declared in this order: members are built in
    // order of declaration, and each of these is built from the one before it.
    StoryModel _model;
    StateSpace _space;
    Findings _findings;
    // Indexed by visit number. A parent is numbered before its children, so following parents back
    // from any visit ends at the start.
    std::vector<Visit> _visits;
    // Depths and coverage ranks are filled by RunRanked alone; the search by levels has no use for
    // them.
    std::vector<std::uint32_t> _depths;
    std::vector<std::uint64_t> _coverageRanks;
    std::size_t _states{0};
    bool _complete{true};
};

} // namespace

bool ExploreReport::Passed() const {
    auto reached = [](const Goal& goal) { return goal.reached; };
    // Problems are tested first because they count even in a run that was cut short, whereas
    // missing goals count only after a full one.
    if (!failures.empty() || !deadEnds.empty())
        return false;
    if (!complete || nights < totalNights)
        return true;
    return std::all_of(endings.begin(), endings.end(), reached) &&
           std::all_of(clues.begin(), clues.end(), reached);
}

ExploreReport ExploreStory(const std::vector<const Narrative::NarrativeDatabase*>& nights,
                           const ExploreOptions& options) {
    // Without nights there is nothing to search, so the archive's goals are listed as unreached.
    // The report keeps its defaults, complete with 0 of 0 nights, so Passed goes on to the goals
    // and returns false if the archive names any.
    if (nights.empty()) {
        ExploreReport report;
        for (auto id : ArchiveIds::Endings())
            report.endings.push_back({std::string(id), false, {}});
        for (auto id : ArchiveIds::Clues())
            report.clues.push_back({std::string(id), false, {}});
        return report;
    }
    return Explorer(nights, options).Run();
}

std::string FormatPath(const StoryPath& path) {
    std::string text;
    for (const auto& night : path) {
        // The separator goes before every night but the first, so an empty path gives an empty
        // text. A night without choices or an upgrade reads just "night 2:".
        if (!text.empty())
            text += " | ";
        text += "night " + std::to_string(night.night) + (night.replay ? " (replay):" : ":");
        for (const auto& choice : night.choices)
            text += " " + choice;
        if (night.upgrade)
            text += " -> " + *night.upgrade;
    }
    return text;
}

} // namespace Quietwick::Tools
