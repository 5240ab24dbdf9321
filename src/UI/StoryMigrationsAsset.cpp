/*
 * Turns a text asset into parsed story migrations, with null as the one answer for an empty asset
 * name, a text that did not load and a text that does not parse.
 */
#include "UI/StoryMigrationsAsset.h"

#include "Engine/Assets/AssetLoader.h"
#include "Engine/Scene/Runtime.h"

namespace Quietwick::UI {

std::shared_ptr<const Systems::StoryMigrations> LoadStoryMigrations(Engine::Runtime& runtime,
                                                                    std::string_view asset) {
    if (asset.empty())
        return nullptr;
    const std::shared_ptr<const Engine::TextAsset> text =
        runtime.Service<Engine::AssetLoader>().LoadText(asset);
    if (text == nullptr)
        return nullptr;
    auto migrations = std::make_shared<Systems::StoryMigrations>();
    std::string error;
    if (!Systems::StoryMigrations::TryParse(text->text, *migrations, error)) {
        runtime.Log().Error("剧情迁移文件无法读取，存档按原样读取：" + error);
        // The partly filled object is dropped here, so a caller never gets half-parsed migrations.
        return nullptr;
    }
    return migrations;
}

} // namespace Quietwick::UI
