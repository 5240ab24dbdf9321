#pragma once

#include "Core/GameState.h"
#include "Engine/Audio/AudioMixer.h"
#include "Engine/Scene/GameObject.h"
#include "Engine/Scene/Ref.h"
#include "Systems/GameSettingsData.h"
#include "Systems/SoundCueMap.h"

#include <algorithm>
#include <array>
#include <deque>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace Quietwick::UI {

class PrototypeAudioController;

// The rendered sound of the game around the prototype's hum and chimes: the ambience of the
// place (cross-faded as scenes change), rain on it, the anomaly drone that rises with 异常
// while the world dulls as 精神 falls, the score (a theme per night, the moods and endings
// the story's nodes ask for), the effects the story's nodes cue, and the interface's sounds
// for a clue and a meter. What plays where is the data of narrative/sounds.json; the clips
// are Sound/ambience, Sound/music and Sound/effects. Without a mixer, or with a clip
// missing, that part is silent and the rest plays.
class SoundscapeController : public Engine::Component {
public:
    static constexpr std::string_view DefaultScene = "store_counter";
    static constexpr float SceneFadeSeconds = 2.5f;
    static constexpr float MusicFadeSeconds = 3.0f;
    static constexpr float HushFadeSeconds = 1.2f;
    static constexpr float LevelFadeSeconds = 3.0f;
    // Each layer's share under its bus.
    static constexpr float BedGain = 1.0f;
    static constexpr float HushGain = 0.12f;
    static constexpr float RainGain = 0.9f;
    static constexpr float AnomalyGain = 0.9f;
    static constexpr float MusicGain = 0.7f;
    static constexpr float InterfaceGain = 0.8f;

    static constexpr double RetrySeconds = 1.0; // a clip not there yet is looked for again
    bool playTitle{false};                      // the menu's: the title theme, from its second frame
    Engine::Ref<PrototypeAudioController> prototypeAudio; // plays the "doorbell" cue

    // The place the player is in: its bed and its kind of rain, cross-faded. An unknown id
    // sounds as the default scene.
    void SetScene(std::string_view sceneId);
    // Rain from 0 (dry) to 1 (downpour), faded.
    void SetRain(float level);
    // The rain drawn over the line on screen: what is heard is never less than what is seen.
    void SetSeenRain(float level);
    // A story node on screen: on its night's first node the night's music and rain; the
    // node's music, rain and hush; its cues when `playCues` (its first showing, not skipped
    // through); the meters of `state`, with a clue or a moved meter sounding when `playCues`.
    void ShowNode(std::string_view nodeId, const Core::GameState& state, bool playCues);
    // Music by id ("none" fades it out); the same piece again goes on.
    void PlayMusic(std::string_view musicId);
    // An interface sound by effect id (a page of the archive: "ui_page").
    void PlayInterface(std::string_view effectId);
    // The buses to the stored settings, at once.
    void ApplyVolumes();

    // For inspection.
    const Systems::SoundCueMap& Map() const { return _map; }
    const std::string& NodeId() const { return _nodeId; } // the node last shown
    const std::string& Ambience() const { return _ambienceId; }
    const std::string& Music() const { return _musicId; }
    float Rain() const { return std::max(_rain, _seenRain); } // as heard
    const Engine::AudioSource* BedSource() const;
    const Engine::AudioSource* MusicSource() const;
    const Engine::AudioSource* CueSource() const { return _cues ? &*_cues : nullptr; }

protected:
    void Awake() override;
    void Update() override;
    std::unique_ptr<Engine::Component> Clone() const override { return nullptr; }

private:
    struct Pair {
        std::array<std::optional<Engine::AudioSource>, 2> sources;
        std::size_t active{0};
    };

    Engine::AudioClip Clip(std::string_view folder, std::string_view id);
    // Loads what was asked for and was not there (on the web its package comes later).
    void Retry();
    void StartMusic();
    void LoadLayers();
    // Cross-fades `pair` to `clip` (empty: fades out) at `volume`.
    static void CrossFade(Pair& pair, const Engine::AudioClip& clip, bool loop, float volume, float seconds);
    void ApplyRain(float seconds);
    void ApplyMeters(const Core::GameState& state, bool announce);
    void ApplyFilter();
    void QueueCue(std::string_view cueId);

    Systems::SoundCueMap _map;
    Pair _beds;
    Pair _music;
    std::optional<Engine::AudioSource> _rainGlass;
    std::optional<Engine::AudioSource> _rainOpen;
    std::optional<Engine::AudioSource> _anomaly;
    std::optional<Engine::AudioSource> _cues;
    std::optional<Engine::AudioSource> _interface;

    std::string _nodeId;
    std::string _sceneId;
    std::string _ambienceId;
    std::string _rainKind;
    std::string _musicId;
    float _rain{0};
    float _seenRain{0};
    bool _hushed{false};
    bool _bedMissing{false};
    bool _musicMissing{false};
    bool _layersMissing{false};
    int _frames{0};
    double _nextRetry{0};
    std::set<std::string, std::less<>> _reported; // clips found missing, logged once
    int _night{0};
    std::optional<Core::GameState> _observed; // the meters as last shown
    std::optional<Engine::LowPassFilter> _dulled;

    struct PendingCue {
        Engine::AudioClip clip;
        std::string id;
    };
    std::deque<PendingCue> _pending; // a node's cues after the first, each when the last ends
    double _nextCueAt{0};
    double _nextSettingsCheck{0};
    Systems::GameSettingsData _applied;
};

} // namespace Quietwick::UI
