#include "Core/GameState.h"

#include "Core/Text.h"

#include <algorithm>
#include <unordered_set>

namespace Quietwick::Core {

namespace {

std::int32_t Clamp(std::int32_t value, std::int32_t min, std::int32_t max) {
    return std::clamp(value, min, max);
}

} // namespace

bool GameState::HasFlag(std::string_view flagId) const {
    return Contains(flags, flagId);
}
bool GameState::HasEquipment(std::string_view equipmentId) const {
    return Contains(equipment, equipmentId);
}
bool GameState::HasClue(std::string_view clueId) const {
    return Contains(unlockedClues, clueId);
}
bool GameState::HasEnding(std::string_view endingId) const {
    return Contains(unlockedEndings, endingId);
}
bool GameState::HasExecuted(std::string_view actionId) const {
    return Contains(executedActions, actionId);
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
    RemoveEmptyAndDuplicates(flags);
    RemoveEmptyAndDuplicates(equipment);
    RemoveEmptyAndDuplicates(unlockedClues);
    RemoveEmptyAndDuplicates(unlockedEndings);
    RemoveEmptyAndDuplicates(executedActions);
    std::erase_if(relations, [](const RelationState& relation) { return Text::IsBlank(relation.guestId); });
    for (auto& relation : relations)
        relation.value = Clamp(relation.value, -100, 100);
}

bool GameState::AddUnique(std::vector<std::string>& values, std::string_view value) {
    if (Text::IsBlank(value) || Contains(values, value))
        return false;
    values.emplace_back(value);
    return true;
}

bool GameState::RemoveValue(std::vector<std::string>& values, std::string_view value) {
    if (Text::IsBlank(value))
        return false;
    auto found = std::find(values.begin(), values.end(), value);
    if (found == values.end())
        return false;
    values.erase(found);
    return true;
}

bool GameState::Contains(const std::vector<std::string>& values, std::string_view value) {
    if (values.empty() || Text::IsBlank(value))
        return false;
    return std::find(values.begin(), values.end(), value) != values.end();
}

void GameState::RemoveEmptyAndDuplicates(std::vector<std::string>& values) {
    // Normalize runs before every effect, so the common case (already clean, short
    // list) is checked without allocating; only a list that needs work is rebuilt.
    bool clean = true;
    constexpr std::size_t QuadraticLimit = 48;
    if (values.size() <= QuadraticLimit) {
        for (std::size_t i = 0; i < values.size() && clean; ++i) {
            if (Text::IsBlank(values[i])) {
                clean = false;
                break;
            }
            for (std::size_t j = i + 1; j < values.size(); ++j) {
                if (values[i] == values[j]) {
                    clean = false;
                    break;
                }
            }
        }
        if (clean)
            return;
    }

    std::unordered_set<std::string_view> seen;
    seen.reserve(values.size());
    std::vector<bool> keep(values.size(), false);
    bool changed = false;
    for (std::size_t i = values.size(); i-- > 0;) {
        if (Text::IsBlank(values[i]) || !seen.insert(values[i]).second) {
            changed = true;
            continue;
        }
        keep[i] = true;
    }
    if (!changed)
        return;
    std::vector<std::string> kept;
    kept.reserve(seen.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (keep[i])
            kept.push_back(std::move(values[i]));
    }
    values = std::move(kept);
}

} // namespace Quietwick::Core
