/*
 * Checks that a node's type and audio are matched as whole words without regard to case, so
 * "ENDING" marks an ending while "end" and "endings" do not.
 */
#include "Narrative/NarrativeData.h"

#include <gtest/gtest.h>

using namespace Quietwick::Narrative;

TEST(NarrativeData, KindsCompareIgnoringCase) {
    const std::pair<const char*, bool> types[] = {{"ending", true}, {"Ending", true},   {"ENDING", true},
                                                  {"end", false},   {"endings", false}, {"text", false}};
    for (const auto& [type, ending] : types) {
        // A new node per row leaves its other fields at their defaults.
        EventNode node;
        node.type = type;
        EXPECT_EQ(node.IsEnding(), ending) << type;
    }
    const std::pair<const char*, bool> audios[] = {
        {"doorbell", true}, {"DoorBell", true}, {"door_bell", false}};
    for (const auto& [audio, bell] : audios) {
        EventNode node;
        node.audio = audio;
        EXPECT_EQ(node.HasDoorbell(), bell) << audio;
    }
}
