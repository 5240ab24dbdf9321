#pragma once

#include "Base/Result.h"
#include "Core/GameState.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Quietwick::Systems {

class ReadNodeStore;

// Where a save standing at a node an update took away goes on.
struct StoryNodeMove {
    std::string newId;    // the node's new id; empty when the node was removed
    std::string resumeAt; // removed: the earlier node a save standing there resumes at; empty:
                          // the start of its night
};

// One story update: the ids of the version before it, and what each became. A retired id
// (none) leaves the save; ids not named stay as they are.
struct StoryMigrationStep {
    std::int32_t version{0}; // the story version this step leads to
    std::map<std::string, StoryNodeMove, std::less<>> nodes;
    // Whole choice keys ("choice:N01_a:help:0"), applied before the node renames, so a key
    // here is written as the old nights made it and its target as the new nights make it.
    std::map<std::string, std::optional<std::string>, std::less<>> choices;
    std::map<std::string, std::optional<std::string>, std::less<>> flags;
    std::map<std::string, std::optional<std::string>, std::less<>> clues;
    std::map<std::string, std::optional<std::string>, std::less<>> equipment;
    std::map<std::string, std::optional<std::string>, std::less<>> endings;
    std::map<std::string, std::optional<std::string>, std::less<>> guests;
};

// The migrations shipped beside the nights (narrative/migrations.json): the nights' story
// version and the steps that lead a save of any earlier version to it.
struct StoryMigrations {
    static constexpr std::int32_t FirstVersion = 1; // the nights before any migration

    std::int32_t storyVersion{FirstVersion};
    std::vector<StoryMigrationStep> steps; // versions 2, 3, ... storyVersion, in order

    // Reads the file; fails with an English message for the author on any fault (bad JSON,
    // an unknown key, steps out of order, a blank id). An empty text is no migration. On
    // failure TryParse leaves migrations empty.
    static Base::Result<StoryMigrations> Parse(std::string_view text);
    static bool TryParse(std::string_view text, StoryMigrations& migrations, std::string& error);

    // The story version a state's ids were written under: a save without one is of the first.
    static std::int32_t VersionOf(const Core::GameState& state) {
        return state.storyVersion < FirstVersion ? FirstVersion : state.storyVersion;
    }
};

// What migrating one state did, for the log and for the player's one line.
struct StoryMigrationReport {
    std::int32_t fromVersion{StoryMigrations::FirstVersion};
    std::int32_t toVersion{StoryMigrations::FirstVersion};
    bool changed{false};              // an id of the state was renamed, retired or moved
    std::string removedNodeId;        // the node the save stood at, which an update removed
    std::vector<std::string> changes; // one English line each, for the log
};

namespace StoryMigrationService {

// Leads the state step by step to the migrations' story version, in place (the caller
// decides when it is written). A state of that version or a later one is left as it is.
// A node renamed into another night (a night split in two) moves currentNight with it,
// by the night marker of the new id.
StoryMigrationReport Migrate(Core::GameState& state, const StoryMigrations& migrations);

// The read lines of this device follow the renames: a node read under an old id is read
// under its new one too. Idempotent, so it may run at every start.
void MigrateReadNodes(ReadNodeStore& readNodes, const StoryMigrations& migrations);

} // namespace StoryMigrationService

} // namespace Quietwick::Systems
