#pragma once

#include "Core/IdList.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Quietwick::Core {

// One guest's relation with the player.
struct RelationState {
    std::string guestId;   // stored exactly as passed in
    std::int32_t value{0}; // -100 .. 100 after Normalize

    friend bool operator==(const RelationState&, const RelationState&) = default;
};

// The whole persistent state of one playthrough. Field order is the save file's key order.
// Lists cannot be missing here; a save reader maps absent or null lists to empty ones.
// Identifier lists are IdLists: read like vectors, written through their methods.
struct GameState {
    static constexpr std::int32_t CurrentSchemaVersion = 1;

    std::int32_t schemaVersion{1};
    std::int32_t currentNight{1};
    std::string currentNodeId;
    std::int32_t money{0};
    std::int32_t sanity{100};
    std::int32_t anomaly{0};
    IdList flags;
    IdList equipment;
    IdList unlockedClues;
    IdList unlockedEndings;
    IdList executedActions;
    std::vector<RelationState> relations; // in the order each guest was first set
    // The version of the nights the ids above were written under (see the story migrations);
    // 0 for a save written before the nights had versions, which reads as their first.
    // Kept outside the field tables: it is no story target, and a save of 0 omits it.
    std::int32_t storyVersion{0};

    bool HasFlag(std::string_view flagId) const;
    bool HasEquipment(std::string_view equipmentId) const;
    bool HasClue(std::string_view clueId) const;
    bool HasEnding(std::string_view endingId) const;
    bool HasExecuted(std::string_view actionId) const;

    // 0 for a blank or unknown guest; the first matching entry wins.
    std::int32_t GetRelation(std::string_view guestId) const;
    // Clamps to -100 .. 100; sets the first matching entry or appends one. Blank ids do nothing.
    void SetRelation(std::string_view guestId, std::int32_t value);

    // Brings any state into the invariants (ranges, no blank or repeated ids). Idempotent.
    void Normalize();

    // False (and nothing changes) for a blank value or one already present.
    static bool AddUnique(IdList& values, std::string_view value) { return values.AddUnique(value); }
    // Removes the first equal element; false for a blank value or when none is equal.
    static bool RemoveValue(IdList& values, std::string_view value) { return values.RemoveValue(value); }

    friend bool operator==(const GameState&, const GameState&) = default;
};

} // namespace Quietwick::Core
