#pragma once

#include "Core/GameState.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The fields of GameState as data: their save-file keys, the names requirements and effects
// give them, and the ranges normalisation holds them to. Normalisation, the save file, the
// requirement evaluator, the effect executor and the story tools walk these tables, so a
// field is described here once instead of in each of them.
namespace Quietwick::Core::GameStateSchema {

struct Range {
    std::int32_t min;
    std::int32_t max;

    // Wide enough for a sum of two 32-bit values, so that a huge operand saturates.
    constexpr std::int32_t Clamp(std::int64_t value) const {
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, min, max));
    }
    constexpr bool Contains(std::int64_t value) const { return value >= min && value <= max; }
};

// A requirement or effect target, in its normalised form (lower case, no spaces).
using TargetNames = std::array<std::string_view, 2>; // an empty name is no name

struct NumberField {
    std::string_view key; // save-file key and field name
    TargetNames targets;  // none: not a target (schemaVersion)
    std::int32_t GameState::*member;
    Range range; // what Normalize and every effect clamp to
};

struct TextField {
    std::string_view key;
    TargetNames targets; // effects only, and only "set"
    std::string GameState::*member;
};

struct IdListField {
    std::string_view key;
    std::string_view scopedName; // "flag" in "flag:met_lin" or "flag.met_lin"
    TargetNames bareNames;       // the list alone; the id is the requirement's or effect's value
    // Requirements have no bare form for the executed keys (an executed key is always named);
    // effects accept every bare name.
    bool bareInRequirements;
    IdList GameState::*member;
};

struct RelationsField {
    std::string_view key;
    std::string_view scopedName; // "relation:raincoat"; relations have no bare form
    std::string_view guestIdKey;
    std::string_view valueKey;
    std::vector<RelationState> GameState::*member;
    Range range;
};

// The state sets no upper bound on the night: the game screen refuses one beyond its nights.
inline constexpr std::int32_t NoUpperBound = std::numeric_limits<std::int32_t>::max();

// In declaration order.
inline constexpr std::array Numbers{
    NumberField{"schemaVersion", {}, &GameState::schemaVersion, {1, NoUpperBound}},
    NumberField{"currentNight", {"night", "currentnight"}, &GameState::currentNight, {1, NoUpperBound}},
    NumberField{"money", {"money"}, &GameState::money, {0, 9999}},
    NumberField{"sanity", {"sanity"}, &GameState::sanity, {0, 100}},
    NumberField{"anomaly", {"anomaly"}, &GameState::anomaly, {0, 100}},
};

inline constexpr TextField CurrentNodeId{
    "currentNodeId", {"progress.currentnodeid", "currentnodeid"}, &GameState::currentNodeId};

// In declaration order, which is also the order in which scoped targets are tried.
inline constexpr std::array IdLists{
    IdListField{"flags", "flag", {"flag", "flags"}, true, &GameState::flags},
    IdListField{"equipment", "equipment", {"equipment"}, true, &GameState::equipment},
    IdListField{"unlockedClues", "clue", {"clue", "clues"}, true, &GameState::unlockedClues},
    IdListField{"unlockedEndings", "ending", {"ending", "endings"}, true, &GameState::unlockedEndings},
    IdListField{"executedActions", "executed", {"executed"}, false, &GameState::executedActions},
};

inline constexpr RelationsField Relations{
    .key = "relations",
    .scopedName = "relation",
    .guestIdKey = "guestId",
    .valueKey = "value",
    .member = &GameState::relations,
    .range = {-100, 100},
};

// Every field in declaration order, which is the save file's key order.
enum class FieldKind : std::uint8_t { Number, Text, IdList, Relations };

struct FieldEntry {
    FieldKind kind;
    std::size_t index; // into Numbers or IdLists; 0 for the single text and relations fields
};

inline constexpr std::array Fields{
    FieldEntry{FieldKind::Number, 0}, FieldEntry{FieldKind::Number, 1}, FieldEntry{FieldKind::Text, 0},
    FieldEntry{FieldKind::Number, 2}, FieldEntry{FieldKind::Number, 3}, FieldEntry{FieldKind::Number, 4},
    FieldEntry{FieldKind::IdList, 0}, FieldEntry{FieldKind::IdList, 1}, FieldEntry{FieldKind::IdList, 2},
    FieldEntry{FieldKind::IdList, 3}, FieldEntry{FieldKind::IdList, 4}, FieldEntry{FieldKind::Relations, 0},
};

// Calls visit with each field's NumberField, TextField, IdListField or RelationsField in
// declaration order; stops, returning false, at the first visit that returns false.
template <class Visitor>
constexpr bool VisitFields(Visitor&& visit) {
    for (const FieldEntry& field : Fields) {
        bool going = true;
        switch (field.kind) {
        case FieldKind::Number:
            going = visit(Numbers[field.index]);
            break;
        case FieldKind::Text:
            going = visit(CurrentNodeId);
            break;
        case FieldKind::IdList:
            going = visit(IdLists[field.index]);
            break;
        case FieldKind::Relations:
            going = visit(Relations);
            break;
        }
        if (!going)
            return false;
    }
    return true;
}

// Walks a table in order, handing the visitor each index as a template argument, until a
// visit returns true; true when one did. A visitor that copies its entry into a constexpr
// local (constexpr auto field = Numbers[I];) has the compiler fold the entry's member
// pointer, range and names into its code, as in a hand-written chain of comparisons: a loop
// over the table reads them from memory, and these walks run for every requirement and effect.
template <const auto& Table, class Visitor>
constexpr bool AnyOf(Visitor&& visit) {
    return [&]<std::size_t... I>(std::index_sequence<I...>) {
        return (visit.template operator()<I>() || ...);
    }
    (std::make_index_sequence<std::size(Table)>{});
}

template <const auto& Table, class Visitor>
constexpr void ForEach(Visitor&& visit) {
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        (visit.template operator()<I>(), ...);
    }
    (std::make_index_sequence<std::size(Table)>{});
}

constexpr bool Matches(const TargetNames& names, std::string_view target) {
    return !target.empty() && (names[0] == target || names[1] == target);
}

// A field by its key, for the few places that mean one field (the settlement pays money).
consteval const NumberField& Number(std::string_view key) {
    for (const NumberField& field : Numbers)
        if (field.key == key)
            return field;
    throw "no such number field";
}

consteval const IdListField& IdListNamed(std::string_view key) {
    for (const IdListField& field : IdLists)
        if (field.key == key)
            return field;
    throw "no such id list";
}

namespace Checks {

consteval bool EveryFieldOnce() {
    std::array<int, Numbers.size()> numbers{};
    std::array<int, IdLists.size()> lists{};
    int texts = 0;
    int relations = 0;
    for (const FieldEntry& field : Fields) {
        switch (field.kind) {
        case FieldKind::Number:
            ++numbers.at(field.index);
            break;
        case FieldKind::Text:
            ++texts;
            break;
        case FieldKind::IdList:
            ++lists.at(field.index);
            break;
        case FieldKind::Relations:
            ++relations;
            break;
        }
    }
    for (int count : numbers)
        if (count != 1)
            return false;
    for (int count : lists)
        if (count != 1)
            return false;
    return texts == 1 && relations == 1;
}

template <std::size_t Size>
consteval bool Distinct(const std::array<std::string_view, Size>& names) {
    for (std::size_t i = 0; i < Size; ++i)
        for (std::size_t j = i + 1; j < Size; ++j)
            if (!names[i].empty() && names[i] == names[j])
                return false;
    return true;
}

// A name used twice would make the second field unreachable as a target.
consteval bool TargetNamesDistinct() {
    std::array<std::string_view, 2 * (Numbers.size() + 1 + IdLists.size())> bare{};
    std::size_t at = 0;
    for (const NumberField& field : Numbers)
        for (std::size_t i = 0; i < field.targets.size(); ++i)
            bare[at++] = field.targets[i];
    for (std::size_t i = 0; i < CurrentNodeId.targets.size(); ++i)
        bare[at++] = CurrentNodeId.targets[i];
    for (const IdListField& field : IdLists)
        for (std::size_t i = 0; i < field.bareNames.size(); ++i)
            bare[at++] = field.bareNames[i];
    std::array<std::string_view, IdLists.size() + 1> scoped{Relations.scopedName};
    for (std::size_t i = 0; i < IdLists.size(); ++i)
        scoped[i + 1] = IdLists[i].scopedName;
    return Distinct(bare) && Distinct(scoped);
}

// Two entries for one member would leave another member out of every walk.
consteval bool MembersDistinct() {
    for (std::size_t i = 0; i < Numbers.size(); ++i)
        for (std::size_t j = i + 1; j < Numbers.size(); ++j)
            if (Numbers[i].member == Numbers[j].member)
                return false;
    for (std::size_t i = 0; i < IdLists.size(); ++i)
        for (std::size_t j = i + 1; j < IdLists.size(); ++j)
            if (IdLists[i].member == IdLists[j].member)
                return false;
    return true;
}

static_assert(EveryFieldOnce(), "Fields must name every field of the tables exactly once");
static_assert(TargetNamesDistinct(), "a target name may name one field only");
static_assert(MembersDistinct(), "each member of GameState is described once");

} // namespace Checks

} // namespace Quietwick::Core::GameStateSchema
