#pragma once

#include "Engine/Graphics/Picture.h"
#include "Engine/Scene/Component.h"
#include "Engine/Scene/GameObject.h"
#include "Engine/Scene/Ref.h"
#include "Engine/Widgets/Image.h"
#include "Engine/Widgets/Label.h"
#include "Engine/Widgets/PictureLayer.h"
#include "Systems/StagingMap.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace Quietwick::UI {

// What moves over the scene: rain, a stuttering tube, a headlight sweep, the lights dying
// and the dimming of a shaken mind. Drawn by the engine's renderer over the picture and the
// figure, under the dialogue; animated at AnimationRate frames a second, and only over the
// band it moves in, so the rest of the screen is not redrawn. Still, it changes nothing.
class AtmosphereLayer : public Engine::ComponentOf<AtmosphereLayer, Engine::Widget> {
public:
    static constexpr double AnimationRate = 15.0;

    Systems::Atmosphere atmosphere;
    bool still{false};       // 减少动效: rain stands, nothing flickers or sweeps
    double time{0.0};        // seconds since the line opened
    std::uint8_t dimming{0}; // alpha of the dark laid over everything, from 精神
    float bandTop{0.0f};     // reference pixels of the canvas: where rain and light move
    float bandBottom{0.0f};

    // Whether anything on it changes with time now.
    bool Animates() const;
    // The dark a dying light leaves, 0 to DeadAlpha, at `time`.
    std::uint8_t DeathAlpha() const;
    bool FlickerOff() const; // the tube is out in this frame
    static constexpr std::uint8_t DeadAlpha = 150;

    void Draw(Engine::Painter& painter, const Engine::PixelRect& rect) const override;
    void Describe(Engine::DrawDigest& digest, const Engine::PixelRect& rect, Engine::PixelRect& bounds,
                  float scale) const override;
};

// The picture layers of the game screen: the scene behind the line (full bleed, cropped by
// a third of the excess above), a cross-fade when the scene changes, the figure standing on
// the dialogue box tinted by the scene's light, the atmosphere, and the night's title card.
// Pictures are decoded once and kept for the few scenes last shown; the rest are let go.
class SceneStage : public Engine::Component {
public:
    Engine::Ref<Engine::PictureLayer> back;  // the scene faded from
    Engine::Ref<Engine::PictureLayer> front; // the scene faded to
    Engine::Ref<Engine::PictureLayer> figure;
    Engine::Ref<AtmosphereLayer> atmosphere;
    Engine::Ref<Engine::GameObject> titleCard;
    Engine::Ref<Engine::Label> titleNight;
    Engine::Ref<Engine::Label> titleText;
    Engine::Ref<Engine::Image> titleShade;

    static constexpr double FadeSeconds = 0.6;
    static constexpr double TitleSeconds = 3.2;     // the title card's whole showing
    static constexpr double TitleFadeSeconds = 0.5; // in and out
    static constexpr std::size_t KeptPictures = 3;  // decoded scenes kept for going back
    static constexpr float PictureFocus = 1.0f / 3.0f;
    static constexpr double RetrySeconds = 0.5;

    // Shows a line's staging; the figure is the node's portrait (or its pose), none for a
    // line without one. `sanity` dims the screen as it falls.
    void Show(const Systems::Staging& staging, std::optional<Engine::Picture> portrait, std::int32_t sanity);
    // The night's title card over its first scene, for TitleSeconds or until tapped.
    void ShowTitleCard(std::int32_t night, std::string_view title);
    void DismissTitleCard();
    bool TitleCardShowing() const;

    // The scene on screen now ("black" for intended darkness): the ambience follows it.
    std::string_view CurrentScene() const { return _scene; }
    // Told the new scene id whenever the scene changes (the first line's scene included):
    // the seam the ambience hooks into.
    std::function<void(std::string_view)> sceneChanged;
    // The decoded scene picture for an id, from the kept ones or loaded; none for black or
    // a picture that is missing.
    std::optional<Engine::Picture> ScenePicture(std::string_view id);

    // The multiply colour a figure takes in a scene's light.
    static Engine::Color PortraitTint(std::string_view scene);
    // How dark the screen is laid at a sanity (0 to 100).
    static std::uint8_t DimmingFor(std::int32_t sanity);

protected:
    void Update() override;
    std::unique_ptr<Engine::Component> Clone() const override { return nullptr; }

private:
    bool Still() const;
    void Advance(double now);

    std::string _scene;
    std::string _warned;       // the last missing picture logged, so a retry stays quiet
    double _lastAttempt{-1.0}; // a missing picture is looked for again now and then: on
                               // the web the night's art package may still be on its way
    double _fadeStart{-1.0};
    double _lineStart{0.0};
    double _titleStart{-1.0};
    struct Kept {
        std::string id;
        Engine::Picture picture;
    };
    std::deque<Kept> _kept; // most recent first
};

} // namespace Quietwick::UI
