/*
 * Answers lookups on a playthrough's id lists and relations, and brings a state back within its
 * limits. The id lookups go straight to the lists, while relations are a plain vector searched
 * from the front. SetRelation and Normalize take their ranges from the GameStateSchema tables, so
 * a limit changed there reaches both.
 */
#include "Core/GameState.h"

#include "Base/Text.h"
#include "Core/GameStateSchema.h"

#include <algorithm>

namespace Quietwick::Core {

bool GameState::HasFlag(std::string_view flagId) const {
    return flags.Contains(flagId);
}
bool GameState::HasEquipment(std::string_view equipmentId) const {
    return equipment.Contains(equipmentId);
}
bool GameState::HasClue(std::string_view clueId) const {
    return unlockedClues.Contains(clueId);
}
bool GameState::HasEnding(std::string_view endingId) const {
    return unlockedEndings.Contains(endingId);
}
bool GameState::HasExecuted(std::string_view actionId) const {
    return executedActions.Contains(actionId);
}

std::int32_t GameState::GetRelation(std::string_view guestId) const {
    if (Base::Text::IsBlank(guestId))
        return 0;
    for (const auto& relation : relations) {
        if (relation.guestId == guestId)
            return relation.value;
    }
    return 0;
}

void GameState::SetRelation(std::string_view guestId, std::int32_t value) {
    if (Base::Text::IsBlank(guestId))
        return;
    // Clamped before the search, so an updated and an appended entry keep the same limit: 250 is
    // stored as 100.
    value = GameStateSchema::Relations.range.Clamp(value);
    for (auto& relation : relations) {
        if (relation.guestId == guestId) {
            relation.value = value;
            return;
        }
    }
    relations.push_back(RelationState{std::string(guestId), value});
}

void GameState::Normalize() {
    GameStateSchema::ForEach<GameStateSchema::Numbers>([this]<std::size_t I>() {
        constexpr auto field = GameStateSchema::Numbers[I];
        // A currentNight of 0 becomes 1 and a money of 12000 becomes 9999.
        this->*field.member = field.range.Clamp(this->*field.member);
    });
    GameStateSchema::ForEach<GameStateSchema::IdLists>([this]<std::size_t I>() {
        constexpr auto field = GameStateSchema::IdLists[I];
        (this->*field.member).RemoveEmptyAndDuplicates();
    });
    // GetRelation and SetRelation refuse blank ids, so neither could reach such an entry.
    std::erase_if(relations,
                  [](const RelationState& relation) { return Base::Text::IsBlank(relation.guestId); });
    for (auto& relation : relations)
        relation.value = GameStateSchema::Relations.range.Clamp(relation.value);
    // No table lists this field, so the walks above miss it.
    storyVersion = std::max(storyVersion, 0);
}

} // namespace Quietwick::Core
