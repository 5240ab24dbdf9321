#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The ids the game itself writes into the state's lists, spelled here once for everyone who
// writes or looks for them.
namespace Quietwick::Core::GameStateMarkers {

// Flags.
inline constexpr const char* GameCompleteFlag = "game_complete";          // an ending was reached
inline constexpr const char* ChapterReplayFlag = "chapter_replay_active"; // a finished night is replayed
std::string NightCompleteFlag(std::int32_t night);                        // "night{0}_complete"

// One-time action keys in executedActions, and their parts for readers that take them apart.
inline constexpr std::string_view NodeKeyPrefix = "node:";
inline constexpr std::string_view ChoiceKeyPrefix = "choice:";
inline constexpr char ChoiceKeySeparator = ':'; // between node id, choice id and position
std::string NodeKey(std::string_view nodeId);   // "node:" + id: the node's effects were applied
// "choice:{0}:{1}:{2}": node id, choice id, position in the node's choice list from 0.
std::string ChoiceKey(std::string_view nodeId, std::string_view choiceId, std::size_t position);
// The same into a caller's buffer, so that a story step can reuse one string.
void WriteNodeKey(std::string& key, std::string_view nodeId);
void WriteChoiceKey(std::string& key, std::string_view nodeId, std::string_view choiceId,
                    std::size_t position);
std::string SettlementKey(std::int32_t night); // "settlement:night:{0}": the night was paid

// "N{0:00}_": contained in every node id of that night, and so in its node and choice keys.
std::string NightMarker(std::int32_t night);

} // namespace Quietwick::Core::GameStateMarkers
