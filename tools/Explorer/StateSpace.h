#pragma once

#include "Core/GameState.h"
#include "Explorer/StoryExplorer.h"
#include "Explorer/StoryModel.h"
#include "Narrative/NarrativeSession.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

// The explorer's view of the game's states, shared by its searches: how a state is
// stored, which of its parts no later step within the explored nights can read (and so
// are dropped or merged), and every step the game allows from it, played through the
// real story session and end-of-night sequence. Internal to the story tools.
namespace Quietwick::Tools::Explore {

struct Fingerprint {
    std::uint64_t a{0};
    std::uint64_t b{0};
    friend bool operator==(const Fingerprint&, const Fingerprint&) = default;
};
struct FingerprintHash {
    std::size_t operator()(const Fingerprint& print) const { return static_cast<std::size_t>(print.a); }
};

// One step of a playthrough, enough to write it back as choice and equipment ids.
struct Step {
    enum class Kind : std::uint8_t { Start, Continue, Choice, Upgrade, NoUpgrade, Replay };
    Kind kind{Kind::Start};
    // Choice: position in the node's choices; Upgrade: catalogue position; Replay: the night from 0
    std::uint16_t index{0};
};

enum class ProblemKind { DeadEnd, Failure };

inline constexpr std::uint32_t NoVisit = UINT32_MAX;

// A state a search kept: the visit it came from (NoVisit for the first), its place and
// the step between them. A search's visits, by number, are its tree of paths.
struct Visit {
    std::uint32_t parent{NoVisit};
    std::uint32_t vertex{0};
    Step step;
};

// What a search hears of the steps from one state.
class Sink {
public:
    virtual ~Sink() = default;
    // A step taken; the state now stands at vertex. The state is the expansion's own
    // scratch: the sink may change it, and must copy what it keeps.
    virtual void Child(Core::GameState& state, std::size_t vertex, Step step) = 0;
    // A night beyond the last explored one started (its first node entered).
    virtual void Exit(Core::GameState&, Step) {}
    // A dead end or failure at the state (night from 1); extra is the step that led
    // from it to a night that could not start, which is then the night given.
    virtual void Problem(ProblemKind kind, std::int32_t night, const std::string& nodeId,
                         const std::string& action, const std::string& error, const Step* extra) = 0;
    virtual void EndingNode(std::size_t) {}
};

// Which reductions the fingerprint applies; all are on unless a test compares.
struct Reductions {
    bool dropUnread{true}; // flags, clues, endings, relations and executed keys nothing ahead reads
    bool saturate{true};   // meters and relations beyond every threshold ahead
};

class StateSpace {
public:
    // Plays nights[0..lastNight]; a settlement of lastNight starts the next night's
    // session (its start is checked) but goes no further.
    StateSpace(const std::vector<const Narrative::NarrativeDatabase*>& nights, const StoryModel& model,
               std::size_t lastNight, Reductions reductions = {});
    ~StateSpace();

    const StoryModel& Model() const { return _model; }
    std::size_t LastNight() const { return _lastNight; }
    bool Explores(std::size_t vertex) const { return _model.Vertices()[vertex].night <= _lastNight; }

    using Packed = std::vector<std::uint32_t>;
    Packed Pack(const Core::GameState& state, std::size_t vertex) const;
    // A packed state may also be read where it lies among others' words.
    using PackedView = std::span<const std::uint32_t>;
    Core::GameState Unpack(PackedView packed) const;
    // Unpack over a state that held another, reusing its storage.
    void Unpack(PackedView packed, Core::GameState& into) const;
    static std::size_t VertexOf(PackedView packed) { return packed[0]; }
    static std::size_t BytesOf(const Packed& packed) { return sizeof(Packed) + packed.capacity() * 4; }

    // Drops what no later step can read; then the fingerprint, which also merges meters
    // and relations beyond every threshold ahead.
    void Prune(Core::GameState& state, std::size_t vertex) const;
    Fingerprint FingerprintOf(const Core::GameState& state, std::size_t vertex) const;
    // Prune, then Pack, with a fingerprint that tells states apart as FingerprintOf does,
    // made from the ids' numbers: each id is looked up once, by its spelling, and
    // everything pruning asks of it is read by number. The fingerprint is of another kind
    // than FingerprintOf's; a search keeps to one of them.
    Packed PackPruned(Core::GameState& state, std::size_t vertex, Fingerprint& print) const;
    // The same, appended to words that hold other packed states.
    void PackPruned(Core::GameState& state, std::size_t vertex, Fingerprint& print,
                    std::vector<std::uint32_t>& words) const;

    // The states one thread's expansions copy each branch over. A copy over a state that
    // held a branch before reuses its storage, where a fresh copy would allocate every
    // string and list again.
    struct Workspace {
        Core::GameState after, settled, next, finished, replayed;
        Core::GameState expanded; // for the caller: the state it unpacks to expand
    };

    // Every step the game allows from a state standing at vertex, as the game screen
    // would take it: each offered choice, continuing where nothing is offered, and at an
    // ordinary terminal node the settlement and each upgrade of the seeded offer, then
    // the next night; an ending or the end of a replay ends the run, unless the model has
    // replays: then an ending leads on to each night replayed from the chapter selection.
    // With outcomes, how each requirement of the node's choices and of the nodes it tries
    // to enter answered is counted there, by RequirementSlot.
    void Expand(Core::GameState& state, std::size_t vertex, Sink& sink, Workspace& workspace,
                std::vector<std::pair<std::size_t, std::size_t>>* outcomes = nullptr) const;
    // The first night's start from a new game.
    void Begin(Sink& sink) const;

    // What the step from one place to the next was, as the path shows it.
    std::string ChoiceId(std::size_t vertex, std::size_t position) const;
    static const std::string& EquipmentId(std::size_t position);
    // Adds a step taken at vertex from to a path; toNight is the night a start or an
    // upgrade leads to.
    void AppendStep(StoryPath& path, const Step& step, std::size_t from, std::int32_t toNight) const;
    // The path from a new game to visits[visit]; empty for NoVisit.
    StoryPath PathTo(const std::vector<Visit>& visits, std::uint32_t visit) const;

    // Requirements by slot: a node's own (choice none), then each choice's, node by node.
    std::size_t RequirementSlots() const { return _slotCount; }
    std::size_t RequirementSlot(std::size_t vertex, std::optional<std::size_t> choice,
                                std::size_t index) const;

private:
    struct Ahead;

    void StartNight(Core::GameState& state, Step step, Sink& sink) const;
    void EndNight(Core::GameState& state, std::size_t vertex, Sink& sink, Workspace& workspace) const;
    bool IsFailure(const Core::GameState& before, const Core::GameState& after, std::size_t vertex,
                   const Narrative::ChoiceData* choice, const std::string& key) const;
    const Narrative::NarrativeSession& Standing(std::size_t vertex) const;
    void Remember(const Narrative::NarrativeSession& session, std::size_t vertex) const;
    std::uint32_t IdOf(const std::string& text) const;
    const std::string& StringOf(std::uint32_t id) const;
    void Intern(const std::string& text); // while constructing: a number read without a lock
    std::int64_t Saturated(std::size_t variable, std::int64_t value, std::size_t vertex) const;
    void ComputeAhead();
    void Record(std::vector<std::pair<std::size_t, std::size_t>>& outcomes, std::size_t vertex,
                std::optional<std::size_t> choice, const Core::GameState& state) const;

    std::vector<const Narrative::NarrativeDatabase*> _databases;
    const StoryModel& _model;
    std::size_t _lastNight;
    Reductions _reductions;
    std::vector<Ahead> _ahead; // by vertex
    std::unordered_map<std::string, std::size_t> _stepOfKey;
    std::unordered_map<std::string, std::size_t>
        _factOf[5]; // by list: flags, equipment, clues, endings, executed
    std::unordered_map<std::string, std::size_t> _relationOf;
    // For each executed key the story knows: the step it belongs to, or -1 when a
    // requirement or effect names it (it is then always kept).
    std::unordered_map<std::string, std::ptrdiff_t> _keyRole;
    // The same by an id's number, for the ids numbered before the search.
    struct IdRole {
        std::ptrdiff_t fact[4]{-1, -1, -1, -1}; // the variable as a flag, equipment, clue, ending
        std::ptrdiff_t relation{-1};
        std::ptrdiff_t key{UnknownKey}; // as in _keyRole
    };
    static constexpr std::ptrdiff_t UnknownKey = PTRDIFF_MIN;
    std::vector<IdRole> _roles;
    std::uint32_t _chapterReplayId{0};
    std::vector<std::vector<std::size_t>> _slots; // by vertex: the node's first slot, then each choice's
    std::size_t _slotCount{0};

    // Sessions standing on each node, made the first time a step enters it; the states
    // of the frontier are copied over them.
    mutable std::vector<std::atomic<Narrative::NarrativeSession*>> _standing;
    mutable Core::GameState _scratch;

    // The numbers of the ids packed states hold. Every id the story names (and the game's
    // own markers) is numbered before the search and read by all threads without a lock;
    // only an id found later, numbered from _interned.size() on, takes the lock.
    std::unordered_map<std::string, std::uint32_t> _internedIds;
    std::vector<const std::string*> _interned;
    // The same numbers in a flat open-addressing table, which every step of the search
    // looks up: an id's hash and its number + 1 (0 for a free slot).
    std::vector<std::pair<std::uint64_t, std::uint32_t>> _internedSlots;
    mutable std::shared_mutex _stringsLock;
    mutable std::unordered_map<std::string, std::uint32_t> _ids;
    mutable std::vector<const std::string*> _strings;
};

} // namespace Quietwick::Tools::Explore
