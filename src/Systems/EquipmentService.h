#pragma once

#include "Base/Result.h"
#include "Core/GameState.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Quietwick::Systems {

class EquipmentDefinition {
public:
    EquipmentDefinition(std::string id, std::string name, std::string description)
        : _id(std::move(id)), _name(std::move(name)), _description(std::move(description)) {}

    const std::string& Id() const { return _id; }
    const std::string& Name() const { return _name; }               // shown on the upgrade button
    const std::string& Description() const { return _description; } // shown below the name

    friend bool operator==(const EquipmentDefinition&, const EquipmentDefinition&) = default;

private:
    std::string _id;
    std::string _name;
    std::string _description;
};

class EquipmentService {
public:
    // The eight pieces in catalogue order, built on first use and never changed.
    static std::span<const EquipmentDefinition> GetAll();

    // At most count unowned catalogue pieces, shuffled by a generator seeded from the
    // night, money and anomaly: the same state always gets the same offer. A count of
    // 0 or less offers nothing. nullptr throws Base::ArgumentMissingError ("state").
    static std::vector<EquipmentDefinition> GetUpgradeCandidates(const Core::GameState* state,
                                                                 std::int32_t count);

    // Adds a catalogue piece to state->equipment. Fails with "游戏状态不能为空。",
    // "未知设备：" + id or "设备已经拥有：" + name, leaving the state unchanged.
    static Base::Result<void> Acquire(Core::GameState* state, std::string_view equipmentId);
    static bool TryAcquire(Core::GameState* state, std::string_view equipmentId, std::string& error);

    static std::int32_t OfferSeed(const Core::GameState& state);
};

} // namespace Quietwick::Systems
