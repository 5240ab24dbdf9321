/*
 * Composes flags and one-time keys from fixed words, ids and numbers. The Write functions replace
 * the content of the caller's string, and NodeKey and ChoiceKey call them on a new one, so both
 * ways spell a key alike.
 */
#include "Core/GameStateMarkers.h"

#include "Base/Text.h"

namespace Quietwick::Core::GameStateMarkers {

std::string NightCompleteFlag(std::int32_t night) {
    return "night" + std::to_string(night) + "_complete";
}

void WriteNodeKey(std::string& key, std::string_view nodeId) {
    key.assign(NodeKeyPrefix).append(nodeId);
}

void WriteChoiceKey(std::string& key, std::string_view nodeId, std::string_view choiceId,
                    std::size_t position) {
    // assign overwrites key before the ids are read, so neither id may be a view into key.
    key.assign(ChoiceKeyPrefix)
        .append(nodeId)
        .append(1, ChoiceKeySeparator)
        .append(choiceId)
        .append(1, ChoiceKeySeparator)
        .append(std::to_string(position));
}

std::string NodeKey(std::string_view nodeId) {
    std::string key;
    WriteNodeKey(key, nodeId);
    return key;
}

std::string ChoiceKey(std::string_view nodeId, std::string_view choiceId, std::size_t position) {
    std::string key;
    WriteChoiceKey(key, nodeId, choiceId, position);
    return key;
}

std::string SettlementKey(std::int32_t night) {
    return "settlement:night:" + std::to_string(night);
}

std::string NightMarker(std::int32_t night) {
    // The closing underscore keeps night 10 ("N10_") from matching inside "N100_".
    return "N" + Base::Text::FormatTwoDigits(night) + "_";
}

} // namespace Quietwick::Core::GameStateMarkers
