#include "Core/GameState.h"

#include "Base/Text.h"

#include <algorithm>

namespace Quietwick::Core {

namespace {

std::int32_t Clamp(std::int32_t value, std::int32_t min, std::int32_t max) {
    return std::clamp(value, min, max);
}

} // namespace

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
    if (Text::IsBlank(guestId))
        return 0;
    for (const auto& relation : relations) {
        if (relation.guestId == guestId)
            return relation.value;
    }
    return 0;
}

void GameState::SetRelation(std::string_view guestId, std::int32_t value) {
    if (Text::IsBlank(guestId))
        return;
    value = Clamp(value, -100, 100);
    for (auto& relation : relations) {
        if (relation.guestId == guestId) {
            relation.value = value;
            return;
        }
    }
    relations.push_back(RelationState{std::string(guestId), value});
}

void GameState::Normalize() {
    schemaVersion = std::max(schemaVersion, 1);
    currentNight = std::max(currentNight, 1);
    money = Clamp(money, 0, 9999);
    sanity = Clamp(sanity, 0, 100);
    anomaly = Clamp(anomaly, 0, 100);
    flags.RemoveEmptyAndDuplicates();
    equipment.RemoveEmptyAndDuplicates();
    unlockedClues.RemoveEmptyAndDuplicates();
    unlockedEndings.RemoveEmptyAndDuplicates();
    executedActions.RemoveEmptyAndDuplicates();
    std::erase_if(relations, [](const RelationState& relation) { return Text::IsBlank(relation.guestId); });
    for (auto& relation : relations)
        relation.value = Clamp(relation.value, -100, 100);
}

} // namespace Quietwick::Core
