/*
 * Answers whether an id belongs to one of three fixed tables (clues, endings and core guests) and
 * hands out the tables themselves to callers that want to walk them. The tables are compile-time
 * constants over string literals, so the spans stay valid for the whole run and nothing has to be
 * set up first.
 */
#include "ArchiveIds.h"

#include <algorithm>
#include <array>

namespace Quietwick::Tools::ArchiveIds {

namespace {

// The size is written by hand and must change with the list: too small does not compile, and too
// large leaves empty views at the end, which would make IsClue accept an empty id.
constexpr std::array<std::string_view, 38> ClueIds{
    "bus_accident_broadcast",
    "bus_stop_scratch",
    "clerk_number_017",
    "conductor_punch",
    "courier_was_conductor",
    "disconnected_number",
    "dispatch_017",
    "dry_raincoat",
    "future_delivery",
    "handwritten_route",
    "inherited_clerk_identity",
    "last_guest_is_clerk",
    "locked_door_memory",
    "locker_017_label",
    "locker_manifest",
    "lost_bus_ticket",
    "manager_burn_order",
    "manager_denial",
    "manager_number_origin",
    "manager_repeated_script",
    "manager_voiceprint",
    "memory_time_mismatch",
    "missing_clerk_shen",
    "missing_reflection",
    "old_receipt",
    "old_shift_roster",
    "one_way_footprints",
    "overlapping_customer_video",
    "parcel_tracking_017",
    "passenger_manifest_fragment",
    "player_shen_badge",
    "proof_of_shen_qing",
    "punched_route_map",
    "school_name_badge",
    "second_bus",
    "seventh_coffee_warning",
    "seventh_receipt",
    "shen_qing_badge",
};

constexpr std::array<std::string_view, 4> EndingIds{
    "good_morning_witness",
    "bad_next_clerk",
    "unknown_off_map",
    "hidden_true_last_guest",
};

constexpr std::array<std::string_view, 3> CoreGuestIds{"raincoat", "repeat", "courier"};

template <std::size_t N>
bool Contains(const std::array<std::string_view, N>& ids, std::string_view id) {
    // A linear, case-sensitive match on the whole id: "raincoat" is found among the core guests,
    // "Raincoat" is not.
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

} // namespace

std::span<const std::string_view> Clues() {
    return ClueIds;
}
std::span<const std::string_view> Endings() {
    return EndingIds;
}
std::span<const std::string_view> CoreGuests() {
    return CoreGuestIds;
}

bool IsClue(std::string_view id) {
    return Contains(ClueIds, id);
}
bool IsEnding(std::string_view id) {
    return Contains(EndingIds, id);
}
bool IsCoreGuest(std::string_view id) {
    return Contains(CoreGuestIds, id);
}

} // namespace Quietwick::Tools::ArchiveIds
