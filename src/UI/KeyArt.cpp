#include "UI/KeyArt.h"

#include "Engine/Assets/AssetLoader.h"
#include "Engine/Scene/Runtime.h"
#include "Engine/Widgets/Image.h"
#include "Engine/Widgets/PictureLayer.h"
#include "Systems/SceneCatalog.h"
#include "UI/SceneStage.h"
#include "UI/Theme.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace Quietwick::UI {

namespace {

// A column of ink whose alpha follows the rows: clear above `from`, `alpha` below `to` (or,
// with `from` below `to`, the other way up).
std::optional<Engine::Picture> Shade(float from, float to, std::uint8_t alpha, const char* name) {
    constexpr int Rows = 96;
    auto pixels = std::make_shared<Engine::ImageRgba8>(1, Rows);
    for (int y = 0; y < Rows; ++y) {
        const float t = std::clamp((static_cast<float>(y) / (Rows - 1) - from) / (to - from), 0.0f, 1.0f);
        std::uint8_t* p = &pixels->pixels[static_cast<std::size_t>(y) * 4];
        p[0] = 5;
        p[1] = 8;
        p[2] = 13;
        p[3] = static_cast<std::uint8_t>(std::lround(alpha * t * t * (3 - 2 * t)));
    }
    return Engine::Picture{name, 1, Rows, std::move(pixels)};
}

} // namespace

Engine::GameObject& BuildKeyArt(Engine::GameObject& canvas) {
    Engine::GameObject& art = canvas.CreateChild("KeyArt");
    Theme::Fill(art);
    auto& layer = art.AddComponent<Engine::PictureLayer>();
    layer.SetFit(Engine::PictureLayer::Fit::Cover);
    layer.SetFocus(SceneStage::PictureFocus);
    Engine::Runtime& runtime = canvas.Engine();
    std::optional<Engine::Picture> picture = runtime.Assets().LoadPicture(
        std::string(Systems::SceneCatalog::Folder) + "/" + std::string(KeyArtId));
    if (picture) {
        runtime.Assets().Release(*picture); // held by the layer for as long as the menu shows
    } else {
        runtime.Log().Warning("未找到标题画面：" + std::string(Systems::SceneCatalog::Folder) + "/" +
                              std::string(KeyArtId));
    }
    layer.SetPicture(std::move(picture));
    // The buttons stand on the lower half: it darkens from its top down.
    Engine::GameObject& lower = art.CreateChild("LowerShade");
    Theme::Fill(lower);
    Engine::Image& shade = lower.AddComponent<Engine::Image>();
    shade.SetPicture(Shade(0.38f, 0.62f, 215, "key-art-lower"));
    shade.SetBlocksTaps(false);
    // The title's band keeps a little dark of its own, whatever the picture holds there.
    Engine::GameObject& upper = art.CreateChild("UpperShade");
    Theme::Fill(upper);
    Engine::Image& top = upper.AddComponent<Engine::Image>();
    top.SetPicture(Shade(0.32f, 0.0f, 150, "key-art-upper"));
    top.SetBlocksTaps(false);
    return art;
}

} // namespace Quietwick::UI
