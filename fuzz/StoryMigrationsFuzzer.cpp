// libFuzzer target for the story migrations reader: any bytes must read without crashing,
// and migrations that read must lead a state to their version in one go, twice the same.
#include "Systems/StoryMigrations.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace Quietwick;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    Systems::StoryMigrations migrations;
    std::string error;
    if (!Systems::StoryMigrations::TryParse(text, migrations, error))
        return 0;
    Core::GameState state;
    state.currentNight = 2;
    state.currentNodeId = "N02_back";
    state.flags = {"met_girl"};
    state.unlockedClues = {"one_way_footprints"};
    state.executedActions = {"node:N02_back", "choice:N01_guest:help:0"};
    state.relations = {{"raincoat", 10}};
    const auto report = Systems::StoryMigrationService::Migrate(state, migrations);
    if (report.toVersion < migrations.storyVersion)
        std::abort();
    const Core::GameState migrated = state;
    if (Systems::StoryMigrationService::Migrate(state, migrations).changed || !(state == migrated))
        std::abort();
    return 0;
}
