/*
 * Checks the equipment catalogue, the upgrade offer drawn from it and the acquiring of a piece.
 * The offer depends on the state alone, through a seed, so a given state can be tested against
 * fixed ids. Acquiring changes the state's equipment, which in turn narrows later offers.
 */
#include "Base/ArgumentError.h"
#include "Systems/EquipmentService.h"

#include <gtest/gtest.h>

namespace Quietwick::Systems {
namespace {

using Core::GameState;

// Reduces an offer to its ids, in the offer's order, so that it can be compared with a plain list.
std::vector<std::string> Ids(const std::vector<EquipmentDefinition>& offer) {
    std::vector<std::string> ids;
    for (const auto& definition : offer)
        ids.push_back(definition.Id());
    return ids;
}

TEST(EquipmentServiceTests, CatalogueInOrder) {
    auto all = EquipmentService::GetAll();
    ASSERT_EQ(all.size(), 8u);
    const char* ids[] = {"camera", "new_light", "doorbell", "radio",
                         "locker", "hot_food",  "mirror",   "backup_phone"};
    for (std::size_t i = 0; i < all.size(); ++i)
        EXPECT_EQ(all[i].Id(), ids[i]);
    EXPECT_EQ(all[0].Name(), "监控摄像头");
    EXPECT_EQ(all[0].Description(), "事件后显示录像补充，揭示影子与时间矛盾。");
    EXPECT_EQ(all[7].Name(), "备用电话");
    EXPECT_EQ(all[7].Description(), "在关键节点联系店长、报警或拨打陌生号码。");
    EXPECT_EQ(EquipmentService::GetAll().data(), all.data()); // built once, shared
}

// Pins the seed and the offer for a default state with 50 money. A change to the seed or to the
// drawing shows up here, and would also change what players are offered from an existing state.
TEST(EquipmentServiceTests, OfferMatchesTheCheckValue) {
    GameState state;
    state.money = 50;
    EXPECT_EQ(EquipmentService::OfferSeed(state), 9469);
    EXPECT_EQ(Ids(EquipmentService::GetUpgradeCandidates(&state, 3)),
              (std::vector<std::string>{"camera", "hot_food", "backup_phone"}));
    // The same state gives the same offer on every call.
    EXPECT_EQ(Ids(EquipmentService::GetUpgradeCandidates(&state, 3)),
              (std::vector<std::string>{"camera", "hot_food", "backup_phone"}));
}

TEST(EquipmentServiceTests, OfferComesOnlyFromUnownedCataloguePieces) {
    GameState state;
    state.currentNight = 3;
    state.money = 400;
    state.anomaly = 30;
    // Six of these seven are catalogue pieces; the unknown id takes nothing away. That leaves 8 -
    // 6 = 2 to offer, fewer than the 3 asked for.
    state.equipment = {"camera", "new_light", "doorbell", "radio", "locker", "mirror", "unknown_thing"};
    auto offer = Ids(EquipmentService::GetUpgradeCandidates(&state, 3));
    // Sorted because this test is about which pieces are offered, not their order.
    std::sort(offer.begin(), offer.end());
    EXPECT_EQ(offer, (std::vector<std::string>{"backup_phone", "hot_food"}));

    // Asking for more than is left gives what is left, and a count of zero or below gives an empty
    // offer.
    EXPECT_EQ(EquipmentService::GetUpgradeCandidates(&state, 8).size(), 2u);
    EXPECT_TRUE(EquipmentService::GetUpgradeCandidates(&state, 0).empty());
    EXPECT_TRUE(EquipmentService::GetUpgradeCandidates(&state, -1).empty());
    state.equipment = {"camera", "new_light", "doorbell", "radio",
                       "locker", "hot_food",  "mirror",   "backup_phone"};
    EXPECT_TRUE(EquipmentService::GetUpgradeCandidates(&state, 3).empty());

    // Night, money and anomaly wrap in 32 bits rather than overflowing.
    state.currentNight = 2147483647;
    // With nothing owned, three pieces can be offered again, so the size shows that the draw still
    // works at the largest 32-bit night.
    state.equipment.Clear();
    EXPECT_EQ(EquipmentService::GetUpgradeCandidates(&state, 3).size(), 3u);
    // A null state throws here, whereas TryAcquire reports it as an ordinary refusal with a
    // message.
    EXPECT_THROW(EquipmentService::GetUpgradeCandidates(nullptr, 3), Base::ArgumentMissingError);
}

TEST(EquipmentServiceTests, TryAcquireAddsKnownUnownedPiecesOnly) {
    GameState state;
    std::string error = "stale";
    // Ids are case-sensitive, so "Camera" is unknown although "camera" exists. The message
    // replaces whatever the string held, and a later success empties it.
    EXPECT_FALSE(EquipmentService::TryAcquire(&state, "Camera", error));
    EXPECT_EQ(error, "未知设备：Camera");
    EXPECT_TRUE(EquipmentService::TryAcquire(&state, "camera", error));
    EXPECT_EQ(error, "");
    EXPECT_EQ(state.equipment, std::vector<std::string>{"camera"});
    // Acquiring a piece twice is refused and adds no second entry.
    EXPECT_FALSE(EquipmentService::TryAcquire(&state, "camera", error));
    EXPECT_EQ(error, "设备已经拥有：监控摄像头");
    EXPECT_EQ(state.equipment.size(), 1u);
    EXPECT_FALSE(EquipmentService::TryAcquire(nullptr, "camera", error));
    EXPECT_EQ(error, "游戏状态不能为空。");
}

} // namespace
} // namespace Quietwick::Systems
