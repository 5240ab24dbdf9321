/*
 * Draws and times the look of a scene: a fade between two picture layers, a tinted figure, weather
 * and failing lights, darkening by sanity, and a title card. Show and ShowTitleCard set the
 * content and note start times; Advance, which both of them and Update call, works out opacities
 * and colours from the time elapsed, so uneven frames do not change how long a fade lasts. A start
 * time of -1 means that the fade or the card is not running. AtmosphereLayer computes its drops
 * and flickers from its clock when drawn. Reduced motion replaces movement with still states.
 */
#include "UI/SceneStage.h"

#include "Engine/Assets/AssetLoader.h"
#include "Engine/Scene/Runtime.h"
#include "Engine/Widgets/Painter.h"
#include "Systems/ReaderSettings.h"
#include "Systems/SceneCatalog.h"
#include "UI/Theme.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace Quietwick::UI {

namespace {

// A small deterministic hash: the same drop falls the same way on every run.
std::uint32_t Mix(std::uint32_t x) {
    // Each step can be undone (a xor with its own shifted bits, a multiplication by an odd number
    // modulo 2^32), so two different inputs never give the same hash.
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

constexpr Engine::Color Ink{5, 8, 13, 255};
constexpr Engine::Color Beam{255, 232, 184, 255};
constexpr Engine::Color Haze{68, 87, 111, 255};
constexpr Engine::Color Tube{234, 247, 242, 255};
constexpr unsigned TitleShadeAlpha = 170; // the scene stays in sight under the title

Engine::Color WithAlpha(Engine::Color color, std::uint8_t alpha) {
    color.a = alpha;
    return color;
}

std::uint8_t Ramp(double t) {
    // Clamped before the cast, which would otherwise wrap: 1.2 gives 255 and 0.5 gives 128.
    return static_cast<std::uint8_t>(std::lround(std::clamp(t, 0.0, 1.0) * 255.0));
}

} // namespace

bool AtmosphereLayer::Animates() const {
    if (still) {
        return false;
    }
    // Dying lights count as movement only until the dark is complete; after that the layer can
    // rest, unless rain, flicker or headlights keep it going.
    return atmosphere.rain != Systems::Rain::None || atmosphere.flicker || atmosphere.headlights ||
           (atmosphere.lightsDie && DeathAlpha() < DeadAlpha);
}

// The dark over the line's time: none until 0.25 s, full until 0.4 s, none until 0.55 s, then a
// ramp that is full at 1.55 s. With reduced motion it is full from the start.
std::uint8_t AtmosphereLayer::DeathAlpha() const {
    if (!atmosphere.lightsDie) {
        return 0;
    }
    if (still) {
        return DeadAlpha;
    }
    // Two stutters, then out over a second.
    if (time < 0.25 || (time > 0.4 && time < 0.55)) {
        return 0;
    }
    if (time < 0.4) {
        return DeadAlpha;
    }
    // Exactly 0.4 s and 0.55 s pass both tests above and end here, where the clamp gives 0. At
    // 1.05 s the result is half of DeadAlpha.
    return static_cast<std::uint8_t>(std::lround(std::clamp((time - 0.55) / 1.0, 0.0, 1.0) * DeadAlpha));
}

bool AtmosphereLayer::FlickerOff() const {
    if (still || !atmosphere.flicker) {
        return false;
    }
    // Every few seconds the tube drops out for a frame or three.
    const auto frame = static_cast<std::uint32_t>(time * AnimationRate);
    const std::uint32_t period = 48; // 3.2 s
    const std::uint32_t phase = frame % period;
    // The hash of the period's number picks 1 to 3 dropouts, so periods differ but repeat on each
    // run.
    const std::uint32_t burst = Mix(frame / period) % 3 + 1;
    // Even frames are off and odd ones lit: a burst of 2 darkens frames 0 and 2 of the period and
    // lights 1 and 3.
    return phase < burst * 2 && phase % 2 == 0;
}

void AtmosphereLayer::Draw(Engine::Painter& painter, const Engine::PixelRect& rect) const {
    const float scale = painter.Scale();
    const float top = rect.top + bandTop * scale;
    const float bottom = rect.top + bandBottom * scale;
    const float width = rect.Width();
    const double t = still ? 0.0 : time;
    if (atmosphere.headlights && !still) {
        // A beam sweeps across every seven seconds: stepped light, not a smooth gradient.
        const double cycle = std::fmod(t, 7.0);
        if (cycle < 2.4) {
            // The centre travels from 0.3 of the width left of the rectangle to 0.3 right of it.
            // The widest strip reaches 0.3 to each side, so the beam enters and leaves wholly out
            // of view.
            const float centre = rect.left - 0.3f * width + static_cast<float>(cycle / 2.4) * 1.6f * width;
            const std::array<std::pair<float, std::uint8_t>, 3> steps{
                {{0.30f, 18}, {0.18f, 22}, {0.08f, 28}}};
            // The strips are nested and their alphas add up, so the middle is the brightest.
            for (const auto& [half, alpha] : steps) {
                painter.Fill({centre - half * width, top, centre + half * width, bottom},
                             WithAlpha(Beam, alpha));
            }
        }
    }
    if (atmosphere.rain != Systems::Rain::None) {
        const bool heavy = atmosphere.rain == Systems::Rain::Heavy;
        const int drops = heavy ? 150 : 60;
        const float length = (heavy ? 64.0f : 44.0f) * scale;
        const float thick = std::max(1.0f, 2.0f * scale);
        // One drop length more than the band, so a drop wraps from the bottom edge to just above
        // the top and never vanishes while in sight.
        const float height = bottom - top + length;
        const float speed = (heavy ? 2600.0f : 1900.0f) * scale; // target pixels a second
        for (int i = 0; i < drops; ++i) {
            // One hash serves the whole drop: its remainder gives the column, the bits from 12 up
            // the starting height, the top four the speed and the lowest two the colour.
            const std::uint32_t h = Mix(static_cast<std::uint32_t>(i) * 2654435761U + 17U);
            const float x = rect.left + static_cast<float>(h % 10000) / 10000.0f * width;
            const float offset = static_cast<float>((h >> 12) % 10000) / 10000.0f * height;
            // The top four bits are 0 to 15, so the speed factor runs from 0.8 to 1.175. Position
            // follows from the time alone, and no drop keeps any state.
            const float y =
                top - length +
                std::fmod(offset + static_cast<float>(t) * speed * (0.8f + (h >> 28) / 40.0f), height);
            const Engine::Color color = (h & 3U) == 0 ? WithAlpha(Tube, 70) : WithAlpha(Haze, 120);
            // Cut off at the band's edges, since a drop at either end of its path reaches past
            // them.
            painter.Fill({x, std::max(y, top), x + thick, std::min(y + length, bottom)}, color);
        }
    }
    if (FlickerOff()) {
        painter.Fill({rect.left, top, rect.right, bottom}, WithAlpha(Ink, 96));
    }
    // The dark and the dimming cover the whole rectangle, not just the band, and are painted last
    // so that they also darken the rain and the beam.
    if (const std::uint8_t dead = DeathAlpha(); dead > 0) {
        painter.Fill(rect, WithAlpha(Ink, dead));
    }
    if (dimming > 0) {
        painter.Fill(rect, WithAlpha(Ink, dimming));
    }
}

void AtmosphereLayer::Describe(Engine::DrawDigest& digest, const Engine::PixelRect& rect,
                               Engine::PixelRect& bounds, float scale) const {
    digest.Add(3);
    // What Draw depends on is added piece by piece; a new field that changes the picture has to be
    // added too, or the digest would miss the change.
    digest.Add(atmosphere.rain);
    digest.Add(atmosphere.flicker);
    digest.Add(atmosphere.headlights);
    digest.Add(still);
    digest.Add(dimming);
    digest.Add(bandTop);
    digest.Add(bandBottom);
    const std::uint8_t dead = DeathAlpha();
    digest.Add(dead);
    digest.Add(FlickerOff());
    const bool moving = !still && (atmosphere.rain != Systems::Rain::None || atmosphere.headlights);
    if (moving) {
        // Time goes in as a whole frame number, so the digest changes once per animation frame and
        // not at each call. Flicker and dying lights need no clock here, as their current results
        // are already in.
        digest.Add(static_cast<std::int64_t>(time * AnimationRate));
    }
    // Only the band moves; the whole screen is touched by the dark alone.
    if (dead == 0 && dimming == 0) {
        bounds = {rect.left, rect.top + bandTop * scale, rect.right, rect.top + bandBottom * scale};
    } else {
        bounds = rect;
    }
}

std::optional<Engine::Picture> SceneStage::ScenePicture(std::string_view id) {
    if (id == Systems::SceneCatalog::Black || id.empty()) {
        return std::nullopt;
    }
    const auto kept = std::find_if(_kept.begin(), _kept.end(), [&](const Kept& k) { return k.id == id; });
    if (kept != _kept.end()) {
        // Taken out before the erase destroys the entry, then put back in front. The list thus
        // runs from latest to longest unused, and trimming at the back drops the latter.
        Kept again = std::move(*kept);
        _kept.erase(kept);
        _kept.push_front(std::move(again));
        return _kept.front().picture;
    }
    std::optional<Engine::Picture> picture = Engine().Service<Engine::AssetLoader>().LoadPicture(
        std::string(Systems::SceneCatalog::Folder) + "/" + std::string(id));
    if (!picture) {
        Engine().Log().Warning("未找到场景图片：" + std::string(Systems::SceneCatalog::Folder) + "/" +
                               std::string(id));
        // A failure is not remembered, so a later call tries the load again.
        return std::nullopt;
    }
    // The stage keeps its own few; the loader's cache would keep every scene of the night.
    Engine().Service<Engine::AssetLoader>().Release(*picture);
    _kept.push_front({std::string(id), *picture});
    while (_kept.size() > KeptPictures) {
        _kept.pop_back();
    }
    return picture;
}

bool SceneStage::Still() const {
    // Loaded at each call, so a change of the setting takes effect in the middle of a fade.
    return Systems::ReaderSettingsService::Load(Engine().Preferences()).reducedMotion;
}

void SceneStage::Show(const Systems::Staging& staging, std::optional<Engine::Picture> portrait,
                      std::int32_t sanity) {
    const double now = Engine().RealtimeSinceStartup();
    const bool still = Still();
    if (staging.scene != _scene) {
        const bool first = _scene.empty();
        std::optional<Engine::Picture> picture = ScenePicture(staging.scene);
        if (back && front) {
            // The scene faded from is what is on screen now, the fade's end if one runs.
            back->SetPicture(front->Picture());
            back->SetOpacity(255);
            front->SetPicture(std::move(picture));
            // The first scene has nothing to fade from, so it appears at once, as every scene does
            // with reduced motion.
            const bool fade = !first && !still;
            front->SetOpacity(fade ? 0 : 255);
            _fadeStart = fade ? now : -1.0;
            if (!fade) {
                back->SetPicture(std::nullopt);
            }
        }
        // Recorded even when the picture is missing: Update retries under this name, and further
        // lines in the same scene do not load it again here.
        _scene = staging.scene;
        if (sceneChanged) {
            sceneChanged(_scene);
        }
    }
    if (figure) {
        figure->SetPicture(std::move(portrait));
        // Relies on _scene being up to date, so the figure has to follow the scene change above.
        figure->SetPictureTint(PortraitTint(_scene));
        figure->Object().SetActive(figure->Picture().has_value());
    }
    if (atmosphere) {
        // Compared before the new staging overwrites the old. When two lines in a row have dying
        // lights, the clock runs on and the dark stays; otherwise each line would light the store
        // again and replay the stutter.
        const bool lightsAlreadyDead = atmosphere->atmosphere.lightsDie && staging.atmosphere.lightsDie;
        atmosphere->atmosphere = staging.atmosphere;
        atmosphere->still = still;
        atmosphere->dimming = DimmingFor(sanity);
        if (!lightsAlreadyDead) {
            _lineStart = now;
            atmosphere->time = 0.0;
        }
    }
    // Applies the new state at once instead of leaving it to the next Update.
    Advance(now);
}

void SceneStage::ShowTitleCard(std::int32_t night, std::string_view title) {
    if (!titleCard) {
        return;
    }
    if (titleNight) {
        titleNight->SetText("第 " + std::to_string(night) + " 夜");
    }
    if (titleText) {
        titleText->SetText(title);
    }
    titleCard->SetActive(true);
    _titleStart = Engine().RealtimeSinceStartup();
    Advance(_titleStart);
}

void SceneStage::DismissTitleCard() {
    // Stops Advance from timing the card any further.
    _titleStart = -1.0;
    if (titleCard) {
        titleCard->SetActive(false);
    }
}

bool SceneStage::TitleCardShowing() const {
    return titleCard && titleCard->ActiveSelf();
}

void SceneStage::Update() {
    const double now = Engine().RealtimeSinceStartup();
    // An empty name or the black scene has no picture by intent, so only a failed load is retried.
    if (front && !front->Picture() && !_scene.empty() && _scene != Systems::SceneCatalog::Black &&
        now - _lastAttempt >= RetrySeconds) {
        // Stamped before the attempt, so a failed one also waits RetrySeconds for the next.
        _lastAttempt = now;
        if (std::optional<Engine::Picture> picture = ScenePicture(_scene)) {
            front->SetPicture(std::move(picture)); // arrived late: it simply appears
        }
    }
    Advance(now);
}

void SceneStage::Advance(double now) {
    if (_fadeStart >= 0.0 && front && back) {
        const double t = (now - _fadeStart) / FadeSeconds;
        // Switching to reduced motion during a fade ends it here, with the new scene fully shown
        // and the old picture let go.
        if (t >= 1.0 || Still()) {
            front->SetOpacity(255);
            back->SetPicture(std::nullopt);
            _fadeStart = -1.0;
        } else {
            front->SetOpacity(Ramp(t));
        }
    }
    if (atmosphere) {
        atmosphere->time = now - _lineStart;
    }
    if (_titleStart >= 0.0 && titleCard) {
        const double t = now - _titleStart;
        if (t >= TitleSeconds) {
            DismissTitleCard();
            // The card is hidden by now, so its colours need no update.
            return;
        }
        double alpha = 1.0;
        if (!Still()) {
            // The smallest of the three makes a rise, a plateau at 1 and a fall. At t = 0 it is 0,
            // so the Advance call in ShowTitleCard starts the card invisible and nothing flashes.
            alpha = std::min({t / TitleFadeSeconds, (TitleSeconds - t) / TitleFadeSeconds, 1.0});
        }
        const std::uint8_t a = Ramp(alpha);
        if (titleShade) {
            // Scaled so that a full 255 gives TitleShadeAlpha, 170, and 128 gives 85; shade and
            // text thus fade together.
            titleShade->SetColor(WithAlpha(Ink, static_cast<std::uint8_t>(a * TitleShadeAlpha / 255)));
        }
        if (titleNight) {
            titleNight->SetColor(WithAlpha(Theme::Palette::Sign, a));
        }
        if (titleText) {
            titleText->SetColor(WithAlpha(Theme::Palette::Text, a));
        }
    }
}

Engine::Color SceneStage::PortraitTint(std::string_view scene) {
    // The light each scene throws on a figure drawn for the lit store.
    static constexpr std::array<std::pair<std::string_view, Engine::Color>, 16> Tints{{
        {"store_counter", {255, 255, 255, 255}},
        {"store_counter_dark", {0x6E, 0x7F, 0x9A, 255}},
        {"store_counter_dawn", {0xD8, 0xCC, 0xC4, 255}},
        {"store_aisle", {0xE6, 0xF4, 0xF4, 255}},
        {"store_aisle_dark", {0x7E, 0x98, 0xA8, 255}},
        {"store_door", {0xC8, 0xD4, 0xDA, 255}},
        {"back_room", {0xE8, 0xD8, 0xC0, 255}},
        {"stockroom", {0xC0, 0xCC, 0xC8, 255}},
        {"depot_yard", {0xA8, 0xB4, 0xC4, 255}},
        {"parcel_lockers", {0xB8, 0xDC, 0xE4, 255}},
        {"bus_stop", {0xC4, 0xB8, 0xA8, 255}},
        {"bus_stop_dawn", {0xD0, 0xC8, 0xC4, 255}},
        {"bus_inside", {0xB8, 0xC8, 0xD0, 255}},
        {"dam_road", {0xD8, 0xCC, 0xB0, 255}},
        {"reservoir", {0x8C, 0x9C, 0xB0, 255}},
        {"reservoir_dawn", {0xD0, 0xC4, 0xC0, 255}},
    }};
    for (const auto& [id, tint] : Tints) {
        if (id == scene) {
            return tint;
        }
    }
    return {0x6E, 0x7F, 0x9A, 255}; // in the dark, as in the dark store
}

std::uint8_t SceneStage::DimmingFor(std::int32_t sanity) {
    // Nothing above 50; from there down to 0 the screen darkens to a third.
    if (sanity >= 50) {
        return 0;
    }
    // Sanity 25 gives 0.5 and an alpha of 45, sanity 0 gives 90, and the clamp holds negative
    // values at 90.
    const double t = std::clamp((50.0 - sanity) / 50.0, 0.0, 1.0);
    return static_cast<std::uint8_t>(std::lround(t * 90.0));
}

} // namespace Quietwick::UI
