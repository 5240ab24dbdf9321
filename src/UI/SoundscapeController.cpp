/*
 * Turns the scene, the story node and the player's meters into a bed of ambience, rain, a drone,
 * music and cues. Awake reads the cue map and makes the sources, so it has to run before the rest.
 * SetScene picks the bed and the kind of rain, while ShowNode sets music, rain level, hush, cues
 * and meters. Update brings in clips that were not there at first, plays queued cues and follows
 * the volume settings. Without a mixer the sources stay empty, and the methods check for that.
 */
#include "UI/SoundscapeController.h"

#include "Engine/Assets/AssetLoader.h"
#include "Engine/Scene/Runtime.h"
#include "Systems/GameSettingsService.h"
#include "UI/AudioBuses.h"
#include "UI/PrototypeAudioController.h"

#include <algorithm>
#include <cmath>

namespace Quietwick::UI {

namespace {

constexpr std::string_view AmbienceFolder = "Sound/ambience";
constexpr std::string_view MusicFolder = "Sound/music";
constexpr std::string_view EffectsFolder = "Sound/effects";
constexpr std::string_view RainOnGlass = "rain_glass";
constexpr std::string_view RainOpenAir = "rain_open";
constexpr std::string_view AnomalyLayer = "anomaly_drone";
constexpr std::string_view DoorBellCue = "doorbell";
// How often the stored volumes are read back, and how long before one cue ends the next may start.
constexpr double SettingsCheckSeconds = 0.25;
constexpr double CueOverlapSeconds = 0.25;

// The drone is not there in a quiet shift; it comes in above 20 and is full at 100.
float AnomalyLevel(std::int32_t anomaly) {
    // The clamp comes first because a negative base with a fractional power is not a number. The
    // power keeps the middle faint: an anomaly of 60 is a share of 0.5 and a level of about 0.35.
    const float share = std::clamp((static_cast<float>(anomaly) - 20.0f) / 80.0f, 0.0f, 1.0f);
    return std::pow(share, 1.5f);
}

// Below 60 精神 the world loses its top: 18 kHz at 60, 3.8 kHz at 30, 800 Hz at 0.
std::optional<Engine::LowPassFilter> DulledBy(std::int32_t sanity) {
    // No value means no filter. The curve begins at about 18 kHz, so crossing 60 makes no audible
    // jump.
    if (sanity >= 60)
        return std::nullopt;
    // A negative sanity counts as 0. The cutoff rises 4.5 octaves from 800 Hz: at 30 the share is
    // 0.5, so 800 * 2^2.25, about 3.8 kHz.
    const float share = static_cast<float>(std::max(sanity, 0)) / 60.0f;
    return Engine::LowPassFilter{800.0f * std::pow(2.0f, share * 4.5f), 0.7f};
}

// The master volume is left out, as saving from the settings panel already applies it. Exact
// comparison will do, since both sides were read from the same store.
bool SameVolumes(const Systems::GameSettingsData& a, const Systems::GameSettingsData& b) {
    return a.musicVolume == b.musicVolume && a.ambienceVolume == b.ambienceVolume &&
           a.effectsVolume == b.effectsVolume;
}

} // namespace

void SoundscapeController::Awake() {
    if (const auto text = Engine().Service<Engine::AssetLoader>().LoadText(Systems::SoundCueMap::AssetPath)) {
        std::vector<Systems::SoundCueIssue> issues;
        Systems::TryParseSoundCueMap(text->text, _map, issues);
        // Issues are logged and the start goes on with whatever the map holds.
        for (const auto& issue : issues)
            Engine().Log().Warning(std::string(Systems::SoundCueMap::AssetPath) + issue.pointer + ": " +
                                   issue.message);
    } else {
        Engine().Log().Warning("no sound cue map: " + std::string(Systems::SoundCueMap::AssetPath));
    }
    Engine::AudioMixer* mixer = Engine().Mixer();
    // The map is read before this, so scenes and nodes can still be looked up when there is no
    // mixer.
    if (mixer == nullptr)
        return;
    // Remembered so that the check in Update acts only on a later change.
    _applied = Systems::GameSettingsService::Load(Engine().Preferences());
    ApplyAudioBuses(*mixer, _applied);
    for (auto& source : _beds.sources)
        source.emplace(*mixer, Engine::AudioBus::Ambience);
    for (auto& source : _music.sources)
        source.emplace(*mixer, Engine::AudioBus::Music);
    // The layers start silent and are not yet playing; ApplyRain and ApplyMeters start one when
    // its level first rises above zero.
    for (auto* layer : {&_rainGlass, &_rainOpen, &_anomaly}) {
        layer->emplace(*mixer, Engine::AudioBus::Ambience);
        (*layer)->SetLoop(true);
        (*layer)->SetVolume(0);
    }
    // After the layers are made, because LoadLayers passes over an empty source.
    LoadLayers();
    // Cues and interface sounds have separate sources, so the interface gain does not touch the
    // cues.
    _cues.emplace(*mixer, Engine::AudioBus::Effects);
    _interface.emplace(*mixer, Engine::AudioBus::Effects);
    _interface->SetVolume(InterfaceGain);
}

// Safe to repeat: a layer that has its clip is skipped, and the flag is worked out anew from those
// still without one.
void SoundscapeController::LoadLayers() {
    _layersMissing = false;
    for (auto [layer, id] : {std::pair{&_rainGlass, RainOnGlass}, std::pair{&_rainOpen, RainOpenAir},
                             std::pair{&_anomaly, AnomalyLayer}}) {
        if (*layer && (*layer)->Clip().IsEmpty()) {
            (*layer)->SetClip(Clip(AmbienceFolder, id));
            _layersMissing = _layersMissing || (*layer)->Clip().IsEmpty();
        }
    }
}

void SoundscapeController::Retry() {
    if (_layersMissing) {
        LoadLayers();
        // Once no layer is missing, the current rain and meters are applied again, so a layer
        // whose level was set before its clip came starts now. The state is the one last observed,
        // so nothing is announced.
        if (!_layersMissing) {
            ApplyRain(LevelFadeSeconds);
            if (_observed)
                ApplyMeters(*_observed, false);
        }
    }
    if (_bedMissing) {
        // Asks for the ambience wanted now, which may not be the one that was first found missing.
        const Engine::AudioClip clip = Clip(AmbienceFolder, _ambienceId);
        if (!clip.IsEmpty()) {
            _bedMissing = false;
            CrossFade(_beds, clip, true, _hushed ? HushGain : BedGain, SceneFadeSeconds);
            ApplyFilter();
        }
    }
    // StartMusic looks for the clip again and leaves things as they are if it is still not there.
    if (_musicMissing)
        StartMusic();
}

void SoundscapeController::Update() {
    const double now = Engine().RealtimeSinceStartup();
    // The title waits for the menu's first frame: on the web its package is asked for then.
    if (playTitle && ++_frames == 2)
        PlayMusic(_map.title.empty() ? Systems::SoundCueMap::DefaultTitle : std::string_view(_map.title));
    if (now >= _nextRetry) {
        _nextRetry = now + RetrySeconds;
        Retry();
    }
    // At most one cue starts in a frame. A clip of 2 seconds lets the next one in after 1.75.
    if (!_pending.empty() && now >= _nextCueAt && _cues) {
        PendingCue cue = std::move(_pending.front());
        _pending.pop_front();
        _cues->PlayOneShot(cue.clip);
        _nextCueAt = now + cue.clip.Length() - CueOverlapSeconds;
    }
    // The settings panel saves every change; the sliders are heard while they move.
    if (now >= _nextSettingsCheck) {
        _nextSettingsCheck = now + SettingsCheckSeconds;
        const Systems::GameSettingsData settings = Systems::GameSettingsService::Load(Engine().Preferences());
        if (!SameVolumes(settings, _applied) && Engine().Mixer() != nullptr) {
            _applied = settings;
            // The change is given the length of one check, so a moving slider is heard as a glide
            // and not as steps.
            ApplyAudioBuses(*Engine().Mixer(), settings, static_cast<float>(SettingsCheckSeconds));
        }
    }
}

// Applies the stored volumes without waiting for the next check, and records them so that the
// check finds nothing to do.
void SoundscapeController::ApplyVolumes() {
    _applied = Systems::GameSettingsService::Load(Engine().Preferences());
    if (Engine::AudioMixer* mixer = Engine().Mixer())
        ApplyAudioBuses(*mixer, _applied);
}

// An empty clip stands for all three cases: no id, no mixer, or a sound that is not there. Callers
// test for it where it matters.
Engine::AudioClip SoundscapeController::Clip(std::string_view folder, std::string_view id) {
    if (id.empty() || Engine().Mixer() == nullptr)
        return {};
    std::optional<Engine::AudioClip> clip = Engine().Service<Engine::AssetLoader>().LoadAudioClip(folder, id);
    if (!clip) {
        std::string path = std::string(folder) + "/" + std::string(id);
        // Retry may ask for the same sound many times, so each path is logged once.
        if (!_reported.contains(path)) {
            Engine().Log().Warning("sound missing (for now): " + path);
            _reported.insert(std::move(path));
        }
        return {};
    }
    return *clip;
}

// Fades out the active source and brings the clip in on the other one. With an empty clip it just
// fades out, and the active index stays where it is.
void SoundscapeController::CrossFade(Pair& pair, const Engine::AudioClip& clip, bool loop, float volume,
                                     float seconds) {
    std::optional<Engine::AudioSource>& current = pair.sources[pair.active];
    if (current)
        current->Stop(seconds);
    if (clip.IsEmpty())
        return;
    // Flips between 0 and 1.
    pair.active = 1 - pair.active;
    std::optional<Engine::AudioSource>& next = pair.sources[pair.active];
    if (!next)
        return;
    // The other source may still be fading out from the change before, so it is cut off before it
    // takes a new clip. The volume goes to 0 before Play, or the start would be heard at the old
    // level.
    next->Stop();
    next->SetClip(clip);
    next->SetLoop(loop);
    next->SetVolume(0);
    next->Play();
    next->FadeTo(volume, seconds);
}

void SoundscapeController::SetScene(std::string_view sceneId) {
    if (sceneId == _sceneId)
        return;
    _sceneId = std::string(sceneId);
    const Systems::SoundScene* scene = _map.Scene(sceneId);
    if (scene == nullptr) {
        Engine().Log().Warning("no sound for the scene \"" + _sceneId + "\"; it sounds as " +
                               std::string(DefaultScene));
        // If the map lacks the default scene as well, an empty SoundScene is used below.
        scene = _map.Scene(DefaultScene);
    }
    const Systems::SoundScene sound = scene != nullptr ? *scene : Systems::SoundScene{};
    // Scenes that share an ambience keep the bed running without a restart.
    if (sound.ambience != _ambienceId) {
        _ambienceId = sound.ambience;
        const Engine::AudioClip clip = Clip(AmbienceFolder, _ambienceId);
        // An empty id is a scene meant to have no bed, so it is not retried.
        _bedMissing = clip.IsEmpty() && !_ambienceId.empty();
        CrossFade(_beds, clip, true, _hushed ? HushGain : BedGain, SceneFadeSeconds);
        ApplyFilter();
    }
    // Outside the test above, because two scenes with the same bed may differ in their rain.
    _rainKind = sound.rain;
    ApplyRain(SceneFadeSeconds);
}

void SoundscapeController::SetRain(float level) {
    // A value that is not a number would pass through the clamp and never equal the stored level,
    // so it counts as no rain.
    const float clamped = std::isfinite(level) ? std::clamp(level, 0.0f, 1.0f) : 0.0f;
    if (clamped == _rain)
        return;
    _rain = clamped;
    ApplyRain(LevelFadeSeconds);
}

// Kept apart from the level SetRain stores; ApplyRain takes the greater of the two.
void SoundscapeController::SetSeenRain(float level) {
    const float clamped = std::isfinite(level) ? std::clamp(level, 0.0f, 1.0f) : 0.0f;
    if (clamped == _seenRain)
        return;
    _seenRain = clamped;
    ApplyRain(LevelFadeSeconds);
}

// Visits both layers, so the kind that no longer fits fades to silence while the other rises. With
// levels of 0.3 and 0.6 the matching layer goes to 0.6 * RainGain.
void SoundscapeController::ApplyRain(float seconds) {
    for (auto [layer, kind] : {std::pair{&_rainGlass, RainOnGlass}, std::pair{&_rainOpen, RainOpenAir}}) {
        if (!*layer)
            continue;
        const float volume = _rainKind == kind ? std::max(_rain, _seenRain) * RainGain : 0.0f;
        if (volume > 0 && !(*layer)->IsPlaying())
            (*layer)->Play();
        (*layer)->FadeTo(volume, seconds);
    }
}

void SoundscapeController::PlayMusic(std::string_view musicId) {
    // An empty id means no change, not silence; silence is asked for with NoMusic. A piece already
    // chosen is not started over.
    if (musicId.empty() || musicId == _musicId)
        return;
    _musicId = std::string(musicId);
    StartMusic();
}

void SoundscapeController::StartMusic() {
    const bool silence = _musicId == Systems::SoundCueMap::NoMusic;
    const Engine::AudioClip clip = silence ? Engine::AudioClip{} : Clip(MusicFolder, _musicId);
    // A piece not there yet: what played fades out, and the piece comes in when it arrives.
    const bool wasMissing = _musicMissing;
    _musicMissing = !silence && clip.IsEmpty();
    // The old piece was already sent fading when the first clip was found missing, so repeated
    // tries must not stop it again.
    if (wasMissing && _musicMissing)
        return;
    // The endings are heard once; every other piece loops.
    const bool loop = !_musicId.starts_with("ending_");
    CrossFade(_music, clip, loop, MusicGain, MusicFadeSeconds);
}

// Plays at once, beside the cue queue and not through it.
void SoundscapeController::PlayInterface(std::string_view effectId) {
    if (_interface)
        _interface->PlayOneShot(Clip(EffectsFolder, effectId));
}

void SoundscapeController::QueueCue(std::string_view cueId) {
    // The door bell belongs to the other controller, so it neither waits in the queue nor delays
    // the cues after it.
    if (cueId == DoorBellCue) {
        if (prototypeAudio)
            prototypeAudio->PlayDoorBell();
        return;
    }
    Engine::AudioClip clip = Clip(EffectsFolder, cueId);
    // A missing cue is dropped here and does not hold up the rest.
    if (clip.IsEmpty() || !_cues)
        return;
    const double now = Engine().RealtimeSinceStartup();
    // Plays now only when nothing waits and the last cue is almost over; otherwise it goes to the
    // back, which keeps the order.
    if (_pending.empty() && now >= _nextCueAt) {
        _cues->PlayOneShot(clip);
        _nextCueAt = now + clip.Length() - CueOverlapSeconds;
    } else {
        _pending.push_back(PendingCue{std::move(clip), std::string(cueId)});
    }
}

void SoundscapeController::ShowNode(std::string_view nodeId, const Core::GameState& state, bool playCues) {
    _nodeId = std::string(nodeId);
    // The night's music and rain come first so that the node's own can override them below. They
    // are set when the night changes, so a node's rain lasts until another node or night sets it.
    if (state.currentNight != _night) {
        _night = state.currentNight;
        const Systems::SoundNight night = _map.Night(_night);
        PlayMusic(night.music);
        SetRain(night.rain);
    }
    const Systems::SoundNode* node = _map.Node(nodeId);
    const bool hush = node != nullptr && node->hush;
    if (hush != _hushed) {
        _hushed = hush;
        // A bed that is not playing is left alone; it takes its level from _hushed when it starts.
        if (auto& bed = _beds.sources[_beds.active]; bed && bed->IsPlaying())
            bed->FadeTo(hush ? HushGain : BedGain, HushFadeSeconds);
    }
    if (node != nullptr) {
        PlayMusic(node->music);
        if (node->rain)
            SetRain(*node->rain);
    }
    // The cues of a node left unfinished do not follow the player into the next one.
    _pending.clear();
    // Lets the new node's first cue start at once, even over the tail of the last one.
    _nextCueAt = 0;
    if (playCues && node != nullptr) {
        for (const std::string& cue : node->cues)
            QueueCue(cue);
    }
    ApplyMeters(state, playCues);
}

void SoundscapeController::ApplyMeters(const Core::GameState& state, bool announce) {
    if (_anomaly) {
        const float level = AnomalyLevel(state.anomaly) * AnomalyGain;
        if (level > 0 && !_anomaly->IsPlaying())
            _anomaly->Play();
        // At a level of zero the drone fades out but is not stopped.
        _anomaly->FadeTo(level, LevelFadeSeconds);
    }
    const std::optional<Engine::LowPassFilter> dulled = DulledBy(state.sanity);
    if (dulled != _dulled) {
        _dulled = dulled;
        ApplyFilter();
    }
    // The first state has nothing to be compared with. One sound is played for a change, a new
    // clue before a loss and a loss before a gain: losing sanity while earning money sounds as a
    // loss. Less money alone is silent.
    if (announce && _observed) {
        const Core::GameState& was = *_observed;
        if (state.unlockedClues.size() > was.unlockedClues.size())
            PlayInterface("ui_clue");
        else if (state.sanity < was.sanity || state.anomaly > was.anomaly)
            PlayInterface("ui_meter_down");
        else if (state.sanity > was.sanity || state.anomaly < was.anomaly || state.money > was.money)
            PlayInterface("ui_meter_up");
    }
    // Stored even when nothing was announced, so the next comparison starts from the latest state.
    _observed = state;
}

void SoundscapeController::ApplyFilter() {
    // Both beds, since one may still be fading out. Drone and music keep their full range.
    for (auto* source : {&_beds.sources[0], &_beds.sources[1], &_rainGlass, &_rainOpen}) {
        if (*source)
            (*source)->SetFilter(_dulled);
    }
}

// The active slot changes with a cross-fade, so ask again instead of keeping the pointer.
const Engine::AudioSource* SoundscapeController::BedSource() const {
    const auto& source = _beds.sources[_beds.active];
    return source ? &*source : nullptr;
}

const Engine::AudioSource* SoundscapeController::MusicSource() const {
    // After a change to silence this is still the source that was last active.
    const auto& source = _music.sources[_music.active];
    return source ? &*source : nullptr;
}

} // namespace Quietwick::UI
