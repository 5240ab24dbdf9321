#include "UI/Menu/KeyArt.h"

#include "Engine/Assets/AssetLoader.h"
#include "Engine/Scene/Runtime.h"
#include "Engine/Widgets/PictureLayer.h"
#include "Systems/SceneCatalog.h"
#include "UI/SceneStage.h"
#include "UI/Theme.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace Quietwick::UI {

namespace {

// The key art with the dark laid into it once, so that the menu draws one opaque picture:
// clear down to `lowerFrom` of the height and `lowerAlpha` of ink from `lowerTo` on, and a
// little ink over the top band for the title.
Engine::Picture Shaded(const Engine::Picture& art) {
    constexpr float UpperTo = 0.32f, UpperAlpha = 150.0f;
    constexpr float LowerFrom = 0.38f, LowerTo = 0.62f, LowerAlpha = 215.0f;
    constexpr std::uint8_t Ink[3] = {5, 8, 13};
    auto smooth = [](float t) {
        t = std::clamp(t, 0.0f, 1.0f);
        return t * t * (3 - 2 * t);
    };
    auto pixels = std::make_shared<Engine::ImageRgba8>(*art.pixels);
    for (int y = 0; y < pixels->height; ++y) {
        const float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(pixels->height);
        const float upper = UpperAlpha * smooth((UpperTo - v) / UpperTo) / 255.0f;
        const float lower = LowerAlpha * smooth((v - LowerFrom) / (LowerTo - LowerFrom)) / 255.0f;
        const float a = 1.0f - (1.0f - upper) * (1.0f - lower);
        const auto keep = static_cast<unsigned>(std::lround((1.0f - a) * 256.0f));
        std::uint8_t* p = &pixels->pixels[static_cast<std::size_t>(y) * pixels->width * 4];
        for (int x = 0; x < pixels->width; ++x, p += 4) {
            for (int c = 0; c < 3; ++c)
                p[c] = static_cast<std::uint8_t>((p[c] * keep + Ink[c] * (256 - keep)) >> 8);
        }
    }
    return Engine::Picture{art.name + "#shaded", art.width, art.height, std::move(pixels)};
}

// Loads the picture a few frames after the menu first shows, so that the buttons answer
// first: decoding and resampling a full-screen picture is the slowest step of the menu on a
// slow phone.
class KeyArtLoader : public Engine::ComponentOf<KeyArtLoader> {
public:
    Engine::Ref<Engine::PictureLayer> layer;
    static constexpr int WaitFrames = 2;

protected:
    void Update() override {
        if (++_frames < WaitFrames || !layer) {
            return;
        }
        Engine::Runtime& runtime = Engine();
        const std::string path = std::string(Systems::SceneCatalog::Folder) + "/" + std::string(KeyArtId);
        if (std::optional<Engine::Picture> picture =
                runtime.Service<Engine::AssetLoader>().LoadPicture(path)) {
            runtime.Service<Engine::AssetLoader>().Release(
                *picture); // held by the layer for as long as the menu shows
            layer->SetPicture(Shaded(*picture));
        } else {
            runtime.Log().Warning("未找到标题画面：" + path);
        }
        SetEnabled(false);
    }
    std::unique_ptr<Engine::Component> Clone() const override { return nullptr; }

private:
    int _frames{0};
};

} // namespace

Engine::GameObject& BuildKeyArt(Engine::GameObject& canvas) {
    Engine::GameObject& art = canvas.CreateChild("KeyArt");
    Theme::Fill(art);
    auto& layer = art.AddComponent<Engine::PictureLayer>();
    layer.SetFit(Engine::PictureLayer::Fit::Cover);
    layer.SetFocus(SceneStage::PictureFocus);
    art.AddComponent<KeyArtLoader>().layer = layer;
    return art;
}

} // namespace Quietwick::UI
