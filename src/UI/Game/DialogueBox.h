#pragma once

#include "Core/GameState.h"
#include "Engine/Assets/AssetLoader.h"
#include "Engine/Audio/AudioClip.h"
#include "Engine/Scene/Component.h"
#include "Engine/Scene/GameObject.h"
#include "Engine/Scene/Ref.h"
#include "Engine/Widgets/Button.h"
#include "Engine/Widgets/Image.h"
#include "Engine/Widgets/Label.h"
#include "Narrative/NarrativeData.h"
#include "Systems/ReaderModes.h"
#include "Systems/StagingMap.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Quietwick::UI {

class PrototypeAudioController;
class SceneStage;
class SoundscapeController;
class TypewriterText;

// The dialogue box: the speaker's plate, the line revealed with its voice (or shown whole),
// and the marker that the line is complete. A line under the night's title card waits for
// the card to go; a voice that was not there yet is looked for again while the line appears.
class DialogueBox : public Engine::ComponentOf<DialogueBox> {
public:
    // How often a line whose voice was not there yet looks for it again.
    static constexpr double VoiceRetrySeconds = 0.25;
    using Reveal = Systems::LineReveal;

    Engine::Ref<Engine::Label> dialogue;
    Engine::Ref<Engine::Label> speaker;
    Engine::Ref<TypewriterText> typewriter;
    Engine::Ref<PrototypeAudioController> audio;
    Engine::Ref<Engine::GameObject> lineMarker; // shown once the line is complete

    void ShowLine(const Narrative::EventNode& node, std::string_view speakerName, Reveal reveal);
    bool Held() const { return _held; }
    // The line held under the title card, revealed now.
    void PlayHeld();
    // Looks for a late voice when it is time; node: the line on screen.
    void Tick(const Narrative::EventNode* node);
    void ShowError(std::string_view error);
    void ReleaseVoice();
    bool Revealing() const;
    // Completes the line being revealed; open: whether the screen still shows the night, for
    // the marker.
    void FinishReveal(bool open);
    bool VoicePlaying() const;
    std::size_t Characters() const { return _characters; }
    void RefreshMarker(bool open);
    void SetTextSize(float body, float caption);

private:
    void CountCharacters();

    Engine::AudioClip _voice; // empty when the line has none
    bool _held{false};
    bool _voiceAwaited{false};
    double _voiceRetryAt{0};
    std::size_t _characters{0};
    std::string _heldText; // the line under the title card, and its speaker's id
    std::string _heldSpeaker;
};

// One entry of the game screen's portrait list: the id nodes name and its picture. A picture
// bound by asset path is decoded the first time a node shows it, so opening the screen does
// not pay for every portrait of the game.
struct PortraitBinding {
    std::string id;
    std::optional<Engine::Picture> sprite; // none (and no asset to load): the portrait is hidden
    std::string spriteAsset;               // loaded into sprite on first use when sprite is none
};

// What stands around the line: its scene and pose on the stage (or the portrait image), and
// the ambience of the scene with the rain seen in it.
class Scenery : public Engine::ComponentOf<Scenery> {
public:
    std::vector<PortraitBinding> portraits;
    Engine::Ref<Engine::Image> characterImage;
    Engine::Ref<SceneStage> stage;
    Engine::Ref<SoundscapeController> soundscape;
    Engine::Ref<PrototypeAudioController> audio;        // the doorbell
    std::shared_ptr<const Systems::StagingMap> staging; // none: every line in the default store

    void Stage(const Narrative::EventNode& node, const Core::GameState& state);
    void Sound(const Narrative::EventNode& node, const Core::GameState& state, bool cues);
    // A node shown: its staging, the doorbell and the sound's cues the first time it shows
    // (no cues for a line skipped), its ambience.
    void Show(const Narrative::EventNode& node, const Core::GameState& state, bool skipped);

private:
    std::string _lastNodeId; // the node shown last
};

} // namespace Quietwick::UI
