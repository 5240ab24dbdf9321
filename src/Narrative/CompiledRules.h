#pragma once

#include "Narrative/NarrativeData.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Requirements and effects turned, once, into typed operations: the words are looked up,
// the numbers parsed and the scoped ids cut out when a night is read, so that a story step
// only compares and stores. Every entry compiles, also a faulty one: it becomes a fault
// that gives, when it runs, the very error the words would have given, and the compiler
// reports it with its place.
namespace Quietwick::Narrative {

// A piece of a rules' text arena (ids, values, fault messages).
struct TextSpan {
    std::uint32_t offset{0};
    std::uint32_t length{0};

    std::string_view In(std::string_view arena) const { return arena.substr(offset, length); }
};

enum class Comparison : std::uint8_t { Equal, NotEqual, Greater, Less, GreaterOrEqual, LessOrEqual };

struct CompiledCondition {
    enum class Kind : std::uint8_t {
        Fault,    // text: the evaluation error
        Number,   // field: into GameStateSchema::Numbers
        Relation, // text: the guest id
        Member,   // field: into GameStateSchema::IdLists; text: the id; present: the outcome tested
    };
    Kind kind{Kind::Fault};
    std::uint8_t field{0};
    Comparison comparison{Comparison::Equal};
    bool present{true};
    std::int32_t operand{0};
    TextSpan text;
};

struct CompiledEffect {
    enum class Kind : std::uint8_t {
        MissingEntry,   // text: the error; runs before the state is normalised
        Fault,          // text: the error, given after normalising the state
        AddNumber,      // field: into GameStateSchema::Numbers
        SetNumber,      // as AddNumber
        SetCurrentNode, // text: the node id as written
        AddRelation,    // text: the guest id
        SetRelation,    // as AddRelation
        AddToList,      // field: into GameStateSchema::IdLists; text: the item id
        RemoveFromList, // as AddToList
    };
    Kind kind{Kind::MissingEntry};
    std::uint8_t field{0};
    std::int32_t operand{0};
    TextSpan text;

    bool IsFault() const { return kind == Kind::MissingEntry || kind == Kind::Fault; }
};

// Compiles one entry, appending the texts it needs to arena. A missing entry compiles to
// the fault its list walk reports.
CompiledCondition CompileCondition(const ConditionData* condition, std::string& arena);
CompiledEffect CompileEffect(const EffectData* effect, std::string& arena);

// A run of compiled entries with the arena their texts are in.
struct ConditionProgram {
    std::span<const CompiledCondition> conditions;
    std::string_view arena;
};

struct EffectProgram {
    std::span<const CompiledEffect> effects;
    std::string_view arena;
};

// One requirement or effect that fails whatever the state, found when its night was read.
struct RuleFault {
    enum class List : std::uint8_t { Requirements, Effects };
    std::size_t node{0};               // position in the database's nodes, from 0
    std::optional<std::size_t> choice; // position in that node's choices, when a choice's
    List list{List::Requirements};
    std::size_t index{0}; // position in that list, from 0
    std::string message;  // the error evaluating or executing it gives
};

// The compiled requirements and effects of a whole night, in flat arrays: each node and
// each choice owns one run of each, found by its RuleRange.
class CompiledRules {
public:
    struct Range {
        std::uint32_t first{0};
        std::uint32_t count{0};
    };
    struct Step {
        Range requirements;
        Range effects;
    };

    // Room for this many entries and text bytes, so that a night is compiled without moving
    // what was compiled before.
    void Reserve(std::size_t conditions, std::size_t effects, std::size_t textBytes);
    // Appends the runs of one node or choice, and records the faults among them.
    Step Add(const ConditionList& requirements, const EffectList& effects, std::size_t node,
             std::optional<std::size_t> choice);

    ConditionProgram Requirements(const Step& step) const {
        return {std::span(_conditions).subspan(step.requirements.first, step.requirements.count), _arena};
    }
    EffectProgram Effects(const Step& step) const {
        return {std::span(_effects).subspan(step.effects.first, step.effects.count), _arena};
    }
    // In the order nodes, then their choices, were added; requirements before effects.
    const std::vector<RuleFault>& Faults() const { return _faults; }

private:
    std::vector<CompiledCondition> _conditions;
    std::vector<CompiledEffect> _effects;
    std::string _arena;
    std::vector<RuleFault> _faults;
};

} // namespace Quietwick::Narrative
