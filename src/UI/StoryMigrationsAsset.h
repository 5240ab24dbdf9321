#pragma once

#include "Systems/StoryMigrations.h"

#include <memory>
#include <string_view>

namespace Quietwick::Engine {
class Runtime;
}

namespace Quietwick::UI {

// Where the migrations ship, beside the nights.
inline constexpr std::string_view StoryMigrationsAsset = "narrative/migrations";

// The migrations file of the assets; none (and a logged error) when it does not read, and
// none without a line when there is no such file, so saves load with the ids they carry.
std::shared_ptr<const Systems::StoryMigrations> LoadStoryMigrations(Engine::Runtime& runtime,
                                                                    std::string_view asset);

} // namespace Quietwick::UI
