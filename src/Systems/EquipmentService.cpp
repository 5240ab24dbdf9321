/*
 * Holds the equipment catalogue, draws the upgrade offers and adds pieces to the player's state.
 * GetUpgradeCandidates filters out owned pieces, shuffles the rest with a generator seeded by
 * OfferSeed and cuts the list to the requested count. Acquire checks the id against the same
 * catalogue before it changes the state.
 */
#include "Systems/EquipmentService.h"

#include "Base/ArgumentError.h"
#include "Systems/SubtractiveRandom.h"

#include <algorithm>
#include <array>

namespace Quietwick::Systems {

namespace {

const std::array<EquipmentDefinition, 8>& Definitions() {
    static const std::array<EquipmentDefinition, 8> definitions{{
        {"camera", "监控摄像头", "事件后显示录像补充，揭示影子与时间矛盾。"},
        {"new_light", "新灯管", "降低精神消耗，并在黑暗节点看清货架。"},
        {"doorbell", "门铃", "特殊顾客出现前给出声音提示。"},
        {"radio", "收音机", "接收天气、寻人启事与异常广播。"},
        {"locker", "储物柜", "允许跨夜保留一件顾客遗留物。"},
        {"hot_food", "热食柜", "提高普通顾客带来的营业额。"},
        {"mirror", "镜子", "解锁倒影与动作异常的观察选项。"},
        {"backup_phone", "备用电话", "在关键节点联系店长、报警或拨打陌生号码。"},
    }};
    return definitions;
}

} // namespace

std::span<const EquipmentDefinition> EquipmentService::GetAll() {
    return Definitions();
}

std::int32_t EquipmentService::OfferSeed(const Core::GameState& state) {
    // 32-bit signed arithmetic that wraps on overflow, computed unsigned to stay defined.
    const auto night = static_cast<std::uint32_t>(state.currentNight);
    const auto money = static_cast<std::uint32_t>(state.money);
    const auto anomaly = static_cast<std::uint32_t>(state.anomaly);
    // Night 2 with money 100 and anomaly 3 gives 15838 + 3100 + 51 = 18989.
    return static_cast<std::int32_t>(night * 7919u + money * 31u + anomaly * 17u);
}

std::vector<EquipmentDefinition> EquipmentService::GetUpgradeCandidates(const Core::GameState* state,
                                                                        std::int32_t count) {
    if (state == nullptr)
        throw Base::ArgumentMissingError("state");
    // The pool is filled in catalogue order, so reordering the definitions changes which pieces a
    // given seed offers.
    std::vector<EquipmentDefinition> pool;
    for (const auto& definition : Definitions()) {
        if (!state->HasEquipment(definition.Id()))
            pool.push_back(definition);
    }
    SubtractiveRandom random(OfferSeed(*state));
    // A Fisher-Yates shuffle from the end: each step swaps position i with a drawn position j,
    // which must lie in 0 to i. Eight unowned pieces take seven draws.
    for (auto i = static_cast<std::int32_t>(pool.size()) - 1; i > 0; --i) {
        const std::int32_t j = random.Next(i + 1);
        std::swap(pool[static_cast<std::size_t>(i)], pool[static_cast<std::size_t>(j)]);
    }
    // A negative count becomes 0 before the unsigned conversion, where it would otherwise turn
    // into a huge number. Since the cut follows the full shuffle, a smaller count returns the
    // first pieces of a larger offer for the same state.
    const auto keep = static_cast<std::size_t>(std::max(count, 0));
    if (keep < pool.size())
        pool.erase(pool.begin() + static_cast<std::ptrdiff_t>(keep), pool.end());
    return pool;
}

Base::Result<void> EquipmentService::Acquire(Core::GameState* state, std::string_view equipmentId) {
    if (state == nullptr)
        return Base::Error{"游戏状态不能为空。"};
    const auto& definitions = Definitions();
    auto found =
        std::find_if(definitions.begin(), definitions.end(),
                     [&](const EquipmentDefinition& definition) { return definition.Id() == equipmentId; });
    if (found == definitions.end())
        return Base::Error{"未知设备：" + std::string(equipmentId)};
    // AddUnique both tests for the piece and adds it; a false result means that it was already
    // owned.
    if (!Core::GameState::AddUnique(state->equipment, found->Id()))
        return Base::Error{"设备已经拥有：" + found->Name()};
    return {};
}

bool EquipmentService::TryAcquire(Core::GameState* state, std::string_view equipmentId, std::string& error) {
    error.clear();
    return Base::TryUnpack(Acquire(state, equipmentId), error);
}

} // namespace Quietwick::Systems
